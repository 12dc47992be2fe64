// Text in values: pushing strings from every encoding, the string-buffer
// protocol, and reading character arrays as 16-bit, 8-bit and encoded text.
#include <string>

#include "tests/engine/value_readers.h"

namespace {

// Widens each UTF-16 code unit to long double so that it compares directly with read_values; a
// surrogate pair stays as two separate entries.
std::vector<long double> units_of(const std::u16string& s) {
    return std::vector<long double>(s.begin(), s.end());
}

// Sets both directions of the charset converter. Without this, push_string_charset copies bytes
// unchanged (see the "charset without converter" case), and string16_to_bytes and
// arg_get_string_encoded keep only the low byte of each unit.
void install_utf8(EngineContext* ctx) {
    ctx->charset_decode_fn = utf8_decode_chars;
    ctx->charset_encode_fn = utf8_encode_chars;
}

// One push call with its input and the 16-bit units expected back; an empty units list means an
// empty character array.
struct PushCase {
    const char* name;
    int (*push)(EngineContext*, int32_t, const char*);
    std::string text;
    int32_t n; // -1: up to the 0 byte
    std::vector<long double> units;
};

// Byte pushes widen every byte to one unit. UTF-8 pushes decode, so C3 A9 becomes 233, a four-byte
// sequence becomes a surrogate pair, and invalid bytes are dropped. For example, "A", FF, "B" with
// n 3 yields 65, 66, and an overlong pair leaves only 97. A counted push keeps an embedded 0.
const PushCase kPushCases[] = {
    {"bytes C3 A9", push_string_bytes, "\xc3\xa9", -1, {195, 169}},
    {"utf8 C3 A9", push_string_utf8, "\xc3\xa9", -1, {233}},
    {"utf8 smiley", push_string_utf8, "\xf0\x9f\x98\x80", -1, {0xd83d, 0xde00}},
    {"utf8 FF", push_string_utf8, "\xff", -1, {}},
    {"utf8 with a bad byte",
     push_string_utf8,
     "A\xff"
     "B",
     3,
     {65, 66}},
    {"utf8 overlong slash", push_string_utf8, "a\xc0\xaf", -1, {97}},
    {"bytes counted", push_string_bytes, std::string("a\0b", 3), 3, {97, 0, 98}},
    {"bytes 0", push_string_bytes, "abc", 0, {}},
    {"charset without converter", push_string_charset, "\xc3\xa9", -1, {195, 169}},
};

// Each case gets a fresh engine, so the descriptor and data tops measured below start from the
// same state.
TEST(Strings, PushFromText) {
    for (const PushCase& c : kPushCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        int32_t base = ctx->desc_top;
        int32_t data = ctx->data_top;
        ASSERT_EQ(c.push(ctx, c.n, c.text.data()), 0);
        EXPECT_EQ(ctx->desc_top, base + 3); // one value, no scratch left behind
        EXPECT_TRUE(value_is_char(ctx, 0));
        EXPECT_EQ(read_values(ctx, 0), c.units);
        int nd;
        int32_t dims[kMaxDims];
        arg_get_dims(ctx, 0, &nd, dims, nullptr);
        int32_t len = int32_t(c.units.size());
        // A non-empty result is a 1 x len row; an empty one is 0 x 0, not 1 x 0.
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), (std::vector<int32_t>{len ? 1 : 0, len}));
        // The data area grows by two units plus one unit per four characters, rounded up. For
        // example, len 2 gives 2 + 5/4 = 3, and len 0 gives exactly 2.
        EXPECT_EQ(ctx->data_top, data + 2 + (len + 3) / 4);
    }
}

TEST(Strings, Push16AndCharsetConverter) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The trailing 0 lets n = -1 stop before it. The surrogate pair is stored as given, with no
    // decoding.
    const uint16_t units[] = {0x48, 0xd83d, 0xde00, 0};
    ASSERT_EQ(push_string16(ctx, -1, units), 0);
    EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{0x48, 0xd83d, 0xde00}));
    // n = 0 ignores the text and pushes an empty character array whose descriptor is the same
    // three words as any empty string.
    ASSERT_EQ(push_string16(ctx, 0, units), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_TYPED, 2, BLOCK_CHAR_ARRAY}));

    install_utf8(ctx);
    // With the converter installed, the same C3 A9 bytes now decode to 233, and "!" becomes 33.
    ASSERT_EQ(push_string_charset(ctx, -1, "\xc3\xa9!"), 0);
    EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{233, 33}));

    // A converter that never advances still ends: each stalled byte is skipped.
    ctx->charset_decode_fn = [](const uint8_t*, int*, int, uint16_t* out) {
        out[0] = '?';
        return 1;
    };
    // The lambda writes '?' but never moves the position it is given, so each of the three bytes
    // is skipped after one output and the result is three '?'.
    ASSERT_EQ(push_string_charset(ctx, 3, "abc"), 0);
    EXPECT_EQ(read_values(ctx, 0), units_of(u"???"));
}

