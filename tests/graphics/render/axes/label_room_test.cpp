// Room for the labels: margins fitted to the measured ink of the axes
// painters, through the recording table (tick labels 7.2 units a
// character, axis labels 9.6, lines 19.2 high), and lined up across the
// columns and rows of a grid.
#include "graphics/render/axes/label_room.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/render/drawing/recording_ops.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

constexpr double kBase[6] = {4, 1, 1.5, 1.5, 0, 0};

// The subplot's axes with a y tick format ("" the default one).
struct Measured {
    Measured(SubplotRecord* subplot, const char* y_format)
        : s(subplot), formats{{nullptr, y_format, nullptr},
                              {0, int32_t(std::strlen(y_format)), 0}} {}
    SubplotRecord* s;
    TickFormats formats;
    DrawingRecorder recorder;
};

void measure(void* data, AxisInk* ink) {
    Measured& m = *static_cast<Measured*>(data);
    const FigureSettings& fs = kDefaultFigureSettings;
    draw_axes(m.s, fs.styles[kFrameStyle], &fs.fonts[kTickFont], &fs.fonts[kLabelFont], m.formats,
              nullptr, 0, &m.recorder.ops(), m.recorder.context(), ink);
}

// The ink of the subplot's labels as it is laid out now.
AxisInk ink_of(Measured& m) {
    AxisInk ink;
    measure(&m, &ink);
    return ink;
}

TEST(LabelRoom, MarginsHoldTheLabelsAndNarrowBackToTheSettings) {
    struct Case {
        const char* what;
        const char* y_format;
        const char* y_label;
        double left_before; // the left margin the fit starts from
        bool wider;         // the fit ends wider than the settings
    } cases[] = {
        {"a y tick label wider than the margin", "%.1f C", "", 4, true},
        {"a y label wider than the margin stands above the axis", "", "a long label", 4, false},
        {"labels that fit leave the settings' margins", "", "v", 4, false},
        {"a margin wider than the labels need narrows back", "", "", 20, false},
    };
    for (const Case& k : cases) {
        SubplotRecord s = laid_out_subplot(0, 10, 4, 18);
        subplot_set_labels(&s, "day", -1, k.y_label, -1, "", 0);
        subplot_set_margins(&s, k.left_before, 1, 1.5, 1.5, 0, 0);
        Measured m(&s, k.y_format);
        fit_label_room(&s, kBase, measure, &m);
        const AxisInk ink = ink_of(m);
        InkExtent all = ink.ticks;
        all.add(ink.names);
        ASSERT_FALSE(all.empty()) << k.what;
        // A quarter of a label character from every edge.
        EXPECT_GE(all.x0, 2.4 - 1e-9) << k.what;
        EXPECT_LE(all.x1, 640 - 2.4 + 1e-9) << k.what;
        EXPECT_GE(all.y0, 1.92 - 1e-9) << k.what;
        EXPECT_LE(all.y1, 480 - 1.92 + 1e-9) << k.what;
        EXPECT_EQ(s.margin_left > 4 + 1e-9, k.wider) << k.what << " " << s.margin_left;
        EXPECT_GE(s.margin_right, 1) << k.what;
        EXPECT_GE(s.margin_bottom, 1.5) << k.what;
    }
}

// However wide the labels, the plot keeps 30% of the subplot's width: in a
// subplot 200 wide, y labels of 20 characters (144 units) are cut.
TEST(LabelRoom, ThePlotKeepsItsShare) {
    SubplotRecord s = laid_out_subplot(0, 10, 4, 18);
    scale_set_rect(&s, 0, 200, 0, 480);
    const char* wide = "%.1f degrees Celsius";
    Measured m(&s, wide);
    fit_label_room(&s, kBase, measure, &m);
    EXPECT_EQ(s.layout_flags, 0u);
    EXPECT_NEAR(s.plot_rect[1] - s.plot_rect[0], 0.3 * 200, 1e-6);
}

// Subplots of one column share their left and right margins, those of a
// row their top and bottom ones; a subplot elsewhere keeps its own.
TEST(LabelRoom, ColumnsAndRowsLineUp) {
    SubplotRecord grid[3];
    const double outer[3][4] = {{0, 320, 0, 240}, {0, 320, 240, 480}, {320, 640, 0, 240}};
    const double left[3] = {4, 7, 5};
    const double top[3] = {1.5, 1.5, 2.5};
    for (int i = 0; i < 3; ++i) {
        grid[i] = laid_out_subplot(0, 1, 0, 1);
        scale_set_rect(&grid[i], outer[i][0], outer[i][1], outer[i][2], outer[i][3]);
        subplot_set_margins(&grid[i], left[i], 1, top[i], 1.5, 0, 0);
    }
    align_label_room(grid, 3);
    EXPECT_DOUBLE_EQ(grid[0].margin_left, 7); // its column's widest
    EXPECT_DOUBLE_EQ(grid[1].margin_left, 7);
    EXPECT_DOUBLE_EQ(grid[0].plot_rect[0], grid[1].plot_rect[0]);
    EXPECT_DOUBLE_EQ(grid[2].margin_left, 5);  // a column of its own
    EXPECT_DOUBLE_EQ(grid[0].margin_top, 2.5); // its row's highest
    EXPECT_DOUBLE_EQ(grid[0].plot_rect[2], grid[2].plot_rect[2]);
    EXPECT_DOUBLE_EQ(grid[1].margin_top, 1.5); // a row of its own
}

} // namespace
