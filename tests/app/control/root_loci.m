% Root loci returned as values (window [-2, 2]^2, resolution 0.02): every
% point is a root of den + k num for a real k >= 0, the branches are
% conjugate-symmetric, and the closed forms of three systems hold.
systems = {{1, [1 3 2]}, {[1 1], [1 0 0]}, {1, [1 3 2 0]}};
for q = 1:numel(systems)
  num = systems{q}{1};
  den = systems{q}{2};
  L = rlocus(num, den);
  assert(numel(L) == numel(den) - 1);
  p = [L{:}];
  n = polyval(num, p);
  k = -polyval(den, p(abs(n) >= 1e-9)) ./ n(abs(n) >= 1e-9);
  assert(all(abs(imag(k)) <= 1e-6 * (1 + abs(k))));
  assert(all(real(k) >= -1e-9 * (1 + abs(k))));
  for s = p
    assert(min(abs(p - conj(s))) <= 1e-9);
  end
end

% 1/((s + 1)(s + 2)): from -1 and -2 along the axis to -1.5, then up and
% down the line Re s = -1.5; each real run is its two ends.
L = rlocus(1, [1 3 2]);
assert(isequal(sort(real([L{1}(1) L{2}(1)])), [-2 -1]) && imag(L{1}(1)) == 0 && imag(L{2}(1)) == 0);
for i = 1:2
  b = L{i};
  real_points = b(imag(b) == 0);
  assert(numel(real_points) == 2 && real_points(2) == -1.5);
  assert(all(abs(real(b(imag(b) ~= 0)) + 1.5) <= 1e-9));
end

% (s + 1)/s^2: from 0 around the circle |s + 1| = 1 to -2, then one branch
% to the zero -1 and one towards -infinity.
L = rlocus([1 1], [1 0 0]);
p = [L{:}];
c = p(imag(p) ~= 0);
assert(~isempty(c) && all(abs(abs(c + 1) - 1) <= 1e-9));
ends = [L{1}(end) L{2}(end)];
assert(min(abs(ends + 1)) <= 1e-9);
assert(min(real(ends)) < -2);

% 1/(s(s + 1)(s + 2)): the pair from 0 and -1 breaks away near
% -1 + 1/sqrt(3) and crosses the imaginary axis near +-j sqrt(2) at k = 6.
L = rlocus(1, [1 3 2 0]);
for i = 1:3
  b = L{i};
  leave = find(imag(b(1:end - 1)) == 0 & imag(b(2:end)) ~= 0);
  if isempty(leave)
    assert(all(imag(b) == 0) && b(1) == -2 && b(end) < -2);
  else
    assert(abs(b(leave(1)) - (-1 + 1 / sqrt(3))) <= 0.002);
    cross = find(real(b(1:end - 1)) < 0 & real(b(2:end)) >= 0);
    assert(numel(cross) == 1);
    s0 = b(cross);
    s1 = b(cross + 1);
    s = s0 + (s1 - s0) * (-real(s0)) / (real(s1) - real(s0));
    assert(abs(abs(imag(s)) - sqrt(2)) <= 0.01);
    assert(abs(real(-polyval([1 3 2 0], s)) - 6) <= 0.05);
  end
end

% A numerator of higher degree: the branches start at its zeros.
L = rlocus([1 2 3], [1 1]);
assert(numel(L) == 2);
z = [L{1}(1) L{2}(1)];
assert(max(abs(polyval([1 2 3], z))) < 1e-12 && abs(z(1) - conj(z(2))) < 1e-12);
assert(abs(imag(z(1))) > 1);
p = [L{:}];
n = polyval([1 2 3], p);
k = -polyval([1 1], p(abs(n) >= 1e-9)) ./ n(abs(n) >= 1e-9);
assert(all(abs(imag(k)) <= 1e-6 * (1 + abs(k))) && all(real(k) >= -1e-9 * (1 + abs(k))));

% Two constants: no branch.
assert(isempty(rlocus(1, 1)));
