% Where the lapack group differs from the engine's own builtins and core
% functions on purpose (their side: tests/lang/linalg_base/families.m):
% - pinv's tolerance is relative to the largest singular value here,
%   absolute in the base pinv, which a named tol still reaches;
assert(norm(pinv([20 0; 0 4], 0.5) - [0.05 0; 0 0], 1) < 1e-15)
assert(norm(pinv([20 0; 0 4], tol = 0.5) - [0.05 0; 0 0.25], 1) < 1e-15)
% - det of a non-square matrix is 21 here, 20 in the core;
assert(strcmp(error_of(@() det(ones(2, 3))), 'OZM:badSize'))
% - lu takes square matrices only here; the base lu factors any shape.
assert(strcmp(error_of(@() lu(ones(3, 2))), 'OZM:badSize'))
