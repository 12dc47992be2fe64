// Text boxes and tab stops through the renderer and the recording table,
// whose fixed metrics give the control font (12 points by default) an "M"
// 19.2 high: em 1.92, bitmap divisor 2, text lines 22 high (ascent and
// descent 11) and labels 1 unit right of their column. Also the column
// positions, the stack's start and scrolling, the control metrics and the
// label painter on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/controls/control_painters.h"
#include "graphics/render/controls/control_rows.h"
#include "graphics/render/controls/control_theme.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/input/hit_testing.h"
#include "graphics/render/renderer.h"
#include "tests/graphics/capture_ops.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

struct List {
    std::vector<double> d;
    List& record(int32_t opcode, const std::vector<double>& payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
    List& start() { return record(kOpSubplotStart, {0}); }
    // The numbers, then the text 8 bytes a double.
    List& text(int32_t opcode, std::vector<double> numbers, const std::string& text) {
        const size_t at = numbers.size();
        numbers.resize(at + (text.size() + 7) / 8, 0.0);
        std::memcpy(numbers.data() + at, text.data(), text.size());
        return record(opcode, numbers);
    }
    List& text_box(const std::string& s) { return text(kOpTextBox, {double(s.size())}, s); }
    // A tabs record: T, T stops (preset to `preset`), the text length, the text.
    List& tabs(int32_t count, const std::string& s, double preset = 0) {
        std::vector<double> numbers(size_t(count) + 1, preset);
        numbers[0] = count;
        numbers.push_back(double(s.size()));
        return text(kOpTabs, numbers, s);
    }
};

class ControlRowsTest : public ::testing::Test {
protected:
    void SetUp() override { scratch.assign(64, 0.0); }

    // A subplot of controls only, 200 units wide, its plot rectangle from
    // y = top to y = bottom; its stack has never scrolled.
    void controls_only(double top, double bottom) {
        s.scale_valid = 0;
        s.limit_state[1] = 0;
        s.offset_y = 55;
        s.plot_rect[0] = 0;
        s.plot_rect[1] = 200;
        s.plot_rect[2] = top;
        s.plot_rect[3] = bottom;
    }

    std::string render(List& list) {
        rec.clear();
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = int32_t(scratch.size());
        in.subplot = &s;
        in.settings = &settings;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        int32_t position = 0;
        int status = -1;
        render_display_list(in, &position, &status);
        EXPECT_EQ(status, 0);
        return rec.transcript();
    }

