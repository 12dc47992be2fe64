% Where the lapack group differs from the engine's own builtins and core
% functions on purpose (their side: tests/lang/linalg_base/families.m):
% - pinv's tolerance is relative to the largest singular value here,
%   absolute in the base pinv, which a named tol still reaches;
assert(norm(pinv([20 0; 0 4], 0.5) - [0.05 0; 0 0], 1) < 1e-15)
assert(norm(pinv([20 0; 0 4], tol = 0.5) - [0.05 0; 0 0.25], 1) < 1e-15)
% - det of a non-square matrix is 21 here, 20 in the core;
assert(strcmp(error_of(@() det(ones(2, 3))), 'OZM:badSize'))
% - eig keeps LAPACK's order here, the base eig sorts its values;
[V, D] = eig([2 1; 0 1]);
assert(isequal(D, [2 0; 0 1]))
% - svd gives two outputs here, the base svd refuses them;
[U, S] = svd([3 0; 0 4]);
assert(isequal(S, [4 0; 0 3]) && isequal(abs(U), [0 1; 1 0]))
% - chol reads the upper triangle here, the lower in the base;
assert(isequal(chol([4 2; -100 3]), chol([4 2; 2 3])))
% - the default tolerance of rank, orth and null is p s1 2^-52 here,
%   max(m, n) s1 1e-12 in the base;
A = [1 0; 0 1e-13];
assert(rank(A) == 2 && size(orth(A), 2) == 2 && isempty(null(A)))
% - cond([]) is +Inf here, 0 in the base;
assert(cond([]) == Inf)
% - a non-square argument of eig, schur, sqrtm, logm, chol, hess and
%   balance is 21 here, 'OZM:nonSquareSize' in the base.
assert(strcmp(error_of(@() eig(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() sqrtm(ones(2, 3))), 'OZM:badSize'))
