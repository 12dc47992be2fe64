// conv2 polls the host's break request after each result row: a break stops
// it with 501 before the next row, and the engine then runs the next text
// as usual.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

int g_polls = 0;
int g_stop_at = 0;

int break_on_call(uintptr_t) {
    return ++g_polls == g_stop_at;
}

TEST(Conv2, ABreakStopsItBetweenRowsAndTheNextTextRuns) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
    ASSERT_EQ(run_text(kit, "a = ones(300); y = 7;"), 0);

    // The block moves as it grows: the context is read from the kit each time.
    kit.ctx()->break_fn = break_on_call;
    g_polls = 0;
    g_stop_at = 3;
    EXPECT_EQ(run_text(kit, "y = conv2(a, ones(3));"), ST_HALTED);
    EXPECT_EQ(g_polls, 3); // no row was computed after the break

    g_stop_at = 0;
    g_polls = 0;
    EXPECT_EQ(run_text(kit, "assert(isequal(y, 7)); y = conv2(a, ones(3)); assert(y(2, 2) == 4)"),
              0);
    EXPECT_EQ(g_polls, 302); // one poll per row of the full result
}

} // namespace
