% The engine's own builtins and core functions pass the tables the lapack
% group passes too (tests/lang/lapack/families.m), and differ from it where
% tests/lang/lapack/differences.m says.
linalg_tables();
% Where the lapack group differs: det of a non-square matrix is 20 in the
% core, lu factors non-square matrices.
assert(strcmp(error_of(@() det(ones(2, 3))), 'OZM:incompSize'))
[L, U] = lu(ones(3, 2));
assert(isequal(size(L), [3 2]) && isequal(size(U), [2 2]))
% pinv's tolerance is absolute here: 4 > 0.5 stays.
assert(norm(pinv([20 0; 0 4], 0.5) - [0.05 0; 0 0.25], 1) < 1e-15)
