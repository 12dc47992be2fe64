% The benchmark's contour plot in GNU Octave (gnuplot), 800 x 600 pixels:
% 20 given levels of a 500 x 500 grid. With bench_runs > 0 "print MS"
% (median over the runs of contour and print), then the PNG bench_out.
graphics_toolkit('gnuplot');
f = figure('visible', 'off');
t = linspace(-3, 3, 500);
[x, y] = meshgrid(t, t);
z = 3 * (1 - x) .^ 2 .* exp(-x .^ 2 - (y + 1) .^ 2) ...
    - 10 * (x / 5 - x .^ 3 - y .^ 5) .* exp(-x .^ 2 - y .^ 2) ...
    - exp(-(x + 1) .^ 2 - y .^ 2) / 3;
v = linspace(-6, 8, 20);
if bench_runs > 0
  t = zeros(1, bench_runs);
  for k = 1:bench_runs
    tic; clf(f); contour(x, y, z, v); print(f, '-dpng', '-S800,600', bench_out); t(k) = toc * 1000;
  end
  printf('print %.2f\n', median(t));
end
clf(f); contour(x, y, z, v);
print(f, '-dpng', '-S800,600', bench_out);
