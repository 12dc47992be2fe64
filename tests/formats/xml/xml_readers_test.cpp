// The readers, UTF-8 decoding and the attribute-list walks.
#include <gtest/gtest.h>

#include <string>

#include "formats/xml/xml_parser.h"
#include "tests/formats/xml/xml_harness.h"

namespace {

// units is the number of UTF-16 units written, and advance is the number of bytes consumed. Each
// failure consumes exactly one byte, so a reader can skip it and go on. An empty input consumes
// nothing.
TEST(XmlUtf8, DecodeOneCharacter) {
    const struct {
        std::string bytes;
        int units;
        uint16_t first, second;
        int32_t advance;
    } cases[] = {
        {"A", 1, 'A', 0, 1},
        {"\xC3\xA9", 1, 0xE9, 0, 2},
        {"\xE2\x82\xAC", 1, 0x20AC, 0, 3},
        {"\xF0\x9F\x98\x80", 2, 0xD83D, 0xDE00, 4},
        {"\xF4\x8F\xBF\xBF", 2, 0xDBFF, 0xDFFF, 4},
        {"", 0, 0, 0, 0},                 // end: nothing moves
        {"\xFF", 0, 0, 0, 1},             // invalid byte
        {"\xE2\x82", 0, 0, 0, 1},         // cut by the end
        {"\xC3(", 0, 0, 0, 1},            // bad continuation
        {"\xC0\x80", 0, 0, 0, 1},         // overlong NUL
        {"\xF4\x90\x80\x80", 0, 0, 0, 1}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        uint16_t out[2] = {0, 0};
        int32_t pos = 0;
        EXPECT_EQ(xml_utf8_decode(int32_t(c.bytes.size()), c.bytes.data(), &pos, out), c.units)
            << c.bytes;
        EXPECT_EQ(pos, c.advance) << c.bytes;
        if (c.units > 0) {
            EXPECT_EQ(out[0], c.first);
        }
        if (c.units > 1) {
            EXPECT_EQ(out[1], c.second);
        }
    }
    int32_t pos = 0;
    uint16_t out[2];
    // A length of -1 means NUL-terminated, so a leading NUL reads as the end of the text.
    EXPECT_EQ(xml_utf8_decode(-1, "\0A", &pos, out), 0); // NUL ends a NUL-terminated text
    EXPECT_EQ(pos, 0);
}

TEST(XmlUtf8, ReaderSkipsInvalidBytesAndGoesOn) {
    const std::string text = "\xFF\xFE<r>\xFFx</r>";
    XmlUtf8Source source{text.data(), int32_t(text.size()), 0};
    uint16_t out[16];
    int32_t count = -1;
    // The two leading bytes and the \xFF before x are dropped, which leaves the 8 units of
    // "<r>x</r>".
    EXPECT_EQ(xml_read_utf8(out, 16, &count, nullptr, &source), 0);
    EXPECT_EQ(xml_show(out, count), "<r>x</r>");
    EXPECT_EQ(xml_read_utf8(out, 16, &count, nullptr, &source), XML_END_OF_FILE);
    EXPECT_EQ(count, 0);

    XmlOptions o;
    o.utf8 = true;
    // xml_units widens each byte, so the harness encodes U+00FF and U+00FE as valid two-byte
    // sequences.
    EXPECT_EQ(xml_run(xml_units("\xFF\xFE<r/>"), o).code, 0);
}

TEST(XmlUtf8, ReaderWantsRoomForWholeCharacters) {
    const std::string text = "a\xF0\x9F\x98\x80";
    XmlUtf8Source source{text.data(), int32_t(text.size()), 0};
    uint16_t out[4];
    int32_t count = -1;
    // Room 2 minus the 'a' leaves 1 unit, but U+1F600 needs the pair D83D DE00, so the read stops
    // at count 1.
    EXPECT_EQ(xml_read_utf8(out, 2, &count, nullptr, &source), 0);
    EXPECT_EQ(count, 1); // the pair does not fit behind the 'a'
    EXPECT_EQ(xml_read_utf8(out, 1, &count, nullptr, &source), 0);
    EXPECT_EQ(count, 0); // no room: not the end of the text
    int32_t limit = 5;
    // The pair is read and the limit goes down by its 2 units, from 5 to 3. All 5 bytes are then
    // used, so room 0 reports the end.
    EXPECT_EQ(xml_read_utf8(out, 4, &count, &limit, &source), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(limit, 3);
    EXPECT_EQ(xml_read_utf8(out, 0, &count, nullptr, &source), XML_END_OF_FILE);

    // With length -1 the NUL ends the text, so "cd" is never read.
    XmlUtf8Source terminated{"ab\0cd", -1, 0};
    EXPECT_EQ(xml_read_utf8(out, 4, &count, nullptr, &terminated), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(xml_read_utf8(out, 4, &count, nullptr, &terminated), XML_END_OF_FILE);
}

TEST(XmlUtf16, ReaderCopiesUpToRoomAndLimit) {
    const uint16_t text[] = {'a', 'b', 'c', 'd', 'e'};
    XmlUtf16Source source{text, 5, 0};
    uint16_t out[8];
    int32_t count = -1;
    EXPECT_EQ(xml_read_utf16(out, 0, &count, nullptr, &source), 0);
    EXPECT_EQ(count, 0);
    int32_t limit = 2;
    // The limit caps the copy at 2 units and comes back reduced to 0.
    EXPECT_EQ(xml_read_utf16(out, 8, &count, &limit, &source), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(limit, 0);
    EXPECT_EQ(xml_read_utf16(out, 8, &count, nullptr, &source), 0);
    EXPECT_EQ(xml_show(out, count), "cde");
    EXPECT_EQ(xml_read_utf16(out, 8, &count, nullptr, &source), XML_END_OF_FILE);
    EXPECT_EQ(count, 0);
    // A position past the length, 9 of 5, also reports the end.
    XmlUtf16Source past{text, 5, 9};
    EXPECT_EQ(xml_read_utf16(out, 8, &count, nullptr, &past), XML_END_OF_FILE);
}

TEST(XmlUtf8, LengthOfUnits) {
    const uint16_t units[] = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 'b', 0xDC00};
    // The lone surrogates 0xD800 and 0xDC00 count 3 bytes each, while the pair counts 4, giving a
    // total of 17.
    EXPECT_EQ(xml_utf8_length(units, 8), 1 + 2 + 3 + 4 + 3 + 1 + 3);
}

// "x" = "", "p:y" = "1", "z" = "two"
const uint16_t kList[] = {'x', 0, 0, 'p', ':', 'y', 0, '1', 0, 'z', 0, 't', 'w', 'o', 0, 0};

TEST(XmlAttrs, EmptyValueHidesNothing) {
    // x's empty value is still its own NUL, so the count stays 3. Only the empty name after "two"
    // ends the list.
    EXPECT_EQ(xml_attr_count(kList), 3);
    EXPECT_EQ(xml_attr_count(nullptr), 0);
    const uint16_t none[] = {0};
    EXPECT_EQ(xml_attr_count(none), 0);
    ASSERT_NE(xml_attr_find(kList, "x", false), nullptr);
    EXPECT_EQ(*xml_attr_find(kList, "x", false), 0);
    EXPECT_EQ(xml_show(xml_attr_find(kList, "z", false), 3), "two");
    EXPECT_EQ(xml_attr_find(kList, "y", false), nullptr);
    // With the flag true, only the part after the prefix has to match, so "y" finds p:y.
    EXPECT_EQ(xml_show(xml_attr_find(kList, "y", true), 1), "1");
    EXPECT_EQ(xml_show(xml_attr_find(kList, "p:y", false), 1), "1");
    EXPECT_EQ(xml_attr_find(kList, "t", false), nullptr); // whole names only
    const uint16_t y[] = {'y'};
    EXPECT_EQ(xml_show(xml_attr_find16(kList, y, 1), 1), "1");
    const uint16_t zz[] = {'z', 'z'};
    EXPECT_EQ(xml_attr_find16(kList, zz, 2), nullptr);
    // Only the first n units of the name are compared, so zz with length 1 looks for "z".
    EXPECT_EQ(xml_attr_find16(kList, zz, 1) != nullptr, true);
    EXPECT_EQ(xml_attr_find16(nullptr, y, 1), nullptr);
    const uint16_t* cursor = kList;
    xml_attr_skip(&cursor);
    // Skipping moves past the name and its NUL, which leaves the cursor on x's empty value.
    EXPECT_EQ(cursor, kList + 2);
}

TEST(XmlAttrs, NameEqualsAndLength) {
    const uint16_t name[] = {'m', ':', 'r', 'o', 'w', 0};
    EXPECT_TRUE(xml_name_equals(name, "m:row", false));
    EXPECT_FALSE(xml_name_equals(name, "row", false));
    EXPECT_TRUE(xml_name_equals(name, "row", true));
    // The local part must match whole: "ro" is only a prefix of "row".
    EXPECT_FALSE(xml_name_equals(name, "ro", true));
    EXPECT_EQ(utf16_length(name), 5);
}

} // namespace
