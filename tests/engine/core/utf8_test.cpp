// UTF-8 of single characters: the decode and encode tables, round trips of
// every unit and of surrogate pairs, and the safety property that no '/' or
// NUL appears from bytes that were not that byte.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/utf8.h"
#include "engine/engine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<uint16_t>;

// next is checked for failures too: every rejected form in the table moves the position by exactly
// one byte, so a caller can resume at the following byte.
struct DecodeCase {
    const char* name;
    Bytes in;
    Units out;
    int next; // position after the call
};

// The valid forms cover each length, the smallest three-byte value and the top code point; a
// four-byte form yields two units. An encoded surrogate decodes to one unit instead of failing. A
// truncated input stops at the count, gives no units and advances one byte like any other bad
// form.
const DecodeCase kDecodeCases[] = {
    {"ASCII", {0x41}, {0x41}, 1},
    {"two bytes", {0xc3, 0xa9}, {0xe9}, 2},
    {"three bytes", {0xe2, 0x82, 0xac}, {0x20ac}, 3},
    {"smallest three-byte", {0xe0, 0xa0, 0x80}, {0x800}, 3},
    {"four bytes", {0xf0, 0x9f, 0x98, 0x80}, {0xd83d, 0xde00}, 4},
    {"U+10FFFF", {0xf4, 0x8f, 0xbf, 0xbf}, {0xdbff, 0xdfff}, 4},
    {"encoded high surrogate", {0xed, 0xa0, 0x80}, {0xd800}, 3},
    {"encoded low surrogate", {0xed, 0xbf, 0xbf}, {0xdfff}, 3},
    {"truncated", {0xe2, 0x82}, {}, 1},
    {"stray continuation", {0x80}, {}, 1},
    {"bad continuation", {0xc3, 0x41}, {}, 1},
    {"overlong slash", {0xc0, 0xaf}, {}, 1},
    {"overlong NUL", {0xc0, 0x80}, {}, 1},
    {"overlong C1", {0xc1, 0xbf}, {}, 1},
    {"overlong three-byte slash", {0xe0, 0x80, 0xaf}, {}, 1},
    {"overlong four-byte", {0xf0, 0x8f, 0xbf, 0xbf}, {}, 1},
    {"above U+10FFFF", {0xf4, 0x90, 0x80, 0x80}, {}, 1},
    {"lead F5", {0xf5, 0x80, 0x80, 0x80}, {}, 1},
    {"five-byte lead", {0xf8, 0x88, 0x80, 0x80, 0x80}, {}, 1},
    {"FF", {0xff}, {}, 1},
};

// Decoding starts at position 0 into a two-unit buffer, enough for a pair. Only the first n units
// are compared.
TEST(Utf8, DecodeTable) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        uint16_t out[2] = {0xaaaa, 0xaaaa};
        int pos = 0;
        int n = utf8_to_utf16(c.in.data(), &pos, int(c.in.size()), out);
        EXPECT_EQ(Units(out, out + n), c.out);
        EXPECT_EQ(pos, c.next);
    }
}

TEST(Utf8, DecodeRespectsPositionAndCount) {
    const uint8_t text[] = {0x41, 0xc3, 0xa9, 0xe2, 0x82, 0xac};
    uint16_t out[2];
    int pos = 1;
    // Starting at 1, the two-byte form gives one unit and pos moves to 3. From 3 with count 5, the
    // three-byte form is cut short, so nothing is produced and pos moves one byte to 4.
    EXPECT_EQ(utf8_to_utf16(text, &pos, 6, out), 1);
    EXPECT_EQ(out[0], 0xe9);
    EXPECT_EQ(pos, 3);
    // The count cuts the euro sign short.
    EXPECT_EQ(utf8_to_utf16(text, &pos, 5, out), 0);
    EXPECT_EQ(pos, 4);
    // A null position pointer reads from 0. A position already equal to the count produces nothing
    // and leaves pos unchanged.
    EXPECT_EQ(utf8_to_utf16(text, nullptr, 6, out), 1);
    EXPECT_EQ(out[0], 0x41);
    pos = 6;
    EXPECT_EQ(utf8_to_utf16(text, &pos, 6, out), 0);
    EXPECT_EQ(pos, 6);
}

