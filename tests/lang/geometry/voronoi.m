% voronoin and voronoi: the vertex at infinity, circumcentres in T's order,
% cells that list exactly their point's simplices, and the angular order of
% the planar cells.
rng(7);
P = rand(40, 2);
[T, h] = delaunayn(P);
[V, C] = voronoin(P);
k = size(T, 1);
assert(isequal(size(V), [k + 1 2]) && all(V(1, :) == Inf))
for s = 1:k
  d = sqrt(sum((P(T(s, :), :) - repmat(V(s + 1, :), 3, 1)).^2, 2));
  assert(max(abs(d - d(1))) <= 1e-12 * d(1))
end
assert(numel(C) == 40)
for i = 1:40
  [r, c] = find(T == i);
  expected = sort(r)' + 1;
  if h(i)
    expected = [1 expected];
  end
  assert(isequal(C{i}, expected))
end
% One output is V alone.
assert(isequal(voronoin(P), V))

% The square with its centre.
x = [0 1 0 1 0.5];
y = [0 0 1 1 0.5];
[V, C] = voronoi(x, y);
assert(max(max(abs(V(C{5}, :) - [1 0.5; 0.5 1; 0 0.5; 0.5 0]))) < 1e-12)
% Corner cells: finite vertices by increasing angle, the vertex at infinity
% at the first gap of at least pi (or last).
for i = 1:4
  c = C{i};
  assert(sum(c == 1) == 1 && numel(c) == 3)
  f = c(c ~= 1);
  a = mod(atan2(V(f, 2) - y(i), V(f, 1) - x(i)), 2 * pi);
  assert(all(diff(a) > 0))
  at = find(c == 1);
  if diff(a) >= pi
    assert(at == 2)
  else
    assert(at == 3)
  end
end
[V2, C2] = voronoin([x' y']);
assert(isequal(V2, V) && isequal(sort(C2{1}), sort(C{1})))

% Too few or collinear points: only the vertex at infinity.
[V, C] = voronoi([0 1], [0 0]);
assert(isequal(V, [Inf Inf]) && numel(C) == 2 && isequal(C{1}, 1) && isequal(C{2}, 1))
[V, C] = voronoin([0 0; 1 1; 2 2]);
assert(isequal(V, [Inf Inf]) && numel(C) == 3 && all(cellfun(@(c) isequal(c, 1), C)))
check_error('voronoi([1 2], [1 2 3])', 'Incompatible size');
check_error('voronoin({1})', 'Wrong type');
