% arrayfun: one call per element of arrays of one size, the results
% collected in arrays of that size.

function [s, d] = sumdiff(a, b)
  s = a + b;
  d = a - b;
endfunction
function r = counted(x)
  global calls
  calls = calls + 1;
  r = x;
endfunction
function r = widen(x)
  if x == 1
    r = int8(x);
  else
    r = int16(x);
  end
endfunction

% Over a 2-by-3 double, real results give a real 2-by-3 array.
r = arrayfun(@(x) x * x, [1 2 3; 4 5 6]);
assert(isequal(r, [1 4 9; 16 25 36]))
r = arrayfun(@(x) x * 1i, [1 0]);
assert(isequal(r, [1i 0]))
% Elements keep their class: char gives char, integers their class.
r = arrayfun(@(c) c + 1, 'abc');
assert(strcmp(class(r), 'double') && isequal(r, [98 99 100]))
r = arrayfun(@(c) char(c), 'abc');
assert(ischar(r) && strcmp(r, 'abc'))
r = arrayfun(@(x) x, uint16([7 8]));
assert(strcmp(class(r), 'uint16') && isequal(r, uint16([7 8])))
r = arrayfun(@(x) x, single([2 3]));
assert(strcmp(class(r), 'single') && isequal(r, single([2 3])))
% A cell passes its contents.
r = arrayfun(@(x) numel(x), num2cell([1 2; 3 4]));
assert(isequal(r, [1 1; 1 1]))
r = arrayfun(@(s) numel(s), {[1 2], 'abc', {}});
assert(isequal(r, [2 3 0]))

% Two outputs, output 1 first, each of the inputs' size.
[s, d] = arrayfun(@sumdiff, [5 7; 1 1], [1 2; 3 4]);
assert(isequal(s, [6 9; 4 5]) && isequal(d, [4 5; -2 -3]))

% An empty array: [] without any call, nothing with nargout 0.
global calls
calls = 0;
r = arrayfun(@counted, zeros(0, 3));
assert(isempty(r) && calls == 0)
function n = statement_call()
  global calls
  calls = 0;
  arrayfun(@counted, []);
  arrayfun(@counted, [1 2]);
  n = calls;
endfunction
assert(statement_call() == 2)

% No broadcasting: 2-by-3 against 3-by-2.
assert(strcmp(error_of(@() arrayfun(@sumdiff, ones(2, 3), ones(3, 2))), 'OZM:incompSize'))
assert(strcmp(error_of(@() arrayfun(@sumdiff, 1, [1 2])), 'OZM:incompSize'))
% The first results fix the classes; results are scalars (a statement call
% asks for no results, so these ask for a value).
assert(strcmp(error_of(@() size(arrayfun(@widen, [1 2]))), 'OZM:wrongType'))
assert(strcmp(error_of(@() size(arrayfun(@(x) [x x], 1))), 'OZM:nonScalarArg'))
assert(strcmp(error_of(@() size(arrayfun(@(x) [x x], [1 2]))), 'OZM:nonScalarArg'))
assert(strcmp(error_of(@() size(arrayfun(@(x) 1, @sin))), 'OZM:wrongType'))
