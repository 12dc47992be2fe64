// The line plots as exact records: each case pushes the builtin's inputs,
// runs the worker over an empty list and compares the whole list, bit for
// bit, with the records it must hold. A success takes every input off the
// stack and pushes nothing; a failure writes nothing and leaves the limits.
#include "graphics/commands/plots/line_plots.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Any slot that still holds this value after a run was never written; the tests check every slot
// from the final write index on, including the 16 slots past the capacity.
constexpr double kCanary = -777.25;

// A matrix given row by row.
Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    // The lambda copies v, so each Push can be run again by later cases; v must hold rows * cols
    // values, and an empty v with a zero dimension copies nothing.
    return [=](EngineContext* c) {
        double* re = nullptr;
        // A push failure returns before the copy; Canvas::run negates this status so it cannot be
        // mistaken for a worker's own result.
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}
// For n = 3 this pushes the row {1, 2, 3}.
Push range(int32_t n) { // 1:n
    std::vector<double> v(size_t(n), 0.0);
    for (int32_t i = 0; i < n; ++i)
        v[size_t(i)] = i + 1;
    return mat(1, n, v);
}
// A named argument: its marker, then its value.
Push named(std::string name, Push value) {
    // The marker goes on the stack before the value, so the named pair takes two input positions
    // in the order the worker reads them.
    return [=](EngineContext* c) {
        int32_t sym = 0;
        const int len = int(name.size());
        if (int st = sym_intern(c, name.c_str(), len, len, &sym)) return st;
        if (int st = push_named_arg_marker(c, sym)) return st;
        return value(c);
    };
}

// Styles built by hand from the documented default.
PlotStyle default_style() {
    // Value-initialising zeroes every field, so fields not set here pack as zero bits.
    PlotStyle s{};
    s.line_style = '_';
    s.flags = kStyleDefaultColor;
    s.line_color = s.fill_color = s.marker_edge_color = 0xff000000;
    s.marker_face_color = 0xffffffff;
    return s;
}
PlotStyle colored(ColorWord c) {
    PlotStyle s = default_style();
    // Clearing the flags drops kStyleDefaultColor, marking the colour as given rather than
    // defaulted.
    s.flags = 0;
    s.line_color = c;
    return s;
}
// The flags are replaced outright, so the default-colour flag is gone from these styles too.
PlotStyle with_flags(uint8_t flags) {
    PlotStyle s = default_style();
    s.flags = flags;
    return s;
}
// These are built once at static initialisation and compared, packed, against what the workers
// write.
const PlotStyle kDefault = default_style();
const PlotStyle kRed = colored(0xff0000ff);
const PlotStyle kGreen = colored(0xff008000);
const PlotStyle kStairs = with_flags(kStyleStairs);
// Color [1 0 0] read as a style structure: the edge takes the line colour,
// no face colour was given.
const PlotStyle kRedOption = [] {
    PlotStyle s = colored(0xff0000ff);
    // This replaces the flags, so kStyleDefaultColor is off here as well.
    s.flags = kStyleNoFaceColor;
    s.marker_edge_color = 0xff0000ff;
    return s;
}();
const PlotStyle kStems = [] {
    // Stems also carry the 'o' marker in the expected record.
    PlotStyle s = with_flags(kStyleStems);
    s.marker = 'o';
    return s;
}();

using List = std::vector<double>;

