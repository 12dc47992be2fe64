// Tables of cases for core-function bodies: each case runs on a new engine
// above a value that must stay; a success leaves one value in place of the
// arguments, a failure the arguments as they were. The room sweep runs a
// body with every amount of free descriptor or data stack up to a bound.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

// A body called with its argument count.
using Body = std::function<int(EngineContext*, int)>;
using BodyArg = std::function<int(EngineContext*)>;

struct Case {
    const char* what;
    std::vector<BodyArg> args;
    int status;
    std::string result; // the value left in place of the arguments
};

// setup, when given, prepares each new engine.
inline void run_cases(const Body& body, const std::vector<Case>& cases,
                      const std::function<void(EngineContext*)>& setup = nullptr) {
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        if (setup) setup(ctx);
        ASSERT_EQ(push_real(ctx, 99), 0);
        const int32_t depth = ctx->desc_top;
        for (const BodyArg& p : c.args)
            ASSERT_EQ(p(ctx), 0) << c.what;
        StackImage before = stack_image(ctx);
        EXPECT_EQ(body(ctx, int(c.args.size())), c.status) << c.what;
        if (c.status) {
            EXPECT_EQ(stack_image(ctx), before) << c.what;
            continue;
        }
        EXPECT_EQ(ctx->desc_top, depth + 3) << c.what;
        EXPECT_EQ(value_text(ctx, 1), "99") << c.what;
        EXPECT_EQ(value_text(ctx), c.result) << c.what;
    }
}

struct RoomCase {
    const char* what;
    Body body;
    std::vector<BodyArg> args;
    std::string result;
    bool needs_desc = true; // else it only edits in place
    bool needs_data = true;
};

// With any amount of free space up to the bound the body either succeeds or
// fails with the overflow code, leaving its arguments as they were; the
// sweep reaches from too little room to enough.
inline void sweep_room(const RoomCase& c, int max_spare = 48) {
    for (bool desc : {false, true}) {
        int failed = 0, passed = 0;
        for (int spare = 0; spare < max_spare; ++spare) {
            TestEngine e;
            EngineContext* ctx = e.ctx();
            const int n = int(c.args.size());
            for (const BodyArg& p : c.args)
                ASSERT_EQ(p(ctx), 0);
            if (desc) {
                // Pushes move the room by whole descriptors, so how close the
                // fill comes depends on the split of the block. push_empty
                // keeps a word spare; a last push that leaves none is a null
                // value, which may fill the stack.
                int fill = 0;
                for (int32_t after; (after = ctx->desc_cap - ctx->desc_top - 3) >= spare; ++fill)
                    ASSERT_EQ(after > 0 ? push_empty(ctx) : push_null_value(ctx), 0);
                stack_roll(ctx, n + fill, n);
            } else {
                int32_t cols = ctx->data_cap - ctx->data_top - spare;
                double* x;
                if (cols < 1) continue;
                ASSERT_EQ(push_matrix(ctx, 1, cols, &x, nullptr), 0);
                stack_move_top_under(ctx, n + 1);
            }
            StackImage before = stack_image(ctx);
            const int status = c.body(ctx, n);
            const std::string label =
                std::string(c.what) + (desc ? " desc " : " data ") + std::to_string(spare);
            if (status != 0) {
                ++failed;
                EXPECT_EQ(status, desc ? ST_STACK_OVERFLOW : ST_DATA_OVERFLOW) << label;
                EXPECT_EQ(stack_image(ctx), before) << label;
            } else {
                ++passed;
                EXPECT_EQ(value_text(ctx), c.result) << label;
            }
        }
        EXPECT_EQ(failed > 0, desc ? c.needs_desc : c.needs_data) << c.what << desc;
        EXPECT_GT(passed, 0) << c.what;
    }
}
