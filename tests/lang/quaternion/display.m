% The text of quaternions through q2str, disp and a displayed statement.
disp(q2str(quaternion(1, 2, -3, 4)))
disp(q2str(quaternion()))
disp(q2str(quaternion(0, 0, -2, 0)))
disp(q2str(quaternion(0.5, 0, 0, 1)))
disp(q2str(quaternion(NaN, 0, 0, 0)))
disp(q2str(quaternion(zeros(2, 2, 3))))
disp(q2str(quaternion(zeros(2, 3))))
disp(q2str(quaternion([])))
disp(quaternion(1, 2, -3, 4))
disp(quaternion([]))
q = quaternion(0, 1, 0, 0)
quaternion(zeros(2, 2, 3))
format long
disp(quaternion(pi, 0, 0, -1))
format short
disp(quaternion(pi, 0, 0, -1))
try
  q2str(1);
  error('no error');
catch e
  assert(strcmp(e.identifier, 'OZM:wrongType'))
end
