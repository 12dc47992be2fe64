% linprog: the optimum with and without bounds, infeasible problems, sizes.
c = [-1 -1];
A = [1 2; 3 1];
b = [4; 6];
assert(close_to(linprog(c, A, b), [1.6; 1.2]))
assert(close_to(linprog(c, A, b, [0; 0]), [1.6; 1.2]))
assert(close_to(linprog(c, A, b, [], [1; 1]), [1; 1]))
assert(close_to(linprog(c, A, b, [-Inf; 0.5], [Inf; Inf]), [1.6; 1.2]))
assert(close_to(linprog([1 1], A, b, [0; 0]), [0; 0]))
assert(close_to(linprog(int8(c), A, b), [1.6; 1.2]))
assert(isequal(error_of(@() linprog(c, [1 1; -1 -1], [1; -2], [0; 0])), 'OZM:noConvergence'))
assert(isequal(error_of(@() linprog(c, A, [4; 6; 1])), 'OZM:incompSize'))
assert(isequal(error_of(@() linprog([1 1 1], A, b)), 'OZM:incompSize'))
assert(isequal(error_of(@() linprog(c, A, b, [0; 0; 0])), 'OZM:incompSize'))
assert(isequal(error_of(@() linprog(c, {1}, b)), 'OZM:wrongType'))
