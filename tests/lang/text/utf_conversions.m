% utf8encode, utf8decode, utf32encode and utf32decode: rows in storage
% order, 0-by-0 when empty; invalid sequences give nothing.
e = utf8encode(char([55357 56832]));
assert(isa(e, 'uint8') && isequal(double(e), [240 159 152 128]));
assert(isequal(double(utf8encode(char(55296))), [237 160 128]));
assert(isequal(double(utf8encode(char([65 233; 8364 66]))), [65 195 169 226 130 172 66]));
decodes = {[65 255 66], 'AB'; [226 130], ''; [192 175], ''; [244 144 128 128], ''; ...
           [237 160 128], char(55296); [240 159 152 128], char([55357 56832]); ...
           [65 192 175 66], 'AB'; [224 128 128], ''};
for k = 1:size(decodes, 1)
  d = utf8decode(uint8(decodes{k, 1}));
  assert(ischar(d) && isequal(double(d), double(decodes{k, 2})), sprintf('case %d', k));
end
assert(strcmp(utf8decode(int8([72 105])), 'Hi'));
% Every unit, lone surrogates included, survives encoding and decoding.
s = char([0:55295 55296 65 57343 57344:65535]);
assert(isequal(utf8decode(utf8encode(s)), s));

u = utf32encode(char([55296 65]));
assert(isa(u, 'uint32') && isequal(double(u), [65533 65]));
assert(isequal(double(utf32encode(char([55357 56832 56320]))), [128512 56320]));
assert(isequal(double(utf32decode(uint32(128512))), [55357 56832]));
assert(isempty(utf32decode(uint32(55296))));
assert(isempty(utf32decode(uint32(1114112))));
assert(isempty(utf32decode(uint32(16777281))));
assert(isempty(utf32decode(uint32([131070 1114111]))));
assert(isequal(double(utf32decode(int32([65 1114109]))), [65 56319 57341]));

empties = {utf8encode(''), utf8decode(uint8([])), utf32encode(''), utf32decode(uint32([]))};
for k = 1:4
  assert(isequal(size(empties{k}), [0 0]));
end
assert(isa(empties{1}, 'uint8') && ischar(empties{2}) && isa(empties{3}, 'uint32'));
check_error('utf8encode(65);', 'Wrong type');
check_error('utf8decode(''A'');', 'Wrong type');
check_error('utf8decode(uint16(65));', 'Wrong type');
check_error('utf32decode(uint8(65));', 'Wrong type');
check_error('utf32encode({''A''});', 'Wrong type');
