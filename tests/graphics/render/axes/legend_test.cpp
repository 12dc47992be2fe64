// The legend through the recording table: layout in each corner of a
// plot rectangle 38.4 .. 630.4 by 28.8 .. 451.2, the box written back into
// the record, the ghost of a dragged legend, the symbols, and hosts that
// lack operations. With the default settings the recording table measures
// "M" in the legend font (no size or colour of its own: the figure's
// default font, 9 points) 14.4 high, so symbols are 7.2; labels are
// measured at 12 points, 9.6 a character and 19.2 high, plus the tick
// character 9.6; the character unit is 8.
#include "graphics/render/axes/legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

PlotStyle style_of(const char* text) {
    PlotStyle style;
    init_plot_style(&style);
    EXPECT_EQ(style_from_string_cycled(text, int64_t(std::strlen(text)), 0, nullptr, &style), 0);
    return style;
}

// A legend record as the builtin writes it: entries, text length, the box
// (written as 1, 2, 3, 4 here, so that a box left alone shows), the long
// styles, the text.
PlotStyle styled(uint8_t flags, char line, char marker, ColorWord colour) {
    PlotStyle style;
    init_plot_style(&style);
    style.flags = flags;
    style.line_style = line;
    style.marker = marker;
    style.line_color = style.fill_color = style.marker_edge_color = colour;
    return style;
}

struct LegendRecord {
    std::vector<double> d;
    int32_t n;
    std::string text;

    LegendRecord(const std::vector<PlotStyle>& styles, const std::string& lines)
        : n(int32_t(styles.size())), text(lines) {
        d = {kOpLegend, -1, -1, 0, double(n), double(text.size()), 1, 2, 3, 4};
        d.resize(d.size() + kLongStyleSize * styles.size() + (text.size() + 7) / 8, 0.0);
        for (int32_t i = 0; i < n; ++i)
            pack_plot_style(styles[size_t(i)], dl::Legend::fixed + kLongStyleSize * i, d.data(),
                            false);
        std::memcpy(d.data() + kRecordHeader + dl::Legend::fixed + kLongStyleSize * n, text.data(),
                    text.size());
        d[3] = double(d.size() - kRecordHeader);
    }
    double* payload() { return d.data() + kRecordHeader; }
    std::vector<double> box() const {
        return std::vector<double>(d.begin() + kRecordHeader + dl::Legend::centre_x,
                                   d.begin() + kRecordHeader + dl::Legend::fixed);
    }
};

// The box the painter wrote, to the transcript's 0.01.
std::vector<std::string> box_of(const LegendRecord& r) {
    std::vector<std::string> out;
    for (double v : r.box())
        out.push_back(transcript_number(v));
    return out;
}

std::string last_line(const std::string& transcript) {
    const size_t end = transcript.find_last_of('\n', transcript.size() - 2);
    return transcript.substr(end == std::string::npos ? 0 : end + 1);
}

struct Painted {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    DrawingRecorder recorder;
    const FigureSettings* settings = &kDefaultFigureSettings;
    bool framed = true;

    std::string draw(LegendRecord& r) {
        recorder.clear();
        draw_legend(&s, r.payload(), r.n, r.text.data(), int32_t(r.text.size()), framed, settings,
                    nullptr, 0, &recorder.ops(), recorder.context());
        return recorder.transcript();
    }
};

const std::string kFrameless = "{0 _ 0 05 03 #000000ff #ffffffff #ffffffff #ffffffff}";

