% Functions of one file call each other in any order, with several outputs,
% recursion and default outputs.
function y = square(x)
  y = x * x;
endfunction

function [s, p] = sum_and_product(a, b)
  s = a + b;
  p = a * b;
endfunction

function r = factorial_of(n)
  if n <= 1
    r = 1;
  else
    r = n * factorial_of(n - 1);
  end
endfunction

assert(square(7) == 49)
assert(uses_later(3) == 10)
[s, p] = sum_and_product(3, 4);
assert(s == 7 && p == 12)
assert(factorial_of(10) == 3628800)
assert(count_args(1, 2, 3) == 3)
assert(count_args() == 0)

% Defined after the code that calls it.
function y = uses_later(x)
  y = square(x) + 1;
endfunction

function n = count_args(varargin)
  n = nargin;
endfunction
