% interp1: one series or a series per column and page; shared and
% per-series queries; the result's shape.
y = [1 10; 2 20; 4 40];
r = interp1(y, [1.5 2.5]);
assert(isequal(r, [1.5 15; 3 30]))
assert(isequal(interp1(y, [1.5; 2.5]), [1.5 15; 3 30]))
assert(isequal(interp1([0 1 3], y, 2), [3 30]))
% A query per series: column c of xi serves column c of y.
assert(isequal(interp1([0 1 3], y, [0.5 2; 1 3]), [1.5 30; 2 40]))
% A page of series: the result keeps the pages.
Y = reshape(1:12, [3 2 2]);
r = interp1(Y, 1.5);
assert(isequal(size(r), [1 2 2]) && isequal(r(1, :, 2), (Y(1, :, 2) + Y(2, :, 2)) / 2))
r = interp1(Y, [1.5 2 2.5]);
assert(isequal(size(r), [3 2 2]) && isequal(r(:, :, 2), [8 9; 9 10; 10 11]))
Q = cat(3, [1.5 2; 2.5 1], [2 2.5; 2 1]);
r = interp1(Y, Q);
assert(isequal(size(r), [2 2 2]))
assert(isequal(r(:, :, 1), [2 4; 4 2]) && isequal(r(:, :, 2), [9 11; 9 8]))

% One series: a row or a column y, the result shaped like xi.
assert(isequal(interp1([10 20 30], [1.5; 2.5]), [15; 25]))
assert(isequal(interp1([10; 20; 30], [1.5 2.5]), [15 25]))
assert(isequal(interp1([1 2 3], [10; 20; 30], [1.5 2.5]), [15 25]))
assert(isempty(interp1([10 20 30], [])))
% x with as many elements as a matrix y does not make it one series.
check_error('interp1(1:6, [1 2 3; 4 5 6], 2)', 'Bad dimension');
assert(isequal(interp1([1 2], [1 2 3; 4 5 6], 1.5), [2.5 3.5 4.5]))

% Complex data: parts interpolated alike; a real y with a complex
% extrapolation value has imaginary parts 0 inside.
assert(interp1([1 2 3], [1 + 2i, 3, 5 - 4i], 2.5) == 4 - 2i)
assert(isequal(interp1([1 2 3], [1 + 2i, 3, 5 - 4i], [1.5 4], 'nearest', 9), [1 + 2i, 9]))

% Sizes that do not fit.
check_error('interp1([1 2], ones(3, 2), 2)', 'Bad dimension');
check_error('interp1([10 20 30], ones(2, 2))', 'Bad dimension');
check_error('interp1([10 20 30], ones(1, 2, 2))', 'Bad dimension');
check_error('interp1(ones(3, 2), ones(2, 3))', 'Bad dimension');
check_error('interp1(ones(3, 2, 2), ones(2, 2))', 'Bad dimension');