// Two entries at the top right: width 1.5 x 8 + 7.2 + 57.6 ("cos x" and
// the tick character), line step 0.5 x 8 + 19.2, a character unit from the
// frame.
TEST(Legend, TwoEntriesInTheTopRightCorner) {
    Painted p;
    LegendRecord r({style_of("r"), styled(0, '-', 'o', 0xffff0000u)}, "sin\ncos x");
    const std::string t = p.draw(r);
    EXPECT_EQ(box_of(r), (std::vector<std::string>{"584", "60", "38.4", "23.2"}));
    const std::string line_red = "{0 _ 0 00 00 #ff0000ff #000000ff #000000ff #ffffffff}";
    const std::string dashed = "{0 - o 00 00 #0000ffff #0000ffff #0000ffff #ffffffff}";
    EXPECT_EQ(
        transcript_lines(t, "polyline"),
        (std::vector<std::string>{
            "polyline 5 " + kFrameless + " 545.6,36.8 545.6,83.2 622.4,83.2 622.4,36.8 545.6,36.8",
            "polyline 2 " + line_red + " 549.6,48.4 556.8,48.4",
            "polyline 2 " + dashed + " 549.6,71.6 556.8,71.6",
            "polyline 1 {0 0 o 00 00 #0000ffff #0000ffff #0000ffff #ffffffff} 553.2,71.6",
        }));
    EXPECT_EQ(transcript_lines(t, "ellipse").size(), 1u);
    EXPECT_EQ(
        transcript_lines(t, "text"),
        (std::vector<std::string>{"text 560.8 48.4 1 - \"sin\"", "text 560.8 71.6 1 - \"cos x\""}));
    EXPECT_EQ(t.substr(0, 14), "font - 0 64 -\n"); // the legend font first
    EXPECT_EQ(last_line(t), "font - 0 64 -\n");    // the figure font after
}

// The corner bits, framed or not, on a y-down and a y-up rectangle: the
// box (centre and half sizes) and where the first entry goes.
TEST(Legend, CornersFollowTheOptions) {
    const struct {
        const char* what;
        uint32_t corner;
        bool framed, y_up;
        std::vector<double> box;
        double first_y;
    } cases[] = {
        {"tr", 0, true, false, {584, 60, 38.4, 23.2}, 48.4},
        {"tl", kOptionLegendLeft, true, false, {84.8, 60, 38.4, 23.2}, 48.4},
        {"br", kOptionLegendBottom, true, false, {584, 412, 38.4, 23.2}, 400.4},
        {"bl",
         kOptionLegendLeft | kOptionLegendBottom,
         true,
         false,
         {84.8, 412, 38.4, 23.2},
         400.4},
        {"tr unframed", 0, false, false, {591, 53, 38.4, 23.2}, 41.4},
        {"bl unframed",
         kOptionLegendLeft | kOptionLegendBottom,
         false,
         false,
         {77.8, 419, 38.4, 23.2},
         407.4},
        {"tr y up", 0, true, true, {584, 420, 38.4, 23.2}, 431.6},
        {"bl y up",
         kOptionLegendLeft | kOptionLegendBottom,
         true,
         true,
         {84.8, 68, 38.4, 23.2},
         79.6},
    };
    for (const auto& c : cases) {
        Painted p;
        p.framed = c.framed;
        p.s.options |= c.corner;
        if (c.y_up) std::swap(p.s.plot_rect[2], p.s.plot_rect[3]);
        LegendRecord r({style_of("r"), style_of("b")}, "sin\ncos x");
        const std::string t = p.draw(r);
        const std::vector<double> box = r.box();
        ASSERT_EQ(box.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(box[k], c.box[k], 1e-9) << c.what << " " << k;
        const std::vector<std::string> texts = transcript_lines(t, "text");
        ASSERT_EQ(texts.size(), 2u) << c.what;
        EXPECT_EQ(texts[0].substr(0, texts[0].find(" 1 -")).substr(texts[0].find(' ', 5) + 1),
                  transcript_number(c.first_y))
            << c.what;
    }
}

// No room: nothing drawn, an empty box in the record (nothing invisible to
// pick), and the figure font selected again all the same.
TEST(Legend, ALegendThatDoesNotFitDrawsNothing) {
    const struct {
        const char* what;
        double x1;
        int32_t entries;
        const char* text;
    } cases[] = {
        // 1.5 x 8 + 7.2 + (9.6 + 8 x 9.6) > 100 - 2 x 8
        {"too wide", 100, 3, "abcdefgh\nb\nc"},
        // 22 x (0.5 x 8 + 14.4) + 8 > 422.4 - 16
        {"too tall", 630.4, 22, ""},
    };
    for (const auto& c : cases) {
        Painted p;
        p.s.plot_rect[0] = 0;
        p.s.plot_rect[1] = c.x1;
        LegendRecord r(std::vector<PlotStyle>(size_t(c.entries), style_of("r")), c.text);
        const std::string t = p.draw(r);
        EXPECT_TRUE(transcript_lines(t, "polyline").empty()) << c.what;
        EXPECT_TRUE(transcript_lines(t, "text").empty()) << c.what;
        EXPECT_EQ(box_of(r), (std::vector<std::string>{"0", "0", "0", "0"})) << c.what;
        EXPECT_EQ(last_line(t), "font - 0 64 -\n") << c.what;
    }
    // One entry fewer fits.
    Painted p;
    LegendRecord r(std::vector<PlotStyle>(21, style_of("r")), "");
    EXPECT_EQ(transcript_lines(p.draw(r), "polyline 5").size(), 1u);
}

// A dragged legend: its ghost (filled, three parts white to one of black)
// stays in the corner, the box's top-left corner goes to legend_pos, and
// the record keeps the corner's box.
TEST(Legend, ADraggedLegendLeavesItsGhostInTheCorner) {
    Painted p;
    p.s.legend_pos[0] = 100;
    p.s.legend_pos[1] = 200;
    LegendRecord r({style_of("r")}, "sin");
    const std::string t = p.draw(r);
    const std::vector<std::string> boxes = transcript_lines(t, "polyline 5");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "polyline 5 {0 0 0 05 03 #000000ff #bfbfbfff #ffffffff #ffffffff} "
                        "564.8,36.8 564.8,60 622.4,60 622.4,36.8 564.8,36.8");
    EXPECT_EQ(boxes[1],
              "polyline 5 " + kFrameless + " 100,200 100,223.2 157.6,223.2 157.6,200 100,200");
    EXPECT_EQ(transcript_lines(t, "text"),
              std::vector<std::string>{"text 115.2 211.6 1 - \"sin\""});
    EXPECT_EQ(box_of(r), (std::vector<std::string>{"593.6", "48.4", "28.8", "11.6"}));

    // Without settings: the plain default styles and a darker ghost.
    p.settings = nullptr;
    const std::string plain = p.draw(r);
    const std::string ghost = transcript_lines(plain, "polyline 5")[0];
    EXPECT_EQ(ghost.substr(0, ghost.find('}') + 1),
              "polyline 5 {0 0 0 05 00 #000000ff #636363ff #000000ff #ffffffff}");
    EXPECT_EQ(plain.substr(0, 11), "font - 0 0 "); // the default font
}

