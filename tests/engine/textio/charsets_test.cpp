// Character-set declarations, the code-page tables and the conversion to
// UTF-8, in place and out of place, through the "+convertcharset" hook.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textio/charsets.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The text of a source file and the code that charset_code_of_text should return for it.
struct DeclarationCase {
    const char* text;
    int code;
};

// The cases show the rules. Only the first two lines are searched, after an optional byte-order
// mark, with CR, LF or CRLF as line ends. The keyword must be lower case after '%' or '//'.
// Unknown or empty names give 308, while MacRoman gives 308 but macintosh and macosroman give 9. A
// string literal does not count.
TEST(Charsets, Declarations) {
    const DeclarationCase cases[] = {
        {"% charset=MacRoman\nx = 1;\n", 308},
        {"x = 1;\n%charset=macintosh\n", 9},
        {"x = 1;\ny = 2;\n% charset=macintosh\n", 0},
        {"% Charset=utf-8\n", 0},
        {"% charset=UTF-8\n", 3},
        {"// charset=iso-8859-1\n", 8},
        {"%\t charset=ISO-latin-1 rest\n", 8},
        {"\xef\xbb\xbf% charset=macosroman\n", 9},
        {"x = 1;\r% charset=macintosh\r", 9},
        {"x = 1;\r\n% charset=macintosh\r\n", 9},
        {"\r\r% charset=macintosh\n", 0},
        {"% charset=ascii\n", 3},
        {"% charset=usascii\n", 3},
        {"% charset=\n", 308},
        {"% charset=", 0}, // fewer than nine bytes left
        {"x = '% charset=macintosh';\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const Bytes b = bytes_of(c.text);
        EXPECT_EQ(charset_code_of_text(int(b.size()), b.data()), c.code) << c.text;
    }
}

// The source code, the input bytes and the UTF-8 expected from them.
struct ConvertCase {
    int code;
    Bytes in;
    Bytes out;
};

// Code 8 goes through CodePage1252Table, so 0x80 becomes U+20AC as three bytes. Code 6 reads
// 16-bit units low byte first, so ff db ff df is the pair 0xDBFF 0xDFFF, which is U+10FFFF. A lone
// surrogate or an odd trailing byte becomes U+FFFD.
TEST(Charsets, ConvertToUtf8) {
    const ConvertCase cases[] = {
        {8, {0x80}, {0xe2, 0x82, 0xac}},
        {8, {0x9f}, {0xc5, 0xb8}},
        {8, {0xc5}, {0xc3, 0x85}},
        {8, {0x81}, {0xef, 0x9c, 0x82}},
        {8, {0x41, 0x42}, {0x41, 0x42}},
        {9, {0x80}, {0xc3, 0x84}},
        {9, {0xdb}, {0xe2, 0x82, 0xac}},
        {2, {0xc1, 0x42}, {0x41, 0x42}},
        {3, {0x41, 0xff, 0x42}, {0x41, 0x00, 0x42}},
        {6, {0xff, 0xdb, 0xff, 0xdf}, {0xf4, 0x8f, 0xbf, 0xbf}},
        {4, {0xdb, 0xff, 0xdf, 0xff}, {0xf4, 0x8f, 0xbf, 0xbf}},
        {6, {0x00, 0xd8, 0x41, 0x00}, {0xef, 0xbf, 0xbd, 0x41}},
        {6, {0x41, 0x00, 0x42}, {0x41, 0xef, 0xbf, 0xbd}}, // odd count
        {1, {0x41}, {}},
    };
    for (const auto& c : cases) {
        Bytes src = c.in;
        int n = -1;
        // With a null output, the call only reports the length. The second call writes into a
        // buffer with exactly that much room plus sentinels.
        convert_charset(c.code, src.data(), int(src.size()), nullptr, &n);
        EXPECT_EQ(n, int(c.out.size())) << c.code;
        Bytes out(c.out.size() + 8, 0xee);
        convert_charset(c.code, src.data(), int(src.size()), out.data(), &n);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.out) << c.code;
        // The byte just past the reported length must still hold the 0xEE fill.
        EXPECT_EQ(out[size_t(n)], 0xee) << "nothing past the length";
    }
}

