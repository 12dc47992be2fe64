% hypot, the coordinate conversions and nthroot.
assert(hypot(3, 4) == 5 && hypot(3 + 4i, 12i) == 13)
assert(isequal(hypot([3+4i 1], 0), [5 1]))
assert(abs(hypot(1e-300, 1e-300) / (sqrt(2) * 1e-300) - 1) < 1e-15)
assert(abs(hypot(1e300, 1e300) / (sqrt(2) * 1e300) - 1) < 1e-15)
assert(hypot(NaN, Inf) == Inf && isnan(hypot(Inf, NaN)) && hypot(0, 0) == 0)
assert(hypot(-Inf, 2) == Inf)
check_error_id(@() hypot(ones(2, 3), ones(3, 2)), 'OZM:incompSize')

[t, r, z] = cart2pol(1, 1);
assert(t == pi/4 && r == sqrt(2) && z == 0)
[t, r, z] = cart2pol([1 -2], [2 3], 5);
assert(isequal(z, [5 5]))
[x, y, z] = pol2cart(t, r, z);
assert(all(abs(x - [1 -2]) <= 1e-14 * 2) && all(abs(y - [2 3]) <= 1e-14 * 3) && isequal(z, [5 5]))
[az, el, rr] = cart2sph(0, 0, 0);
assert(az == 0 && el == 0 && rr == 0)
p = [1 -2 3; 0.5 4 -1; -3 -3 2];
[az, el, rr] = cart2sph(p(:, 1), p(:, 2), p(:, 3));
[x, y, z] = sph2cart(az, el, rr);
assert(all(abs([x y z] - p) <= 1e-14 * max(abs(p(:)))))
assert(cart2sph(1, 1, 1) == pi/4 && sph2cart(0, 0, 2) == 2)
% Only the outputs asked for are given.
t = cart2pol(0, 2);
assert(t == pi/2)
[x, y] = pol2cart(pi, 2);
assert(x == -2 && abs(y) < 1e-15)

assert(nthroot(-27, 3) == -3 && isnan(nthroot(-16, 4)) && isnan(nthroot(-8, 2.5)))
assert(isequal(nthroot(8, [3 1]), [2 8]))
assert(abs(nthroot(2, 3)^3 - 2) <= 1e-15 * 2)
assert(nthroot(4 + 3i, 2) == 2)
assert(nthroot(int8(27), 3) == 3)
check_error_id(@() nthroot({8}, 3), 'OZM:wrongType')
