% A*B through the lapack group: real and complex mixes, shapes, the scalar
% paths and the hand-over to times.
A = [1 2 3; 4 5 6];
B = [1 -1; 0 2; 3 1];
assert(isequal(A * B, [10 6; 22 12]))
assert(isequal(B * A, [-3 -3 -3; 8 10 12; 7 11 15]))
% Complex mixes against the products of the parts.
Ai = [1i 0 2; -1 1i 0];
Bi = [1 1i; 2i 0; 0 -1];
for k = 1:4
  X = A + (k == 2 || k == 4) * Ai;
  Y = B + (k == 3 || k == 4) * Bi;
  expected = real(X) * real(Y) - imag(X) * imag(Y) + 1i * (real(X) * imag(Y) + imag(X) * real(Y));
  assert(near(X * Y, expected), sprintf('complex mix %d', k))
end
% Tall times wide, row times column, against sums.
u = (1:4)';
v = [2 -1 0.5];
assert(isequal(u * v, [2 -1 0.5; 4 -2 1; 6 -3 1.5; 8 -4 2]))
assert(isequal(v * [1; 2; 4], 2))
M = mod((1:7)' * (1:5), 11) - 5;
N = mod((1:5)' * (1:6), 7) - 3;
P = M * N;
for i = 1:7
  for j = 1:6
    assert(P(i, j) == sum(M(i, :) .* N(:, j)'), 'entry')
  end
end

% Real scalars scale in place, arrays of any number of dimensions too.
T = reshape(1:8, 2, 2, 2);
assert(isequal(2 * T, T .* 2) && isequal(T * 2, T .* 2))
assert(isequal(size(2 * T), [2 2 2]))
assert(isequal(3 * (1 + 2i), 3 + 6i))
% Complex and single scalars go to times.
assert(isequal((1 + 2i) * A, A .* (1 + 2i)))
assert(isequal(A * (1 - 1i), A .* (1 - 1i)))
assert(isequal(single(3) * A, single(3) .* A) && isequal(A * single(3), A .* single(3)))
assert(isequal((2i) * T, T .* 2i))
% The interpreter's fast path gives what the builtin gives.
a = 0.1; b = 3;
assert(a * b == mtimes(a, b) && a / b == mrdivide(a, b))
assert(49 / 49 == 1 && mrdivide(49, 49) == 1)
assert(1e-310 / 1e-310 == 1 && isequal([1e-310 -1e-310] / 1e-310, [1 -1]))
assert(isequal(1e-310 \ [1e-310 -1e-310], [1 -1]))

% Empty operands: no rows give [] before the size test.
assert(isequal(zeros(0, 3) * ones(2, 2), []))
assert(isequal(ones(2, 2) * zeros(0, 3), []))
% NaN and Inf are carried.
C = [1 NaN; 0 1] * [1 0; 0 1];
assert(isnan(C(1, 1)) && isnan(C(1, 2)) && isequal(C(2, :), [0 1]))
C = [Inf 0; 0 1] * [1 0; 0 2];
assert(C(1, 1) == Inf && isnan(C(1, 2)))
% Other classes are retried on doubles.
assert(isequal(int8(3) * 2, 6) && isa(int8(3) * 2, 'double'))
assert(isequal(int8([1 2; 3 4]) * int8([1; 1]), [3; 7]) && isa(int8([1 2]) * [1; 1], 'double'))
assert(isequal('a' * 1, 97) && isequal(true * [1 2], [1 2]))
