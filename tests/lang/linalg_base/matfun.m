% sqrtm, logm and funm: F*F = A, expm(logm(A)) = A, funm against
% polynomials and inverses, the Jordan cases, and funm's protocol.
mats = {[4 1; 1 3], magic(3) + 10 * eye(3), [1+2i 3; 4i 5-1i], [2 1; 0 3], [0 1; -1 0]};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  F = sqrtm(A);
  assert(close_to(F * F, A), sprintf('sqrtm %d', k))
  L = logm(A);
  assert(close_to(expm(L), A), sprintf('logm %d', k))
  assert(close_to(funm(A, @(x) x^3 + 2*x), A^3 + 2*A), sprintf('funm poly %d', k))
  assert(close_to(funm(A, @(x) 1/(x + 5)), inv(A + 5*eye(n))), sprintf('funm inv %d', k))
  assert(close_to(funm(A, 'exp'), expm(A)), sprintf('funm exp %d', k))
  [F, est] = sqrtm(A);
  assert(est >= 0 && est <= 1, sprintf('estimate %d', k))
end
% Real results come back real.
assert(isequal(imag(sqrtm([4 1; 1 3])), zeros(2)))
% Equal eigenvalues: the entries between them come from the series.
assert(close_to(sqrtm([4 1; 0 4]), [2 0.25; 0 2]))
assert(close_to(logm([1 1; 0 1]), [0 1; 0 0]))
J = [2 1 0; 0 2 1; 0 0 2];
F = sqrtm(J);
assert(close_to(F * F, J))
assert(close_to(expm(logm(J)), J))
assert(close_to(sqrtm(4 * eye(3)), 2 * eye(3)))
assert(close_to(funm(eye(2), @(x) 2 * x), 2 * eye(2)))
assert(isequal(error_of(@() funm([1 1; 0 1], @(x) 2 * x)), 'OZM:noConvergence'))
assert(isequal(error_of(@() sqrtm([0 1; 0 0])), 'OZM:noConvergence'))
% Empties, shapes and the function's results.
assert(isempty(sqrtm([])))
[F, est] = logm([]);
assert(isempty(F) && est == 0)
assert(isempty(funm([], @(x) x)))
assert(isequal(error_of(@() sqrtm(ones(2, 3))), 'OZM:nonSquareSize'))
assert(isequal(error_of(@() funm(magic(3), @(x) [x x])), 'OZM:nonVector'))
assert(isequal(sqrtm(int8([4 0; 0 9])), sqrtm([4 0; 0 9])))
% An error inside the function unwinds with the stacks balanced.
for k = 1:3
  assert(isequal(error_of(@() funm(magic(3), @(x) [1 2] * [x 4])), 'OZM:incompSize'))
end
assert(close_to(funm([4 1; 1 3], @(x) x^2), [4 1; 1 3]^2))