TEST(Strings, BufferSizes) {
    struct Case {
        int32_t free_units;
        int32_t request;
        int status;
        int32_t units;
    };
    // free_units is the data room left below the cap. With 100 free, -1 gives 376 = 4 x 94 units,
    // and with 7 free it gives 4. With 6 or 5 free, -1 fails with 3. -2 gives 200 out of 100 free
    // and fails with 3 when nothing is free. A request of -3 is refused with 108, and explicit
    // counts are granted exactly.
    const Case cases[] = {
        {100, -1, 0, 376}, {100, -2, 0, 200}, {7, -1, 0, 4},  {6, -1, 3, 0},     {5, -1, 3, 0},
        {0, -2, 3, 0},     {100, 10, 0, 10},  {100, 0, 0, 0}, {100, -3, 108, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " with " << c.free_units << " free");
        TestEngine e;
        EngineContext* ctx = e.ctx();
        int32_t cap = ctx->data_cap;
        // Lowers the cap so that exactly free_units units remain above data_top; the original cap
        // is put back at the end of each case.
        ctx->data_cap = ctx->data_top + c.free_units;
        int32_t n = c.request;
        uint16_t* data = nullptr;
        ASSERT_EQ(push_string_buffer(ctx, &n, &data), c.status);
        if (c.status == 0) {
            EXPECT_EQ(n, c.units);
            int64_t count;
            arg_get_dims(ctx, 0, nullptr, nullptr, &count);
            EXPECT_EQ(count, c.units);
            // A granted buffer always leaves data_top strictly below the cap.
            EXPECT_LT(ctx->data_top, ctx->data_cap);
        }
        ctx->data_cap = cap;
    }
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ctx->data_cap = ctx->data_top + 100;
    int32_t n = -1;
    uint8_t* bytes;
    ASSERT_EQ(push_byte_buffer(ctx, &n, &bytes), 0);
    // The byte form of the -1 request gives 752 = 2 x 376, two bytes for every unit the 16-bit
    // form allows with the same 100 free.
    EXPECT_EQ(n, 752);
    n = 3;
    ASSERT_EQ(push_byte_buffer(ctx, &n, &bytes), 0);
    EXPECT_EQ(n, 3);
}

TEST(Strings, FinishingBuffers) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t n = -2;
    uint16_t* units;
    ASSERT_EQ(push_string_buffer(ctx, &n, &units), 0);
    // Three units are written, but finishing with 2 trims the string to "hi".
    units[0] = 'h', units[1] = 'i', units[2] = '!';
    ASSERT_EQ(top_finish_string16(ctx, 2), 0);
    EXPECT_EQ(read_values(ctx, 0), units_of(u"hi"));

    n = 16;
    uint8_t* bytes;
    ASSERT_EQ(push_byte_buffer(ctx, &n, &bytes), 0);
    std::memcpy(bytes, "\xe9x yz", 5);
    // The finished bytes are widened one to one, so 0xe9 becomes 233; no UTF-8 decoding happens
    // here.
    ASSERT_EQ(top_finish_string8(ctx, 5), 0);
    EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{0xe9, 'x', ' ', 'y', 'z'}));

    n = 4;
    ASSERT_EQ(push_string_buffer(ctx, &n, &units), 0);
    // A finished length may not exceed the 4 units reserved, in either width; finishing 5 fails
    // both ways.
    EXPECT_EQ(top_finish_string16(ctx, 5), ST_TOO_LARGE);
    EXPECT_EQ(top_finish_string8(ctx, 5), ST_TOO_LARGE);
    // Finishing with 0 turns the buffer into the same empty character array that push_string16
    // with n 0 produces.
    ASSERT_EQ(top_finish_string8(ctx, 0), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_TYPED, 2, BLOCK_CHAR_ARRAY}));
    ASSERT_EQ(push_real(ctx, 1), 0);
    // The top value is now a real, not a character buffer, so finishing is refused.
    EXPECT_EQ(top_finish_string16(ctx, 0), ST_WRONG_TYPE);
}

