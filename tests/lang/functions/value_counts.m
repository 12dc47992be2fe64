% nargin and nargout of a function value: the counts it declares.
function y = two_in(a, b)
  y = a + b;
endfunction
function [p, q, r] = three_out(a)
  p = a;
  q = a;
  r = a;
endfunction
funs = {@(a, b, c) a, @(x) 1, @two_in, 'two_in', @three_out};
ins = [3, 1, 2, 2, 1];
outs = [1, 1, 1, 1, 3];
for k = 1:numel(funs)
  f = funs{k};
  assert(nargin(f) == ins(k) && nargout(f) == outs(k), sprintf('case %d', k))
end
assert(strcmp(error_of(@() nargin('no_such_function_here')), 'OZM:undefFunOrVar'))
