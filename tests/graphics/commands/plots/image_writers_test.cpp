// The image, pcolor and colormap workers beyond what their records show
// through ozm-app: the limits they grow, a failure that writes nothing, and
// the exact room of a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/commands/plots/image_writers.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

constexpr double kCanary = -777.25;

Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}

struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    std::vector<double> mem;
    int32_t wi = 0;

    explicit Canvas(int32_t cap = 4096) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
    }
    ListView view() { return {mem.data(), capacity, &wi}; }
    int push_all(const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        return (ctx->desc_top - mark) / 3;
    }
    bool canaries_intact() const {
        for (size_t i = size_t(wi); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

// pcolor(c) of 2 x 3 grows x over 1 .. 3 and y over 1 .. 2; with x and y
// the limits hold every x and y value.
TEST(ImageCommands, PcolorGrowsTheLimitsOverItsCorners) {
    Canvas cv;
    const int nin = cv.push_all({mat(2, 3, {1, 2, 3, 4, 5, 6})});
    ASSERT_EQ(pcolor_worker(cv.ctx, nin, &cv.sp, cv.view()), 0);
    EXPECT_LE(cv.sp.limit_min[0], 1);
    EXPECT_GE(cv.sp.limit_max[0], 3);
    EXPECT_GT(cv.sp.limit_min[0], 0.5);
    EXPECT_LT(cv.sp.limit_max[0], 3.5);
    EXPECT_LE(cv.sp.limit_min[1], 1);
    EXPECT_GE(cv.sp.limit_max[1], 2);
    EXPECT_LT(cv.sp.limit_max[1], 2.5);

    Canvas xy;
    const int n2 = xy.push_all(
        {mat(1, 3, {-10, 0, 10}), mat(2, 1, {100, 200}), mat(2, 3, {1, 2, 3, 4, 5, 6})});
    ASSERT_EQ(pcolor_worker(xy.ctx, n2, &xy.sp, xy.view()), 0);
    EXPECT_LE(xy.sp.limit_min[0], -10);
    EXPECT_GE(xy.sp.limit_max[0], 10);
    EXPECT_LE(xy.sp.limit_min[1], 100);
    EXPECT_GE(xy.sp.limit_max[1], 200);
}

// A refused call leaves the list, the write index and the limits as they
// were; an exact fit succeeds and one double less is 10001.
TEST(ImageCommands, FailuresWriteNothingAndRoomIsExact) {
    Canvas cv;
    const SubplotRecord before = cv.sp;
    const int nin =
        cv.push_all({mat(1, 2, {1, 2}), mat(1, 2, {1, 2}), mat(2, 3, {0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(pcolor_worker(cv.ctx, nin, &cv.sp, cv.view()), 20);
    EXPECT_EQ(cv.wi, 0);
    EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0);
    EXPECT_TRUE(cv.canaries_intact());

    // image([0 0.5 1]): the start record and 4 + 8 doubles.
    const int32_t need = 5 + 4 + 8;
    for (int32_t cap : {need, need - 1}) {
        SCOPED_TRACE(cap);
        Canvas room(cap);
        const int n = room.push_all({mat(1, 3, {0, 0.5, 1})});
        EXPECT_EQ(image_worker(room.ctx, n, &room.sp, room.view()), cap == need ? 0 : 10001);
        EXPECT_EQ(room.wi, cap == need ? need : 0);
        EXPECT_TRUE(room.canaries_intact());
    }
}

} // namespace
