% Construction, the type test, conversion to double, sizes and the dump.
% The constructor table: inputs, expected w, x, y, z and size.
q = quaternion();
assert(isequal(double(q), [0; 0; 0; 0]))
q = quaternion(1+2j);
assert(isequal(double(q), [1; 2; 0; 0]))
q = quaternion([1;2], [1 2 3; 4 5 6]);
assert(isequal(size(q), [2 1]))
assert(isequal(double(q), [1 1 2 3; 2 4 5 6]))
assert(isequal(double(quaternion(1, [2,3,4])), [1; 2; 3; 4]))
assert(isequal(double(quaternion(1, [2;3;4])), [1; 2; 3; 4]))
q = quaternion(ones(2,2), cat(3, 2*ones(2,2), 3*ones(2,2), 4*ones(2,2)));
assert(isequal(size(q), [2 2]))
assert(isequal(double(q), cat(3, ones(2,2), 2*ones(2,2), 3*ones(2,2), 4*ones(2,2))))
assert(isequal(double(quaternion(1, 2, 3)), [0; 1; 2; 3]))
assert(isequal(double(quaternion([1 2], [3 4], [5 6], [7 8])), cat(3, [1 2], [3 4], [5 6], [7 8])))
% Only real parts of two or more inputs are read.
assert(isequal(double(quaternion(1+5i, 2, 3, 4)), [1; 2; 3; 4]))
check_error_id(@() quaternion([1 2], [1 2 3; 4 5 6]), 'OZM:incompSize')
check_error_id(@() quaternion(ones(2,2), zeros(2,2,4)), 'OZM:badSize')
check_error_id(@() quaternion(ones(2,2), zeros(2,3,3)), 'OZM:incompSize')
check_error_id(@() quaternion(1, [1 2]), 'OZM:incompSize')
check_error_id(@() quaternion([1 2], [1 2], [1 2 3]), 'OZM:incompSize')
check_error_id(@() quaternion('a'), 'OZM:wrongType')
p = quaternion(1, 2, 3, 4);
assert(isequal(double(quaternion(p)), [1; 2; 3; 4]))

% The class.
assert(strcmp(class(p), 'quaternion'))
assert(isa(p, 'quaternion'))
assert(isquaternion(p) && ~isquaternion(1) && ~isquaternion('q'))

% Conversion to double: 4-by-1, m-by-4, pages, and [].
assert(isequal(double(quaternion([1;2;3] + [4;5;6]*1i)), [1 4 0 0; 2 5 0 0; 3 6 0 0]))
assert(isequal(size(double(quaternion([1 2 3]))), [1 3 4]))
assert(isequal(double(quaternion(zeros(0, 3))), []))

% Sizes: size, size(q, k), length, ndims, numel, isempty.
q = quaternion(zeros(2, 3));
assert(isequal(size(q), [2 3]))
[m, n] = size(quaternion(zeros(2, 3, 4)));
assert(m == 2 && n == 3)
assert(size(q, 1) == 2 && size(q, 2) == 3 && size(q, 3) == 1 && size(q, int8(3)) == 1)
check_error_id(@() size(q, 0), 'OZM:badDim')
assert(length(quaternion(zeros(2, 7, 3))) == 7)
assert(ndims(quaternion(zeros(2, 3, 4))) == 3 && ndims(quaternion(zeros(2, 3, 1))) == 2)
assert(numel(quaternion(zeros(2, 3, 4))) == 24)
assert(isempty(quaternion([])) && ~isempty(q))

% The dump reads back bit for bit.
rand('seed', 5);
c = (rand(1, 4) - 0.5) .* 10 .^ (40 * rand(1, 4) - 20);
q = quaternion(c(1), c(2), c(3), c(4));
r = eval(dumpvar(q));
assert(isequal(double(r), double(q)))
assert(strcmp(dumpvar(quaternion(1, 2, 3, 4)), 'quaternion(1,2,3,4)'))
c = (rand(4, 6) - 0.5) .* 10 .^ (40 * rand(4, 6) - 20);
q = quaternion(reshape(c(1, :), 2, 3), reshape(c(2, :), 2, 3), reshape(c(3, :), 2, 3), ...
               reshape(c(4, :), 2, 3));
r = eval(dumpvar(q));
assert(isequal(size(r), [2 3]) && isequal(double(r), double(q)))

% Values are copied: x stays as it was.
x = quaternion(1, 2, 3, 4);
y = conj(x);
z = x + 1;
w = -x;
assert(isequal(double(x), [1; 2; 3; 4]) && isequal(double(y), [1; -2; -3; -4]))
