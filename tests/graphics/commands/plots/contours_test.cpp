// Contour lines where the app tests cannot look closely: the exact room of
// the records (one double short gives 10001, never a cut line), the room of
// the filled reordering, the limits and 3-D flag of contour3, and levels
// that equal grid values, where every trace must end and cross the grid
// point itself.
#include "graphics/commands/plots/contours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

using List = std::vector<double>;

// A grid given row by row (row 0 first, at the smallest y).
Push grid(int32_t rows, int32_t cols, List v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}
Push empty() {
    return [](EngineContext* c) { return push_empty(c); };
}

// A hill and a pit side by side, sampled on n x n points.
Push hills(int32_t n) {
    List v;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const double x = -3 + 6.0 * j / (n - 1), y = -3 + 6.0 * i / (n - 1);
            v.push_back(3 * std::exp(-(x - 1) * (x - 1) - y * y) -
                        2 * std::exp(-(x + 1.5) * (x + 1.5) - (y - 1) * (y - 1)));
        }
    return grid(n, n, v);
}

constexpr double kCanary = -777.25;

struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    List mem;
    int32_t wi = 0;

    explicit Canvas(int32_t cap = 1 << 16) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
    }
    int run(bool three_d, const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        const int nin = (ctx->desc_top - mark) / 3;
        return contour_lines(ctx, nin, &sp, three_d, {mem.data(), capacity, &wi}, nullptr,
                             0xffffffffu);
    }
    List written() const { return List(mem.begin(), mem.begin() + wi); }
    bool canaries_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

// The records of a list after its start record: position and size.
struct Rec {
    int32_t at;
    int32_t size;
};
std::vector<Rec> records(const List& l) {
    std::vector<Rec> out;
    for (int32_t p = 5; p < int32_t(l.size()); p += 4 + int32_t(l[size_t(p) + 3]))
        out.push_back({p, 4 + int32_t(l[size_t(p) + 3])});
    return out;
}

TEST(Contours, ARecordShortGives10001AndExactRoomFits) {
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "lines");
        auto args = [&] {
            std::vector<Push> a{hills(15), empty(), real(6)};
            if (filled) a.push_back(text("f"));
            return a;
        };
        Canvas plenty;
        ASSERT_EQ(plenty.run(false, args()), 0);
        const List all = plenty.written();
        const std::vector<Rec> recs = records(all);
        ASSERT_GE(recs.size(), 6u);
        const int32_t need = int32_t(all.size());
        // Filled, the reordering copies the records through the free tail.
        const int32_t room = filled ? 2 * need - 5 : need;
        for (int32_t cap : {room, room - 1, need - recs.back().size}) {
            SCOPED_TRACE(cap);
            Canvas cv(cap);
            const int st = cv.run(false, args());
            EXPECT_TRUE(cv.canaries_intact());
            if (cap == room) {
                EXPECT_EQ(st, 0);
                EXPECT_EQ(cv.written(), all);
            } else {
                EXPECT_EQ(st, 10001);
            }
        }
    }
}

// Many small hills: the filled reordering needs 12 bytes per record on the
// data stack, far more than the marks' byte per grid point. A filler below
// the inputs leaves a chosen room: too little for the index gives 3 with
// the room missing noted, enough gives the records.
TEST(Contours, IndexWithoutRoomOnTheDataStackGives3) {
    const int32_t n = 40;
    List bumps;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            bumps.push_back(i % 3 == 1 && j % 3 == 1 ? 1.0 : 0.0);
    for (int64_t room : {int64_t(4000), int64_t(1) << 17}) {
        SCOPED_TRACE(room);
        Canvas cv;
        EngineContext* ctx = cv.ctx;
        const int64_t inputs = (n * n + 8 + 64) * 8; // z, the levels, the style's scratch
        const int64_t filler = (int64_t(ctx->data_cap) - ctx->data_top) * 8 - inputs - room;
        double* re = nullptr;
        ASSERT_EQ(push_matrix(ctx, 1, int32_t(filler / 8), &re, nullptr), 0);
        const int st =
            cv.run(false, {grid(n, n, bumps), empty(), row({0.25, 0.5, 0.75}), text("f")});
        if (room < 8000) {
            EXPECT_EQ(st, 3);
            EXPECT_GT(ctx->grow_bytes, 0);
            EXPECT_GT(records(cv.written()).size(), 100u) << "the marks fit, the lines were traced";
        } else {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(records(cv.written()).size(), 3u * 13 * 13);
        }
    }
}

