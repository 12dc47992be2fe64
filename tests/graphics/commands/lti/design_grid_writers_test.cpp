// The records of zgrid, sgrid, hgrid and ngrid, double for double, over a
// list with guard slots after its capacity, and what they do to the
// subplot's limits and grid level.
#include "graphics/commands/lti/design_grid_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/settings/subplot_settings.h"
#include "graphics/model/figure_settings.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

constexpr double kGuard = -777.25;
constexpr int32_t kGuards = 16;

using List = std::vector<double>;

uint32_t low_word(double slot) {
    uint32_t c = 0;
    std::memcpy(&c, &slot, 4);
    return c;
}

// An engine, a reset subplot and a list of `capacity` doubles whose first
// `used` (0 or 5) hold a start record, with guards after the capacity.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity = 0;
    List mem;
    int32_t wi = 0;
    int32_t mark = ctx->desc_top;

    explicit Canvas(int32_t cap = 4096, int32_t used = 5) { reset(cap, used); }
    void reset(int32_t cap, int32_t used) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        capacity = cap;
        mem.assign(size_t(cap) + kGuards, kGuard);
        wi = used;
        if (used == 5) {
            const double start[5] = {77, -1, -1, 1, 0};
            std::copy(start, start + 5, mem.begin());
        }
    }
    ListView view() { return {mem.data(), capacity, &wi}; }

    // The builtin on the inputs, with the figure's grid style or none; a
    // failure leaves the inputs, which are dropped here.
    int call(const GridOpcodes& op, const std::vector<Push>& args, bool figure_style = true) {
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        const int nin = (ctx->desc_top - mark) / 3;
        const PlotStyle* style =
            figure_style ? &kDefaultFigureSettings.styles[kGridStyle] : nullptr;
        const int st = grid_plot_worker(ctx, op, nin, &sp, view(), style);
        if (st == 0) {
            EXPECT_EQ(ctx->desc_top, mark) << "inputs left on the stack";
        }
        stack_drop_to(ctx, mark);
        return st;
    }
    // The opcode and (for 53-56) the value of every record after `from`.
    std::vector<std::pair<int32_t, double>> records(int32_t from) const {
        std::vector<std::pair<int32_t, double>> out;
        ListReader reader(mem.data(), wi, from);
        ListRecord r;
        while (reader.next(&r)) {
            EXPECT_EQ(r.id, -1);
            EXPECT_EQ(r.index, -1);
            out.emplace_back(r.opcode, r.n == 5 ? r.payload[4] : -1);
        }
        return out;
    }
    bool guards_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kGuard) return false;
        return true;
    }
};

using Records = std::vector<std::pair<int32_t, double>>;

// In an empty subplot: the start record, the grid record of four style
// doubles, a view about the grid, and the basic grid level.
TEST(GridBuiltins, EmptySubplotGetsStartGridRecordAndView) {
    Canvas cv(4096, 0);
    ASSERT_EQ(cv.call(kSgridOpcodes, {}), 0);
    ASSERT_EQ(cv.wi, 5 + 8);
    EXPECT_EQ(List(cv.mem.begin(), cv.mem.begin() + 5), (List{77, -1, -1, 1, 0}));
    EXPECT_EQ(List(cv.mem.begin() + 5, cv.mem.begin() + 9), (List{50, -1, -1, 4}));
    EXPECT_EQ(low_word(cv.mem[11]), kDefaultFigureSettings.styles[kGridStyle].line_color);
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_LE(cv.sp.limit_min[axis], -0.001) << axis;
        EXPECT_GE(cv.sp.limit_max[axis], 0.001) << axis;
    }
    EXPECT_EQ(cv.sp.options & 0x70000u, 0x20000u);
    EXPECT_EQ(cv.sp.options_explicit, 1);
    EXPECT_EQ(cv.sp.applicable_options, 0x70000u);
}

