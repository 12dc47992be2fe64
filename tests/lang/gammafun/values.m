% Gamma, beta and error functions: the values the system fixes, the mended
% cases, and how the builtins take their arguments.
assert(isequal(factorial([0 1 5]), [1 1 120]))
assert(isfinite(factorial(170)) && factorial(171) == Inf)
assert(all(isnan(factorial([2.5 -1 NaN -Inf]))) && factorial(Inf) == Inf)
% Whole arguments are running products, exact as far as doubles reach.
assert(factorial(17) == 355687428096000 && factorial(18) == 6402373705728000)
assert(factorial(22) == 1124000727777607680000)
assert(gamma(18) == factorial(17) && gamma(171) == factorial(170) && gamma(172) == Inf)
assert(isequal(gamma([0 -1 -2]), [-Inf Inf -Inf]))
assert(abs(gamma(-0.5) + 2 * sqrt(pi)) <= 1e-14 && abs(gamma(0.5) - sqrt(pi)) <= 1e-15)
assert(isequal(gamma([Inf -Inf]), [Inf -Inf]) && isnan(gamma(NaN)))
assert(gammaln(0) == Inf && isnan(gammaln(-1)))

assert(isnan(betainc(1.5, 2, 3)) && betainc(0, 2, 3) == 0 && betainc(1, 2, 3) == 1)
assert(isequal(gammainc([0 0], [1 3]), [0 0]))
% The whole integral: gammainc(Inf, a) = 1 for every a > 0.
assert(isequal(gammainc(Inf, [0.5 2 100 1e10]), [1 1 1 1]))
assert(isnan(beta(-1, 2)) && isnan(betaln(2, -1)) && beta(0, 2) == Inf)

assert(abs(erfcx(-2) - (2 * exp(4) - erfcx(2))) <= 1e-12)
assert(erf(Inf) == 1 && erf(-Inf) == -1 && erfc(-Inf) == 2 && erfc(Inf) == 0)
assert(erfinv(1) == Inf && erfinv(-1) == -Inf && isnan(erfinv(1.0000001)) && erfcinv(0) == Inf)
assert(erfcinv(2) == -Inf && isnan(erfcinv(-0.1)) && isnan(erfcinv(2.1)))
assert(all(isnan([erf(NaN) erfc(NaN) erfcx(NaN) erfinv(NaN) erfcinv(NaN)])))
% erfcinv of small y does not go through 1 - y, which rounds to 1.
assert(abs(erfcinv(1e-20) / 6.601580623733034 - 1) <= 1e-8)
assert(abs(erfcinv(1e-300) / 26.20946996348968 - 1) <= 1e-8)
assert(abs(erfcinv(0.1) - 1.1630871536766743) <= 1e-9)
assert(erfcinv(2 - 2^-40) == -erfcinv(2^-40) && erfcinv(1.8) == -erfcinv(0.2))

% gammainc reads x first; a full-size argument receives the result.
assert(abs(gammainc(2, 1) - (1 - exp(-2))) <= 1e-11)
r = gammainc([1 2; 3 4], 2);
assert(isequal(size(r), [2 2]) && abs(r(2, 1) - (1 - 4 * exp(-3))) <= 1e-11)
assert(isequal(size(gammainc(1, [1 2 3])), [1 3]))
assert(isequal(size(betainc(0.5, [1 2; 3 4], 2)), [2 2]))
assert(isequal(size(betainc(0.5, 2, [1 2 3])), [1 3]))
assert(strcmp(error_of(@() gammainc([1 2], [1 2 3])), 'OZM:incompSize'))
assert(strcmp(error_of(@() betainc([1 2], 1, [1 2 3])), 'OZM:incompSize'))
assert(strcmp(error_of(@() beta({1}, 2)), 'OZM:wrongType'))
% Other numeric classes and logicals run as doubles.
assert(gamma(int32(5)) == 24 && gamma(true) == 1 && strcmp(class(gamma(int8(3))), 'double'))
assert(erf(single(0)) == 0 && gammainc(uint8(0), 2) == 0)
% The builtins work on copies: the variables stay as they were.
x = [0.5 1];
y = erf(x);
assert(isequal(x, [0.5 1]) && y(2) == erf(1))
a = [2 3];
b = gammainc(1, a);
assert(isequal(a, [2 3]))
% The series and fractions take as many terms as large parameters need.
assert(abs(gammainc(200, 200) - 0.509403418007236325) < 1e-9)
