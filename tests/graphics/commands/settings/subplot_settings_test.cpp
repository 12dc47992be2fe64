// The records of the subplot settings, double for double, over a list with
// guard slots after its capacity: a record that does not fit gives 10001
// and writes nothing, one that fits exactly leaves the guards alone.
#include "graphics/commands/settings/subplot_settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Fills every slot past the capacity; a worker writing beyond the room it was given changes one,
// which guards_intact detects.
constexpr double kGuard = -777.25;
constexpr int32_t kGuards = 16;

using List = std::vector<double>;

// A text of up to 8 bytes as the double that holds it.
double text_double(const std::string& t) {
    // Bytes past the text stay zero: 'a\nb\nc' fills five of the eight bytes, '%.2f' four.
    double d = 0;
    std::memcpy(&d, t.data(), t.size());
    return d;
}

// The low four bytes of a packed colour slot.
uint32_t color_of(double slot) {
    uint32_t c = 0;
    std::memcpy(&c, &slot, 4);
    return c;
}

// An engine, a reset subplot and a list of `capacity` doubles whose first
// `used` hold a start record and filler, with guards after the capacity.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    List mem;
    int32_t wi;
    // mark is declared after ctx, so it is initialised from a valid context; counts and
    // stack_clear measure from it.
    int32_t mark = ctx->desc_top;

    explicit Canvas(int32_t cap = 4096, int32_t used = 5)
        : capacity(cap), mem(size_t(cap) + kGuards, kGuard), wi(used) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        // A list of at least five used slots begins with a subplot start record [77, -1, -1, n =
        // 1, k = 0]; further used slots stay as guard filler.
        if (used >= 5) {
            const double start[5] = {77, -1, -1, 1, 0};
            std::copy(start, start + 5, mem.begin());
        }
    }
    // The view reports capacity, not mem.size(), so the worker sees no room over the guards, and
    // it gets wi by pointer to move the write index.
    ListView view() { return {mem.data(), capacity, &wi}; }

    // Pushes the inputs; their number.
    int push(const std::vector<Push>& args) {
        // A failing push returns its status negated; otherwise the count comes from descriptor
        // slots, three per value.
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        return (ctx->desc_top - mark) / 3;
    }
    // Copies from at up to the write index, so record_at(5) is what the worker appended after the
    // start record.
    List record_at(int32_t at) const { return List(mem.begin() + at, mem.begin() + wi); }
    bool stack_clear() const { return ctx->desc_top == mark; }
    bool guards_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kGuard) return false;
        return true;
    }
};

TEST(TicksRecord, ThreeLabelledTicksOnX) {
    Canvas cv;
    const int n = cv.push({text("x"), row({0, 1, 2}), text("a\nb\nc")});
    ASSERT_EQ(ticks_worker(cv.ctx, n, &cv.sp, cv.view()), 0);
    // Payload of 8: axis 0 for 'x', the 3 positions, a count of 0 for the absent second row, then
    // the text length 5 and its one packed double.
    const List expected{63, -1, -1, 8, 0, 3, 0, 1, 2, 0, 5, text_double("a\nb\nc")};
    EXPECT_EQ(cv.record_at(5), expected);
    // Labels set option bit 0x10 and leave 0x200 clear; the unlabelled case below sets 0x200
    // instead.
    EXPECT_EQ(cv.sp.options & 0x210u, 0x10u);
    EXPECT_TRUE(cv.stack_clear()) << "inputs left on the stack";
}

TEST(TicksRecord, UnlabelledPositionsOnYByNumber) {
    Canvas cv;
    const int n = cv.push({real(2), row({1}), row({0.5, 1.5})});
    ASSERT_EQ(ticks_worker(cv.ctx, n, &cv.sp, cv.view()), 0);
    // The axis given as 2 is stored as 1, each row as its count and values, and a text length of 0
    // ends the record.
    const List expected{63, -1, -1, 7, 1, 1, 1, 2, 0.5, 1.5, 0};
    EXPECT_EQ(cv.record_at(5), expected);
    EXPECT_EQ(cv.sp.options & 0x210u, 0x200u);
}

