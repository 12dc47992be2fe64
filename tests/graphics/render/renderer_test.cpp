// The display-list renderer through the recording table: pass order,
// the records it draws itself, the records it only reads, room, and the
// layout of a subplot from font measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/renderer.h"
#include "tests/graphics/stop_at.h"

namespace {

const double kNaN = std::nan("");

// A display list built record by record.
struct List {
    std::vector<double> d;
    List& record(int32_t opcode, const std::vector<double>& payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
    List& start(int32_t k) { return record(kOpSubplotStart, {double(k)}); }
    // A line record of the default style through the points.
    List& line(const std::vector<double>& x, const std::vector<double>& y) {
        PlotStyle style;
        init_plot_style(&style);
        const int32_t at = int32_t(d.size());
        record(kOpPolyline, std::vector<double>(kLongStyleSize, 0.0));
        pack_plot_style(style, at, d.data(), false);
        d.push_back(double(x.size()));
        d.insert(d.end(), x.begin(), x.end());
        d.insert(d.end(), y.begin(), y.end());
        d[size_t(at) + 3] = double(d.size() - size_t(at) - kRecordHeader);
        return *this;
    }
    // Text bytes 8 per double after the numbers given.
    List& text_record(int32_t opcode, std::initializer_list<double> numbers, const char* text,
                      size_t length) {
        std::vector<double> payload(numbers);
        const size_t at = payload.size();
        payload.resize(at + (length + 7) / 8, 0.0);
        std::memcpy(payload.data() + at, text, length);
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
};

// The default style packed in its short form, as the writers store it.
std::vector<double> short_default_style() {
    PlotStyle style;
    init_plot_style(&style);
    std::vector<double> record(kRecordHeader + kShortStyleSize, 0.0);
    pack_plot_style(style, 0, record.data(), true);
    return std::vector<double>(record.begin() + kRecordHeader, record.end());
}

// A payload: the short default style, then the numbers given.
std::vector<double> with_style(std::initializer_list<double> rest) {
    std::vector<double> v = short_default_style();
    v.insert(v.end(), rest);
    return v;
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        subplot_reset(&s);
        scale_set_rect(&s, 0, 640, 0, 480);
        relayout_subplot(&s, &kDefaultFigureSettings, &rec.ops(), rec.context());
        // x 0..10 over 38.4..630.4 and y 0..10 over 451.2..28.8: X = 38.4 +
        // 59.2 x, Y = 451.2 - 42.24 y. No x tick labels: the 10 at the
        // right end would widen the right margin (label_room.h).
        scale_set_limits(&s, 0, 10, 0, 10);
        s.options &= ~0x8u;
        rec.clear();
        scratch.assign(64, 0.0);
    }

    // Renders the section at *position; the transcript from the record
    // loop's clip to its unclip when `records_only`.
    std::string render(List& list, int32_t* position = nullptr, bool* more = nullptr) {
        int32_t at = 0;
        if (position == nullptr) position = &at;
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = int32_t(scratch.size());
        in.subplot = &s;
        in.settings = settings;
        in.highlight = highlight;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        in.halt = halt;
        const bool b = render_display_list(in, position, &status);
        if (more) *more = b;
        return rec.transcript();
    }

    // The lines the record loop drew: between the plot background and the
    // unclip that ends the loop.
    std::string records(List& list) {
        const std::string all = render(list);
        const std::string begin = "38.4,28.8\n";
        const size_t from = all.find(begin);
        const size_t to = all.find("unclip\n");
        if (from == std::string::npos || to == std::string::npos) return "?" + all;
        return all.substr(from + begin.size(), to - from - begin.size());
    }

    SubplotRecord s{};
    DrawingRecorder rec;
    std::vector<double> scratch;
    const FigureSettings* settings = nullptr;
    bool highlight = false;
    PaintBreak* halt = nullptr;
    int status = -1;
};

// A framed subplot with x axis lines, custom x ticks and a title, with the
// default settings: em measured, then clip, plot background, the records,
// unclip, clip to the outer rectangle, the frame, the ticks records' ticks
// (in the highlight style), the title, unclip.
TEST_F(Renderer, DrawsInFixedPasses) {
    s.options = 0x1180000 | 0x11;
    subplot_set_title(&s, "T", -1);
    List list;
    list.start(0).record(kOpCircles, with_style({1, 5, 5, 1}));
    list.text_record(kOpText, {5, 5, 0, 6, 3}, "abc", 3);
    list.text_record(kOpTicks, {0, 1, 2, 0, 1}, "a", 1);
    const std::string frame = "{0 _ 0 01 00 #000000ff #000000ff #ffffffff #ffffffff}";
    const std::string hilight = "{0 _ 0 01 00 #ff0000ff #000000ff #ffffffff #ffffffff}";
    // The labels are measured before anything is drawn: they fit.
    const std::string records =
        "font - 0 64 #000000ff\n"
        "measure \"M\"\n"
        "font - 0 64 -\n"
        "font - 0 64 #000000ff\n"
        "measure \"a\"\n"
        "font - 0 0 -\n"
        "font - 0 65 #000000ff\n"
        "measure \"T\"\n"
        "font - 0 0 -\n"
        "font - 0 65 #000000ff\n"
        "measure \"T\"\n"
        "font - 0 0 -\n"
        "clip 38.4 630.4 28.8 451.2\n"
        "polyline 5 {0 0 0 04 01 #ffffffff #ffffffff #000000ff #ffffffff} 38.4,28.8 "
        "630.4,28.8 630.4,451.2 38.4,451.2 38.4,28.8\n"
        "ellipse 334.4 240 59.2 42.24 {0 _ 0 01 00 #000000ff #000000ff #000000ff #ffffffff}\n"
        "text 334.4 240 6 - \"abc\"\n"
        "unclip\n"
        "clip 0 640 0 480\n";
    const std::string ticks_and_title = "polyline 2 " + hilight + " 156.8,451.2 156.8,447.2\n" +
                                        "polyline 2 " + hilight + " 156.8,28.8 156.8,32.8\n" +
                                        "font - 0 64 #000000ff\n"
                                        "text 156.8 454.08 4 - \"a\"\n"
                                        "font - 0 0 -\n"
                                        "font - 0 65 #000000ff\n"
                                        "font - 0 65 #000000ff\n"
                                        "measure \"T\"\n"
                                        "font - 0 0 -\n"
                                        "font - 0 65 #000000ff\n"
                                        "text 38.4 14.4 1 - \"T\"\n"
                                        "font - 0 0 -\n"
                                        "font - 0 64 -\n"
                                        "unclip\n";
    bool more = true;
    EXPECT_EQ(render(list, nullptr, &more),
              records + "polyline 2 " + frame + " 38.4,451.2 630.4,451.2\n" + "polyline 2 " +
                  frame + " 38.4,28.8 630.4,28.8\n" + ticks_and_title);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(more);

    highlight = true;
    rec.clear();
    EXPECT_EQ(render(list), records + "polyline 2 " + hilight + " 38.4,451.2 630.4,451.2\n" +
                                "polyline 2 " + hilight + " 38.4,28.8 630.4,28.8\n" +
                                ticks_and_title);
}

TEST_F(Renderer, PlotBackgroundOnlyWhenFramedIn2D) {
    List list;
    list.start(0);
    s.options &= ~0x80000u;
    EXPECT_EQ(render(list).find("polyline"), std::string::npos);
    s.options |= 0x80000u;
    s.scale_valid = 0;
    rec.clear();
    EXPECT_EQ(render(list).find("polyline"), std::string::npos);
    // A framed 3-D subplot fills the box's silhouette instead (the 3-D axes).
    s.scale_valid = 1;
    s.is_3d = 1;
    rec.clear();
    EXPECT_EQ(render(list).find("polyline 5"), std::string::npos);
}

// Circles and multi-polylines are drawn in 2-D only.
TEST_F(Renderer, ThreeDSubplotSkipsTwoDRecords) {
    s.is_3d = 1;
    s.options &= ~0x80000u; // no box: only what the records draw

    List list;
    list.start(0).record(kOpCircles, with_style({1, 5, 5, 1}));
    list.record(kOpBranches, with_style({1, 5, 5, -1}));
    EXPECT_EQ(render(list), "font - 0 64 #000000ff\n"
                            "measure \"M\"\n"
                            "font - 0 64 -\n"
                            "clip 38.4 630.4 28.8 451.2\n"
                            "unclip\n"
                            "clip 0 640 0 480\n"
                            "unclip\n");
}

TEST_F(Renderer, DrawsCirclesWithinTheirRecord) {
    const std::string ellipse_style = " {0 _ 0 01 00 #000000ff #000000ff #000000ff #ffffffff}\n";
    const struct {
        const char* what;
        std::vector<double> payload;
        std::string drawn;
    } cases[] = {
        {"two circles", with_style({2, 5, 0, 5, 10, 1, 0.5}),
         "ellipse 334.4 240 59.2 42.24" + ellipse_style + "ellipse 38.4 28.8 29.6 21.12" +
             ellipse_style},
        {"negative radius", with_style({1, 5, 5, -1}),
         "ellipse 334.4 240 59.2 42.24" + ellipse_style},
        {"NaN centre skipped", with_style({2, kNaN, 5, 5, 5, 1, 1}),
         "ellipse 334.4 240 59.2 42.24" + ellipse_style},
        {"count beyond the record", with_style({2, 5, 5, 1}), ""},
        {"fractional count", with_style({0.5, 5, 5, 1}), ""},
        {"no count", short_default_style(), ""},
    };
    for (const auto& c : cases) {
        List list;
        list.start(0);
        list.d.insert(list.d.end(), {kOpCircles, -1, -1, double(c.payload.size())});
        list.d.insert(list.d.end(), c.payload.begin(), c.payload.end());
        rec.clear();
        EXPECT_EQ(records(list), c.drawn) << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
}

TEST_F(Renderer, CirclesOnLogarithmicAxesAreNotDrawn) {
    List list;
    list.start(0).record(kOpCircles, with_style({1, 5, 5, 1}));
    s.scale_flags |= 1;
    EXPECT_EQ(records(list), "");
}

// Circles need four doubles each: short scratch is reported, not skipped,
// and the scratch the list asks for draws them all.
TEST_F(Renderer, CirclesBeyondTheScratchAskForMore) {
    List list;
    list.start(0).record(kOpCircles, with_style({2, 5, 0, 5, 10, 1, 1}));
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    scratch.assign(7, 0.0);
    const std::string short_run = records(list);
    EXPECT_EQ(status, kPlotOverflow);
    EXPECT_EQ(short_run.find("ellipse"), std::string::npos);
    EXPECT_NE(short_run.find("text 334.4 240 0 - \"a\""), std::string::npos); // the rest goes on
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 8);
    scratch.assign(8, 0.0);
    rec.clear();
    const std::string grown = records(list);
    EXPECT_EQ(status, 0);
    EXPECT_NE(grown.find("ellipse 334.4 240"), std::string::npos);
    EXPECT_NE(grown.find("ellipse 38.4 28.8"), std::string::npos);
}

TEST_F(Renderer, DrawsBranchesUpToANegativeCountOrTheRecordEnd) {
    const std::string style = " {0 _ 0 01 00 #000000ff #000000ff #000000ff #ffffffff} ";
    const std::string both =
        "polyline 2" + style + "38.4,451.2 630.4,28.8\n" + "polyline 1" + style + "334.4,240\n";
    const struct {
        const char* what;
        std::vector<double> payload;
        std::string drawn;
    } cases[] = {
        {"terminated", with_style({2, 0, 10, 0, 10, 1, 5, 5, -1, 1, 0, 0}), both},
        {"no terminator", with_style({2, 0, 10, 0, 10, 1, 5, 5}), both},
        {"count past the record", with_style({2, 0, 10, 0, 10, 1, 5, 5, 3, 1, 2}), both},
        {"NaN count", with_style({2, 0, 10, 0, 10, 1, 5, 5, kNaN, 1, 2}), both},
        {"empty branch", with_style({0, 2, 0, 10, 0, 10, 1, 5, 5}), both},
        {"first count too big", with_style({3, 0, 10, 0, 10, 1}), ""},
        {"style only", short_default_style(), ""},
    };
    for (const auto& c : cases) {
        List list;
        list.start(0);
        list.d.insert(list.d.end(), {kOpBranches, -1, -1, double(c.payload.size())});
        list.d.insert(list.d.end(), c.payload.begin(), c.payload.end());
        rec.clear();
        EXPECT_EQ(records(list), c.drawn) << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
}

TEST_F(Renderer, BranchBeyondTheScratchAsksForMore) {
    std::vector<double> payload = with_style({1, 5, 5, 40});
    payload.resize(payload.size() + 80, 1.0);
    List list;
    list.start(0);
    list.d.insert(list.d.end(), {kOpBranches, -1, -1, double(payload.size())});
    list.d.insert(list.d.end(), payload.begin(), payload.end());
    const std::string drawn = records(list);
    EXPECT_EQ(status, kPlotOverflow);
    EXPECT_NE(drawn.find("polyline 1 "), std::string::npos);
    EXPECT_EQ(drawn.find("polyline 40 "), std::string::npos);
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 80);
}

// Line records go to the line painter with the lent scratch: three doubles
// a point, or 10001.
TEST_F(Renderer, LineRecordsAskForThreeDoublesAPoint) {
    List list;
    list.start(0).line({0, 5, 10}, {0, 5, 10});
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 9);
    scratch.assign(8, 0.0);
    EXPECT_EQ(records(list), "");
    EXPECT_EQ(status, kPlotOverflow);
    scratch.assign(9, 0.0);
    rec.clear();
    EXPECT_EQ(records(list), "polyline 3 {0 _ 0 01 00 #000000ff #000000ff #000000ff #ffffffff} "
                             "38.4,451.2 334.4,240 630.4,28.8\n");
    EXPECT_EQ(status, 0);
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A line of 20 000 points goes in pieces of 8192 that share their ends,
// asking the break test between them; once it says stop nothing more is
// drawn, the plot's clip is undone and the status says halted.
TEST_F(Renderer, ABreakStopsThePaintBetweenPiecesOfALongLine) {
    s.options |= 0x80000;
    const int m = 20000;
    std::vector<double> x(m), y(m);
    for (int k = 0; k < m; ++k) {
        x[size_t(k)] = 10.0 * k / (m - 1);
        y[size_t(k)] = 5 + std::sin(k * 0.01);
    }
    List list;
    list.start(0).line(x, y);
    list.text_record(kOpText, {5, 5, 0, 6, 3}, "abc", 3);
    scratch.assign(3 * m, 0.0);

    // The test is asked before the first piece (8192 units of 4096 due)
    // and before the second; the third piece and the text fall within the
    // units of one poll.
    struct Case {
        int stop_from; // the question that says stop (0: none does)
        int pieces;    // pieces of the line drawn
        bool text;     // the text after it drawn
    } cases[] = {{0, 3, true}, {1, 0, false}, {2, 1, false}};
    for (const Case& c : cases) {
        rec.clear();
        StopAt stop{0, c.stop_from > 0 ? c.stop_from : 1 << 30};
        PaintBreak paint_break;
        paint_break.test = StopAt::test;
        paint_break.context = &stop;
        halt = &paint_break;
        bool more = true;
        render(list, nullptr, &more);
        halt = nullptr;
        EXPECT_FALSE(more);
        const std::string t = rec.transcript();
        EXPECT_EQ(status, c.stop_from > 0 ? kPaintHalted : 0) << c.stop_from;
        EXPECT_EQ(count_of(t, "polyline 8192 ") + count_of(t, "polyline 3618 "), c.pieces)
            << c.stop_from << "\n"
            << t.substr(0, 400);
        EXPECT_EQ(count_of(t, "\"abc\""), c.text ? 1 : 0) << c.stop_from;
        EXPECT_EQ(count_of(t, "clip "), count_of(t, "unclip")) << c.stop_from;
        // Stopped, the axes over the data are left out too.
        EXPECT_EQ(count_of(t, "clip 0 640 0 480"), c.stop_from > 0 ? 0 : 1) << c.stop_from;
    }
}

TEST_F(Renderer, DrawsTextAtItsAnchorWithinItsRecord) {
    const struct {
        const char* what;
        std::vector<double> numbers;
        const char* text;
        size_t bytes;
        std::string drawn;
    } cases[] = {
        {"right top", {5, 5, 0, 6, 3}, "abc", 3, "text 334.4 240 6 - \"abc\"\n"},
        {"nine bytes", {0, 10, 0, 9, 9}, "abcdefghi", 9, "text 38.4 28.8 9 - \"abcdefghi\"\n"},
        {"length beyond the record", {5, 5, 0, 0, 9}, "abcdefgh", 8, ""},
        {"negative length", {5, 5, 0, 0, -1}, "abc", 3, ""},
        {"NaN anchor", {kNaN, 5, 0, 0, 3}, "abc", 3, ""},
        {"NaN alignment", {5, 5, 0, kNaN, 1}, "a", 1, "text 334.4 240 0 - \"a\"\n"},
    };
    for (const auto& c : cases) {
        List list;
        list.start(0);
        std::vector<double> payload = c.numbers;
        payload.resize(payload.size() + (c.bytes + 7) / 8, 0.0);
        std::memcpy(payload.data() + c.numbers.size(), c.text, c.bytes);
        list.d.insert(list.d.end(), {kOpText, -1, -1, double(payload.size())});
        list.d.insert(list.d.end(), payload.begin(), payload.end());
        rec.clear();
        EXPECT_EQ(records(list), c.drawn) << c.what;
    }
}

TEST_F(Renderer, TextNeedsThreeDoublesOfScratch) {
    List list;
    list.start(0);
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    scratch.assign(2, 0.0);
    EXPECT_EQ(records(list), "");
    EXPECT_EQ(status, kPlotOverflow);
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 3);
}

// Font records: a size of 0 and an empty name take the figure font's; style
// 0x40 takes the figure font's colour, or none when it has none either; the
// font end selects the figure font again.
TEST_F(Renderer, SelectsFontsOfFontRecords) {
    FigureSettings fs = kDefaultFigureSettings;
    FontSpec& fig = fs.fonts[4];
    std::memcpy(fig.name, "Courier", 8);
    fig.size = 11;
    fig.style = 0;
    fig.color = 0xff0000ffu;
    settings = &fs;
    const double green = double(0xff00ff00u);
    List list;
    list.start(0);
    list.text_record(kOpFont, {0, 1, green}, "Times", 6);
    list.text_record(kOpFont, {14, 0x42, green}, "", 1);
    list.text_record(kOpFont, {9, 0, green}, "ABCDEFGH", 8); // no NUL in the record
    list.record(kOpFont, {9, 0});                            // too short: ignored
    list.record(kOpFontEnd, {});
    const std::string expected = "font \"Times\" 11 1 #00ff00ff\n"
                                 "font \"Courier\" 14 66 #ff0000ff\n"
                                 "font \"ABCDEFGH\" 9 0 #00ff00ff\n"
                                 "font \"Courier\" 11 0 #ff0000ff\n";
    EXPECT_EQ(records(list), expected);

    fig.style = 0x40;
    std::memset(fig.name, 0, sizeof fig.name);
    rec.clear();
    EXPECT_EQ(records(list), "font \"Times\" 11 1 #00ff00ff\n"
                             "font - 14 66 -\n"
                             "font \"ABCDEFGH\" 9 0 #00ff00ff\n"
                             "font - 11 64 -\n");
}

// The records after an altscale record are drawn with the alternate y
// mapping; the subplot's alt_current is 0 again after the call.
TEST_F(Renderer, AltscaleSwitchesTheYMapping) {
    s.offset_alt = 100;
    s.scale_alt = -1;
    List list;
    list.start(0);
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    list.record(kOpAltScale, {1});
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "b", 1);
    list.record(kOpAltScale, {0});
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "c", 1);
    list.record(kOpAltScale, {1});
    EXPECT_EQ(records(list), "text 334.4 240 0 - \"a\"\n"
                             "text 334.4 95 0 - \"b\"\n"
                             "text 334.4 240 0 - \"c\"\n");
    EXPECT_EQ(s.alt_current, 0);
}