    // The record loop's lines: after the control band, up to its unclip.
    std::string rows(List& list) {
        const std::string all = render(list);
        const size_t band = all.find("polyline");
        const size_t from = all.find('\n', band) + 1;
        const size_t to = all.find("unclip\n");
        if (band == std::string::npos || to == std::string::npos) return "?" + all;
        return all.substr(from, to - from);
    }

    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    FigureSettings settings = kDefaultFigureSettings;
    DrawingRecorder rec;
    std::vector<double> scratch;
};

const std::string kLabelFont = "font - 0 64 #000000ff\n";
const std::string kFigureFont = "font - 0 64 -\n";

// Without tab stops the columns share the width out, also when each is
// narrower than 80 units (80 each would put the third past 200).
TEST(ColumnX, EqualOrTabStopColumns) {
    const double one[] = {30};
    const double three[] = {20, 50, 90};
    const struct {
        const char* what;
        int32_t columns, k;
        double left, right;
        int32_t stop_count;
        const double* stops;
        double x;
    } cases[] = {
        {"200 units: a third each, though under 80", 3, 0, 0, 200, 0, nullptr, 0},
        {"", 3, 1, 0, 200, 0, nullptr, 200.0 / 3},
        {"", 3, 2, 0, 200, 0, nullptr, 400.0 / 3},
        {"300 units: a third each", 3, 0, 0, 300, 0, nullptr, 0},
        {"", 3, 1, 0, 300, 0, nullptr, 100},
        {"", 3, 2, 0, 300, 0, nullptr, 200},
        {"right < left, narrow", 3, 2, 200, 0, 0, nullptr, 200.0 / 3},
        {"right < left, wide", 3, 1, 300, 0, 0, nullptr, 200},
        {"T = 1: equal steps", 5, 3, 10, 300, 1, one, 100},
        {"T = 3, k = 0", 5, 0, 10, 300, 3, three, 10},
        {"T = 3, k = 1", 5, 1, 10, 300, 3, three, 30},
        {"T = 3, k = 3", 5, 3, 10, 300, 3, three, 100},
        {"beyond the last stop", 5, 5, 10, 300, 3, three, 10 + 90 + 2 * 40},
        {"stops, right < left", 5, 2, 300, 10, 3, three, 250},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(column_x(c.columns, c.k, c.left, c.right, c.stop_count, c.stops), c.x)
            << c.what << " k " << c.k;
}

TEST(ControlStackStart, CentresAndScrollsOnlyWithoutAPlot) {
    SubplotRecord s{};
    const auto fresh = [&](double y0, double y1) {
        std::memset(&s, 0, sizeof s);
        s.plot_rect[0] = 10;
        s.plot_rect[1] = 110;
        s.plot_rect[2] = y0;
        s.plot_rect[3] = y1;
        s.limit_state[0] = s.limit_state[1] = 1;
        s.offset_x = s.offset_y = 7;
    };
    // Fits: centred, the state cleared.
    fresh(0, 100);
    EXPECT_DOUBLE_EQ(control_stack_start(false, 40, &s, false), 30);
    EXPECT_EQ(s.limit_state[1], 0);
    // 100 too tall: scrolls from the top edge by the offset, kept in range.
    fresh(0, 100);
    s.limit_state[1] = 0;
    EXPECT_DOUBLE_EQ(control_stack_start(false, 200, &s, false), 0);
    EXPECT_EQ(s.limit_state[1], 2);
    EXPECT_DOUBLE_EQ(s.limit_max[1], 100);
    s.offset_y = 30;
    EXPECT_DOUBLE_EQ(control_stack_start(false, 200, &s, false), -30);
    s.offset_y = 150;
    EXPECT_DOUBLE_EQ(control_stack_start(false, 200, &s, false), -100);
    EXPECT_DOUBLE_EQ(s.offset_y, 100);
    // y growing upward: the top edge is y0 = 100 and rows go down from it.
    fresh(100, 0);
    s.offset_y = 30;
    s.limit_state[1] = 2;
    EXPECT_DOUBLE_EQ(control_stack_start(false, 200, &s, false), 130);
    EXPECT_DOUBLE_EQ(s.limit_max[1], 100);
    // Vertical controls stack along x.
    fresh(0, 100);
    s.limit_state[0] = 0;
    EXPECT_DOUBLE_EQ(control_stack_start(false, 300, &s, true), 10);
    EXPECT_EQ(s.limit_state[0], 2);
    EXPECT_DOUBLE_EQ(s.limit_max[0], 200);
    EXPECT_DOUBLE_EQ(s.offset_x, 0);
    // At the top edge when fixed, whatever the height.
    fresh(0, 100);
    EXPECT_DOUBLE_EQ(control_stack_start(true, 500, &s, false), 0);
    EXPECT_DOUBLE_EQ(control_stack_start(true, 500, &s, true), 10);

    // A plotted subplot: centred, every field as it was.
    for (const double height : {40.0, 500.0}) {
        fresh(0, 100);
        s.scale_valid = 1;
        s.limit_state[1] = 3;
        const SubplotRecord before = s;
        EXPECT_DOUBLE_EQ(control_stack_start(false, height, &s, false), 50 - height / 2);
        EXPECT_DOUBLE_EQ(control_stack_start(false, height, &s, true), 60 - height / 2);
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0) << height;
    }
}

TEST(ControlTheme, BitmapScaleAndTextLineMetrics) {
    DrawingRecorder rec;
    const struct {
        double em;
        bool query;
        int32_t divisor;
    } scales[] = {{1.6, true, 2}, {2.0, true, 1}, {0.5, true, 4}, {3.0, false, 1}, {0.4, false, 4}};
    for (const auto& c : scales) {
        DrawingOps ops = rec.ops();
        if (!c.query) ops.query_scale = nullptr;
        EXPECT_EQ(control_bitmap_scale(&ops, rec.context(), c.em).divisor, c.divisor) << c.em;
    }
    // A host that answers a zero pixel counts as one unit a pixel.
    DrawingOps zero = rec.ops();
    zero.query_scale = [](double* sx, double* sy, void*) { *sx = *sy = 0; };
    const ControlScale z = control_bitmap_scale(&zero, nullptr, 1.0);
    EXPECT_EQ(z.divisor, 2);
    EXPECT_EQ(z.sx, 1.0);

    // A text line: the width term 4 div d, ascent and descent h div 2 +
    // 4 div d, with h the truncated line height.
    const struct {
        int32_t divisor;
        double width, ascent;
    } lines[] = {{1, 4, 10}, {2, 2, 8}, {4, 1, 7}};
    for (const auto& c : lines) {
        const RowMetrics m =
            compute_control_metrics(12.9, {1, 1, c.divisor}, 1.0, true).row[kTextLineRow];
        EXPECT_EQ(m.width, c.width) << c.divisor;
        EXPECT_EQ(m.ascent, c.ascent) << c.divisor;
        EXPECT_EQ(m.descent, c.ascent) << c.divisor;
    }
}

TEST(DrawControlLabel, ThemeFillsWhatTheFontLeavesOpen) {
    DrawingRecorder rec;
    FontSpec times{};
    std::strcpy(times.name, "Times");
    times.size = 14;
    times.color = 0xffff0000u;
    FontSpec open{};
    open.style = 0x20 | 0x40 | 1;
    open.color = 0xffff0000u;
    const ColorWord red = 0xff0000ffu;
    const struct {
        const char* what;
        const FontSpec& font;
        int32_t style;
        const ColorWord* colour;
        int32_t divisor;
        const char* drawn;
    } cases[] = {
        {"own font, caller's colour", times, 0, &red, 2,
         "font \"Times\" 14 0 #0000ffff\ntext 11 20 1 #ff0000ff \"ab\"\n"},
        {"no colour given", times, 1, nullptr, 1,
         "font \"Times\" 14 0 #0000ffff\ntext 12 20 1 - \"ab\"\n"},
        {"font record without colour: black", times, 0x40, &red, 4,
         "font \"Times\" 14 0 #0000ffff\ntext 10 20 1 #000000ff \"ab\"\n"},
        {"theme style, size and colour", open, 0, &red, 2,
         "font - 0 0 #000000ff\ntext 11 20 1 #ff0000ff \"ab\"\n"},
    };
    for (const auto& c : cases) {
        rec.clear();
        draw_control_label(&rec.ops(), rec.context(), {1, 1, c.divisor}, "ab", 2, c.font, c.style,
                           c.colour, 10, 20);
        EXPECT_EQ(rec.transcript(), c.drawn) << c.what;
    }
}

// Lines one row each, cells at the columns, in the control font with the
// colour of the font record around the box; the figure font after it.
// Three columns share the 200 units out even though each is narrower than
// 80: columns of 80 would put the third past the right edge.
TEST_F(ControlRowsTest, TextBoxCellsInColumnsAndRows) {
    controls_only(0, 110);
    List list;
    list.start().text(kOpFont, {0, 0, double(0xff0000ffu)}, "");
    list.text_box("a\tb\tc\nd\n").record(kOpFontEnd, {});
    const std::string red = "#ff0000ff";
    // Two lines of 22 centred in 110: from 33, centre lines 44 and 66.
    EXPECT_EQ(rows(list), "font - 0 0 " + red + "\n" + kLabelFont + "text 1 44 1 " + red +
                              " \"a\"\n" + kLabelFont + "text 67.67 44 1 " + red + " \"b\"\n" +
                              kLabelFont + "text 134.33 44 1 " + red + " \"c\"\n" + kLabelFont +
                              "text 1 66 1 " + red + " \"d\"\n" + kFigureFont + kFigureFont);
}

// The stack of several boxes: each starts where the one before ended;
// the widest line sets the columns of all; empty cells draw nothing.
TEST_F(ControlRowsTest, BoxesStackAndShareTheirColumns) {
    controls_only(0, 66);
    List list;
    list.start().text_box("a").text_box("\t\tb\n\tc");
    const std::string drawn = rows(list);
    // 3 lines of 22 fill 66: from 0; 3 columns share the 200 units.
    EXPECT_EQ(drawn, kLabelFont + "text 1 11 1 #000000ff \"a\"\n" + kFigureFont + kLabelFont +
                         "text 134.33 33 1 #000000ff \"b\"\n" + kLabelFont +
                         "text 67.67 55 1 #000000ff \"c\"\n" + kFigureFont);
}

TEST_F(ControlRowsTest, YUpHostStacksDownward) {
    controls_only(110, 0);
    rec.ops().y_axis_up = 1;
    List list;
    list.start().text_box("a\nb");
    EXPECT_EQ(rows(list), kLabelFont + "text 1 66 1 #000000ff \"a\"\n" + kLabelFont +
                              "text 1 44 1 #000000ff \"b\"\n" + kFigureFont);
}

// A stack 100 units taller than its 120-unit rectangle scrolls: state 2,
// limit_max 100, "..." below while rows are hidden there, and above too
// once scrolled by 30.
TEST_F(ControlRowsTest, TallStackScrollsWithOverflowMarks) {
    controls_only(20, 140);
    List list;
    list.start().text_box("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    const std::string above = "text 200 10 2 - \"...\"\n";
    const std::string below = "text 200 140 6 - \"...\"\n";

    std::string drawn = render(list);
    EXPECT_EQ(s.limit_state[1], 2);
    EXPECT_DOUBLE_EQ(s.limit_max[1], 100);
    EXPECT_DOUBLE_EQ(s.offset_y, 0);
    EXPECT_NE(drawn.find("text 1 31 1 #000000ff \"1\"\n"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(above), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(below), std::string::npos) << drawn;

    s.offset_y = 30;
    drawn = render(list);
    EXPECT_DOUBLE_EQ(s.offset_y, 30);
    EXPECT_NE(drawn.find("text 1 1 1 #000000ff \"1\"\n"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(above), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(below), std::string::npos) << drawn;

    // Scrolled to the end: nothing hidden below.
    s.offset_y = 100;
    drawn = render(list);
    EXPECT_NE(drawn.find(above), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(below), std::string::npos) << drawn;

    // A stack that fits: no scrolling, no marks.
    List short_list;
    short_list.start().text_box("1");
    drawn = render(short_list);
    EXPECT_EQ(s.limit_state[1], 0);
    EXPECT_EQ(drawn.find("..."), std::string::npos) << drawn;
}

// text('note') in a zoomed plot: the box is centred over the plot, and the
// limits, their states and the mapping are the same after the paint.
TEST_F(ControlRowsTest, ZoomedPlotKeepsLimitsAndMapping) {
    scale_set_limits(&s, 2, 4, 3, 5);
    s.limit_state[0] = s.limit_state[1] = 3;
    s.options |= 0x80000;
    for (const int32_t lines : {1, 30}) {
        std::string text = "note";
        for (int32_t k = 1; k < lines; ++k)
            text += "\nnote";
        List list;
        list.start().text_box(text);
        const SubplotRecord before = s;
        const std::string drawn = render(list);
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0) << lines;
        // Centred on 240 between 28.8 and 451.2.
        const double first = 240 - 11.0 * lines + 11;
        EXPECT_NE(drawn.find("text 39.4 " + transcript_number(first) + " 1 "), std::string::npos)
            << drawn;
        EXPECT_EQ(drawn.find("..."), std::string::npos) << drawn;
    }
}

TEST_F(ControlRowsTest, VerticalControlsLeaveTextBoxesOut) {
    controls_only(0, 110);
    List list;
    list.start().text_box("a").record(kOpVertControls, {1});
    const std::string drawn = render(list);
    EXPECT_EQ(drawn.find("\"a\""), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("polyline"), std::string::npos) << drawn; // no stack, no band
}

// With a control font of 12.5 points a character measures 10 units and
// "M" 20 (em 2): fields 20 and 40 wide become the stops 20 and 60; a field
// that starts with a backspace takes 30 em more than the rest of it.
TEST_F(ControlRowsTest, TabStopsMeasuredAndWrittenBack) {
    controls_only(0, 110);
    settings.fonts[kControlFont].size = 12.5;
    const struct {
        const char* what;
        int32_t count;
        std::string text;
        bool measure;
        std::vector<double> stops;
    } cases[] = {
        {"measured", 2, "xx\txxxx\t", true, {20, 60}},
        {"backspace field", 3, "xx\txxxx\t\bxx", true, {20, 60, 60 + 60 + 20}},
        {"10 per character, the backspace one of them", 3, "xx\txxxx\t\bxx", false, {20, 60, 90}},
        {"characters, not bytes", 1, "\xc3\xa9\xe4\xb8\xad", false, {20}},
        {"fields beyond T stay out", 1, "xx\txxxx", true, {20}},
        {"stops beyond the fields keep their values", 3, "xx\t", true, {20, 7, 7}},
        {"an empty text is one empty field", 1, "", true, {0}},
    };
    for (const auto& c : cases) {
        rec.ops() = DrawingRecorder().ops();
        if (!c.measure) rec.ops().measure_text = nullptr;
        List list;
        list.start().tabs(c.count, c.text, 7);
        const int32_t at =
            int32_t(list.d.size()) - (kRecordHeader + c.count + 2 + int32_t(c.text.size() + 7) / 8);
        const std::vector<double> before = list.d;
        render(list);
        std::vector<double> expected = before;
        for (size_t k = 0; k < c.stops.size(); ++k)
            expected[size_t(at) + kRecordHeader + 1 + k] = c.stops[k];
        EXPECT_EQ(list.d, expected) << c.what;
    }
}

// The rows after a tabs record take its stops as their columns, the last
// step repeated beyond them.
TEST_F(ControlRowsTest, TextBoxCellsFollowTheTabStops) {
    // em 2: divisor 1, text lines 28 high, labels 2 right of their column.
    controls_only(0, 28);
    settings.fonts[kControlFont].size = 12.5;
    List list;
    list.start().tabs(2, "xx\txxxx\t").text_box("a\tb\tc\td");
    const std::string drawn = rows(list);
    const std::string font = "font - 12.5 64 #000000ff\n";
    EXPECT_EQ(drawn, font + "measure \"xx\"\nmeasure \"xxxx\"\n" + kFigureFont + font +
                         "text 2 14 1 #000000ff \"a\"\n" + font + "text 22 14 1 #000000ff \"b\"\n" +
                         font + "text 62 14 1 #000000ff \"c\"\n" + font +
                         "text 102 14 1 #000000ff \"d\"\n" + kFigureFont);
}

// Records whose text length or tab count runs past their n draw and write
// nothing, and add nothing to the stack.
TEST_F(ControlRowsTest, RecordsPromisingMoreThanTheyHoldAreSkipped) {
    controls_only(0, 110);
    List list;
    list.start();
    list.record(kOpTextBox, {17, 0, 0});        // 17 bytes in 16
    list.record(kOpTextBox, {-1, 0});           // no length
    list.record(kOpTabs, {5, 0, 0});            // 5 stops in 2
    list.record(kOpTabs, {1, 0, 9, 0});         // 9 bytes in 8
    list.record(kOpTabs, {2147483647.0, 0, 0}); // a count that would wrap
    const std::vector<double> before = list.d;
    const std::string drawn = render(list);
    EXPECT_EQ(list.d, before);
    EXPECT_EQ(drawn.find("text"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("polyline"), std::string::npos) << drawn;

    // The box that fits exactly is drawn, in equal columns: no stops.
    list.text_box("12345678\tx");
    EXPECT_NE(rows(list).find("text 101 55 1 #000000ff \"x\"\n"), std::string::npos);
}

// Under the mathematical-text option cells are typeset in the control
// font at their column's x, without the label's offset.
TEST_F(ControlRowsTest, MathOptionTypesetsCells) {
    controls_only(0, 22);
    s.options |= kOptionMathText;
    scratch.assign(1 << 16, 0.0); // the typesetting's work area
    List list;
    list.start().text_box("a\tb");
    const std::string drawn = rows(list);
    EXPECT_NE(drawn.find("text 0 "), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("text 100 "), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("text 1 "), std::string::npos) << drawn;
}

// Control rows on the capturing table: em 1, bitmap divisor 2, text lines
// 14 high; a subplot of controls only, 200 wide, from y = 0 to 100.
class WidgetRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.scale_valid = 0;
        s.limit_state[1] = 0;
        s.plot_rect[0] = 0;
        s.plot_rect[1] = 200;
        s.plot_rect[2] = 0;
        s.plot_rect[3] = 100;
        s.tick_char_width = 7;
    }
    int render(List& list, EditState edit = {-1, 0, 0, 0}) {
        host.clear();
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = int32_t(scratch.size());
        in.subplot = &s;
        in.settings = &settings;
        in.edit = edit;
        in.ops = &host.ops();
        in.context = host.context();
        int32_t position = 0;
        int status = -1;
        render_display_list(in, &position, &status);
        return status;
    }
    // The payload of the record at list position `at`.
    static const double* payload(const List& list, size_t at) { return &list.d[at + 4]; }

    static List& slider(List& l, int32_t opcode, double column, double low, double high,
                        std::vector<double> values, const std::string& label = "") {
        std::vector<double> p = {low, high, column, 0, 0, 0, 0, double(values.size())};
        p.insert(p.end(), values.begin(), values.end());
        p.insert(p.end(), values.size(), 1.0);
        p.push_back(double(label.size()));
        return l.text(opcode, p, label);
    }
    static List& buttons(List& l, int32_t opcode, double value, double pressed,
                         const std::string& text) {
        return l.text(opcode, {value, pressed, 0, 0, 0, 0, double(text.size())}, text);
    }
    static List& popup(List& l, double selected, double open, const std::string& label,
                       const std::string& items) {
        std::vector<double> p = {selected, open, 3, double(label.size()), double(items.size())};
        p.insert(p.end(), 8, 0.0);
        p.push_back(1);
        return l.text(kOpPopupMenu, p, label + items);
    }
    static List& field(List& l, double column, const std::string& label, const std::string& text) {
        std::string bytes = label + '\0' + text;
        bytes.resize(label.size() + 18, '\0');
        return l.text(kOpTextField, {0, 0, 0, 0, column, 1.5, 1, 10, double(bytes.size())}, bytes);
    }
    std::vector<const CapturedText*> texts(const std::string& t) const {
        std::vector<const CapturedText*> found;
        for (const CapturedText& c : host.texts)
            if (c.text == t) found.push_back(&c);
        return found;
    }

    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    FigureSettings settings = kDefaultFigureSettings;
    CaptureOps host;
    std::vector<double> scratch = std::vector<double>(1 << 14);
};

TEST_F(WidgetRowsTest, SliderWithLabelColumnOneSharesTheRowBeforeIt) {
    List l;
    l.start();
    const size_t first = l.d.size();
    slider(l, kOpSlider, -1, 0, 1, {0.5}, "a");
    const size_t second = l.d.size();
    slider(l, kOpSlider, 1, 0, 1, {0.5}, "b");
    ASSERT_EQ(render(l), 0);
    const double *a = payload(l, first), *b = payload(l, second);
    // One row of 22 centred on 50; three columns share the 200 units.
    const double w = 200.0 / 3;
    EXPECT_DOUBLE_EQ(a[5], 50);
    EXPECT_DOUBLE_EQ(b[5], 50);
    EXPECT_DOUBLE_EQ(a[3], w + 6);
    EXPECT_DOUBLE_EQ(a[4], w + 6 + (200 - w) - 12);
    EXPECT_DOUBLE_EQ(b[3], 2 * w + 6);
    EXPECT_DOUBLE_EQ(b[4], 2 * w + 6 + w - 12);
    EXPECT_DOUBLE_EQ(a[6], 11);
    // The second label in column 1, the first at the left edge.
    ASSERT_EQ(texts("b").size(), 1u);
    EXPECT_DOUBLE_EQ(texts("b")[0]->x, w + 1);
    EXPECT_DOUBLE_EQ(texts("a")[0]->x, 0 + 1);
}

// A label wider than its column (11 characters of 10 units in a column of
// 100) would run under the track: the track starts 4 units (8 bitmap
// pixels at divisor 2) after the label's end and keeps its end.
TEST_F(WidgetRowsTest, WideLabelKeepsClearOfItsTrack) {
    List l;
    l.start();
    const size_t at = l.d.size();
    slider(l, kOpSlider, -1, 0, 1, {0.5}, "frequency!!");
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    const double label_end = 1 + 110;
    EXPECT_DOUBLE_EQ(p[3], label_end + 4 + 6);
    EXPECT_DOUBLE_EQ(p[4], 100 + 6 + 100 - 12);
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_DOUBLE_EQ(host.images[0].x, label_end + 4 + 1);
}

TEST_F(WidgetRowsTest, LogSliderPlacesTenMidTrack) {
    host.ops().draw_rgb_image = nullptr;
    List l;
    l.start();
    const size_t at = l.d.size();
    slider(l, kOpLogSlider, -1, 1, 100, {10});
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    const double length = p[4] - p[3];
    EXPECT_DOUBLE_EQ(length, 100 - 12);
    // The track from column 1 (x 100), its thumb 5 em in plus half of it.
    bool thumb = false;
    for (const CapturedLine& line : host.lines)
        if (line.x.size() == 2 && line.x[0] == line.x[1]) {
            EXPECT_DOUBLE_EQ(line.x[0], 100 + 5 + length / 2);
            thumb = true;
        }
    EXPECT_TRUE(thumb);
}

TEST_F(WidgetRowsTest, DraggedSliderUsesTheRangeItTook) {
    host.ops().draw_rgb_image = nullptr;
    List l;
    l.start();
    const size_t at = l.d.size();
    slider(l, kOpSlider, -1, 0, 1, {5});
    l.d[at + 1] = 7; // id 7, index 1
    l.d[at + 2] = 1;
    s.limit_state[0] = 0x40;
    s.hit_control_id = 7;
    s.hit_control_index = 1;
    s.hit_control_min = 0;
    s.hit_control_max = 10;
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    bool thumb = false;
    for (const CapturedLine& line : host.lines)
        if (line.x.size() == 2 && line.x[0] == line.x[1]) {
            EXPECT_DOUBLE_EQ(line.x[0], 100 + 5 + (p[4] - p[3]) / 2);
            thumb = true;
        }
    EXPECT_TRUE(thumb);
}

TEST_F(WidgetRowsTest, PopupIsItsWidestItemPlusItsWidthTerm) {
    List l;
    l.start();
    const size_t at = l.d.size();
    popup(l, 2, -1, "mode", std::string("aaa\0aaaaa\0aaaa\0", 15));
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    // Two columns of 100; the row 25 high centred on 50.
    EXPECT_DOUBLE_EQ(p[5], 100);
    EXPECT_DOUBLE_EQ(p[6], 100 + 50 + 30);
    EXPECT_DOUBLE_EQ(p[7], 37.5);
    EXPECT_DOUBLE_EQ(p[8], 62.5);
    EXPECT_DOUBLE_EQ(p[9], 0); // closed: no list
    EXPECT_EQ(texts("aaaaa").size(), 1u);
    EXPECT_EQ(texts("mode").size(), 1u);
    // Without measure_text the items count characters of tick_char_width.
    host.ops().measure_text = nullptr;
    ASSERT_EQ(render(l), 0);
    EXPECT_DOUBLE_EQ(p[6] - p[5], 5 * 7 + 30);
}

TEST_F(WidgetRowsTest, OpenPopupListIsDrawnLastAndWrittenBack) {
    List l;
    l.start();
    const size_t at = l.d.size();
    popup(l, 2, 1, "", std::string("a\0bb\0c\0", 7));
    l.text_box("after");
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    // Item 1 on the row (its centre line), item 0 highlighted.
    const double y = (p[7] + p[8]) / 2;
    EXPECT_DOUBLE_EQ(p[9], p[5] + 10);
    EXPECT_DOUBLE_EQ(p[10], p[5] + 10 + 20 + 4);
    EXPECT_DOUBLE_EQ(p[11], y - (10 + 2 + 5 + 1));
    EXPECT_DOUBLE_EQ(p[12], y + (5 + 1 + 10 + 2));
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts.back().text, "c"); // the list over the text box
    ASSERT_EQ(texts("a").size(), 1u);
    EXPECT_EQ(texts("a")[0]->colour, 0xffffffffu);
}

TEST_F(WidgetRowsTest, TextFieldColumnSpanAndRowEdges) {
    List l;
    l.start();
    const size_t at = l.d.size();
    field(l, 0, "x", "1.50");
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    EXPECT_DOUBLE_EQ(p[0], 100);
    EXPECT_DOUBLE_EQ(p[1], 200);
    EXPECT_DOUBLE_EQ(p[2], 40);
    EXPECT_DOUBLE_EQ(p[3], 60);
    ASSERT_EQ(texts("1.50").size(), 1u);
    // Right-aligned in the span less the width term, 14 pixels in.
    EXPECT_DOUBLE_EQ(texts("1.50")[0]->x, 100 + 7 + 100 - 14);
    // A second field in column 2 continues the row.
    const size_t next = l.d.size();
    field(l, 2, "y", "2.00");
    ASSERT_EQ(render(l), 0);
    EXPECT_DOUBLE_EQ(payload(l, next)[2], payload(l, at)[2]);
    // Write-back also without draw_text.
    host.ops().draw_text = nullptr;
    std::fill(l.d.begin() + long(at) + 4, l.d.begin() + long(at) + 8, 0.0);
    ASSERT_EQ(render(l), 0);
    EXPECT_GT(payload(l, at)[1], 0);
    EXPECT_GT(payload(l, at)[3], payload(l, at)[2]);
}

TEST_F(WidgetRowsTest, EditedFieldShowsCaretAndClippedSelection) {
    host.ops().draw_rgb_image = nullptr;
    List l;
    l.start();
    const size_t at = l.d.size();
    field(l, 0, "x", "1.50");
    // Selection from 2 to past the end: "50", the last 20 of 80 units.
    ASSERT_EQ(render(l, {0, int32_t(at), 2, 99}), 0);
    bool band = false;
    for (const CapturedLine& line : host.lines)
        if ((line.style.flags & kStyleFill) && line.style.fill_color == 0xff00ffffu) {
            band = true;
            EXPECT_DOUBLE_EQ(line.x[0], 110 + 60);
            EXPECT_DOUBLE_EQ(line.x[1], 110 + 80);
        }
    EXPECT_TRUE(band);
    ASSERT_EQ(render(l, {0, int32_t(at), 2, 2}), 0);
    int carets = 0;
    for (const CapturedLine& line : host.lines)
        if (line.x.size() == 2 && line.x[0] == line.x[1]) {
            EXPECT_DOUBLE_EQ(line.x[0], 110 + 60);
            ++carets;
        }
    EXPECT_EQ(carets, 1);
    // Another record being edited: no caret here.
    ASSERT_EQ(render(l, {0, int32_t(at) + 1, 2, 2}), 0);
    for (const CapturedLine& line : host.lines)
        EXPECT_FALSE(line.x.size() == 2 && line.x[0] == line.x[1]);
}

TEST_F(WidgetRowsTest, ButtonRowStatesAndWriteBack) {
    host.ops().draw_rgb_image = nullptr;
    List l;
    l.start();
    const size_t at = l.d.size();
    // Boxes 1 and 3 checked, box 2 held by the mouse.
    buttons(l, kOpCheckBox, 5, 2, "row\tA\tB\tC");
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    EXPECT_DOUBLE_EQ(p[2], 4);
    EXPECT_DOUBLE_EQ(p[3], 39);
    EXPECT_DOUBLE_EQ(p[4], 61);
    // Squares at columns 50, 100, 150 (four share the 200 units); the
    // first and third crossed, the second thick.
    int squares = 0, diagonals = 0, thick = 0;
    for (const CapturedLine& line : host.lines) {
        if (line.x.size() == 5 && line.x[0] != 0) {
            ++squares;
            thick += (line.style.flags & kStyleThick) != 0;
        }
        diagonals += line.x.size() == 2;
    }
    EXPECT_EQ(squares, 3);
    EXPECT_EQ(diagonals, 4);
    EXPECT_EQ(thick, 1);
    ASSERT_EQ(texts("B").size(), 1u);
    EXPECT_DOUBLE_EQ(texts("B")[0]->x, 100 + 22 + 1);
    EXPECT_EQ(texts("row").size(), 1u);
}

TEST_F(WidgetRowsTest, VerticalSliderRunsAlongY) {
    List l;
    l.start();
    l.record(kOpVertControls, {1});
    const size_t at = l.d.size();
    slider(l, kOpSlider, -1, 0, 1, {0.5});
    buttons(l, kOpPushButton, 0, 0, "\tOK"); // left out with vertical controls
    ASSERT_EQ(render(l), 0);
    const double* p = payload(l, at);
    // Columns along y from 0 to 100: two share it, column 1 at 50; the
    // row across x, 22 wide, centred in the 200 units.
    EXPECT_DOUBLE_EQ(p[3], 56);
    EXPECT_DOUBLE_EQ(p[4], 56 + 50 - 12);
    EXPECT_DOUBLE_EQ(p[5], 89 + 11);
    EXPECT_DOUBLE_EQ(p[6], 11);
    EXPECT_TRUE(texts("OK").empty());
}

TEST_F(WidgetRowsTest, WidgetWithoutRoomAsksForMore) {
    List l;
    l.start();
    buttons(l, kOpCheckBox, 1, 0, "\tA");
    scratch.assign(64, 0.0); // 512 bytes; the box needs 3 x 14 x 14
    EXPECT_EQ(render(l), kPlotOverflow);
    scratch.assign(74, 0.0);
    EXPECT_EQ(render(l), 0);
}

// A restored list may hold any double in a control's number fields: every
// kind draws (with and without the theme's images, in rows and, for
// sliders, along y) and is hit-tested without a fault. The sanitizers
// stop the test at one.
TEST_F(WidgetRowsTest, AnyNumberInAFieldDrawsAndHitTests) {
    const double numbers[] = {-INFINITY, NAN, -2147483648.0, -1, 0, 2147483647.0, INFINITY};
    struct Control {
        const char* what;
        std::vector<int32_t> fields; // payload positions
        bool vertical;
        List (*make)();
    };
    const Control controls[] = {
        {"slider",
         {0, 1, 2, 3, 4, 5, 6, 8, 9},
         false,
         [] {
             List l;
             slider(l.start(), kOpSlider, -1, 0, 1, {0.5}, "a");
             return l;
         }},
        {"log slider along y",
         {0, 1, 2, 3, 4, 5, 6, 8, 9},
         true,
         [] {
             List l;
             l.start().record(kOpVertControls, {1});
             slider(l, kOpLogSlider, 1, 1, 100, {10}, "a");
             return l;
         }},
        {"push buttons",
         {0, 1, 3, 4, 6},
         false,
         [] {
             List l;
             l.start().text(kOpPushButton, {1, 2, 0, 0, 0, 1, 1, 5}, "\tA\tB");
             return l;
         }},
        {"check boxes",
         {0, 1, 3, 4, 6},
         false,
         [] {
             List l;
             l.start().text(kOpCheckBox, {1, 2, 0, 0, 0, 1, 1, 5}, "\tA\tB");
             return l;
         }},
        {"radio buttons",
         {0, 1, 3, 4, 6},
         false,
         [] {
             List l;
             l.start().text(kOpRadioButton, {1, 2, 0, 0, 0, 1, 1, 5}, "\tA\tB");
             return l;
         }},
        {"open pop-up menu",
         {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         false,
         [] {
             List l;
             popup(l.start(), 2, 1, "m", std::string("one\0two\0three\0", 14));
             return l;
         }},
        {"text field",
         {0, 1, 2, 3, 4, 5, 6, 7},
         false,
         [] {
             List l;
             field(l.start(), 0, "f", "12.5");
             return l;
         }},
        {"tab stops and a text box",
         {1, 2},
         false,
         [] {
             List l;
             l.start().tabs(2, "a\tb", 5).text_box("x\ty");
             return l;
         }},
    };
    const auto image_op = host.ops().draw_rgb_image;
    for (const Control& c : controls) {
        List model = c.make();
        // The control's record follows the subplot's start, or the
        // vertical-controls record.
        size_t at = kRecordHeader + 1;
        if (c.vertical) at += kRecordHeader + 1;
        model.d[at + 1] = 1; // an id, so that the hit test looks at it
        for (const int32_t field : c.fields)
            for (const double v : numbers)
                for (const bool images : {true, false}) {
                    SCOPED_TRACE(std::string(c.what) + ", field " + std::to_string(field) + " = " +
                                 std::to_string(v) + (images ? ", images" : ", lines"));
                    List l = model;
                    l.d[at + kRecordHeader + size_t(field)] = v;
                    host.ops().draw_rgb_image = images ? image_op : nullptr;
                    const int st = render(l, {0, int32_t(at), 0, 1});
                    EXPECT_TRUE(st == 0 || st == kPlotOverflow) << st;
                    for (const bool press : {false, true})
                        for (const double y : {5.0, 50.0}) {
                            SubplotRecord hit = s;
                            HitInput in{l.d.data(),
                                        int32_t(l.d.size()),
                                        scratch.data(),
                                        int32_t(scratch.size()),
                                        &hit,
                                        0,
                                        false,
                                        press,
                                        100,
                                        y,
                                        20};
                            HitEvent e;
                            HitPress done;
                            hit_test_display_list(in, &e, &done);
                        }
                }
    }
}

} // namespace