// The view each grid gives a subplot that shows nothing yet.
TEST(GridBuiltins, ViewsOfTheGrids) {
    const struct {
        const char* what;
        const GridOpcodes& op;
        double x0, x1, y0, y1;
    } cases[] = {
        {"zgrid", kZgridOpcodes, -1.1, 1.1, -1.1, 1.1},
        {"hgrid", kHgridOpcodes, -1.1, 1.1, -1.1, 1.1},
        {"ngrid", kNgridOpcodes, -2 * M_PI, 0, 0.1, 2},
    };
    for (const auto& c : cases) {
        Canvas cv(4096, 0);
        ASSERT_EQ(cv.call(c.op, {}), 0) << c.what;
        EXPECT_LE(cv.sp.limit_min[0], c.x0) << c.what;
        EXPECT_GE(cv.sp.limit_max[0], c.x1) << c.what;
        EXPECT_LE(cv.sp.limit_min[1], c.y0) << c.what;
        EXPECT_GE(cv.sp.limit_max[1], c.y1) << c.what;
    }
    // Drawn again: the runtime reset the limits, and scale_valid is still
    // set from the paint before.
    Canvas again;
    again.sp.scale_valid = 1;
    scale_reset_limits(&again.sp, true);
    ASSERT_EQ(again.call(kZgridOpcodes, {}), 0);
    EXPECT_LE(again.sp.limit_min[0], -1.1);
    EXPECT_GE(again.sp.limit_max[1], 1.1);
    // A subplot that shows something already keeps its limits.
    Canvas cv;
    scale_set_auto_limits(&cv.sp, 5, 6, 5, 6, 0, 1);
    ASSERT_EQ(cv.sp.scale_valid, 1);
    ASSERT_EQ(cv.call(kZgridOpcodes, {}), 0);
    EXPECT_EQ(cv.sp.limit_min[0], 5);
    EXPECT_EQ(cv.sp.limit_max[1], 6);
}

// One record per value: the second argument's first, each in storage
// order, and no grid record.
TEST(GridBuiltins, LineRecordsPerValue) {
    const struct {
        const char* what;
        const GridOpcodes& op;
        std::vector<Push> args;
        Records records;
    } cases[] = {
        {"sgrid([0.5 0.7], 10)",
         kSgridOpcodes,
         {row({0.5, 0.7}), real(10)},
         {{55, 10}, {56, 0.5}, {56, 0.7}}},
        {"zgrid(0.5)", kZgridOpcodes, {real(0.5)}, {{54, 0.5}}},
        {"zgrid([], [1 2])", kZgridOpcodes, {dbl({}, {0, 0}), row({1, 2})}, {{53, 1}, {53, 2}}},
        {"zgrid([0.1; 0.2], 'r')",
         kZgridOpcodes,
         {dbl({0.1, 0.2}, {2, 1}), text("r")},
         {{54, 0.1}, {54, 0.2}}},
        {"sgrid(3 + 4i)", kSgridOpcodes, {imaginary(3, 4)}, {{56, 3}}},
        {"ngrid", kNgridOpcodes, {}, {{52, -1}}},
    };
    for (const auto& c : cases) {
        Canvas cv;
        ASSERT_EQ(cv.call(c.op, c.args), 0) << c.what;
        EXPECT_EQ(cv.records(5), c.records) << c.what;
        EXPECT_EQ(cv.sp.applicable_options, 0x70000u) << c.what;
    }
}

// A style of the figure's grid style, changed by the style argument; the
// built-in light grey without a figure style.
TEST(GridBuiltins, Styles) {
    const struct {
        const char* what;
        std::vector<Push> args;
        bool figure_style;
        uint32_t colour;
    } cases[] = {
        {"ngrid('r')", {text("r")}, true, 0xff0000ffu},
        {"a structure", {strct({{"Color", text("green")}})}, true, 0xff008000u},
        {"ngrid without a figure", {}, false, 0xffc0c0c0u},
    };
    for (const auto& c : cases) {
        Canvas cv;
        ASSERT_EQ(cv.call(kNgridOpcodes, c.args, c.figure_style), 0) << c.what;
        ASSERT_EQ(cv.wi, 13) << c.what;
        EXPECT_EQ(cv.mem[5], 52) << c.what;
        EXPECT_EQ(low_word(cv.mem[11]), c.colour) << c.what;
    }
}

