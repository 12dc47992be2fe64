% nchoosek, factor, isprime, gcd and lcm: exact for whole doubles, and
% isprime exact for 64-bit integers.
assert(nchoosek(33, 16) == 1166803110)
assert(nchoosek(50, 25) == 126410606437752)
assert(nchoosek(1e9, 1) == 1e9)
assert(nchoosek(1e6, 2) == 499999500000)
assert(isequal(nchoosek([5 6], 2), [10 15]))
assert(isequal(nchoosek(5, [0 5]), [1 1]))
% Pascal's rule holds exactly as far as every entry stays below 2^53.
for n = 2:56
  for k = 1:n-1
    assert(nchoosek(n, k) == nchoosek(n-1, k-1) + nchoosek(n-1, k), sprintf('%d %d', n, k))
  end
end
% Beyond 2^53 the logarithm of the gamma function takes over.
assert(abs(nchoosek(100, 50) / 1.0089134454556419e29 - 1) < 1e-9)
check_error_id(@() nchoosek(5, 7), 'OZM:badArg')
check_error_id(@() nchoosek(-1, 0), 'OZM:badArg')
check_error_id(@() nchoosek(4.5, 2), 'OZM:nonIntArg')
check_error_id(@() nchoosek([1 2 3], [1 2]), 'OZM:incompSize')

assert(isempty(factor(1)))
check_error_id(@() factor(0), 'OZM:badArg')
check_error_id(@() factor(-2), 'OZM:nonPosIntArg')
check_error_id(@() factor([2 3]), 'OZM:nonScalarArg')
assert(isequal(factor(4294967295), [3 5 17 257 65537]))
% A prime near 2^32 ends the trial division at its square root.
assert(isequal(factor(4294967291), 4294967291))
assert(isequal(factor(65521 * 65519), [65519 65521]))
assert(isequal(factor(2^31), 2 * ones(1, 31)))
for n = [2 12 360 9973 65536 1000001 2147483647 3000000019 4294967294]
  assert(prod(factor(n)) == n, sprintf('%d', n))
end

assert(isequal(isprime([0 1 2 3 4]), logical([0 0 1 1 0])))
assert(islogical(isprime(7)))
assert(isprime(7.4) && ~isprime(-7) && ~isprime(NaN) && ~isprime(Inf))
assert(isprime(4294967291) && isprime(4294967311) && isprime(9007199254740881))
assert(~isprime(65537^2) && ~isprime(3 * 4294967311) && ~isprime(2^53 + 2))
assert(isequal(isprime([2 3; 4 5]), logical([1 1; 0 1])))
% Integer classes are judged at their exact value.
big = uint64(2^63) + uint64(2^63 - 1024) + uint64(1024 - 59);  % 2^64 - 59
assert(isprime(big) && ~isprime(big + 58))
big = int64(2^62) + int64(2^62 - 1024) + int64(1024 - 25);  % 2^63 - 25
assert(isprime(big) && ~isprime(big - 1) && ~isprime(int64(-7)))
assert(isprime(int8(127)) && isprime(uint16(65521)))
assert(isequal(isprime('ab'), [true false]))  % 97 and 98
assert(sum(isprime(1:1000)) == 168)

assert(gcd(12, -18) == 6 && lcm(-4, 6) == -12)
assert(gcd(2^40, 2^35) == 2^35 && gcd(1e10, 5) == 5)
assert(lcm(3 * 2^40, 5 * 2^40) == 15 * 2^40)
assert(gcd(0, 5) == 5 && gcd(0, 0) == 0 && lcm(0, 5) == 0)
assert(isequal(gcd([12 15 7], 3), [3 3 1]))
check_error_id(@() gcd(2.5, 5), 'OZM:badArg')
check_error_id(@() lcm(Inf, 5), 'OZM:badArg')
check_error_id(@() gcd(NaN, 5), 'OZM:badArg')
a = mod((1:200) * 2654435761, 2^26) + 1;
b = mod((1:200).^2 * 40503 + 17, 2^26) + 1;
assert(isequal(gcd(a, b) .* lcm(a, b), a .* b))
% The integer classes are computed as doubles.
assert(gcd(int8(12), 18) == 6)
