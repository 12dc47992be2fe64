// The resumable builtins map, cellfun, arrayfun and fevalx as a host runs
// them: an error in the called function unwinds them without a trace on the
// stacks, a break request stops a long run, and sandboxed code cannot reach
// a protected builtin through them.
#include <string>

#include <gtest/gtest.h>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/engine.h"
#include "system/host_kit.h"

namespace {

int g_polls = 0;
int g_stop_at = 0;

int break_on_poll(uintptr_t) {
    return ++g_polls == g_stop_at;
}

class Resumable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kit_.start(1 << 20), 0);
        kit_.ctx()->grow_in_run = 1;
        engine_reset(kit_.ctx());
        ASSERT_EQ(kit_.register_libraries(nullptr, 0), 0);
    }
    int run(const std::string& text) { return kit_.run_text(text.data(), text.size()); }
    EngineContext* ctx() { return kit_.ctx(); }

    HostKit kit_;
};

TEST_F(Resumable, AnErrorAtTheSecondCallLeavesTheStacksAsTheyWere) {
    ASSERT_EQ(run("v = [1 2]; n = 0;"), 0);
    // The first error caught keeps its record for later ones.
    ASSERT_EQ(run("try, r = v(5); catch, end"), 0);
    const char* calls[] = {
        "map(@(x) v(x), {1, 5, 1})",
        "cellfun(@(x) v(x), {1, 5, 1})",
        "arrayfun(@(x) v(x), [1 5 1])",
        "fevalx(@(x) v(x), 5)",
    };
    for (const char* call : calls) {
        const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
        EXPECT_EQ(run(std::string("try, r = ") + call + "; catch, n = n + 1; end"), 0) << call;
        EXPECT_EQ(ctx()->desc_top, desc) << call;
        EXPECT_EQ(ctx()->data_top, data) << call;
    }
    EXPECT_EQ(run("assert(n == 4)"), 0);
}

TEST_F(Resumable, ABreakRequestStopsALongCellfun) {
    ASSERT_EQ(run("c = num2cell(1:100000);"), 0);
    ctx()->break_fn = break_on_poll;
    g_polls = 0;
    g_stop_at = 5000;
    EXPECT_EQ(run("r = cellfun(@(x) x + 1, c);"), ST_HALTED);
    EXPECT_EQ(g_polls, 5000);
    ctx()->break_fn = nullptr;
    EXPECT_EQ(run("r = cellfun(@(x) x + 1, c(1:3)); assert(isequal(r, 2:4))"), 0);
}

TEST_F(Resumable, SandboxedCodeCannotReachAProtectedBuiltinThroughThem) {
    const char* calls[] = {
        "map('sandbox', {'1'})",
        "cellfun('sandbox', {'1'})",
        "arrayfun('sandbox', {'1'})",
        "fevalx('sandbox', '1')",
    };
    for (const char* call : calls) {
        std::string quoted;
        for (const char* c = call; *c; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        const std::string text = "try, sandbox('" + quoted +
                                 ";'); ok = 0; catch e, ok = strcmp(e.identifier, "
                                 "'OZM:secViolation'); end; assert(ok)";
        EXPECT_EQ(run(text), 0) << call;
    }
}

} // namespace
