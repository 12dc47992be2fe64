% The elliptic integrals and the Jacobi functions.
[k, e] = ellipke(0);
assert(k == pi/2 && e == pi/2)
[k, e] = ellipke(1);
assert(k == Inf && e == 1)
[k, e] = ellipke(0.5);
assert(abs(k - 1.854074677301372) < 1e-14 && abs(e - 1.350643881047675) < 1e-14)
assert(ellipke(0.5) == k)
% Legendre's relation.
for m = 0.05:0.05:0.95
  [k1, e1] = ellipke(m);
  [k2, e2] = ellipke(1 - m);
  assert(abs(e1*k2 + e2*k1 - k1*k2 - pi/2) < 1e-13, sprintf('%g', m))
end
[k, e] = ellipke([0.2 0.7; 0.9 0]);
assert(isequal(size(k), [2 2]) && isequal(size(e), [2 2]) && e(2, 2) == pi/2)
check_error_id(@() ellipke(1.5), 'OZM:noConvergence')
% m < 0 by the imaginary-modulus transformation: K(-1) = K(1/2)/sqrt(2),
% E(-1) = sqrt(2) E(1/2), and the incomplete integrals at pi/2 agree.
[k, e] = ellipke(-1);
assert(abs(k - 1.3110287771460599) <= 4e-16 && abs(e - 1.9100988945138560) <= 4e-16)
for m = [-0.5 -10 -1e6]
  [k, e] = ellipke(m);
  assert(abs(k - ellipf(pi / 2, m)) <= 1e-14 * k && abs(e - ellipe(pi / 2, m)) <= 1e-14 * e)
end
[k, e] = ellipke(-Inf);
assert(k == 0 && e == Inf)
check_error_id(@() ellipke(NaN), 'OZM:noConvergence')
% Tolerances that the series can never meet still end, at the same values.
[k, e] = ellipke(0.5);
for tol = [-1 1e-300 0]
  [k2, e2] = ellipke(0.5, tol);
  assert(abs(k2 - k) <= 1e-15 * k && abs(e2 - e) <= 1e-15 * e)
end
check_error_id(@() ellipke('a'), 'OZM:noConvergence')

% Against quadrature.
cases = [1 0.5 1.08321677284517 0.92732988362444
         0.5 2 0.55135887907968 0.456992352075574
         1 -2 0.829560885788342 1.23039481669889
         5 0.9 8.55851108502769 3.41539831612231];
for i = 1:size(cases, 1)
  c = cases(i, :);
  assert(abs(ellipf(c(1), c(2)) - c(3)) < 1e-12, sprintf('F row %d', i))
  assert(abs(ellipe(c(1), c(2)) - c(4)) < 1e-12, sprintf('E row %d', i))
end
phi = [-3 -1 0.3 1.2 4];
assert(isequal(ellipf(phi, 0), phi))
assert(isequal(ellipf(-phi, 0.4), -ellipf(phi, 0.4)))
for m = [0 0.3 0.8 0.99]
  assert(abs(ellipf(pi/2, m) - ellipke(m)) < 1e-11)
end
assert(ellipe(5, 1) == 4 + sin(5))
% Odd in phi and growing by 2 a half-period at m = 1.
assert(abs(ellipe(-2, 1) + ellipe(2, 1)) < 1e-15 && abs(ellipe(2, 1) - (2 - sin(2))) < 1e-15)
theta = asin(sqrt(2) * sin(0.5));
assert(abs(ellipe(0.5, 2) - (sqrt(2) * ellipe(theta, 0.5) - ellipf(theta, 0.5) / sqrt(2))) < 1e-13)
assert(isnan(ellipf(NaN, 0.5)) && isnan(ellipe(1, NaN)))
check_error_id(@() ellipf([1 2], [1 2 3]), 'OZM:incompSize')

assert(ellipam(0, 1) == 0)
assert(abs(ellipam(10, 0) - (10 - 2*pi)) < 1e-14)
u = [-2 0.5 3];
[sn, cn, dn] = ellipj(u, 0);
assert(all(abs(sn - sin(u)) < 1e-15) && all(abs(cn - cos(u)) < 1e-15) && isequal(dn, [1 1 1]))
[sn, cn, dn] = ellipj(0.7, 0.3);
assert(abs(sn - 0.632304776310865) < 1e-14 && abs(cn - 0.77471973632693) < 1e-14)
assert(abs(dn - 0.93811363968143) < 1e-14)
assert(ellipj(0.7, 0.3) == sn)
m = 0.1:0.2:0.9;
u = 0.3 * (1:5);
[sn, cn, dn] = ellipj(u, m);
assert(all(abs(sn.^2 + cn.^2 - 1) < 1e-15) && all(abs(dn.^2 + m .* sn.^2 - 1) < 1e-15))
for m = [0.2 0.5 0.9]
  for phi = [0.2 0.9 1.4]
    assert(abs(ellipj(ellipf(phi, m), m) - sin(phi)) < 1e-12)
  end
end
[sn, cn, dn] = ellipj(0.4, 1);
assert(abs(sn - tanh(0.4)) < 1e-15 && abs(cn - 1/cosh(0.4)) < 1e-15 && dn == cn)
check_error_id(@() ellipj(1, 2), 'OZM:noConvergence')
check_error_id(@() ellipam(1, NaN), 'OZM:noConvergence')
% A tolerance the sequence cannot reach runs out of room.
check_error_id(@() ellipj(1, 0.5, -1), 'OZM:noConvergence')
