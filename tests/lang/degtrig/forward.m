% sind, cosd, tand and their reciprocals: exact zeros at the promised
% angles, the radian functions elsewhere.
assert(sind(180) == 0 && sind(-360) == 0 && tand(540) == 0)
assert(cosd(90) == 0 && cosd(-270) == 0 && cosd(450) == 0)
assert(sind(30) == sin(30 * 0.017453292519943295))
assert(cosd(60) == sind(30))
assert(abs(tand(90)) > 1e16)
assert(secd(90) == Inf && cscd(0) == Inf && cscd(180) == Inf)
assert(cotd(90) ~= 0 && abs(cotd(90)) < 1e-16)
assert(cscd(30) == 1 / sind(30) && secd(30) == 1 / cosd(30) && cotd(30) == 1 / tand(30))
x = -89:89;
assert(all(abs(sind(x).^2 + cosd(x).^2 - 1) <= 4e-16))
assert(all(abs(asind(sind(x)) - x) < 1e-12))
assert(isequal(size(sind(ones(2, 3))), [2 3]))
assert(all(isnan(sind([NaN Inf -Inf]))))
% Complex arguments: the radian functions of the scaled argument.
d = pi / 180;
for z = [30+20i, -100+3i, 0.5-400i, 1e3+1e-3i]
  assert(abs(sind(z) - sin(z * d)) <= 1e-14 * abs(sin(z * d)))
  assert(abs(cosd(z) - cos(z * d)) <= 1e-14 * abs(cos(z * d)))
  assert(abs(tand(z) - tan(z * d)) <= 1e-14 * abs(tan(z * d)))
  assert(abs(cscd(z) - 1 / sin(z * d)) <= 1e-14 * abs(1 / sin(z * d)))
end
% Both sin and cos overflow here; their quotient does not.
assert(abs(tand(1 + 60000i) - 1i) < 1e-15)
assert(cscd(complex(0, 0)) == Inf)
% Integer and character arguments are computed as doubles; a cell is refused.
assert(sind(int8(30)) == sind(30) && cosd('a') == cosd(97))
check_error_id(@() sind({1}), 'OZM:wrongType')
% The variable passed is left unchanged.
v = [30 45];
w = sind(v);
assert(isequal(v, [30 45]))
