% fmincon: the simplex on f plus a tripling weight times the squared
% violations of A x <= b, Aeq x = beq, lb and ub.
x = fmincon(@(x) x, 3, [], [], [], [], 1);
assert(abs(x - 1) <= 1e-7)
% Constraints that matter, against the exact optimum: {f, x0, constraints,
% exact x, exact f, success expected}. A run may end without success, but
% never with success at a wrong or infeasible point.
sq = @(x) x(1)^2 + x(2)^2;
near = @(x) (x(1) - 2)^2 + (x(2) - 2)^2;
cases = {sq, [3 3], {[1 1], 1}, [0 0], 0, true
         near, [0 0], {[1 1], 1}, [0.5 0.5], 4.5, false
         near, [0.5 0.5], {[1 1], 1}, [0.5 0.5], 4.5, true
         sq, [3 3], {[], [], [], [], [1 1]}, [1 1], 2, true
         sq, [3 3], {[], [], [1 1], 2}, [1 1], 2, true
         @(x) -x(1) - x(2), [0 0], {[], [], [], [], [-1 -1], [2 3]}, [2 3], -5, false};
for k = 1:size(cases, 1)
    c = cases{k, 3};
    xs = cases{k, 4};
    fs = cases{k, 5};
    expected = cases{k, 6};
    [x, f, ok] = fmincon(cases{k, 1}, cases{k, 2}, c{:});
    assert(max(abs(x - xs)) <= 1e-3, sprintf('case %d', k))
    assert(~ok || (max(abs(x - xs)) <= 1e-6 && abs(f - fs) <= 1e-6), sprintf('case %d', k))
    assert(ok || ~expected, sprintf('case %d', k))
end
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
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1 1], 1)), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1 2])), 'OZM:badSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [1 1], [1; 2])), 'OZM:incompSize'))
assert(strcmp(error_of(@() fmincon(@(x) sum(x), [0 0], [], [], [], [], [0 0 0])), 'OZM:badSize'))
