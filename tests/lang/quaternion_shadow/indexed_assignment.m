% With a user function quaternion on the path, an indexed assignment to a
% quaternion still joins the parts through the class's constructor.
q = builtin('quaternion', [1 2 3], [4 5 6], [7 8 9], [10 11 12]);
q(2) = 5;
assert(isquaternion(q) && isequal(q.w, [1 5 3]) && isequal(q.x, [4 0 6]))
