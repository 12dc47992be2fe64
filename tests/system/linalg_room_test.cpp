// The linear-algebra builtins check all the room they need before they
// change anything: short of room they answer a growth code and leave the
// stacks and their arguments byte for byte as they were, so that the
// instruction can run again once the block grew.
#include <cstring>
#include <vector>

#include "numlib/linalg/linalg.h"
#include "tests/engine/engine_fixture.h"

namespace {

struct RoomCase {
    const char* name;
    BuiltinHandler handler;
    uintptr_t selector;
    int nargout;
    bool column = false; // the argument is a 4-by-1 column, else 4-by-4
};

const RoomCase kCases[] = {
    {"svd", builtin_svd, 0, 3},
    {"svd values", builtin_svd, 0, 1},
    {"rank", builtin_rank_cond, 'r', 1},
    {"cond", builtin_rank_cond, 'c', 1},
    {"pinv", builtin_pinv, 0, 1},
    {"orth", builtin_orth_null, 'o', 1},
    {"null", builtin_orth_null, 'n', 1},
    {"norm", builtin_norm, 0, 1},
    {"lu", builtin_lu, 0, 3},
    {"qr", builtin_qr, 0, 3},
    {"hess", builtin_hess, 0, 2},
    {"eig", builtin_eig, 0, 2},
    {"eig values", builtin_eig, 0, 1},
    {"expm", builtin_expm, 0, 1},
    {"balance", builtin_balance, 0, 2},
    {"schur", builtin_schur, 0, 2},
    {"sqrtm", builtin_matfun, 's', 2},
    {"logm", builtin_matfun, 'l', 1},
    {"householder", builtin_householder, 0, 2, true},
};

class LinalgRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LinalgRoom, ShortOfRoomLeavesTheArgumentForTheRetry) {
    const RoomCase& c = GetParam();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t rows = 4, cols = c.column ? 1 : 4;
    // A filler leaves room for the argument and a few units more.
    const int32_t spare = rows * cols + 2;
    double* re = nullptr;
    ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - spare, &re, nullptr), 0);
    ASSERT_EQ(push_matrix(ctx, rows, cols, &re, nullptr), 0);
    for (int32_t k = 0; k < rows * cols; ++k)
        re[k] = double((7 * k) % 11) + (k % 5 == 0 ? 3 : 0);
    const std::vector<double> before(re, re + rows * cols);
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    const int st = c.handler(ctx, 1, c.nargout, c.selector);
    EXPECT_TRUE(st == ST_DATA_OVERFLOW || st == ST_STACK_OVERFLOW) << c.name << ": " << st;
    EXPECT_EQ(ctx->desc_top, desc) << c.name;
    EXPECT_EQ(ctx->data_top, data) << c.name;
    const auto* now = reinterpret_cast<const double*>(value_payload(ctx, 0));
    EXPECT_EQ(std::memcmp(now, before.data(), before.size() * sizeof(double)), 0) << c.name;
    // With the filler gone the same call succeeds.
    ASSERT_EQ(stack_drop_below(ctx, 1, 1), 0);
    EXPECT_EQ(c.handler(ctx, 1, c.nargout, c.selector), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Builtins, LinalgRoom, ::testing::ValuesIn(kCases));

} // namespace
