% fmincon: the simplex on f plus a penalty on the violations of A x <= b,
% Aeq x = beq, lb and ub, whose multipliers and weight step between runs.
x = fmincon(@(x) x, 3, [], [], [], [], 1);
assert(abs(x - 1) <= 1e-7)
% Constraints that matter, against the exact optimum: {f, x0, constraints,
% exact x, exact f}. Each reaches the optimum within the default
% evaluations and reports success.
sq = @(x) x(1)^2 + x(2)^2;
near = @(x) (x(1) - 2)^2 + (x(2) - 2)^2;
cases = {sq, [3 3], {[1 1], 1}, [0 0], 0
         near, [0 0], {[1 1], 1}, [0.5 0.5], 4.5
         near, [0.5 0.5], {[1 1], 1}, [0.5 0.5], 4.5
         near, [-5 3], {[1 1], 1}, [0.5 0.5], 4.5
         near, [100 100], {[1 1], 1}, [0.5 0.5], 4.5
         @(x) 1e-3 * near(x), [0 0], {[1 1], 1}, [0.5 0.5], 4.5e-3
         sq, [3 3], {[], [], [], [], [1 1]}, [1 1], 2
         sq, [3 3], {[], [], [1 1], 2}, [1 1], 2
         @(x) -x(1) - x(2), [0 0], {[], [], [], [], [-1 -1], [2 3]}, [2 3], -5};
for k = 1:size(cases, 1)
    c = cases{k, 3};
    xs = cases{k, 4};
    fs = cases{k, 5};
    [x, f, ok] = fmincon(cases{k, 1}, cases{k, 2}, c{:});
    assert(ok && max(abs(x - xs)) <= 1e-7 && abs(f - fs) <= 1e-7, sprintf('case %d', k))
end
% A budget too small to get there: no success, and never at an infeasible
% point.
[x, f, ok] = fmincon(near, [0 0], [1 1], 1, [], [], [], [], optimset('MaxFunEvals', 150));
assert(~ok)
% Options as the ninth input, a struct or named values; inputs after
% them reach the function.
[x, f, ok] = fmincon(near, [0 0], [1 1], 1, [], [], [], [], optimset('TolX', 1e-4));
assert(ok && max(abs(x - 0.5)) <= 1e-3)
[x, f, ok] = fmincon(near, [0 0], [1 1], 1, [], [], [], [], MaxIter=2);
assert(~ok)
[x, f, ok] = fmincon(@(x, c) sum((x - c).^2), [0 0], [1 1], 1, [], [], [], [], [], [2 2]);
assert(ok && max(abs(x - 0.5)) <= 1e-7)
% Infeasible constraints: never a success.
[x, f, ok] = fmincon(@(x) x, 0, [], [], [], [], 1, 0);
assert(~ok)
% A long feasible run: the weight stops growing, the limit gives exitflag false.
[x, f, ok] = fmincon(@(x) sum((x - 2).^2 .* (1:10)), zeros(1, 10));
assert(~ok && ~isnan(f))
assert(strcmp(error_of(@() fmincon(@(x) sum((x - 2).^2 .* (1:10)), zeros(1, 10))), ...
              'OZM:noConvergence'))
% Sizes of the constraints; nonlinear constraints are not supported.
assert(strcmp(error_of(@() fmincon(@(x) x, 1, [], [], [], [], [], [], @(x) 0)), ...
              'OZM:notSupported'))
assert(strcmp(error_of(@() fmincon(@(x) x, 1, [], [], [], [], [], [], @(x) 0, ...
                                   optimset('TolX', 1e-3))), 'OZM:notSupported'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1 1], 1)), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1 2])), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1; 2])), 'OZM:incompSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [], [], [], [], [0 0 0])), 'OZM:badSize'))
