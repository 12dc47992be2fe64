% bitget, bitset, bitcmp and bitshift: bit numbers from 1 to the width,
% shifts and masks of any count, and the class of the value operated on
% (text and truth values as uint16 and uint8).
assert(bitget(5, 1) == 1 && bitget(5, 2) == 0 && bitget(5, 3) == 1);
assert(bitget(-1, 32) == 1 && bitget(2^31, 32) == 1);
assert(bitget(5, 2.7) == 0); % the bit number is truncated
r = bitget(int8(-128), 8);
assert(strcmp(class(r), 'int8') && r == 1);
assert(isequal(bitget(13, [1 2 3 4]), [1 0 1 1]));
assert(isequal(bitget([1 2; 3 4], 1), [1 0; 1 0]));

assert(bitset(0, 3) == 4);
r = bitset(uint8(255), 1, 0);
assert(strcmp(class(r), 'uint8') && r == 254);
assert(bitset(0, 32) == 2^31);
r = bitset(int8(0), 8);
assert(strcmp(class(r), 'int8') && r == -128);
assert(isequal(bitset(0, [1 2 3], [true false true]), [1 0 4]));
assert(isequal(bitset([7 7], 2, 0), [5 5]));

r = bitcmp(uint8(0));
assert(strcmp(class(r), 'uint8') && r == 255);
assert(bitcmp(uint8(0), 4) == 15);
assert(bitcmp(5, 4) == 10);
assert(bitcmp(int8(0)) == -1 && bitcmp(int16(5)) == -6);
assert(bitcmp(int32(0), 32) == -1);

assert(bitshift(1, 3) == 8 && bitshift(8, -2) == 2);
r = bitshift(int8(-128), -1);
assert(strcmp(class(r), 'int8') && r == -64);
r = bitshift(uint8(255), 1);
assert(strcmp(class(r), 'uint8') && r == 254);
assert(bitshift(255, 1, 8) == 254);
assert(bitshift(uint16(65535), -4, 8) == 255);
assert(bitshift(-1, -28) == 15); % doubles shift right logically
assert(isequal(bitshift(1, [0 1 2]), [1 2 4]));

% Counts of the width or more: shifts empty the value (all sign bits for a
% negative signed value shifted right), masks keep all bits, a mask of 0
% bits keeps none.
assert(bitshift(1, 32) == 0 && bitshift(1, 100) == 0 && bitshift(2^31, -32) == 0);
assert(bitshift(uint8(1), 8) == 0 && bitshift(uint8(128), -8) == 0);
assert(bitshift(int8(-5), -8) == -1 && bitshift(int8(-5), -100) == -1);
assert(bitshift(int8(5), -8) == 0);
assert(bitshift(int64(-1), 64) == 0 && bitshift(int64(-8), -64) == -1);
assert(bitshift(uint64(1), 63) == uint64(2^63));
assert(bitshift(-1, 0, 40) == 4294967295 && bitshift(7, 0, 0) == 0);
assert(bitshift(int8(-1), 0, 100) == -1 && bitshift(int8(-1), 0, 4) == 15);
assert(bitshift(int8(-1), 0, -3) == 0);
assert(bitshift(5, -2147483648) == 0);
assert(bitcmp(uint8(5), 8) == 250 && bitcmp(uint8(5), 9) == 250 && bitcmp(uint8(5), 0) == 0);
assert(bitcmp(5, 40) == 4294967290);
assert(bitcmp(uint16(5), -1) == 65530); % -1 is 4294967295 bits
assert(bitcmp(int64(0), 64) == -1 && bitcmp(uint64(0), 200) == bitcmp(uint64(0)));

% Text and truth values are read as uint16 and uint8.
r = bitget('a', 1);
assert(strcmp(class(r), 'uint16') && r == 1);
r = bitset(true, 2);
assert(strcmp(class(r), 'uint8') && r == 3);
r = bitcmp('a');
assert(strcmp(class(r), 'uint16') && r == 65438);
r = bitshift(logical([1 0 1]), 1);
assert(strcmp(class(r), 'uint8') && isequal(double(r), [2 0 2]));

check_error('bitget(5, 33);', 'Index out of range');
check_error('bitget(uint8(5), 9);', 'Index out of range');
check_error('bitget(5, 0);', 'Index out of range');
check_error('bitset(int16(5), 17);', 'Index out of range');
check_error('bitset(5, [1 40]);', 'Index out of range');
check_error('bitcmp(5);', 'Wrong type');
check_error('bitget([1 2 3], [1 2]);', 'Incompatible size');
check_error('bitshift(single(1), 1);', 'Wrong type');
