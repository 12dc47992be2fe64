// polar, circle, activeregion and quiver beyond what their records show
// through ozm-app: the exact room of every call over a list with canaries
// past its capacity, the subplot flags polar sets, and the limits.
#include "graphics/commands/plots/polar_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

constexpr double kCanary = -777.25;

enum Builtin { POLAR, CIRCLE, ACTIVEREGION, QUIVER };

// A matrix given row by row.
Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}

// An engine, a reset subplot and a list of `capacity` doubles whose first
// `used` hold a start record, with canaries after them.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity = 0;
    std::vector<double> mem;
    int32_t wi = 0;

    Canvas(int32_t cap, int32_t used) { reset(cap, used); }
    // A fresh subplot and list over the same engine.
    void reset(int32_t cap, int32_t used) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        capacity = cap;
        mem.assign(size_t(cap) + 16, kCanary);
        wi = used;
        if (used == 5) {
            const double start[5] = {77, -1, -1, 1, 0};
            std::copy(start, start + 5, mem.begin());
        }
    }
    ListView view() { return {mem.data(), capacity, &wi}; }

    int run(Builtin b, const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        const int nin = (ctx->desc_top - mark) / 3;
        int st = -1;
        switch (b) {
        case POLAR:
            st = polar_worker(ctx, nin, &sp, view(), nullptr);
            break;
        case CIRCLE:
            st = circle_worker(ctx, nin, &sp, view(), nullptr);
            break;
        case ACTIVEREGION:
            st = activeregion_worker(ctx, nin, &sp, view());
            break;
        case QUIVER:
            st = quiver_worker(ctx, nin, &sp, view(), nullptr);
            break;
        }
        // A success leaves nothing; a failure leaves the inputs to the caller.
        if (st == 0) {
            EXPECT_EQ(ctx->desc_top, mark) << "inputs left on the stack";
        }
        stack_drop_to(ctx, mark);
        return st;
    }
    bool canaries_from(int32_t at) const {
        for (size_t i = size_t(at); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

struct RoomCase {
    const char* name;
    Builtin builtin;
    std::vector<Push> args;
    int32_t size; // doubles of the records written
};

std::vector<RoomCase> room_cases() {
    return {
        {"polar, one line of 2 points", POLAR, {row({0, M_PI / 2}), row({1, 1})}, 17},
        {"polar, two lines of 2 points",
         POLAR,
         {row({0, 1}), mat(2, 2, {1, 2, 3, 4}), text("r,g")},
         34},
        {"circle, one record of 3", CIRCLE, {real(0), real(0), row({1, 2, 3})}, 18},
        {"circle, a record per circle",
         CIRCLE,
         {real(0), real(0), row({1, 2, 3}), text("r,g")},
         36},
        {"activeregion, rectangle",
         ACTIVEREGION,
         {real(0), real(1), real(0), real(2), real(7)},
         13},
        {"activeregion, triangle", ACTIVEREGION, {row({0, 1, 1}), row({0, 0, 1}), real(3)}, 11},
        {"quiver, 2 x 2", QUIVER, {mat(2, 2, {1, 0, 0, 1}), mat(2, 2, {0, 1, 1, 0})}, 144},
    };
}

// Capacity - k for every k up to the size gives 10001 and writes nothing
// (no slot from the write index on changes, nor the limits or flags); the
// exact capacity fits and leaves the slots after it alone. On an empty list
// the start record counts too.
TEST(PolarPlots, RoomIsExactForEveryBuiltin) {
    Canvas cv(0, 0);
    for (const RoomCase& c : room_cases()) {
        for (int32_t used : {5, 0}) {
            const int32_t need = 5 + c.size;
            for (int32_t k = 0; k <= need; ++k) {
                SCOPED_TRACE(std::string(c.name) + ", used " + std::to_string(used) +
                             ", capacity - " + std::to_string(k));
                cv.reset(need - k, used);
                const SubplotRecord before = cv.sp;
                const int st = cv.run(c.builtin, c.args);
                if (k == 0) {
                    ASSERT_EQ(st, 0);
                    EXPECT_EQ(cv.wi, need);
                    EXPECT_EQ(cv.mem[0], 77);
                } else {
                    ASSERT_EQ(st, kPlotOverflow);
                    EXPECT_EQ(cv.wi, used);
                    EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0)
                        << "limits or flags changed";
                }
                EXPECT_TRUE(cv.canaries_from(cv.wi));
            }
        }
    }
}

// polar sets the equal-aspect flag and the polar byte; the limits hold its
// points.
TEST(PolarPlots, PolarSetsItsFlags) {
    Canvas cv(4096, 5);
    ASSERT_EQ(cv.run(POLAR, {row({0, M_PI / 2}), row({1, 1})}), 0);
    EXPECT_EQ(cv.sp.scale_flags & kScaleEqualAspect, kScaleEqualAspect);
    EXPECT_EQ(cv.sp.polar, 1);
    EXPECT_EQ(cv.sp.limit_min[0], std::cos(M_PI / 2));
    EXPECT_EQ(cv.sp.limit_max[0], 1);
    EXPECT_EQ(cv.sp.limit_min[1], 0);
    EXPECT_EQ(cv.sp.limit_max[1], 1);
}

// theta of three points against an empty rho: 20, nothing read or written,
// no flag set.
TEST(PolarPlots, ColumnCountsThatDifferAreRefused) {
    struct Case {
        const char* name;
        std::vector<Push> args;
    };
    const Case cases[] = {
        {"empty rho", {row({1, 2, 3}), mat(0, 0, {})}},
        {"empty theta", {mat(0, 0, {}), row({1, 2, 3})}},
        {"2 and 3 columns", {row({1, 2}), row({1, 2, 3})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(4096, 5);
        EXPECT_EQ(cv.run(POLAR, c.args), ST_INCOMPATIBLE_SIZE);
        EXPECT_EQ(cv.wi, 5);
        EXPECT_EQ(cv.sp.scale_flags & kScaleEqualAspect, 0u);
        EXPECT_EQ(cv.sp.polar, 0);
    }
}

// The limits grow by the circles' bounding boxes and by one grid step
// around the arrows' bases; an active region leaves them alone.
TEST(PolarPlots, Limits) {
    Canvas circles(4096, 5);
    ASSERT_EQ(circles.run(CIRCLE, {row({0, 10}), real(1), row({1, 2})}), 0);
    EXPECT_EQ(circles.sp.limit_min[0], -1);
    EXPECT_EQ(circles.sp.limit_max[0], 12);
    EXPECT_EQ(circles.sp.limit_min[1], -1);
    EXPECT_EQ(circles.sp.limit_max[1], 3);

    // Bases at x 1..3 (step 1) and y 10, 20 (step 10).
    Canvas field(4096, 5);
    ASSERT_EQ(field.run(QUIVER, {row({1, 2, 3}), row({10, 20}), mat(2, 3, {1, 1, 1, 1, 1, 1}),
                                 mat(2, 3, {0, 0, 0, 0, 0, 0})}),
              0);
    EXPECT_EQ(field.sp.limit_min[0], 0);
    EXPECT_EQ(field.sp.limit_max[0], 4);
    EXPECT_EQ(field.sp.limit_min[1], 0);
    EXPECT_EQ(field.sp.limit_max[1], 30);

    Canvas region(4096, 5);
    const SubplotRecord before = region.sp;
    ASSERT_EQ(region.run(ACTIVEREGION, {real(0), real(1), real(0), real(2), real(7)}), 0);
    EXPECT_EQ(std::memcmp(&before, &region.sp, sizeof before), 0);
}

// A single row, a single column and a single vector: finite records whose
// longest arrow is 0.9 of the spacing taken.
TEST(PolarPlots, QuiverOfOneRowOrColumnHasNoNaN) {
    struct Case {
        const char* name;
        std::vector<Push> args;
        double spacing;
    };
    const Case cases[] = {
        {"one row", {row({1, 2}), row({0, 0})}, 1},
        {"one column", {mat(3, 1, {0, 0, 0}), mat(3, 1, {1, 2, 0})}, 1},
        {"one vector", {real(3), real(4)}, 1},
        {"one row with x", {row({0, 5}), real(2), row({1, 0}), row({0, 1})}, 5},
        {"one column with y",
         {real(2), mat(2, 1, {0, 3}), mat(2, 1, {1, 0}), mat(2, 1, {0, 1})},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(4096, 5);
        ASSERT_EQ(cv.run(QUIVER, c.args), 0);
        double longest = 0;
        for (int32_t at = 5; at < cv.wi; at += 4 + int32_t(cv.mem[size_t(at) + 3])) {
            const double* r = &cv.mem[size_t(at)];
            const int32_t m = int32_t(r[12]);
            for (int32_t j = 0; j < 2 * m; ++j)
                ASSERT_TRUE(std::isfinite(r[13 + j]));
            if (m == 2) longest = std::max(longest, std::hypot(r[14] - r[13], r[16] - r[15]));
        }
        EXPECT_NEAR(longest, 0.9 * c.spacing, 1e-12);
        EXPECT_TRUE(std::isfinite(cv.sp.limit_min[0]) && std::isfinite(cv.sp.limit_max[1]));
    }
}

} // namespace
