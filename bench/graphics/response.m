% The benchmark's response plots in GNU Octave with the control package
% (gnuplot), 800 x 600 pixels: bench_kind 'bodemag', 'bodephase', 'nyquist'
% or 'rlocus' of the same 10th-order system as response_*.vk, for the range
% a zoom in shows (the middle half of the decades, as zoom-in halves the
% view; Octave's root locus takes no view and is computed whole). With bench_runs > 0 "compute MS" (median of the response alone for
% that range) and "print MS" (the response, the plot and print), then the
% PNG bench_out.
pkg load control
graphics_toolkit('gnuplot');
f = figure('visible', 'off');
den = 1;
for w = [0.3 1 3 10 30]
  den = conv(den, [1 0.2*w w^2]);
end
sys = tf([1 1 100] * 1e4, den);
range = {10^-0.5, 10^1.5};
function draw_kind(sys, range, kind)
  switch kind
    case 'bodemag'
      [mag, ~, w] = bode(sys, range);
      semilogx(w, 20 * log10(mag(:)));
    case 'bodephase'
      [~, pha, w] = bode(sys, range);
      semilogx(w, pha(:));
    case 'rlocus'
      rlocus(sys);
    otherwise
      [re, im] = nyquist(sys, range);
      plot(re(:), im(:));
  end
end
function t = response_only(sys, range, kind)
  tic;
  if strcmp(kind, 'nyquist')
    [re, im] = nyquist(sys, range);
  elseif strcmp(kind, 'rlocus')
    rldata = rlocus(sys);
  else
    [mag, pha, w] = bode(sys, range);
  end
  t = toc * 1000;
end
if bench_runs > 0
  c = zeros(1, bench_runs);
  t = zeros(1, bench_runs);
  for k = 1:bench_runs
    c(k) = response_only(sys, range, bench_kind);
    tic; clf(f); draw_kind(sys, range, bench_kind);
    print(f, '-dpng', '-S800,600', bench_out); t(k) = toc * 1000;
  end
  printf('compute %.2f\nprint %.2f\n', median(c), median(t));
end
clf(f); draw_kind(sys, range, bench_kind);
print(f, '-dpng', '-S800,600', bench_out);
