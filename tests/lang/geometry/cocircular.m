% Cocircular and nearly flat point sets: a convex n-gon gives n - 2
% triangles, every distinct point is a vertex, the triangles cover the hull
% without overlap (areas sum to the hull's), and no point lies inside a
% circumcircle (checked exactly on integer points). griddata, tsearch and
% voronoi give sound answers on the same sets.
function a = areas(P, T)
  % Exact for the nearly collinear points below, whose differences and
  % their products are exact in doubles.
  U = P(T(:, 2), :) - P(T(:, 1), :);
  V = P(T(:, 3), :) - P(T(:, 1), :);
  a = abs(U(:, 1) .* V(:, 2) - U(:, 2) .* V(:, 1)) / 2;
endfunction
% The hull's area by the monotone chain; exact enough for the tolerances
% below.
function a = hull_area(P)
  [~, i] = sort(P(:, 2));
  P = P(i, :);
  [~, i] = sort(P(:, 1));
  P = P(i, :);
  n = size(P, 1);
  H = zeros(2 * n, 2);
  k = 0;
  for pass = 1:2
    start = k;
    for i = 1:n
      while k >= start + 2 && ...
            (H(k, 1) - H(k - 1, 1)) * (P(i, 2) - H(k - 1, 2)) - ...
            (H(k, 2) - H(k - 1, 2)) * (P(i, 1) - H(k - 1, 1)) <= 0
        k = k - 1;
      end
      k = k + 1;
      H(k, :) = P(i, :);
    end
    k = k - 1;
    P = P(end:-1:1, :);
  end
  H = H(1:k, :);
  a = abs(sum(H(:, 1) .* H([2:end 1], 2) - H([2:end 1], 1) .* H(:, 2))) / 2;
endfunction
% The points each triangulation must use: the first of every repeated one.
function first = distinct(P)
  first = [];
  for i = 1:size(P, 1)
    if ~any(P(1:i-1, 1) == P(i, 1) & P(1:i-1, 2) == P(i, 2))
      first(end + 1) = i;
    end
  end
endfunction
function assert_sound(P, T, h)
  first = distinct(P);
  assert(isequal(unique(T(:))', first))
  a = areas(P, T);
  assert(all(a > 0))
  assert(abs(sum(a) - hull_area(P)) <= 1e-9 * hull_area(P))
  % Euler: a triangulation of n points, h of them on the hull's boundary.
  assert(size(T, 1) == 2 * numel(first) - 2 - sum(h))
endfunction

% Regular polygons, whose vertices are cocircular up to rounding, in order,
% shuffled, shifted and with their centre.
rng(89);
for n = [5 8 12 20]
  t = (0:n-1)' * 2 * pi / n;
  x = cos(t);
  y = sin(t);
  area = n / 2 * sin(2 * pi / n);
  [T, h] = delaunay(x, y);
  assert(size(T, 1) == n - 2 && all(h))
  assert(abs(sum(areas([x y], T)) - area) <= 1e-12)
  assert_sound([x y], T, h)
  [~, p] = sort(rand(n, 1));
  [T, h] = delaunay(3 + 2.5 * x(p), -2 + 2.5 * y(p));
  assert(size(T, 1) == n - 2 && all(h))
  assert(abs(sum(areas(2.5 * [x(p) y(p)], T)) - 6.25 * area) <= 1e-11)
  [T, h] = delaunay([x; 0], [y; 0]);
  assert(size(T, 1) == n && all(T(:, 3) == n + 1) && isequal(h, [true(1, n) false]))
end

% Scaled by powers of two the points triangulate alike, though far from 1
% the determinants would overflow or underflow.
t = (0:19)' * pi / 10;
P = [rand(60, 2); 0.5 + 0.25 * [cos(t) sin(t)]];
T = delaunayn(P);
for s = [2^-520 2^-300 2^300 2^520]
  assert(isequal(delaunayn(s * P), T))
end

% A grid with steps that are not binary fractions: every square is
% cocircular up to rounding, and splits into two triangles of half its area.
[x, y] = meshgrid(0:0.1:1.1, 0:0.3:2.4);
P = [x(:) y(:)];
[T, h] = delaunay(x, y);
assert(size(T, 1) == 2 * 11 * 8 && all(abs(areas(P, T) - 0.015) <= 1e-14))
edge = x(:) == min(x(:)) | x(:) == max(x(:)) | y(:) == min(y(:)) | y(:) == max(y(:));
assert(isequal(find(h), find(edge)'))
assert_sound(P, T, h)

% A strip a million times longer than wide.
P = [rand(100, 1) 1e-6 * rand(100, 1)];
[T, h] = delaunayn(P);
assert_sound(P, T, h)
% Points on a long line, some off it by 2^-40, with repeats.
x = [(0:49)'; (0:49)'];
P = [x, x + 2^-40 * (randi(3, 100, 1) - 2)];
P(51:100, 2) = P(1:50, 2);
[T, h] = delaunayn(P);
assert_sound(P, T, h)

% Integer points with repeats and many cocircular quadruples: the in-circle
% determinant is exact in doubles at this size, and no point lies strictly
% inside any circumcircle.
P = randi(30, 300, 2);
[T, h] = delaunayn(P);
assert_sound(P, T, h)
for s = 1:size(T, 1)
  V = P(T(s, :), :);
  ax = V(1, 1) - P(:, 1); ay = V(1, 2) - P(:, 2);
  bx = V(2, 1) - P(:, 1); by = V(2, 2) - P(:, 2);
  cx = V(3, 1) - P(:, 1); cy = V(3, 2) - P(:, 2);
  o = sign(det([V ones(3, 1)]));
  inside = o * ((ax.^2 + ay.^2) .* (bx .* cy - cx .* by) + (bx.^2 + by.^2) .* (cx .* ay - ax .* cy) + ...
                (cx.^2 + cy.^2) .* (ax .* by - bx .* ay));
  assert(all(inside <= 0))
end

% griddata and tsearch on the strip: every data point and every midpoint
% of two is found, data points get their values, a linear function is
% reproduced.
P = [rand(100, 1) 1e-6 * rand(100, 1)];
z = rand(100, 1);
pairs = randi(100, 300, 2);
Q = (P(pairs(:, 1), :) + P(pairs(:, 2), :)) / 2;
v = griddata(P(:, 1), P(:, 2), z, P(:, 1), P(:, 2));
assert(max(abs(v - z)) <= 1e-9)
f = @(X) 2 * X(:, 1) - 3e6 * X(:, 2) + 1;
v = griddata(P(:, 1), P(:, 2), f(P), Q(:, 1), Q(:, 2));
assert(max(abs(v - f(Q))) <= 1e-6)
T = delaunay(P(:, 1), P(:, 2));
assert(all(tsearch(P(:, 1), P(:, 2), T, [P(:, 1); Q(:, 1)], [P(:, 2); Q(:, 2)]) > 0))

% voronoi: the 12-gon's triangles share the centre as their circumcentre,
% and every cell opens to infinity.
t = (0:11)' * pi / 6;
[V, C] = voronoi(cos(t), sin(t));
assert(size(V, 1) == 11 && all(V(1, :) == Inf) && max(max(abs(V(2:end, :)))) <= 1e-12)
assert(all(cellfun(@(c) sum(c == 1) == 1 && numel(c) >= 2, C)))
% The grid's Voronoi vertices are the centres of its squares, every
% square's once up to rounding; an inner point's cell has the four around it.
[x, y] = meshgrid(0:0.1:0.5, 0:0.3:1.2);
[V, C] = voronoi(x, y);
W = V(2:end, :);
centres = [0.05 + 0.1 * floor(W(:, 1) / 0.1), 0.15 + 0.3 * floor(W(:, 2) / 0.3)];
assert(max(max(abs(W - centres))) <= 1e-12)
assert(numel(distinct(round(W * 1e6))) == 5 * 4)
for i = find(x(:) > 0 & x(:) < 0.5 & y(:) > 0 & y(:) < 1.2)'
  c = round(V(C{i}, :) * 1e6);
  c = c(distinct(c), :) / 1e6;
  assert(size(c, 1) == 4 && all(abs(c(:, 1) - x(i)) <= 0.05 + 1e-6))
end
