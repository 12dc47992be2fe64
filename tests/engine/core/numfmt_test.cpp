// The number formatter and its front ends: golden tables of texts, the room
// rules (canaries past the bound), and text written before the start.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/base/status.h"
#include "engine/core/numfmt.h"
#include "tests/engine/textio/canary_buffer.h"

namespace {

// Infinity and quiet NaN for the non-finite rows; the sign of a NaN is set by negating it, as in
// the -kNaN rows.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Flags as letters: '-' left, '^' capital, '+' plus, ' ' space, '0' zero,
// '#' alternate.
NumberStyle style_of(int width, const char* f) {
    // Each flag is found by its presence anywhere in the string, so the order and any repeats of
    // the letters do not matter, and an empty string turns every flag off.
    return {.width = width,
            .left = std::strchr(f, '-') != nullptr,
            .capital = std::strchr(f, '^') != nullptr,
            .plus = std::strchr(f, '+') != nullptr,
            .space = std::strchr(f, ' ') != nullptr,
            .zero = std::strchr(f, '0') != nullptr,
            .alternate = std::strchr(f, '#') != nullptr};
}

// One row of a golden table: the value, the conversion letter, precision and width, the flags as
// letters for style_of, and the exact text expected.
struct NumberCase {
    double value;
    char conversion;
    int precision;
    int width;
    const char* flags;
    const char* expected;
};

// Hands format_number the buffer's storage, its size and its current position, so the text starts
// after any earlier text the CanaryBuffer was built with, as the test after earlier text relies
// on; the status is returned unchanged.
int format(CanaryBuffer& buf, const NumberCase& c) {
    return format_number(buf.data(), c.precision, c.conversion, style_of(c.width, c.flags),
                         buf.size(), c.value, buf.pos());
}

// %.17g gives enough significant digits to tell any two doubles apart, so a failing row can be
// found again; a long flags string is cut at the 96-byte bound rather than overflowing.
std::string describe(const NumberCase& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %c%d width %d flags '%s'", c.value, c.conversion,
                  c.precision, c.width, c.flags);
    return text;
}

