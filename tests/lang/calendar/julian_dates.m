% cal2julian and julian2cal: known dates, the 400-year cycle, leap years,
% round trips and the errors.
assert(cal2julian(2000, 1, 1) == 2451544.5)
assert(cal2julian([2000 1 1 12 0 0]) == 2451545)
assert(cal2julian([2000; 1; 1]) == 2451544.5 && cal2julian([2000 1; 1 12]) == 2451545)
assert(cal2julian(2000, 3) == cal2julian(2000, 2, 29) + 1)
assert(cal2julian(2000, 3) == cal2julian(2000, 3, 1, 0, 0, 0))
assert(isequal(julian2cal(2451545), [2000 1 1 12 0 0]))
assert(isequal(julian2cal(2451544.5), [2000 1 1 0 0 0]))
assert(cal2julian(1582, 10, 15) - cal2julian(1582, 10, 4) == 11)
[y, m, d] = julian2cal(2451545.25);
assert(y == 2000 && m == 1 && d == 1)
[y, m, d, h, mi, s] = julian2cal(2451545.25);
assert(isequal([y m d h mi s], [2000 1 1 18 0 0]))
r = julian2cal(cal2julian(2024, 2, 29, 23, 59, 59.5));
assert(isequal(r(1:5), [2024 2 29 23 59]) && abs(r(6) - 59.5) < 1e-4)
% Vector elements are truncated; a complex vector gives its real part.
assert(cal2julian([2000.7 1.2 1.9 12.5 0 0]) == 2451545)
assert(cal2julian([2000 1 1 12 0 0] + 5i) == 2451545)
assert(cal2julian(int8(20), int8(1), int8(1)) == cal2julian(20, 1, 1))
% Months and days outside their ranges enter the formula as they are.
assert(cal2julian(2000, 13, 1) == cal2julian(2001, 1, 1))
assert(cal2julian(2000, 1, 32) == cal2julian(2000, 2, 1))
% Seconds that round to 60 stay 60.
r = julian2cal(2451544.5 + (86400 - 0.00003) / 86400);
assert(isequal(r(1:5), [2000 1 1 23 59]) && r(6) == 60)

% The Gregorian cycle of 400 years is 146097 days.
rng(7);
for k = 1:200
  y = randi([-4000 4000]);
  m = randi([1 12]);
  d = randi([1 28]);
  assert(cal2julian(y + 400, m, d) - cal2julian(y, m, d) == 146097, sprintf('%d %d %d', y, m, d))
end
leap = [1600 2000 2024];
common = [1700 1900 2100];
for k = 1:3
  assert(cal2julian(leap(k), 3, 1) - cal2julian(leap(k), 2, 28) == 2)
  assert(cal2julian(common(k), 3, 1) - cal2julian(common(k), 2, 28) == 1)
end

% Round trips over seeded dates from 1 to 3000 AD.
function n = month_length(y, m)
  lengths = [31 28 31 30 31 30 31 31 30 31 30 31];
  n = lengths(m);
  if m == 2 && mod(y, 4) == 0 && (mod(y, 100) ~= 0 || mod(y, 400) == 0)
    n = 29;
  end
endfunction
for k = 1:300
  y = randi([1 3000]);
  m = randi([1 12]);
  d = randi([1 month_length(y, m)]);
  h = randi([0 23]);
  mi = randi([0 59]);
  s = round(rand() * 59.9 * 1e4) / 1e4;
  r = julian2cal(cal2julian(y, m, d, h, mi, s));
  assert(isequal(r(1:5), [y m d h mi]) && abs(r(6) - s) < 1e-4, sprintf('%d-%d-%d %d:%d:%g', y, m, d, h, mi, s))
end
% Consecutive days count on across month and year ends.
for y = [1999 2000 2100]
  j = cal2julian(y, 1, 1);
  for m = 1:12
    assert(cal2julian(y, m, 1) == j)
    r = julian2cal(j + month_length(y, m) - 1);
    assert(isequal(r(1:3), [y m month_length(y, m)]))
    j = j + month_length(y, m);
  end
end

% The int32 range: no overflow at its ends (the test build checks).
assert(cal2julian(2147483647, 1, 1) - cal2julian(2147483247, 1, 1) == 146097)
assert(isfinite(cal2julian(-2147483648, -2147483648, 2147483647)))
r = julian2cal(2^53 - 1);
assert(r(1) > 2.4e13)
r = julian2cal(-2^53 + 1);
assert(r(1) < -2.4e13)

check_error('cal2julian([2000 1])', 'Bad size');
check_error('cal2julian(1:7)', 'Bad size');
check_error('cal2julian(2000, 1.5)', 'Non-integer argument');
check_error('cal2julian(2000, 1, 1, 12, 0.5)', 'Non-integer argument');
check_error('cal2julian([NaN 1 1])', 'Non-integer argument');
check_error('cal2julian([2000 1 1 1e10])', 'Non-integer argument');
check_error('cal2julian(2000, [1 2])', 'Non-scalar argument');
check_error('cal2julian(2000, 1, 1, 0, 0, [1 2])', 'Non-scalar argument');
check_error('cal2julian(int8([20 1 1]))', 'Wrong type');
check_error('cal2julian(2000, 1, 1, 0, 0, int8(1))', 'Wrong type');
check_error('cal2julian(2000, {1})', 'Wrong type');
check_error_id(@() julian2cal({1}), 'OZM:wrongType');
check_error('julian2cal(NaN)', 'Argument out of range');
check_error('julian2cal(Inf)', 'Argument out of range');
check_error('julian2cal(-Inf)', 'Argument out of range');
check_error('julian2cal(2^53)', 'Argument out of range');
check_error('julian2cal([1 2])', 'Non-scalar argument');
