% bitand, bitor and bitxor: the common class of the operands, scalar
% expansion, and doubles worked on in 32 bits and returned unsigned.
assert(bitand(12, 10) == 8 && bitor(12, 10) == 14 && bitxor(12, 10) == 6);
assert(bitand(-1, 255) == 255);
assert(bitor(-1, 0) == 4294967295);
assert(bitxor(-1, 1) == 4294967294);
% Truncation toward zero; NaN and values beyond int64 have no low bits.
assert(bitand(NaN, 1) == 0);
assert(bitand(2^40 + 5, 7) == 5);
assert(bitand(-0.5, 1) == 0);
assert(bitand(7.9, 3) == 3);
assert(bitor(Inf, 0) == 0 && bitor(-Inf, 0) == 0 && bitor(2^70, 0) == 0);
assert(bitand(3 + 4i, 1) == 1);

% Classes: a double makes the result double; else the widest integer class,
% unsigned when an operand of that width is.
r = bitand(int8(5), 3);
assert(strcmp(class(r), 'double') && r == 1);
r = bitand(uint8(12), int16(10));
assert(strcmp(class(r), 'int16') && r == 8);
r = bitor(int16(-1), uint16(0));
assert(strcmp(class(r), 'uint16') && r == 65535);
r = bitxor(int64(-1), int64(5));
assert(strcmp(class(r), 'int64') && r == -6);
r = bitand(bitcmp(uint64(0)), uint64(2^63 + 2^11));
assert(strcmp(class(r), 'uint64') && r == uint64(2^63 + 2^11));
r = bitand('a', 'b');
assert(strcmp(class(r), 'uint16') && r == 96);
r = bitor(true, uint8(2));
assert(strcmp(class(r), 'uint8') && r == 3);

% Scalar expansion keeps the shape of the array operand.
r = bitand([1 2 3; 4 5 6], 5);
assert(isequal(r, [1 0 1; 4 5 4]));
r = bitor(uint8(1), uint8([2; 4]));
assert(isequal(size(r), [2 1]) && isequal(double(r), [3; 5]));
assert(isequal(bitxor([], 1), []));

check_error('bitand([1 2; 3 4], [1; 2; 3]);', 'Incompatible size');
check_error('bitand(single(1), 1);', 'Wrong type');
check_error('bitor(int8(1), single(1));', 'Wrong type');