// Each row is run twice, once into an empty 64-byte buffer and once after "1.5 and ", and both
// runs expect ST_OK and exactly this text.
const NumberCase kGolden[] = {
    // The examples of the formatter's description.
    {M_PI, 'g', 4, 0, "", "3.1416"},
    {1234.5678, 'g', 4, 0, "", "1234.5678"},
    {0.05, 'g', 4, 0, "", "5e-2"},
    {3.14e9, 'g', 4, 0, "", "3.14e9"},
    {100, 'g', 4, 0, "", "100"},
    {2.96, 'g', 1, 0, "", "3"},
    {1e20, 'f', 2, 0, "", "1.00e20"},
    {0, 'e', 2, 0, "", "0.00e0"},
    {12345, 'e', 0, 0, "", "1e4"},
    {0.001, 'P', 2, 0, "", "1.00 m"},
    {5, 'P', 2, 0, "", "5.00 "},
    {1e-30, 'P', 2, 0, "", "1.00e-30"},
    {2.5e26, 'P', 1, 0, "", "250.0 Y"},
    {1.5e20, 'k', 4, 0, "", "15e19"},
    {0.00012, 'k', 3, 0, "", "12e-5"},
    {123456, 'k', 3, 0, "", "123456"},
    {0.001, 'k', 3, 0, "", "1e-3"},
    {0.001, 'K', 3, 0, "", "0.001"},
    {3.5, 'f', 2, 8, "+0", "+0003.50"},
    // Digits beyond the first few survive under g (no early stop near whole
    // numbers), up to 17 significant ones.
    {0.1 + 0.2, 'g', 20, 0, "", "0.30000000000000004"},
    {1.0000001, 'g', 15, 0, "", "1.0000001"},
    {1.9999999, 'g', 15, 0, "", "1.9999999"},
    {123.0000005, 'g', 15, 0, "", "123.0000005"},
    {0.1, 'g', 20, 0, "", "0.10000000000000001"},
    {1.7976931348623157e308, 'e', 20, 0, "", "1.79769313486231570000e308"},
    {123456789012345678.0, 'f', 0, 0, "", "123456789012345680"},
    {5e-324, 'g', 20, 0, "", "4.9406564584124654e-324"},
    // A mantissa that rounds up to 10 moves to the next exponent.
    {9.99999, 'e', 2, 0, "", "1.00e1"},
    {999.9999, 'n', 2, 0, "", "1.00e3"},
    {9.9999e26, 'P', 1, 0, "", "1.0e27"},
    {0.0999999, 'g', 2, 0, "", "1e-1"},
    // Non-finite values, signs and negative zero.
    {kInf, 'g', 4, 0, "+^", "+Inf"},
    {kInf, 'g', 4, 0, "+", "+inf"},
    {kInf, 'g', 4, 0, " ^", " Inf"},
    {kInf, 'g', 4, 0, " ", " inf"},
    {kInf, 'f', 2, 0, "^", "Inf"},
    {-kInf, 'e', 2, 0, "+", "-inf"},
    {kNaN, 'g', 4, 0, "+ ^", "NaN"},
    {-kNaN, 'g', 4, 0, "+", "nan"},
    {kInf, 'g', 4, 6, "0", "   inf"},
    {-kInf, 'g', 4, 6, "-", "-inf  "},
    {-0.0, 'g', 4, 0, "", "0"},
    {-0.0, 'g', 4, 0, "+", "+0"},
    {-1.5, 'g', 4, 0, "+", "-1.5"},
    {1.5, 'g', 4, 0, " ", " 1.5"},
    // Where the notations change.
    {2e9, 'g', 4, 0, "", "2e9"},
    {2e9 - 1, 'g', 4, 0, "", "1999999999"},
    {0.1, 'g', 4, 0, "", "0.1"},
    {0.09, 'g', 4, 0, "", "9e-2"},
    {0, 'g', 4, 0, "", "0"},
    {1e18, 'f', 0, 0, "", "1000000000000000000"},
    {1.5e18, 'f', 0, 0, "", "2e18"},
    {1e-5, 'f', 3, 0, "", "0.000"},
    {0.006, 'f', 2, 0, "", "0.01"},
    {0.004, 'f', 2, 0, "", "0.00"},
    {0, 'P', 2, 0, "", "0.00 "},
    {1234, 'P', 0, 0, "", "1 k"},
    {123.456, 'n', 1, 0, "", "123.5e0"},
    {0.000123, 'n', 3, 0, "", "123.000e-6"},
    {1e100, 'g', 3, 0, "", "1e100"},
    {1e-100, 'g', 3, 0, "", "1e-100"},
    {123.456, 'e', 3, 0, "^", "1.235E2"},
    // Letters without a notation of their own print as g with no fraction.
    {M_PI, 'd', 4, 0, "", "3"},
    {3.6e9, 'd', 4, 0, "", "4e9"},
    {1, 'd', 0, 0, "#", "1."},
    // The shortest forms.
    {12345678, 'K', 3, 0, "", "1235e4"},
    {1e5, 'k', 0, 0, "", "1e5"},
    {0.5, 'k', 2, 0, "", "0.5"},
    {0, 'k', 3, 0, "", "0"},
    {1e300, 'k', 3, 0, "", "1e300"},
    // Exact ties round away from zero; the near-ties beside them do not.
    {2.5, 'f', 0, 0, "", "3"},
    {-2.5, 'f', 0, 0, "", "-3"},
    {0.5, 'f', 0, 0, "", "1"},
    {0.125, 'f', 2, 0, "", "0.13"},
    {12345, 'e', 3, 0, "", "1.235e4"},
    {12.5, 'k', 0, 0, "", "13"},
    {2.5e18, 'f', 0, 0, "", "3e18"},
    {8.5, 'e', 0, 0, "", "9e0"},
    {9.5, 'e', 0, 0, "", "1e1"},
    {99.5, 'f', 0, 0, "", "100"},
    {1234567890123.40625, 'f', 4, 0, "", "1234567890123.4063"},
    {1234567890123.40625, 'e', 16, 0, "", "1.2345678901234063e12"},
    {7921656536759.71875, 'e', 16, 0, "", "7.9216565367597188e12"},
    {2.675, 'f', 2, 0, "", "2.67"},
    {1.0000000000000002, 'f', 0, 0, "", "1"},
    {0.5000000000000001, 'f', 0, 0, "", "1"},
    {0.49999999999999994, 'f', 0, 0, "", "0"},
    // Width, left and zero fill; a ' ' sign is not skipped by the zero fill.
    {-3.5, 'f', 2, 8, "0", "-0003.50"},
    {3.5, 'f', 2, 8, " 0", "000 3.50"},
    {3.5, 'f', 2, 8, "", "    3.50"},
    {1, 'e', 2, 10, "-", "1.00e0    "},
    {1, 'g', 0, 0, "#", "1."},
};

