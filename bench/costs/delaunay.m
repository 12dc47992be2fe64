% delaunay of 10^5 and 10^6 points from a fixed formula, so that every
% engine triangulates the same set: lines "time n seconds" and
% "check n triangles" (the count is 2n - h - 2 for points in general
% position, h of them on the hull).
1;
function [x, y] = scattered(n)
  k = (1:n)';
  x = mod(0.6180339887498949 * k, 1);
  y = mod(0.7548776662466927 * k .* (mod(k, 7) + 1) + 0.1 * sin(k), 1);
endfunction
for n = [1e5 1e6]
  [x, y] = scattered(n);
  tic;
  T = delaunay(x, y);
  t = toc;
  fprintf('time %d %.6f\n', n, t);
  fprintf('check %d %d\n', n, size(T, 1));
end
