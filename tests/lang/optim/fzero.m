% fzero: Brent's root finder on an interval with a sign change, or from a
% start point after widening an interval around it.
assert(abs(fzero(@(x) x^2 - 2, [0 2]) - sqrt(2)) <= 1e-15)
assert(abs(fzero(@cos, [1 2]) - pi/2) <= 1e-15)
assert(fzero(@(x) x - 3, 0) == 3)
% Signs are compared, not multiplied: tiny values of opposite sign still
% bracket a zero.
assert(fzero(@(x) 1e-200*(x - 1), [0 2]) == 1)
global calls
calls = 0;
function y = counted(f, x)
  global calls
  calls = calls + 1;
  y = f(x);
endfunction
assert(fzero(@(x) counted(@(t) 1e-200*(t - 1), x), 0) == 1 && calls < 20)
assert(strcmp(error_of(@() fzero(@(x) x^2 + 1, [-1 1])), 'OZM:noConvergence'))
% An exact zero at the lower end returns it at once.
calls = 0;
assert(fzero(@(x) counted(@(t) t, x), [0 1]) == 0 && calls == 1)
assert(strcmp(error_of(@() fzero(@(x) x, [2 1])), 'OZM:badArg'))
assert(strcmp(error_of(@() fzero(@(x) x, [1 2 3])), 'OZM:badSize'))
global first
first = [];
assert(abs(fzero(@(x) first_point(x, @(t) t - 5), [2 2]) - 5) <= 1e-12)
assert(abs(first - (2 - 2/50)) <= 1e-15)
assert(strcmp(error_of(@() fzero(@(x) [x x], [0 1])), 'OZM:nonScalarArg'))
