% The engine's own builtins and core functions pass the tables the lapack
% group passes too (tests/lang/lapack/families.m), and differ from it where
% tests/lang/lapack/differences.m says.
linalg_tables();
% Where the lapack group differs: det of a non-square matrix is 20 in the
% core. lu factors non-square matrices (as the group's lu does).
assert(strcmp(error_of(@() det(ones(2, 3))), 'OZM:incompSize'))
[L, U] = lu(ones(3, 2));
assert(isequal(size(L), [3 2]) && isequal(size(U), [2 2]))
% pinv's tolerance is absolute here: 4 > 0.5 stays.
assert(norm(pinv([20 0; 0 4], 0.5) - [0.05 0; 0 0.25], 1) < 1e-15)
% eig sorts its values; svd refuses two outputs; chol reads the lower
% triangle; rank, orth and null take max(m, n) s1 1e-12 by default;
% cond([]) is 0; a non-square argument is 'OZM:nonSquareSize'.
[V, D] = eig([2 1; 0 1]);
assert(isequal(D, [1 0; 0 2]))
try
  [U, S] = svd([3 0; 0 4]);
  id = '';
catch err
  id = err.identifier;
end
assert(strcmp(id, 'OZM:tooFewArgout'))
assert(isequal(chol([4 99; 2 3]), chol([4 2; 2 3])))
A = [1 0; 0 1e-13];
assert(rank(A) == 1 && size(orth(A), 2) == 1 && isequal(size(null(A)), [2 1]))
assert(cond([]) == 0)
assert(strcmp(error_of(@() eig(ones(2, 3))), 'OZM:nonSquareSize'))
assert(strcmp(error_of(@() sqrtm(ones(2, 3))), 'OZM:nonSquareSize'))
