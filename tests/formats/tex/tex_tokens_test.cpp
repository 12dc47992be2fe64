// The token reader and the code-point readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tex/tex_internal.h"

namespace {

// Holds one text for tex_next_token, read over a zeroed work area of the minimum size.
struct TokenReader {
    std::vector<int32_t> work = std::vector<int32_t>(kTexMinUnits, 0);
    std::string text;
    TexConverter conv{};

    explicit TokenReader(std::string t) : text(std::move(t)) {
        // Set in the body because members are built in declaration order, so by this point work
        // and text already own the storage that the converter points into.
        conv = TexConverter{work.data(), text.data(), utf8_next_codepoint, nullptr, nullptr, false};
        // The text's length goes into the work area's TEX_H_LENGTH slot before any read.
        work[TEX_H_LENGTH] = int32_t(text.size());
    }
    // The first token's code point, or minus its status.
    int32_t first() {
        int32_t token = 0;
        const int st = tex_next_token(&conv, &token);
        // Returning a status st as -st lets the case table mix code points with negated codes.
        return st ? -st : token;
    }
};

// Leading whitespace is skipped, \le and \leq give the same symbol, and a digit ends a control
// name. Names of 30 letters are looked up, while 31 letters fail as too large. Case counts, so
// \Alpha is known and \ALPHA is not.
TEST(TexTokens, NamesAndCharacters) {
    const struct {
        const char* text;
        int32_t token;
    } cases[] = {
        {"  \t\r\n x", 'x'},
        {"\\alpha", 0x03B1},
        {"\\,", 0xE05F},
        {"\\\\", 0xE01B},
        {"\\backslash", 0xE01A},
        {"\\le", 0x2264},
        {"\\leq", 0x2264},
        {"\\sb", '_'},
        {"\\{", 0xE018},
        {"\\alpha2", 0x03B1},
        {"\\abcdefghijklmnopqrstuvwxyzabcd", -TEX_UNKNOWN_CONTROL}, // 30 letters
        {"\\abcdefghijklmnopqrstuvwxyzabcde", -TEX_TOKEN_TOO_LARGE},
        {"\\Alpha", 0x0391},
        {"\\ALPHA", -TEX_UNKNOWN_CONTROL},
        {"\\", -TEX_TRAILING_BACKSLASH},
        {"   ", -TEX_END},
        {"\xEE\x80\x80", -TEX_INVALID_TOKEN}, // a literal U+E000
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenReader(c.text).first(), c.token) << c.text;
}

TEST(TexTokens, FirstRowGivesTheClass) {
    EXPECT_EQ(tex_symbol_class(0x25B3), 0); // \bigtriangleup, listed after \triangle
    // The name is passed as 13 int32 code points by reinterpreting a char32_t literal.
    EXPECT_EQ(tex_lookup_name(reinterpret_cast<const int32_t*>(U"bigtriangleup"), 13), 0x25B3);
    EXPECT_EQ(tex_symbol_class('|'), 4);
    EXPECT_EQ(tex_symbol_class('+'), 3);
    EXPECT_EQ(tex_symbol_class(0x2016), 5);
}

// Reading stops, returning 0, at a cut sequence, a stray continuation byte or a value above
// U+10FFFF. The code points before it are kept, and a NUL inside counted text is an ordinary code
// point.
TEST(TexReaders, Utf8) {
    const struct {
        std::string bytes;
        std::vector<int32_t> cps; // read until the reader returns 0
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x90\x80", {'a', 0xE9, 0x20AC, 0x1D400}},
        {"ab\xC3", {'a', 'b'}},                  // cut
        {"a\x80z", {'a'}},                       // stray continuation ends the text
        {"a\xF4\x90\x80\x80z", {'a'}},           // above U+10FFFF
        {"a\xE2\x82z", {'a'}},                   // cut inside
        {std::string("a\0b", 3), {'a', 0, 'b'}}, // counted text holds a NUL
    };
    for (const auto& c : cases) {
        std::vector<int32_t> got;
        int32_t pos = 0;
        int32_t cp = 0;
        while (utf8_next_codepoint(c.bytes.data(), int32_t(c.bytes.size()), &pos, &cp))
            got.push_back(cp);
        EXPECT_EQ(got, c.cps) << c.bytes;
    }
    const char terminated[] = "x\xCE\xB1";
    int32_t pos = 0;
    int32_t cp = 0;
    // A length of -1 reads up to the terminating NUL, so the third call returns 0.
    ASSERT_EQ(utf8_next_codepoint(terminated, -1, &pos, &cp), 1);
    ASSERT_EQ(utf8_next_codepoint(terminated, -1, &pos, &cp), 1);
    EXPECT_EQ(cp, 0x3B1);
    EXPECT_EQ(utf8_next_codepoint(terminated, -1, &pos, &cp), 0);
}

TEST(TexReaders, Utf16) {
    const std::u16string text = u"a\xD835\xDC00\xD800z\xDC00";
    std::vector<int32_t> got;
    int32_t pos = 0;
    int32_t cp = 0;
    while (utf16_next_codepoint(text.data(), int32_t(text.size()), &pos, &cp))
        got.push_back(cp);
    // A high surrogate not followed by a low one becomes U+FFFD, while a low surrogate standing
    // alone passes through unchanged.
    EXPECT_EQ(got, (std::vector<int32_t>{'a', 0x1D400, 0xFFFD, 'z', 0xDC00}));
    pos = 0;
    ASSERT_EQ(utf16_next_codepoint(u"q", -1, &pos, &cp), 1);
    EXPECT_EQ(utf16_next_codepoint(u"q", -1, &pos, &cp), 0);
}

TEST(TexReaders, UndecodableInputEndsTheText) {
    // The invalid byte ends the formula: "x+" is what is left.
    std::vector<int32_t> work(4096);
    TexConverter conv{};
    const std::string text = "x+\xFFy";
    EXPECT_EQ(tex_to_mathml(&conv, work.data(), text.data(), int32_t(text.size()),
                            utf8_next_codepoint, tex_emit_mathml, nullptr, 7, 4096),
              0);
    const char* out = nullptr;
    // The length pointer may be null when only the NUL-terminated text is wanted.
    ASSERT_EQ(tex_output_utf8(&conv, &out, nullptr), 0);
    EXPECT_STREQ(out, "<mrow><mi>x</mi><mo>+</mo><none/></mrow>");
}

TEST(TexErrors, Texts) {
    EXPECT_STREQ(tex_error_text(0), "OK");
    EXPECT_STREQ(tex_error_text(5), "Unknown control sequence");
    EXPECT_STREQ(tex_error_text(10), "Multiple \\over");
    EXPECT_STREQ(tex_error_text(35), "Not implemented");
    EXPECT_STREQ(tex_error_text(36), "???");
    EXPECT_STREQ(tex_error_text(-1), "???");
}

} // namespace
