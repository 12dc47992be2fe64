% interpn: the bilinear fixture, a trilinear function on an unequal grid,
% descending coordinates, the methods, one-element coordinates and the
% errors.
assert(interpn(1:3, 1:2, [1 2; 3 4; 5 6], 2.5, 1.5) == 4.5)
assert(interpn([1 2 3], [10 20 30], 2.5) == 25)
assert(isnan(interpn([1 2 3], [10 20 30], 4)))
assert(interpn([1 2 3], [10 20 30], 4, 'l', -2) == -2)

% V = 1 + 2 x1 - 3 x2 + 5 x3 on a 2-by-3-by-4 grid of unequal spacing is
% reproduced at random points: rows go with x1, columns with x2.
x1 = [0 1.5];
x2 = [-1 0.2 3];
x3 = [2 2.5 4 7];
V = zeros(2, 3, 4);
for i = 1:2
  for j = 1:3
    for k = 1:4
      V(i, j, k) = 1 + 2 * x1(i) - 3 * x2(j) + 5 * x3(k);
    end
  end
end
rng(11);
y1 = 1.5 * rand(10, 10);
y2 = -1 + 4 * rand(10, 10);
y3 = 2 + 5 * rand(10, 10);
r = interpn(x1, x2, x3, V, y1, y2, y3);
assert(isequal(size(r), [10 10]))
assert(max(max(abs(r - (1 + 2 * y1 - 3 * y2 + 5 * y3)))) < 1e-13)
% A descending x1 with V flipped gives the same values.
Vf = V(2:-1:1, :, :);
rf = interpn(x1(2:-1:1), x2, x3, Vf, y1, y2, y3);
assert(max(max(abs(rf - r))) < 1e-13)
% Nearest, previous and next pick grid values, also along a descending x2.
V2 = [1 2 3; 4 5 6; 7 8 9];
g1 = [0 1 3];
g2 = [0 2 3];
q1 = [0.4 0.6 1 2.9 3];
q2 = [1.5 0.9 2 2.6 3];
assert(isequal(interpn(g1, g2, V2, q1, q2, 'nearest'), [2 4 5 9 9]))
assert(isequal(interpn(g1, g2, V2, q1, q2, '<'), [1 1 5 5 5]))
assert(isequal(interpn(g1, g2, V2, q1, q2, '>'), [5 5 5 9 9]))
% Along a descending x2, previous keeps the lower index (the larger
% coordinate) and next moves on when the query lies below it.
assert(isequal(interpn(g1, g2(3:-1:1), V2(:, 3:-1:1), q1, q2, 'nearest'), [2 4 5 9 9]))
assert(isequal(interpn(g1, g2(3:-1:1), V2(:, 3:-1:1), q1, q2, '<'), [2 2 5 6 6]))
assert(isequal(interpn(g1, g2(3:-1:1), V2(:, 3:-1:1), q1, q2, '>'), [4 4 5 8 9]))
% NaN queries get the extrapolation value with every method.
grid_names = {'nearest', 'linear', '<', '>'};
for k = 1:4
  r = interpn(g1, g2, V2, [NaN 1], [1 NaN], grid_names{k}, 7);
  assert(isequal(r, [7 7]), grid_names{k})
end
% A repeated coordinate: the zero-width cell takes its upper point.
assert(interpn([1 2 2], [1 2], [1 2; 3 4; 5 6], 2, 1) == 5)
% One-element coordinates make every point outside.
assert(isnan(interpn(1, 1:2, [1 2], 1, 1.5)))
assert(interpn(1, 5, 1, 'l', 3) == 3)
assert(isequal(interpn([1 2], [0 1], 5, [10 20; 30 40], [1.5 1], [0.5 0], [5 5], 'l', 0), [0 0]))

% Errors.
check_error('interpn(1:3, 1:2, [1 2; 3 4], 2, 1)', 'Bad size');
check_error('interpn(1:3, 1:2, 1:6, 2, 1)', 'Bad size');
check_error('interpn(1:3, [1 2; 3 4; 5 6], [2 2])', 'Bad size');
check_error('interpn(1:3, 1:2, [1 2; 3 4; 5 6], [2 2], 1)', 'Bad size');
check_error('interpn(1:3, 1:2, 1:3, ones(3, 2, 2), 2, 1, 1)', 'Bad size');
check_error('interpn(1:3, 1:2, 1:3, ones(3, 2), 2, 1, 1)', 'Bad size');
check_error('interpn(1:2, 1:2, ones(2, 2, 2), 1, 1)', 'Bad dimension');
args = num2cell(ones(1, 34));
check_error_id(@() interpn(args{:}), 'OZM:badDim');
check_error('interpn(1:3, 1:2, [1 2; 3 4; 5 6], 2)', 'Too few input arguments');
check_error('interpn(1:3, 1:2, [1 2; 3 4; 5 6], 2, {1})', 'Wrong type');
check_error('interpn(1:3, 1:2, [1 2; 3 4; 5 6], 2, 1, ''c'')', 'Unknown option');
check_error_id(@() interpn([1 3 2], 1:2, [1 2; 3 4; 5 6], 2, 1), 'OZM:unsorted');
check_error('interpn([1 3 2], [1 2 3], 2)', 'Coordinates are not monotonic');
