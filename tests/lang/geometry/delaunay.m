% delaunayn and delaunay: the fixtures, the order of rows and vertices,
% the empty-circumsphere property, areas and volumes that fill the hull,
% and the degenerate inputs.
function a = areas(P, T)
  a = zeros(size(T, 1), 1);
  for s = 1:size(T, 1)
    a(s) = abs(det([P(T(s, :), :) ones(size(T, 2), 1)])) / factorial(size(P, 2));
  end
endfunction
function assert_increasing(T)
  assert(isempty(T) || all(all(T(:, 2:end) > T(:, 1:end-1))))
endfunction
% The largest excess of r^2 - |p - c|^2 over every point, relative to r^2.
function worst = sphere_excess(P, T)
  worst = -Inf;
  d = size(P, 2);
  for s = 1:size(T, 1)
    V = P(T(s, :), :);
    A = 2 * (V(2:end, :) - repmat(V(1, :), d, 1));
    b = sum(V(2:end, :).^2, 2) - sum(V(1, :).^2);
    c = (A \ b)';
    r2 = sum((V(1, :) - c).^2);
    d2 = sum((P - repmat(c, size(P, 1), 1)).^2, 2);
    worst = max(worst, max(r2 - d2) / r2);
  end
endfunction

[T, h] = delaunay([0 1 0], [0 0 1]);
assert(isequal(T, [1 2 3]) && islogical(h) && isequal(h, true(1, 3)))
T = delaunay([0 1 0 1], [0 0 1 1]);
assert(isequal(size(T), [2 3]) && isequal(areas([0 0; 1 0; 0 1; 1 1], T), [0.5; 0.5]))
assert_increasing(T)
[T, h] = delaunay([0 1 0 1 0.5], [0 0 1 1 0.5]);
assert(isequal(size(T), [4 3]) && all(T(:, 3) == 5))
assert(isequal(h, logical([1 1 1 1 0])))
assert(isequal(delaunayn(zeros(0, 2)), []))
[T, h] = delaunayn(zeros(0, 2));
assert(isempty(T) && isempty(h) && islogical(h))
check_error('delaunay([1 2], [1 2 3])', 'Incompatible size');
check_error('delaunayn({1})', 'Wrong type');
check_error('delaunayn([0 0; 1 NaN; 0 1])', 'Argument out of range');
check_error('delaunayn([0 0; 1 Inf; 0 1])', 'Argument out of range');
check_error('delaunayn(ones(1, 2000))', 'Object too large');

% The unit square's corners and 196 points inside: the triangles fill it.
rng(54);
P = [0 0; 1 0; 0 1; 1 1; rand(196, 2)];
[T, h] = delaunayn(P);
assert_increasing(T)
assert(abs(sum(areas(P, T)) - 1) < 1e-12)
assert(isequal(find(h), 1:4))
assert(sphere_excess(P, T) <= 1e-9)
% Each point is a vertex of some triangle.
assert(isequal(unique(T(:))', 1:200))

% The cube's corners and 92 points inside: the tetrahedra fill it.
C = [0 0 0; 1 0 0; 0 1 0; 1 1 0; 0 0 1; 1 0 1; 0 1 1; 1 1 1];
P = [C; rand(92, 3)];
T = delaunayn(P);
assert(size(T, 2) == 4)
assert_increasing(T)
assert(abs(sum(areas(P, T)) - 1) < 1e-12)
assert(sphere_excess(P, T) <= 1e-9)

% A 10-by-10 unit grid: 162 triangles of area 0.5, however the cocircular
% squares are split.
[x, y] = meshgrid(0:9, 0:9);
T = delaunay(x, y);
assert(size(T, 1) == 162 && all(abs(areas([x(:) y(:)], T) - 0.5) < 1e-12))
assert_increasing(T)

% Repeated points add nothing: the square's corners, each given twice.
T = delaunay([0 1 0 1 0 1 0 1], [0 0 1 1 0 0 1 1]);
assert(isequal(T, [1 2 3; 2 3 4]))

% Collinear points and too few points make no simplex.
assert(isempty(delaunay([0 1 2 3], [0 1 2 3])) && isempty(delaunay([0 1], [0 1])))
% One dimension: the intervals between sorted points.
P = [3; 1; 2];
T = delaunayn(P);
assert(size(T, 1) == 2 && abs(sum(areas(P, T)) - 2) < 1e-12)
assert_increasing(T)
