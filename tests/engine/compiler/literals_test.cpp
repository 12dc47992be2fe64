// Literals and the code words they compile to: every numeric notation,
// integer-class literals, nop alignment counted from the unit's start,
// string escapes and character decoding, inline data and verbatim text, and
// each instruction written at exactly the room it needs.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/code/opcodes.h"
#include "engine/compiler/literals.h"
#include "engine/core/utf8.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Words = std::vector<CodeWord>;
// Written behind the room before each call; they must be unchanged afterwards to show that nothing
// was written past the room.
constexpr int kCanaryWords = 8;
constexpr CodeWord kCanaryWord = CodeWord(0x5a5a);

// a is taken by value, so the result is a new vector and the caller's left operand is untouched.
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The eight bytes of x spread over four words, the form of a double operand in a real push.
Words dbl(double x) {
    Words w(4);
    code_write<double>(w.data(), x);
    return w;
}

// A double literal compiled at position 0 of its unit: three nops first.
Words real_at0(int opcode, double x) {
    // At position 0 the opcode lands on word 3 and the operand on word 4, a multiple of four, so
    // three nops come first.
    return Words{OP_NOP, OP_NOP, OP_NOP, CodeWord(opcode)} + dbl(x);
}

Words bytes_words(const std::string& s) {
    // Two bytes per word, rounded up: "abc" takes two words and the spare byte of the last stays
    // 0. An empty string gives no words and skips memcpy.
    Words w((s.size() + 1) / 2, 0);
    if (!s.empty()) std::memcpy(w.data(), s.data(), s.size());
    return w;
}

using LiteralFn = int (*)(const EngineContext* ctx, const char* text, int length, int* pos,
                          CodeWord* unit, int64_t room, int64_t* code_pos);

// Drops the context so the lexers that take none share the signature of the string lexer.
int numeric(const EngineContext*, const char* t, int n, int* p, CodeWord* u, int64_t r,
            int64_t* c) {
    return lex_numeric_literal(t, n, p, u, r, c);
}
int inline_data(const EngineContext*, const char* t, int n, int* p, CodeWord* u, int64_t r,
                int64_t* c) {
    return lex_inline_data(t, n, p, u, r, c);
}

struct Compiled {
    // -1 until a call sets it, so a compile that never ran cannot look like success.
    int status = -1;
    int consumed = 0;
    Words words;          // the words from the start position to the new code position
    int64_t code_pos = 0; // after the call
    bool canaries = true; // nothing written at or past the room
};

// Compiles the literal at the start of text into a unit of `room` words with
// canary words behind it, starting at word `at`.
Compiled compile(LiteralFn fn, const std::string& text, const EngineContext* ctx = nullptr,
                 int64_t room = 200, int64_t at = 0) {
    // The unit holds room words and then the canaries, and the lexer is told only of room.
    Words unit(size_t(room + kCanaryWords), kCanaryWord);
    Compiled c;
    // code_pos starts at `at`, and the lexer advances it by what it appends.
    c.code_pos = at;
    c.status = fn(ctx, text.data(), int(text.size()), &c.consumed, unit.data(), room, &c.code_pos);
    // std::max keeps the range valid when code_pos has not moved past at, giving no words.
    c.words.assign(unit.begin() + at, unit.begin() + std::max(at, c.code_pos));
    for (int64_t i = room; i < room + kCanaryWords; ++i)
        c.canaries = c.canaries && unit[size_t(i)] == kCanaryWord;
    return c;
}

struct LiteralCase {
    const char* text;
    int consumed;
    Words words;
};

void expect_cases(LiteralFn fn, const std::vector<LiteralCase>& cases,
                  const EngineContext* ctx = nullptr) {
    // Each case is compiled at word 0 with 200 words of room and must succeed, consume the given
    // count of characters and write exactly the given words.
    for (const auto& c : cases) {
        const Compiled got = compile(fn, c.text, ctx);
        EXPECT_EQ(got.status, 0) << c.text;
        EXPECT_EQ(got.consumed, c.consumed) << c.text;
        EXPECT_EQ(got.words, c.words) << c.text;
    }
}

