% intmax and intmin of every class, with their classes, and bad names.
assert(isequal(intmax, int32(2147483647)) && strcmp(class(intmax), 'int32'))
assert(isequal(intmin, int32(-2147483648)) && strcmp(class(intmin()), 'int32'))
assert(strcmp(class(intmax('')), 'int32'))
names = {'int8', 'int16', 'int32', 'int64', 'uint8', 'uint16', 'uint32', 'uint64'};
hi = {int8(127), int16(32767), int32(2147483647), int64(2^62) + (int64(2^62) - 1), ...
      uint8(255), uint16(65535), uint32(4294967295), uint64(2^63) + (uint64(2^63) - 1)};
lo = {int8(-128), int16(-32768), int32(-2147483648), -int64(2^62) - int64(2^62), ...
      uint8(0), uint16(0), uint32(0), uint64(0)};
for k = 1:8
  assert(isequal(intmax(names{k}), hi{k}) && strcmp(class(intmax(names{k})), names{k}), names{k})
  assert(isequal(intmin(names{k}), lo{k}) && strcmp(class(intmin(names{k})), names{k}), names{k})
end
% The exact 64-bit extremes: one step inside wraps or saturates visibly.
assert(intmax('int64') - int64(2^62) == int64(2^62) - 1)
assert(intmax('uint64') - uint64(2^63) == uint64(2^63) - 1)
assert(intmin('uint16') == 0)
check_error('intmax(''int65'')', 'Unknown option');
check_error('intmax(''u'')', 'Unknown option');
check_error('intmin(''uint'')', 'Unknown option');
check_error('intmin(''Int8'')', 'Unknown option');
check_error('intmax(''int8 '')', 'Unknown option');
check_error('intmax(''uint8_and_more'')', 'Unknown option');
check_error('intmax(8)', 'Wrong type');
