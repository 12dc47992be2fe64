// The integer helpers: wrapping at the edges of every width, division that
// cannot trap, the language's cast of doubles against a 128-bit reference,
// and extent products. Run under UBSan, any raw overflow or cast fails here.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/base/intops.h"

namespace {

// Shortens the limits lookups used for every width's edges below.
template <class T> using Lim = std::numeric_limits<T>;

TEST(IntOps, WrappingArithmeticAtTheEdges) {
    EXPECT_EQ(wrap_add<int8_t>(127, 1), -128);
    EXPECT_EQ(wrap_sub<int8_t>(-128, 1), 127);
    // 300 * 300 = 90000 wraps by 65536 to 24464; the expected value reaches the same 24464 from
    // 90000 - 131072 = -41072.
    EXPECT_EQ(wrap_mul<int16_t>(300, 300), int16_t(90000 - 131072));
    // 65535 is -1 modulo 65536, so the wrapped square is 1, while the promoted int product
    // 4294836225 would overflow.
    EXPECT_EQ(wrap_mul<uint16_t>(65535, 65535), 1); // promotes to int in plain C++
    // Negating the minimum has no positive counterpart, so the wrapped result is the minimum
    // itself; multiplying the int64 minimum by -1 below hits the same edge.
    EXPECT_EQ(wrap_neg<int32_t>(Lim<int32_t>::min()), Lim<int32_t>::min());
    EXPECT_EQ(wrap_add<int64_t>(Lim<int64_t>::max(), 1), Lim<int64_t>::min());
    EXPECT_EQ(wrap_mul<int64_t>(Lim<int64_t>::min(), -1), Lim<int64_t>::min());
    // Unsigned types wrap too: 0 - 1 gives the maximum, and negating 1 in uint8 gives 256 - 1 =
    // 255.
    EXPECT_EQ(wrap_sub<uint32_t>(0, 1), Lim<uint32_t>::max());
    EXPECT_EQ(wrap_neg<uint8_t>(1), 255);
}

TEST(IntOps, DivisionNeverTraps) {
    // The minimum divided by -1 has no representable quotient; here the quotient wraps to the
    // minimum and the remainder is 0 instead of trapping.
    EXPECT_EQ(trunc_div<int32_t>(Lim<int32_t>::min(), -1), Lim<int32_t>::min());
    EXPECT_EQ(trunc_rem<int32_t>(Lim<int32_t>::min(), -1), 0);
    EXPECT_EQ(trunc_div<int64_t>(Lim<int64_t>::min(), -1), Lim<int64_t>::min());
    // Division truncates toward zero: -7 / 2 = -3.5 gives -3, and the remainder -7 - (-3 * 2) = -1
    // keeps the dividend's sign.
    EXPECT_EQ(trunc_div<int8_t>(-7, 2), -3);
    EXPECT_EQ(trunc_rem<int8_t>(-7, 2), -1);
    // A zero divisor gives 0 for both quotient and remainder, signed or unsigned.
    EXPECT_EQ(trunc_div<int16_t>(5, 0), 0);
    EXPECT_EQ(trunc_rem<uint16_t>(5, 0), 0);

    // floor_mod takes the divisor's sign: -7 = -3 * 3 + 2 gives 2, and 7 = (-3) * (-3) - 2 gives
    // -2.
    EXPECT_EQ(floor_mod<int32_t>(-7, 3), 2);
    EXPECT_EQ(floor_mod<int32_t>(7, -3), -2);
    EXPECT_EQ(floor_mod<int32_t>(-6, 3), 0);
    EXPECT_EQ(floor_mod<int32_t>(Lim<int32_t>::min(), -1), 0);
    // The truncated remainder of -2147483648 by 2147483647 is -1; its sign differs from the
    // divisor's, so the divisor is added, giving 2147483646.
    EXPECT_EQ(floor_mod<int32_t>(Lim<int32_t>::min(), Lim<int32_t>::max()),
              Lim<int32_t>::max() - 1);
    // 2^63 - 1 divided by -2^63 truncates to 0 and leaves 2^63 - 1; the signs differ, and adding
    // the negative divisor gives -1.
    EXPECT_EQ(floor_mod<int64_t>(Lim<int64_t>::max(), Lim<int64_t>::min()), -1);
    // Unlike trunc_rem, floor_mod returns the dividend unchanged for a zero divisor.
    EXPECT_EQ(floor_mod<int32_t>(-5, 0), -5);
    // 250 = 35 * 7 + 5.
    EXPECT_EQ(floor_mod<uint8_t>(250, 7), 5);
}

TEST(IntOps, CheckedConversionsOfDoubles) {
    // 2^63 is one past the int64 maximum but exactly the magnitude of its minimum, so its two
    // signs land on opposite sides of the range.
    const double two63 = std::ldexp(1.0, 63);
    int64_t s;
    uint64_t u;
    EXPECT_FALSE(double_to_i64(NAN, &s));
    EXPECT_FALSE(double_to_i64(INFINITY, &s));
    EXPECT_FALSE(double_to_i64(two63, &s));
    EXPECT_TRUE(double_to_i64(-two63, &s));
    EXPECT_EQ(s, Lim<int64_t>::min());
    // The double just below -2^63 is out of range, while the one just below 2^63 is 2^63 - 1024,
    // since doubles in [2^62, 2^63) are 1024 apart: 9223372036854775808 - 1024 =
    // 9223372036854774784.
    EXPECT_FALSE(double_to_i64(std::nextafter(-two63, -INFINITY), &s));
    EXPECT_TRUE(double_to_i64(std::nextafter(two63, 0.0), &s));
    EXPECT_EQ(s, int64_t(9223372036854774784));
    EXPECT_TRUE(double_to_u64(two63, &u));
    EXPECT_EQ(u, uint64_t(1) << 63);
    // Fractions are truncated toward zero before the range check, so -0.5 reads as 0 but -1 is
    // refused.
    EXPECT_TRUE(double_to_u64(-0.5, &u));
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(double_to_u64(-1, &u));
    EXPECT_FALSE(double_to_u64(std::ldexp(1.0, 64), &u));

    int32_t i;
    uint32_t w;
    // The is-variants need an exact integer in range: -2^31 fits, 2^31 does not, and 2.5 or NaN
    // are refused.
    EXPECT_TRUE(double_is_i32(-2147483648.0, &i));
    EXPECT_FALSE(double_is_i32(2147483648.0, &i));
    EXPECT_FALSE(double_is_i32(2.5, &i));
    EXPECT_FALSE(double_is_i32(NAN, &i));
    // 4294967295 is the uint32 maximum and 4294967296 the first value past it.
    EXPECT_TRUE(double_is_u32(4294967295.0, &w));
    EXPECT_EQ(w, 4294967295u);
    EXPECT_FALSE(double_is_u32(4294967296.0, &w));
    EXPECT_FALSE(double_is_u32(-1, &w));
}

// The language's cast, modelled independently: truncate in 128 bits, then
// wrap to the width; 64-bit targets take the out-of-range rule.
template <class T> T reference_cast(double x) {
    constexpr int bits = 8 * sizeof(T);
    // Non-finite input gives 0 at widths of 32 bits or fewer and the invalid marker at 64 bits, as
    // the examples below check.
    if (!std::isfinite(x)) return bits <= 32 ? T(0) : T(kInt64CastInvalid);
    __int128 t = (__int128)std::trunc(x); // every test value is below 2^100
    if constexpr (bits <= 32) {
        // Narrow widths reduce modulo 2^bits and lift a negative remainder by the modulus: for
        // int8, -200.7 truncates to -200, -200 % 256 = -200, plus 256 gives 56.
        unsigned __int128 m = (unsigned __int128)1 << bits;
        __int128 r = t % (__int128)m;
        if (r < 0) r += (__int128)m;
        // The remainder, now in 0 .. 2^bits - 1, narrows to T, so 200 becomes -56 in int8.
        return T((uint64_t)r);
    } else if constexpr (std::is_signed_v<T>) {
        // Signed 64-bit keeps [-2^63, 2^63) exactly and marks everything else invalid.
        __int128 lo = -((__int128)1 << 63);
        return t >= lo && t < -lo ? T(int64_t(t)) : T(kInt64CastInvalid);
    } else {
        __int128 lo = -((__int128)1 << 63);
        __int128 top = (__int128)1 << 64;
        // Unsigned 64-bit keeps [0, 2^64) and wraps [-2^63, 0) by adding 2^64, so -1 gives 2^64 -
        // 1.
        if (t >= 0 && t < top) return T(uint64_t(t));
        if (t >= lo && t < 0) return T(uint64_t(t + top));
        return T(kInt64CastInvalid);
    }
}

// Edges for every width: non-finite values, 2^31, 2^32, 2^63 and 2^64 with neighbours, values that
// wrap 8, 16 and 32 bits, and 2^80 beyond them all; each finite one stays below 2^100, as
// reference_cast requires.
const double kCastEdges[] = {
    NAN,
    INFINITY,
    -INFINITY,
    0x1p63,
    -0x1p63,
    std::nextafter(-0x1p63, -INFINITY),
    255.5,
    -0.5,
    -1,
    0x1p64,
    1e19,
    200.7,
    -200.7,
    1000.9,
    -1000.9,
    3e9,
    -3e9,
    65535.9,
    0x1p31,
    -0x1p31,
    0x1p32,
    0x1p63 + 2048,
    std::nextafter(0x1p63, 0.0),
    0x1p80,
};

template <class T> void check_casts(const char* name) {
    for (double x : kCastEdges) {
        // The trace names the width and the input, so a failure points at one pair.
        SCOPED_TRACE(testing::Message() << name << " of " << x);
        EXPECT_EQ(double_to_int_wrap<T>(x), reference_cast<T>(x));
    }
}

TEST(IntOps, LanguageCastMatchesTheReferenceAtEveryEdge) {
    check_casts<int8_t>("int8");
    check_casts<uint8_t>("uint8");
    check_casts<int16_t>("int16");
    check_casts<uint16_t>("uint16");
    check_casts<int32_t>("int32");
    check_casts<uint32_t>("uint32");
    check_casts<int64_t>("int64");
    check_casts<uint64_t>("uint64");
}

TEST(IntOps, LanguageCastExamples) {
    // 200 in int8 wraps to 200 - 256 = -56, -200 wraps to 56, and -1 in uint8 is 255.
    EXPECT_EQ(double_to_int_wrap<int8_t>(200.7), -56);
    EXPECT_EQ(double_to_int_wrap<int8_t>(-200.7), 56);
    EXPECT_EQ(double_to_int_wrap<uint8_t>(-1), 255);
    // 3000000000 exceeds int32 and wraps by 2^32 to -1294967296.
    EXPECT_EQ(double_to_int_wrap<int32_t>(3e9), int32_t(3000000000ll - 4294967296ll));
    // 1e19 is above 2^63, so int64 gives the invalid marker, which equals the int64 minimum.
    EXPECT_EQ(double_to_int_wrap<int64_t>(1e19), Lim<int64_t>::min());
    // uint64 is exact up to 2^64 and wraps negative values; everything else
    // (NaN, infinities, 2^64 and above, below -2^63) gives 2^63.
    EXPECT_EQ(double_to_int_wrap<uint64_t>(1e19), 10000000000000000000ull);
    // Doubles near 2^63 are 2048 apart, so 2^63 + 2048 is exact: 9223372036854775808 + 2048 =
    // 9223372036854777856.
    EXPECT_EQ(double_to_int_wrap<uint64_t>(0x1p63 + 2048), 9223372036854777856ull);
    EXPECT_EQ(double_to_int_wrap<uint64_t>(-1), Lim<uint64_t>::max());
    EXPECT_EQ(double_to_int_wrap<uint64_t>(0x1p64), kInt64CastInvalid);
    EXPECT_EQ(double_to_int_wrap<uint64_t>(NAN), kInt64CastInvalid);
    EXPECT_EQ(double_to_int_wrap<int16_t>(NAN), 0);
}

TEST(IntOps, ExtentProducts) {
    int64_t p;
    const int32_t a[] = {2, 3, 4};
    // 2 * 3 * 4 = 24, and zero extents give the empty product 1.
    EXPECT_EQ(extents_product(a, 3, &p), 0);
    EXPECT_EQ(p, 24);
    EXPECT_EQ(extents_product(a, 0, &p), 0);
    EXPECT_EQ(p, 1);
    // Only the first four extents count: 65536^4 = 2^64 overflows int64.
    const int32_t big[16] = {65536, 65536, 65536, 65536, 65536};
    EXPECT_EQ(extents_product(big, 4, &p), ST_TOO_LARGE);
    // A zero extent after factors that would overflow still gives 0, so a zero anywhere decides
    // the product.
    const int32_t zero_last[] = {65536, 65536, 65536, 65536, 0};
    EXPECT_EQ(extents_product(zero_last, 5, &p), 0);
    EXPECT_EQ(p, 0);
    // With an extra argument of 23, the extents whose product is 24 are refused.
    EXPECT_EQ(extents_product(a, 3, 23, &p), ST_TOO_LARGE);
    // A negative extent is refused rather than giving a negative product.
    const int32_t neg[] = {2, -1};
    EXPECT_EQ(extents_product(neg, 2, &p), ST_TOO_LARGE);
    EXPECT_EQ(extents_product(a, 17, &p), ST_TOO_LARGE);
}

} // namespace
