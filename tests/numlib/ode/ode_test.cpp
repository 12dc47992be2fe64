// The ODE solvers' coefficient tables and their refusals for room.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numlib/ode/ode.h"
#include "tests/engine/engine_fixture.h"

namespace {

struct MethodCase {
    const char* name;
    const double* table;
    int s, q;
};

const MethodCase kMethods[] = {
    {"DormandPrince", kDormandPrince, 5, 4},
    {"BogackiShampine", kBogackiShampine, 2, 3},
};

class OdeMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(OdeMethods, TableIsConsistent) {
    const MethodCase& c = GetParam();
    const OdeMethod m{c.table};
    ASSERT_EQ(m.s(), c.s);
    ASSERT_EQ(m.q(), c.q);
    const int s = m.s();
    // Each node is the sum of its stage's couplings.
    for (int i = 2; i <= s + 1; ++i) {
        double sum = 0;
        for (int j = 1; j < i; ++j)
            sum += m.a(i, j);
        EXPECT_NEAR(sum, m.c(i), 1e-15) << c.name << " stage " << i;
    }
    // At theta = 1 the continuous extension is the propagated solution:
    // each row sums to its weight (the last stage's weight is 0).
    double weights = 0, errors = 0;
    for (int j = 1; j <= s + 2; ++j) {
        double row = 0;
        for (int k = 1; k <= m.q(); ++k)
            row += m.bi(j, k);
        const double b = j <= s + 1 ? m.b(j) : 0.0;
        EXPECT_NEAR(row, b, 1e-15) << c.name << " row " << j;
        weights += b;
        errors += m.e(j);
    }
    // Both solutions of the pair are consistent: weights sum to 1, and
    // their difference to 0.
    EXPECT_NEAR(weights, 1, 1e-15) << c.name;
    EXPECT_NEAR(errors, 0, 1e-15) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, OdeMethods, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

// Pushes the inputs: a function name (atan2), tspan [0 1], y0 = (1, 2, 3)' and, with
// events, an options struct asking for the event integrator (name: the
// symbol of "EventTime").
void push_inputs(EngineContext* ctx, bool events, int32_t name) {
    ASSERT_EQ(push_string_bytes(ctx, 5, "atan2"), 0);
    double* re = nullptr;
    ASSERT_EQ(push_matrix(ctx, 1, 2, &re, nullptr), 0);
    re[0] = 0;
    re[1] = 1;
    ASSERT_EQ(push_matrix(ctx, 3, 1, &re, nullptr), 0);
    re[0] = 1;
    re[1] = 2;
    re[2] = 3;
    if (!events) return;
    ASSERT_EQ(push_named_arg_marker(ctx, name), 0);
    ASSERT_EQ(push_real(ctx, 0.5), 0);
    ASSERT_EQ(build_option_set(ctx, 2, kOdeOptions), 0);
}

class OdeRoom : public ::testing::TestWithParam<bool> {};

TEST_P(OdeRoom, ShortOfRoomLeavesTheInputsForTheRetry) {
    const bool events = GetParam();
    // The event integrator compiles against the registered builtins.
    PatternBlocks memory;
    HostKit kit(memory);
    ASSERT_EQ(kit.start(1 << 18), 0);
    engine_reset(kit.ctx());
    ASSERT_EQ(kit.register_libraries(nullptr, 0), 0);
    EngineContext* ctx = kit.ctx();
    int32_t name = 0;
    ASSERT_EQ(sym_intern(ctx, "EventTime", 9, 32, &name), 0);
    // A filler leaves room for the inputs and little more.
    double* re = nullptr;
    ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - 200, &re, nullptr), 0);
    push_inputs(ctx, events, name);
    const int nargin = events ? 4 : 3;
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    const std::vector<uint64_t> before(value_payload(ctx, nargin - 1),
                                       ctx->data_base + ctx->data_top);
    const uintptr_t selector = ode_method(kDormandPrince);
    EXPECT_EQ(builtin_ode(ctx, nargin, 2, selector), ST_DATA_OVERFLOW);
    EXPECT_EQ(ctx->desc_top, desc);
    EXPECT_EQ(ctx->data_top, data);
    EXPECT_EQ(std::memcmp(value_payload(ctx, nargin - 1), before.data(), before.size() * 8), 0);
    // After growth the same call posts its first call.
    ASSERT_EQ(kit.grow_to(kit.size() * 2, ST_DATA_OVERFLOW), 0);
    ctx = kit.ctx();
    EXPECT_EQ(builtin_ode(ctx, nargin, 2, selector), 0);
    EXPECT_GT(ctx->desc_top, desc);
}

INSTANTIATE_TEST_SUITE_P(Paths, OdeRoom, ::testing::Bool());

} // namespace
