% map2int: defaults, both ends of every class, exact 64-bit values, NaN.
assert(isequal(map2int([0 0.5 1]), uint8([0 128 255])))
assert(strcmp(class(map2int(0.5)), 'uint8'))
assert(map2int(2, 0, 1) == 255 && map2int(-1, 0, 1) == 0)
y = map2int(0.5, 0, 1, 'int8');
assert(y == 0 && strcmp(class(y), 'int8'))
assert(isequal(map2int(0.75, 0, 1, 'uint64'), uint64(13835058055282163712)))
assert(isequal(map2int(0.25, 0, 1, 'int64'), int64(-4611686018427387904)))
% Both ends of every class, and just inside them.
names = {'int8', 'int16', 'int32', 'int64', 'uint8', 'uint16', 'uint32', 'uint64'};
for k = 1:8
  y = map2int([-1 0 1 2], 0, 1, names{k});
  assert(strcmp(class(y), names{k}), names{k})
  assert(isequal(y, [intmin(names{k}) intmin(names{k}) intmax(names{k}) intmax(names{k})]), names{k})
end
assert(isequal(map2int([0 1/256 255/256], 0, 1), uint8([0 1 255])))
assert(isequal(map2int([10 15 20], 10, 20, 'uint16'), uint16([0 32768 65535])))
% NaN counts as below the range; so does x = lo when hi = lo.
assert(map2int(NaN) == 0 && map2int(NaN, 0, 1, 'int16') == intmin('int16'))
assert(map2int(NaN, 0, 1, 'uint64') == 0 && map2int(NaN, 0, 1, 'int64') == intmin('int64'))
assert(map2int(3, 3, 3) == 0 && map2int(3, 3, 3, 'int32') == intmin('int32'))
assert(map2int(4, 3, 3) == 255 && map2int(2, 3, 3) == 0)
% Shapes: empty and N-dimensional.
y = map2int(zeros(0, 3));
assert(isempty(y) && strcmp(class(y), 'uint8'))
assert(isequal(size(map2int(ones(2, 1, 3))), [2 1 3]))
% The argument is left as it was.
x = [0.2 0.4];
y = map2int(x, 0, 1, 'uint16');
assert(isequal(x, [0.2 0.4]))
check_error('map2int(1, 0)', 'Too few input arguments');
check_error('map2int(1, 0, 1, '''')', 'Unknown option');
check_error('map2int(1, 0, 1, ''double'')', 'Unknown option');
check_error('map2int(1i)', 'Wrong type');
check_error('map2int(1, [0 1], 1)', 'Wrong type');
check_error('map2int(1, 0, 1, 8)', 'Wrong type');
