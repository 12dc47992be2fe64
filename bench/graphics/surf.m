% The benchmark's surface in GNU Octave (gnuplot), 800 x 600 pixels:
% sin(x)*cos(y) on a 100 x 100 grid. With bench_runs > 0 "print MS" (median
% over the runs of surf and print), then the PNG bench_out.
graphics_toolkit('gnuplot');
f = figure('visible', 'off');
[x, y] = meshgrid(linspace(-3, 3, 100), linspace(-3, 3, 100));
z = sin(x) .* cos(y);
if bench_runs > 0
  t = zeros(1, bench_runs);
  for k = 1:bench_runs
    tic; clf(f); surf(x, y, z); print(f, '-dpng', '-S800,600', bench_out); t(k) = toc * 1000;
  end
  printf('print %.2f\n', median(t));
end
clf(f); surf(x, y, z);
print(f, '-dpng', '-S800,600', bench_out);