TEST(Contours, FilledRegionsComeLargestFirst) {
    Canvas cv;
    ASSERT_EQ(cv.run(false, {hills(15), empty(), row({-1.5, -0.5, 0.5, 1.5}), text("f")}), 0);
    const List l = cv.written();
    double last = INFINITY;
    for (const Rec& r : records(l)) {
        const int64_t n = int64_t(l[size_t(r.at) + 12]);
        const double* x = l.data() + r.at + 13;
        const double* y = x + n;
        double area = 0;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t k1 = (k + 1) % n;
            area += (x[k1] - x[k]) * (y[k1] + y[k]);
        }
        area = std::fabs(area) / 2;
        EXPECT_LE(area, last);
        last = area;
    }
}

TEST(Contours, Contour3SetsTheFlagAndTheHeights) {
    struct Case {
        Push levels;
        double zmin, zmax;
    };
    const Case cases[] = {{empty(), 1, 4}, {real(3), 1, 4}, {row({3.5, 2}), 2, 3.5}};
    for (const Case& c : cases) {
        Canvas cv;
        ASSERT_EQ(cv.run(true, {grid(2, 2, {1, 2, 3, 4}), empty(), c.levels}), 0);
        EXPECT_EQ(cv.sp.is_3d, 1);
        EXPECT_LE(cv.sp.limit_min[2], c.zmin);
        EXPECT_GE(cv.sp.limit_max[2], c.zmax);
        EXPECT_GT(cv.sp.limit_min[2], c.zmin - 0.5);
        EXPECT_LT(cv.sp.limit_max[2], c.zmax + 0.5);
    }
}

// Levels equal to a grid value on each border, at a corner and inside, in
// both modes: the call returns, no line is longer than the bound on steps,
// and some line passes through the grid point itself.
TEST(Contours, LevelsOnGridValuesEndAndCrossAtThePoint) {
    struct Case {
        const char* name;
        int32_t r, c;
        List z;
        double level;
        double x, y;  // the grid point at that level
        bool through; // a line finds it
    };
    const List ramp = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6};
    const List bump = {0, 0, 0, 0, 0, 1, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"bottom border", 4, 4, ramp, 1, 2, 1, true},
        {"top border", 4, 4, {6, 5, 4, 3, 5, 4, 3, 2, 4, 3, 2, 1, 3, 2, 1, 0}, 2, 2, 4, true},
        {"left border", 4, 4, {2, 3, 4, 5, 1, 2, 3, 4, 0, 1, 2, 3, 1, 2, 3, 4}, 1, 1, 2, true},
        {"right border", 4, 4, ramp, 5, 4, 3, true},
        {"corner", 4, 4, ramp, 0, 1, 1, true},
        {"inside, a peak", 4, 4, bump, 2, 3, 2, true},
        {"inside, a saddle point", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}, 1, 2, 2, true},
        // A start on the top row that the turns see as no crossing: with
        // only closed lines ending at a mark, this line circles for ever.
        {"a start the turns see as none",
         4,
         3,
         {0, 1, 1, 3, 0, 1, 2, 3, 2, 1, 1, 0},
         2,
         1,
         3,
         true},
        // The points at the level around a higher one are no crossing
        // where a line could start.
        {"a ring of points on the level", 3, 3, {1, 1, 1, 1, 2, 1, 1, 1, 1}, 1, 1, 2, false},
        {"everything on the level", 3, 3, List(9, 1.0), 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        for (const char* style : {"", "f"}) {
            SCOPED_TRACE(std::string(c.name) + " " + style);
            Canvas cv;
            std::vector<Push> args{grid(c.r, c.c, c.z), empty(), row({c.level, c.level})};
            if (*style) args.push_back(text(style));
            ASSERT_EQ(cv.run(false, args), 0);
            const List l = cv.written();
            const int64_t bound = 2 * (int64_t(c.r) * (c.c - 1) + int64_t(c.r - 1) * c.c) + 8;
            bool through = false;
            for (const Rec& r : records(l)) {
                const int64_t n = int64_t(l[size_t(r.at) + 12]);
                EXPECT_LE(n, bound);
                for (int64_t k = 0; k < n; ++k)
                    through = through || (l[size_t(r.at + 13 + k)] == c.x &&
                                          l[size_t(r.at + 13 + n + k)] == c.y);
            }
            if (c.through) {
                EXPECT_TRUE(through);
            }
        }
    }
}

} // namespace
