% inthist: counts of small integers; each element read as unsigned.
assert(isequal(inthist(uint8([0 1 1 5]), 3), [1 2 0]))
h = inthist(int8(-1), 256);
assert(h(256) == 1 && sum(h) == 1)
assert(isequal(inthist(int64(-1), 3), [0 0 0]))
assert(isequal(inthist(intmax('uint64'), 3), [0 0 0]))
assert(isequal(inthist(int16([2; 2; -32768]), 3), [0 0 2]))
assert(isequal(inthist(int32(reshape(0:7, 2, 2, 2)), 4), [1 1 1 1]))
% Characters are code units, logicals 0 and 1.
assert(isequal(inthist(char([0 1 1]), 2), [1 2]))
assert(isequal(inthist([true false true], 2), [1 2]))
% n of any numeric class; zero and negative give the empty matrix.
assert(isequal(inthist(uint8([1 1]), int8(2)), [0 2]))
assert(isequal(size(inthist(uint8(1), 0)), [0 0]))
assert(isequal(size(inthist(uint8(1), -2)), [0 0]))
assert(isequal(inthist(uint8([]), 2), [0 0]))
check_error('inthist([1 2], 3)', 'Wrong type');
check_error('inthist({1}, 3)', 'Wrong type');
check_error('inthist(uint8(1), 2.5)', 'Non-integer argument');
