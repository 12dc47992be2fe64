% fix, floor, ceil, round and roundn. round keeps halves up (round(-2.5) is
% -2) and decides the half exactly.
x = [-2.7 -2.5 -1.5 -0.5 0.5 1.5 2.5 2.7];
assert(isequal(fix(x), [-2 -2 -1 0 0 1 2 2]))
assert(isequal(floor(x), [-3 -3 -2 -1 0 1 2 2]))
assert(isequal(ceil(x), [-2 -2 -1 0 1 2 3 3]))
assert(isequal(round(x), [-3 -2 -1 0 1 2 3 3]))
assert(fix(-2.7) == -2)
% floor(x + 0.5) would give 1 and 4503599627370498 here.
assert(round(0.49999999999999994) == 0)
assert(round(4503599627370497) == 4503599627370497)
assert(round(-4503599627370497) == -4503599627370497)
assert(isnan(round(NaN)) && round(-Inf) == -Inf)
assert(isequal(round(2.5 - 1.5i), 3 - 1i))
assert(isequal(floor(zeros(0, 3)), zeros(0, 3)))

% Other classes are retried as doubles.
r = round(single(2.5));
assert(strcmp(class(r), 'double') && r == 3)
s = sqrt(int8(4));
assert(strcmp(class(s), 'double') && s == 2)
assert(strcmp(class(floor(true)), 'double'))

% roundn: multiples of 10^n, the same half rule, the double nearest the
% rounded decimal.
assert(roundn(1234.5678, 2) == 1200)
assert(roundn(1234.5678, -2) == 1234.57)
assert(roundn(0.347, -2) == 0.35)
assert(roundn(-2.5, 0) == -2)
assert(roundn(1234.5678, 400) == 0)
assert(roundn(1234.5678, -400) == 1234.5678)
assert(roundn(1e300, -10) == 1e300)
assert(roundn(4503599627370497, 0) == 4503599627370497)
assert(isequal(roundn([1.25 2.35], [-1 0]), [1.3 2]))
assert(isequal(roundn(12.5 + 7.5i, 1), 10 + 10i))
assert(isequal(roundn(3 + 4i, 400), 0))
assert(strcmp(error_of(@() roundn(1, 1.5)), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() roundn(1, NaN)), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() roundn([1 2 3], [1 2])), 'OZM:incompSize'))