// A fresh buffer per row keeps one row's output from showing up in the next; canaries_intact
// checks that nothing was written past the bound.
TEST(FormatNumber, GoldenTexts) {
    for (const NumberCase& c : kGolden) {
        SCOPED_TRACE(describe(c));
        CanaryBuffer buf(64);
        EXPECT_EQ(format(buf, c), ST_OK);
        EXPECT_EQ(buf.written(), c.expected);
        EXPECT_TRUE(buf.canaries_intact());
    }
}

// A caller that appends to a line gets the same text, and its earlier text
// (which holds a '.') is left alone.
TEST(FormatNumber, GoldenTextsAfterEarlierText) {
    for (const NumberCase& c : kGolden) {
        SCOPED_TRACE(describe(c));
        // The 80 bytes leave the same 72 bytes after the 8-byte prefix that any row needs, so each
        // row still expects ST_OK.
        CanaryBuffer buf(80, "1.5 and ");
        EXPECT_EQ(format(buf, c), ST_OK);
        EXPECT_EQ(buf.all(), std::string("1.5 and ") + c.expected);
    }
}

// The digits of x written exactly by the C library, rounded half away from
// zero after `keep` digits of the string (a model of correct rounding).
std::string round_half_away(std::string digits, size_t keep, int* exponent) {
    // A single digit decides the rounding: '5' followed only by zeros is an exact tie, which
    // rounds away anyway, and '5' followed by anything else is above half. The string holds
    // magnitude digits only, so "away" means upward.
    bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    // Propagates the carry leftwards: a '9' becomes '0' and the carry goes on, while any other
    // digit is raised by one and ends it. `i-- > 0` lets the unsigned index visit keep-1 down to
    // 0.
    for (size_t i = keep; up && i-- > 0;) {
        up = digits[i] == '9';
        digits[i] = up ? '0' : char(digits[i] + 1);
    }
    // A carry out of every digit, as in "9995" kept to 3, gives "000", then "1000" after the
    // insert and "100" after pop_back, with the exponent raised by one. This is the 9.99999 to
    // "1.00e1" row.
    if (up) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++*exponent;
    }
    return digits;
}

// 800 fraction digits under %e are enough for the exact decimal expansion of any double, so the
// rounding below sees every digit. The indexing assumes the text begins with a digit, so x must be
// finite and not negative.
std::string model_e(double x, int precision) {
    char exact[900];
    std::snprintf(exact, sizeof exact, "%.800e", x);
    std::string text(exact);
    // The exponent is read after 'e'; the mantissa digits are the one before the point plus every
    // one between the point at index 1 and the 'e'.
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1);
    digits.append(text, 2, e - 2);
    // precision + 1 significant digits are kept. For 12345 at precision 3 the digits "12345…" keep
    // "1234", the next '5' rounds them to "1235", and the result is "1.235e4".
    digits = round_half_away(digits, size_t(precision) + 1, &exponent);
    std::string out = digits.substr(0, 1);
    if (precision > 0) out.append(".").append(digits, 1);
    // The exponent is written with no plus sign and no padding, in the same style as the
    // formatter's "e4" and "e-2".
    return out.append("e").append(std::to_string(exponent));
}

// The leading "0" gives a carry into a new leading digit a place to land, so round_half_away never
// carries out and exponent stays 0. For 99.5 at precision 0 the digits "0995…" keep "099", round
// to "100", and the result is "100".
std::string model_f(double x, int precision) {
    char exact[1200];
    std::snprintf(exact, sizeof exact, "%.1000f", x);
    std::string text(exact);
    size_t point = text.find('.');
    std::string digits = "0";
    // The digits before the point come first and then every fraction digit, so the units digit
    // sits at index point in the padded string.
    digits.append(text, 0, point).append(text, point + 1);
    int exponent = 0;
    // Keeps the padding zero, the integer digits and precision fraction digits. For 0.004 at
    // precision 2 this is "0000"; the next '4' does not round it up.
    digits = round_half_away(digits, point + 1 + size_t(precision), &exponent);
    size_t first = digits.find_first_not_of('0');
    // Leading zeros are dropped but never past the units digit, so 0.004 keeps "0" before the
    // point and all-zero digits (npos) are handled the same way.
    first = std::min(first == std::string::npos ? digits.size() : first, point);
    std::string out = digits.substr(first, point + 1 - first);
    if (precision > 0) out.append(".").append(digits, point + 1);
    return out;
}

