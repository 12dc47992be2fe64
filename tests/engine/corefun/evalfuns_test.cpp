// split, tic and toc, and the builtins this platform does not offer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compiler/cmdline.h"
#include "engine/core/builtins.h"
#include "engine/corefun/evalfuns.h"
#include "engine/corefun/timing.h"
#include "system/libraries.h"
#include "tests/engine/test_values.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_text.h"

namespace {

// chunks is the expected list, in the form value_text prints it.
struct SplitCase {
    const char* s;
    const char* sep;
    const char* chunks;
};

TEST(Split, KeepsOnlyNonEmptyChunks) {
    // Matches are found left to right without overlap. In "a---b" with "--", the first two dashes
    // split the text and leave "-b". A separator longer than the text never matches.
    const SplitCase cases[] = {
        {"a,,b,", ",", "{'a', 'b'}"},
        {",a", ",", "{'a'}"},
        {"abc", ",", "{'abc'}"},
        {"", ",", "{}"},
        {"a--b", "--", "{'a', 'b'}"},
        {"a---b", "--", "{'a', '-b'}"},
        {",,", ",", "{}"},
        {"ab", "abc", "{'ab'}"},
        // An empty separator cannot advance: the whole text is one chunk.
        {"abc", "", "{'abc'}"},
        {"", "", "{}"},
    };
    for (const SplitCase& c : cases) {
        // A new engine for each case, so no case can see what an earlier one left behind.
        TestEngine engine(1 << 16);
        EngineContext* ctx = engine.ctx();
        const auto base = ctx->desc_top;
        ASSERT_EQ(push_text(ctx, c.s), 0);
        ASSERT_EQ(push_text(ctx, c.sep), 0);
        ASSERT_EQ(builtin_split(ctx, 2, 1, 0), 0) << c.s;
        EXPECT_EQ(value_text(ctx), c.chunks) << "split('" << c.s << "', '" << c.sep << "')";
        // Each value takes three descriptor slots, so base + 3 means the two inputs were replaced
        // by the one list.
        EXPECT_EQ(ctx->desc_top, base + 3) << "only the list is left";
    }
}

TEST(Split, RefusesOtherValuesAndKeepsThem) {
    TestEngine engine(1 << 16);
    EngineContext* ctx = engine.ctx();
    ASSERT_EQ(push_text(ctx, "a,b"), 0);
    ASSERT_EQ(push_real(ctx, 44), 0);
    // A number as the separator gives 47, and both inputs stay on the stack.
    EXPECT_EQ(builtin_split(ctx, 2, 1, 0), 47);
    EXPECT_EQ(stack_text(ctx, 2), "'a,b' | 44");
}

// A clock that advances 1.5 s per reading and counts resets.
struct FakeClock {
    double now = 0;
    double start = 0;
    int resets = 0;
};

double fake_clock(void*, int kind, int reset, uintptr_t arg) {
    auto* c = reinterpret_cast<FakeClock*>(arg);
    EXPECT_EQ(kind, 1);
    c->now += 1.5;
    const double elapsed = c->now - c->start;
    if (reset) {
        c->start = c->now;
        ++c->resets;
    }
    return elapsed;
}

TEST(Stopwatch, TocGivesTheSecondsSinceTic) {
    TestEngine engine(1 << 16);
    EngineContext* ctx = engine.ctx();
    // Without clock_fn, tic and toc both give 12.
    EXPECT_EQ(builtin_tic(ctx, 0, 0, 0), 12) << "no clock";
    EXPECT_EQ(builtin_toc(ctx, 0, 1, 0), 12);
    FakeClock clock;
    ctx->clock_fn = fake_clock;
    ctx->clock_arg = reinterpret_cast<uintptr_t>(&clock);
    const auto base = ctx->desc_top;
    ASSERT_EQ(builtin_tic(ctx, 0, 0, 0), 0);
    EXPECT_EQ(ctx->desc_top, base) << "tic gives no value";
    ASSERT_EQ(builtin_toc(ctx, 0, 1, 0), 0);
    EXPECT_EQ(value_text(ctx), "1.5");
    EXPECT_EQ(clock.resets, 1);
}

TEST(HostTable, EnvironmentBuiltinsAreNotSupported) {
    TestEngine engine(1 << 16);
    EngineContext* ctx = engine.ctx();
    ASSERT_EQ(register_system_libraries(ctx, nullptr, 0), 0);
    for (const char* name : {"setenv", "unsetenv", "tic", "toc"}) {
        int32_t index = -1;
        // Each of the four names has a record in the system libraries.
        const BuiltinRecord* rec = find_library_record(ctx, name, nullptr, 0, &index);
        ASSERT_NE(rec, nullptr) << name;
    }
    int32_t index = -1;
    find_library_record(ctx, "setenv", nullptr, 0, &index);
    ASSERT_EQ(push_text(ctx, "A"), 0);
    ASSERT_EQ(push_text(ctx, "B"), 0);
    // A library builtin's opcode is kFirstBuiltinOpcode plus its record index. Called through that
    // opcode, setenv gives 1000.
    EXPECT_EQ(call_builtin_by_number(ctx, kFirstBuiltinOpcode + index, 2, 0), 1000);
}

} // namespace

namespace {

TEST(Findstr, WarnsThenFindsLikeStrfind) {
    TestEngine engine(1 << 16);
    EngineContext* ctx = engine.ctx();
    std::vector<HookCall> log;
    MockBackend console("console", {1, 2}, 1, 0, &log);
    const BuiltinRecord* tables[] = {console.table()};
    ASSERT_EQ(register_system_libraries(ctx, tables, 1), 0);
    ASSERT_EQ(push_text(ctx, "abcab"), 0);
    ASSERT_EQ(push_text(ctx, "ab"), 0);
    ASSERT_EQ(builtin_findstr(ctx, 2, 1, 0), 0);
    // The warning goes to the console first, then the one-based positions of "ab" in "abcab" are
    // returned.
    EXPECT_EQ(value_text(ctx), "[1 4]");
    EXPECT_EQ(console.written, "Warning: call to obsolete function findstr, replaced by strfind\n");
}

} // namespace

namespace {

// eval and sandbox ask for room before they rewrite their text argument, so
// that the host can grow the block and run the call again.
TEST(EvalText, ARequestForRoomLeavesTheTextAsItWas) {
    for (bool sandboxed : {false, true}) {
        TestEngine engine(1 << 16);
        EngineContext* ctx = engine.ctx();
        ASSERT_EQ(register_system_libraries(ctx, nullptr, 0), 0);
        const std::string text = "x = 1 + 2; y = x * 3;";
        ASSERT_EQ(push_text(ctx, text), 0);
        const std::string before = stack_text(ctx, 1);
        const int32_t cap = ctx->data_cap;
        ctx->data_cap = ctx->data_top + 2; // room for 16 bytes, not 3 per unit
        const int st = sandboxed ? builtin_sandbox(ctx, 1, -1, 0) : core_eval(ctx, -1);
        // Status 3 is the request for room. The cap is put back before the text is compared with
        // the copy taken before the call.
        EXPECT_EQ(st, 3) << (sandboxed ? "sandbox" : "eval");
        ctx->data_cap = cap;
        EXPECT_EQ(stack_text(ctx, 1), before);
    }
}

} // namespace
