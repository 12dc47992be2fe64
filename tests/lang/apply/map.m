% map: one call per element of lists, cells and structures, the results
% collected in lists (cell arrays shaped like a cell input).

function r = pair(a, b)
  r = {a, b};
endfunction
function [s, d] = sumdiff(a, b)
  s = a + b;
  d = a - b;
endfunction
function nothing(x)
endfunction
function tick(x)
  global ticks
  ticks = ticks + 1;
endfunction

% A list of 3 with a cell of 1: three calls, the single element every time.
r = map(@pair, {1, 2, 3}, num2cell(7));
assert(islist(r) && numel(r) == 3)
assert(isequal(r{1}, {1, 7}) && isequal(r{3}, {3, 7}))

% A 2-by-2 cell gives 2-by-2 cells; a list gives lists.
c = map(@(x) 10 * x, num2cell([1 2; 3 4]));
assert(iscell(c) && ~islist(c) && isequal(size(c), [2 2]))
assert(c{1, 2} == 20 && c{2, 1} == 30)
assert(islist(map(@(x) x, {1, 2})))

% Two outputs, output 1 first.
[s, d] = map(@sumdiff, {5, 7}, {1, 2});
assert(isequal(s, {6, 9}) && isequal(d, {4, 5}))

% Statement calls of a function without a value give nothing.
global ticks
ticks = 0;
map(@tick, {1, 2, 3});
assert(ticks == 3)
function n = in_function()
  global ticks
  ticks = 0;
  map(@tick, {1, 2});
  map(@nothing, {});
  n = ticks;
endfunction
assert(in_function() == 2)

% Counts 2 and 3 do not go together.
assert(strcmp(error_of(@() map(@pair, {1, 2}, {1, 2, 3})), 'OZM:incompSize'))
assert(strcmp(error_of(@() map(@pair, 1)), 'OZM:wrongType'))
% A value is needed for every output.
function r = needs_value()
  r = map(@nothing, {1});
endfunction
assert(strcmp(error_of(@needs_value), 'OZM:tooManyArgout'))

% Structures count as one element, struct arrays by their elements.
r = map(@(s) s.a, struct('a', 4));
assert(isequal(r, {4}))
r = map(@(s, k) s.a * k, structarray('a', {1, 2}), {3});
assert(isequal(r, {3, 6}))
% An empty list gives an empty list.
r = map(@(x) x, {});
assert(islist(r) && isempty(r))