// Random values, many of them exact ties (few significant bits), against the
// model: every digit up to 17 significant ones.
TEST(FormatNumber, DigitsMatchTheRoundingModel) {
    // A fixed seed makes every run draw the same 4000 values, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4000; ++i) {
        uint64_t bits = rng();
        // For odd i, a random integer of 6 to 53 bits (converted to double exactly) is scaled by a
        // power of two from 2^-40 to 2^23. Few significant bits make many values end exactly on a
        // rounding tie. For even i, the masked random bits are taken as a double.
        double x = i % 2 ? std::ldexp(double(bits >> (11 + bits % 48)), int(bits % 64) - 40)
                         : std::bit_cast<double>(bits & 0x7fefffffffffffff);
        // A precision from 0 to 16 under e means at most 17 significant digits, the range the
        // golden rows show.
        int precision = int(rng() % 17);
        CanaryBuffer e(64);
        // Only the text is compared; the status is not checked, since 64 bytes hold any e text of
        // at most 17 digits.
        format(e, {x, 'e', precision, 0, "", ""});
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(e.written(), model_e(x, precision)) << describe({x, 'e', precision, 0, "", ""});
        // f is checked only below 1e9 and when the integer digit count plus precision is at most
        // 17. For 123.4 this is 3 + precision, allowing up to 14; values below 1 count zero or
        // fewer integer digits.
        if (x < 1e9 && std::floor(std::log10(x)) + 1 + precision <= 17) {
            CanaryBuffer f(64);
            format(f, {x, 'f', precision, 0, "", ""});
            ASSERT_EQ(f.written(), model_f(x, precision))
                << describe({x, 'f', precision, 0, "", ""});
        }
    }
}

// expected is the text written after prefix, and status is the code format_number must return for
// a buffer of size bytes.
struct RoomCase {
    NumberCase number;
    int size;
    const char* prefix;
    int status;
};

// Texts that meet the bound; `expected` is what is written after the prefix.
const RoomCase kRoom[] = {
    // The exponent takes the place of mantissa digits after the point.
    {{1.2345678e5, 'e', 7, 0, "", "1.2345678e5"}, 12, "", ST_OK},
    {{1.2345678e-15, 'e', 7, 0, "", "1.23456e-15"}, 12, "", ST_DATA_OVERFLOW},
    {{1.2345678e-150, 'e', 7, 0, "", "1.2345e-150"}, 12, "", ST_DATA_OVERFLOW},
    {{1.2345678e-150, 'e', 7, 0, "", "1.e-150"}, 8, "", ST_DATA_OVERFLOW},
    {{1.2345678e5, 'e', 7, 0, "", "1.2e5"}, 12, "1.5 ab", ST_DATA_OVERFLOW},
    // No room for even the integer part: "x", after the earlier text.
    {{1.2345678e-150, 'e', 7, 0, "", "x"}, 12, "1.5 abc", ST_DATA_OVERFLOW},
    {{12345678e100, 'k', 7, 0, "", "x"}, 12, "", ST_DATA_OVERFLOW},
    // P without room for its prefix letter writes the exponent.
    {{1, 'P', 2, 0, "", "1.0e0"}, 6, "", ST_DATA_OVERFLOW},
    {{1000, 'P', 2, 0, "", "1.00 k"}, 7, "", ST_OK},
    // Right-justification happens whole or not at all.
    {{3.5, 'f', 2, 9, "", "     3.50"}, 12, "", ST_OK},
    {{3.5, 'f', 2, 10, "", "3.50"}, 12, "", ST_DATA_OVERFLOW},
    // Left padding takes at most half of the room left.
    {{3.5, 'f', 2, 30, "-", "3.50        "}, 20, "", ST_DATA_OVERFLOW},
    {{kNaN, 'f', 1, 10, "", "      nan"}, 12, "", ST_DATA_OVERFLOW},
    // Huge widths and precisions.
    {{3.5, 'f', 2, 2000000000, "", "3.50"}, 20, "", ST_DATA_OVERFLOW},
    {{3.5, 'f', 2, 2000000000, "-", "3.50        "}, 20, "", ST_DATA_OVERFLOW},
    {{3.5, 'f', 2000000000, 0, "", "3.5000000000000000"}, 20, "", ST_DATA_OVERFLOW},
    {{3.5, 'e', 2000000000, 0, "", "3.500000000000000e0"}, 20, "", ST_DATA_OVERFLOW},
    {{3.5, 'g', 2000000000, 0, "", "3.5"}, 20, "", ST_OK},
    {{kInf, 'g', 1, 2000000000, "", "          inf"}, 20, "", ST_DATA_OVERFLOW},
    // No room at all.
    {{-1, 'g', 2, 0, "", ""}, 1, "", ST_DATA_OVERFLOW},
    {{-1, 'g', 2, 0, "", "-"}, 2, "", ST_DATA_OVERFLOW},
    {{7, 'g', 2, 0, "", ""}, 4, "abcd", ST_DATA_OVERFLOW},
};

