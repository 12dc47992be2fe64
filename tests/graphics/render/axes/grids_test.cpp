// Grid lines, the polar frame and grid, custom-tick grid lines, the scale
// overview and the line helpers, through the recording table on a subplot
// laid out as a 640 x 480 figure (plot rectangle 38.4 .. 630.4 by 28.8 ..
// 451.2).
#include "graphics/render/axes/grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/model/figure_settings.h"
#include "graphics/model/scales.h"
#include "graphics/render/axes/axes.h"
#include "graphics/render/drawing/recording_ops.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

// Endpoints, in figure units, of one two-point polyline read back from a transcript.
struct Segment {
    double xa, ya, xb, yb;
};

// Centre and radii, in figure units, of one recorded ellipse.
struct Ellipse {
    double cx, cy, rx, ry;
};

// Parses every two-point polyline of a transcript in recorded order, so tests can index lines by
// the order they were drawn.
std::vector<Segment> segments(const std::string& transcript) {
    std::vector<Segment> out;
    for (const std::string& line : transcript_lines(transcript, "polyline 2 ")) {
        Segment g{};
        // The coordinates start two characters past the first '}', after the style block and its
        // following space; fields the scan cannot read stay zero because g is value-initialised.
        std::sscanf(line.c_str() + line.find('}') + 2, "%lf,%lf %lf,%lf", &g.xa, &g.ya, &g.xb,
                    &g.yb);
        out.push_back(g);
    }
    return out;
}

// Parses every recorded ellipse into centre and radii, keeping the order of the calls.
std::vector<Ellipse> ellipses(const std::string& transcript) {
    std::vector<Ellipse> out;
    for (const std::string& line : transcript_lines(transcript, "ellipse ")) {
        Ellipse e{};
        std::sscanf(line.c_str(), "ellipse %lf %lf %lf %lf", &e.cx, &e.cy, &e.rx, &e.ry);
        out.push_back(e);
    }
    return out;
}

// Pairs a recorder with the xy grid style; each helper clears the recorder first, so the
// transcript it returns holds only that one call's drawing.
struct Painted {
    DrawingRecorder recorder;
    // Refers to the shared default settings, so the style outlives any Painted.
    const PlotStyle& style = kDefaultFigureSettings.styles[kXygridStyle];

    std::string grid(SubplotRecord* s) {
        recorder.clear();
        draw_grid(s, style, &recorder.ops(), recorder.context());
        return recorder.transcript();
    }
    std::string polar_frame(const SubplotRecord& s) {
        recorder.clear();
        draw_polar_frame(&s, style, &recorder.ops(), recorder.context());
        return recorder.transcript();
    }
    // Runs the axes painter with no fonts or tick formats, so the transcript keeps only the tick
    // marks, for comparison with the grid.
    std::string ticks(SubplotRecord* s) {
        recorder.clear();
        draw_axes(s, style, nullptr, nullptr, TickFormats{}, nullptr, 0, &recorder.ops(),
                  recorder.context());
        return recorder.transcript();
    }
};

TEST(Grid, LinearXHasALineAtEveryMinorTickBelowTheEnd) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    // Bit 0x4 asks for the x grid alone, as the options table below confirms.
    s.options = 0x4;
    Painted p;
    const std::vector<Segment> g = segments(p.grid(&s));
    ASSERT_EQ(g.size(), 50u); // 0, 0.2, ..., 9.8: repeated sums would reach 9.99999 < 10
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_NEAR(g[i].xa, 38.4 + 59.2 * 0.2 * double(i), 0.006) << i;
        EXPECT_EQ(g[i].xa, g[i].xb);
        // Each vertical line runs from the bottom edge up to the top edge.
        EXPECT_EQ(g[i].ya, 451.2);
        EXPECT_EQ(g[i].yb, 28.8);
    }
    EXPECT_NEAR(g.back().xa, 38.4 + 59.2 * 9.8, 0.006);
}

