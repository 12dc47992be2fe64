// deal, str2fun, fun2str and isfun as bodies: the deal table, references
// made from names and read back, names too long for a function, and text
// beyond ASCII kept as UTF-8 in a reference and decoded by fun2str.
#include "engine/corefun/funvalues.h"
#include "tests/engine/corefun/body_cases.h"
#include "tests/engine/test_values.h"

namespace {

// A reference made from the text, read back as text.
int round_trip(EngineContext* ctx, int) {
    // Makes the reference with context word 3, then reads it back with fun2str.
    if (int st = core_str2fun(ctx, 3)) return st;
    return core_fun2str(ctx);
}

// A reference as the Part's records store it: {length, context, name, 0}.
Push reference(const std::string& name, int16_t length) {
    return [=](EngineContext* ctx) {
        void* data;
        if (int st = push_block(ctx, 5 + int64_t(name.size()), BLOCK_FUNCTION_REF, &data))
            return st;
        auto* p = static_cast<uint8_t*>(data);
        std::memcpy(p, &length, 2);
        std::memset(p + 2, 0, 2);
        std::memcpy(p + 4, name.data(), name.size() + 1);
        return 0;
    };
}

// An inline function value without code that keeps the given source text.
Push inline_text(const std::string& text) {
    // Builds a block from two 16-bit words, 0 and the text length, followed by the text with no
    // ending zero. An empty text therefore leaves a function value with no source.
    return [=](EngineContext* ctx) {
        void* data;
        if (int st = push_block(ctx, 4 + int64_t(text.size()), BLOCK_INLINE_FUNCTION, &data))
            return st;
        auto* p = static_cast<uint8_t*>(data);
        const int16_t head[2] = {0, int16_t(text.size())};
        std::memcpy(p, head, 4);
        std::memcpy(p + 4, text.data(), text.size());
        return 0;
    };
}

// A 1-by-n char array made from raw 16-bit units, so names beyond ASCII and surrogate pairs can be
// pushed.
Push units(std::vector<uint16_t> u) {
    return [=](EngineContext* ctx) {
        return push_array(ctx, BLOCK_CHAR_ARRAY, ELEM_UINT16, {1, uint32_t(u.size())}, 2, u.data());
    };
}

std::vector<uint16_t> top_units(EngineContext* ctx) {
    uint16_t* u;
    int32_t n;
    EXPECT_EQ(arg_get_string16(ctx, 0, &u, &n), 0);
    return std::vector<uint16_t>(u, u + n);
}

TEST(Str2funFun2str, NamesComeBackAsTheyWent) {
    run_cases(
        round_trip,
        {
            {"a name", {text("sin")}, 0, "'sin'"},
            {"empty: fails only when called", {text("")}, 0, "''"},
            {"32 characters", {text(std::string(32, 'q'))}, 0, "'" + std::string(32, 'q') + "'"},
            {"33 characters", {text(std::string(33, 'q'))}, ST_NAME_TOO_LONG, ""},
            {"not text", {dbl({3})}, ST_WRONG_TYPE, ""},
        });
}

TEST(Str2funFun2str, TextBeyondAsciiIsKeptAsUtf8) {
    struct Case {
        std::vector<uint16_t> name;
        int status;
        int bytes; // of the reference's name
    };
    const std::vector<uint16_t> e16(16, 0xe9); // 32 bytes in UTF-8
    std::vector<uint16_t> e17 = e16;
    e17.push_back(0xe9);
    // The limit counts UTF-8 bytes, not units. 'f' plus 0xe9 is 1 + 2 = 3 bytes, 0x20ac plus 'x'
    // is 3 + 1 = 4, and a surrogate pair is one 4-byte character. Sixteen 0xe9 units make 32
    // bytes, while seventeen make 34 and are refused.
    const Case cases[] = {
        {{'f', 0xe9}, 0, 3},
        {{0x20ac, 'x'}, 0, 4},
        {{0xd83d, 0xde00}, 0, 4}, // a character beyond the 16-bit units
        {e16, 0, 32},
        {e17, ST_NAME_TOO_LONG, 0},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(units(c.name)(ctx), 0);
        ASSERT_EQ(core_str2fun(ctx, 0), c.status);
        if (c.status) continue;
        int16_t len;
        // The first two payload bytes hold the name's length in bytes.
        std::memcpy(&len, value_payload(ctx, 0), 2);
        EXPECT_EQ(len, c.bytes);
        ASSERT_EQ(core_fun2str(ctx), 0);
        EXPECT_EQ(top_units(ctx), c.name);
    }
}

TEST(Str2funFun2str, TheContextWordIsKept) {
    TestEngine e;
    ASSERT_EQ(push_text(e.ctx(), "f"), 0);
    ASSERT_EQ(core_str2fun(e.ctx(), 7), 0);
    const auto* p = reinterpret_cast<const uint8_t*>(value_payload(e.ctx(), 0));
    // The length is 1, the context word is 7 and the name is "f" with its zero. The expected bytes
    // assume little-endian order.
    const uint8_t want[] = {1, 0, 7, 0, 'f', 0};
    EXPECT_EQ(std::vector<uint8_t>(p, p + 6), std::vector<uint8_t>(want, want + 6));
}

TEST(Fun2str, ReferencesAndInlineSources) {
    run_cases(
        [](EngineContext* ctx, int) { return core_fun2str(ctx); },
        {
            {"a reference", {reference("cos", 3)}, 0, "'cos'"},
            {"a source", {inline_text("function y=f(x);y=x+1;")}, 0, "'function y=f(x);y=x+1;'"},
            {"no source", {inline_text("")}, ST_WRONG_TYPE, ""},
            {"a length past the block", {reference("cos", 60)}, ST_WRONG_TYPE, ""},
            {"a number", {dbl({3})}, ST_WRONG_ARG_TYPE, ""},
            {"text", {text("cos")}, ST_WRONG_ARG_TYPE, ""},
        });
    // UTF-8 in a source is decoded.
    TestEngine e;
    ASSERT_EQ(inline_text("y='\xc3\xa9';")(e.ctx()), 0);
    ASSERT_EQ(core_fun2str(e.ctx()), 0);
    EXPECT_EQ(top_units(e.ctx()), (std::vector<uint16_t>{'y', '=', '\'', 0xe9, '\'', ';'}));
}

TEST(Isfun, OnlyFunctionValues) {
    run_cases([](EngineContext* ctx, int) { return core_isfun(ctx); },
              {
                  {"a reference", {reference("cos", 3)}, 0, "true"},
                  {"an inline function", {inline_text("x")}, 0, "true"},
                  {"a name", {text("cos")}, 0, "false"},
                  {"a number", {dbl({1})}, 0, "false"},
              });
}

TEST(Deal, OutputsFromInputs) {
    struct Case {
        std::vector<double> in;
        int nargout;
        int status;
        std::vector<std::string> out; // first output first
    };
    const Case cases[] = {
        {{1, 2}, 2, 0, {"1", "2"}},
        {{7}, 2, 0, {"7", "7"}},
        {{7}, 3, 0, {"7", "7", "7"}},
        {{1, 2, 3}, 2, 0, {"1", "2"}},
        {{1, 2}, 3, ST_TOO_MANY_OUTPUTS, {}},
        {{7}, 0, 0, {}},
        {{1, 2}, 0, 0, {}},
        {{5}, -1, 0, {"5"}},
        {{}, -1, 0, {"none"}},
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        const int32_t depth = ctx->desc_top;
        for (double x : c.in)
            ASSERT_EQ(push_real(ctx, x), 0);
        ASSERT_EQ(core_deal(ctx, int(c.in.size()), c.nargout), c.status);
        if (c.status) continue;
        // Three descriptor slots per output value left on the stack.
        ASSERT_EQ(ctx->desc_top, depth + 3 * int32_t(c.out.size()));
        for (size_t k = 0; k < c.out.size(); ++k)
            EXPECT_EQ(value_text(ctx, int(k)), c.out[k]) << c.in.size() << " " << c.nargout;
    }
}

} // namespace
