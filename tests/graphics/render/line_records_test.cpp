// Line, infinite-line and bar records drawn through the recording table,
// on a hand-set subplot whose plot rectangle is 0..100 in both directions
// with drawing X = x and Y = 100 - y, so R = 100 x (100 + 100) = 20000.
// Each scratch is a vector of exactly the lent length, so that a write past
// it fails under the address sanitizer.
#include "graphics/render/line_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/drawing/recording_ops.h"
#include "tests/graphics/transcript_geometry.h"

namespace {

constexpr double kR = 20000;

// Every field starts at zero from the memset, and only the mapping is set: drawing X = x and Y =
// 100 − y, so data (2, 2) lands at "2,98". The alternate axis maps Y = 50 − y, which the
// logarithmic alternate stem case reads back as a value of e drawn at 49.
SubplotRecord plain_subplot() {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    s.scale_valid = 1;
    s.plot_rect[0] = 0;
    s.plot_rect[1] = 100;
    s.plot_rect[2] = 0;
    s.plot_rect[3] = 100;
    s.outer_rect[1] = s.outer_rect[3] = 100;
    s.offset_x = 0;
    s.scale_x = 1;
    s.offset_y = 100;
    s.scale_y = -1;
    s.offset_alt = 50;
    s.scale_alt = -1;
    return s;
}

PlotStyle style_of(char line_style, char marker, uint8_t flags) {
    PlotStyle s;
    init_plot_style(&s);
    s.line_style = line_style;
    s.marker = marker;
    s.flags = flags;
    return s;
}

// One record [opcode, -1, 1, n, payload] as the only content of a list.
struct Record {
    std::vector<double> list;
    ListRecord header() const {
        ListReader reader(list.data(), int32_t(list.size()));
        ListRecord r{};
        EXPECT_TRUE(reader.next(&r));
        return r;
    }
};

// Builds the list as opcode, −1, 1, payload length, then the packed style and the remaining
// values. The short style is used by infinite lines and bars; the long one is used by lines.
Record record_of(int32_t opcode, const PlotStyle& style, bool short_form,
                 const std::vector<double>& rest) {
    const int32_t style_size = short_form ? kShortStyleSize : kLongStyleSize;
    Record r;
    r.list.assign(kRecordHeader + style_size, 0);
    r.list[0] = opcode;
    r.list[1] = -1;
    r.list[2] = 1;
    pack_plot_style(style, 0, r.list.data(), short_form);
    // The payload length is written only after this insert, so it counts the style and the rest
    // but not the header. For example, a short style followed by {1, 0, 2} gives kShortStyleSize +
    // 3.
    r.list.insert(r.list.end(), rest.begin(), rest.end());
    r.list[3] = double(r.list.size() - kRecordHeader);
    return r;
}

// A line record: m, x[m], y[m] and, for the lines with values, q[m].
Record line_of(int32_t opcode, const PlotStyle& style, const std::vector<double>& x,
               const std::vector<double>& y) {
    // The count m goes first as a double, then all x values and then all y values. The sizes of x
    // and y are not compared, so a case must pass them equal.
    std::vector<double> rest{double(x.size())};
    rest.insert(rest.end(), x.begin(), x.end());
    rest.insert(rest.end(), y.begin(), y.end());
    // For the two opcodes that carry values, m copies of 7 follow y. The expected output for the
    // kOpPolylineQ case shows only the points, so these values do not move them.
    if (opcode == kOpPolylineQ || opcode == kOpPolyline3) rest.insert(rest.end(), x.size(), 7.0);
    return record_of(opcode, style, false, rest);
}

// Keeps the subplot, the recorder and the scratch alive together, because the painter holds
// pointers into all three. Calling painter() again reassigns the scratch, so an earlier painter's
// scratch pointer must not be used afterwards.
struct Painting {
    SubplotRecord subplot = plain_subplot();
    DrawingRecorder recorder;
    std::vector<double> scratch;

