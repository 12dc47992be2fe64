% A method short of room runs again once the block has grown.
q = repmat(quaternion(1, 2, 3, 4), 2000, 2000);
assert(isequal(size(q), [2000 2000]))
z = q.z;
assert(sum(z(:)) == 16e6)
