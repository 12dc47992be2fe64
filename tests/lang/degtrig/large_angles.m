% Large angles are reduced exactly modulo 360 before they become radians:
% each gives the same double as the small angle it equals, within an
% ulp of the exact value. The remainders: 1e22 = 280, 2^60 = 136 and
% -1e17 = 80 (mod 360).
% angle, the equal small angle, exact sin, exact cos
c = [3600030, 30, 0.5, sqrt(3) / 2; ...
  7.2e15 + 30, 30, 0.5, sqrt(3) / 2; ...
  -3600030, -30, -0.5, sqrt(3) / 2; ...
  3600060, 60, sqrt(3) / 2, 0.5; ...
  1e22, 280, -0.98480775301220806, 0.17364817766693035; ...
  2^60, 136, 0.69465837045899729, -0.71933980033865114; ...
  -1e17, 80, 0.98480775301220806, 0.17364817766693035];
for i = 1:size(c, 1)
  x = c(i, 1);
  r = c(i, 2);
  assert(sind(x) == sind(r) && cosd(x) == cosd(r) && tand(x) == tand(r), sprintf('row %d', i))
  assert(abs(sind(x) - c(i, 3)) <= eps && abs(cosd(x) - c(i, 4)) <= eps, sprintf('row %d', i))
end
% The exact zeros hold at every size, and tand keeps its period 180.
assert(sind(7.2e15) == 0 && cosd(7.2e15 + 90) == 0 && tand(7.2e15 + 100) == tand(7.2e15 - 80))
% Near the zeros the reduced angle keeps every digit (cos of 90 - d as sin d).
assert(abs(cosd(90 - 1e-7) - 1.7453291483773151e-9) <= 1e-24)
assert(abs(sind(180 + 1e-7) + 1.7453291483773151e-9) <= 1e-24)
% A complex angle is reduced in its real part.
assert(abs(sind(3600030 + 1i) - sind(30 + 1i)) <= 1e-15)
