// The quotient form of rem and mod against fmod, bit for bit: random
// operands over a wide range of magnitudes and both signs, quotients just
// below and above integers (where x / y rounds across one), and the
// operands fmod alone handles.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "engine/kernels/real_elementwise.h"

namespace {

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Equal bits, or both NaN.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

double mod_by_fmod(double x, double y) {
    if (y == 0) return x;
    double r = std::fmod(x, y);
    if (r != 0 && (r < 0) != (y < 0)) r += y;
    return r;
}

void expect_like_fmod(double x, double y) {
    EXPECT_TRUE(same(kern::real_rem(x, y), std::fmod(x, y))) << x << " rem " << y;
    EXPECT_TRUE(same(kern::real_mod(x, y), mod_by_fmod(x, y))) << x << " mod " << y;
}

TEST(RealRemainder, RandomOperandsMatchFmod) {
    std::mt19937_64 gen(117);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int k = 0; k < 200000; ++k) {
        const double x = std::ldexp(mantissa(gen), exponent(gen));
        const double y = std::ldexp(mantissa(gen), exponent(gen));
        expect_like_fmod(x, y);
    }
}

TEST(RealRemainder, QuotientsNearIntegersMatchFmod) {
    std::mt19937_64 gen(118);
    std::uniform_real_distribution<double> divisor(0.001, 1000);
    std::uniform_int_distribution<int64_t> quotient(1, int64_t(1) << 53);
    for (int k = 0; k < 50000; ++k) {
        const double y = divisor(gen) * (k % 2 ? -1 : 1);
        const double x = double(quotient(gen)) * y;
        for (double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x)}) {
            expect_like_fmod(v, y);
            expect_like_fmod(-v, y);
        }
    }
}

TEST(RealRemainder, SpecialOperandsMatchFmod) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double big = std::numeric_limits<double>::max();
    const double values[] = {0.0,    -0.0,       1,      -1,    3,       -2.5, 0.1,
                             0x1p52, 0x1p53 + 2, 0x1p60, 1e300, -1e-300, tiny, -tiny,
                             big,    -big,       inf,    -inf,  nan};
    for (double x : values)
        for (double y : values)
            expect_like_fmod(x, y);
}

} // namespace
