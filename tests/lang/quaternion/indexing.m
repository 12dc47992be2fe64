% Concatenation, indexing with (), end and the fields, and assignment.
q1 = quaternion(1, 2, 3, 4);
q2 = quaternion(0, 1, 0, 0);
q3 = quaternion(5);
r = [q1, 2];
assert(isequal(size(r), [1 2]) && isequal(r.w, [1 2]) && isequal(r.x, [2 0]))
r = [q1; 2i];
assert(isequal(size(r), [2 1]) && isequal(r.x, [2; 2]) && isequal(r.y, [3; 0]))
r = cat(3, q1, q2);
assert(isequal(size(r), [1 1 2]) && isequal(squeeze(r.x), [2; 1]))
r = [q1; q2; q3];
assert(isequal(size(r), [3 1]) && isequal(r.w, [1; 0; 5]))
args = cell(1, 64);
for k = 1:64
  args{k} = quaternion(k, -k, 0, 0);
end
r = horzcat(args{:});
assert(isequal(size(r), [1 64]) && isequal(r.x, -(1:64)))
try
  vertcat(q1, q2, q3);
  error('no error');
catch e
  assert(strcmp(e.identifier, 'OZM:wrongType'), e.identifier)
end

% Reading.
q = quaternion([1 2 3], [4 5 6], [7 8 9], [10 11 12]);
assert(isequal(double(q(2)), [2; 5; 8; 11]))
r = q([1 3]);
assert(isequal(size(r), [1 2]) && isequal(r.w, [1 3]))
r = q(:);
assert(isequal(size(r), [3 1]) && isequal(r.z, [10; 11; 12]))
assert(isequal(double(q(end)), [3; 6; 9; 12]))
m = quaternion(reshape(1:6, 2, 3));
r = m(2, :);
assert(isequal(size(r), [1 3]) && isequal(r.w, [4 5 6]))
b = quaternion(reshape(1:24, 2, 3, 4));
w = reshape(1:24, 2, 3, 4);
assert(isequal(double(b(1, end, 1)), [w(1, 3, 1); 0; 0; 0]) && isequal(double(b(end, 1, end)), [w(2, 1, 4); 0; 0; 0]))
assert(isequal(double(b(end)), [24; 0; 0; 0]))
assert(isequal(q.w, [1 2 3]) && isequal(q.x, [4 5 6]) && isequal(q.y, [7 8 9]) && isequal(q.z, [10 11 12]))
assert(isequal(q1.v, [2; 3; 4]))
r = q(:);
assert(isequal(r.v, [4 7 10; 5 8 11; 6 9 12]))
v = q.v;
assert(isequal(size(v), [1 3 3]) && isequal(v(:, :, 2), [7 8 9]))
check_error_id(@() q{1}, 'OZM:wrongVarType')
check_error_id(@() q.a, 'OZM:undefField')

% Assignment.
q = quaternion([1 2 3], [4 5 6], [7 8 9], [10 11 12]);
q(2) = 5;
assert(isequal(double(q(2)), [5; 0; 0; 0]) && isquaternion(q))
q(5) = quaternion(0, 1, 0, 0);
assert(isequal(size(q), [1 5]) && isequal(q.x, [4 0 6 0 1]) && isequal(q.w, [1 5 3 0 0]))
q(2) = [];
assert(isequal(q.w, [1 3 0 0]))
m = quaternion(reshape(1:6, 2, 3));
m(2, :) = quaternion([0 0 0], [1 1 1], [2 2 2], [3 3 3]);
assert(isequal(m.w, [1 2 3; 0 0 0]) && isequal(m.z, [0 0 0; 3 3 3]))
m(1, 2) = 1i;
assert(isequal(m.x, [0 1 0; 1 1 1]))
q = quaternion([1 2 3], [4 5 6], [7 8 9], [10 11 12]);
q.w = 0;
assert(isequal(q.w, [0 0 0]))
q.x = 7;
assert(isequal(q.x, [7 7 7]))
q.y = [1 2 3];
assert(isequal(q.y, [1 2 3]))
try
  q.x = [1 2];
  error('no error');
catch e
  assert(strcmp(e.identifier, 'OZM:incompSize'), e.identifier)
end
try
  q.v = 1;
  error('no error');
catch e
  assert(strcmp(e.identifier, 'OZM:undefField'), e.identifier)
end
y = q;
y(1) = 0;
assert(isequal(q.y, [1 2 3]) && y.y(1) == 0)
r = fill_in_loop(4);
assert(isequal(r.w, 1:4) && isequal(r.x, 2:2:8))
s.type = '()';
s.subs = {2};
r = subsasgn(quaternion([1 2 3]), s, quaternion(0, 9, 0, 0));
assert(isequal(r.x, [0 9 0]) && isequal(r.w, [1 0 3]))
assert(isequal(double(b(end, end, end)), [24; 0; 0; 0]) && isequal(size(b(1, 1:end, 2)), [1 3]))
