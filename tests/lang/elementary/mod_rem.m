% rem and mod of doubles give fmod's exact results on every path (two
% scalars, a matrix in place, a matrix and a scalar, single precision):
% signs, zero divisors, infinities, NaN, quotients above 2^52, tiny and
% huge operands and the sign of a zero result. Integer classes alike.
function ok = same(a, b)
  ok = isequal(size(a), size(b)) && isequal(isnan(a), isnan(b));
  k = ~isnan(a);
  % 1 ./ a tells -0 from 0.
  ok = ok && isequal(a(k), b(k)) && isequal(1 ./ a(k), 1 ./ b(k));
endfunction
x = [5 -5 5 -5 0.3 -0.3 7.5 -7.5 1e+300 -1e+300 1.1529215046068472e+18 -1.1529215046068472e+18 9007199254740994 1e-300 -1e-300 5e-324 123456789.125 -0 0 -4 4 5 Inf -Inf NaN 3 -3 3 1];
y = [3 3 -3 -3 0.1 0.1 -2.5 2.5 7 7 3 -3 3 1e+300 1e+300 3 0.001 3 -3 2 -2 0 3 3 3 Inf Inf NaN 1e-300];
% fmod's results, and the modulus: the remainder plus y where their signs
% differ, x for a zero divisor.
r = [2 -2 2 -2 0.09999999999999998 -0.09999999999999998 0 -0 1 -1 2 -2 1 1e-300 -1e-300 5e-324 0.0009999974300393157 -0 0 -0 0 NaN NaN NaN NaN 3 -3 NaN 8.963186528039712e-301];
m = [2 1 -1 -2 0.09999999999999998 2.7755575615628914e-17 0 -0 1 6 2 -2 1 1e-300 1e+300 5e-324 0.0009999974300393157 -0 0 -0 0 5 NaN NaN NaN 3 Inf NaN 8.963186528039712e-301];
assert(same(rem(x, y), r))
assert(same(mod(x, y), m))
rs = zeros(size(x));
ms = zeros(size(x));
for k = 1:numel(x)
  rs(k) = rem(x(k), y(k));
  ms(k) = mod(x(k), y(k));
  assert(same(rem(x, y(k))(k), r(k)), sprintf('rem by a scalar, %d', k))
  assert(same(mod(x(k), y)(k), m(k)), sprintf('mod of a scalar, %d', k))
end
assert(same(rs, r))
assert(same(mod(x', y'), m'))
assert(same(ms, m))
% Single precision computes in double and rounds; these are exact in both.
k = [1:4 7 8 18:28];
assert(same(rem(single(x(k)), single(y(k))), single(r(k))))
assert(same(mod(single(x(k)), single(y(k))), single(m(k))))
% Integer classes: truncated and floored division, exact.
assert(isequal(rem(int8([-7 7 -7 7 -128 127]), int8([3 3 -3 -3 -1 2])), int8([-1 1 -1 1 0 1])))
assert(isequal(mod(int8([-7 7 -7 7 -128 5]), int8([3 3 -3 -3 -1 0])), int8([2 1 -1 -2 0 5])))
assert(isequal(mod(uint8([7 200 255]), uint8([3 7 16])), uint8([1 4 15])))
assert(isequal(mod(int32([-2147483648 2147483647]), int32(10)), int32([2 7])))
assert(isequal(rem(int64([-9007199254740991 9007199254740991]), int64(2)), int64([-1 1])))