// size is the room in bytes given to the encoder, and consumed is the number of UTF-16 units it
// takes from the input.
struct EncodeCase {
    const char* name;
    Units in;
    int size;
    Bytes out;
    int consumed;
};

// An ASCII unit with 3 bytes of room writes nothing, so the encoder asks for 4 bytes of room
// whatever the character's length. A high surrogate without a low one after it consumes one unit
// and writes nothing. A lone low surrogate is written as three bytes.
const EncodeCase kEncodeCases[] = {
    {"ASCII", {0x41}, 4, {0x41}, 1},
    {"ASCII with 3 bytes of room", {0x41}, 3, {}, 0},
    {"two bytes", {0xe9}, 4, {0xc3, 0xa9}, 1},
    {"three bytes", {0x20ac}, 4, {0xe2, 0x82, 0xac}, 1},
    {"pair", {0xd83d, 0xde00}, 4, {0xf0, 0x9f, 0x98, 0x80}, 2},
    {"high surrogate last", {0xd83d}, 8, {}, 1},
    {"high surrogate before a letter", {0xd83d, 0x41}, 8, {}, 1},
    {"lone low surrogate", {0xdc00}, 8, {0xed, 0xb0, 0x80}, 1},
    {"nothing left", {}, 8, {}, 0},
};

// pos starts at 0 and is advanced by the bytes written, so buf[0..pos) is the output.
TEST(Utf8, EncodeTable) {
    for (const EncodeCase& c : kEncodeCases) {
        SCOPED_TRACE(c.name);
        uint8_t buf[8] = {};
        int pos = 0;
        int used = utf8_put_char(&pos, buf, c.in.data(), int(c.in.size()), c.size);
        EXPECT_EQ(used, c.consumed);
        EXPECT_EQ(Bytes(buf, buf + pos), c.out);
    }
}

// Encodes units with utf8_put_char and decodes the bytes back.
Units round_trip(const Units& in) {
    // At most three bytes are written per unit, and the four spare bytes keep the encoder's room
    // check met for the last character.
    Bytes bytes(in.size() * 3 + 4);
    int pos = 0;
    for (size_t i = 0; i < in.size();) {
        int used =
            utf8_put_char(&pos, bytes.data(), in.data() + i, int(in.size() - i), int(bytes.size()));
        EXPECT_GT(used, 0);
        // A zero return would leave i unchanged and the loop would never end, so the loop stops
        // after the failure is reported.
        if (used <= 0) break;
        i += size_t(used);
    }
    // Two spare units, because a single decode call can write a pair.
    Units out(in.size() + 2);
    size_t d = 0;
    // Each call reads one character from p and adds 0, 1 or 2 units, until every written byte is
    // consumed.
    for (int p = 0; p < pos;)
        d += size_t(utf8_to_utf16(bytes.data(), &p, pos, out.data() + d));
    out.resize(d);
    return out;
}

// Lone high surrogates are skipped, since the encoder consumes them without output. Each is paired
// instead with four low surrogates. NUL, '/' and lone low surrogates are among the single units
// that must survive.
TEST(Utf8, EveryUnitAndPairRoundTrips) {
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xd800 && u <= 0xdbff) continue; // a high surrogate needs its pair
        Units one = {uint16_t(u)};
        ASSERT_EQ(round_trip(one), one) << std::hex << u;
    }
    for (uint32_t hi = 0xd800; hi <= 0xdbff; ++hi)
        for (uint32_t lo : {0xdc00u, 0xdc01u, 0xde00u, 0xdfffu}) {
            Units pair = {uint16_t(hi), uint16_t(lo)};
            ASSERT_EQ(round_trip(pair), pair) << std::hex << hi << " " << lo;
        }
    // A lone low surrogate follows a pair directly, and a NUL sits among ordinary units, so each
    // character must be read independently of its neighbours.
    Units mixed = {0x41, 0xd83d, 0xde00, 0xdc00, 0xe9, 0xffff, 0x2f, 0, 0xd800 + 0x3ff, 0xdfff};
    EXPECT_EQ(round_trip(mixed), mixed);
}