// The start record has the same shape as any record: four header slots, with the fourth, 1,
// counting the single double k that follows.
List marker(int32_t k = 0) {
    return {77, -1, -1, 1, double(k)};
}
// A record: header, the style packed into zeroed slots, then the data.
List record(int32_t opcode, double id, double index, const PlotStyle& style, bool short_form,
            const List& data) {
    const int32_t style_size = short_form ? kShortStyleSize : kLongStyleSize;
    // The header and style slots start at zero, so any slot pack_plot_style leaves unset compares
    // as zero.
    List r(size_t(4 + style_size), 0.0);
    // The fourth header slot counts only the style and data, never the four header slots; for plot
    // of 1:3 it is 8 + 1 + 6 = 15.
    r[0] = opcode, r[1] = id, r[2] = index, r[3] = double(style_size + data.size());
    pack_plot_style(style, 0, r.data(), short_form);
    // The data follows the style directly, with nothing between.
    r.insert(r.end(), data.begin(), data.end());
    return r;
}
// plot: the count, then the coordinates.
List polyline(double index, const PlotStyle& style, const List& x, const List& y, double id = -1) {
    // The count comes first, then all x, then all y, so x and y are expected to have equal length.
    List d{double(x.size())};
    d.insert(d.end(), x.begin(), x.end());
    d.insert(d.end(), y.begin(), y.end());
    // Polylines use opcode 1 and the long style form; id -1 is what the workers write when no id
    // is given.
    return record(1, id, index, style, false, d);
}
List infinite_line(int32_t opcode, double index, const PlotStyle& style, const List& coef,
                   double id = -1) {
    // Infinite lines use the short style and the bare coefficients with no count; the cases pass
    // opcode 5 for line and 16 for line3.
    return record(opcode, id, index, style, true, coef);
}
List cat(std::initializer_list<List> parts) {
    List out;
    for (const List& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The doubles as bits, since packed styles are bit patterns; the sign of a
// zero coefficient (-p0 with p0 = 0) is not significant.
std::vector<uint64_t> bits(const List& v) {
    std::vector<uint64_t> b(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // Mapping -0.0 to +0.0 makes both zeros give one pattern; NaNs with equal bits also match
        // here, where a double == comparison would fail.
        const double d = v[i] == 0 ? 0.0 : v[i];
        std::memcpy(&b[i], &d, 8);
    }
    return b;
}

// The worker value picks both the function called and whether it runs in three dimensions.
enum Worker { PLOT, PLOT3, LINE, LINE3 };

struct Case {
    const char* name;
    Worker worker;
    std::vector<Push> args;
    // A worker's return value; a negative value here means a push failed before the worker ran.
    int status;
    List list;               // the whole list after a success
    List limits = {};        // x min, x max, y min, y max when checked
    // Engine size in bytes; only the case with two 1e5-element inputs raises it.
    size_t engine = 1 << 20; // block bytes
};

const List kNoLimits = {1e30, -1e30, 1e30, -1e30}; // reset, nothing grown

// A function-local static builds the table on first call, after the style constants above exist.
const std::vector<Case>& cases() {
    static const Push x5 = range(5);
    // Each row of y35 is one line, so the expected lines are r1, r2 and r3 in row order.
    static const Push y35 = mat(3, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    static const List r1{1, 2, 3, 4, 5}, r2{6, 7, 8, 9, 10}, r3{11, 12, 13, 14, 15};
    // With x of 3 x 1, line i takes x[i] at all five points, hence ones5, twos5 and threes5.
    static const List ones5(5, 1.0), twos5(5, 2.0), threes5(5, 3.0);
    static const std::vector<Case> table = {
        {"plot(y) 3x5: three lines, x = 1..5",
         PLOT,
         {y35},
         0,
         cat({marker(), polyline(1, kDefault, r1, r1), polyline(2, kDefault, r1, r2),
              polyline(3, kDefault, r1, r3)}),
         {1, 5, 1, 15}},
        {"plot(x 1x5, y 3x5) shares x",
         PLOT,
         {mat(1, 5, {0, 1, 2, 3, 4}), y35},
         0,
         cat({marker(), polyline(1, kDefault, {0, 1, 2, 3, 4}, r1),
              polyline(2, kDefault, {0, 1, 2, 3, 4}, r2),
              polyline(3, kDefault, {0, 1, 2, 3, 4}, r3)}),
         {0, 4, 1, 15}},
        {"plot(x 3x1, y 3x5) gives each line a constant x",
         PLOT,
         {mat(3, 1, {1, 2, 3}), y35},
         0,
         cat({marker(), polyline(1, kDefault, ones5, r1), polyline(2, kDefault, twos5, r2),
              polyline(3, kDefault, threes5, r3)})},
        {"plot(x 2x5, y 3x5) is 20", PLOT, {mat(2, 5, List(10, 0.0)), y35}, 20, {}},
        {"plot(x 1x4, y 1x5) is 20", PLOT, {range(4), x5}, 20, {}},
        {"'r,g' cycles over three lines",
         PLOT,
         {x5, y35, text("r,g")},
         0,
         cat({marker(), polyline(1, kRed, r1, r1), polyline(2, kGreen, r1, r2),
              polyline(3, kRed, r1, r3)})},
        {"id after the style",
         PLOT,
         {x5, x5, text("r"), real(7)},
         0,
         cat({marker(), polyline(1, kRed, r1, r1, 7)})},
        {"id as a named argument",
         PLOT,
         {x5, x5, named("id", real(7))},
         0,
         cat({marker(), polyline(1, kDefault, r1, r1, 7)})},
        {"named id with a style",
         PLOT,
         {x5, named("id", real(7)), x5, text("r")},
         0,
         cat({marker(), polyline(1, kRed, r1, r1, 7)})},
        {"named line options with a named id",
         PLOT,
         {x5, named("Color", row({1, 0, 0})), named("id", real(3))},
         0,
         cat({marker(), polyline(1, kRedOption, r1, r1, 3)})},
        {"id before the style is 46", PLOT, {x5, x5, real(7), text("r")}, 46, {}},
        {"a style not last or second to last is 46",
         PLOT,
         {x5, text("r"), x5, real(7)},
         46,
         {}},
        {"an id that is not scalar is 105", PLOT, {x5, x5, text("r"), row({1, 2})}, 105, {}},
        {"another named argument is 130",
         PLOT,
         {x5, x5, named("bogus", real(1))},
         130,
         {}},
        {"a data argument that is not a double matrix is 46",
         PLOT,
         {values(Cls::Int32, {1, 2}), row({1, 2})},
         46,
         {}},
        {"three data arguments to plot are 46", PLOT, {x5, x5, x5}, 46, {}},
        {"stairs over 1:3 store 5 points",
         PLOT,
         {range(3), row({1, 2, 3}), text("s")},
         0,
         cat({marker(), polyline(1, kStairs, {1, 2, 2, 3, 3}, {1, 1, 2, 2, 3})}),
         {1, 3, 1, 3}},
        {"stairs of one point stay one point",
         PLOT,
         {real(5), real(7), text("s")},
         0,
         cat({marker(), polyline(1, kStairs, {5}, {7})})},
        // zeros(3, 0) is the 0-by-0 empty of the engine: no line.
        {"stairs of an empty matrix write only the start record",
         PLOT,
         {mat(3, 0, {}), text("s")},
         0,
         marker()},
        {"stems make the y limits include 0",
         PLOT,
         {row({1, 2}), row({3, 4}), text("t")},
         0,
         cat({marker(), polyline(1, kStems, {1, 2}, {3, 4})}),
         {1, 2, 0, 4}},
        {"plot([], []) writes only the start record",
         PLOT,
         {mat(0, 0, {}), mat(0, 0, {})},
         0,
         marker(),
         kNoLimits},
        {"plot(1:1e5, (1:1e5)') asks for 2e10 doubles: 10001",
         PLOT,
         {range(100000),
          [](EngineContext* c) {
              // The second input is 1:1e5 transposed into a column; the two inputs alone take
              // 1.6e6 bytes, more than the default 1 << 20 engine, hence 1 << 24.
              if (int st = range(100000)(c)) return st;
              return top_transpose(c);
          }},
         10001,
         {},
         {},
         1 << 24},
        {"plot3 writes x, y and z",
         PLOT3,
         {row({1, 2}), row({3, 4}), row({5, 6})},
         0,
         cat({marker(), record(15, -1, 1, kDefault, false, {2, 1, 2, 3, 4, 5, 6})})},
        {"plot3 of two data arguments is 46", PLOT3, {x5, x5}, 46, {}},

        {"line([1 1], 2) views (0, 1) and (2, -1)",
         LINE,
         {row({1, 1}), real(2)},
         0,
         cat({marker(), infinite_line(5, 1, kDefault, {1, 1, 2})}),
         {0, 2, -1, 1}},
        {"line([0 1], 0) views (0.5, 0) and (-0.5, 1)",
         LINE,
         {row({0, 1}), real(0)},
         0,
         cat({marker(), infinite_line(5, 1, kDefault, {0, 1, 0})}),
         {-0.5, 0.5, 0, 1}},
        {"line([0 0], 5) adds no view",
         LINE,
         {row({0, 0}), real(5)},
         0,
         cat({marker(), infinite_line(5, 1, kDefault, {0, 0, 5})}),
         kNoLimits},
        {"line through a point along a direction",
         LINE,
         {row({1, 2}), row({3, 4})},
         0,
         cat({marker(), infinite_line(5, 1, kDefault, {2, -1, 2})}),
         {2, 4, 3, 5}},
        {"line with style and id, rows paired with one offset",
         LINE,
         {mat(2, 2, {1, 0, 0, 1}), real(3), text("r"), real(9)},
         0,
         cat({marker(), infinite_line(5, 1, kRed, {1, 0, 3}, 9),
              infinite_line(5, 2, kRed, {0, 1, 3}, 9)})},
        {"line([], []) writes only the start record",
         LINE,
         {mat(0, 0, {}), mat(0, 0, {})},
         0,
         marker(),
         kNoLimits},
        {"line of one normal and no offset writes nothing",
         LINE,
         {row({1, 2}), mat(0, 1, {})},
         0,
         {}},
        {"line with 3 offset columns is 21", LINE, {row({1, 2}), row({1, 2, 3})}, 21, {}},
        {"line with 2 and 3 rows is 20",
         LINE,
         {mat(2, 2, List(4, 1.0)), mat(3, 1, List(3, 1.0))},
         20,
         {}},
        {"line3 normal form: two rows are one line",
         LINE3,
         {mat(2, 3, {1, 0, 0, 0, 1, 0}), mat(2, 1, {1, 2})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {1, 0, 0, 1, 0, 1, 0, 2})}),
         kNoLimits},
        {"line3 of one plane adds the zero plane",
         LINE3,
         {row({1, 2, 3}), real(4)},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {1, 2, 3, 4, 0, 0, 0, 0})})},
        {"line3 pairs take the styles of their first rows",
         LINE3,
         {mat(4, 3, List(12, 0.0)), mat(4, 1, {1, 2, 3, 4}), text("r,g")},
         0,
         cat({marker(), infinite_line(16, 1, kRed, {0, 0, 0, 1, 0, 0, 0, 2}),
              infinite_line(16, 2, kRed, {0, 0, 0, 3, 0, 0, 0, 4})})},
        {"line3 of three rows is 21",
         LINE3,
         {mat(3, 3, List(9, 1.0)), mat(3, 1, List(3, 1.0))},
         21,
         {}},
        {"line3 along z takes P2 and P3",
         LINE3,
         {row({0, 0, 1}), row({1, 2, 3})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {0, 1, 0, 2, -1, 0, 0, -1})})},
        {"line3 along y takes P1 and P2",
         LINE3,
         {row({0, 1, 0.5}), row({1, 2, 3})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {1, 0, 0, 1, 0, 0.5, -1, -2})})},
        {"line3 tie of x and y takes P1 and P3",
         LINE3,
         {row({1, 1, 0}), row({1, 2, 3})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {1, -1, 0, -1, 0, 0, 1, 3})})},
        {"line3 tie of z with x takes P1 and P3",
         LINE3,
         {row({1, 0, 1}), row({1, 2, 3})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {0, -1, 0, -2, -1, 0, 1, 2})})},
        {"line3 tie of z with y takes P1 and P2",
         LINE3,
         {row({0, 1, 1}), row({1, 2, 3})},
         0,
         cat({marker(), infinite_line(16, 1, kDefault, {1, 0, 0, 1, 0, 1, -1, -1})})},
        {"line3 point form of two rows is 21",
         LINE3,
         {mat(2, 3, List(6, 1.0)), mat(2, 3, List(6, 1.0))},
         21,
         {}},
    };
    return table;
}

