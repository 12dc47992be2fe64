// The room of area, bar and barh at the capacity's edge: over a list with
// canaries past its capacity, every capacity short of the whole need by
// up to one record gives 10001 and writes nothing, on an empty list (with
// the start record) and after a record already there; the exact capacity
// writes the whole list and nothing past it.
#include "graphics/commands/plots/area_bars.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

constexpr double kCanary = -777.25;
constexpr int32_t kSlack = 16; // canary slots past the capacity

// A matrix given row by row.
Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}

enum Worker { AREA, BAR, BARH };

struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    std::vector<double> mem;
    int32_t wi = 0;

    explicit Canvas(int32_t cap) : capacity(cap), mem(size_t(cap) + kSlack, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
    }
    ListView view() { return {mem.data(), capacity, &wi}; }

    int run(Worker w, const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        const int nin = (ctx->desc_top - mark) / 3;
        if (w == AREA) return area_worker(ctx, nin, &sp, view());
        return bar_worker(ctx, w == BARH, nin, &sp, view());
    }
    bool canaries_from(int32_t at) const {
        for (size_t i = size_t(at); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

struct RoomCase {
    const char* name;
    Worker worker;
    std::vector<Push> args;
    int32_t record; // doubles of one record
    int32_t records;
};

std::vector<RoomCase> room_cases() {
    const Push y32 = mat(3, 2, {1, 2, 3, 4, 5, 6});
    const Push y23 = mat(2, 3, {1, 2, 3, 4, 5, 6});
    return {
        {"area of two series of 3 points", AREA, {y32}, 13 + 2 * 5, 2},
        {"bands of two signs", AREA, {mat(3, 2, {1, -2, 3, -4, 5, -6})}, 13 + 2 * 8, 2},
        {"area with a style and a base",
         AREA,
         {mat(2, 1, {0, 1}), mat(2, 1, {1, 2}), real(3), text("r")},
         13 + 2 * 4,
         1},
        {"grouped bars", BAR, {y23}, 11 + 2 * 3, 2},
        {"stacked bars", BAR, {y23, text("s")}, 11 + 2 * 3, 2},
        {"interval bars sideways",
         BARH,
         {mat(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}), text("i")},
         11 + 3 * 2,
         2},
    };
}

TEST(AreaBars, ShortOfRoomWritesNothing) {
    for (const RoomCase& c : room_cases()) {
        const int32_t need = kSubplotMarkerSize + c.record * c.records;
        {
            SCOPED_TRACE(c.name);
            Canvas exact(need);
            ASSERT_EQ(exact.run(c.worker, c.args), 0);
            EXPECT_EQ(exact.wi, need);
            EXPECT_TRUE(exact.canaries_from(need));
        }
        for (int32_t k = 1; k <= c.record; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", capacity need - " + std::to_string(k));
            Canvas cv(need - k);
            SubplotRecord before = cv.sp;
            const int32_t mark = cv.ctx->desc_top;
            ASSERT_EQ(cv.run(c.worker, c.args), kPlotOverflow);
            EXPECT_GT(cv.ctx->desc_top, mark) << "inputs stay for the call made again";
            EXPECT_EQ(cv.wi, 0);
            EXPECT_TRUE(cv.canaries_from(0));
            EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0) << "limits changed";
        }
    }
}

// After a record already in the list no start record is needed; the first
// record and everything after the capacity stay as they were.
TEST(AreaBars, ShortOfRoomAfterARecordKeepsIt) {
    for (const RoomCase& c : room_cases()) {
        const int32_t first = kSubplotMarkerSize + 2 * (11 + 2 * 2); // two bars of 2
        for (int32_t k = 0; k <= c.record; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", capacity need - " + std::to_string(k));
            const int32_t need = first + c.record * c.records;
            Canvas cv(need - k);
            cv.capacity = first; // room for the first records only
            ASSERT_EQ(cv.run(BAR, {mat(2, 2, {1, 2, 3, 4})}), 0);
            ASSERT_EQ(cv.wi, first);
            const std::vector<double> kept(cv.mem.begin(), cv.mem.begin() + first);
            cv.capacity = need - k;
            ASSERT_EQ(cv.run(c.worker, c.args), k == 0 ? 0 : kPlotOverflow);
            EXPECT_EQ(cv.wi, k == 0 ? need : first);
            EXPECT_EQ(std::vector<double>(cv.mem.begin(), cv.mem.begin() + first), kept);
            EXPECT_TRUE(cv.canaries_from(cv.wi));
        }
    }
}

// The automatic limits hold the base of an area, 0 on the value axis of
// plain bars (y for bar, x for barh), and only the values of intervals;
// the position axis holds every bar's whole width.
TEST(AreaBars, LimitsHoldTheBase) {
    struct LimitCase {
        const char* name;
        Worker worker;
        std::vector<Push> args;
        double x0, x1, y0, y1; // the data limits
    };
    const std::vector<LimitCase> cases = {
        {"area down to 2", AREA, {mat(3, 1, {1, 2, 3}), mat(3, 1, {3, 5, 4}), real(2)}, 1, 3, 2, 5},
        {"bar from 0", BAR, {mat(1, 3, {1, 2, 3})}, 0.6, 3.4, 0, 3},
        {"barh from 0", BARH, {mat(1, 2, {-1, 2})}, -1, 2, 0.6, 2.4},
        {"intervals without 0", BAR, {mat(2, 1, {3, 5}), text("i")}, 0.6, 1.4, 3, 5},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(4096);
        ASSERT_EQ(cv.run(c.worker, c.args), 0);
        EXPECT_DOUBLE_EQ(cv.sp.limit_min[0], c.x0);
        EXPECT_DOUBLE_EQ(cv.sp.limit_max[0], c.x1);
        EXPECT_DOUBLE_EQ(cv.sp.limit_min[1], c.y0);
        EXPECT_DOUBLE_EQ(cv.sp.limit_max[1], c.y1);
    }
}

// Series without a colour take the palette's by series number modulo 7:
// the eighth bar series is blue again, as the first.
TEST(AreaBars, PaletteCyclesEverySevenSeries) {
    Canvas cv(4096);
    ASSERT_EQ(cv.run(BAR, {mat(8, 1, {1, 2, 3, 4, 5, 6, 7, 8})}), 0);
    const int32_t size = 11 + 2;
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        std::vector<double> expected(kRecordHeader + kShortStyleSize, 0.0);
        PlotStyle s;
        init_plot_style(&s);
        s.line_style = 0;
        s.flags = kStyleFill;
        s.line_color = s.fill_color = kSeriesPalette[i % 7];
        pack_plot_style(s, 0, expected.data(), true);
        const double* style = cv.mem.data() + kSubplotMarkerSize + i * size + kRecordHeader;
        EXPECT_EQ(
            std::memcmp(style, expected.data() + kRecordHeader, sizeof(double) * kShortStyleSize),
            0);
    }
}

} // namespace
