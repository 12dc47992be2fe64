% rank, cond, pinv, orth and null: tolerances, the Moore-Penrose
% identities, least squares through the division operators, bases.
assert(rank(ones(2, 3)) == 1)
assert(rank(zeros(3)) == 0)
assert(rank(magic(4)) == 3)
assert(rank([2 0; 0 0.4]) == 2)
assert(rank([2 0; 0 0.4], tol = 0.5) == 1)
assert(rank([2 0; 0 0.4], 0.5) == 1)
assert(rank([1 1i; 1i -1]) == 1)
assert(rank(int8(magic(4))) == 3)
assert(isequal(error_of(@() rank(magic(3), 1, 2)), 'OZM:tooManyArgin'))
try
  rank(magic(3), 1, tol = 2);
  id = '';
catch err
  id = err.identifier;
end
assert(isequal(id, 'OZM:tooManyArgin'))
try
  rank(magic(3), foo = 1);
  id = '';
catch err
  id = err.identifier;
end
assert(isequal(id, 'OZM:unknownNamedArg'))
assert(isequal(error_of(@() rank([1 NaN; 2 3])), 'OZM:noConvergence'))

% cond: sigma_1 / sigma_min(m, n), also of a wide matrix.
assert(abs(cond([2 0; 0 0.5]) - 4) < 1e-14)
assert(abs(cond([1 0 0; 0 1 0]) - 1) < 1e-14)
assert(abs(cond([1 0; 0 1; 0 0]) - 1) < 1e-14)
assert(cond(ones(2, 3)) > 1e15)
assert(cond([1 0; 0 0]) == Inf)
assert(cond([]) == 0)
assert(isequal(error_of(@() cond({1})), 'OZM:wrongType'))

% pinv: A*X*A = A and X*A*X = X, also rank-deficient and complex.
mats = {[1 2; 2 4], magic(4), [1 2 3; 4 5 6], [1 2; 3 4; 5 6], [1 1i; 1i -1], ...
        [1+1i 2; 3 4-2i; 1i 1], mod((1:3)' * (1:4), 5)};
for k = 1:numel(mats)
  A = mats{k};
  X = pinv(A);
  assert(isequal(size(X), size(A')), sprintf('shape %d', k))
  assert(close_to(A * X * A, A), sprintf('AXA %d', k))
  assert(close_to(X * A * X, X), sprintf('XAX %d', k))
  assert(close_to((A * X)', A * X) && close_to((X * A)', X * A), sprintf('symmetric %d', k))
end
assert(close_to(pinv([1 2; 2 4]), [1 2; 2 4] / 25))
assert(isequal(pinv(magic(4), -1), pinv(magic(4))))
assert(close_to(pinv([2 0; 0 0.4], tol = 0.5), [0.5 0; 0 0]))
assert(close_to(pinv(int8([1 2; 2 4])), pinv([1 2; 2 4])))
assert(isequal(error_of(@() pinv([1 NaN; 2 3])), 'OZM:noConvergence'))
% Non-square divisions are least-squares solutions.
assert(close_to(ones(3, 2) \ [1; 2; 3], [1; 1]))
x = [1 2 3] / [1 1 1; 1 2 3];
assert(close_to(x, [0 1]))
A = [1 0; 1 1; 1 2];
b = [1; 0; 2];
x = A \ b;
assert(close_to(A' * (A * x - b), [0; 0]))

% orth and null: orthonormal bases of the range and the null space.
A = [1 2 3; 2 4 6; 1 0 1];
Q = orth(A);
assert(isequal(size(Q), [3 2]))
assert(close_to(Q' * Q, eye(2)))
assert(close_to(Q * (Q' * A), A))
N = null(A);
assert(isequal(size(N), [3 1]))
assert(norm(A * N, 1) < 1e-12)
assert(close_to(N' * N, 1))
N = null([1 1]);
assert(close_to(abs(N), [1; 1] / sqrt(2)) && abs(N(1) + N(2)) < 1e-15)
N = null([1 1i; 1i -1]);
assert(norm([1 1i; 1i -1] * N, 1) < 1e-12 && close_to(N' * N, 1))
assert(isempty(null(magic(3))))
assert(isempty(orth(zeros(2))))
assert(isequal(size(orth(magic(4), tol = -2)), [4 4]))
assert(isempty(orth(magic(4), tol = 1e10)))
assert(isnull(null()))
assert(isequal(error_of(@() orth(magic(3), 0.1)), 'OZM:tooManyArgin'))
try
  null(magic(3), bad = 1);
  id = '';
catch err
  id = err.identifier;
end
assert(isequal(id, 'OZM:unknownNamedArg'))