// Errors change nothing: no record, the limits and options as they were.
TEST(GridBuiltins, ErrorsWriteNothing) {
    const struct {
        const char* what;
        const GridOpcodes& op;
        std::vector<Push> args;
        int status;
    } cases[] = {
        {"hgrid(1)", kHgridOpcodes, {real(1)}, ST_TOO_MANY_INPUTS},
        {"ngrid(1, 'r')", kNgridOpcodes, {real(1), text("r")}, ST_TOO_MANY_INPUTS},
        {"sgrid(1, 2, 3)", kSgridOpcodes, {real(1), real(2), real(3)}, ST_TOO_MANY_INPUTS},
        {"sgrid({1})", kSgridOpcodes, {cell({real(1)}, {1, 1})}, ST_WRONG_TYPE},
        {"zgrid('ab', 1)", kZgridOpcodes, {text("ab"), real(1)}, ST_WRONG_TYPE},
        {"zgrid(int8(1))", kZgridOpcodes, {values(Cls::Int8, {1})}, ST_WRONG_TYPE},
        {"sgrid('q')", kSgridOpcodes, {text("q")}, 109},
    };
    for (const auto& c : cases) {
        Canvas cv(4096, 0);
        const SubplotRecord before = cv.sp;
        EXPECT_EQ(cv.call(c.op, c.args), c.status) << c.what;
        EXPECT_EQ(cv.wi, 0) << c.what;
        EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0) << c.what;
    }
}

// A grid level the application chose (plotoption) stays, and so does one
// an earlier grid applied; every level still applies.
TEST(GridBuiltins, ChosenGridLevelStays) {
    Canvas cv;
    ASSERT_EQ(text("fullgrid")(cv.ctx), 0);
    ASSERT_EQ(plotoption_worker(cv.ctx, 1, &cv.sp), 0);
    stack_drop_to(cv.ctx, cv.mark);
    cv.sp.applicable_options = 0;
    const uint32_t options = cv.sp.options;
    ASSERT_EQ(options & 0x70000u, 0x40000u);
    ASSERT_EQ(cv.call(kSgridOpcodes, {}), 0);
    EXPECT_EQ(cv.sp.options, options);
    EXPECT_EQ(cv.sp.applicable_options, 0x70000u);

    Canvas twice;
    ASSERT_EQ(twice.call(kZgridOpcodes, {}), 0);
    twice.sp.options = (twice.sp.options & ~0x70000u) | 0x10000u; // the user's choice since
    ASSERT_EQ(twice.call(kHgridOpcodes, {}), 0);
    EXPECT_EQ(twice.sp.options & 0x70000u, 0x10000u);
}

// With k doubles too few every record is refused (10001) and nothing is
// written, not even the start record; with the room exactly they fill the
// list and leave the guards alone.
TEST(GridBuiltins, AllRecordsFitOrNoneIsWritten) {
    const struct {
        const char* what;
        const GridOpcodes& op;
        std::vector<Push> args;
        int32_t size;
    } cases[] = {
        {"zgrid", kZgridOpcodes, {}, 8},
        {"sgrid([0.5 0.7], [1 2 3])", kSgridOpcodes, {row({0.5, 0.7}), row({1, 2, 3})}, 45},
        {"zgrid(0.5)", kZgridOpcodes, {real(0.5)}, 9},
    };
    Canvas cv;
    for (const auto& c : cases) {
        for (int32_t used : {5, 0}) {
            const int32_t need = 5 + c.size;
            for (int32_t k = 0; k <= 3; ++k) {
                SCOPED_TRACE(std::string(c.what) + ", used " + std::to_string(used) +
                             ", capacity - " + std::to_string(k));
                cv.reset(need - k, used);
                const SubplotRecord before = cv.sp;
                const int st = cv.call(c.op, c.args);
                EXPECT_TRUE(cv.guards_intact());
                if (k == 0) {
                    EXPECT_EQ(st, 0);
                    EXPECT_EQ(cv.wi, need);
                    continue;
                }
                EXPECT_EQ(st, kPlotOverflow);
                EXPECT_EQ(cv.wi, used);
                for (int32_t i = used; i < cv.capacity; ++i)
                    ASSERT_EQ(cv.mem[size_t(i)], kGuard) << i;
                EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0);
            }
        }
    }
}

} // namespace