TEST(FormatNumber, StaysWithinTheBound) {
    for (const RoomCase& c : kRoom) {
        SCOPED_TRACE(describe(c.number) + " size " + std::to_string(c.size) + " after '" +
                     c.prefix + "'");
        // The size covers the prefix too, as the row with size 4 after "abcd" shows: it expects
        // nothing written.
        CanaryBuffer buf(c.size, c.prefix);
        EXPECT_EQ(format(buf, c.number), c.status);
        EXPECT_EQ(buf.written(), c.number.expected);
        // Even when the number is cut, the earlier text must come through unchanged.
        EXPECT_EQ(buf.all().substr(0, std::strlen(c.prefix)), c.prefix);
        EXPECT_TRUE(buf.canaries_intact());
    }
}

// A pattern with at most one number directive, the value it formats, and the whole text expected.
struct SpecCase {
    const char* fmt;
    double value;
    const char* expected;
};

// Each row is written into a 20-byte buffer; the last rows show the text cut below that bound
// without any status being checked.
const SpecCase kSpec[] = {
    {"%5.2f", 3.14159, " 3.14"},
    {"%.0d", 0, ""},
    {"%P", 12345, "12.345 k"},
    {"%x", -1, "ffffffffffffffff"},
    {"%.4x", 255, "00ff"},
    {"%X", 255, "FF"},
    {"%o", 8, "10"},
    {"%#x", 255, "ff"},
    {"%d", 3e9, "3000000000"},
    {"%d", -3.9, "-3"},
    {"%i", 9007199254740993.0, "9007199254740992"},
    {"%u", 42, "42"},
    {"%+d", 5, "+5"},
    {"%-4d|", 5, "5   |"},
    {"%d", 1e20, "1e20"},
    {"%x", kNaN, "nan"},
    {"%X", kInf, "Inf"},
    {"%06.1f", -1, "-001.0"},
    {"%e", 12345, "1.235e4"},
    {"%E", 12346, "1.235E4"},
    {"%K", 1e20, "1E20"},
    {"%g", 3.14159, "3.142"},
    {"%G", 1e20, "1E20"},
    {"% d", 5, " 5"},
    {"% g", 2.5, " 2.5"},
    {"%#.0f", 3, "3."},
    {"%+.1e", 1500, "+1.5e3"},
    {"%n", 12345, "12.345e3"},
    {"%.2k", 0.5, "0.5"},
    {"%p", 0.0015, "1.500 m"},
    {"%-6.1f|", 2, "2.0   |"},
    {"ab%%c%g", 1, "ab%c1"},
    {"%q|%g", 1, "|1"},
    {"x=%5", 1, "x="},
    {"%", 1, ""},
    // The output stays below index 20.
    {"%.30d", 7, ""},
    {"%o", -1, ""},
    {"%u", -1, ""},
    {"value: %g and more text", 1, "value: 1 and more t"},
};

TEST(FormatNumberSpec, GoldenTexts) {
    for (const SpecCase& c : kSpec) {
        SCOPED_TRACE(std::string(c.fmt) + " of " + std::to_string(c.value));
        CanaryBuffer buf(20);
        // A length of -1 lets the pattern be read to its end, as the "ab%%c%g" row needs. The
        // returned status is ignored here.
        format_number_pattern(buf.data(), buf.pos(), c.fmt, -1, c.value);
        EXPECT_EQ(buf.written(), c.expected);
        EXPECT_TRUE(buf.canaries_intact());
    }
}

TEST(FormatNumberSpec, GivenLengthAndCutStatus) {
    CanaryBuffer buf(20);
    // A length of 5 covers exactly "%5.2f", so the "XYZ" after it is never copied.
    EXPECT_EQ(format_number_pattern(buf.data(), buf.pos(), "%5.2fXYZ", 5, 2.5), ST_OK);
    EXPECT_EQ(buf.written(), " 2.50");
    CanaryBuffer cut(20);
    // A width of 30 cannot fit in 20 bytes, so the call reports ST_DATA_OVERFLOW and writes only
    // ten spaces of padding before the digit.
    EXPECT_EQ(format_number_pattern(cut.data(), cut.pos(), "%30d", -1, 1), ST_DATA_OVERFLOW);
    EXPECT_EQ(cut.written(), "          1");
    EXPECT_TRUE(cut.canaries_intact());
}