// Fill, line and marker: the square, the segment, the marker, in this
// order; entries past the text's last line have no label.
TEST(Legend, SymbolPartsInOrderAndMissingLabels) {
    Painted p;
    LegendRecord r({styled(kStyleFill, '-', 'o', 0xff00ff00u), style_of("r"), style_of("b")},
                   "only");
    const std::string t = p.draw(r);
    const std::vector<std::string> shapes = transcript_lines(t, "polyline");
    ASSERT_GE(shapes.size(), 4u);
    EXPECT_EQ(shapes[1].substr(0, 14), "polyline 4 {0 ");
    EXPECT_EQ(shapes[2].substr(0, 14), "polyline 2 {0 ");
    EXPECT_EQ(shapes[3].substr(0, 14), "polyline 1 {0 ");
    EXPECT_NE(t.find("ellipse"), std::string::npos);
    EXPECT_EQ(transcript_lines(t, "text").size(), 1u);
}

// Hosts without text metrics draw no legend (and leave an empty box);
// without ellipses a round marker becomes a diamond; without fonts
// nothing is selected.
TEST(Legend, HostsWithoutOperations) {
    Painted p;
    p.recorder.ops().measure_text = nullptr;
    LegendRecord r({styled(0, '_', 'o', 0xff0000ffu)}, "sin");
    EXPECT_EQ(p.draw(r), "font - 0 64 -\nfont - 0 64 -\n");
    EXPECT_EQ(box_of(r), (std::vector<std::string>{"0", "0", "0", "0"}));

    Painted q;
    q.recorder.ops().draw_ellipse = nullptr;
    q.recorder.ops().select_font = nullptr;
    const std::string t = q.draw(r);
    EXPECT_EQ(t.find("ellipse"), std::string::npos);
    EXPECT_EQ(t.find("font"), std::string::npos);
    EXPECT_EQ(transcript_lines(t, "polyline 5").size(), 2u); // the box and the diamond
    EXPECT_EQ(transcript_lines(t, "text").size(), 1u);

    Painted none;
    none.recorder.ops() = kNullDrawingOps;
    EXPECT_EQ(none.draw(r), "");
}

} // namespace
