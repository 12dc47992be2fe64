// The bounded text writer of the builtin face: its two modes at the edge of
// the room, and what a refused or cut write leaves for the writes after it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/builtin.h"

namespace {

constexpr int kBuffer = 16;

struct WriterCase {
    const char* name;
    BoundedText::Mode mode;
    int64_t cap;
    std::vector<std::string> writes;
    const char* text; // what the buffer holds afterwards
    bool full;
};

const WriterCase kWriterCases[] = {
    {"cut, exact fit", BoundedText::CUT, 5, {"hello"}, "hello", false},
    {"cut, one short", BoundedText::CUT, 4, {"hello"}, "hell", true},
    {"cut, zero room", BoundedText::CUT, 0, {"hello"}, "", true},
    {"cut, no room at all", BoundedText::CUT, -1, {"hello"}, "", true},
    {"cut, then more", BoundedText::CUT, 5, {"ab", "cdef", "x"}, "abcde", true},
    {"cut, empty writes", BoundedText::CUT, 0, {"", ""}, "", false},
    {"whole, exact fit", BoundedText::WHOLE, 5, {"hello"}, "hello", false},
    {"whole, one short", BoundedText::WHOLE, 4, {"hello"}, "", true},
    {"whole, zero room", BoundedText::WHOLE, 0, {"hello"}, "", true},
    {"whole, pieces to the end", BoundedText::WHOLE, 5, {"ab", "cde"}, "abcde", false},
    // A refused write ends the text: a later one that would fit is refused too.
    {"whole, nothing after a refusal", BoundedText::WHOLE, 5, {"ab", "cdef", "x"}, "ab", true},
};

TEST(BoundedText, ModesAtTheEdge) {
    for (const WriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        char buffer[kBuffer];
        std::string(kBuffer, '#').copy(buffer, kBuffer);
        BoundedText t{buffer, c.cap, c.mode};
        for (const std::string& w : c.writes)
            t.put(w.data(), int64_t(w.size()));
        EXPECT_EQ(std::string(buffer, size_t(t.pos)), c.text);
        EXPECT_EQ(t.full, c.full);
        // Nothing at or past the cap.
        for (int64_t k = std::max<int64_t>(c.cap, 0); k < kBuffer; ++k)
            EXPECT_EQ(buffer[k], '#') << k;
    }
}

struct NumberCase {
    BoundedText::Mode mode;
    int64_t cap;
    int64_t x;
    int base, min_digits;
    const char* text;
    bool full;
};

// A number is one write: the whole mode writes all its digits or none.
TEST(BoundedText, Numbers) {
    const NumberCase cases[] = {
        {BoundedText::CUT, 8, -45, 10, 1, "-45", false},
        {BoundedText::CUT, 8, 10, 16, 2, "0a", false},
        {BoundedText::CUT, 8, 255, 16, 2, "ff", false},
        {BoundedText::CUT, 8, 7, 10, 4, "0007", false},
        {BoundedText::CUT, 2, 12345, 10, 1, "12", true},
        {BoundedText::WHOLE, 5, 12345, 10, 1, "12345", false},
        {BoundedText::WHOLE, 4, 12345, 10, 1, "", true},
        {BoundedText::WHOLE, 3, 7, 10, 4, "", true},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[kBuffer] = {};
        BoundedText t{buffer, c.cap, c.mode};
        t.number(c.x, c.base, c.min_digits);
        EXPECT_EQ(std::string(buffer, size_t(t.pos)), c.text);
        EXPECT_EQ(t.full, c.full);
    }
    // The widest number there is fits its buffer.
    char wide[80];
    BoundedText t{wide, sizeof wide, BoundedText::WHOLE};
    t.number(INT64_MIN, 2);
    EXPECT_EQ(t.pos, 65);
    EXPECT_FALSE(t.full);
}

} // namespace
