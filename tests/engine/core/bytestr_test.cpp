// Byte-string helpers: bounded copies and appends, name comparison, and the
// padding bound.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/bytestr.h"
#include "tests/engine/textio/canary_buffer.h"

namespace {

// The first argument is a count, or -1 to copy up to the terminator. A terminator is written only
// when fewer than size bytes are copied, and nothing past it: "abc" into 6 leaves dst[4] as '#'.
// Eight source bytes into 6 copy exactly 6, unterminated; size 0 writes nothing.
TEST(TextCopyBounded, TerminatesOnlyWhenShorterThanSize) {
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    text_copy_bounded(-1, "abc", dst, 6);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(dst[4], '#');

    std::memset(dst, '#', sizeof dst);
    text_copy_bounded(-1, "abcdefgh", dst, 6);
    EXPECT_EQ(std::string(dst, 8), "abcdef##") << "a full copy is not terminated";

    std::memset(dst, '#', sizeof dst);
    text_copy_bounded(2, "abcdef", dst, 6);
    EXPECT_EQ(std::string(dst, 4), std::string("ab\0#", 4));

    std::memset(dst, '#', sizeof dst);
    text_copy_bounded(3, "abcdef", dst, 0);
    EXPECT_EQ(dst[0], '#');
}

TEST(TextCopyBounded, OverlapInEitherDirection) {
    char up[16] = "0123456789";
    // Copies "012345" three bytes higher and terminates at index 9, so the source must be read
    // before it is overwritten; the copy below goes the other way.
    text_copy_bounded(6, up, up + 3, 10);
    EXPECT_STREQ(up, "012012345");

    char down[16] = "0123456789";
    text_copy_bounded(-1, down + 3, down, 10);
    EXPECT_STREQ(down, "3456789");
}

struct NamesCase {
    int len1;
    const char* s1;
    const char* s2;
    int len2;
    bool ignore_case;
    bool equal;
};

// A length of -1 means up to the terminator; a given length compares only that prefix, so "abcd"
// cut to 3 equals "abc". Ignoring case folds letters only: '[' and '{' also differ by 32 but stay
// unequal.
const NamesCase kNames[] = {
    {3, "Abc", "abc", -1, true, true},      {3, "Abc", "abc", -1, false, false},
    {3, "abcd", "abc", -1, false, true},    {-1, "abc", "abcd", 3, false, true},
    {-1, "abc", "abcd", -1, false, false},  {-1, "ab", "abc", 3, false, false},
    {3, "abc", "abcd", 4, false, false},    {3, "abc", "abc", 4, false, false},
    {0, "x", "", -1, false, true},          {-1, "A_1[", "a_1{", -1, true, false},
    {-1, "MIXED", "mixed", -1, true, true},
};

TEST(NamesEqual, LengthsAndCase) {
    for (const NamesCase& c : kNames) {
        SCOPED_TRACE(std::string(c.s1) + " / " + c.s2);
        EXPECT_EQ(names_equal(c.len1, c.s1, c.s2, c.len2, c.ignore_case), c.equal);
    }
}

// Different explicit lengths are unequal before either pointer is read, so nulls are accepted
// here.
TEST(NamesEqual, DifferentGivenLengthsReadNothing) {
    EXPECT_FALSE(names_equal(3, nullptr, nullptr, 4, false));
}

TEST(TextLength, CountsToTheTerminator) {
    EXPECT_EQ(text_length(""), 0);
    EXPECT_EQ(text_length("abc"), 3);
}

// In a 6-byte buffer holding "ab", only 3 more bytes fit, leaving the last byte free; the text
// version returns where the unwritten rest starts, the byte version the count written, embedded
// NULs included.
TEST(BufAppend, KeepsOneByteFree) {
    CanaryBuffer buf(6, "ab");
    const char* rest = buf_append_text("cdefg", buf.pos(), buf.size(), buf.data());
    EXPECT_STREQ(rest, "fg");
    EXPECT_EQ(buf.all(), "abcde");

    CanaryBuffer bytes(6, "ab");
    EXPECT_EQ(buf_append_bytes(5, bytes.pos(), bytes.data(), "c\0efg", bytes.size()), 3);
    EXPECT_EQ(bytes.all(), std::string("abc\0e", 5));
    EXPECT_TRUE(bytes.canaries_intact());

    CanaryBuffer whole(16);
    // When all of it fits, the returned pointer is at the source's terminator.
    EXPECT_EQ(*buf_append_text("xyz", whole.pos(), whole.size(), whole.data()), 0);
    EXPECT_EQ(whole.all(), "xyz");
}

// The i-th copy is written while pos + i < size, so a fill takes at most half
// the room left; a fill that fits in that half is never cut.
TEST(BufAppendRepeat, PaddingBound) {
    struct Case {
        int start, count, size, written;
    } cases[] = {{0, 100, 10, 5}, {4, 100, 10, 3}, {0, 5, 10, 5}, {0, 6, 10, 5},
                 {9, 4, 10, 1},   {10, 4, 10, 0},  {0, 0, 10, 0}, {0, -3, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.count));
        CanaryBuffer buf(c.size, std::string(size_t(c.start), 'a'));
        EXPECT_EQ(buf_append_repeat(buf.pos(), c.count, buf.data(), ' ', buf.size()), c.written);
        EXPECT_EQ(buf.written(), std::string(size_t(c.written), ' '));
        EXPECT_TRUE(buf.canaries_intact());

        // The 16-bit version takes the position by pointer and advances it by the same count;
        // units past it keep 0xBEEF.
        uint16_t units[48];
        for (uint16_t& u : units)
            u = 0xBEEF;
        int pos = c.start;
        buf_append_repeat16(&pos, c.count, units, 0x20, c.size);
        EXPECT_EQ(pos, c.start + c.written);
        for (int i = c.start; i < 48; ++i) {
            EXPECT_EQ(units[i], i < pos ? 0x20 : 0xBEEF) << i;
        }
    }
}

TEST(BufAppendRepeat, HugeCountStopsAtTheBound) {
    CanaryBuffer buf(40);
    // A count of 2^40 still writes only 20, half of 40, and leaves the canaries untouched.
    EXPECT_EQ(buf_append_repeat(buf.pos(), int64_t(1) << 40, buf.data(), '0', buf.size()), 20);
    EXPECT_TRUE(buf.canaries_intact());
}

} // namespace