// The grid takes the axes painter's tick rules with the same inputs: every
// line lies on a drawn tick and every tick has its line.
TEST(Grid, LinesFallOnTheDrawnTicks) {
    // flags picks the axis kinds (0x1 logarithmic x, 0x2 logarithmic y, 0x10 decibel y); factor
    // goes to both tick factors, so the x axis in thousandths gets its ticks from a factor of
    // 1000.
    const struct {
        const char* what;
        double x0, x1, y0, y1;
        uint32_t flags;
        double factor;
        bool on_x;
    } cases[] = {
        {"linear x", 0, 10, 0, 1, 0, 1, true},
        {"logarithmic x", 0.5, 500, 0, 1, 0x1, 1, true},
        {"x in thousandths", 0, 0.01, 0, 1, 0, 1000, true},
        {"linear y", 0, 1, -3, 7, 0, 1, false},
        {"logarithmic y", 0, 1, 1, 1e4, 0x2, 1, false},
        {"decibel y", 0, 1, 0.01, 100, 0x10, 1, false},
    };
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(c.x0, c.x1, c.y0, c.y1, c.flags);
        s.tick_factor[0] = s.tick_factor[1] = c.factor;
        Painted p;
        std::set<long> ticks, grid;
        // Positions are rounded to hundredths of a unit, so tiny float differences between the two
        // painters cannot split one position into two set entries.
        const auto at = [&](const Segment& g) { return std::lround(100 * (c.on_x ? g.xa : g.ya)); };
        // The tick pass gets the x or y tick bit, the grid pass below the matching grid bit, so
        // both passes see the same subplot apart from the options.
        s.options = c.on_x ? 0x2 : 0x40;
        for (const Segment& g : segments(p.ticks(&s)))
            ticks.insert(at(g));
        s.options = c.on_x ? 0x4 : 0x80;
        for (const Segment& g : segments(p.grid(&s))) {
            // Every grid line spans the whole plot across its axis: 422.4 high for x lines, 592
            // wide for y lines.
            EXPECT_EQ(c.on_x ? g.ya - g.yb : g.xb - g.xa, c.on_x ? 451.2 - 28.8 : 630.4 - 38.4)
                << c.what;
            grid.insert(at(g));
        }
        // Needing more than three lines keeps the equality from passing on two empty sets.
        EXPECT_GT(grid.size(), 3u) << c.what;
        EXPECT_EQ(grid, ticks) << c.what;
    }
}

// vertical and horizontal are the line counts expected for each options value; on 0..10 the y grid
// steps every 0.5, giving 20 lines.
TEST(Grid, OptionsChooseTheAxes) {
    const struct {
        uint32_t options;
        size_t vertical, horizontal;
    } cases[] = {
        {0x4, 50, 0},   {0x80, 0, 20},
        {0x84, 50, 20}, {0x14, 0, 0}, // custom x ticks: their records draw the x grid
        {0x284, 50, 0},               // custom y ticks
        {0x0, 0, 0},
    };
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
        s.options = c.options;
        Painted p;
        size_t vertical = 0, horizontal = 0;
        for (const Segment& g : segments(p.grid(&s)))
            (g.xa == g.xb ? vertical : horizontal)++;
        EXPECT_EQ(vertical, c.vertical) << c.options;
        EXPECT_EQ(horizontal, c.horizontal) << c.options;
    }
}

// The y grid follows the primary scale whatever scale is selected, and
// leaves the selection as it found it.
TEST(Grid, DrawsOnThePrimaryYScale) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    s.options = 0x80;
    // The alternate scale maps values differently from the primary one, so a line drawn on it
    // would not land at 451.2.
    s.offset_alt = 100;
    s.scale_alt = -1;
    s.alt_selected = 1;
    s.alt_current = 1;
    Painted p;
    const std::vector<Segment> g = segments(p.grid(&s));
    ASSERT_EQ(g.size(), 20u);
    // y = 0 on the primary scale is the bottom edge, 451.2.
    EXPECT_EQ(g[0].ya, 451.2);
    // The grid must leave the alternate selection flags as it found them.
    EXPECT_EQ(s.alt_selected, 1);
    EXPECT_EQ(s.alt_current, 1);
}