TEST(Strings, Utf8DecodingThatDoesNotFitLeavesTheBytes) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t n = 40;
    uint16_t* units;
    ASSERT_EQ(push_string_buffer(ctx, &n, &units), 0);
    // This fills the first 40 bytes of the buffer with 'a'; those 40 bytes are what
    // top_utf8_to_string is told to decode.
    std::memset(units, 'a', 40);
    int32_t before = ctx->desc_top;
    // After the byte label 13 units are free: a decoding buffer of 28 units,
    // too small for 40 characters.
    ctx->data_cap = ctx->data_top + 8;
    // The conversion fails for lack of room, yet the descriptor stack has the same depth. The
    // value is left relabelled as a Uint8 array of the 40 input bytes, as the next checks show.
    EXPECT_EQ(top_utf8_to_string(ctx, 40), ST_DATA_OVERFLOW);
    EXPECT_EQ(ctx->desc_top, before);
    Cls c;
    ASSERT_TRUE(class_of(ctx, 0, &c));
    EXPECT_EQ(c, Cls::Uint8);
    EXPECT_EQ(read_values(ctx, 0), std::vector<long double>(40, 'a'));
}

// ---------------------------------------------------------------------------
// Reading.

TEST(Strings, TerminatingInPlace) {
    struct Case {
        const char* name;
        std::vector<int32_t> dims;
    };
    const Case cases[] = {
        {"3x2", {3, 2}},      {"2x2x2", {2, 2, 2}}, {"1x4", {1, 4}},
        {"2x1x3", {2, 1, 3}}, {"0x0", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // The product of the dimensions, e.g. 2x2x2 gives 8 and 0x0 gives 0.
        int64_t count = dims_count(c.dims);
        std::vector<long double> text;
        for (int64_t i = 0; i < count; ++i)
            text.push_back('a' + int(i));
        ASSERT_EQ(push_values(ctx, Cls::Char, text, c.dims), 0);
        // A real pushed above the text makes the text argument 1, counting from the top at 0, and
        // checks that terminating in place leaves values above it alone.
        ASSERT_EQ(push_real(ctx, 42), 0);
        uint16_t* units;
        // The array gets a trailing 0 appended and is reshaped to a 1 x (count + 1) row whatever
        // its dimensions were; a 0x0 array becomes a single 0. The returned pointer sees the same
        // units.
        ASSERT_EQ(arg_get_string16(ctx, 1, &units, nullptr), 0);
        std::vector<long double> want = text;
        want.push_back(0);
        EXPECT_EQ(read_values(ctx, 1), want);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(units[i], want[i]);
        int nd;
        int32_t dims[kMaxDims];
        arg_get_dims(ctx, 1, &nd, dims, nullptr);
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd),
                  (std::vector<int32_t>{1, int32_t(count + 1)}));
        EXPECT_EQ(top_real(ctx), 42);
    }
}

TEST(Strings, TerminatingNeedsASpareUnit) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Char, units_of(u"abcd")), 0); // 2 + 1 units
    ctx->data_cap = ctx->data_top + 1;                            // growing by 1 needs 2
    // Snapshot of the whole stack, so that the failed call below can be shown to change nothing.
    StackImage before = stack_image(ctx);
    uint16_t* units;
    EXPECT_EQ(arg_get_string16(ctx, 0, &units, nullptr), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    // With one more unit of room, the same call succeeds and writes the terminator after the four
    // characters.
    ctx->data_cap += 1;
    EXPECT_EQ(arg_get_string16(ctx, 0, &units, nullptr), 0);
    EXPECT_EQ(units[4], 0);
}

