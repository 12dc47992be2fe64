% delaunay of 2000 and 20000 points and griddata at 10^4 queries on 2000
% points: the insertion's scan over every simplex and the search of the
% simplices for each query. Points come from a fixed formula, so that both
% engines triangulate the same set.
1;
function [x, y] = scattered(n)
  k = (1:n)';
  x = mod(0.6180339887498949 * k, 1);
  y = mod(0.7548776662466927 * k .* (mod(k, 7) + 1) + 0.1 * sin(k), 1);
endfunction
function a = area_sum(x, y, T)
  a = sum(abs((x(T(:, 2)) - x(T(:, 1))) .* (y(T(:, 3)) - y(T(:, 1))) - ...
              (x(T(:, 3)) - x(T(:, 1))) .* (y(T(:, 2)) - y(T(:, 1))))) / 2;
endfunction
tic;
[x, y] = scattered(2000);
T = delaunay(x, y);
t2000 = toc;
fprintf('check %d %.6f\n', size(T, 1), area_sum(x, y, T));
tic;
[u, v] = scattered(20000);
T = delaunay(u, v);
t20000 = toc;
fprintf('check %d %.6f\n', size(T, 1), area_sum(u, v, T));
z = 2 * x - 3 * y + x .* y;
[qx, qy] = scattered(10000);
qx = 0.2 + 0.6 * qx;
qy = 0.2 + 0.6 * qy;
tic;
g = griddata(x, y, z, qx, qy);
tgrid = toc;
fprintf('check %d %.6f\n', sum(isnan(g)), sum(g(~isnan(g))));
fprintf('time %.6f\n', t2000 + t20000 + tgrid);
fprintf('delaunay2000 %.6f\n', t2000);
fprintf('delaunay20000 %.6f\n', t20000);
fprintf('griddata %.6f\n', tgrid);