// An engine, a reset subplot and an empty list over a local array with
// canaries past its capacity.
struct Canvas {
    // Declared before ctx, so eng is constructed first and ctx reads a live engine.
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    // Holds capacity + 16 doubles, so a write up to 16 slots past the capacity lands on a canary.
    List mem;
    int32_t wi = 0;

    explicit Canvas(size_t engine_bytes = 1 << 20, int32_t cap = 4096)
        : eng(engine_bytes), capacity(cap), mem(size_t(cap) + 16, kCanary) {
        // Zeroing before subplot_reset fixes every byte, padding included, so the memcmp checks of
        // before and after compare only real changes.
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
    }
    // The view points at wi, so the worker advances this Canvas's write index directly.
    ListView view() { return {mem.data(), capacity, &wi}; }

    int run(Worker w, const std::vector<Push>& args, int32_t* inputs = nullptr) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // Every pushed value moves desc_top by three, so the difference divided by 3 is the input
        // count.
        const int nin = (ctx->desc_top - mark) / 3;
        if (inputs) *inputs = nin;
        // PLOT3 and LINE3 reuse the 2-D workers with three_d set.
        const bool three_d = w == PLOT3 || w == LINE3;
        if (w == PLOT || w == PLOT3)
            return plot_line_worker(ctx, nin, &sp, three_d, view(), nullptr);
        // LINE and LINE3 both reach line_worker.
        return line_worker(ctx, nin, &sp, three_d, view(), nullptr);
    }
    // Only the slots before the write index, which is all a success may have written.
    List written() const { return List(mem.begin(), mem.begin() + wi); }
};