// One conversion letter and precision for format_number_by_letter, with its value and expected
// text.
struct LetterCase {
    char letter;
    int precision;
    double value;
    const char* expected;
};

const LetterCase kLetters[] = {
    {'E', 2, 12345, "1.23E4"},
    {'d', 2, kNaN, "nan"},
    {'x', 2, -1, "ffffffffffffffff"},
    {'X', 2, -2.5, "FFFFFFFFFFFFFFFE"},
    {'o', 2, -1, "1777777777777777777777"},
    {'d', 2, 3e9, "3000000000"},
    {'i', 2, -3e9, "-3000000000"},
    {'d', 2, 2.5, "3"},
    {'d', 2, -2.5, "-2"},
    {'d', 2, 0.49999999999999994, "0"},
    {'d', 2, 1e19, "1e19"},
    {'x', 2, -kInf, "-inf"},
    {'o', 2, 8, "10"},
    {'e', 2, 12345, "1.23e4"},
    {'f', 2, 2.5, "2.50"},
    {'F', 2, 1e19, "1.00E19"},
    {'g', 2, 3e9, "3e9"},
    {'G', 2, kNaN, "NaN"},
    {'k', 2, 0.001, "1e-3"},
    {'K', 2, 0.001, "0.001"},
    {'n', 2, 12345, "12.35e3"},
    {'N', 2, 12345, "12.35E3"},
    {'P', 2, 12345, "12.35 k"},
    {'q', 2, 1, ""},
};

// Every row, including the unknown letter 'q' that writes nothing, is expected to return ST_OK in
// 40 bytes.
TEST(FormatNumberByLetter, GoldenTexts) {
    for (const LetterCase& c : kLetters) {
        // testing::Message joins the char, the int and the double into one trace line.
        SCOPED_TRACE(testing::Message() << c.letter << c.precision << " of " << c.value);
        CanaryBuffer buf(40);
        EXPECT_EQ(format_number_by_letter(buf.data(), buf.pos(), c.precision, c.letter, c.value,
                                          buf.size()),
                  ST_OK);
        EXPECT_EQ(buf.written(), c.expected);
    }
}

// The real and imaginary parts, the width, the letter written after the imaginary part, the left
// flag, and the expected text.
struct ComplexCase {
    double re, im;
    int width;
    char letter;
    bool left;
    const char* expected;
};

// The 'x' row shows a letter other than 'i' or 'j' being written as 'i'.
const ComplexCase kComplex[] = {
    {1.5, 2.5, 0, 'j', true, "1.5+2.5j"},
    {1.5, -2.5, 0, 'i', true, "1.5-2.5i"},
    {1.5, -2.5, 12, 'j', false, "  1.5 -  2.5j"},
    {1.5, 2.5, 13, 'x', false, "  1.5 +   2.5i"},
    {1, kNaN, 0, 'j', true, "1+nanj"},
    // Imaginary parts lost beside the real part are not shown.
    {1e20, 1, 12, 'j', false, " 1e20       "},
    {kInf, 1, 8, 'j', false, "inf     "},
    {1, 0, 8, 'j', false, "  1     "},
};

// Every row uses precision 4 and conversion 'g'; only the width, letter and left flag vary.
TEST(FormatComplexPair, GoldenTexts) {
    for (const ComplexCase& c : kComplex) {
        SCOPED_TRACE(c.expected);
        CanaryBuffer buf(40);
        EXPECT_EQ(format_complex_pair(buf.data(), buf.pos(), 4, 'g', c.width, c.letter, buf.size(),
                                      c.re, c.im, c.left),
                  ST_OK);
        EXPECT_EQ(buf.written(), c.expected);
    }
}

// Width 40 is more than any size from 1 to 23, so every size must report ST_DATA_OVERFLOW while
// keeping its canaries.
TEST(FormatComplexPair, StaysWithinTheBound) {
    for (int size = 1; size < 24; ++size) {
        SCOPED_TRACE(size);
        CanaryBuffer buf(size);
        int st =
            format_complex_pair(buf.data(), buf.pos(), 6, 'f', 40, 'j', size, -1.25, -2.5, false);
        EXPECT_EQ(st, ST_DATA_OVERFLOW);
        EXPECT_TRUE(buf.canaries_intact());
    }
}

} // namespace
