// A host and a builtin written against the faces alone: the builtin face
// for the body, the host face and the host kit for the rest. The block
// starts small, so the kit grows it while the texts compile and run.
#include <string>

#include <gtest/gtest.h>

#include "engine/builtin.h"
#include "engine/engine.h"
#include "system/host_kit.h"

namespace {

// twice(x): 2 * x for a real scalar x.
int builtin_twice(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 1) return ST_TOO_MANY_INPUTS;
    double x;
    if (int st = arg_get_real_scalar(ctx, 0, &x)) return as_overload(st);
    // The argument stays until the result is pushed, so that a push that
    // asks for room can run again.
    if (int st = push_real(ctx, 2 * x)) return st;
    return stack_drop_below(ctx, 1, 1);
}

const BuiltinRecord kTable[] = {
    {nullptr, 0, 0, "!faces", 0, 0, 0, 0},
    {handler_address(builtin_twice), 0, 0, "twice", 1, 1, 0, 1},
    BuiltinRecord{},
};

struct Case {
    const char* text;
    int status;
};

TEST(Faces, AHostWithItsOwnBuiltinRunsTexts) {
    HostKit kit;
    ASSERT_EQ(kit.start(64 << 10), 0);
    EngineContext* ctx = kit.ctx();
    engine_set_growth_offer(ctx, 1);
    engine_reset(ctx);
    const BuiltinRecord* tables[] = {kTable};
    ASSERT_EQ(kit.register_libraries(tables, 1), 0);
    const size_t before = kit.size();
    const Case cases[] = {
        {"assert(twice(21) == 42)", 0},
        {"x = zeros(1, 100000) + twice(0.5); assert(sum(x) == 100000)", 0},
        {"twice({1})", ST_WRONG_ARG_TYPE},
        {"assert(numel(x) == 100000)", 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(kit.run_text(text.data(), text.size()), c.status) << c.text;
    }
    EXPECT_GT(kit.size(), before);
}

} // namespace