// Limits closer together than the spacing of doubles still end the walk.
TEST(Grid, LinesAreBoundedOnAnAxisBeyondTheResolution) {
    // The x limits are only 1e-5 apart at 1e10, so a step computed from them cannot move the walk
    // forward reliably.
    SubplotRecord s = laid_out_subplot(1e10, 1e10 + 1e-5, 0, 10);
    s.options = 0x84;
    Painted p;
    // Only a bound is checked, 594 + 424 lines in all; the exact count is not fixed.
    EXPECT_LE(segments(p.grid(&s)).size(), size_t(594 + 424));
}

// Twelve lines through the origin every 15 degrees, and circles at the
// minor ticks of the radius (every 0.2) up to the farthest corner, sqrt(50).
TEST(PolarGrid, LinesThroughTheOriginAndCirclesBelowTheFarthestCorner) {
    // The origin maps to (38.4 + 5 * 59.2, 451.2 - 5 * 42.24) = (334.4, 240), the plot's centre.
    SubplotRecord s = laid_out_subplot(-5, 5, -5, 5);
    s.polar = 1;
    s.options = 0x84;
    Painted p;
    const std::string t = p.grid(&s);
    const std::vector<Segment> g = segments(t);
    ASSERT_EQ(g.size(), 12u);
    for (const Segment& l : g) {
        // The centre (334.4, 240) lies on every line.
        const double cross = (l.xb - l.xa) * (240 - l.ya) - (l.yb - l.ya) * (334.4 - l.xa);
        EXPECT_NEAR(cross / std::hypot(l.xb - l.xa, l.yb - l.ya), 0, 0.02);
    }
    EXPECT_EQ(g[0].xa, g[0].xb); // 0 degrees: the normal along x
    // Six steps of 15 degrees give 90 degrees, so this line is horizontal.
    EXPECT_NEAR(g[6].ya, g[6].yb, 0.01);
    const std::vector<Ellipse> c = ellipses(t);
    ASSERT_EQ(c.size(), 35u); // 0.2 .. 7.0 < 7.07
    // x and y have different units per value (59.2 against 42.24), so each circle is recorded as
    // an ellipse with radii in that ratio.
    EXPECT_NEAR(c[0].rx, 0.2 * 59.2, 0.006);
    EXPECT_NEAR(c.back().rx, 7.0 * 59.2, 0.006);
    EXPECT_NEAR(c.back().ry, 7.0 * 42.24, 0.006);
    for (const Ellipse& e : c) {
        EXPECT_EQ(e.cx, 334.4);
        EXPECT_EQ(e.cy, 240);
    }
}

// With the origin outside the visible area only the circles that cross it
// are drawn: the walk is bounded, so it must not spend itself on the rest.
TEST(PolarGrid, CirclesStartAtTheVisibleArea) {
    // The nearest visible point to the origin is 3 away, at (3, 0), and the farthest sqrt(26)
    // away, at (5, ±1).
    SubplotRecord s = laid_out_subplot(3, 5, -1, 1);
    s.polar = 1;
    s.options = 0x80;
    Painted p;
    const std::vector<Ellipse> c = ellipses(p.grid(&s));
    ASSERT_FALSE(c.empty());
    const double unit = std::fabs(s.scale_x);
    // The first circle is at least 3 units out, and the last one stays inside the farthest corner.
    EXPECT_GE(c.front().rx, 3 * unit - 0.01);
    EXPECT_LT(c.back().rx, std::sqrt(26.0) * unit);
}

