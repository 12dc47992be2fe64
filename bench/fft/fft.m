% fft of a power of two (2^20) and of a prime (262147), complex and real
% input; runs in ozm (on FFTW, or on the engine's kernel with --no-lapack)
% and in Octave. Prints "kind n ms" per case (median of `runs` timed runs
% after one untimed) and checks the round trip untimed: "check n ok".
runs = 7;
for n = [1048576 262147]
  t = 1:n;
  x = sin(0.37 * t) + 1i * cos(t .^ 2 / 977);
  xr = real(x);
  y = fft(x);
  ok = max(abs(ifft(y) - x)) < 1e-14;
  fprintf('check %d %d\n', n, ok);
  tc = zeros(1, runs);
  tr = zeros(1, runs);
  for r = 1:runs
    tic;
    y = fft(x);
    tc(r) = toc;
    tic;
    y = fft(xr);
    tr(r) = toc;
  end
  tc = sort(tc);
  tr = sort(tr);
  fprintf('complex %d %.3f\n', n, 1000 * tc((runs + 1) / 2));
  fprintf('real %d %.3f\n', n, 1000 * tr((runs + 1) / 2));
end
