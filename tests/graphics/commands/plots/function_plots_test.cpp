// The fplot worker run by the interpreter: a test builtin `fp` hands it a
// list over a local array with canaries past its capacity, and code on the
// command line calls fp with function values, so every sample is a real
// posted call. What ozm-app cannot show is checked here: the room at every
// capacity short of the record, the cursor check between calls, and the
// stacks after a failure inside f.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/plots/function_plots.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr double kCanary = -777.25;

// The list fp writes to, and what a builtin called from f may do to it.
struct Canvas {
    SubplotRecord sp;
    int32_t capacity = 4096;
    std::vector<double> mem;
    int32_t wi = 0;
    ListPlace place{7, 100};

    void reset(int32_t cap) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        capacity = cap;
        mem.assign(size_t(cap) + 16, kCanary);
        wi = 0;
        place = ListPlace{7, 100};
    }
    ListView view() { return {mem.data(), capacity, &wi}; }
    bool canaries_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};
Canvas g_canvas;

int builtin_fp(EngineContext* ctx, int nargin, int, uintptr_t) {
    return fplot_worker(ctx, nargin, &g_canvas.sp, g_canvas.view(), g_canvas.place, nullptr);
}
// touch(x, what): moves the cursor as a plot or a figure in f would (1 the
// write index, 2 the base, 3 the instance); returns x.
int builtin_touch(EngineContext* ctx, int, int, uintptr_t) {
    double what;
    if (int st = pop_real_scalar(ctx, &what)) return st;
    if (what == 1) ++g_canvas.wi;
    if (what == 2) g_canvas.place.base += 64;
    if (what == 3) g_canvas.place.instance = 8;
    return 0;
}

const BuiltinRecord kFpTable[] = {
    {nullptr, 0, 0, "!fplottest", 0, 0, 0, 0},
    {handler_address(builtin_fp), 0, 0, "fp", 1, 65, 0, 0},
    {handler_address(builtin_touch), 0, 0, "touch", 2, 2, 1, 1},
    {},
};

class FunctionPlots : public ::testing::Test {
protected:
    TestEngine eng{1 << 22};
    EngineContext* ctx() { return eng.ctx(); }

    void SetUp() override {
        const BuiltinRecord* tables[] = {kFpTable};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 1), 0);
        g_canvas.reset(4096);
    }
    int run(const std::string& text) {
        int st = run_command_line(ctx(), text.c_str(), -1);
        while (st == ST_SUSPENDED)
            st = engine_run(ctx(), 0);
        return st;
    }
    // The one record after the start record: its header, x and y.
    struct Line {
        double id = 0;
        std::vector<double> x, y;
    };
    Line record() const {
        const double* r = g_canvas.mem.data() + kSubplotMarkerSize;
        EXPECT_EQ(r[0], kOpPolyline);
        const int64_t m = int64_t(r[kRecordHeader + kLongStyleSize]);
        EXPECT_EQ(r[3], kLongStyleSize + 1 + 2 * m);
        EXPECT_EQ(g_canvas.wi, kSubplotMarkerSize + kRecordHeader + r[3]);
        const double* x = r + kRecordHeader + kLongStyleSize + 1;
        return Line{r[1], std::vector<double>(x, x + m), std::vector<double>(x + m, x + 2 * m)};
    }
};

// A straight line takes the largest step throughout: 101 samples, the last
// exactly at the end. One double less than the start record and that
// record, at any capacity, is 10001 with nothing written at or past the
// capacity; the exact fill succeeds.
TEST_F(FunctionPlots, RoomAtEveryCapacityShortOfTheRecord) {
    const int32_t need = kSubplotMarkerSize + kRecordHeader + kLongStyleSize + 1 + 2 * 101;
    for (int32_t cap = need; cap >= 0; --cap) {
        SCOPED_TRACE(cap);
        g_canvas.reset(cap);
        const int st = run("fp(@(x) 2 * x + 1)");
        ASSERT_TRUE(g_canvas.canaries_intact());
        if (cap < need) {
            ASSERT_EQ(st, kPlotOverflow);
            ASSERT_EQ(g_canvas.wi, 0);
            continue;
        }
        ASSERT_EQ(st, 0);
        const Line l = record();
        ASSERT_EQ(l.x.size(), 101u);
        EXPECT_EQ(l.x.front(), -5);
        EXPECT_EQ(l.x.back(), 5);
        for (size_t j = 0; j < l.x.size(); ++j) {
            EXPECT_EQ(l.y[j], 2 * l.x[j] + 1);
            if (j > 0) {
                EXPECT_NEAR(l.x[j] - l.x[j - 1], 0.1, 1e-12);
            }
        }
    }
}