// Both tables are indexed by the byte minus 0x80. The five bytes listed map to U+F702, the same
// value that 0x81 produced in ConvertToUtf8.
TEST(Charsets, TablesAreTheCodePages) {
    EXPECT_EQ(CodePage1252Table[0], 0x20acu);
    EXPECT_EQ(CodePage1252Table[0x1f], 0x178u);
    for (int b : {0x81, 0x8d, 0x8f, 0x90, 0x9d})
        EXPECT_EQ(CodePage1252Table[b - 0x80], 0xf702u) << b;
    for (int b = 0xa0; b < 0x100; ++b)
        EXPECT_EQ(CodePage1252Table[b - 0x80], uint32_t(b)) << b;
    EXPECT_EQ(MacRomanTable[0], 0xc4u);
    EXPECT_EQ(MacRomanTable[0xdb - 0x80], 0x20acu);
    EXPECT_EQ(MacRomanTable[0xf0 - 0x80], 0xf8ffu);
    EXPECT_EQ(MacRomanTable[0xff - 0x80], 0x2c7u);
}

TEST(Charsets, SizeBounds) {
    EXPECT_EQ(charset_size_bound(10, 8, 3), 40);
    EXPECT_EQ(charset_size_bound(10, 3, 3), 10);
    EXPECT_EQ(charset_size_bound(11, 6, 3), 36);
    EXPECT_EQ(charset_size_bound(10, 3, 4), 32);
    EXPECT_EQ(charset_size_bound(11, 6, 2), 6);
    EXPECT_EQ(charset_size_bound(10, 8, 6), 20);
    EXPECT_EQ(charset_size_bound(11, 5, 8), 6);
}

TEST(Charsets, HookConvertsInPlace) {
    const std::string text = "% charset=iso-8859-1\nx = '\xe9\x80\x81';\n";
    const int n = int(text.size());
    // Out of place, for comparison.
    Bytes src = bytes_of(text);
    // Four bytes per input byte leaves room for the three-byte forms that this text produces.
    Bytes expected(size_t(4 * n));
    int m;
    convert_charset(8, src.data(), n, expected.data(), &m);
    expected.resize(size_t(m));

    std::vector<char> buffer(size_t(4 * n) + 16, 'z');
    std::memcpy(buffer.data(), text.data(), size_t(n));
    int count = n;
    // The hook converts within the buffer it is given. The 'z' past the stated capacity must
    // survive.
    ASSERT_EQ(convert_charset_hook(nullptr, buffer.data(), 4 * n, &count, 0), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + count), expected);
    EXPECT_EQ(buffer[size_t(4 * n)], 'z') << "nothing past the capacity";

    std::memcpy(buffer.data(), text.data(), size_t(n));
    count = n;
    // One byte less than four per input byte is refused with status 3, and the text and count are
    // left as they were.
    EXPECT_EQ(convert_charset_hook(nullptr, buffer.data(), 4 * n - 1, &count, 0), 3);
    EXPECT_EQ(count, n);
    EXPECT_EQ(std::string(buffer.data(), size_t(n)), text);
}

TEST(Charsets, HookLeavesUtf8AndUnknown) {
    // A UTF-8 or ASCII declaration, or none at all, returns 0 and leaves even invalid bytes
    // untouched.
    for (const char* t : {"% charset=utf-8\n\xff\xfe", "% charset=ascii\n\xc0", "x\xff"}) {
        std::string text = t;
        std::vector<char> buffer(text.begin(), text.end());
        int count = int(buffer.size());
        EXPECT_EQ(convert_charset_hook(nullptr, buffer.data(), count, &count, 0), 0);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), text);
    }
    std::string text = "% charset=koi8\n";
    int count = int(text.size());
    // An unknown name gives 308, the same code that charset_code_of_text returns for unknown
    // names.
    EXPECT_EQ(convert_charset_hook(nullptr, text.data(), 100, &count, 0), 308);
}

} // namespace
