// The decimal parser: its grammar, correct rounding, and round trips of the
// formatter's 17-digit texts.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/numfmt.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t bits_of(double x) {
    return std::bit_cast<uint64_t>(x);
}

struct ParseCase {
    const char* text;
    int length; // -1: NUL-terminated
    bool ok;
    double value;
};

const ParseCase kGrammar[] = {
    {"  -1.5e3xyz", -1, true, -1500},
    {"\t 7", -1, true, 7},
    {"+2.5", -1, true, 2.5},
    {"+.5", -1, true, 0.5},
    {"5.", -1, true, 5},
    {"5.e3", -1, true, 5000},
    {"1e", -1, true, 1},
    {"1e+", -1, true, 1},
    {"1e-x", -1, true, 1},
    {"1E+5", -1, true, 1e5},
    {"12e-1", -1, true, 1.2},
    {".", -1, true, 0},
    {"-.", -1, true, -0.0},
    {"-0", -1, true, -0.0},
    {".e5", -1, true, 0},
    {"0e999999999999", -1, true, 0},
    {"1,5", -1, true, 1},
    {"0x10", -1, true, 0},
    {"1.5e3", 3, true, 1.5},
    {"12", 1, true, 1},
    {"", -1, false, 0},
    {"   ", -1, false, 0},
    {"-", -1, false, 0},
    {"+", -1, false, 0},
    {"-+1", -1, false, 0},
    {"e5", -1, false, 0},
    {"inf", -1, false, 0},
    {"nan", -1, false, 0},
    {"\n1", -1, false, 0},
    {"5", 0, false, 0},
    // Out of range in either direction.
    {"1e400", -1, true, kInf},
    {"-1e400", -1, true, -kInf},
    {"1e-400", -1, true, 0},
    {"1e99999999999999999999", -1, true, kInf},
    {"1e-99999999999999999999", -1, true, 0},
    {"0.0001e-320", -1, true, 0},
    {"100000e305", -1, true, kInf},
};

TEST(ParseDouble, Grammar) {
    for (const ParseCase& c : kGrammar) {
        SCOPED_TRACE(std::string(c.text) + " length " + std::to_string(c.length));
        double v = 12345;
        EXPECT_EQ(parse_double(c.text, c.length, &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(bits_of(v), bits_of(c.value)) << v;
        } else {
            EXPECT_EQ(v, 12345) << "a failed parse leaves the value alone";
        }
    }
}

struct RoundingCase {
    std::string text;
    uint64_t bits;
};

const RoundingCase kRounding[] = {
    {"0.3", 0x3FD3333333333333},
    {"0.1", 0x3FB999999999999A},
    {"0.1e1", 0x3FF0000000000000},
    {"123456789012345678901234567890", 0x45F8EE90FF6C373E},
    // Halfway between two doubles: to the even one.
    {"9007199254740993", 0x4340000000000000},
    {"9007199254740995", 0x4340000000000002},
    {"1.00000000000000011102230246251565404236316680908203125", 0x3FF0000000000000},
    {"1.00000000000000011102230246251565404236316680908203126", 0x3FF0000000000001},
    {"1.00000000000000033306690738754696212708950042724609375", 0x3FF0000000000002},
    // Subnormals and the edges of the range.
    {"4.9406564584124654e-324", 0x0000000000000001},
    {"2.4703282292062328e-324", 0x0000000000000001},
    {"2.4703282292062327e-324", 0x0000000000000000},
    {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF},
    {"2.2250738585072014e-308", 0x0010000000000000},
    {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
    {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF},
    {"1.7976931348623159e308", 0x7FF0000000000000},
    // Long texts: many zeros before or after the digits that count.
    {"0." + std::string(400, '0') + "1e400", 0x3FB999999999999A},
    {"1" + std::string(400, '0') + "e-400", 0x3FF0000000000000},
};

TEST(ParseDouble, CorrectlyRounded) {
    for (const RoundingCase& c : kRounding) {
        SCOPED_TRACE(c.text.substr(0, 60));
        double v = 0;
        ASSERT_TRUE(parse_double(c.text.c_str(), int(c.text.size()), &v));
        EXPECT_EQ(bits_of(v), c.bits) << v;
    }
}

// The converter alone reads only the span it is given, as a scanner that
// found the end of a literal hands it over.
TEST(DecimalToDouble, ReadsTheGivenSpan) {
    EXPECT_EQ(decimal_to_double("1.5e3", 3), 1.5);
    EXPECT_EQ(decimal_to_double("2e5x", 3), 2e5);
    EXPECT_EQ(decimal_to_double("0.3", 3), 0.3);
    EXPECT_EQ(decimal_to_double(".", 1), 0.0);
    EXPECT_EQ(decimal_to_double("12e999", 6), kInf);
    EXPECT_EQ(decimal_to_double("0.00012e-321", 12), 0.0);
}

// Any finite double written with 17 significant digits, by the formatter or
// by the C library, reads back to the same bits.
TEST(ParseDouble, SeventeenDigitRoundTrips) {
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 20000; ++i) {
        double x = std::bit_cast<double>(rng());
        if (!std::isfinite(x)) continue;
        char text[64];
        int pos = 0;
        char conversion = i % 2 ? 'e' : 'g';
        int precision = i % 2 ? 16 : 17;
        format_number(text, precision, conversion, {}, int(sizeof text), x, &pos);
        double back = 0;
        ASSERT_TRUE(parse_double(text, pos, &back)) << std::string(text, size_t(pos));
        ASSERT_EQ(bits_of(back), bits_of(x)) << std::string(text, size_t(pos));

        int n = std::snprintf(text, sizeof text, "%.17g", x);
        ASSERT_TRUE(parse_double(text, n, &back)) << text;
        ASSERT_EQ(bits_of(back), bits_of(x)) << text;
    }
}

} // namespace