// After each failure decoding resumes one byte later. E2 82 43 fails at E2, 82 then fails as a
// stray continuation, and 43 decodes. C0 AF fails twice in the same way before the four-byte form
// decodes as a pair.
TEST(Utf8, MalformedTextDecodesOnlyItsValidCharacters) {
    const Bytes text = {0x41, 0xff, 0x42, 0xe2, 0x82, 0x43, 0xc0, 0xaf, 0xf0, 0x9f, 0x98, 0x80};
    Units out(text.size() * 2);
    size_t d = 0;
    for (int p = 0; p < int(text.size());)
        d += size_t(utf8_to_utf16(text.data(), &p, int(text.size()), out.data() + d));
    out.resize(d);
    EXPECT_EQ(out, (Units{0x41, 0x42, 0x43, 0xd83d, 0xde00}));
}

// No sequence of two bytes decodes to '/' or NUL, none of three beginning E0
// to a unit below U+0800, and every four-byte sequence beginning F0 or F4
// that decodes gives a surrogate pair (overlong and oversized forms fail).
TEST(Utf8, DecodingCannotForgeSlashOrNul) {
    uint16_t out[2];
    // a takes every byte with the top bit set and b every byte. In the three- and four-byte tests
    // they are the bytes after a fixed lead, so overlong and out-of-range second bytes are all
    // tried.
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0; b < 0x100; ++b) {
            const uint8_t two[2] = {uint8_t(a), uint8_t(b)};
            int pos = 0;
            // A count of 2 keeps a lead that asks for more bytes from reading past the array.
            int n = utf8_to_utf16(two, &pos, 2, out);
            if (n > 0) {
                ASSERT_NE(out[0], '/') << a << " " << b;
                ASSERT_NE(out[0], 0) << a << " " << b;
            }
            const uint8_t three[3] = {0xe0, uint8_t(a), uint8_t(b)};
            pos = 0;
            n = utf8_to_utf16(three, &pos, 3, out);
            if (n > 0) {
                ASSERT_GE(out[0], 0x800) << a << " " << b;
            }
            for (uint8_t lead : {uint8_t(0xf0), uint8_t(0xf4)}) {
                // The last byte is fixed at 80, so only a and b decide whether the form decodes.
                const uint8_t four[4] = {lead, uint8_t(a), uint8_t(b), 0x80};
                pos = 0;
                n = utf8_to_utf16(four, &pos, 4, out);
                if (n > 0) {
                    // Any success must be a pair with a high surrogate first, so no four-byte form
                    // can yield a single unit.
                    ASSERT_EQ(n, 2);
                    ASSERT_GE(out[0], 0xd800);
                    ASSERT_LE(out[0], 0xdbff);
                }
            }
        }
}

// The marker counts only when all three bytes lie within the count, so count 2 or a start one byte
// late gives 0. The encoder takes both units of a pair, returns 2 and moves pos to 4.
TEST(Utf8, ContextConverters) {
    const uint8_t bom[] = {0xef, 0xbb, 0xbf, 0x41};
    EXPECT_EQ(utf8_bom_length(bom, 4), 3);
    EXPECT_EQ(utf8_bom_length(bom, 2), 0);
    EXPECT_EQ(utf8_bom_length(bom + 1, 3), 0);
    uint16_t out[2];
    int pos = 3;
    EXPECT_EQ(utf8_decode_chars(bom, &pos, 4, out), 1);
    EXPECT_EQ(out[0], 0x41);
    uint8_t buf[4];
    const uint16_t pair[2] = {0xd83d, 0xde00};
    pos = 0;
    EXPECT_EQ(utf8_encode_chars(&pos, buf, pair, 2, 4), 2);
    EXPECT_EQ(pos, 4);
}

