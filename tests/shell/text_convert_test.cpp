// The UTF-8 conversions: the engine's codec both ways, stray and cut bytes
// dropped, characters beyond U+FFFF as surrogate pairs.
#include <gtest/gtest.h>

#include <string>

#include "shell/text_convert.h"

namespace {

// One character sequence in both forms: UTF-16 code units and the UTF-8 bytes expected for them.
struct Case {
    const char* label;
    std::u16string units;
    std::string bytes;
};

QString from_units(const std::u16string& units) {
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

TEST(TextConvert, RoundTripsBothWays) {
    const Case cases[] = {
        {"ascii", u"Az", "Az"},
        {"two and three bytes", {u'A', 0xE9, 0x20AC}, "\x41\xC3\xA9\xE2\x82\xAC"},
        {"edges of each width",
         {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF},
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"beyond the 16 bits", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"empty", u"", ""},
    };
    for (const Case& c : cases) {
        const QString text = from_units(c.units);
        // Starts at -1 so the test can tell that cstring_to_utf8 wrote the byte count.
        int length = -1;
        EXPECT_EQ(cstring_to_utf8(text, &length), c.bytes) << c.label;
        EXPECT_EQ(length, int(c.bytes.size())) << c.label;
        // Must count the same bytes without making them.
        EXPECT_EQ(utf8_length_of_wide(text), int(c.bytes.size())) << c.label;
        EXPECT_EQ(utf8_to_cstring(c.bytes.data(), int(c.bytes.size())), text) << c.label;
    }
}

TEST(TextConvert, BytesThatStartNoWholeSequenceAreDropped) {
    const Case cases[] = {
        {"stray continuation", u"AB", "\x41\x80\x42"},
        {"cut three-byte sequence", u"A", "\x41\xE2\x82"},
        {"lead before an ascii byte", u"AB", "\x41\xC3\x42"},
        {"overlong form", u"AB", "\x41\xC0\x80\x42"},
        {"a NUL ends the text", u"A", std::string("A\0B", 3)},
        {"an encoded surrogate", u"AB", "\x41\xED\xA0\x80\x42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_to_cstring(c.bytes.data(), int(c.bytes.size())), from_units(c.units))
            << c.label;
    // The call with no length reads up to the string's terminating NUL.
    EXPECT_EQ(utf8_to_cstring("h\xC3\xA9"), QStringLiteral("h\u00e9"));
}

TEST(TextConvert, SurrogatesWithoutTheirPairAreDropped) {
    for (const std::u16string& units :
         {std::u16string{u'a', 0xD800, u'b'}, std::u16string{u'a', 0xDC00, u'b'},
          std::u16string{u'a', 0xDE00, 0xD83D, u'b'}}) {
        const QString text = from_units(units);
        EXPECT_EQ(cstring_to_utf8(text), "ab");
        EXPECT_EQ(utf8_length_of_wide(text), 2);
    }
}

TEST(TextConvert, WholePrefixCutsBetweenCharacters) {
    const std::string text = "h\xC3\xA9llo\xF0\x9F\x98\x80";
    const struct {
        int limit;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {6, 6}, {7, 6}, {9, 6}, {10, 10}, {60, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(utf8_whole_prefix(text.data(), int(text.size()), c.limit), c.expected)
            << "limit " << c.limit;
}

} // namespace
