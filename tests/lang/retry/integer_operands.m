% A function that does not take integer, character or logical arrays
% answers with a status that makes the instruction run again on the values
% converted to double, wherever the call stands.
a = sum(int8([1 2]));
assert(a == 3 && strcmp(class(a), 'double'))
b = abs(int8(-5));
assert(b == 5 && strcmp(class(b), 'double'))
assert(sum(int8([1 2])) + abs(int8(-5)) == 8)
assert(isequal(cumsum(uint8([1 2 3])), [1 3 6]))
assert(sum('ab') == 195)
assert(sum([true true false]) == 2)
assert(sum(single([1 2])) == 3)

if abs(int8(-5)) > 4
  r = 1;
else
  r = 0;
end
assert(r == 1)
t = 0;
for v = abs(int16([-1 -2 -3]))
  t = t + v;
end
assert(t == 6)
k = 0;
while k < abs(int8(-3))
  k = k + 1;
end
assert(k == 3)
c = {sum(int8([1 2])), abs(int8(-2))};
assert(isequal(c, {3, 2}))

function y = twice_abs(x)
  y = 2 * abs(x);
endfunction
assert(twice_abs(int32(-4)) == 8)

% Operators that take integers keep their class.
z = int8(100) + int8(100);
assert(strcmp(class(z), 'int8') && z == -56)
