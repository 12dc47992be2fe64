% tsearchn and tsearch: barycentric coordinates in the first simplex of T
% that holds each query, NaN (or int32 0) outside, and the checks of T.
P = [0 0; 1 0; 0 1];
idx = tsearchn(P, [1 2 3], [0.25 0.25; 1 1]);
assert(isequal(size(idx), [2 1]) && idx(1) == 1 && isnan(idx(2)))
[idx, B] = tsearchn(P, [1 2 3], [0.25 0.25; 1 1]);
assert(isa(idx, 'int32') && isequal(idx, int32([1; 0])))
assert(isequal(B(1, :), [0.5 0.25 0.25]) && all(isnan(B(2, :))))

% A query on the shared edge goes to the first triangle listed.
Q = [0 0; 1 0; 0 1; 1 1];
T = [1 2 3; 2 3 4];
assert(tsearchn(Q, T, [0.5 0.5]) == 1)
assert(tsearchn(Q, T([2 1], :), [0.5 0.5]) == 1)
assert(tsearchn(Q, T([2 1], :), [0.75 0.75]) == 1 && tsearchn(Q, T, [0.75 0.75]) == 2)
assert(tsearch([0 1 0 1], [0 0 1 1], T, 0.5, 0.5) == 1)
assert(isnan(tsearch([0 1 0 1], [0 0 1 1], T, 2, 2)))

% T names points 1..m; its columns number d + 1, X's d.
bad = {'[0 2 3]', '[1 2 4]', '[1 NaN 3]', '[1 2 Inf]', '[1 2 -Inf]'};
for k = 1:numel(bad)
  check_error(['tsearchn([0 0; 1 0; 0 1], ' bad{k} ', [0 0])'], 'Index out of range');
end
check_error('tsearchn([0 0; 1 0; 0 1], [1 2], [0 0])', 'Incompatible size');
check_error('tsearchn([0 0; 1 0; 0 1], [1 2 3], [0 0 0])', 'Incompatible size');
check_error('tsearchn([0 0; 1 0; 0 1], {1}, [0 0])', 'Wrong type');
check_error('tsearch([0 1 0], [0 0 1], [1 2 3], [0 1], [0 1 2])', 'Incompatible size');
% An empty T locates nothing; scratch beyond any block is refused.
assert(isnan(tsearchn(P, [], [0.2 0.2])))
check_error('tsearchn(ones(1, 40000), [], ones(1, 40000))', 'Object too large');

% Random queries and every data point are located, and B reproduces them.
rng(540);
P = [0 0; 1 0; 0 1; 1 1; rand(60, 2)];
T = delaunayn(P);
X = [rand(200, 2); P];
[idx, B] = tsearchn(P, T, X);
assert(all(idx > 0))
for i = 1:size(X, 1)
  assert(max(abs(B(i, :) * P(T(idx(i), :), :) - X(i, :))) <= 1e-12)
  assert(abs(sum(B(i, :)) - 1) <= 1e-12)
end
% Midpoints of every edge too.
for s = 1:size(T, 1)
  M = (P(T(s, :), :) + P(T(s, [2 3 1]), :)) / 2;
  assert(all(tsearchn(P, T, M) > 0))
end
