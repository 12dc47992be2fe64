// The encoders and digests as builtins on a data stack too small for them:
// each refusal (3) leaves the arguments as they came, so that the call runs
// again once the stack has grown and gives the result it would have given.
#include <string>

#include "engine/textio/encodings.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"

namespace {

std::string top_text(EngineContext* ctx) {
    char buffer[256];
    int32_t n = 0;
    EXPECT_EQ(arg_get_string8_copy(ctx, 0, buffer, int32_t(sizeof buffer), &n), 0);
    return std::string(buffer, size_t(n));
}

TEST(EncodingsBuiltins, ARefusalForRoomLeavesTheTextArgumentAsItWas) {
    const struct {
        BuiltinHandler handler;
        uintptr_t selector;
        const char* expected;
    } cases[] = {
        {builtin_base64, 'e', "6WE="}, // the bytes E9 61, not UTF-8
        {builtin_base64, 'E', "5FQQ===="},
        {builtin_digest, 'm', "a7117205931a0af7309e780416edf155"},
    };
    for (const auto& c : cases) {
        TestEngine engine;
        EngineContext* ctx = engine.ctx();
        const int32_t depth = ctx->desc_top;
        const uint16_t text[] = {0xE9, 'a'};
        ASSERT_EQ(push_string16(ctx, 2, text), 0);
        const StackImage before = stack_image(ctx);
        const int32_t cap = ctx->data_cap;
        int refusals = 0;
        int st = ST_DATA_OVERFLOW;
        for (int32_t room = 0; st == ST_DATA_OVERFLOW && room < 64; ++room) {
            ctx->data_cap = ctx->data_top + room;
            st = c.handler(ctx, 1, 1, c.selector);
            if (st == ST_DATA_OVERFLOW) {
                ++refusals;
                EXPECT_EQ(stack_image(ctx), before) << c.expected << ", room " << room;
            }
        }
        ctx->data_cap = cap;
        ASSERT_EQ(st, 0) << c.expected;
        EXPECT_GT(refusals, 2);
        EXPECT_EQ(ctx->desc_top, depth + 3);
        EXPECT_EQ(top_text(ctx), c.expected);
    }
}

} // namespace
