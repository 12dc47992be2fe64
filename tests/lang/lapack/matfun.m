% sqrtm and logm through the lapack group: F*F = A and expm(logm(A)) = A,
% real results for real ones, the Jordan cases, the estimate.
mats = {[4 1; 1 3], magic(3) + 10 * eye(3), [1+2i 3; 4i 5-1i], [2 1; 0 3], [0 1; -1 0], ...
        [5 1 0 0; 1 6 2 0; 0 2 7 1; 0 0 1 8], [4 1 2; 1i 3 0; 2 -1 5-2i], 9};
for k = 1:numel(mats)
  A = mats{k};
  F = sqrtm(A);
  assert(near(F * F, A), sprintf('sqrtm %d', k))
  assert(near(expm(logm(A)), A), sprintf('logm %d', k))
  [F2, est] = sqrtm(A);
  assert(isequal(F2, F) && est >= 2^-52 && est <= 1, sprintf('sqrtm estimate %d', k))
  [L, est] = logm(A);
  assert(isequal(L, logm(A)) && est >= 2^-52 && est <= 1, sprintf('logm estimate %d', k))
end
% Real results come back real; the pair of [0 1; -1 0] does too.
assert(isequal(sqrtm([4 0; 0 9]), [2 0; 0 3]) && realvalued(sqrtm([4 0; 0 9])))
assert(realvalued(sqrtm([4 1; 1 3])) && realvalued(sqrtm([0 1; -1 0])))
assert(~realvalued(sqrtm([-4 0; 0 9])) && near(sqrtm([-4 0; 0 9]), [2i 0; 0 3]))
assert(near(logm([exp(1) 0; 0 exp(2)]), [1 0; 0 2]))
% Equal eigenvalues: the entries between them from the series.
assert(near(sqrtm([4 1; 0 4]), [2 0.25; 0 2]))
assert(near(logm([1 1; 0 1]), [0 1; 0 0]))
J = [2 1 0; 0 2 1; 0 0 2];
assert(near(sqrtm(J) * sqrtm(J), J) && near(expm(logm(J)), J))
assert(near(sqrtm(4 * eye(3)), 2 * eye(3)) && isequal(logm(eye(3)), zeros(3)))
% A zero eigenvalue coupled to itself has no square root.
assert(strcmp(error_of(@() sqrtm([0 1; 0 0])), 'OZM:noConvergence'))
assert(isequal(sqrtm(zeros(2)), zeros(2)))
% The estimate: 2^-52 for distinct eigenvalues and no coupling.
[F, est] = sqrtm([1 0; 0 2]);
assert(est == 2^-52 && isequal(F, [1 0; 0 sqrt(2)]))
[F, est] = sqrtm([4 1; 0 4]);
assert(est == 1)
% Empty arguments.
assert(isempty(sqrtm([])) && isempty(logm([])))
[F, est] = sqrtm([]);
assert(isempty(F) && est == 0)
% Bad input.
assert(strcmp(error_of(@() sqrtm(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() logm(ones(3, 2))), 'OZM:badSize'))
A = [1 NaN; 0 1];
assert(strcmp(error_of(@() sqrtm(A)), 'OZM:noConvergence') && isnan(A(1, 2)) && A(2, 2) == 1)
assert(strcmp(error_of(@() logm([Inf 0; 0 1])), 'OZM:noConvergence'))
assert(strcmp(error_of(@() sqrtm({1})), 'OZM:wrongType'))
assert(isequal(sqrtm(int8([4 0; 0 9])), [2 0; 0 3]))
