% asind, acosd, atand, their reciprocal forms and atan2d.
r = 180 / pi;
assert(asind(0.5) == asin(0.5) * r && acosd(0.5) == acos(0.5) * r && atand(2) == atan(2) * r)
assert(abs(asind(2) - (90 - 75.4561292902169i)) < 1e-12)
assert(abs(acosd(-2) - (180 - 75.4561292902169i)) < 1e-12)
assert(abs(asind(-2) - (-90 + 75.4561292902169i)) < 1e-12)
assert(abs(acosd(2) - 75.4561292902169i) < 1e-12)
y = asind([0.5 2]);
assert(imag(y(1)) == 0 && abs(real(y(1)) - 30) < 1e-13)
assert(isequal(asecd(0.5), acosd(2)) && isequal(acscd(0.5), asind(2)))
assert(acotd(2) == atand(0.5) && acotd(0) == 90)
assert(atan2d(1, -1) == 135 && isequal(atan2d([1 -1], 0), [90 -90]))
% Large arguments neither cancel nor overflow.
assert(abs(acosd(1e10) - 1358.998486i) < 1e-6)
assert(abs(asind(1e200) - (90 - 26425.396i)) < 1e-3)
assert(abs(asind(1e8i) - 1095.1417i) < 1e-4)
% Complex arguments: the radian functions, scaled.
for z = [0.3+0.2i, -2+5i, 3-1e-3i, -0.5-7i]
  assert(abs(asind(z) - asin(z) * r) <= 1e-14 * abs(asin(z) * r))
  assert(abs(acosd(z) - acos(z) * r) <= 1e-14 * abs(acos(z) * r))
  assert(abs(atand(z) - atan(z) * r) <= 1e-14 * abs(atan(z) * r))
  assert(abs(acscd(z) - asin(1 / z) * r) <= 1e-14 * abs(asin(1 / z) * r))
end
check_error_id(@() atan2d([1 2 3], [1 2]), 'OZM:incompSize')
check_error_id(@() atan2d(ones(2, 3), ones(3, 2)), 'OZM:incompSize')
