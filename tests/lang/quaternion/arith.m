% Arithmetic: the multiplication table, products and divisions in their
% order, powers, mixed operands and shapes, complex doubles, errors.
one = quaternion(1); i = quaternion(0, 1, 0, 0); j = quaternion(0, 0, 1, 0); k = quaternion(0, 0, 0, 1);
units = {one, i, j, k};
% table(a, b) = index and sign of units{a} * units{b}.
table = [1 2 3 4; 2 -1 4 -3; 3 -4 -1 2; 4 3 -2 -1];
for a = 1:4
  for b = 1:4
    t = table(a, b);
    assert(isequal(double(units{a} * units{b}), sign(t) * double(units{abs(t)})))
  end
end

rand('seed', 3);
for t = 1:20
  a = quaternion(randn(1, 5), randn(1, 5), randn(1, 5), randn(1, 5));
  b = quaternion(randn(1, 5), randn(1, 5), randn(1, 5), randn(1, 5));
  c = quaternion(randn(1, 5), randn(1, 5), randn(1, 5), randn(1, 5));
  assert_close((a .* b) .* c, a .* (b .* c), 1e-14)
  assert_close(abs(a .* b), abs(a) .* abs(b), 1e-14)
  p = quaternion(randn, randn, randn, randn);
  q = quaternion(randn, randn, randn, randn);
  assert_close(p / q, p * qinv(q), 1e-14)
  assert_close(q \ p, qinv(q) * p, 1e-14)
  assert_close(p ./ q, p .* qinv(q), 1e-14)
  assert_close(q .\ p, qinv(q) .* p, 1e-14)
  assert(norm(double(p * q - q * p)) > 1e-3)
  assert_close(q ^ 2, q * q, 1e-13)
  assert_close(q .^ 0.5, sqrt(q), 1e-13)
  assert_close(q ^ -1, qinv(q), 1e-13)
end

% Mixed operands: scalar or array, quaternion or double, left or right.
q = quaternion(1, 2, 3, 4);
assert(isequal(double(1 + q), double(q + 1)) && isequal(double(q + 1), [2; 2; 3; 4]))
assert(isequal(double(q - 1), [0; 2; 3; 4]) && isequal(double(1 - q), [0; -2; -3; -4]))
r = [1 2 3] + i;
assert(isequal(size(r), [1 3]) && isequal(comps(r), [1 2 3; 1 1 1; 0 0 0; 0 0 0]))
r = [1 2 3] - i;
assert(isequal(comps(r), [1 2 3; -1 -1 -1; 0 0 0; 0 0 0]))
r = i - [1 2 3];
assert(isequal(comps(r), [-1 -2 -3; 1 1 1; 0 0 0; 0 0 0]))
r = [1 2] .* quaternion([1 2]);
assert(isequal(comps(r), [1 4; 0 0; 0 0; 0 0]))
r = quaternion([1 2], [1 1], 0*[1 2], 0*[1 2]) .* 2;
assert(isequal(comps(r), [2 4; 2 2; 0 0; 0 0]))
r = 2 ./ quaternion([1 4]);
assert(isequal(comps(r), [2 0.5; 0 0; 0 0; 0 0]))
r = quaternion([1 4]) .\ 2;
assert(isequal(comps(r), [2 0.5; 0 0; 0 0; 0 0]))
r = [2 3] .^ i;
assert_close(r, quaternion(cos(log([2 3])), sin(log([2 3])), [0 0], [0 0]), 1e-15)
r = i .^ [2 3];
assert_close(r, quaternion([-1 0], [0 -1], [0 0], [0 0]), 1e-15)
assert(isequal(double(quaternion(2) ^ 2), [4; 0; 0; 0]))
assert(isequal(q == [1 2], [false false]))
assert(quaternion(1) == 1 && ~(quaternion(1) ~= 1))
assert(isequal(quaternion([1 2 3]) == 2, [false true false]))
assert(isequal(2 ~= quaternion([1 2 3]), [true false true]))
n = quaternion(1, 0, 0, NaN);
assert(~(n == n) && n ~= n)
r = q ./ 0;
assert(all(isinf(double(r))))
assert(isequal(double(quaternion(1, 1, 0, 0) / quaternion(1, 1, 0, 0)), [1; 0; 0; 0]))

% A complex double counts as (re, im, 0, 0).
assert(isequal(double(quaternion(0) + 1i), [0; 1; 0; 0]))
assert(isequal(double(1i * j), [0; 0; 0; 1]) && isequal(double(j * 1i), [0; 0; 0; -1]))
assert(~(quaternion(1) == 1 + 2i) && quaternion(1, 2, 0, 0) == 1 + 2i)
assert(isequal(double(quaternion(1) - 2i), [1; -2; 0; 0]))
assert_close(2i / j, quaternion(0, 0, 0, -2), 1e-15)
assert_close(quaternion(0, 1, 0, 0) ^ 2, quaternion(-1), 1e-15)

% Errors.
a = quaternion(ones(2, 2));
check_error_id(@() a * a, 'OZM:incompSize')
check_error_id(@() quaternion([1 2]) .* quaternion([1 2 3]), 'OZM:incompSize')
check_error_id(@() q / quaternion([1 2]), 'OZM:incompSize')
check_error_id(@() quaternion([1 2]) \ q, 'OZM:incompSize')
check_error_id(@() quaternion([1 2]) ^ 2, 'OZM:incompSize')
check_error_id(@() q + 'a', 'OZM:wrongType')
check_error_id(@() q * {1}, 'OZM:wrongType')
assert(isequal(size(a .* a), [2 2]))
