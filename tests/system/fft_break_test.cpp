// A break requested during a long transform (many blocks, a poll before
// each) stops it with "Execution halted", and the next text runs normally.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

int g_polls = 0;
int break_after_polls(uintptr_t) {
    return ++g_polls > 5;
}

TEST(FftBreak, StopsATransformOfManyBlocks) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
    kit.ctx()->break_fn = break_after_polls;
    // 16 blocks of prime length along the first dimension, a poll before each.
    const std::string text = "y = fft(ones(4099, 1, 16));";
    EXPECT_EQ(kit.run_text(text.data(), text.size()), ST_HALTED);
    EXPECT_GT(g_polls, 5);
    kit.ctx()->break_fn = nullptr;
    const std::string next = "y = fft([1 0 0]); assert(isequal(y, [1 1 1]))";
    EXPECT_EQ(kit.run_text(next.data(), next.size()), 0);
}

} // namespace