TEST(Utf8, CodePoints) {
    const struct {
        uint32_t c;
        Bytes out;
    } cases[] = {
        {0x41, {0x41}},
        {0x7ff, {0xdf, 0xbf}},
        {0xffff, {0xef, 0xbf, 0xbf}},
        {0x10000, {0xf0, 0x90, 0x80, 0x80}},
        {0x100000, {0xf4, 0x80, 0x80, 0x80}}, // plane 16: four bytes too
        {0x10ffff, {0xf4, 0x8f, 0xbf, 0xbf}},
    };
    for (const auto& c : cases) {
        uint8_t buf[4];
        // A null buffer asks only for the length, which must match what a real write then
        // produces.
        ASSERT_EQ(utf8_encode_code_point(c.c, nullptr), int(c.out.size()));
        const int n = utf8_encode_code_point(c.c, buf);
        EXPECT_EQ(Bytes(buf, buf + n), c.out) << c.c;
        int pos = 0;
        uint32_t back = 0;
        // Each encoding must decode back to the same code point, with pos moved to its end.
        EXPECT_EQ(utf8_decode_code_point(n, buf, &pos, &back), 1);
        EXPECT_EQ(back, c.c);
        EXPECT_EQ(pos, n);
    }
    // On an overlong form the decoder returns 0, overwrites the earlier 7 with 0 and advances one
    // byte.
    const uint8_t bad[] = {0xc0, 0xaf};
    int pos = 0;
    uint32_t c = 7;
    EXPECT_EQ(utf8_decode_code_point(2, bad, &pos, &c), 0);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(pos, 1);
}

// A valid pair combines into one code point, and a high surrogate followed by a non-low unit gives
// U+FFFD. A low surrogate in first place comes back as it stands.
TEST(Utf8, CombineSurrogates) {
    const uint16_t pair[2] = {0xd83d, 0xde00}, lone[2] = {0xd800, 0x41}, low[2] = {0xdc00, 0};
    EXPECT_EQ(combine_surrogates(pair), 0x1f600u);
    EXPECT_EQ(combine_surrogates(lone), 0xfffdu);
    EXPECT_EQ(combine_surrogates(low), 0xdc00u);
}

// Lengths count bytes without the terminator, and -1 marks a refused name. A high surrogate
// without its low partner or a NUL unit is refused, while a lone low surrogate is written as three
// bytes.
TEST(Utf8, FileNames) {
    const struct {
        Units in;
        int length;
        Bytes out;
    } cases[] = {
        {{0x61, 0xe9}, 3, {0x61, 0xc3, 0xa9}},
        {{0xd83d, 0xde00}, 4, {0xf0, 0x9f, 0x98, 0x80}},
        {{0xdc00, 0x61}, 4, {0xed, 0xb0, 0x80, 0x61}}, // a lone low surrogate
        {{0x61, 0xd800}, -1, {}},                      // a high one ends the name
        {{0xd800, 0x61}, -1, {}},
        {{0x61, 0x00, 0x62}, -1, {}}, // a NUL would cut the name
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        // The buffer has four bytes per unit plus one for the terminator. Its non-zero fill shows
        // whether the NUL was actually written.
        Bytes dest(4 * c.in.size() + 1, 0xee);
        const int n = utf16_to_utf8_file_name(c.in.data(), int(c.in.size()), dest.data());
        ASSERT_EQ(n, c.length);
        if (n < 0) continue;
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + n), c.out);
        // The byte just after the name must be NUL, also for the empty name where n is 0.
        EXPECT_EQ(dest[size_t(n)], 0);
    }
}

} // namespace
