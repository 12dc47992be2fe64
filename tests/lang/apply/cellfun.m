% cellfun: one call per element of a container, the scalar results
% collected in an array shaped like it.

function r = twice(x)
  r = 2 * x;
endfunction
function r = affine(x, a, b)
  r = a * x + b;
endfunction
function nothing(x)
endfunction
function r = widen(x)
  if x == 1
    r = int8(x);
  else
    r = int32(x);
  end
endfunction

% A 2-by-3 cell of reals gives a real 2-by-3 array.
r = cellfun(@twice, num2cell([1 2 3; 4 5 6]));
assert(isequal(r, [2 4 6; 8 10 12]))
% One complex result keeps the array complex.
r = cellfun(@(x) x, {1, 2i, 3});
assert(isequal(r, [1 2i 3]))
% Lists give rows; classes follow the first result.
r = cellfun(@(x) int16(x), {4, 5});
assert(strcmp(class(r), 'int16') && isequal(r, int16([4 5])))
r = cellfun(@(x) x > 1, {1, 2});
assert(islogical(r) && isequal(r, [false true]))
r = cellfun(@(x) x, {'a', 'b'});
assert(ischar(r) && strcmp(r, 'ab'))
r = cellfun(@(x) single(x), {1.5});
assert(strcmp(class(r), 'single') && r == 1.5)

% Extra arguments reach every call unchanged.
r = cellfun(@affine, {1, 2, 3}, 10, [5]);
assert(isequal(r, [15 25 35]))

% An empty cell gives [] and leaves nothing else.
r = cellfun(@twice, {});
assert(isempty(r) && isa(r, 'double'))
x = [cellfun(@twice, {}), 7];
assert(isequal(x, 7))

% Results of one element only; one class of the first result's width.
assert(strcmp(error_of(@() cellfun(@(x) [x x], {1})), 'OZM:badSize'))
assert(strcmp(error_of(@() cellfun(@widen, {1, 2})), 'OZM:wrongType'))
assert(strcmp(error_of(@() cellfun(@(x) x, {int8(1), 'a'})), 'OZM:wrongType'))
assert(strcmp(error_of(@() cellfun(@(x) x, {1, single(2)})), 'OZM:wrongType'))
assert(strcmp(error_of(@() cellfun(@twice, 3)), 'OZM:wrongType'))

% A function without a value has nothing to collect.
function statement_call()
  cellfun(@nothing, {1});
endfunction
assert(strcmp(error_of(@statement_call), 'OZM:tooManyArgout'))