TEST(Strings, NarrowingAndCopying) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Char, {}, {0, 0}), 0);
    char* text;
    int32_t n = -1;
    // An empty 0x0 array gives a zero length and an empty C string.
    ASSERT_EQ(arg_get_string8(ctx, 0, &text, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(text, "");

    // Narrowing keeps only the low byte, so 0x1e9 becomes 0xe9.
    ASSERT_EQ(push_values(ctx, Cls::Char, {'a', 0x1e9, 'c'}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(arg_get_string8(ctx, 1, &text, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(text, "a\xe9"
                       "c");

    ASSERT_EQ(push_values(ctx, Cls::Char, units_of(u"abc")), 0);
    char buf[8] = "xxxxxxx";
    // Without a length pointer, a terminator is needed, so "abc" needs 4 bytes. Capacity 3 fails
    // and leaves buf untouched.
    EXPECT_EQ(arg_get_string8_copy(ctx, 0, buf, 3, nullptr), ST_TOO_LARGE);
    EXPECT_STREQ(buf, "xxxxxxx");
    // With a length pointer, the three characters fill all 3 bytes and no terminator is written.
    ASSERT_EQ(arg_get_string8_copy(ctx, 0, buf, 3, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(buf, "abcxxxx"); // no terminator written
    ASSERT_EQ(arg_get_string8_copy(ctx, 0, buf, 4, nullptr), 0);
    EXPECT_STREQ(buf, "abc");
    int32_t depth = ctx->desc_top;
    // A failed pop copies nothing and leaves the value on the stack. The successful pop below
    // removes its three descriptor words.
    EXPECT_EQ(pop_string8_copy(ctx, buf, 2, &n), ST_TOO_LARGE);
    EXPECT_EQ(ctx->desc_top, depth);
    EXPECT_EQ(pop_string8_copy(ctx, buf, 8, nullptr), 0);
    EXPECT_EQ(ctx->desc_top, depth - 3);
    // After the pop, argument 0 is the real pushed earlier, so reading it as text fails with
    // ST_WRONG_TYPE.
    EXPECT_EQ(arg_get_string8_copy(ctx, 0, buf, 8, nullptr), ST_WRONG_TYPE);
}

TEST(Strings, EncodedThroughTheConverter) {
    struct Case {
        const char* name;
        bool utf8;
        bool terminate;
        std::u16string text;
        std::vector<long double> row;
        int32_t n;
    };
    // With UTF-8, 0xe9 becomes C3 A9 and a surrogate pair becomes four bytes. Without a converter,
    // the low byte is kept, so 0x1e9 gives 0xe9. A requested terminator is stored in the row but
    // not counted in n.
    const Case cases[] = {
        {"utf8 terminated", true, true, u"\u00e9", {0xc3, 0xa9, 0}, 2},
        {"utf8", true, false, u"a\U0001F600", {'a', 0xf0, 0x9f, 0x98, 0x80}, 5},
        {"low bytes", false, true, u"\u01e9b", {0xe9, 'b', 0}, 2},
        {"empty", true, false, u"", {}, 0},
        {"empty terminated", true, true, u"", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        if (c.utf8) install_utf8(ctx);
        ASSERT_EQ(push_real(ctx, 7), 0);
        ASSERT_EQ(push_values(ctx, Cls::Char, units_of(c.text)), 0);
        ASSERT_EQ(push_real(ctx, 8), 0);
        ASSERT_EQ(push_real(ctx, 9), 0);
        uint8_t* bytes;
        int32_t n;
        // Argument 2 is the text, with 9 and 8 above it. It is replaced in place by a Uint8 row,
        // so the values around it keep their positions, as the top_real checks show.
        ASSERT_EQ(arg_get_string_encoded(ctx, 2, c.terminate, &bytes, &n), 0);
        EXPECT_EQ(n, c.n);
        Cls cls;
        ASSERT_TRUE(class_of(ctx, 2, &cls));
        EXPECT_EQ(cls, Cls::Uint8);
        EXPECT_EQ(read_values(ctx, 2), c.row);
        if (!c.row.empty()) {
            EXPECT_EQ(bytes[0], c.row[0]);
        }
        EXPECT_EQ(top_real(ctx, 0), 9);
        EXPECT_EQ(top_real(ctx, 1), 8);
        EXPECT_EQ(top_real(ctx, 3), 7);
    }
}

TEST(Strings, EncodingThatDoesNotFitChangesNothing) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    install_utf8(ctx);
    // Each 0xe9 encodes to two bytes, giving 80 bytes in total.
    ASSERT_EQ(push_values(ctx, Cls::Char, std::vector<long double>(40, 0xe9)), 0);
    // 80 bytes of UTF-8: the row would need 2 + 10 units.
    ctx->data_cap = ctx->data_top + 12;
    StackImage before = stack_image(ctx);
    // Both output pointers may be null. On failure the stack image is unchanged.
    EXPECT_EQ(arg_get_string_encoded(ctx, 0, false, nullptr, nullptr), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    // The encoder also wants 4 bytes of room for the last character.
    ctx->data_cap += 2;
    int32_t n;
    EXPECT_EQ(arg_get_string_encoded(ctx, 0, false, nullptr, &n), 0);
    EXPECT_EQ(n, 80);
}

TEST(Strings, String16ToBytesCapacity) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const uint16_t text[] = {'a', 'b', 'c'};
    uint8_t out[8];
    int64_t count;
    // Without a converter, one byte per unit fits exactly in 3. Asking for a terminator needs 4,
    // and capacity 2 cannot hold the three bytes.
    EXPECT_TRUE(string16_to_bytes(ctx, 3, text, false, out, 3, &count));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(string16_to_bytes(ctx, 3, text, true, out, 3, &count));
    EXPECT_FALSE(string16_to_bytes(ctx, 3, text, false, out, 2, &count));
    install_utf8(ctx);
    // The UTF-8 encoder wants 4 bytes of room for every character.
    EXPECT_FALSE(string16_to_bytes(ctx, 3, text, false, out, 5, &count));
    // With 7 bytes, 'c' starts at offset 2 and has its 4 bytes of room (2 + 4 = 6), and the
    // terminator lands at out[3]. The count of 3 excludes the terminator.
    EXPECT_TRUE(string16_to_bytes(ctx, 3, text, true, out, 7, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[3], 0);
}

} // namespace