// No room for a plot rectangle: the title alone, clipped to the outer
// rectangle; records are read, not drawn.
TEST_F(Renderer, TitleOnlyModeDrawsNoRecord) {
    subplot_set_title(&s, "Title", -1);
    s.layout_flags = 2;
    List list;
    list.start(0);
    list.text_record(kOpFont, {12, 0, 0}, "Times", 6);
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    list.record(kOpCircles, with_style({1, 5, 5, 1}));
    list.record(kOpAltScale, {1});
    list.record(kOpFontEnd, {});
    list.start(1);
    int32_t position = 0;
    bool more = false;
    const std::string drawn = render(list, &position, &more);
    const std::string title_alone = "clip 0 640 0 480\n"
                                    "font - 0 65 #000000ff\n"
                                    "font - 0 65 #000000ff\n"
                                    "measure \"Title\"\n"
                                    "font - 0 0 -\n"
                                    "font - 0 65 #000000ff\n"
                                    "text 38.4 14.4 1 - \"Title\"\n"
                                    "font - 0 0 -\n"
                                    "font - 0 64 -\n"
                                    "unclip\n";
    EXPECT_EQ(drawn.substr(0, title_alone.size()), title_alone);
    EXPECT_EQ(drawn.find("clip 38.4"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("Times"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("text 334.4"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("ellipse"), std::string::npos) << drawn;
    EXPECT_TRUE(more);
    EXPECT_EQ(position, int32_t(list.d.size()) - 5);
    EXPECT_EQ(s.alt_current, 0);

    // Without the title row, or with a title row too tall, a subplot
    // without room draws its passes as usual.
    s.layout_flags = 3;
    rec.clear();
    EXPECT_EQ(render(list).substr(0, 22), "font - 0 64 #000000ff\n");
}

// Font measurements lay the subplot out: 12 points give an em of 16, a
// "0" 9.6 wide and 19.2 high, and the default margins 4, 1, 1.5, 1.5.
TEST_F(Renderer, RelayoutMeasuresTheFonts) {
    SubplotRecord t{};
    subplot_reset(&t);
    scale_set_rect(&t, 0, 640, 0, 480);
    ASSERT_EQ(t.relayout, 1);
    s = t;
    List list;
    list.start(0);
    const std::string drawn = render(list);
    const std::string measured = "font - 0 65 #000000ff\n"
                                 "measure \"0\"\n"
                                 "font - 0 64 #000000ff\n"
                                 "measure \"0\"\n"
                                 "font - 0 64 #000000ff\n"
                                 "measure \"0\"\n"
                                 "font - 0 64 #000000ff\n"
                                 "measure \"M\"\n";
    EXPECT_EQ(drawn.substr(0, measured.size()), measured);
    EXPECT_EQ(s.relayout, 0);
    EXPECT_DOUBLE_EQ(s.tick_char_width, 9.6);
    EXPECT_DOUBLE_EQ(s.tick_line_height, 19.2);
    EXPECT_DOUBLE_EQ(s.label_char_width, 9.6);
    EXPECT_DOUBLE_EQ(s.title_line_height, 19.2);
    const double plot[4] = {38.4, 630.4, 28.8, 451.2};
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(s.plot_rect[k], plot[k]) << k;
}

TEST_F(Renderer, RelayoutFallsBackWithoutMeasurements) {
    const struct {
        const char* what;
        bool measure, select, with_settings;
        double width, height;
        const char* transcript;
    } cases[] = {
        {"no measure_text", false, true, true, 10, 12, ""},
        {"no select_font", true, false, true, 7.2, 14.4, "measure \"0\"\n"},
        {"no settings", true, true, false, 7.2, 14.4, "measure \"0\"\n"},
    };
    for (const auto& c : cases) {
        DrawingRecorder r;
        if (!c.measure) r.ops().measure_text = nullptr;
        if (!c.select) r.ops().select_font = nullptr;
        SubplotRecord t{};
        subplot_reset(&t);
        scale_set_rect(&t, 0, 640, 0, 480);
        relayout_subplot(&t, c.with_settings ? &kDefaultFigureSettings : nullptr, &r.ops(),
                         r.context());
        EXPECT_EQ(r.transcript(), c.transcript) << c.what;
        EXPECT_DOUBLE_EQ(t.tick_char_width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(t.label_line_height, c.height) << c.what;
        EXPECT_DOUBLE_EQ(t.plot_rect[0], 4 * c.width) << c.what;
        EXPECT_DOUBLE_EQ(t.plot_rect[2], 1.5 * c.height) << c.what;
        EXPECT_EQ(t.relayout, 0) << c.what;
    }
}

// Every slot empty, or no table at all: nothing is drawn, nothing fails,
// the layout takes the fallback metrics.
TEST_F(Renderer, EmptyTableDrawsNothing) {
    List list;
    list.start(0).record(kOpCircles, with_style({1, 5, 5, 1}));
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    list.text_record(kOpFont, {12, 0, 0}, "Times", 6);
    list.record(kOpFontEnd, {});
    subplot_set_title(&s, "Title", -1);
    s.relayout = 1;
    rec.ops() = kNullDrawingOps;
    int32_t position = 0;
    EXPECT_EQ(render(list, &position), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(position, int32_t(list.d.size()));
    EXPECT_DOUBLE_EQ(s.tick_char_width, 10.0);

    RenderInput in{};
    in.list = list.d.data();
    in.length = int32_t(list.d.size());
    in.subplot = &s;
    position = 0;
    EXPECT_FALSE(render_display_list(in, &position, &status));
    EXPECT_EQ(position, int32_t(list.d.size()));
}

// One call draws one section: it stops at the next start record, and a
// corrupt record ends the list.
TEST_F(Renderer, DrawsOneSectionAndStopsAtACorruptRecord) {
    List list;
    list.start(0);
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    list.start(1);
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "b", 1);
    int32_t position = 0;
    bool more = false;
    std::string drawn = render(list, &position, &more);
    EXPECT_TRUE(more);
    EXPECT_EQ(position, 15);
    EXPECT_EQ(drawn.find("\"b\""), std::string::npos);
    rec.clear();
    drawn = render(list, &position, &more);
    EXPECT_FALSE(more);
    EXPECT_EQ(position, int32_t(list.d.size()));
    EXPECT_NE(drawn.find("\"b\""), std::string::npos);
    EXPECT_EQ(drawn.find("\"a\""), std::string::npos);

    // A record claiming more doubles than the list holds.
    list.d[20 + 3] = 1e6;
    position = 15;
    rec.clear();
    drawn = render(list, &position, &more);
    EXPECT_FALSE(more);
    EXPECT_EQ(position, int32_t(list.d.size()));
    EXPECT_EQ(drawn.find("\"b\""), std::string::npos);
    EXPECT_NE(drawn.find("clip 0 640 0 480"), std::string::npos); // the passes end as usual
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 3);
}

// Under the data of a framed subplot, after its background: the grid, the
// grid lines of ticks records on the scale of the altscale records before
// them, and the scale overview; alt_current is 0 again after.
TEST_F(Renderer, GridsAndOverviewLieUnderTheRecords) {
    s.options |= 0x4 | 0x80 | 0x200; // x grid; y grid from ticks records
    s.offset_alt = 100;
    s.scale_alt = -1;
    s.limit_min[3] = -200;
    s.limit_max[3] = 200;
    s.overview_on = 1;
    s.overview_x[0] = s.overview_y[0] = 2;
    s.overview_x[1] = s.overview_y[1] = 4;
    List list;
    list.start(0).text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    list.text_record(kOpTicks, {1, 1, 5, 0, 0}, "", 0);
    list.record(kOpAltScale, {1});
    list.text_record(kOpTicks, {1, 1, 5, 0, 0}, "", 0);
    list.record(kOpAltScale, {0});
    const std::string drawn = records(list);
    const std::string grid = "{0 n 0 00 00 #c0c0c0ff #ffffffff #ffffffff #ffffffff}";
    const size_t x_lines = drawn.find("polyline 2 " + grid + " 38.4,451.2 38.4,28.8\n");
    const size_t y_line = drawn.find("polyline 2 " + grid + " 38.4,240 630.4,240\n");
    const size_t alt_line = drawn.find("polyline 2 " + grid + " 38.4,95 630.4,95\n");
    const size_t overview = drawn.find("polyline 5 {0 0 0 04 01 #c0c0c0ff #c0c0c0ff");
    const size_t text = drawn.find("text 334.4 240");
    EXPECT_EQ(x_lines, 0u) << drawn;
    EXPECT_LT(x_lines, y_line);
    EXPECT_LT(y_line, alt_line);
    EXPECT_LT(alt_line, overview);
    EXPECT_LT(overview, text);
    EXPECT_NE(text, std::string::npos);
    EXPECT_EQ(s.alt_current, 0);

    // Not framed: nothing under the data.
    s.options &= ~0x80000u;
    rec.clear();
    EXPECT_EQ(render(list).find("polyline"), std::string::npos);
}

// A legend record: [k, L, box, k long styles, text].
std::vector<double> legend_payload(int32_t k, const char* text, size_t length) {
    PlotStyle style;
    init_plot_style(&style);
    std::vector<double> record(kRecordHeader + 6 + kLongStyleSize * size_t(k), 0.0);
    for (int32_t i = 0; i < k; ++i)
        pack_plot_style(style, 6 + kLongStyleSize * i, record.data(), false);
    std::vector<double> payload(record.begin() + kRecordHeader, record.end());
    payload[0] = k;
    payload[1] = double(length);
    for (int i = 2; i < 6; ++i)
        payload[size_t(i)] = i;
    const size_t at = payload.size();
    payload.resize(at + (length + 7) / 8, 0.0);
    std::memcpy(payload.data() + at, text, length);
    return payload;
}

// The legend is drawn where its record lies among the others, and its box
// is written back into the list for the hit test; without the legend bit
// it is neither drawn nor written.
TEST_F(Renderer, LegendDrawnInTheRecordLoopWithItsBoxWrittenBack) {
    List list;
    list.start(0).text_record(kOpText, {5, 5, 0, 0, 1}, "a", 1);
    const size_t box = list.d.size() + kRecordHeader + 2;
    list.record(kOpLegend, legend_payload(2, "sin\ncos", 7));
    list.text_record(kOpText, {5, 5, 0, 0, 1}, "b", 1);
    const std::string drawn = records(list);
    const size_t a = drawn.find("0 - \"a\""), sin = drawn.find("1 - \"sin\""),
                 b = drawn.find("0 - \"b\"");
    EXPECT_LT(a, drawn.find("polyline 5 {0 _ 0 05 03"));
    EXPECT_LT(drawn.find("polyline 5 {0 _ 0 05 03"), sin);
    EXPECT_LT(sin, drawn.find("1 - \"cos\""));
    EXPECT_LT(drawn.find("1 - \"cos\""), b);
    EXPECT_NE(b, std::string::npos);
    EXPECT_EQ(transcript_number(list.d[box]), "593.6");
    EXPECT_EQ(transcript_number(list.d[box + 2]), "28.8");

    s.options &= ~0x200000u;
    list.d[box] = 7;
    rec.clear();
    EXPECT_EQ(records(list).find("sin"), std::string::npos);
    EXPECT_EQ(list.d[box], 7);
}

// Counts from a restored list are checked against the record: styles or
// text beyond its end draw no legend and leave an empty box.
TEST_F(Renderer, LegendRecordsPromisingMoreThanTheyHoldDrawNothing) {
    const struct {
        const char* what;
        std::vector<double> payload;
    } cases[] = {
        {"styles past the end", legend_payload(2, "ab", 2)},
        {"text past the end", legend_payload(1, "abcdefgh", 8)},
        {"NaN count", legend_payload(1, "a", 1)},
        {"fractional text length", legend_payload(1, "a", 1)},
    };
    for (size_t k = 0; k < 4; ++k) {
        std::vector<double> payload = cases[k].payload;
        if (k == 0) payload[0] = 3;
        if (k == 1) payload[1] = 9;
        if (k == 2) payload[0] = kNaN;
        if (k == 3) payload[1] = 0.5;
        List list;
        list.start(0).record(kOpLegend, payload);
        rec.clear();
        const std::string drawn = records(list);
        EXPECT_EQ(drawn, "font - 0 64 -\nfont - 0 64 -\n") << cases[k].what;
        for (size_t i = 2; i < 6; ++i)
            EXPECT_EQ(list.d[5 + kRecordHeader + i], 0) << cases[k].what;
    }
    // Too short for a box: not even that is written.
    List list;
    list.start(0).record(kOpLegend, {1, 0, 5});
    rec.clear();
    EXPECT_EQ(records(list), "");
    EXPECT_EQ(list.d.back(), 5);
}

TEST(DisplayListScratchNeed, IsTheLargestRecordNeed) {
    List list;
    list.start(0);
    list.record(kOpCircles, with_style({3, 1, 2, 3, 1, 2, 3, 1, 1, 1}));
    list.record(kOpCircles, with_style({9, 1, 2, 3})); // count beyond the record
    std::vector<double> branches = with_style({1, 0, 0, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, -1});
    list.d.insert(list.d.end(), {kOpBranches, -1, -1, double(branches.size())});
    list.d.insert(list.d.end(), branches.begin(), branches.end());
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 12);
    list.d[5 + 4 + 4] = 1; // one circle
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 10);
    EXPECT_EQ(display_list_scratch_need(nullptr, 0), 0);
}

TEST(DrawRectOutline, ClipsDrawsTheClosedOutlineAndUnclips) {
    DrawingRecorder rec;
    PlotStyle style;
    init_plot_style(&style);
    draw_rect_outline(1, 2, 3, 4, &rec.ops(), style, rec.context());
    EXPECT_EQ(rec.transcript(),
              "clip 1 2 3 4\n"
              "polyline 5 {0 _ 0 01 00 #000000ff #000000ff #000000ff #ffffffff} 1,3 2,3 2,4 "
              "1,4 1,3\n"
              "unclip\n");
    rec.clear();
    rec.ops().draw_polyline = nullptr;
    draw_rect_outline(1, 2, 3, 4, &rec.ops(), style, rec.context());
    draw_rect_outline(1, 2, 3, 4, nullptr, style, rec.context());
    EXPECT_EQ(rec.transcript(), "");
}

} // namespace
