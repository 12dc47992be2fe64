% base64encode, base64decode, base32encode and base32decode as builtins:
% text or the bytes of integer arrays in, character rows of one byte per
% character out, 0-by-0 when empty.
codecs = {@base64encode, @base64decode, @base32encode, @base32decode};
for k = 1:4
  e = codecs{k}('');
  assert(ischar(e) && isequal(size(e), [0 0]));
  e = codecs{k}(uint8([]));
  assert(ischar(e) && isequal(size(e), [0 0]));
end
assert(strcmp(base64encode('foobar'), 'Zm9vYmFy'));
assert(strcmp(base32encode('foob'), 'MZXW6YQ='));
assert(strcmp(base64decode('Zm9v YmE='), 'fooba'));
assert(strcmp(base32decode('MZXW6YTBOI======'), 'foobar'));
% Every byte value, and the bytes of wider integers in storage order.
all_bytes = uint8(0:255);
assert(isequal(double(base64decode(base64encode(all_bytes))), 0:255));
assert(isequal(double(base32decode(base32encode(all_bytes))), 0:255));
assert(strcmp(base64encode(int32(1)), base64encode(uint8([1 0 0 0]))));
assert(strcmp(base32encode(uint16([258 3])), base32encode(uint8([2 1 3 0]))));
assert(strcmp(base64encode(true), 'AQ=='));
% A line of 60 characters, then a line feed.
t = base64encode(uint8(zeros(1, 46)));
assert(length(t) == 65 && t(61) == char(10));

check_error('base64encode(char(256));', 'Bad argument');
check_error('base32decode(char([65 8364]));', 'Bad argument');
check_error('base64encode(1.5);', 'Wrong type');
check_error('base64decode({''QQ==''});', 'Wrong type');
