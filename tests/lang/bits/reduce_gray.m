% bitall and bitany along a dimension, and the Gray-code pair.
assert(bitall([7, 5, 13]) == 5);
assert(bitany([1, 2, 4]) == 7);
assert(bitall([7; 5; 13]) == 5);
assert(bitall(-1) == 4294967295); % a double comes back as its 32 bits
m = int16([1 2 4; 8 16 32]);
r = bitany(m);
assert(strcmp(class(r), 'int16') && isequal(double(r), [9 18 36]));
r = bitany(m, 2);
assert(isequal(size(r), [2 1]) && isequal(double(r), [7; 56]));
assert(isequal(bitall(int8([-1 -2; -3 -4]), 1), int8([-3 -4])));

% Shapes: the dimension becomes 1, and is dropped only beyond the second;
% a dimension beyond the array leaves every element alone.
a = ones(3, 4);
assert(isequal(size(bitall(a, 1)), [1 4]));
assert(isequal(size(bitall(a, 2)), [3 1]));
assert(isequal(bitany(a, 5), a));
assert(isequal(bitany(uint8([3 5]), 5), uint8([3 5])));
b = reshape(1:24, 2, 3, 4);
assert(isequal(size(bitany(b, 3)), [2 3]));
assert(isequal(size(bitany(b, 2)), [2 1 4]));
assert(isequal(size(bitany(b, 1)), [1 3 4]));

assert(graycode(5) == 7 && igraycode(7) == 5);
r = graycode(uint8(255));
assert(strcmp(class(r), 'uint8') && r == 128);
r = igraycode(uint8(128));
assert(r == 255);
assert(graycode(int8(-1)) == -128 && igraycode(int8(-128)) == -1);
assert(graycode(-1) == 2^63); % all 64 bits of the truncation, unsigned

% igraycode(graycode(x)) == x: every uint16, random uint64, doubles below 2^53.
x = uint16(0:65535);
assert(isequal(igraycode(graycode(x)), x));
assert(isequal(graycode(igraycode(x)), x));
u = uint64(88172645463325252);
d = zeros(1, 300);
for k = 1:300
  % xorshift64 for numbers spread over all 64 bits
  u = bitxor(u, bitshift(u, 13));
  u = bitxor(u, bitshift(u, -7));
  u = bitxor(u, bitshift(u, 17));
  assert(igraycode(graycode(u)) == u);
  d(k) = double(bitshift(u, -11));
end
assert(max(d) > 2^52);
assert(isequal(igraycode(graycode(d)), d));
assert(igraycode(graycode(2^53 - 1)) == 2^53 - 1);

check_error('bitall([1 2], 0);', 'Bad dimension');
check_error('bitany([1 2], 1.5);', 'Bad dimension');
check_error('bitall({1});', 'Wrong type');
check_error('graycode({1});', 'Wrong type');
