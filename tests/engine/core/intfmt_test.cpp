// The integer formatters: digits, signs and prefixes, padding, and the room
// rules with canaries past the bound.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/base/status.h"
#include "engine/core/numfmt.h"
#include "tests/engine/textio/canary_buffer.h"

namespace {

using Call = std::function<int(char* dst, int* pos, int size)>;

struct IntCase {
    const char* name;
    Call call;
    const char* expected;
};

const std::string k63Zeros(63, '0');

const IntCase kCases[] = {
    {"decimal",
     [](char* d, int* p, int s) { return format_int_decimal(d, p, 42, false, {}, 1, s); }, "42"},
    {"decimal INT32_MIN",
     [](char* d, int* p, int s) {
         // The signed formatters take the value's bit pattern as an unsigned word plus a flag;
         // with the flag false, 0x80000000 reads back as -2147483648.
         return format_int_decimal(d, p, uint32_t(INT32_MIN), false, {}, 1, s);
     },
     "-2147483648"},
    {"decimal uint32 max",
     [](char* d, int* p, int s) { return format_int_decimal(d, p, UINT32_MAX, true, {}, 1, s); },
     "4294967295"},
    {"decimal plus, width 5",
     [](char* d, int* p, int s) {
         // "+7" is two characters, so width 5 pads it on the left with three spaces.
         return format_int_decimal(d, p, 7, false, {.width = 5, .plus = true}, 1, s);
     },
     "   +7"},
    {"decimal space, left, width 5",
     [](char* d, int* p, int s) {
         return format_int_decimal(d, p, 7, false, {.width = 5, .left = true, .space = true}, 1, s);
     },
     " 7   "},
    {"decimal plus on an unsigned value",
     [](char* d, int* p, int s) { return format_int_decimal(d, p, 7, true, {.plus = true}, 1, s); },
     "+7"},
    {"decimal minimum digits",
     [](char* d, int* p, int s) {
         // Four minimum digits turn 42 into 0042; the sign makes five characters and width 7 adds
         // two spaces in front.
         return format_int_decimal(d, p, uint32_t(-42), false, {.width = 7}, 4, s);
     },
     "  -0042"},
    {"decimal minimum 0 with 0",
     [](char* d, int* p, int s) { return format_int_decimal(d, p, 0, false, {}, 0, s); }, ""},
    {"decimal minimum 0 with 0 and plus",
     [](char* d, int* p, int s) {
         // With zero minimum digits the value 0 gives no digits at all, so only the sign is left.
         return format_int_decimal(d, p, 0, false, {.plus = true}, 0, s);
     },
     "+"},
    {"int64 INT64_MIN",
     [](char* d, int* p, int s) {
         return format_int64_decimal(d, p, uint64_t(INT64_MIN), false, {}, 1, s);
     },
     "-9223372036854775808"},
    {"int64 uint64 max",
     [](char* d, int* p, int s) { return format_int64_decimal(d, p, UINT64_MAX, true, {}, 1, s); },
     "18446744073709551615"},
    {"hex alternate, width 6",
     [](char* d, int* p, int s) {
         // The alternate form adds "0x" to give "0xab", four characters, which width 6 pads with
         // two spaces.
         return format_int_hex(d, p, 0xab, 1, {.width = 6, .alternate = true}, s);
     },
     "  0xab"},
    {"hex alternate of 0",
     [](char* d, int* p, int s) {
         // The alternate form of 0 gets no prefix, so only "0" is written, padded to width 6.
         return format_int_hex(d, p, 0, 1, {.width = 6, .alternate = true}, s);
     },
     "     0"},
    {"hex capital, minimum digits",
     [](char* d, int* p, int s) { return format_int_hex(d, p, 0xab, 4, {.capital = true}, s); },
     "00AB"},
    {"hex full 32 bits",
     [](char* d, int* p, int s) { return format_int_hex(d, p, 0xffffffffu, 1, {}, s); },
     "ffffffff"},
    {"hex64 left, width 20",
     [](char* d, int* p, int s) {
         // "0x123456789abcdef0" is 18 characters; left alignment puts the two spaces of width 20
         // after it.
         return format_int64_hex(d, p, 0x123456789abcdef0u, 1,
                                 {.width = 20, .left = true, .alternate = true}, s);
     },
     "0x123456789abcdef0  "},
    {"octal 2^31",
     [](char* d, int* p, int s) { return format_int_octal(d, p, 0x80000000u, 1, {}, s); },
     "20000000000"},
    {"octal alternate",
     [](char* d, int* p, int s) { return format_int_octal(d, p, 8, 1, {.alternate = true}, s); },
     "010"},
    {"octal alternate of 0",
     [](char* d, int* p, int s) { return format_int_octal(d, p, 0, 1, {.alternate = true}, s); },
     "0"},
    {"octal alternate within minimum digits",
     [](char* d, int* p, int s) { return format_int_octal(d, p, 8, 5, {.alternate = true}, s); },
     "00010"},
    {"octal64 full 64 bits",
     [](char* d, int* p, int s) { return format_int64_octal(d, p, UINT64_MAX, 1, {}, s); },
     "1777777777777777777777"},
    {"binary 2^63",
     [](char* d, int* p, int s) { return format_int64_binary(d, p, uint64_t(1) << 63, 0, s); },
     nullptr},
    {"binary 0, width 3", [](char* d, int* p, int s) { return format_int64_binary(d, p, 0, 3, s); },
     "  0"},
    {"binary 5, width 6", [](char* d, int* p, int s) { return format_int64_binary(d, p, 5, 6, s); },
     " 0b101"},
};

// Each case writes into an 80-byte canary buffer and must return ST_OK with exactly the expected
// text. A null expected text stands for "0b1" and 63 zeros, 66 characters in all.
TEST(IntegerFormatters, GoldenTexts) {
    for (const IntCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CanaryBuffer buf(80);
        // The formatter writes at *pos and moves pos on, and written() gives back the text that
        // ended up in the buffer.
        EXPECT_EQ(c.call(buf.data(), buf.pos(), buf.size()), ST_OK);
        std::string expected = c.expected ? c.expected : "0b1" + k63Zeros;
        EXPECT_EQ(buf.written(), expected);
        // The canaries sit past the 80 bytes, so a write beyond the bound shows up here even when
        // the text matches.
        EXPECT_TRUE(buf.canaries_intact());
    }
}

struct RoomCase {
    const char* name;
    Call call;
    int size;
    const char* expected;
    int status;
};

// The number is written whole, keeping one byte free, or not at all; the
// padding takes at most half of the room left.
const RoomCase kRoom[] = {
    {"decimal that just fits",
     [](char* d, int* p, int s) {
         // "-1234" is five bytes, and one byte must stay free, so it needs six. Size 6 fits; size
         // 5, below, fails and writes nothing.
         return format_int_decimal(d, p, uint32_t(-1234), false, {}, 1, s);
     },
     6, "-1234", ST_OK},
    {"decimal one byte short",
     [](char* d, int* p, int s) {
         return format_int_decimal(d, p, uint32_t(-1234), false, {}, 1, s);
     },
     5, "", ST_DATA_OVERFLOW},
    {"huge minimum digits",
     [](char* d, int* p, int s) { return format_int64_decimal(d, p, 5, false, {}, 2000000000, s); },
     40, "", ST_DATA_OVERFLOW},
    {"huge width",
     [](char* d, int* p, int s) {
         // The single digit fits, but a width of two billion cannot. Only part of the padding is
         // written, four spaces here, and the call still reports ST_DATA_OVERFLOW.
         return format_int_decimal(d, p, 5, false, {.width = 2000000000}, 1, s);
     },
     8, "    5", ST_DATA_OVERFLOW},
    {"huge width, left",
     [](char* d, int* p, int s) {
         return format_int_decimal(d, p, 5, false, {.width = 2000000000, .left = true}, 1, s);
     },
     8, "5    ", ST_DATA_OVERFLOW},
    {"hex prefix and digits",
     [](char* d, int* p, int s) {
         // "0x" plus 30 digits is 32 characters, which needs 33 bytes with the free byte, so a
         // size of 32 fails before any byte is written.
         return format_int64_hex(d, p, UINT64_MAX, 30, {.alternate = true}, s);
     },
     32, "", ST_DATA_OVERFLOW},
    {"binary", [](char* d, int* p, int s) { return format_int64_binary(d, p, UINT64_MAX, 0, s); },
     66, "", ST_DATA_OVERFLOW},
    {"no room at all", [](char* d, int* p, int s) { return format_int64_octal(d, p, 1, 1, {}, s); },
     0, "", ST_DATA_OVERFLOW},
};

// Each buffer is exactly the case's size. The check covers the status, the partial or empty text,
// and canaries past the bound that must not change, even for size 0.
TEST(IntegerFormatters, StayWithinTheBound) {
    for (const RoomCase& c : kRoom) {
        SCOPED_TRACE(c.name);
        CanaryBuffer buf(c.size);
        EXPECT_EQ(c.call(buf.data(), buf.pos(), buf.size()), c.status);
        EXPECT_EQ(buf.written(), c.expected);
        EXPECT_TRUE(buf.canaries_intact());
    }
}

} // namespace