struct ErrorCase {
    const char* text;
    int status;
    int pos; // where the problem was found
};

void expect_errors(LiteralFn fn, const std::vector<ErrorCase>& cases) {
    // consumed holds the position where the lexer stopped, and code_pos must stay 0: a failed
    // literal appends nothing.
    for (const auto& c : cases) {
        const Compiled got = compile(fn, c.text);
        EXPECT_EQ(got.status, c.status) << c.text;
        EXPECT_EQ(got.consumed, c.pos) << c.text;
        EXPECT_EQ(got.code_pos, 0) << c.text;
    }
}

// The literal compiled at word `at` fits in exactly the words it needs; one
// word less gives 6 and appends nothing; neither writes past the room.
void expect_exact_room(LiteralFn fn, const std::string& text, int64_t at) {
    // The first compile, with ample room, finds where the code ends; room counts from the unit's
    // start, so a room of big.code_pos leaves no spare word. For "2.5" at 1, two nops, the opcode
    // and four operand words end at 8, so room 8 fits and room 7 fails.
    const Compiled big = compile(fn, text, nullptr, 200, at);
    ASSERT_EQ(big.status, 0) << text;
    const Compiled fits = compile(fn, text, nullptr, big.code_pos, at);
    EXPECT_EQ(fits.status, 0) << text << " at " << at;
    EXPECT_EQ(fits.words, big.words) << text << " at " << at;
    EXPECT_TRUE(fits.canaries) << text << " at " << at;
    const Compiled short_by_one = compile(fn, text, nullptr, big.code_pos - 1, at);
    EXPECT_EQ(short_by_one.status, ST_CODE_OVERFLOW) << text << " at " << at;
    EXPECT_EQ(short_by_one.code_pos, at) << text << " at " << at;
    EXPECT_TRUE(short_by_one.canaries) << text << " at " << at;
}

// ---------------------------------------------------------------------------
// Numbers.

TEST(NumericLiteral, CodeOfEveryNotation) {
    // two53 is 2^53, above which doubles no longer hold every integer. 2^53 + 1, in decimal or as
    // 0x20000000000001, lies midway and rounds to the even 2^53, while 2^53 + 3 rounds to 2^53 +
    // 4. The two long literals are all one bits, 69 in hex and 72 in octal, rounding up to 2^69
    // and 2^72.
    const double two53 = 9007199254740992.0;
    expect_cases(numeric,
                 {
                     {"0", 1, {OP_PUSH0}},
                     {"0.0", 3, {OP_PUSH0}},
                     {"0i", 2, {OP_PUSH0}},
                     {"1", 1, {OP_PUSH1}},
                     {"1.0", 3, {OP_PUSH1}},
                     {"1i", 2, {OP_PUSHJ}},
                     {"1j", 2, {OP_PUSHJ}},
                     {"2", 1, {OP_PUSHREALINT, 2}},
                     {"2i", 2, {OP_PUSHINTIMAG, 2}},
                     {"32767", 5, {OP_PUSHREALINT, 32767}},
                     {"32768", 5, real_at0(OP_PUSHREAL, 32768)},
                     {"2.0", 3, real_at0(OP_PUSHREAL, 2.0)},
                     {"2.5i", 4, real_at0(OP_PUSHIMAG, 2.5)},
                     {".5", 2, real_at0(OP_PUSHREAL, 0.5)},
                     {"017", 3, {OP_PUSHREALINT, 15}},
                     {"08", 1, {OP_PUSH0}}, // 8 is no octal digit: the literal ends after the 0
                     {"0x1F", 4, {OP_PUSHREALINT, 31}},
                     {"0xffff", 6, real_at0(OP_PUSHREAL, 65535)},
                     {"0X1F", 1, {OP_PUSH0}}, // only a lower-case x marks a base
                     {"0b101", 5, {OP_PUSHREALINT, 5}},
                     {"0b2", 1, {OP_PUSH0}},
                     {"1e", 2, {OP_PUSH1}},
                     {"1e+", 3, {OP_PUSH1}},
                     {"1e3", 3, {OP_PUSHREALINT, 1000}},
                     {"1E+2", 4, {OP_PUSHREALINT, 100}},
                     {"5e-1", 4, real_at0(OP_PUSHREAL, 0.5)},
                     {"1.5e1", 5, real_at0(OP_PUSHREAL, 15)},
                     {"1.e1", 4, real_at0(OP_PUSHREAL, 10)},
                     {"2./x", 1, {OP_PUSHREALINT, 2}},
                     {"2.*x", 1, {OP_PUSHREALINT, 2}},
                     {"2.\\x", 1, {OP_PUSHREALINT, 2}},
                     {"2.^x", 1, {OP_PUSHREALINT, 2}},
                     {"2.'", 2, real_at0(OP_PUSHREAL, 2.0)}, // then the transpose of 2
                     {"2single", 7, real_at0(OP_PUSHSINGLEREAL, 2)},
                     {"0single", 7, real_at0(OP_PUSHSINGLEREAL, 0)},
                     {"2isingle", 8, real_at0(OP_PUSHSINGLEIMAG, 2)},
                     {"5int", 2, {OP_PUSHINTIMAG, 5}}, // "int" ends the text: no integer class
                     {"0.1", 3, real_at0(OP_PUSHREAL, 0.1)},
                     {"0.0001e310", 10, real_at0(OP_PUSHREAL, 1e306)},
                     {"1e400", 5, real_at0(OP_PUSHREAL, std::numeric_limits<double>::infinity())},
                     {"1000e-310", 9, real_at0(OP_PUSHREAL, 1e-307)},
                     {"1e-400", 6, {OP_PUSH0}},
                     {"3.14159265358979323846", 22, real_at0(OP_PUSHREAL, M_PI)},
                     {"9007199254740993", 16, real_at0(OP_PUSHREAL, two53)}, // a tie: to even
                     {"0x20000000000001", 16, real_at0(OP_PUSHREAL, two53)},
                     {"0x20000000000003", 16, real_at0(OP_PUSHREAL, two53 + 4)},
                     {"0x1fffffffffffffffff", 20, real_at0(OP_PUSHREAL, std::ldexp(1.0, 69))},
                     {"0777777777777777777777777", 25, real_at0(OP_PUSHREAL, 4.722366482869645e21)},
                 });
}

