% fminbnd: Brent's minimiser on an interval, or from a start point after
% extending a bracket by the golden ratio.
[x, f, ok] = fminbnd(@(x) (x - 2)^2, [0 5]);
assert(abs(x - 2) <= 1e-6 && f < 1e-12 && ok)
assert(abs(fminbnd(@cos, [3 4]) - pi) <= 1e-6)
% A minimum at an end: the probe shrinks towards the lower end.
[x, f, ok] = fminbnd(@(x) x, [1 3]);
assert(x == 1 && f == 1 && ok)
assert(abs(fminbnd(@(x) (x - 10)^2, 0) - 10) <= 1e-6)
% Two equal ends are a start point.
global first
first = [];
fminbnd(@(x) first_point(x, @(t) (t - 4)^2), [3 3]);
assert(first == 3)
assert(strcmp(error_of(@() fminbnd(@(x) x, [3 1])), 'OZM:badArg'))
assert(strcmp(error_of(@() fminbnd(@(x) x, [1 2 3])), 'OZM:badSize'))
% A function falling without bound while the bracket extends.
[x, f, ok] = fminbnd(@(x) log(max(0, 2 - x)), 0);
assert(f == -Inf && ~ok && x > 2)
assert(strcmp(error_of(@() fminbnd(@(x) log(max(0, 2 - x)), 0)), 'OZM:noConvergence'))
% The value must be a real double scalar.
assert(strcmp(error_of(@() fminbnd(@(x) [x x], [0 1])), 'OZM:nonScalarArg'))
assert(strcmp(error_of(@() fminbnd(@(x) int8(x), [0 1])), 'OZM:wrongType'))

% The evaluation budget (below 0 counts as 0): a limit exit gives a point
% evaluated, with its own value, and exitflag false; one output fails.
cases = {@(x) (x - 2)^2, [0 5], -1:3; @(x) (x - 10)^2, 0, 0:6};
for c = 1:2
  f = cases{c, 1};
  for n = cases{c, 3}
    o = optimset('MaxFunEvals', n);
    [x, fx, ok] = fminbnd(f, cases{c, 2}, o);
    assert(fx == f(x) && ~ok, sprintf('MaxFunEvals %d', n))
    assert(strcmp(error_of(@() fminbnd(f, cases{c, 2}, o)), 'OZM:noConvergence'))
  end
end
[x, fx, ok] = fminbnd(@(x) (x - 2)^2, [0 5], MaxIter=1);
assert(fx == (x - 2)^2 && ~ok)
