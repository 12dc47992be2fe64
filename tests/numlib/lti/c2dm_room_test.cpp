// c2dm short of room: the Tustin path of the transfer-function form refuses
// with the growth code before it writes anything, so the instruction can
// run again on the same operands after the host grew the block.
#include <cmath>
#include <cstring>
#include <vector>

#include "numlib/lti/lti.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Pushes c2dm's operands: num = 1, den = [1 1], T = 0.1, 't'.
bool push_operands(EngineContext* ctx) {
    double* re = nullptr;
    if (push_real(ctx, 1) != 0) return false;
    if (push_matrix(ctx, 1, 2, &re, nullptr) != 0) return false;
    re[0] = 1;
    re[1] = 1;
    return push_real(ctx, 0.1) == 0 && push_string_bytes(ctx, 1, "t") == 0;
}

TEST(C2dmRoom, TustinJustShortOfRoomLeavesItsOperands) {
    bool refused = false, succeeded = false;
    // Less and less room is left above the operands; the first refusal is
    // the call just short of room.
    for (int room = 136; room >= 0 && !refused; --room) {
        TestEngine engine;
        EngineContext* ctx = engine.ctx();
        double* filler = nullptr;
        ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - room, &filler, nullptr), 0);
        if (!push_operands(ctx)) continue;
        const int32_t desc = ctx->desc_top, data = ctx->data_top;
        const std::vector<uint64_t> before(value_payload(ctx, 3), ctx->data_base + ctx->data_top);
        const int st = builtin_c2dm(ctx, 4, 2, 'c');
        if (st == 0) {
            succeeded = true;
            continue;
        }
        ASSERT_EQ(st, ST_DATA_OVERFLOW);
        ASSERT_TRUE(succeeded) << "the first call already lacked room";
        refused = true;
        EXPECT_EQ(ctx->desc_top, desc);
        EXPECT_EQ(ctx->data_top, data);
        EXPECT_EQ(std::memcmp(value_payload(ctx, 3), before.data(), before.size() * 8), 0);
        ASSERT_EQ(engine.grow(engine.size() * 2, ST_DATA_OVERFLOW), 0);
        ctx = engine.ctx();
        ASSERT_EQ(builtin_c2dm(ctx, 4, 2, 'c'), 0);
        // [numd, dend] = [1 1], [2/T + 1, 1 - 2/T], numd on top.
        const double* numd = reinterpret_cast<const double*>(value_payload(ctx, 0));
        const double* dend = reinterpret_cast<const double*>(value_payload(ctx, 1));
        EXPECT_EQ(numd[0], 1);
        EXPECT_EQ(numd[1], 1);
        EXPECT_NEAR(dend[0], 21, 1e-12);
        EXPECT_NEAR(dend[1], -19, 1e-12);
        EXPECT_EQ(ctx->desc_top, desc - 3 * 2);
    }
    EXPECT_TRUE(refused);
}

} // namespace