TEST(NumericLiteral, DoubleOperandAlignsToTheUnitStartAtEveryPosition) {
    for (int64_t at = 0; at < 8; ++at) {
        const Compiled c = compile(numeric, "2.5", nullptr, 200, at);
        ASSERT_EQ(c.status, 0) << at;
        // For at 0, 1, 2 and 3 the pad is 3, 2, 1 and 0 nops, and at 5 it is 2 again, so in each
        // case the operand after the opcode starts on a multiple of four words.
        const int pad = int((3 - at % 4) % 4);
        ASSERT_EQ(c.words.size(), size_t(pad + 5)) << at;
        for (int i = 0; i < pad; ++i)
            EXPECT_EQ(c.words[size_t(i)], OP_NOP) << at;
        EXPECT_EQ(c.words[size_t(pad)], OP_PUSHREAL) << at;
        EXPECT_EQ((at + pad + 1) % 4, 0) << "operand on a multiple of four words";
        EXPECT_EQ(code_read<double>(&c.words[size_t(pad + 1)]), 2.5) << at;
    }
}

TEST(NumericLiteral, ExactRoom) {
    // These positions need three, two and no nops; "7" takes one operand word, "0" only its
    // opcode, and 70000int32 the long form.
    for (int64_t at : {0, 1, 3})
        expect_exact_room(numeric, "2.5", at);
    expect_exact_room(numeric, "7", 5);
    expect_exact_room(numeric, "0", 2);
    expect_exact_room(numeric, "70000int32", 1);
}

