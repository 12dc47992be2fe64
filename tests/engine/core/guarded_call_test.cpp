// Calls posted with call_function_value_guarded: the builtin is resumed when
// the call returns, and told once, with its own values on top, when an error
// unwinds the call, whether a try catches it or it ends the run.
#include <string>
#include <vector>

#include "engine/core/frame.h"
#include "system/libraries.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

std::string g_told;

// guarded(f): calls f with one output above a marker 42; the result, when
// it comes back, is the builtin's.
int builtin_guarded(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin == kUnwoundCall) {
        // The function value on top, the marker under it.
        g_told += "unwound " + std::to_string(int(top_real(ctx, 1))) + ";";
        return 0;
    }
    if (nargin < 0) {
        g_told += "returned;";
        // The result, the function value, the marker and the argument.
        return stack_drop_below(ctx, 1, 3);
    }
    if (int st = push_real(ctx, 42)) return st;
    if (int st = stack_dup(ctx, 1, 1)) return st;
    return call_function_value_guarded(ctx, 0, 0, 1, 0);
}

const BuiltinRecord kGuardTable[] = {
    {nullptr, 0, 0, "!guardtest", 0, 0, 0, 0},
    {handler_address(builtin_guarded), 0, 0, "guarded", 1, 1, 1, 1},
    {},
};

int run(EngineContext* ctx, const char* text) {
    int st = run_command_line(ctx, text, -1);
    while (st == ST_SUSPENDED)
        st = engine_run(ctx, 0);
    return st;
}

TEST(GuardedCall, TheBuiltinIsToldWhenTheCallFails) {
    TestEngine eng{1 << 20};
    std::vector<HookCall> log;
    MockBackend console{"console", {1, 2}, 1, 1, &log};
    const BuiltinRecord* tables[] = {console.table(), kGuardTable};
    ASSERT_EQ(register_system_libraries(eng.ctx(), tables, 2), 0);
    struct Case {
        const char* text;
        bool ok;
        const char* told;
    };
    const Case cases[] = {
        {"x = guarded(@() 5); assert(x == 5)", true, "returned;"},
        {"try, guarded(@() [1 2] * [3 4]); catch, end", true, "unwound 42;"},
        {"guarded(@() [1 2] * [3 4])", false, "unwound 42;"},
        // A try inside the call keeps it: it returns.
        {"function y = safe()\n try\n  error('x');\n catch\n  y = 1;\n end\nendfunction\n"
         "x = guarded(@safe); assert(x == 1)",
         true, "returned;"},
        // Nested: each call is told once.
        {"try, guarded(@() guarded(@() [1 2] * [3 4])); catch, end", true,
         "unwound 42;unwound 42;"},
    };
    for (const Case& c : cases) {
        g_told.clear();
        const int st = run(eng.ctx(), c.text);
        EXPECT_EQ(st == 0, c.ok) << c.text << " " << st;
        EXPECT_EQ(g_told, c.told) << c.text;
        leave_frames(eng.ctx(), 0);
    }
}

} // namespace
