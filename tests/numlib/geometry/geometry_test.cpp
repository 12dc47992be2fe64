// The triangulation's work area lies above its inputs: short of room,
// delaunayn and voronoin answer a growth code and leave the stacks as they
// were, and after growth give what a large block gives. A break request
// stops a long triangulation, and the next text runs.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numlib/geometry/geometry.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr int kPoints = 500;

// Points from a fixed formula, scattered over the unit square.
void push_points(EngineContext* ctx, int n) {
    double* re = nullptr;
    ASSERT_EQ(push_matrix(ctx, n, 2, &re, nullptr), 0);
    for (int i = 0; i < n; ++i) {
        re[2 * i] = std::fmod(0.6180339887498949 * (i + 1), 1.0);
        re[2 * i + 1] = std::fmod(0.7548776662466927 * (i + 1) * (i % 7 + 1), 1.0);
    }
}

// The top `n` values: descriptors and payloads.
std::vector<uint64_t> top_values(EngineContext* ctx, int n) {
    std::vector<uint64_t> out;
    for (int p = n - 1; p >= 0; --p) {
        const ValueDescriptor* d = value_descriptor(ctx, p);
        out.push_back(d->flags);
        out.push_back(uint64_t(uint32_t(d->size)));
        out.push_back(uint64_t(uint32_t(d->kind)));
        const uint64_t* at = value_payload(ctx, p);
        out.insert(out.end(), at, at + d->size);
    }
    return out;
}

struct GrowthCase {
    const char* name;
    BuiltinHandler handler;
};

const GrowthCase kGrowthCases[] = {
    {"delaunayn", builtin_delaunayn},
    {"voronoin", builtin_voronoin},
};

class GeometryGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GeometryGrowth, RunsAgainAfterGrowthWithTheLargeBlocksResult) {
    const GrowthCase& c = GetParam();
    TestEngine large(1 << 24);
    ASSERT_EQ(large.status(), 0);
    push_points(large.ctx(), kPoints);
    ASSERT_EQ(value_descriptor(large.ctx(), 0)->size, 2 * kPoints);
    ASSERT_EQ(c.handler(large.ctx(), 1, 2, 0), 0);
    const std::vector<uint64_t> expected = top_values(large.ctx(), 2);

    TestEngine e(1 << 18);
    ASSERT_EQ(e.status(), 0);
    EngineContext* ctx = e.ctx();
    // A filler leaves a free data stack of a few units above the points.
    double* re = nullptr;
    const int32_t filler = ctx->data_cap - ctx->data_top - 2 * kPoints - 16;
    ASSERT_EQ(push_matrix(ctx, 1, filler, &re, nullptr), 0);
    push_points(ctx, kPoints);
    ASSERT_EQ(ctx->data_cap - ctx->data_top, 16);
    const std::vector<uint64_t> input = top_values(ctx, 1);
    int rounds = 0;
    for (;; ++rounds) {
        ASSERT_LT(rounds, 40) << c.name;
        const int32_t desc = ctx->desc_top, data = ctx->data_top;
        const int st = c.handler(ctx, 1, 2, 0);
        if (st == 0) break;
        ASSERT_TRUE(st == ST_DATA_OVERFLOW || st == ST_STACK_OVERFLOW) << c.name << ": " << st;
        EXPECT_EQ(ctx->desc_top, desc) << c.name;
        EXPECT_EQ(ctx->data_top, data) << c.name;
        ASSERT_EQ(top_values(ctx, 1), input) << c.name;
        ASSERT_EQ(e.grow(e.size() + e.size() / 2, st), 0);
        ctx = e.ctx();
    }
    EXPECT_GT(rounds, 0) << c.name;
    EXPECT_EQ(top_values(ctx, 2), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Builtins, GeometryGrowth, ::testing::ValuesIn(kGrowthCases),
                         [](const auto& info) { return std::string(info.param.name); });

int g_polls = 0;
int break_after_polls(uintptr_t) {
    return ++g_polls > 50;
}

TEST(GeometryBreak, StopsALongTriangulation) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
    kit.ctx()->break_fn = break_after_polls;
    const std::string text = "rng(1); T = delaunayn(rand(3000, 2));";
    EXPECT_EQ(kit.run_text(text.data(), text.size()), ST_HALTED);
    EXPECT_GT(g_polls, 50);
    kit.ctx()->break_fn = nullptr;
    const std::string next = "T = delaunayn([0 0; 1 0; 0 1]); assert(isequal(T, [1 2 3]))";
    EXPECT_EQ(kit.run_text(next.data(), next.size()), 0);
}

} // namespace