// f that writes records or opens a figure between two samples: 400, and
// fp writes nothing of its own.
TEST_F(FunctionPlots, ACursorMovedByFEndsTheCall) {
    for (int what : {1, 2, 3}) {
        SCOPED_TRACE(what);
        g_canvas.reset(4096);
        EXPECT_EQ(run("fp(@(x) touch(x, " + std::to_string(what) + "))"), ST_BAD_CONTEXT);
        EXPECT_EQ(g_canvas.wi, what == 1 ? 1 : 0);
        EXPECT_EQ(g_canvas.mem[0], kCanary);
    }
}

// Extra inputs follow x unless a named argument is among the inputs; the
// id comes from the fourth input or the named one.
TEST_F(FunctionPlots, ExtraInputsAndTheNamedId) {
    ASSERT_EQ(run("fp(@(x, varargin) 10 * numel(varargin) + x, [0 1], '-', 4, 'a', 'b')"), 0);
    Line l = record();
    EXPECT_EQ(l.id, 4);
    EXPECT_EQ(l.y.front(), 20);
    EXPECT_EQ(l.y.back(), 21);

    g_canvas.reset(4096);
    ASSERT_EQ(run("fp(@(x, varargin) 10 * numel(varargin) + x, [0 1], '-', id = 9)"), 0);
    l = record();
    EXPECT_EQ(l.id, 9);
    EXPECT_EQ(l.y.front(), 0);
    EXPECT_EQ(l.y.back(), 1);
}

// A failure inside f, or a result fp refuses, ends the call: no record, and
// a try leaves the stacks as they were before it.
TEST_F(FunctionPlots, FailuresLeaveNoRecordAndBalancedStacks) {
    const char* cases[] = {
        "[1 2] * [3 4]", // f's own error
        "[x x]",         // 105
        "x > 0",         // 46
        "sqrt(-1)",      // 46
    };
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        const std::string text = std::string("try, fp(@(x) ") + body + "), catch, end";
        // The first run of a command line leaves its compiled names behind.
        ASSERT_EQ(run(text), 0);
        g_canvas.reset(4096);
        const int32_t depth = ctx()->desc_top, data = ctx()->data_top;
        ASSERT_EQ(run(text), 0);
        EXPECT_EQ(ctx()->desc_top, depth);
        EXPECT_EQ(ctx()->data_top, data);
        EXPECT_EQ(g_canvas.wi, 0);
        EXPECT_TRUE(g_canvas.canaries_intact());
    }
}

// Ranges that never end unless checked: non-finite ends give 21 before f
// is called; steps below the spacing of the doubles still reach the end.
TEST_F(FunctionPlots, EveryRangeEnds) {
    for (const char* range : {"[-Inf 0]", "[NaN 1]", "[0 Inf]", "[0 1 2]"}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(run(std::string("fp(@(x) touch(x, 1), ") + range + ")"), ST_BAD_SIZE);
        EXPECT_EQ(g_canvas.wi, 0);
    }
    ASSERT_EQ(run("fp(@(x) x - 1e16, [1e16 1e16+8])"), 0);
    const Line l = record();
    ASSERT_EQ(l.x.size(), 2u);
    EXPECT_EQ(l.x.back(), 1e16 + 8);
    // Reversed: nothing, and no error.
    g_canvas.reset(4096);
    EXPECT_EQ(run("fp(@(x) touch(x, 1), [2 1])"), 0);
    EXPECT_EQ(g_canvas.wi, 0);
}

} // namespace