TEST(IntegerClassLiteral, ShortAndLongForms) {
    // w32 and w64 lay an operand over two and four words.
    auto w32 = [](uint32_t v) {
        Words w(2);
        code_write<uint32_t>(w.data(), v);
        return w;
    };
    auto w64 = [](uint64_t v) {
        Words w(4);
        code_write<uint64_t>(w.data(), v);
        return w;
    };
    // A 32- or 64-bit value takes one word when that word, read as signed, gives it back in the
    // class's width: 0xffffffff as uint32 is -1 and fits, 32768 and 0x80000000 do not, and
    // 0xffffffff as int64 is positive and needs the four-word form. The 8- and 16-bit cases here
    // take one word, and text after the class name is not consumed.
    expect_cases(numeric, {
                              {"12int8", 6, {OP_PUSHINT8, 12}},
                              {"300int8", 7, {OP_PUSHINT8, 300}}, // wrapped to 44 when run
                              {"12uint8", 7, {OP_PUSHUINT8, 12}},
                              {"0xffuint16", 10, {OP_PUSHUINT16, 255}},
                              {"0xffffint16", 11, {OP_PUSHINT16, -1}},
                              {"0b101int32", 10, {OP_PUSHINT32, 5}},
                              {"017uint64", 9, {OP_PUSHUINT64, 15}},
                              {"32767int32", 10, {OP_PUSHINT32, 32767}},
                              {"32768int32", 10, Words{OP_PUSHINT32LONG} + w32(32768)},
                              {"70000int32", 10, Words{OP_PUSHINT32LONG} + w32(70000)},
                              {"0xffffffffuint32", 16, {OP_PUSHUINT32, -1}},
                              {"0x80000000uint32", 16, Words{OP_PUSHUINT32LONG} + w32(0x80000000u)},
                              {"0xffffffffffffffffuint64", 24, {OP_PUSHUINT64, -1}},
                              {"0xffffffffint64", 15, Words{OP_PUSHINT64LONG} + w64(0xffffffffu)},
                              {"0x8000000000000000int64", 23,
                               Words{OP_PUSHINT64LONG} + w64(0x8000000000000000u)},
                              {"18446744073709551617uint64", 26, {OP_PUSHUINT64, 1}}, // modulo 2^64
                              {"5int8+1", 5, {OP_PUSHINT8, 5}},
                          });
}

TEST(IntegerClassLiteral, Errors) {
    // The position is where the lexer stopped: the x in 12x8int8, the 2 in 0b12int8, the 8 after
    // the 0, and the first character after "int" or "uint" that does not make a supported size.
    expect_errors(numeric, {
                               {"12x8int8", ST_UNRECOGNIZED_TOKEN, 2},
                               {"0b12int8", ST_UNRECOGNIZED_TOKEN, 3},
                               {"08int8", ST_UNRECOGNIZED_TOKEN, 1},
                               {"12int7", ST_UNSUPPORTED_INT_SIZE, 5},
                               {"12int)", ST_UNSUPPORTED_INT_SIZE, 5},
                               {"12uint128", ST_UNSUPPORTED_INT_SIZE, 6},
                           });
}

// ---------------------------------------------------------------------------
// Strings.

int string_literal(const EngineContext* ctx, const char* t, int n, int* p, CodeWord* u, int64_t r,
                   int64_t* c) {
    return lex_string_literal(ctx, t, n, p, u, r, c);
}

// A narrow string is its opcode, its byte count and the bytes packed two to a word.
Words narrow(const std::string& s) {
    return Words{OP_PUSHSTRING, CodeWord(s.size())} + bytes_words(s);
}
Words wide(const std::vector<uint16_t>& units) {
    // A wide string is its opcode, its count of UTF-16 units and one unit per word.
    Words w{OP_PUSHWSTRING, CodeWord(units.size())};
    for (uint16_t u : units)
        w.push_back(CodeWord(u));
    return w;
}

