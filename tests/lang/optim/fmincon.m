% fmincon: the simplex on f plus a tripling weight times the squared
% violations of A x <= b, Aeq x = beq, lb and ub.
x = fmincon(@(x) x, 3, [], [], [], [], 1);
assert(abs(x - 1) <= 0.01)
% The penalty may stall away from the optimum; the point is feasible.
[x, f] = fmincon(@(x) (x(1) - 2)^2 + (x(2) - 2)^2, [0 0], [1 1], 1);
assert(x(1) + x(2) <= 1 + 1e-6)
% A long feasible run: the weight stops growing, the limit gives exitflag false.
[x, f, ok] = fmincon(@(x) sum((x - 2).^2 .* (1:10)), zeros(1, 10));
assert(~ok && ~isnan(f))
assert(strcmp(error_of(@() fmincon(@(x) sum((x - 2).^2 .* (1:10)), zeros(1, 10))), ...
              'OZM:noConvergence'))
% Sizes of the constraints; nonlinear constraints are not supported.
assert(strcmp(error_of(@() fmincon(@(x) x, 1, [], [], [], [], [], [], @(x) 0)), ...
              'OZM:notSupported'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1 1], 1)), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1 2])), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1; 2])), 'OZM:incompSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [], [], [], [], [0 0 0])), 'OZM:badSize'))
