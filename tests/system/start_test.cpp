// Starting an engine: what the composition root adds to the core's context.
#include "tests/engine/engine_fixture.h"

namespace {

TEST(RandSeed, EngineStartsWithKissStartValues) {
    TestEngine e;
    const RandState& r = e.ctx()->rand;
    EXPECT_EQ(r.method, 1u);
    EXPECT_EQ(r.w[0], 362436069u);
    EXPECT_EQ(r.w[1], 521288629u);
    EXPECT_EQ(r.w[2], 380116160u);
    EXPECT_EQ(r.w[3], 123456789u);
}

} // namespace
