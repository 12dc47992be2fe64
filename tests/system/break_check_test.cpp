// Long builtins ask the host's break poll while they work: a run that would
// take one call of them ends with 501 when the host asks to stop, and the
// same call runs to its end when it does not.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

int break_always(uintptr_t) {
    return 1;
}

TEST(BreakCheck, LongBuiltinsStopWhenTheHostAsks) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 22), 0);
    // Each call does more work than the interpreter's count of passes and
    // more than a builtin does between two polls of a host without signal.
    ASSERT_EQ(run_text(kit, "z = ones(1, 2e6); m = ones(2e6, 2);"
                            "t = repmat('QUJD', 1, 1.2e6); b = repmat(uint8(65), 1, 6e6);"
                            "d = xmlreadstring(['<r>' repmat('<a/>', 1, 20000) '</r>']);"),
              0);
    const char* calls[] = {
        "y = cumsum(z);",
        "y = cummax(z, 'reverse');",
        "y = sum(m, 2);",
        "y = base64decode(t);",
        "y = base64encode(b);",
        "y = base32encode(b);",
        "y = getElementsByTagName(d, 'a');",
    };
    for (const char* call : calls) {
        kit.ctx()->break_fn = break_always;
        EXPECT_EQ(run_text(kit, call), ST_HALTED) << call;
        kit.ctx()->break_fn = nullptr;
        EXPECT_EQ(run_text(kit, call), 0) << call;
    }
}

} // namespace
