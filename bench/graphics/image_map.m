% The benchmark's 300 x 300 matrix through a 64-entry colour map in GNU
% Octave (gnuplot), 800 x 600 pixels, as an image, or with bench_kind
% 'pcolor' as pseudo-colour cells without edges: with bench_runs > 0
% "print MS" (median of print over the runs), then the PNG bench_out.
graphics_toolkit('gnuplot');
f = figure('visible', 'off');
[x, y] = meshgrid(linspace(-3, 3, 300), linspace(-3, 3, 300));
z = 0.5 + 0.5 * sin(x .* y) .* exp(-0.1 * (x .^ 2 + y .^ 2));
k = (0:63)' / 63;
colormap([k, 1 - abs(2 * k - 1), 1 - k]);
if strcmp(bench_kind, 'pcolor')
  pcolor(z);
  shading flat;
else
  imagesc(z, [0 1]);
end
if bench_runs > 0
  t = zeros(1, bench_runs);
  for j = 1:bench_runs
    tic; print(f, '-dpng', '-S800,600', bench_out); t(j) = toc * 1000;
  end
  printf('print %.2f\n', median(t));
end
print(f, '-dpng', '-S800,600', bench_out);