TEST(TicksRecord, ArgumentFaults) {
    struct Case {
        const char* name;
        std::vector<Push> args;
        int status;
    };
    const Case cases[] = {
        {"axis z", {text("z"), row({1})}, ST_BAD_ARGUMENT},
        {"axis 3", {real(3), row({1})}, ST_BAD_ARGUMENT},
        {"axis 'xy'", {text("xy"), row({1})}, ST_BAD_ARGUMENT},
        {"a fourth input after the labels",
         {text("x"), row({1}), text("a"), row({1})},
         ST_WRONG_TYPE},
        {"a fourth input that is not text",
         {text("x"), row({1}), row({2}), row({3})},
         ST_WRONG_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        const int n = cv.push(c.args);
        EXPECT_EQ(ticks_worker(cv.ctx, n, &cv.sp, cv.view()), c.status);
        // Every fault leaves the write index at 5: nothing is appended.
        EXPECT_EQ(cv.wi, 5);
    }
}

TEST(TickFormatRecord, AxisAndText) {
    Canvas cv;
    const int n = cv.push({text("Y"), text("%.2f")});
    ASSERT_EQ(tickformat_worker(cv.ctx, n, &cv.sp, cv.view()), 0);
    // Upper case 'Y' is stored as axis 1; then the text length 4 and its packed double.
    const List expected{64, -1, -1, 3, 1, 4, text_double("%.2f")};
    EXPECT_EQ(cv.record_at(5), expected);
}

// A legend of one entry with L text bytes takes 4 + 6 + 8 + 1 doubles.
TEST(LegendRecord, RoomIsTheExactSize) {
    struct Case {
        std::string text;
        int32_t free;
        int status;
    };
    // With L of 1 or 2 the text packs into one double, so 19 are needed: with 17 or 18 free the
    // worker returns 10001 and wi stays 5, with exactly 19 it ends at 24 and no guard changes.
    const Case cases[] = {
        {"a", 17, 10001},  {"a", 18, 10001},  {"a", 19, 0},
        {"ab", 17, 10001}, {"ab", 18, 10001}, {"ab", 19, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("L = " + std::to_string(c.text.size()) + " with " + std::to_string(c.free) +
                     " free");
        Canvas cv(5 + c.free);
        const int n = cv.push({text(c.text)});
        EXPECT_EQ(legend_worker(cv.ctx, n, &cv.sp, cv.view(), nullptr), c.status);
        EXPECT_EQ(cv.wi, c.status == 0 ? 5 + 19 : 5);
        EXPECT_TRUE(cv.guards_intact());
    }
}

TEST(LegendRecord, TwoLinesWithATrailingLineFeedTakeTwoStyles) {
    Canvas cv;
    // The trailing line feed ends the second line without opening a third entry, and 'r,b' gives
    // one style per entry in order.
    const int n = cv.push({text("up\ndown\n"), text("r,b")});
    ASSERT_EQ(legend_worker(cv.ctx, n, &cv.sp, cv.view(), nullptr), 0);
    const List r = cv.record_at(5);
    // Header 4, then 6 doubles for entry count, text length and four box values, 8 per entry, and
    // one double for the eight text bytes; r[3] is n, which leaves out the header.
    ASSERT_EQ(r.size(), size_t(4 + 6 + 16 + 1));
    EXPECT_EQ(r[0], 62);
    EXPECT_EQ(r[3], 6 + 16 + 1);
    EXPECT_EQ(r[4], 2) << "entries";
    EXPECT_EQ(r[5], 8) << "text length";
    EXPECT_EQ(List(r.begin() + 6, r.begin() + 10), List(4, 0.0)) << "box";
    // Entries start at r[10] and r[18], with the colour word in each entry's third slot.
    EXPECT_EQ(color_of(r[10 + 2]), 0xff0000ffu) << "first entry red";
    EXPECT_EQ(color_of(r[18 + 2]), 0xffff0000u) << "second entry blue";
    EXPECT_EQ(r[26], text_double("up\ndown\n"));
    EXPECT_TRUE(cv.stack_clear());
}

TEST(LegendRecord, EmptyTextWritesNothing) {
    Canvas cv;
    const int n = cv.push({text("")});
    // An empty text succeeds and writes no record, yet its input still comes off the stack.
    EXPECT_EQ(legend_worker(cv.ctx, n, &cv.sp, cv.view(), nullptr), 0);
    EXPECT_EQ(cv.wi, 5);
    EXPECT_TRUE(cv.stack_clear());
}

TEST(LegendRecord, ApplicableOptionsFollowTheSubplot) {
    Canvas cv;
    cv.sp.applicable_options = 0x40000 | 0x4; // a grid level; the x grid is dropped
    cv.sp.scale_valid = 1;
    subplot_set_title(&cv.sp, "t", 1);
    const int n = cv.push({text("a")});
    ASSERT_EQ(legend_worker(cv.ctx, n, &cv.sp, cv.view(), nullptr), 0);
    // With a valid scale and a title the legend adds the margin, legend, title-row and frame bits
    // named in the PlotOption comment, plus 0x80, and keeps both bits set before.
    EXPECT_EQ(cv.sp.applicable_options, 0x1200000u | 0x100000u | 0x80084u | 0x40000u);
}

TEST(AltScaleRecord, RoomKeepsOneDoubleSpare) {
    for (int32_t free : {5, 6}) {
        SCOPED_TRACE(std::to_string(free) + " free");
        Canvas cv(5 + free);
        const int n = cv.push({real(1)});
        const int st = altscale_worker(cv.ctx, n, &cv.sp, cv.view());
        // The record is 5 doubles, yet with exactly 5 free the worker returns 10001: it wants one
        // double spare; with 6 free the record is written and the guards hold.
        EXPECT_EQ(st, free == 5 ? 10001 : 0);
        EXPECT_EQ(cv.sp.alt_selected, 1) << "set before the room test";
        EXPECT_EQ(cv.sp.alt_axis_shown, 1);
        if (st == 0) {
            EXPECT_EQ(cv.record_at(5), (List{65, -1, -1, 1, 1}));
        }
        EXPECT_TRUE(cv.guards_intact());
    }
}

TEST(AltScaleRecord, AnEmptyListStartsWithTheStartRecord) {
    Canvas cv(4096, 0);
    const int n = cv.push({real(0)});
    ASSERT_EQ(altscale_worker(cv.ctx, n, &cv.sp, cv.view()), 0);
    // With no start record the worker writes [77, -1, -1, 1, 0] first, then its own record, whose
    // payload 0 matches alt_selected.
    EXPECT_EQ(cv.record_at(0), (List{77, -1, -1, 1, 0, 65, -1, -1, 1, 0}));
    EXPECT_EQ(cv.sp.alt_selected, 0);
}

// plotoption over the reset options 0x1382d6b: frame 0x80000, title row
// 0x100000, legend 0x200000, margins 0x1000000, no grid level.
TEST(PlotOption, OptionWords) {
    constexpr uint32_t kReset = 0x1382d6b;
    struct Case {
        std::vector<std::string> names;
        int status;
        uint32_t options;
        // These defaults let most cases give only names, status and the expected word.
        uint32_t before = kReset;
        uint8_t explicit_after = 0;
    };
    // grid, nogrid and fullgrid each clear the bits under 0x70000, set 0x20000, 0x10000 or 0x40000
    // and mark the options explicit; trlegend clears both corner bits under 0xc00000, the other
    // corners set theirs.
    const Case cases[] = {
        {{"noframe", "xygrid"}, 0, 0x1302def},
        {{"nolegend"}, 0, 0x1182d6b},
        {{"trlegend"}, 0, kReset, kReset | 0xc00000},
        {{"tllegend"}, 0, kReset | 0x400000},
        {{"brlegend"}, 0, kReset | 0x800000},
        {{"bllegend"}, 0, kReset | 0xc00000},
        {{"xxlegend"}, ST_UNKNOWN_OPTION, kReset},
        {{"nomargin"}, 0, 0x382d6b},
        {{"noyticks"}, 0, 0x1382d2b},
        {{"grid"}, 0, 0x13a2d6b, kReset, 1},
        {{"nogrid"}, 0, 0x1392d6b, kReset | 0x40000, 1},
        {{"fullgrid"}, 0, 0x13c2d6b, kReset | 0x30000, 1},
        {{"nofullgrid"}, ST_UNKNOWN_OPTION, kReset},
        {{"nolegend", "bogus", "noframe"}, ST_UNKNOWN_OPTION, 0x1182d6b},
        {{"no"}, ST_UNKNOWN_OPTION, kReset},
        {{""}, ST_UNKNOWN_OPTION, kReset},
    };
    // Traced: 'noframe' clears 0x80000 from 0x1382d6b to give 0x1302d6b, and 'xygrid' sets 0x84,
    // giving 0x1302def.
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& n : c.names)
            name += "'" + n + "' ";
        SCOPED_TRACE(name);
        Canvas cv;
        cv.sp.options = c.before;
        std::vector<Push> args;
        for (const std::string& n : c.names)
            args.push_back(text(n));
        const int n = cv.push(args);
        // An unknown word stops the call with ST_UNKNOWN_OPTION, but words before it stay applied:
        // 'nolegend', 'bogus', 'noframe' leaves 0x1182d6b with the frame bit still set.
        EXPECT_EQ(plotoption_worker(cv.ctx, n, &cv.sp), c.status);
        EXPECT_EQ(cv.sp.options, c.options);
        EXPECT_EQ(cv.sp.options_explicit, c.explicit_after);
        EXPECT_EQ(cv.wi, 5) << "plotoption writes no record";
    }
}

TEST(PlotOption, Fill3dAndDrawnSubplots) {
    Canvas cv;
    int n = cv.push({text("fill3d")});
    ASSERT_EQ(plotoption_worker(cv.ctx, n, &cv.sp), 0);
    // fill3d sets 0x10 over the reset camera flags 0xf; nofill3d clears it again.
    EXPECT_EQ(cv.sp.camera_flags, 0x1fu);
    n = cv.push({text("nofill3d")});
    ASSERT_EQ(plotoption_worker(cv.ctx, n, &cv.sp), 0);
    EXPECT_EQ(cv.sp.camera_flags, 0xfu);
    // Once drawn, the user's choices stand: nothing is read or changed.
    cv.sp.drawn = 1;
    n = cv.push({text("noframe"), text("bogus")});
    // A drawn subplot returns 0 even for an unknown word and changes no option, while its inputs
    // are still popped.
    EXPECT_EQ(plotoption_worker(cv.ctx, n, &cv.sp), 0);
    EXPECT_EQ(cv.sp.options, 0x1382d6bu);
    EXPECT_TRUE(cv.stack_clear());
}

} // namespace