// The axes through the origin, and one circle at the largest labelled
// radius: on x [-5, 5], y [-3, 3] the labels go along x, every 1, so 5.
TEST(PolarFrame, AxesAndTheOuterCircle) {
    SubplotRecord s = laid_out_subplot(-5, 5, -3, 3);
    s.polar = 1;
    // 0x42 holds the tick bits of both axes and no grid bit, so the frame draws its own circle.
    s.options = 0x42;
    Painted p;
    const std::string t = p.polar_frame(s);
    const std::vector<Segment> g = segments(t);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].ya, g[0].yb); // y = 0 across
    // The horizontal axis starts at the plot's left edge, 38.4.
    EXPECT_EQ(g[0].xa, 38.4);
    EXPECT_EQ(g[1].xa, 334.4); // x = 0 down
    EXPECT_EQ(g[1].xb, 334.4);
    const std::vector<Ellipse> c = ellipses(t);
    ASSERT_EQ(c.size(), 1u);
    // A radius of 5 units is 5 * 59.2 = 296 across.
    EXPECT_NEAR(c[0].rx, 5 * 59.2, 0.006);

    // Adding 0x80, the y grid bit, leaves the circles to the grid painter, so the frame draws
    // none.
    s.options = 0xc2; // the y grid draws the circles instead
    EXPECT_TRUE(ellipses(p.polar_frame(s)).empty());
    // A subplot that is not polar gets no frame at all.
    s.polar = 0;
    EXPECT_EQ(p.polar_frame(s), "");
}

// A host without draw_ellipse gets the lines of a polar subplot and no
// circle call.
TEST(PolarGrid, HostWithoutEllipsesDrawsNoCircle) {
    SubplotRecord s = laid_out_subplot(-5, 5, -3, 3);
    s.polar = 1;
    Painted p;
    // Removing the ellipse entry from the table makes the host unable to draw circles.
    p.recorder.ops().draw_ellipse = nullptr;
    s.options = 0x84;
    EXPECT_EQ(segments(p.grid(&s)).size(), 12u);
    s.options = 0x42;
    EXPECT_EQ(segments(p.polar_frame(s)).size(), 2u);
    EXPECT_TRUE(ellipses(p.recorder.transcript()).empty());
    // A direct circle request must not record anything either, even though the subplot is polar.
    draw_circle(&s, p.style, &p.recorder.ops(), p.recorder.context(), 0, 0, 1);
    EXPECT_TRUE(ellipses(p.recorder.transcript()).empty());
}

TEST(CustomTickGrid, LinesStrictlyInsideTheVisibleRange) {
    // Only 5 lies strictly inside 0..10; 0 and 10 are on the edges, -1 lies outside, and NaN is
    // never drawn.
    const double positions[] = {0, 5, 10, -1, std::nan("")};
    const struct {
        const char* what;
        int32_t axis;
        uint32_t options;
        uint8_t alt_shown, alt_current;
        std::vector<double> at; // X for x, Y for y
    } cases[] = {
        {"x", 0, 0x4, 0, 0, {334.4}},
        {"x without its grid bit", 0, 0x80, 0, 0, {}},
        {"y", 1, 0x80, 0, 0, {240}},
        {"y on the alternate scale", 1, 0x80, 0, 1, {100, 95, 90, 101}},
        {"alternate axis shown", 1, 0x80, 1, 1, {}},
        {"primary of two", 1, 0x80, 1, 0, {240}},
    };
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
        // The alternate scale maps a value v to 100 - v, so 0, 5, 10 and -1 land at 100, 95, 90
        // and 101.
        s.offset_alt = 100;
        s.scale_alt = -1;
        // Index 3 holds the alternate axis limits; ±200 keeps every finite position inside them.
        s.limit_min[3] = -200;
        s.limit_max[3] = 200;
        s.options = c.options;
        s.alt_axis_shown = c.alt_shown;
        s.alt_current = c.alt_current;
        Painted p;
        // Axis 0 is x and 1 is y; 5 is the number of positions.
        draw_custom_tick_grid(&s, p.style, c.axis, 5, positions, &p.recorder.ops(),
                              p.recorder.context());
        std::vector<double> at;
        for (const Segment& g : segments(p.recorder.transcript()))
            at.push_back(c.axis == 0 ? g.xa : g.ya);
        EXPECT_EQ(at, c.at) << c.what;
    }
}

