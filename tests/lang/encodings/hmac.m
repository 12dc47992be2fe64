% hmac: the HMAC-MD5 and HMAC-SHA1 test cases of RFC 2202, keys longer than
% a block of 64 bytes included; text goes through the output character set
% (UTF-8), while md5 narrows it.
long_key = uint8(170 * ones(1, 80));
key25 = uint8(1:25);
md5_cases = {uint8(11 * ones(1, 16)), 'Hi There', '9294727a3638bb1c13f48ef8158bfc9d';
             'Jefe', 'what do ya want for nothing?', '750c783e6ab0b503eaa86e310a5db738';
             uint8(170 * ones(1, 16)), uint8(221 * ones(1, 50)), ...
             '56be34521d144c88dbb8c733f0e8b3f6';
             key25, uint8(205 * ones(1, 50)), '697eaf0aca3a3aea3a75164746ffaa79';
             uint8(12 * ones(1, 16)), 'Test With Truncation', '56461ef2342edc00f9bab995690efd4c';
             long_key, 'Test Using Larger Than Block-Size Key - Hash Key First', ...
             '6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd';
             long_key, ...
             'Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data', ...
             '6f630fad67cda0ee1fb1f562db3aa53e'};
for k = 1:size(md5_cases, 1)
  assert(strcmp(hmac('md5', md5_cases{k, 1}, md5_cases{k, 2}), md5_cases{k, 3}));
end
sha1_cases = {uint8(11 * ones(1, 20)), 'Hi There', 'b617318655057264e28bc0b6fb378c8ef146be00';
              'Jefe', 'what do ya want for nothing?', ...
              'effcdf6ae5eb2fa2d27416d5f184df9c259a7c79';
              uint8(170 * ones(1, 20)), uint8(221 * ones(1, 50)), ...
              '125d7342b9ac11cd91a39af48aa17b4f63f175d3';
              key25, uint8(205 * ones(1, 50)), '4c9007f4026250c6bc8414f9bf50c86c2d7235da';
              uint8(12 * ones(1, 20)), 'Test With Truncation', ...
              '4c1a03424b55e07fe7f27be1d58bb9324a9a5a04';
              long_key, 'Test Using Larger Than Block-Size Key - Hash Key First', ...
              'aa4ae5e15272d00e95705637ce8a3b55ed402112';
              long_key, ...
              'Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data', ...
              'e8e99d0f45237d786d6bbaa7965c7808bbff1a91'};
for k = 1:size(sha1_cases, 1)
  assert(strcmp(hmac('SHA1', sha1_cases{k, 1}, sha1_cases{k, 2}), sha1_cases{k, 3}));
end

% The forms of the result.
h = hmac('md5', 'Jefe', 'what do ya want for nothing?', type='uint8');
assert(strcmp(class(h), 'uint8') && length(h) == 16 && h(1) == 117 && h(16) == 56);
b = hmac('sha1', 'Jefe', 'what do ya want for nothing?', type='base64');
assert(length(b) == 28 && b(28) == '=');

% U+00E9: md5 hashes the byte E9, hmac the UTF-8 bytes C3 A9.
assert(strcmp(md5(char(233)), md5(uint8(233))));
assert(strcmp(hmac('md5', 'k', char(233)), hmac('md5', 'k', uint8([195 169]))));
assert(~strcmp(hmac('md5', 'k', char(233)), hmac('md5', 'k', uint8(233))));
assert(strcmp(hmac('sha1', char(233), 'x'), hmac('sha1', uint8([195 169]), 'x')));
assert(strcmp(hmac('md5', int8([1 -1]), logical([1 0])), hmac('md5', uint8([1 255]), uint8([1 0]))));

check_error('hmac(''sha256'', ''k'', ''d'');', 'Unknown option');
check_error('hmac(''md5'', ''k'', ''d'', ''x'');', 'Too many input arguments');
check_error('hmac(''md5'', ''k'', ''d'', mode=1);', 'Unknown named argument');
check_error('hmac(''md5'', ''k'', ''d'', type=''hexa'');', 'Unknown option');
check_error('hmac(''md5'', ''k'', int16([1 2]));', 'Wrong type');
check_error('hmac(''md5'', [1 2], ''d'');', 'Wrong type');
