% fevalx: one call, the arguments expanded along their singleton dimensions
% to a common size.

function r = both(a, b)
  global seen
  seen = {a, b};
  r = a + b;
endfunction

global seen
r = fevalx(@both, [1 2 3], [10; 20; 30; 40]);
assert(isequal(size(seen{1}), [4 3]) && isequal(size(seen{2}), [4 3]))
assert(isequal(seen{1}, repmat([1 2 3], 4, 1)) && isequal(seen{2}, repmat([10; 20; 30; 40], 1, 3)))
assert(isequal(r, [11 12 13; 21 22 23; 31 32 33; 41 42 43]))

% Classes stay; a complex row stays complex.
r = fevalx(@(a, b) a, [1i 2], [1; 2]);
assert(isequal(r, [1i 2; 1i 2]))
r = fevalx(@(a, b) a, int8([1 2]), [1; 2; 3]);
assert(strcmp(class(r), 'int8') && isequal(size(r), [3 2]))
r = fevalx(@(a, b) a, 'ab', [1; 2]);
assert(ischar(r) && isequal(r, ['ab'; 'ab']))
% Arguments of the common size pass as they are, whatever their class.
r = fevalx(@(a, b) a, single([1 2]), [3 4]);
assert(strcmp(class(r), 'single'))
% Names of functions and no arguments at all.
assert(fevalx('numel', [1 2 3]) == 3)
assert(fevalx(@() 5) == 5)
% Several outputs.
[a, b] = fevalx(@deal, 1, 2);
assert(a == 1 && b == 2)

assert(strcmp(error_of(@() fevalx(@both, single([1 2]), [1; 2])), 'OZM:wrongType'))
assert(strcmp(error_of(@() fevalx(@both, {1, 2}, [1; 2])), 'OZM:wrongType'))
assert(strcmp(error_of(@() fevalx(@both, ones(2, 3), ones(3, 2))), 'OZM:incompSize'))
assert(strcmp(error_of(@() fevalx(5, 1)), 'OZM:wrongType'))
