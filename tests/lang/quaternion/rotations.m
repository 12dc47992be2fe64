% Rotations: angles, matrices and spherical interpolation.
rand('seed', 23);
Rx = @(a) [1 0 0; 0 cos(a) -sin(a); 0 sin(a) cos(a)];
Ry = @(a) [cos(a) 0 sin(a); 0 1 0; -sin(a) 0 cos(a)];
Rz = @(a) [cos(a) -sin(a) 0; sin(a) cos(a) 0; 0 0 1];
for k = 1:100
  phi = (2 * rand - 1) * pi;
  theta = (rand - 0.5) * pi;
  psi = (2 * rand - 1) * pi;
  q = rpy2q(phi, theta, psi);
  M = q2mat(q);
  assert(max(max(abs(M - Rz(psi) * Ry(theta) * Rx(phi)))) <= 1e-14, sprintf('angles %d', k))
  if abs(theta) <= pi / 2 - 0.01
    [a, b, c] = q2rpy(q);
    assert(abs(a - phi) <= 1e-12 && abs(b - theta) <= 1e-12 && abs(c - psi) <= 1e-12)
    assert(abs(q2rpy(q) - phi) <= 1e-12)
  end
end
for k = 1:50
  q = quaternion(randn, randn, randn, randn);
  v = randn(3, 1);
  M = q2mat(q);
  p = q * quaternion(0, v) * conj(q) / abs(q)^2;
  assert(norm(M * v - p.v) <= 1e-14 * norm(v) * 4)
  assert(norm(M' * M - eye(3)) <= 1e-14 * 4 && abs(det(M) - 1) <= 1e-14 * 4)
  assert(norm(q2mat(2 * q) - M) <= 1e-15 * 4)
end
% Pitch at +-90 degrees (rounded): the matrix is kept. Exactly there roll
% is 0 and yaw takes the whole turn.
for theta = [pi / 2, -pi / 2]
  q = rpy2q(0.3, theta, -0.7);
  [a, b, c] = q2rpy(q);
  assert(abs(b - theta) <= 1e-12)
  assert(norm(q2mat(rpy2q(a, b, c)) - q2mat(q)) <= 1e-15 * 4)
end
[a, b, c] = q2rpy(quaternion(1, 1, 1, -1));
assert(a == 0 && b == pi / 2 && c == -pi / 2)
[a, b, c] = q2rpy(quaternion(1, 0, -1, 0));
assert(a == 0 && b == -pi / 2 && c == 0)
assert(isequal(double(rpy2q(0, 0, 0)), [1; 0; 0; 0]))
assert(norm(double(rpy2q(pi, 0, 0)) - [0; 1; 0; 0]) <= 1e-15)
assert(isequal(size(rpy2q([0 pi/2], 0, 0)), [1 2]))
check_error_id(@() rpy2q([1 2], [1 2 3], 0), 'OZM:incompSize')
[a, b, c] = q2rpy(quaternion(0));
assert(a == 0 && b == 0 && c == 0)
assert(isequal(q2mat(quaternion(0)), eye(3)) && isequal(q2mat(quaternion(2, 0, 0, 0)), eye(3)))
% Only zero is no rotation: tiny and huge quaternions keep their axes.
cases = {quaternion(0, 0, 0, 1e-9), diag([-1 -1 1])
         quaternion(0, 1e-9, 0, 0), diag([1 -1 -1])
         quaternion(1e-200, 0, 1e-200, 0), [0 0 1; 0 1 0; -1 0 0]
         quaternion(1e200, 1e200, 0, 0), [1 0 0; 0 0 -1; 0 1 0]
         quaternion(0, 0, 1e300, 1e300), [-1 0 0; 0 0 1; 0 1 0]};
for k = 1:size(cases, 1)
  assert(norm(q2mat(cases{k, 1}) - cases{k, 2}) <= 4e-16, sprintf('case %d', k))
  [a, b, c] = q2rpy(cases{k, 1});
  assert(norm(q2mat(rpy2q(a, b, c)) - cases{k, 2}) <= 1e-15, sprintf('case %d', k))
end
% Near 90 degrees of pitch the angles still give the matrix.
for dp = [1e-3, 4.5e-4, 1e-5, 1e-8, 1e-12, 0]
  for theta = [pi / 2 - dp, -pi / 2 + dp]
    q = rpy2q(0.3, theta, -0.7);
    [a, b, c] = q2rpy(q);
    assert(norm(q2mat(rpy2q(a, b, c)) - q2mat(q)) <= 1e-15 * 4, sprintf('dp = %g', dp))
    assert(abs(b - theta) <= 1e-15 * 4)
  end
end
assert(norm(q2mat(quaternion(0, 0, 0, 1)) - diag([-1 -1 1])) <= 1e-15)
check_error_id(@() q2mat(quaternion([1 2])), 'OZM:badSize')

% qslerp: unit results on both branches and for q2 = -q1. q2 is set at the
% angle whose cosine with q1 is d.
t = 0:0.1:1;
qd = @(c) quaternion(c(1), c(2), c(3), c(4));
c1 = [0.3; -0.5; 0.7; 0.2];
c1 = c1 / norm(c1);
q1 = qd(c1);
c0 = [0; 0.5; 0.1; -0.3];
cu = c0 - (c0' * c1) * c1;
cu = cu / norm(cu);
for d = [0.9995 - 1e-6, 0.3, -0.6, -1]
  r = qslerp(q1, qd(d * c1 + sqrt(1 - d^2) * cu), t);
  assert(max(abs(abs(r) - 1)) <= 1e-14, sprintf('d = %g', d))
end
r = qslerp(q1, -q1, t);
assert(max(abs(abs(r) - 1)) <= 1e-14)
for k = 1:50
  c = randn(4, 1);
  r = qslerp(qd(c), -qd(c), t);
  assert(max(abs(abs(r) - 1)) <= 1e-14)
end
d = 0.9995 + 1e-6;
q2 = qd(d * c1 + sqrt(1 - d^2) * cu);
r = qslerp(q1, q2, t);
assert(max(abs(abs(r) - 1)) <= 1.3e-4)
q3 = qd(0.3 * c1 + sqrt(1 - 0.09) * cu);
assert(norm(double(qslerp(q1, 2 * q3, 1)) - double(q3)) <= 1e-15)
assert(norm(double(qslerp(2 * q1, q3, 0)) - double(q1)) <= 1e-15)
assert(norm(double(qslerp(q1, q2, 0)) - double(q1)) <= 1e-15)
assert(norm(double(qslerp(q1, q2, 1)) - double(sign(q2))) <= 1e-15)
assert(norm(double(qslerp(3 * q1, q1, 0.3)) - double(q1)) <= 1e-15)
r = qslerp(quaternion(1), quaternion(0, 1, 0, 0), 0.5);
assert(norm(double(r) - [sqrt(0.5); sqrt(0.5); 0; 0]) <= 1e-15)
% The short arc: q and -q are one rotation, so halfway between 1 and -1 is
% 1, and between nearly equal rotations the result stays near both.
r = qslerp(quaternion(1), quaternion(-1), 0.5);
assert(isequal(double(r), [1; 0; 0; 0]))
r = qslerp(quaternion(1), quaternion(-1, 1e-9, 0, 0), 0.5);
assert(norm(q2mat(r) - eye(3)) <= 2e-9 && abs(abs(r) - 1) <= 1e-15)
r = qslerp(q1, -q3, 0.5);
assert(norm(double(r) - double(qslerp(q1, q3, 0.5))) <= 1e-15)
assert(isequal(size(qslerp(quaternion(1), quaternion(0, 1, 0, 0), [0 0.5 1])), [1 3]))
check_error_id(@() qslerp(quaternion([1 2]), quaternion(1), [0 0.5 1]), 'OZM:incompSize')