TEST(LinePlots, RecordsOfEachCase) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Canvas cv(c.engine);
        // A nonzero status means the engine could not be set up at the requested size.
        ASSERT_EQ(cv.eng.status(), 0);
        // On success the descriptor top must come back to this mark: every input consumed and
        // nothing pushed.
        const int32_t mark = cv.ctx->desc_top;
        // A byte copy of the subplot, compared with memcmp after a failure.
        SubplotRecord before = cv.sp;
        ASSERT_EQ(cv.run(c.worker, c.args), c.status);
        if (c.status == 0) {
            EXPECT_EQ(cv.ctx->desc_top, mark) << "inputs left or outputs pushed";
            // Compared as bits so that packed style slots match exactly.
            EXPECT_EQ(bits(cv.written()), bits(c.list));
        } else {
            // The list began empty, so a failure must leave the write index at 0.
            EXPECT_EQ(cv.wi, 0);
            EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0) << "limits changed";
        }
        // After a failure this covers the whole array, start record slots included.
        for (size_t i = size_t(cv.wi); i < cv.mem.size(); ++i)
            ASSERT_EQ(cv.mem[i], kCanary) << "slot " << i;
        // Limits are compared with exact equality, and only in cases that list them.
        if (!c.limits.empty()) {
            EXPECT_EQ(cv.sp.limit_min[0], c.limits[0]);
            EXPECT_EQ(cv.sp.limit_max[0], c.limits[1]);
            EXPECT_EQ(cv.sp.limit_min[1], c.limits[2]);
            EXPECT_EQ(cv.sp.limit_max[1], c.limits[3]);
        }
    }
}

