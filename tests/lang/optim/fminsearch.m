% fminsearch: the Nelder-Mead simplex on a scalar function.
[x, f, ok] = fminsearch(@(x) (x(1) - 1)^2 + (x(2) - 2)^2, [0 0]);
assert(max(abs(x - [1 2])) <= 1e-6 && ok && f < 1e-12)
[x, f, ok] = fminsearch(@(x) 100*(x(2) - x(1)^2)^2 + (1 - x(1))^2, [-1.2 1]);
assert(max(abs(x - [1 1])) <= 1e-6 && ok)
% Every point reaches the function in x0's shape.
x = fminsearch(@(x) sum(sum((x - [1 2; 3 4]).^2)) + 10 * (size(x, 1) ~= 2), zeros(2));
assert(isequal(size(x), [2 2]) && max(max(abs(x - [1 2; 3 4]))) <= 1e-5)
% No coordinates: [] at once, without a call.
global calls
calls = 0;
function y = counted(x)
  global calls
  calls = calls + 1;
  y = 0;
endfunction
[x, f, ok] = fminsearch(@counted, []);
assert(isempty(x) && f == 0 && ok && calls == 0)
% The iteration limit.
o = optimset('MaxIter', 1);
assert(strcmp(error_of(@() fminsearch(@(x) sum(x.^2), [1 1], o)), 'OZM:noConvergence'))
[x, f, ok] = fminsearch(@(x) sum(x.^2), [1 1], MaxIter=1);
assert(~ok && f == sum(x.^2))
assert(strcmp(error_of(@() fminsearch(@(x) x, int8(1))), 'OZM:wrongType'))
assert(strcmp(error_of(@() fminsearch(@(x) [x x], 1)), 'OZM:nonScalarArg'))
