% Without the lapack group the operators reach the main table's products,
% which pass quaternions on to the class's methods.
p = quaternion(1, 2, 3, 4);
q = quaternion(0, 1, 0, 0);
assert(isequal(double(p * q), [-2; 1; 4; -3]))
assert(isequal(double(q * p), [-2; 1; -4; 3]))
assert(isequal(double(2 \ p), [0.5; 1; 1.5; 2]))
assert(isequal(double(p / 2), [0.5; 1; 1.5; 2]))
assert(isequal(double(2 * p), [2; 4; 6; 8]))
