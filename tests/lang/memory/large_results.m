% Results larger than the room left on the data stack: the return asks for
% growth and runs again, in the function that returns, whichever area its
% caller's code lies in (this program's own code, a function value's, a
% compiled function's). Each function tells its runs in a global count, so
% that a return that ran the function again shows.
global runs
runs = 0;

x = one(2e6);
assert(numel(x) == 2e6 && x(end) == 2e6 && runs == 1);
clear x

f = @(n) one(n);
g = @(n) through(n);
% {what, call, elements of the result}
cases = {'a function value', @() f(3e6), 3e6; ...
         'through a compiled caller', @() g(4e6), 4e6};
for k = 1:size(cases, 1)
  before = runs;
  fn = cases{k, 2};
  x = fn();
  n = cases{k, 3};
  assert(numel(x) == n && x(end) == n, cases{k, 1});
  assert(runs == before + 1, cases{k, 1});
  clear x fn
end

% Two outputs: called directly, and through a compiled caller.
before = runs;
[a, b] = two(2e6);
assert(numel(a) == 2e6 && numel(b) == 2e6 && b(end) == -2e6);
assert(runs == before + 1);
clear a b
[p, q] = both_through(3e6);
assert(numel(p) == 3e6 && q(end) == -3e6);
assert(runs == before + 2);

function y = one(n)
  global runs
  runs = runs + 1;
  y = 1:n;

function [a, b] = two(n)
  global runs
  runs = runs + 1;
  a = 1:n;
  b = -(1:n);

function c = through(n)
  c = one(n);

function [p, q] = both_through(n)
  [p, q] = two(n);