TEST(StringLiteral, Escapes) {
    expect_cases(string_literal,
                 {
                     {"'abc'+1", 5, narrow("abc")},
                     {"''", 2, narrow("")},
                     {"'it''s'", 7, narrow("it's")},
                     {"'it\\'s'", 7, narrow("it's")},
                     {"'a%b'", 5, narrow("a%b")},
                     {"'\\\"\\\\'", 6, narrow("\"\\")},
                     {"'\\a\\b\\f\\n\\r\\t\\v'", 16, narrow("\a\b\f\n\r\t\v")},
                     {"'\\x41\\x414\\x'", 13, narrow(std::string("AA4\0", 4))},
                     {"'\\u0041'", 8, narrow("A")},
                     {"'\\u20ac'", 8, wide({0x20ac})},
                     {"'\\U0001F600'", 12, wide({0xd83d, 0xde00})},
                     {"'\\U00010000'", 12, wide({0xd800, 0xdc00})},
                     {"'\\U0010FFFD'", 12, wide({0xdbff, 0xdffd})},
                     {"'\\UD800x'", 9, narrow("x")},    // a surrogate code point: nothing
                     {"'\\U0001FFFE'", 12, narrow("")}, // a non-character: nothing
                     {"'\\UFFFE'", 8, wide({0xfffe})},  // below U+10000: one unit
                     {"'\\777\\101\\0'", 12,
                      narrow(std::string("\xff"
                                         "A\0",
                                         3))},
                     {"'\\1234'", 7, narrow("S4")},
                     {"'ab\\u0100cd'", 12, wide({'a', 'b', 0x100, 'c', 'd'})},
                 });
}

TEST(StringLiteral, Errors) {
    // An unknown escape and a code point beyond 0x10FFFF are both reported at the backslash, and
    // an unterminated string at the end of the text.
    expect_errors(string_literal, {
                                      {"'a\\qb'", ST_UNKNOWN_ESCAPE, 2},
                                      {"'\\U00110000'", ST_UNKNOWN_ESCAPE, 1},
                                      {"'\\UFFFFFFFF'", ST_UNKNOWN_ESCAPE, 1},
                                      {"'abc", ST_UNTERMINATED_STRING, 4},
                                      {"'abc\\'", ST_UNTERMINATED_STRING, 6},
                                      {"'ab\\", ST_UNTERMINATED_STRING, 4},
                                  });
}

TEST(StringLiteral, CharactersThroughTheDecoder) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Without a decoder the bytes are taken as they are.
    expect_cases(string_literal, {{"'\xc3\xa9'", 4, narrow("\xc3\xa9")}}, ctx);
    ctx->charset_decode_fn = utf8_decode_chars; // as the hosts install it
    // With the decoder, characters up to 0xff stay narrow as one byte each, a larger one makes the
    // string wide, and a four-byte sequence becomes a surrogate pair.
    expect_cases(string_literal,
                 {
                     {"'\xc3\xa9t\xc3\xa9'", 7, narrow("\xe9t\xe9")},
                     {"'a\xe4\xb8\xad'", 6, wide({'a', 0x4e2d})},
                     {"'\xf0\x9f\x98\x80'", 6, wide({0xd83d, 0xde00})},
                     {"'\xc3'", 3, narrow("")}, // a broken sequence decodes to nothing
                 },
                 ctx);
    // wide_strings makes even plain ASCII text wide.
    ctx->wide_strings = 1;
    expect_cases(string_literal, {{"'ab'", 4, wide({'a', 'b'})}}, ctx);
}

TEST(StringLiteral, ExactRoom) {
    // Odd and even lengths, the empty string and wide strings, each at word 0 and at word 3.
    for (const char* text : {"'abc'", "'abcd'", "''", "'ab\\u0100'", "'abc\\u0100'"})
        for (int64_t at : {0, 3})
            expect_exact_room(string_literal, text, at);
}

TEST(StringLiteral, LengthWordLimit) {
    // 65535 bytes need the opcode, the length word and 32768 packed words, 32770 in all, within
    // the room of 40000; one byte more no longer fits the length word.
    const std::string ok = "'" + std::string(65535, 'a') + "'";
    EXPECT_EQ(compile(string_literal, ok, nullptr, 40000).status, 0);
    const std::string too_long = "'" + std::string(65536, 'a') + "'";
    EXPECT_EQ(compile(string_literal, too_long, nullptr, 40000).status, ST_TOO_LARGE);
}