// A flat interval spans the plot rectangle that way.
TEST(ScaleOverview, FlatIntervalSpansThePlot) {
    const struct {
        const char* what;
        double x[2], y[2];
        const char* points;
    } cases[] = {
        {"x flat", {3, 3}, {2, 4}, "38.4,366.72 630.4,366.72 630.4,282.24 38.4,282.24 38.4,366.72"},
        {"y flat", {2, 4}, {1, 1}, "156.8,28.8 275.2,28.8 275.2,451.2 156.8,451.2 156.8,28.8"},
        {"both",
         {2, 4},
         {2, 4},
         "156.8,366.72 275.2,366.72 275.2,282.24 156.8,282.24 156.8,366.72"},
    };
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
        s.overview_on = 1;
        std::memcpy(s.overview_x, c.x, sizeof c.x);
        std::memcpy(s.overview_y, c.y, sizeof c.y);
        Painted p;
        const PlotStyle& style = kDefaultFigureSettings.styles[kScaleOverviewStyle];
        draw_scale_overview(&s, style, &p.recorder.ops(), p.recorder.context());
        const std::string t = p.recorder.transcript();
        // The rectangle is a closed five-point polyline, compared after the style block.
        EXPECT_EQ(t.substr(t.find('}') + 2), std::string(c.points) + "\n") << c.what;
        // With the overview switched off, the same intervals must draw nothing.
        s.overview_on = 0;
        p.recorder.clear();
        draw_scale_overview(&s, style, &p.recorder.ops(), p.recorder.context());
        EXPECT_EQ(p.recorder.transcript(), "") << c.what;
    }
}

TEST(InfiniteLine, AcrossTheVisibleRangeAndNotOnCurvedAxes) {
    const struct {
        const char* what;
        uint32_t flags;
        // a, b and c describe the line a x + b y = c; a = b = 0 is no line at all.
        double a, b, c;
        const char* points;
    } cases[] = {
        {"x = 5", 0, 1, 0, 5, "334.4,451.2 334.4,28.8"},
        {"y = x", 0, 1, -1, 0, "38.4,451.2 630.4,28.8"},
        {"steep: along y", 0, 2, -1, 0, "38.4,451.2 334.4,28.8"},
        {"logarithmic x", 0x1, 1, 0, 5, nullptr},
        {"decibel y", 0x10, 1, 0, 5, nullptr},
        {"no line", 0, 0, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        SubplotRecord s =
            laid_out_subplot(c.flags & 1 ? 1 : 0, 10, c.flags & 0x10 ? 1 : 0, 10, c.flags);
        Painted p;
        draw_infinite_line(&s, p.style, &p.recorder.ops(), p.recorder.context(), c.a, c.b, c.c);
        const std::string t = p.recorder.transcript();
        if (c.points == nullptr)
            EXPECT_EQ(t, "") << c.what;
        else
            EXPECT_EQ(t.substr(t.find('}') + 2), std::string(c.points) + "\n") << c.what;
    }
}

TEST(LineHelpers, HorizontalVerticalAndCircle) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    Painted p;
    DrawingOps& ops = p.recorder.ops();
    draw_hline(&s, p.style, &ops, p.recorder.context(), 5);
    draw_vline(&s, p.style, &ops, p.recorder.context(), 5);
    draw_circle(&s, p.style, &ops, p.recorder.context(), 5, 5, 1);
    // A NaN centre draws nothing, which leaves one ellipse in the transcript.
    draw_circle(&s, p.style, &ops, p.recorder.context(), std::nan(""), 5, 1);
    const std::vector<Segment> g = segments(p.recorder.transcript());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].xa, 38.4);
    // y = 5 lies halfway up the plot, at 240; x = 5 lies at 334.4.
    EXPECT_EQ(g[0].ya, 240);
    EXPECT_EQ(g[0].xb, 630.4);
    EXPECT_EQ(g[1].xa, 334.4);
    EXPECT_EQ(g[1].ya, 451.2);
    EXPECT_EQ(g[1].yb, 28.8);
    const std::vector<Ellipse> c = ellipses(p.recorder.transcript());
    ASSERT_EQ(c.size(), 1u);
    // A radius of 1 unit is 59.2 across and 42.24 high.
    EXPECT_NEAR(c[0].rx, 59.2, 0.006);
    EXPECT_NEAR(c[0].ry, 42.24, 0.006);
}

} // namespace
