// The base64 and base32 codecs on byte buffers: the RFC 4648 vectors, round
// trips, the line layout, the lenient decoding and the room checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/textio/base64.h"

namespace {

using Codec = bool (*)(const uint8_t*, int64_t, char*, int64_t, int64_t*);
using Decoder = bool (*)(const char*, int64_t, uint8_t*, int64_t, int64_t*);

// A view of the string's characters as bytes, without copying.
const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The output is sized at twice the input plus 16, which covers every size used here, line feeds
// included. For example, 380 bytes in base32 give 608 characters plus one line feed, against a
// room of 776.
std::string encode(Codec codec, const std::string& in) {
    std::string out(in.size() * 2 + 16, '?');
    int64_t n = -1;
    // n starts at -1, so a codec that returns without setting the length is visible in the result.
    EXPECT_TRUE(codec(bytes_of(in), int64_t(in.size()), out.data(), int64_t(out.size()), &n));
    out.resize(size_t(n));
    return out;
}

std::string decode(Decoder codec, const std::string& in) {
    // The output is filled with 0xEE. Only the first n bytes, as reported by the decoder, are
    // taken.
    std::vector<uint8_t> out(in.size() + 8, 0xEE);
    int64_t n = -1;
    EXPECT_TRUE(codec(in.data(), int64_t(in.size()), out.data(), int64_t(out.size()), &n));
    return std::string(out.begin(), out.begin() + n);
}

struct Vector {
    const char* bytes;
    const char* base64;
    const char* base32;
};

// Base64 turns each 3 bytes into 4 characters and base32 turns each 5 bytes into 8. Both pad a
// short final group with '='.
TEST(Base64, RfcVectorsBothWays) {
    const Vector cases[] = {
        {"", "", ""},
        {"f", "Zg==", "MY======"},
        {"fo", "Zm8=", "MZXQ===="},
        {"foo", "Zm9v", "MZXW6==="},
        {"foob", "Zm9vYg==", "MZXW6YQ="},
        {"fooba", "Zm9vYmE=", "MZXW6YTB"},
        {"foobar", "Zm9vYmFy", "MZXW6YTBOI======"},
    };
    for (const Vector& c : cases) {
        EXPECT_EQ(encode(base64_encode, c.bytes), c.base64) << c.bytes;
        EXPECT_EQ(encode(base32_encode, c.bytes), c.base32) << c.bytes;
        EXPECT_EQ(decode(base64_decode, c.base64), c.bytes) << c.base64;
        EXPECT_EQ(decode(base32_decode, c.base32), c.bytes) << c.base32;
    }
}

// Lengths 0 to 200 cover every remainder modulo 3 and 5 and cross several line breaks.
TEST(Base64, RoundTripsForEveryLengthUpTo200) {
    std::string data;
    for (int n = 0; n <= 200; ++n) {
        EXPECT_EQ(decode(base64_decode, encode(base64_encode, data)), data) << n;
        EXPECT_EQ(decode(base32_decode, encode(base32_encode, data)), data) << n;
        data.push_back(char(n * 37 + 11)); // every byte value turns up
    }
}

// Base64 breaks lines after 15 groups (45 bytes become 60 characters), and base32 breaks after 38
// groups (190 bytes become 304).
TEST(Base64, LinesOf60AndOf304CharactersWithoutAFinalLineFeed) {
    const struct {
        Codec codec;
        size_t bytes;
        std::vector<size_t> lines;
    } cases[] = {
        {base64_encode, 45, {60}},        {base64_encode, 46, {60, 4}},
        {base64_encode, 90, {60, 60}},    {base64_encode, 91, {60, 60, 4}},
        {base32_encode, 190, {304}},      {base32_encode, 195, {304, 8}},
        {base32_encode, 380, {304, 304}},
    };
    for (const auto& c : cases) {
        const std::string text = encode(c.codec, std::string(c.bytes, 'x'));
        std::vector<size_t> lines;
        size_t start = 0;
        // The piece after the last line feed is pushed as well. A trailing feed would add a 0 to
        // lines, so {60} also shows that no final feed is written.
        for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
            lines.push_back(at - start);
        lines.push_back(text.size() - start);
        EXPECT_EQ(lines, c.lines) << c.bytes << " bytes";
    }
}

TEST(Base64, DecodersSkipForeignCharactersAndStopAfterAShortGroup) {
    const struct {
        Decoder codec;
        std::string text;
        std::string bytes;
    } cases[] = {
        {base64_decode, " Zm\n9v\tY m\r\nFy \n", "foobar"},
        {base64_decode, "Zg==Zg==", "f"},        // only the first padded group
        {base64_decode, "Zm9vZg==Zm9v", "foof"}, // decoding stops after the padding
        {base64_decode, "Zm9vZ", "foo"},         // a lone character yields nothing
        {base64_decode, "Zm-9v", "foo"},         // '-' is skipped
        {base32_decode, "MZXW6\nYTB OI", "foobar"},
        {base32_decode, "mzxw6ytboi======", ""}, // lower case is skipped
        {base32_decode, "2A======", "\xD0"},     // '2' is the digit 26
        // '=' is skipped, so two padded groups run together: "MYMZXQ" is one group.
        {base32_decode, "MY======MZXQ====", "f\x19\x9B"},
        {base32_decode, "M", ""},
        {base32_decode, "M_", decode(base32_decode, "MA")}, // '_' counts as a 0 digit
        {base32_decode, "_Y", "\x06"},
    };
    // In "_Y", '_' counts as 0 and 'Y' as 24, giving the bits 00000 11000, whose first byte is
    // 0x06.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.codec, c.text), c.bytes) << c.text;
}

// The offset before the last group: the encoders need that much plus a
// possible line feed and one group.
TEST(Base64, EncodersRefuseExactlyWhenTheLastGroupLacksItsRoom) {
    const struct {
        Codec codec;
        int64_t group;
    } codecs[] = {{base64_encode, 4}, {base32_encode, 8}};
    for (const auto& c : codecs) {
        for (size_t n : {1, 3, 4, 5, 6, 45, 46, 47, 190, 191, 195}) {
            const std::string data(n, 'z');
            const std::string full = encode(c.codec, data);
            // last is the offset of the last group. If a line feed precedes it, the offset steps
            // back so the feed is counted in need.
            int64_t last = int64_t(full.size()) - c.group;
            if (last > 0 && full[size_t(last - 1)] == '\n') --last;
            // For base64 with 46 bytes, the full text is 60 + 1 + 4 = 65 characters, so last = 60
            // and need = 65. With 64 bytes of room, the encode is refused after the 60 characters
            // already written.
            const int64_t need = last + c.group + 1;
            std::string out(size_t(need) + 4, '?');
            int64_t length = -1;
            EXPECT_TRUE(c.codec(bytes_of(data), int64_t(n), out.data(), need, &length)) << n;
            EXPECT_EQ(length, int64_t(full.size())) << n;
            EXPECT_FALSE(c.codec(bytes_of(data), int64_t(n), out.data(), need - 1, &length)) << n;
            // On refusal, the length still reports the text written before the last group.
            EXPECT_EQ(length, last) << n;
        }
    }
}

// The base64 decoder needs room for three bytes and the base32 decoder for five, even when the
// group yields only one byte.
TEST(Base64, DecodersNeedRoomForAWholeGroupOfBytes) {
    uint8_t out[8];
    int64_t n = -1;
    EXPECT_FALSE(base64_decode("Zg==", 4, out, 2, &n));
    EXPECT_TRUE(base64_decode("Zg==", 4, out, 3, &n));
    EXPECT_EQ(n, 1);
    // Input with no group at all succeeds with zero room.
    EXPECT_TRUE(base64_decode("  \n", 3, out, 0, &n)); // no group at all
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(base32_decode("MY", 2, out, 4, &n));
    EXPECT_TRUE(base32_decode("MY", 2, out, 5, &n));
    EXPECT_EQ(n, 1);
}

// The first call consumes " Zm 9v" and leaves pos at 6, just past the group. The padded group
// returns false, yet it still delivers its one byte and moves pos to the end at 11.
TEST(Base64, QuantumDecodesOneGroupAndMovesPastIt) {
    const char text[] = " Zm 9v Yg==";
    int64_t pos = 0;
    uint8_t out[3];
    int count = -1;
    EXPECT_TRUE(base64_decode_quantum(&pos, text, 11, out, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(std::string(out, out + 3), "foo");
    EXPECT_FALSE(base64_decode_quantum(&pos, text, 11, out, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(pos, 11);
}

} // namespace
