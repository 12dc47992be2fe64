// sort, unique and the set functions on a data stack too small for their
// outputs and scratch space: each answers 3 and leaves the stacks as they
// were, so that the instruction runs again once the block has grown, and
// then gives its results.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/corefun/sets.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"

namespace {

// n values with repeats: (37 k) mod 101.
std::vector<long double> repeats(int n) {
    std::vector<long double> x;
    for (int k = 1; k <= n; ++k)
        x.push_back((37 * k) % 101);
    return x;
}

TEST(SortAndSets, AFullDataStackLeavesTheArgumentsForTheRetry) {
    struct Case {
        std::string name;
        int operands;
        std::function<int(EngineContext*)> body;
        int outputs;
        int64_t first_count; // elements of the first output, -1: one per element
    } cases[] = {
        {"sort", 1, [](EngineContext* c) { return core_sort(c, 1, 2); }, 2, -1},
        {"unique", 1, [](EngineContext* c) { return core_unique(c, 3); }, 3, 101},
        {"union", 2, [](EngineContext* c) { return core_union(c, 3); }, 3, 101},
        {"intersect", 2, [](EngineContext* c) { return core_intersect(c, 3); }, 3, 101},
        {"setdiff", 2, [](EngineContext* c) { return core_setdiff(c, 2); }, 2, 0},
        {"setxor", 2, [](EngineContext* c) { return core_setxor(c, 3); }, 3, 0},
        {"ismember", 2, [](EngineContext* c) { return core_ismember(c, 2); }, 2, -1},
    };
    for (const Case& c : cases) {
        TestEngine e(1 << 16);
        EngineContext* ctx = e.ctx();
        const int base = ctx->desc_top;
        // The operands take 60% of the free data stack: they fit, and their
        // copies, an index output or the scratch space of a sort do not.
        const int n = int((ctx->data_cap - ctx->data_top) * 6 / 10 / c.operands);
        ASSERT_GT(n, 101);
        for (int k = 0; k < c.operands; ++k)
            ASSERT_EQ(dbl(repeats(n), {1, n})(ctx), 0) << c.name;
        const StackImage before = stack_image(ctx);
        ASSERT_EQ(c.body(ctx), ST_DATA_OVERFLOW) << c.name;
        EXPECT_EQ(stack_image(ctx), before) << c.name;

        ASSERT_EQ(e.grow(size_t(1) << 21, ST_DATA_OVERFLOW), 0) << c.name;
        ctx = e.ctx();
        ASSERT_EQ(c.body(ctx), 0) << c.name;
        EXPECT_EQ(ctx->desc_top - base, 3 * c.outputs) << c.name;
        int64_t count = 0;
        ASSERT_EQ(arg_get_dims(ctx, 0, nullptr, nullptr, &count), 0) << c.name;
        EXPECT_EQ(count, c.first_count < 0 ? n : c.first_count) << c.name;
        const std::vector<long double> first = read_values(ctx, 0);
        if (c.name != "ismember") {
            EXPECT_TRUE(std::is_sorted(first.begin(), first.end())) << c.name;
        }
    }
}

} // namespace
