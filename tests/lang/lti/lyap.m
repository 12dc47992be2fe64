% lyap and dlyap with the lapack group: the shared tables.
lyap_tables();

% Singular but consistent equations keep their solution (the free part
% zero); a pole at -1 leaves dlyap unsolved.
assert(isequal(lyap(diag([1 -1]), eye(2)), diag([-0.5 0.5])))
assert(isequal(lyap(0, 0), 0) && isequal(dlyap(1, 0), 0))
assert(isequal(lyap([1 0; 0 -1], -1, [0; 1]), [0; 0.5]))
check_error_id(@() dlyap(-1, 1), 'OZM:noSolution');