    RecordPainter painter(size_t scratch_length) {
        scratch.assign(scratch_length, 0);
        // An empty scratch is passed as nullptr with length 0, which lets the zero-scratch cases
        // in the overflow and corrupt-count tests exercise the no-buffer path.
        return RecordPainter{&recorder.ops(),
                             recorder.context(),
                             &subplot,
                             scratch.empty() ? nullptr : scratch.data(),
                             int32_t(scratch_length),
                             kR};
    }
};

enum Axes { kPlain, kPolar, kLogY, kLogAlt };

// Adjusts the plain subplot in place for one case. kPlain leaves the mapping as it is, and each
// other kind changes only the fields that the matching line or stem case depends on.
void set_axes(SubplotRecord* s, Axes axes) {
    switch (axes) {
    case kPlain:
        break;
    // With offset_x set to 50 the polar stems start at "50,100", and a point at x = −2, y = 20 is
    // expected at "48,80".
    case kPolar:
        s->polar = 1;
        s->offset_x = 50; // the origin at (50, 100)
        break;
    case kLogY:
        // The expected output shows the effect: y = e lands at 99 and y = e² at 98, so the drawing
        // y is 100 minus the natural log. Stems on this axis start from y = 1, which is drawn at
        // 100.
        s->scale_flags = 0x12;
        break;
    case kLogAlt:
        // Together with alt_current these flags send y through the logarithmic alternate mapping,
        // so y = e is drawn at 50 − 1 = 49.
        s->scale_flags = 0x180;
        s->alt_current = 1;
        break;
    }
}

// Parses a style string such as "a" or "A" and expects a return of 0. A parse failure is reported
// as a test failure, and the default-constructed style is still returned.
PlotStyle from_text(const char* text) {
    PlotStyle s;
    EXPECT_EQ(style_from_string_cycled(text, int64_t(std::strlen(text)), 0, nullptr, &s), 0);
    return s;
}

// Each case draws one line record on a fresh Painting and compares only the geometry of the
// transcript. As a worked stem example, y = 10 at x = 1 gives a stem from "1,100" to "1,90".
TEST(LineRecords, Lines) {
    const double e = std::exp(1.0);
    const PlotStyle line = style_of('_', 0, kStyleDefaultColor);
    const PlotStyle circles = style_of('_', 'o', kStyleDefaultColor);
    const PlotStyle stems = style_of('_', 'o', kStyleStems | kStyleDefaultColor);
    struct Case {
        const char* what;
        int32_t opcode;
        PlotStyle style;
        Axes axes;
        std::vector<double> x, y;
        const char* expected;
    } cases[] = {
        {"NaN breaks the line; a single point stays a run of its marker",
         kOpPolyline,
         circles,
         kPlain,
         {0, NAN, 2, 3},
         {0, 1, 2, 3},
         "polyline 1 S 0,100\nellipse 0 100 4 4 S\npolyline 2 S 2,98 3,97\n"
         "ellipse 2 98 4 4 S\nellipse 3 97 4 4 S\n"},
        {"infinities in x or y break it too",
         kOpPolyline,
         line,
         kPlain,
         {0, 1, INFINITY, 3, 4, 5},
         {0, 1, 2, 3, -INFINITY, 5},
         "polyline 2 S 0,100 1,99\npolyline 1 S 3,97\npolyline 1 S 5,95\n"},
        {"far points are pulled in to R",
         kOpPolyline,
         line,
         kPlain,
         {10 * kR, kR / 2, 2 * kR, 5},
         {100, 100 + 10 * kR, 100 - 2 * kR, 95},
         "polyline 4 S 20000,0 10000,-20000 10000,10000 5,5\n"},
        {"an area is drawn as its points",
         kOpArea,
         style_of(0, 0, kStyleFill),
         kPlain,
         {0, 10, 10, 0},
         {0, 0, 10, 0},
         "polyline 4 S 0,100 10,100 10,90 0,100\n"},
        {"an area with a gap closes each run along its base",
         kOpArea,
         style_of(0, 0, kStyleFill),
         kPlain,
         {0, 1, 2, 3, 4, 4, 0},
         {5, 6, INFINITY, 7, 8, 0, 0},
         "polyline 4 S 0,95 1,94 1,100 0,100\n"
         "polyline 4 S 3,93 4,92 4,100 3,100\n"},
        {"an area without a base draws nothing",
         kOpArea,
         style_of(0, 0, kStyleFill),
         kPlain,
         {0, 1, 2, 2, 0},
         {5, NAN, 6, NAN, NAN},
         ""},
        {"a line with values draws its points",
         kOpPolylineQ,
         line,
         kPlain,
         {1, 2},
         {1, 2},
         "polyline 2 S 1,99 2,98\n"},
        {"stems rise from y = 0, then the markers without the line",
         kOpPolyline,
         stems,
         kPlain,
         {1, 2},
         {10, 20},
         "polyline 2 S 1,100 1,90\npolyline 2 S 2,100 2,80\npolyline 2 S 1,90 2,80\n"
         "ellipse 1 90 4 4 S\nellipse 2 80 4 4 S\n"},
        {"stems of each run follow the run",
         kOpPolyline,
         stems,
         kPlain,
         {1, NAN, 2},
         {10, 0, 20},
         "polyline 2 S 1,100 1,90\npolyline 1 S 1,90\nellipse 1 90 4 4 S\n"
         "polyline 2 S 2,100 2,80\npolyline 1 S 2,80\nellipse 2 80 4 4 S\n"},
        {"polar stems start at the transformed origin",
         kOpPolyline,
         stems,
         kPolar,
         {1, -2},
         {10, 20},
         "polyline 2 S 50,100 51,90\npolyline 2 S 50,100 48,80\npolyline 2 S 51,90 48,80\n"
         "ellipse 51 90 4 4 S\nellipse 48 80 4 4 S\n"},
        {"stems on a logarithmic y start at 1",
         kOpPolyline,
         stems,
         kLogY,
         {1, 2},
         {e, e * e},
         "polyline 2 S 1,100 1,99\npolyline 2 S 2,100 2,98\npolyline 2 S 1,99 2,98\n"
         "ellipse 1 99 4 4 S\nellipse 2 98 4 4 S\n"},
        {"stems on a logarithmic alternate y start at 1",
         kOpPolyline,
         stems,
         kLogAlt,
         {1, 2},
         {e, e * e},
         "polyline 2 S 1,50 1,49\npolyline 2 S 2,50 2,48\npolyline 2 S 1,49 2,48\n"
         "ellipse 1 49 4 4 S\nellipse 2 48 4 4 S\n"},
        {"'a' draws a head at the end",
         kOpPolyline,
         from_text("a"),
         kPlain,
         {0, 10},
         {0, 0},
         "polyline 2 S 0,100 10,100\npolyline 4 S -2,106 10,100 -2,94 -2,106\n"},
        {"'A' draws heads at both ends",
         kOpPolyline,
         from_text("A"),
         kPlain,
         {0, 10},
         {0, 0},
         "polyline 2 S 0,100 10,100\npolyline 4 S 12,94 0,100 12,106 12,94\n"
         "polyline 4 S -2,106 10,100 -2,94 -2,106\n"},
        {"no head at a broken end",
         kOpPolyline,
         from_text("A"),
         kPlain,
         {0, 10, NAN},
         {0, 0, 0},
         "polyline 2 S 0,100 10,100\npolyline 4 S 12,94 0,100 12,106 12,94\n"},
        {"a one-point line has no head",
         kOpPolyline,
         from_text("A"),
         kPlain,
         {0},
         {0},
         "polyline 1 S 0,100\n"},
        {"no points, nothing", kOpPolyline, circles, kPlain, {}, {}, ""},
    };
    for (const Case& c : cases) {
        Painting p;
        set_axes(&p.subplot, c.axes);
        const Record r = line_of(c.opcode, c.style, c.x, c.y);
        // Each line gets exactly 3 × m scratch values, which is the amount
        // line_record_scratch_need reports for these opcodes.
        EXPECT_EQ(render_line_record(p.painter(3 * c.x.size()), r.header()), 0) << c.what;
        EXPECT_EQ(transcript_geometry(p.recorder.transcript()), c.expected) << c.what;
    }
}

// Here the full transcript is compared, style fields included. One stem is drawn from y = 0 up to
// the point, then a one-point run at (1, 90), then the 'x' marker as two crossing strokes 4 units
// each way from (1, 90).
TEST(LineRecords, StemAndRunStyles) {
    // Stems keep the line and lose the marker; the run keeps the marker
    // and loses the line.
    Painting p;
    const Record r =
        line_of(kOpPolyline, style_of('-', 'x', kStyleStems | kStyleDefaultColor), {1}, {10});
    EXPECT_EQ(render_line_record(p.painter(3), r.header()), 0);
    EXPECT_EQ(p.recorder.transcript(),
              "polyline 2 {0 - 0 21 00 #000000ff #000000ff #000000ff #ffffffff} 1,100 1,90\n"
              "polyline 1 {0 0 x 21 00 #000000ff #000000ff #000000ff #ffffffff} 1,90\n"
              "polyline 2 {0 _ x 25 03 #000000ff #ffffffff #000000ff #ffffffff} -3,86 5,94\n"
              "polyline 2 {0 _ x 25 03 #000000ff #ffffffff #000000ff #ffffffff} -3,94 5,86\n");
}

// Four points need 3 × 4 = 12 values. With 11 or with none the call returns kPlotOverflow and
// records nothing. The final transcript holds only the one polyline from the call that had 12
// values.
TEST(LineRecords, ScratchTooShortDrawsNothingAndAsksForRoom) {
    const Record r =
        line_of(kOpPolyline, style_of('_', 0, kStyleDefaultColor), {1, 2, 3, 4}, {1, 2, 3, 4});
    EXPECT_EQ(line_record_scratch_need(r.header()), 12);
    Painting p;
    EXPECT_EQ(render_line_record(p.painter(11), r.header()), kPlotOverflow);
    EXPECT_EQ(p.recorder.transcript(), "");
    EXPECT_EQ(render_line_record(p.painter(0), r.header()), kPlotOverflow);
    EXPECT_EQ(render_line_record(p.painter(12), r.header()), 0);
    EXPECT_EQ(transcript_geometry(p.recorder.transcript()), "polyline 4 S 1,99 2,98 3,97 4,96\n");
}

// Every malformed count must give a need of 0 and a return of 0 with an empty transcript. Running
// both with no scratch and with 100 values shows that a lack of room is not the reason nothing is
// drawn.
TEST(LineRecords, CorruptCountsDrawNothing) {
    const PlotStyle style = style_of('_', 'o', kStyleDefaultColor);
    struct Case {
        const char* what;
        int32_t opcode;
        // Examples: a count of 3 needs 6 values after itself but only 5 follow, and a kOpPolylineQ
        // count of 2 needs 6 values but only 4 follow.
        std::vector<double> rest; // after the style
    } cases[] = {
        {"a NaN count", kOpPolyline, {NAN, 1, 2}},
        {"a negative count", kOpPolyline, {-1, 1, 2}},
        {"a fractional count", kOpPolyline, {1.5, 1, 2, 3}},
        {"a huge count", kOpPolyline, {1e300, 1, 2}},
        {"a count past the record", kOpPolyline, {3, 1, 2, 3, 4, 5}},
        {"no count at all", kOpPolyline, {}},
        {"a line with values missing its values", kOpPolylineQ, {2, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Record r = record_of(c.opcode, style, false, c.rest);
        EXPECT_EQ(line_record_scratch_need(r.header()), 0) << c.what;
        Painting p;
        EXPECT_EQ(render_line_record(p.painter(0), r.header()), 0) << c.what;
        EXPECT_EQ(render_line_record(p.painter(100), r.header()), 0) << c.what;
        EXPECT_EQ(p.recorder.transcript(), "") << c.what;
    }
    // A record too short for its style.
    Record r = record_of(kOpPolyline, style, true, {});
    Painting p;
    EXPECT_EQ(line_record_scratch_need(r.header()), 0);
    EXPECT_EQ(render_line_record(p.painter(100), r.header()), 0);
    EXPECT_EQ(p.recorder.transcript(), "");
}

// For m = 2, all three opcodes ask for 3 × 2 = 6 values, and an empty line asks for none.
TEST(LineRecords, ScratchNeedByOpcode) {
    const PlotStyle style = style_of('_', 0, kStyleDefaultColor);
    EXPECT_EQ(line_record_scratch_need(line_of(kOpPolylineQ, style, {1, 2}, {3, 4}).header()), 6);
    EXPECT_EQ(line_record_scratch_need(line_of(kOpPolyline3, style, {1, 2}, {3, 4}).header()), 6);
    EXPECT_EQ(line_record_scratch_need(line_of(kOpArea, style, {1, 2}, {3, 4}).header()), 6);
    EXPECT_EQ(line_record_scratch_need(line_of(kOpPolyline, style, {}, {}).header()), 0);
}

TEST(LineRecords, WithoutPolylineNothingIsDrawn) {
    Painting p;
    RecordPainter painter = p.painter(6);
    // The painter holds a pointer to the ops table, so clearing draw_polyline after the painter is
    // built still takes effect. All three record kinds must then draw nothing and still return 0.
    p.recorder.ops().draw_polyline = nullptr;
    const Record line = line_of(kOpPolyline, from_text("A"), {1, 2}, {1, 2});
    EXPECT_EQ(render_line_record(painter, line.header()), 0);
    const Record infinite = record_of(kOpInfiniteLine, style_of('_', 0, 1), true, {1, 0, 2});
    EXPECT_EQ(render_infinite_line(painter, infinite.header()), 0);
    const Record bars = record_of(kOpBars, style_of('_', 0, 1), true, {0, 2, 1, 10, 30});
    EXPECT_EQ(render_bars(painter, bars.header()), 0);
    EXPECT_EQ(p.recorder.transcript(), "");
}

// Each record holds a, b and c of the line a·x + b·y = c. A vertical line spans the visible y
// range and the others span the visible x range. Where the style has kStyleFill, the expected
// output fills toward the left edge or the bottom when the leading coefficient is positive, and
// toward the right edge or the top when it is negative.
TEST(InfiniteLine, Cases) {
    const PlotStyle open = style_of('_', 0, kStyleDefaultColor);
    const PlotStyle filled = style_of('_', 0, kStyleFill | kStyleDefaultColor);
    struct Case {
        const char* what;
        PlotStyle style;
        uint32_t scale_flags;
        std::vector<double> abc;
        const char* expected;
    } cases[] = {
        {"x = 2 over the visible y range", open, 0, {1, 0, 2}, "polyline 2 S 2,100 2,0\n"},
        {"x = 2 filled to the left edge",
         filled,
         0,
         {1, 0, 2},
         "polyline 4 S 2,100 2,0 0,0 0,100\n"},
        {"-x = -2 filled to the right edge",
         filled,
         0,
         {-1, 0, -2},
         "polyline 4 S 2,100 2,0 100,0 100,100\n"},
        {"y = 3 over the visible x range", open, 0, {0, 1, 3}, "polyline 2 S 0,97 100,97\n"},
        {"y = 3 filled below", filled, 0, {0, 1, 3}, "polyline 4 S 0,97 100,97 100,100 0,100\n"},
        {"-y = -3 filled above", filled, 0, {0, -1, -3}, "polyline 4 S 0,97 100,97 100,0 0,0\n"},
        {"x + y = 100 by the y range", open, 0, {1, 1, 100}, "polyline 2 S 100,100 0,0\n"},
        {"a = b = 0 is no line", filled, 0, {0, 0, 1}, ""},
        {"a NaN offset draws nothing", open, 0, {1, 0, NAN}, ""},
        {"an infinite offset draws nothing", open, 0, {0, 1, INFINITY}, ""},
        {"x = e on a logarithmic x", open, 0x09, {1, 0, std::exp(1.0)}, "polyline 2 S 1,100 1,0\n"},
        {"x = -2 on a logarithmic x draws nothing", open, 0x09, {1, 0, -2}, ""},
        {"y = -2 on a logarithmic y draws nothing", open, 0x12, {0, 1, -2}, ""},
    };
    for (const Case& c : cases) {
        Painting p;
        p.subplot.scale_flags = c.scale_flags;
        const Record r = record_of(kOpInfiniteLine, c.style, true, c.abc);
        // Infinite lines are drawn here with no scratch at all.
        EXPECT_EQ(render_infinite_line(p.painter(0), r.header()), 0) << c.what;
        EXPECT_EQ(transcript_geometry(p.recorder.transcript()), c.expected) << c.what;
    }
}

// The expected transcript shows the line width field as 3 and carries the red line colour.
// Removing the third coefficient leaves a record that draws nothing.
TEST(InfiniteLine, ShortStyleAndShortRecords) {
    PlotStyle s = style_of('-', 0, 0);
    s.line_color = 0xff0000ffu;
    s.line_width = 3000000;
    Painting p;
    // The coefficients follow the short style, never read as marker fields.
    const Record r = record_of(kOpInfiniteLine, s, true, {1, 0, 2});
    EXPECT_EQ(render_infinite_line(p.painter(0), r.header()), 0);
    EXPECT_EQ(p.recorder.transcript(),
              "polyline 2 {3 - 0 00 00 #ff0000ff #000000ff #000000ff #ffffffff} 2,100 2,0\n");
    // Clearing the recorder here lets the second check start from an empty transcript.
    p.recorder.clear();
    const Record cut = record_of(kOpInfiniteLine, s, true, {1, 0});
    EXPECT_EQ(render_infinite_line(p.painter(0), cut.header()), 0);
    EXPECT_EQ(p.recorder.transcript(), "");
}

// The kind selects the bar form. Kinds 0 and 2 are upright and kinds 1 and 3 are sideways; kinds 2
// and 3 read a base for each bar, while kinds 0 and 1 start from 0. For example, kind 0 with width
// 2 at position 10 and value 30 spans x from 9 to 11 and drawing y from 100 to 70.
TEST(Bars, Cases) {
    const PlotStyle style = style_of(0, 0, kStyleFill | kStyleDefaultColor);
    struct Case {
        const char* what;
        std::vector<double> rest; // kind, width, m, positions, values, bases
        const char* expected;
    } cases[] = {
        {"an upright bar from 0",
         {0, 2, 1, 10, 30},
         "polyline 5 S 9,100 11,100 11,70 9,70 9,100\n"},
        {"a bar far above the plot ends one plot height above the top",
         {0, 2, 1, 10, 1e6},
         "polyline 5 S 9,100 11,100 11,-100 9,-100 9,100\n"},
        {"an infinite value drops its bar alone, as NaN does",
         {0, 2, 2, 10, 20, INFINITY, 30},
         "polyline 5 S 19,100 21,100 21,70 19,70 19,100\n"},
        {"so does an infinite position",
         {0, 2, 2, INFINITY, 20, 5, 30},
         "polyline 5 S 19,100 21,100 21,70 19,70 19,100\n"},
        {"a bar far below ends one height below",
         {0, 2, 1, 10, -1e6},
         "polyline 5 S 9,100 11,100 11,200 9,200 9,100\n"},
        {"a bar wider than the plot folds at both sides",
         {0, 1000, 1, 50, 30},
         "polyline 5 S -100,100 200,100 200,70 -100,70 -100,100\n"},
        {"a sideways bar", {1, 2, 1, 10, 30}, "polyline 5 S 0,91 0,89 30,89 30,91 0,91\n"},
        {"an interval from its base",
         {2, 2, 1, 10, 30, 20},
         "polyline 5 S 9,80 11,80 11,70 9,70 9,80\n"},
        {"a sideways interval",
         {3, 2, 1, 10, 30, 20},
         "polyline 5 S 20,91 20,89 30,89 30,91 20,91\n"},
        {"a NaN value drops its bar alone",
         {0, 2, 2, 10, 20, NAN, 30},
         "polyline 5 S 19,100 21,100 21,70 19,70 19,100\n"},
        {"a NaN width drops every bar", {0, NAN, 2, 10, 20, 5, 30}, ""},
        {"no bars", {0, 2, 0}, ""},
        {"an unknown kind", {4, 2, 1, 10, 30}, ""},
        {"a NaN kind", {NAN, 2, 1, 10, 30}, ""},
        {"a fractional kind", {0.5, 2, 1, 10, 30}, ""},
        {"a NaN count", {0, 2, NAN, 10, 30}, ""},
        {"a count past the record", {0, 2, 2, 10, 20, 30}, ""},
        {"an interval without its bases", {2, 2, 1, 10, 30}, ""},
        {"no count at all", {0, 2}, ""},
    };
    for (const Case& c : cases) {
        Painting p;
        const Record r = record_of(kOpBars, style, true, c.rest);
        // Bars, like infinite lines, are drawn with no scratch.
        EXPECT_EQ(render_bars(p.painter(0), r.header()), 0) << c.what;
        EXPECT_EQ(transcript_geometry(p.recorder.transcript()), c.expected) << c.what;
    }
}

// The value e³⁰ is drawn at 100 − 30 = 70, and the zero base, which has no logarithm, is expected
// at 200, one plot height below the bottom edge.
TEST(Bars, ZeroBaseOnALogarithmicAxisFoldsBelow) {
    // A bar from 0 on a logarithmic y reaches down past the plot, folded
    // one height below it; its value end is where the data puts it.
    Painting p;
    p.subplot.scale_flags = 0x12;
    const Record r = record_of(kOpBars, style_of(0, 0, kStyleFill | kStyleDefaultColor), true,
                               {0, 2, 1, 10, std::exp(30.0)});
    EXPECT_EQ(render_bars(p.painter(0), r.header()), 0);
    EXPECT_EQ(transcript_geometry(p.recorder.transcript()),
              "polyline 5 S 9,200 11,200 11,70 9,70 9,200\n");
}

} // namespace
