% The round trip of n points within a few units of rounding, and a prime
% length p against the direct sum on a few bins (normwise: rounding in a
% transform grows with the largest value, not with each bin).
function check_fft_accuracy(n, p)
  t = 1:n;
  x = sin(0.37 * t) + 1i * cos(t .^ 2 / 977);
  assert(max(abs(ifft(fft(x)) - x)) < 4e-15)
  xr = real(x);
  assert(max(abs(ifft(fft(xr)) - xr)) < 4e-15)
  x = mod((1:p) * 7919, 1009) / 1009 - 0.5;
  X = fft(x);
  m = 0:p-1;
  for k = [0 1 777 (p - 1) / 2 p - 1]
    d = sum(x .* exp(-2i * pi * mod(k * m, p) / p));
    assert(abs(X(k + 1) - d) <= 1e-14 * max(abs(X)), sprintf('bin %d', k))
  end
  % A large prime factor of a composite length.
  z = x(1:8198).' + 1i;
  assert(max(abs(ifft(fft(z)) - z)) < 4e-15)
endfunction
