// The frame, ticks, tick labels, axis labels, custom ticks and the title,
// drawn through the recording table on subplots laid out as a 640 x 480
// figure with the default margins and the recording table's metrics (tick
// and label characters 9.6 wide, lines 19.2 high).
#include "graphics/render/axes/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"

namespace {

// Zeroes the whole record before subplot_reset so that no field is left unset, then lays it out as
// a 640 x 480 figure with the recording table's text metrics.
SubplotRecord figure_subplot() {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    scale_set_rect(&s, 0, 640, 0, 480);
    subplot_set_text_metrics(&s, 9.6, 19.2, 9.6, 19.2, 19.2);
    // Margins in characters and lines: a left margin of 4 characters gives plot_rect[0] = 4 x 9.6
    // = 38.4, a right margin of 1 gives a right edge of 640 - 9.6 = 630.4, and a bottom margin of
    // 1.5 lines gives plot_rect[3] = 480 - 1.5 x 19.2 = 451.2.
    subplot_set_margins(&s, 4, 1, 1.5, 1.5, 0, 0);
    return s;
}

// The flags are stored before scale_set_limits so that the limits are applied under them. The
// tests pass 0x1 for a logarithmic x, 0x2 for a logarithmic y and 0x10 for a decibel y.
SubplotRecord with_limits(double x0, double x1, double y0, double y1, uint32_t flags = 0) {
    SubplotRecord s = figure_subplot();
    s.scale_flags = flags;
    scale_set_limits(&s, x0, x1, y0, y1);
    return s;
}

// One "text" line of the transcript: its anchor point, its alignment bits and the string without
// its quotes.
struct TextCall {
    double x, y;
    int align;
    std::string text;
};

// The two ends of a two-point polyline, in drawing units.
struct Segment {
    double xa, ya, xb, yb;
};

// The transcript lines of one kind.
std::vector<std::string> lines(const std::string& transcript, const std::string& kind) {
    // The prefix compared is the kind plus a space, so "text" matches only lines whose first word
    // is exactly "text".
    std::vector<std::string> out;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(line);
    return out;
}

std::vector<TextCall> texts(const std::string& transcript) {
    std::vector<TextCall> out;
    for (const std::string& line : lines(transcript, "text")) {
        TextCall t{};
        char colour[16];
        int at = 0;
        // %n stores the offset reached after the colour and the blanks that follow it, which is
        // where the quoted string begins. The colour field is capped at 15 characters to fit its
        // buffer.
        std::sscanf(line.c_str(), "text %lf %lf %d %15s %n", &t.x, &t.y, &t.align, colour, &at);
        // Drops the opening quote at the recorded offset and the closing quote that ends the line.
        // For example, text 1 2 4 #000000ff "ab" yields ab.
        t.text = line.substr(size_t(at) + 1, line.size() - size_t(at) - 2);
        out.push_back(t);
    }
    return out;
}

std::vector<std::string> words(const std::vector<TextCall>& calls) {
    std::vector<std::string> out;
    for (const TextCall& t : calls)
        out.push_back(t.text);
    return out;
}

// The texts drawn at one alignment (tick labels below x are 4, left of y 2).
std::vector<std::string> words_at(const std::string& transcript, int align) {
    std::vector<std::string> out;
    for (const TextCall& t : texts(transcript))
        if (t.align == align) out.push_back(t.text);
    return out;
}

std::vector<Segment> segments(const std::string& transcript) {
    std::vector<Segment> out;
    for (const std::string& line : lines(transcript, "polyline")) {
        // Only two-point polylines are taken, so the five-point frame and longer lines are
        // skipped.
        if (line.compare(0, 11, "polyline 2 ") != 0) continue;
        Segment g{};
        // The points follow the first '}' on the line and one space after it.
        const size_t points = line.find('}') + 2;
        std::sscanf(line.c_str() + points, "%lf,%lf %lf,%lf", &g.xa, &g.ya, &g.xb, &g.yb);
        out.push_back(g);
    }
    return out;
}

// A recorder together with its own copy of the default settings. Each Painted starts with a fresh
// transcript, so tests build a new one for every drawing they compare.
struct Painted {
    DrawingRecorder recorder;
    FigureSettings settings = kDefaultFigureSettings;

