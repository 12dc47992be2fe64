% md5 and sha1 of text: the test suites of RFC 1321 and FIPS 180-1, the
% empty string included; text is narrowed to bytes and integer arrays give
% all their bytes.
md5_cases = {'', 'd41d8cd98f00b204e9800998ecf8427e';
             'a', '0cc175b9c0f1b6a831c399e269772661';
             'abc', '900150983cd24fb0d6963f7d28e17f72';
             'message digest', 'f96b697d7cb7938d525a2f31aaf161d0';
             'abcdefghijklmnopqrstuvwxyz', 'c3fcd3d76192e4007dfb496cca67e13b';
             'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789', ...
             'd174ab98d277d9f5a5611c2c9f419d9f';
             ['1234567890123456789012345678901234567890', ...
              '1234567890123456789012345678901234567890'], ...
             '57edf4a22be3c955ac49da2e2107b67a'};
for k = 1:size(md5_cases, 1)
  assert(strcmp(md5(md5_cases{k, 1}), md5_cases{k, 2}));
end
sha1_cases = {'', 'da39a3ee5e6b4b0d3255bfef95601890afd80709';
              'abc', 'a9993e364706816aba3e25717850c26c9cd0d89d';
              'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq', ...
              '84983e441c3bd26ebaae4aa1f95129e5e54670f1';
              char(97 * ones(1, 1000000)), '34aa973cd4c4daa4f61eeb2bdbad27316534016f'};
for k = 1:size(sha1_cases, 1)
  assert(strcmp(sha1(sha1_cases{k, 1}), sha1_cases{k, 2}));
end

% The three forms of a digest: "uint8" holds the bytes that "hex" spells;
% "base64" is their base64 text. The type word is read in any case.
function check_forms(h, bytes, b64, upper)
  d = double(h) - 48;
  d(d > 9) = d(d > 9) - 39;
  assert(strcmp(class(bytes), 'uint8'));
  assert(isequal(double(bytes), d(1:2:end) * 16 + d(2:2:end)));
  assert(strcmp(b64, base64encode(bytes)));
  assert(strcmp(upper, h));
endfunction
texts = {'', 'abc', 'message digest'};
for k = 1:3
  s = texts{k};
  check_forms(md5(s), md5(s, type='uint8'), md5(s, type='base64'), md5(s, type='HEX'));
  check_forms(sha1(s), sha1(s, type='UINT8'), sha1(s, type='base64'), sha1(s, type='Hex'));
  b = md5(s, type='Base64');
  assert(length(b) == 24 && strcmp(b(23:24), '=='));
  b = sha1(s, type='base64');
  assert(length(b) == 28 && b(28) == '=' && b(27) ~= '=');
end

% Text is narrowed to one byte per character; a character without a byte
% is refused rather than replaced by its low byte.
assert(strcmp(md5(char(233)), md5(uint8(233))));
assert(strcmp(sha1(char([0 255])), sha1(uint8([0 255]))));
assert(strcmp(md5(int32([1 2])), md5(uint8([1 0 0 0 2 0 0 0]))));
assert(strcmp(sha1(uint16(258)), sha1(uint8([2 1]))));
assert(strcmp(md5(true), md5(uint8(1))));

check_error('md5(char(321));', 'Bad argument');
check_error('md5(''abc'', type=''octal'');', 'Unknown option');
check_error('sha1(''abc'', type=5);', 'Unknown option');
check_error('md5(''abc'', form=''hex'');', 'Unknown named argument');
check_error('md5(''abc'', ''def'');', 'Too many input arguments');
check_error('md5(type=''hex'');', 'Too few input arguments');
check_error('md5({1});', 'Wrong type');
check_error('md5([1 2]);', 'Wrong type');
