% The benchmark's line plot of 10^5 points in GNU Octave (gnuplot), 800 x
% 600 pixels: with bench_runs > 0 "print MS" (median of print over the
% runs), then the PNG bench_out.
graphics_toolkit('gnuplot');
f = figure('visible', 'off');
x = linspace(0, 10, 1e5);
y = sin(x) .* (1 + 0.1 * cos(37 * x));
plot(x, y);
if bench_runs > 0
  t = zeros(1, bench_runs);
  for k = 1:bench_runs
    tic; print(f, '-dpng', '-S800,600', bench_out); t(k) = toc * 1000;
  end
  printf('print %.2f\n', median(t));
end
print(f, '-dpng', '-S800,600', bench_out);