// The room of the start record and the records together: an exact fill
// succeeds, one double less writes nothing.
TEST(LinePlots, RoomIncludesTheStartRecord) {
    // 5 for the start record, then 4 header slots, 8 style slots, 1 count and 3 x plus 3 y: 24 in
    // all.
    const int32_t need = 5 + (4 + 8 + 1 + 2 * 3);
    for (int32_t cap : {need, need - 1}) {
        SCOPED_TRACE(cap);
        Canvas cv(1 << 20, cap);
        // plot(1:3) alone takes x as 1..3; one slot short yields 10001 and no partial write.
        EXPECT_EQ(cv.run(PLOT, {range(3)}), cap == need ? 0 : 10001);
        EXPECT_EQ(cv.wi, cap == need ? need : 0);
        for (size_t i = size_t(cv.wi); i < cv.mem.size(); ++i)
            ASSERT_EQ(cv.mem[i], kCanary) << "slot " << i;
    }
}

// A list that already holds records gets no new start record, and the
// limits grown so far stay.
TEST(LinePlots, AppendsAfterRecordsWithoutAStartRecord) {
    Canvas cv;
    ASSERT_EQ(cv.run(PLOT, {row({1, 2})}), 0);
    // The write index is already past the first record, so no second start record is written.
    ASSERT_EQ(cv.run(LINE, {row({1, 1}), real(50)}), 0);
    // Each call numbers its lines from 1 again, as the expected second polyline shows.
    ASSERT_EQ(cv.run(PLOT, {row({-3, 4})}), 0);
    EXPECT_EQ(bits(cv.written()), bits(cat({marker(), polyline(1, kDefault, {1, 2}, {1, 2}),
                                            infinite_line(5, 1, kDefault, {1, 1, 50}),
                                            polyline(1, kDefault, {1, 2}, {-3, 4})})));
    // The expected limits are exactly the extent of the two plots' points, so the line of offset
    // 50 is expected to grow no limit here.
    EXPECT_EQ(cv.sp.limit_min[0], 1);
    EXPECT_EQ(cv.sp.limit_max[0], 2);
    EXPECT_EQ(cv.sp.limit_min[1], -3);
    EXPECT_EQ(cv.sp.limit_max[1], 4);
}

} // namespace
