% filter: the direct form with initial and final states, the dimension
% argument, single signals, complex coefficients and the errors.
assert(isequal(filter(1, [1 -0.5], [1 1 1]), [1 1.5 1.75]))
assert(isequal(filter([1 1], 1, [1 2 3]), [1 3 5]))
[y, zf] = filter(1, [1 -0.5], 1);
assert(y == 1 && zf == 0.5)
x = [3 -1 4 1 -5 9 2 6 5 3];
assert(isequal(filter(2, 2, x), x))

% Two halves, the first half's final state passed as the second's initial
% state, give one run over the whole signal.
b = [0.5 0.25 -0.125];
a = [2 -0.4 0.3 0.1];
whole = filter(b, a, x);
[y1, z1] = filter(b, a, x(1:4));
assert(isequal(size(z1), [3 1]))
y2 = filter(b, a, x(5:10), z1);
assert(max(abs([y1 y2] - whole)) < 1e-12)
% the state given as a row for one signal
y2 = filter(b, a, x(5:10), z1');
assert(max(abs([y1 y2] - whole)) < 1e-12)
% an empty state counts as none
assert(isequal(filter(b, a, x, []), whole))

% Along a dimension: the columns by default, dim 2 the rows, dim 5 each
% element alone.
m = [1 2 3; 4 5 6];
assert(isequal(filter([1 1], 1, m), [1 2 3; 5 7 9]))
assert(isequal(filter([1 1], 1, m, [], 2), [1 3 5; 4 9 11]))
assert(isequal(filter([1 1], 1, m, [], 5), m))
[y, zf] = filter([1 1], 1, m, [10 20 30]);
assert(isequal(y, [11 22 33; 5 7 9]) && isequal(zf, [4 5 6]))
[y, zf] = filter([1 1], 1, m, [], 2);
assert(isequal(zf, [3 6]))

% A single signal stays single.
y = filter([1 1], 1, single([1 2 3]));
assert(strcmp(class(y), 'single') && isequal(y, single([1 3 5])))
% A complex a with a real b.
y = filter(1, [1 -0.5i], [1 0 0]);
assert(max(abs(y - [1 0.5i -0.25])) < 1e-15)
y = filter(2, [2i 1], [1 0]);
assert(max(abs(y - [-1i 0.5])) < 1e-15)

check_error_id(@() filter([1; 1], 1, x), 'OZM:nonScalarArg')
check_error_id(@() filter(1, [1; 1], x), 'OZM:nonScalarArg')
check_error_id(@() filter([], 1, x), 'OZM:badSize')
check_error_id(@() filter(1, [], x), 'OZM:badSize')
check_error_id(@() filter(b, a, x, [1 2]), 'OZM:incompSize')
check_error_id(@() filter([1 1], 1, m, [1 2]), 'OZM:incompSize')
check_error_id(@() filter(1, 1, x, [], 0), 'OZM:badDim')
check_error_id(@() filter(1, 1, x, [], 1.5), 'OZM:badDim')