TEST(StringLiteral, EmitBytes) {
    CodeWord unit[8];
    int64_t pos = 1;
    // With the last argument true the bytes are written wide: from word 1, the opcode, the count
    // and three units end at word 6, and the expected words carry OP_PUSHWSTRING although
    // OP_PUSHSTRING was passed.
    ASSERT_EQ(lex_emit_string(unit, 8, &pos, OP_PUSHSTRING, "abc", 3, true), 0);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(Words(unit + 1, unit + 6), wide({'a', 'b', 'c'}));
    pos = 0;
    // Written narrow, 13 bytes need 2 + 7 = 9 words, one more than the unit holds, and pos is left
    // where it was.
    EXPECT_EQ(lex_emit_string(unit, 8, &pos, OP_DISPSTRING, "abcdefghijklm", 13, false),
              ST_CODE_OVERFLOW);
    EXPECT_EQ(pos, 0);
}

// ---------------------------------------------------------------------------
// Inline data and verbatim text.

Words pushbytes(const std::string& s) {
    // The byte count is a 32-bit operand over the two words after the opcode.
    Words w{OP_PUSHBYTES, 0, 0};
    code_write<uint32_t>(w.data() + 1, uint32_t(s.size()));
    return w + bytes_words(s);
}

TEST(InlineData, Base64) {
    // Spaces and line breaks are skipped before the data and inside it, and the data ends at the
    // first character that cannot be part of it, such as ',', ')' or ';'. consumed counts the
    // skipped characters too; with ';' right after the type the bytes are empty.
    expect_cases(inline_data, {
                                  {"@/base64QUJD", 12, pushbytes("ABC")},
                                  {"@/base64QUI=", 12, pushbytes("AB")},
                                  {"@/base64QQ==,1", 12, pushbytes("A")},
                                  {"@/base64 QU\r\n JD\n", 16, pushbytes("ABC")},
                                  {"@/ \nbase64QUJD", 14, pushbytes("ABC")},
                                  {"@/base64QUJDRA==)", 16, pushbytes("ABCD")},
                                  {"@/base64+/+/", 12, pushbytes("\xfb\xff\xbf")},
                                  {"@/base64;", 8, pushbytes("")},
                              });
}

TEST(InlineData, Errors) {
    // An unknown type, or base64 with nothing at all after it, fails at position 2, just after
    // "@/". Data that is not a whole group of four, or has misplaced padding, fails where the
    // lexer stopped.
    expect_errors(inline_data, {
                                   {"@/base32QUJD", ST_BAD_INLINE_DATA_TYPE, 2},
                                   {"@/base64", ST_BAD_INLINE_DATA_TYPE, 2},
                                   {"@/hex", ST_BAD_INLINE_DATA_TYPE, 2},
                                   {"@/base64QQ", ST_BAD_BASE64_DATA, 10},
                                   {"@/base64QQ=", ST_BAD_BASE64_DATA, 11},
                                   {"@/base64QUJ)", ST_BAD_BASE64_DATA, 11},
                                   {"@/base64Q===", ST_BAD_BASE64_DATA, 9},
                               });
}

TEST(InlineData, ExactRoom) {
    // Payloads of three and four bytes, the second ending in padding, each at word 0 and word 1.
    for (const char* text : {"@/base64QUJD", "@/base64QUJDRA=="})
        for (int64_t at : {0, 1})
            expect_exact_room(inline_data, text, at);
}

TEST(VerbatimText, StringOrShownString) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Three bytes copy each two-character delimiter with its terminating NUL.
    std::memcpy(ctx->verbatim_open, "<<", 3);
    std::memcpy(ctx->verbatim_close, ">>", 3);
    auto verbatim = [](const EngineContext* c, const char* t, int n, int* p, CodeWord* u, int64_t r,
                       int64_t* cp) { return lex_verbatim_literal(c, t, n, p, u, r, cp); };
    // The text between the delimiters is taken as it is, quotes included, and an unclosed verbatim
    // text runs to the end of the input.
    expect_cases(verbatim, {{"<<a 'b'>>+1", 9, narrow("a 'b'")}, {"<<open", 6, narrow("open")}},
                 ctx);
    // With verbatim_flag set, the same kind of text compiles to OP_DISPSTRING instead of a pushed
    // string.
    ctx->verbatim_flag = 1;
    expect_cases(verbatim, {{"<<x>>", 5, Words{OP_DISPSTRING, 1} + bytes_words("x")}}, ctx);
}

} // namespace