    const std::string& axes(SubplotRecord* s) {
        // Draws with the frame style, the tick and label fonts and default tick formats, and
        // passes no scratch buffer (null, 0).
        draw_axes(s, settings.styles[kFrameStyle], &settings.fonts[kTickFont],
                  &settings.fonts[kLabelFont], TickFormats{}, nullptr, 0, &recorder.ops(),
                  recorder.context());
        // The returned reference stays valid only while this Painted exists.
        return recorder.transcript();
    }
};

// A length as the transcript writes it, in hundredths.
long hundredths(double v) {
    // Rounding the absolute length makes tick lengths comparable as integers whatever their
    // direction. A minor tick of 2 units reads 200 and a major tick of 4 reads 400.
    return std::lround(std::fabs(v) * 100);
}

std::vector<std::string> strings(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(Axes, PlotOfThreePointsLabelsBothAxes) {
    // scale_extend fits the limits to the three points, and the layout checks confirm the margins
    // computed in figure_subplot.
    SubplotRecord s = figure_subplot();
    const double x[] = {1, 2, 3}, y[] = {1, 4, 9};
    scale_extend(&s, x, y, nullptr, 3);
    ASSERT_DOUBLE_EQ(s.plot_rect[0], 38.4);
    ASSERT_DOUBLE_EQ(s.plot_rect[3], 451.2);
    Painted p;
    const std::string& t = p.axes(&s);
    // With the default options the frame is one closed polyline of five points.
    EXPECT_EQ(lines(t, "polyline")[0].substr(0, 11), "polyline 5 ");
    EXPECT_EQ(words_at(t, kAlignTop), strings({"1", "1.5", "2", "2.5", "3"}));
    EXPECT_EQ(words_at(t, kAlignEnd), strings({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    const std::vector<TextCall> calls = texts(t);
    EXPECT_NEAR(calls[0].x, 50.24, 0.006); // x = 1 below the frame
    // Tick labels below the frame hang 0.15 line under its bottom edge: 451.2 + 2.88 = 454.08.
    EXPECT_NEAR(calls[0].y, 451.2 + 0.15 * 19.2, 0.006);
    // The five x labels are drawn first, so index 5 is the first y label. It ends half a character
    // (4.8) left of the frame.
    EXPECT_NEAR(calls[5].x, 38.4 - 4.8, 0.006); // y = 1 left of it
    EXPECT_NEAR(calls[5].y, 442.75, 0.006);
    // Minor ticks every 0.05 and majors at 1, 2, 3, each at both edges.
    int minor = 0, major = 0;
    // Only vertical segments are counted, and these are the x ticks.
    for (const Segment& g : segments(t)) {
        if (g.xa != g.xb) continue;
        const long length = hundredths(g.yb - g.ya);
        minor += length == 200;
        major += length == 400;
    }
    // Over 1..3 in steps of 0.05 there are (3 - 1) / 0.05 + 1 = 41 positions, each drawn at the
    // top and the bottom edge.
    EXPECT_EQ(minor, 2 * 41);
    EXPECT_EQ(major, 2 * 3);
}

// The axis labels stand beyond the ends of their axes: x under the tick
// labels at the right end, y above the top end of its axis, ending where
// the tick labels end when it fits beside the plot and starting at the
// outer edge when it does not; with centred labels under and beside the
// middle. (Label characters are 9.6 wide in the recording table.)
TEST(Axes, AxisLabelsBeyondTheEndsOrCentred) {
    // Each expected call holds an offset from its base point, not an absolute position. For "v",
    // -4.8 - 9.6 places its start so that its single 9.6-wide character ends at x0 - 4.8, where
    // the right-aligned tick labels end.
    struct Case {
        const char* what;
        bool centred;
        const char* y_label;
        TextCall x, y; // x and y offsets from (x1, y1) and (x0, y0)
    } cases[] = {
        {"beyond the ends",
         false,
         "v",
         {0, 0.15 * 19.2 + 19.2, int(kAlignEnd | kAlignTop), "t"},
         {-4.8 - 9.6, -0.6 * 19.2, int(kAlignStart | kAlignBottom), "v"}},
        {"a y label wider than the margin starts at the edge",
         false,
         "speed",
         {0, 0.15 * 19.2 + 19.2, int(kAlignEnd | kAlignTop), "t"},
         {-38.4 + 0.25 * 9.6, -0.6 * 19.2, int(kAlignStart | kAlignBottom), "speed"}},
        {"centred",
         true,
         "speed",
         {0, (1.5 + 0.15) * 19.2, int(kAlignTop), "t"},
         {-4.5 * 9.6, 0, int(kAlignEnd), "speed"}},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(0, 1, 0, 1);
        subplot_set_centered_labels(&s, k.centred);
        subplot_set_labels(&s, "t", -1, k.y_label, -1, "", 0);
        Painted p;
        const std::string& t = p.axes(&s);
        const double x0 = s.plot_rect[0], x1 = s.plot_rect[1];
        const double y0 = s.plot_rect[2], y1 = s.plot_rect[3];
        // The base point is the middle of the plot for centred labels and the end of the axis
        // otherwise; the case's offset is then added to it.
        const TextCall want[2] = {
            {(k.centred ? (x0 + x1) / 2 : x1) + k.x.x, y1 + k.x.y, k.x.align, k.x.text},
            {x0 + k.y.x, (k.centred ? (y0 + y1) / 2 : y0) + k.y.y, k.y.align, k.y.text},
        };
        int found = 0;
        for (const TextCall& c : texts(t)) {
            for (const TextCall& w : want) {
                if (c.text != w.text) continue;
                ++found;
                EXPECT_NEAR(c.x, w.x, 0.006) << w.text << " " << k.what;
                EXPECT_NEAR(c.y, w.y, 0.006) << w.text << " " << k.what;
                EXPECT_EQ(c.align, w.align) << w.text << " " << k.what;
            }
        }
        // Exactly two calls must match, so each label is drawn once and no tick label carries
        // either text.
        EXPECT_EQ(found, 2) << k.what;
    }
}

// An axis label takes no tick label's place: the labels of an axis are the
// same with its label as without it, up to the end of the range.
TEST(Axes, TickLabelsReachTheEndsBesideAxisLabels) {
    struct Case {
        const char* what;
        double y0, y1;
        uint32_t flags;
        int align;
        const char* last;
    } cases[] = {
        {"linear x", 0, 1, 0, kAlignTop, "1"},
        {"logarithmic x", 1, 10, 0x1, kAlignTop, "100"},
        {"linear y", 0, 1, 0, kAlignEnd, "1"},
        {"logarithmic y", 1, 1000, 0x2, kAlignEnd, "1000"},
        {"decibel y", 0.01, 100, 0x10, kAlignEnd, "40"},
    };
    for (const Case& k : cases) {
        SubplotRecord s =
            with_limits(k.flags & 1 ? 1 : 0, k.flags & 1 ? 100 : 1, k.y0, k.y1, k.flags);
        Painted bare;
        // The same record is drawn twice, first bare and then with labels, each time by a fresh
        // recorder so that the two transcripts stay separate.
        const std::vector<std::string> without = words_at(bare.axes(&s), k.align);
        subplot_set_labels(&s, "time", -1, "gain", -1, "", 0);
        Painted named;
        EXPECT_EQ(words_at(named.axes(&s), k.align), without) << k.what;
        ASSERT_FALSE(without.empty()) << k.what;
        EXPECT_EQ(without.back(), k.last) << k.what;
    }
}

TEST(Axes, FrameLinesFollowTheOptions) {
    struct Case {
        uint32_t bits;
        std::vector<std::string> shapes;
    } cases[] = {
        {0x21, {"polyline 5"}},
        {0x01, {"polyline 2", "polyline 2"}},
        {0x20, {"polyline 2", "polyline 2"}},
        {0x00, {}},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(0, 1, 0, 1);
        // Setting options outright also clears every tick bit, so only frame lines remain. 0x21
        // gives the closed frame, and either bit alone gives two separate lines.
        s.options = k.bits; // no ticks either
        Painted p;
        std::vector<std::string> shapes;
        for (const std::string& line : lines(p.axes(&s), "polyline"))
            shapes.push_back(line.substr(0, 10));
        EXPECT_EQ(shapes, k.shapes) << k.bits;
    }
}

TEST(Axes, LogarithmicXHasMajorTicksAtDecades) {
    SubplotRecord s = with_limits(0.5, 500, 0, 1, 0x1);
    // Clearing 0x40 leaves only the x axis.
    s.options &= ~0x40u; // x only
    Painted p;
    const std::string& t = p.axes(&s);
    std::vector<double> majors;
    for (const Segment& g : segments(t))
        if (g.xa == g.xb && g.ya == s.plot_rect[3] && hundredths(g.yb - g.ya) == 400)
            majors.push_back(g.xa);
    ASSERT_EQ(majors.size(), 3u);
    // The mapping is linear in the natural logarithm with slope scale_x, so one decade is ln 10 x
    // scale_x wide, and x = 1 (log 0) falls at offset_x.
    const double decade = std::log(10.0) * s.scale_x;
    EXPECT_NEAR(majors[0], s.offset_x, 0.006); // 1
    EXPECT_NEAR(majors[1] - majors[0], decade, 0.01);
    EXPECT_NEAR(majors[2] - majors[1], decade, 0.01);
    EXPECT_EQ(words_at(t, kAlignTop),
              strings({"0.5", "1", "2", "5", "10", "20", "50", "100", "200", "500"}));
}

// The unit of a decibel axis stands after its label above the top end; a
// label " " shows the unit alone, ending where the tick labels end.
TEST(Axes, DecibelAxisLabelsAndUnit) {
    struct Case {
        const char* what;
        const char* label;
        std::vector<std::string> above;
        // "[dB]" is four characters, so starting 4.8 + 4 x 9.6 left of x0 makes it end where the
        // tick labels end.
        double unit_x; // from x0
    } cases[] = {
        {"a label, then the unit", "G", strings({"G", "[dB]"}), -4.8 - 4 * 9.6},
        {"a blank label shows the unit alone", " ", strings({"[dB]"}), -4.8 - 4 * 9.6},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(0, 1, 0.01, 10, 0x10);
        s.options &= ~0x2u;                             // y only
        // A left margin of 10 characters (96) leaves room for both label and unit, so neither is
        // moved to the outer edge.
        subplot_set_margins(&s, 10, 1, 1.5, 1.5, 0, 0); // room for label and unit
        subplot_set_labels(&s, "", 0, k.label, -1, "", 0);
        Painted p;
        const std::string& t = p.axes(&s);
        // The top end, 20 dB, has its label too.
        EXPECT_EQ(words_at(t, kAlignEnd), strings({"-30", "-20", "-10", "0", "10", "20"}))
            << k.what;
        std::vector<TextCall> above;
        for (const TextCall& c : texts(t))
            if (c.align == (kAlignStart | kAlignBottom)) above.push_back(c);
        ASSERT_EQ(words(above), k.above) << k.what;
        const TextCall& unit = above.back();
        EXPECT_NEAR(unit.y, s.plot_rect[2] - 0.6 * 19.2, 0.006) << k.what;
        EXPECT_NEAR(unit.x, s.plot_rect[0] + k.unit_x, 0.006) << k.what;
        if (above.size() == 2) {
            // The label ends half a character before the unit: its single character starts 9.6 +
            // 4.8 left of it.
            EXPECT_NEAR(above[0].x, unit.x - 4.8 - 9.6, 0.006) << k.what;
        }
    }
}

TEST(Axes, AlternateAxisKeepsToTheRightEdge) {
    SubplotRecord s = with_limits(0, 1, 0, 10);
    // With alt_selected set, scale_set_limits gives the alternate axis the range 100..200 while
    // the primary y keeps 0..10.
    s.alt_selected = 1;
    scale_set_limits(&s, 0, 1, 100, 200);
    s.alt_axis_shown = 1;
    // These entry values are set just before drawing so that the checks below can show that
    // draw_axes leaves them as it found them.
    s.alt_selected = 1; // entry values to be kept
    s.alt_current = 0;
    s.options &= ~0x2u;
    subplot_set_labels(&s, "", 0, "left", -1, "right", -1);
    Painted p;
    const std::string& t = p.axes(&s);
    EXPECT_EQ(s.alt_selected, 1);
    EXPECT_EQ(s.alt_current, 0);
    const double x0 = s.plot_rect[0], x1 = s.plot_rect[1];
    // Each tick starts at its axis' edge and points inward; the left ones
    // are drawn first.
    bool right_seen = false;
    for (const Segment& g : segments(t)) {
        // Only horizontal segments, the y ticks of both axes, are checked.
        if (g.ya != g.yb) continue;
        if (g.xa == x0) {
            EXPECT_FALSE(right_seen) << "a primary tick after the alternate ones";
            EXPECT_GT(g.xb, x0);
        } else {
            EXPECT_EQ(g.xa, x1);
            EXPECT_LT(g.xb, x1);
            right_seen = true;
        }
    }
    EXPECT_TRUE(right_seen);
    EXPECT_EQ(words_at(t, kAlignEnd).front(), "0");
    EXPECT_EQ(words_at(t, kAlignStart).front(), "100");
    for (const TextCall& c : texts(t)) {
        // Too wide for the right margin: it ends at the outer edge.
        if (c.text == "right") {
            EXPECT_EQ(c.align, int(kAlignStart | kAlignBottom));
            // "right" is 48 wide, too wide for the 9.6 right margin, so it ends a quarter
            // character inside the outer edge: 640 - 2.4 - 48 = 589.6.
            EXPECT_NEAR(c.x, 640 - 0.25 * 9.6 - 5 * 9.6, 0.006);
        }
        if (c.text == "left") {
            EXPECT_NEAR(c.x, 0.25 * 9.6, 0.006);
        }
        if (c.align == int(kAlignStart)) {
            // Labels of the alternate axis start half a character right of the right edge.
            EXPECT_NEAR(c.x, x1 + 4.8, 0.006) << c.text;
        }
    }
}

TEST(Axes, AxisWithoutAUsableFactorHasNoTicks) {
    // A factor of -1 once sent the logarithmic base search on for ever.
    for (double factor : {-1.0, 0.0, double(NAN), double(INFINITY)}) {
        for (uint32_t flags : {0x1u, 0x0u}) {
            SubplotRecord s = with_limits(0.5, 500, 0, 1, flags);
            s.options &= ~0x40u;
            s.tick_factor[0] = factor;
            subplot_set_labels(&s, "x", -1, "", 0, "", 0);
            Painted p;
            const std::string& t = p.axes(&s);
            // Only the frame is drawn, and not even the axis label "x" appears as text.
            EXPECT_EQ(lines(t, "polyline").size(), 1u) << factor << " " << flags;
            EXPECT_TRUE(texts(t).empty()) << factor << " " << flags;
        }
    }
}

TEST(Axes, NearZeroLabelShowsZero) {
    // -0.06 + 3 x 0.02 is -1.4e-17.
    SubplotRecord s = with_limits(-0.07, 0.07, 0, 1);
    s.options &= ~0x40u;
    Painted p;
    EXPECT_EQ(words_at(p.axes(&s), kAlignTop),
              strings({"-0.06", "-0.04", "-0.02", "0", "0.02", "0.04", "0.06"}));
}

TEST(Axes, OneNotationAndOneExponentPerAxis) {
    // Labels in exponent form share the largest label's exponent, never
    // "15e9" beside "2e10" or "12e-6" beside "1e-5"; fixed labels stay fixed.
    struct Case {
        const char* what;
        double x0, x1;
        uint32_t flags;
        std::vector<std::string> want;
    } cases[] = {
        {"0 .. 2e10", 0, 2e10, 0, strings({"0", "0.5e10", "1e10", "1.5e10", "2e10"})},
        {"0 .. 1.2e-5", 0, 1.2e-5, 0,
         strings({"0", "0.2e-5", "0.4e-5", "0.6e-5", "0.8e-5", "1e-5", "1.2e-5"})},
        {"-2e10 .. 2e10", -2e10, 2e10, 0, strings({"-2e10", "-1e10", "0", "1e10", "2e10"})},
        {"0 .. 10000 stays fixed", 0, 10000, 0,
         strings({"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000", "9000",
                  "10000"})},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(k.x0, k.x1, 0, 1, k.flags);
        s.options &= ~0x40u;
        Painted p;
        EXPECT_EQ(words_at(p.axes(&s), kAlignTop), k.want) << k.what;
    }
}

TEST(Axes, TickWalksEndBelowTheSpacingOfDoubles) {
    // Near 1e10 adjacent doubles lie about 1.9e-6 apart, so a range of 1e-5 holds only a few
    // distinct values.
    SubplotRecord s = with_limits(1e10, 1e10 + 1e-5, 0, 1);
    s.options &= ~0x40u;
    Painted p;
    const std::string& t = p.axes(&s);
    // Two walks of at most one tick a unit (plus 2), two segments each.
    EXPECT_GT(segments(t).size(), 0u);
    // 592 is the plot width in drawing units, 640 - 38.4 - 9.6, so each walk may yield at most one
    // tick per unit plus its two ends.
    EXPECT_LE(segments(t).size(), 2u * 2 * (592 + 2));
}

TEST(Axes, PolarSubplotsLabelTheRadius) {
    struct Case {
        const char* what;
        double x0, x1, y0, y1;
        int align;
        std::vector<std::string> labels;
    } cases[] = {
        {"origin inside x: along x", -2, 3, -1, 1, kAlignTop,
         strings({"0", "0.5", "1", "1.5", "2", "2.5"})},
        {"origin outside x: along y", 1, 3, -4, 4, kAlignEnd, strings({"0", "1", "2", "3"})},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(k.x0, k.x1, k.y0, k.y1);
        s.polar = 1;
        Painted p;
        const std::string& t = p.axes(&s);
        // A polar subplot keeps only its frame polyline: no tick segments are drawn.
        EXPECT_EQ(lines(t, "polyline").size(), 1u) << k.what; // the frame only
        EXPECT_EQ(words_at(t, k.align), k.labels) << k.what;
        EXPECT_EQ(texts(t).size(), k.labels.size()) << k.what;
    }
}

TEST(Axes, MissingOperationsLeaveOutWhatTheyDraw) {
    SubplotRecord s = with_limits(0, 1, 0, 1);
    subplot_set_title(&s, "T", 1);
    {
        Painted p;
        p.recorder.ops().draw_polyline = nullptr;
        // Without draw_polyline the transcript stays wholly empty, which means the title and
        // labels are not drawn as text either.
        EXPECT_EQ(p.axes(&s), "");
    }
    {
        Painted p;
        p.recorder.ops().draw_text = nullptr;
        const std::string& t = p.axes(&s);
        EXPECT_FALSE(lines(t, "polyline").empty());
        EXPECT_TRUE(lines(t, "text").empty());
    }
    // A table with no operation at all is never called.
    DrawingRecorder none;
    const double at[1] = {0.5};
    // kNullDrawingOps has no operations, and the recorder whose context is passed records nothing,
    // so its transcript remains empty.
    draw_axes(&s, kDefaultFigureSettings.styles[kFrameStyle], nullptr, nullptr, TickFormats{},
              nullptr, 0, &kNullDrawingOps, none.context());
    draw_custom_ticks(&s, kDefaultFigureSettings.styles[kHilightStyle], nullptr, nullptr, 0, 1, at,
                      1, at, 1, "a", nullptr, 0, &kNullDrawingOps, none.context());
    draw_title(&s, &kDefaultFigureSettings, nullptr, 0, &kNullDrawingOps, none.context());
    EXPECT_EQ(none.transcript(), "");
}

// --- custom ticks -------------------------------------------------------------

struct CustomTicks {
    // The labelled positions take the lines of the text in turn; the unlabelled positions get
    // minor ticks without labels.
    std::vector<double> labelled, unlabelled;
    std::string text;
};

std::string custom(SubplotRecord* s, int32_t axis, const CustomTicks& c) {
    Painted p;
    // The text is passed with its length and no terminator, and drawn in the highlight style.
    draw_custom_ticks(s, p.settings.styles[kHilightStyle], &p.settings.fonts[kTickFont],
                      &p.settings.fonts[kLabelFont], axis, int32_t(c.labelled.size()),
                      c.labelled.data(), int32_t(c.unlabelled.size()), c.unlabelled.data(),
                      int32_t(c.text.size()), c.text.data(), nullptr, 0, &p.recorder.ops(),
                      p.recorder.context());
    return p.recorder.transcript();
}

TEST(CustomTicks, LabelLinesWrapAndSkippedPositionsUseTheirLine) {
    struct Case {
        const char* what;
        CustomTicks ticks;
        std::vector<std::string> labels;
    } cases[] = {
        {"three positions, two lines", {{1, 2, 3}, {}, "a\nb"}, strings({"a", "b", "a"})},
        {"a position outside uses up its line", {{1, 99, 2}, {}, "a\nb"}, strings({"a", "a"})},
        {"a trailing line end adds no line", {{1, 2}, {}, "a\n"}, strings({"a", "a"})},
        {"no text, no labels", {{1, 2}, {}, ""}, strings({})},
    };
    for (const Case& k : cases) {
        for (int32_t axis : {0, 1}) {
            SubplotRecord s = with_limits(0, 4, 0, 4);
            EXPECT_EQ(words(texts(custom(&s, axis, k.ticks))), k.labels) << k.what << axis;
        }
    }
}

TEST(CustomTicks, MinorTicksFirstThenLabelledOnes) {
    SubplotRecord s = with_limits(0, 4, 0, 4);
    // 4 lies on the edge of the range 0..4 and gets no tick.
    const std::string t = custom(&s, 0, {{1, 3}, {0.5, 2, 4}, "one\nthree"});
    std::vector<long> lengths;
    for (const Segment& g : segments(t))
        lengths.push_back(hundredths(g.yb - g.ya));
    // 4 lies on the edge, outside; each tick at both edges.
    EXPECT_EQ(lengths, (std::vector<long>{200, 200, 200, 200, 400, 400, 400, 400}));
    const std::vector<TextCall> calls = texts(t);
    ASSERT_EQ(words(calls), strings({"one", "three"}));
    // Under the linear mapping, x = 1 lies at offset_x + 1 x scale_x.
    EXPECT_NEAR(calls[0].x, s.offset_x + s.scale_x, 0.006);
    EXPECT_NEAR(calls[0].y, s.plot_rect[3] + 0.15 * 19.2, 0.006);
    EXPECT_EQ(calls[0].align, int(kAlignTop));
}

TEST(CustomTicks, AlternateRecordsDrawOnTheRight) {
    SubplotRecord s = with_limits(0, 4, 0, 4);
    // Gives the alternate axis 0..40, then clears the selection and sets alt_current so that
    // custom ticks on axis 1 use the alternate mapping.
    s.alt_selected = 1;
    scale_set_limits(&s, 0, 4, 0, 40);
    s.alt_selected = 0;
    s.alt_axis_shown = 1;
    s.alt_current = 1;
    const std::string t = custom(&s, 1, {{10}, {}, "ten"});
    const std::vector<Segment> g = segments(t);
    // A single segment is drawn: the tick appears only at the right edge, not at the left edge as
    // well.
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].xa, s.plot_rect[1]);
    EXPECT_NEAR(g[0].ya, s.offset_alt + 10 * s.scale_alt, 0.006);
    const std::vector<TextCall> calls = texts(t);
    ASSERT_EQ(words(calls), strings({"ten"}));
    EXPECT_EQ(calls[0].align, int(kAlignStart));
    EXPECT_NEAR(calls[0].x, s.plot_rect[1] + 4.8, 0.006);
}

TEST(CustomTicks, DecibelAxisAddsTheUnit) {
    SubplotRecord s = with_limits(0, 1, 0.01, 10, 0x10);
    subplot_set_labels(&s, "", 0, "G", -1, "", 0);
    const std::vector<TextCall> calls = texts(custom(&s, 1, {{1}, {}, "one"}));
    ASSERT_EQ(words(calls), strings({"one", "G", "[dB]"}));
    // After the label, above the top end of the axis.
    EXPECT_NEAR(calls[2].y, s.plot_rect[2] - 0.6 * 19.2, 0.006);
    // The unit starts after the label's single 9.6-wide character plus half a character of gap.
    EXPECT_NEAR(calls[2].x, calls[1].x + 9.6 + 4.8, 0.006);
    EXPECT_EQ(calls[2].align, int(kAlignStart | kAlignBottom));
}

// --- title --------------------------------------------------------------------

TEST(Title, FullFieldHasNoTerminator) {
    SubplotRecord s = with_limits(0, 1, 0, 1);
    std::string title(128, 'T');
    title[0] = 'A';
    // A 128-character field with no terminator: the whole of it is measured, and nothing beyond it
    // is read.
    subplot_set_title(&s, title.data(), 128);
    subplot_set_labels(&s, "XLABEL", -1, "", 0, "", 0);
    Painted p;
    draw_title(&s, &p.settings, nullptr, 0, &p.recorder.ops(), p.recorder.context());
    const std::vector<std::string> measured = lines(p.recorder.transcript(), "measure");
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured[0], "measure \"" + title + "\"");
    const std::vector<TextCall> calls = texts(p.recorder.transcript());
    ASSERT_EQ(calls.size(), 1u);
    // Too wide for the subplot: its start and an ellipsis.
    EXPECT_EQ(calls[0].text, title.substr(0, 61) + "\u2026");
    EXPECT_EQ(calls[0].align, int(kAlignStart));
    // The title starts at the plot's left edge, 38.4.
    EXPECT_NEAR(calls[0].x, 38.4, 0.006);
    EXPECT_NEAR(calls[0].y, 14.4, 0.006);
}

TEST(Title, WideTitlesEndInAnEllipsisAtTheSubplotEdge) {
    // From x 38.4 to 2.4 short of the subplot's right edge (640): 62
    // characters of 9.6, the ellipsis one of them.
    const std::string e = "\u00e9", dots = "\u2026";
    std::string accents;
    for (int i = 0; i < 70; ++i)
        accents += e;
    struct Case {
        const char* what;
        std::string title, want;
        double right = 640;
    } cases[] = {
        {"fits whole", std::string(62, 'a'), std::string(62, 'a')},
        {"one too many", std::string(63, 'a'), std::string(61, 'a') + dots},
        {"cut between characters", accents, accents.substr(0, 61 * e.size()) + dots},
        {"blanks before the cut left out", std::string(59, 'a') + "   bbb",
         std::string(59, 'a') + dots},
        {"at a narrower subplot", std::string(40, 'a'), std::string(19, 'a') + dots, 240},
        {"no room even for the ellipsis", "abc", "", 40},
    };
    for (const Case& k : cases) {
        SubplotRecord s = with_limits(0, 1, 0, 1);
        // outer_rect[1] is the subplot's right edge, which bounds the title.
        s.outer_rect[1] = k.right;
        subplot_set_title(&s, k.title.c_str(), -1);
        DrawingRecorder r;
        draw_title(&s, &kDefaultFigureSettings, nullptr, 0, &r.ops(), r.context());
        const std::vector<std::string> drawn = words(texts(r.transcript()));
        EXPECT_EQ(drawn, k.want.empty() ? strings({}) : std::vector<std::string>{k.want}) << k.what;
    }
}

TEST(Title, TitleFontThenTheFigureFontAgain) {
    SubplotRecord s = with_limits(0, 1, 0, 1);
    subplot_set_title(&s, "Step", -1);
    FigureSettings settings = kDefaultFigureSettings;
    std::strcpy(settings.fonts[0].name, "Times");
    // The title font, with style 65, is selected on each use; afterwards the figure font is
    // restored as "font - 0 64 -", without a colour.
    settings.fonts[0].size = 14;
    DrawingRecorder r;
    draw_title(&s, &settings, nullptr, 0, &r.ops(), r.context());
    // The figure font has style 0x40: selected again without its colour.
    EXPECT_EQ(
        lines(r.transcript(), "font"),
        strings({"font \"Times\" 14 65 #000000ff", "font \"Times\" 14 65 #000000ff", "font - 0 0 -",
                 "font \"Times\" 14 65 #000000ff", "font - 0 0 -", "font - 0 64 -"}));
    EXPECT_EQ(words(texts(r.transcript())), strings({"Step"}));
    struct Case {
        const char* what;
        const FigureSettings* settings;
        uint32_t options;
    } cases[] = {
        {"without settings", nullptr, 0},
        {"with mathematical text", &kDefaultFigureSettings, 0x2000000},
    };
    // A mathematical title is laid out in the scratch.
    std::vector<double> scratch(4096);
    for (const Case& k : cases) {
        // The option is set for one case only and cleared at the end of the loop, so the next case
        // starts from the plain record.
        s.options |= k.options;
        DrawingRecorder q;
        draw_title(&s, k.settings, scratch.data(), int32_t(scratch.size()), &q.ops(), q.context());
        EXPECT_EQ(words(texts(q.transcript())), strings({"Step"})) << k.what;
        for (const std::string& line : lines(q.transcript(), "font"))
            EXPECT_NE(line, "font - 0 64 -") << k.what;
        s.options &= ~k.options;
    }
}

} // namespace
