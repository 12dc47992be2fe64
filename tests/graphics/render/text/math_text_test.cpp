// Formulas in figures through the recording table and its fixed metrics:
// at size 12 an em is 16, a line 19.2 high, the descent -3.2 and 0.4 x the
// ascent 5.12, so a text's box reaches d - a = -8.32 below its baseline.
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
#include "graphics/render/text/math_text.h"
#include "graphics/render/text/text_draw.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

MathHost host_for(DrawingRecorder& rec, double size, std::vector<double>& pool) {
    MathHost h{};
    h.pool = reinterpret_cast<char*>(pool.data());
    h.capacity = int64_t(pool.size() * sizeof(double));
    h.size = size;
    h.colour = 0xff000000u;
    h.ops = &rec.ops();
    h.context = rec.context();
    return h;
}

struct ExtentCase {
    const char* text;
    double depth;
    double height;
};

// The box of the ink as drawn: math_draw_text puts the glyphs' baseline a
// = 0.4 ascent below the layout's (the fixed metrics at 12 points: ascent
// 12.8, descent 3.2, so a = 5.12). Capitals and ascenders reach 0.8 ascent
// above the glyphs' baseline, small letters 0.56; descenders hang the
// descent below it, the others stop on it.
TEST(MathText, MeasureRules) {
    const double a = 5.12, descent = 3.2;
    const ExtentCase cases[] = {
        {"ace", -a, 0.56 * 12.8 - a}, // no ascender, no descender
        {"ACE", -a, 0.8 * 12.8 - a},  // capitals: no descender
        {"gap", -a - descent, 0.56 * 12.8 - a},
        {"Hg", -a - descent, 0.8 * 12.8 - a},
    };
    DrawingRecorder rec;
    std::vector<double> pool(16);
    MathHost h = host_for(rec, 12, pool);
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.text);
        MathBox box{};
        text_extent(c.text, int32_t(std::strlen(c.text)), 0, 0, 0, &box, &h);
        EXPECT_NEAR(box.depth, c.depth, 1e-9);
        EXPECT_NEAR(box.height, c.height, 1e-9);
        EXPECT_NEAR(box.width, 9.6 * double(std::strlen(c.text)), 1e-9);
    }
    // Scripts at 0.75 of the size, italic and bold as style bits; the
    // figure font afterwards.
    rec.clear();
    MathBox box{};
    text_extent("x", 1, 1, 1, 1, &box, &h);
    EXPECT_EQ(rec.transcript(), "font \"Times\" 9 3 #000000ff\nmeasure \"x\"\nfont - 0 0 -\n");

    rec.ops().measure_text = nullptr;
    text_extent("abc", 3, 0, 0, 0, &box, &h);
    EXPECT_EQ(box.depth, -5);
    EXPECT_EQ(box.height, 20);
    EXPECT_EQ(box.width, 30);
}

// What reached draw_polyline and draw_ellipse.
struct Captured {
    std::vector<int32_t> counts;
    std::vector<PlotStyle> styles;
    std::vector<double> ys; // of the last polyline
    int32_t ellipses = 0;
    double radius = 0;
};

void capture_polyline(const double*, const double* y, int32_t n, const PlotStyle* s, void* c) {
    Captured& k = *static_cast<Captured*>(c);
    k.counts.push_back(n);
    k.styles.push_back(*s);
    k.ys.assign(y, y + n);
}

void capture_ellipse(double, double, double rx, double, const PlotStyle* s, void* c) {
    Captured& k = *static_cast<Captured*>(c);
    ++k.ellipses;
    k.radius = rx;
    k.styles.push_back(*s);
}

DrawingOps capturing_ops(bool y_axis_up) {
    DrawingOps ops = kNullDrawingOps;
    ops.draw_polyline = capture_polyline;
    ops.draw_ellipse = capture_ellipse;
    ops.y_axis_up = y_axis_up ? 1 : 0;
    return ops;
}

MathHost capturing_host(const DrawingOps& ops, Captured& c, std::vector<double>& pool) {
    MathHost h{};
    h.pool = reinterpret_cast<char*>(pool.data());
    h.capacity = int64_t(pool.size() * sizeof(double));
    h.size = 12;
    h.colour = 0xff000000u;
    h.ops = &ops;
    h.context = &c;
    return h;
}

// Rules of the normal level, of scripts, and hairlines, at size 12; a dot
// is a filled circle of half the width.
TEST(MathText, LineWidths) {
    const DrawingOps ops = capturing_ops(false);
    Captured c;
    std::vector<double> pool(64);
    MathHost h = capturing_host(ops, c, pool);
    const double xs[2] = {0, 10}, ys[2] = {1, 1};
    const uint8_t red[3] = {255, 0, 0};
    for (int32_t kind : {0, 1, 1000})
        EXPECT_TRUE(math_draw_lines(xs, ys, 2, kind, red, 0, &h));
    ASSERT_EQ(c.styles.size(), 3u);
    EXPECT_EQ(c.styles[0].line_width, 750000);
    EXPECT_EQ(c.styles[1].line_width, 631572);
    EXPECT_EQ(c.styles[2].line_width, 1000000);
    EXPECT_EQ(c.styles[0].line_color, 0xff0000ffu);
    EXPECT_EQ(c.styles[0].line_style, '_');
    EXPECT_EQ(c.ys, std::vector<double>({-1, -1}));

    EXPECT_TRUE(math_draw_lines(xs, ys, 1, 0, nullptr, 0, &h));
    EXPECT_EQ(c.ellipses, 1);
    EXPECT_DOUBLE_EQ(c.radius, 0.375);
    EXPECT_EQ(c.styles.back().fill_color, 0xff000000u);
    EXPECT_EQ(c.styles.back().flags, kStyleDefaultColor | kStyleFill);
}

// A polygon longer than the host's buffer negates into the pool and is
// drawn whole; the pool takes its block back. Without room the formula
// fails rather than drawing a cut polygon.
TEST(MathText, LongPolygonsAreDrawnWhole) {
    std::vector<double> xs(106), ys(106);
    for (int32_t k = 0; k < 106; ++k) {
        xs[size_t(k)] = k;
        ys[size_t(k)] = k * 0.5;
    }
    for (bool up : {false, true}) {
        SCOPED_TRACE(up);
        const DrawingOps ops = capturing_ops(up);
        Captured c;
        std::vector<double> pool(128);
        MathHost h = capturing_host(ops, c, pool);
        EXPECT_TRUE(math_draw_lines(xs.data(), ys.data(), 106, 0, nullptr, 1, &h));
        ASSERT_EQ(c.counts, std::vector<int32_t>({106}));
        EXPECT_EQ(c.ys[105], up ? 52.5 : -52.5);
        EXPECT_EQ(c.styles[0].flags, kStyleDefaultColor | kStyleFill);
        EXPECT_EQ(h.used, 0);
    }
    const DrawingOps ops = capturing_ops(false);
    Captured c;
    std::vector<double> pool(100);
    MathHost h = capturing_host(ops, c, pool);
    EXPECT_FALSE(math_draw_lines(xs.data(), ys.data(), 106, 0, nullptr, 0, &h));
    EXPECT_TRUE(h.out_of_room);
    EXPECT_TRUE(c.counts.empty());
}

// Integral signs and stretched braces come from the layout as outlines of
// more than 64 points; they reach draw_polyline whole on either host.
TEST(MathText, BraceAndIntegralReachTheHostWhole) {
    const char* formulas[] = {
        "<math><mo>&#x222B;</mo><mi>x</mi></math>",
        "<math><mrow><mo>{</mo><mfrac><mi>a</mi><mi>b</mi></mfrac></mrow></math>",
    };
    for (const char* f : formulas) {
        SCOPED_TRACE(f);
        std::vector<int32_t> longest;
        std::vector<double> last_ys[2];
        for (bool up : {false, true}) {
            DrawingOps ops = capturing_ops(up);
            Captured c;
            std::vector<double> work(4096);
            EXPECT_EQ(draw_math(work.data(), int32_t(work.size()), &ops, &c, f,
                                int32_t(std::strlen(f)), false, 0, nullptr, false, 12, 0, 0),
                      0);
            int32_t most = 0;
            for (int32_t n : c.counts)
                most = std::max(most, n);
            longest.push_back(most);
            last_ys[up] = c.ys;
        }
        EXPECT_GT(longest[0], 64);
        EXPECT_EQ(longest[0], longest[1]);
        ASSERT_EQ(last_ys[0].size(), last_ys[1].size());
        for (size_t k = 0; k < last_ys[0].size(); ++k)
            EXPECT_EQ(last_ys[0][k], -last_ys[1][k]);
    }
}

struct AlignCase {
    uint32_t align;
    double dx; // of the drawn text from x
    double dy; // of the baseline from y, y growing downward
};

// The plain text "x" at size 12: 9.6 wide, its box 3.008 high and 6.08
// deep with the margin of a tenth of an em. The text is drawn by its
// bottom, 8.32 under the layout's baseline.
TEST(MathText, DrawMathAlignments) {
    const AlignCase cases[] = {
        {1, 0, 0},         {2, -9.6, 0},         {0, -4.8, 0},
        {1 | 4, 0, 3.008}, {2 | 4, -9.6, 3.008}, {4, -4.8, 3.008},
        {1 | 8, 0, -6.08}, {2 | 8, -9.6, -6.08}, {8, -4.8, -6.08},
    };
    for (bool up : {false, true}) {
        for (const AlignCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.align) + (up ? " up" : " down"));
            DrawingRecorder rec;
            rec.ops().y_axis_up = up ? 1 : 0;
            std::vector<double> work(2048);
            EXPECT_EQ(draw_math(work.data(), int32_t(work.size()), &rec.ops(), rec.context(), "x",
                                1, true, c.align, nullptr, false, 12, 200, 100),
                      0);
            const double y = up ? 100 - c.dy - 8.32 : 100 + c.dy + 8.32;
            const std::string text = "text " + transcript_number(200 + c.dx) + ' ' +
                                     transcript_number(y) + " 9 - \"x\"\n";
            EXPECT_NE(rec.transcript().find("font \"Times\" 12 0 #000000ff\nmeasure \"x\"\n" +
                                            text + "font - 0 0 -\n"),
                      std::string::npos)
                << rec.transcript();
        }
    }
}

// Without a size the formula takes the current font's: the line of "M"
// over 1.25 (the figure font, 9 points, gives 11.52), or 14 without
// measure_text; a colour of its own goes to every font selection.
TEST(MathText, SizeAndColour) {
    DrawingRecorder rec;
    std::vector<double> work(2048);
    const ColorWord red = 0xff0000ffu;
    EXPECT_EQ(draw_math(work.data(), 2048, &rec.ops(), rec.context(), "x", 1, true, 1, &red, false,
                        0, 0, 0),
              0);
    EXPECT_NE(rec.transcript().find("font \"Times\" 11.52 0 #ff0000ff\n"), std::string::npos)
        << rec.transcript();
    rec.clear();
    rec.ops().measure_text = nullptr;
    EXPECT_EQ(draw_math(work.data(), 2048, &rec.ops(), rec.context(), "x", 1, true, 1, nullptr,
                        false, -1, 0, 0),
              0);
    EXPECT_NE(rec.transcript().find("font \"Times\" 14 0 #000000ff\ntext 0 0 1 - \"x\"\n"),
              std::string::npos)
        << rec.transcript();
}

// Scripts are drawn at 0.75 of the size, scripts of scripts at 0.6:
// x^{y^z} at 20 points selects 20, 15 and 12.
TEST(MathText, ScriptsOfScriptsAreSmaller) {
    DrawingRecorder rec;
    std::vector<double> work(4096);
    const char* mathml = "<msup><mi>x</mi><msup><mi>y</mi><mi>z</mi></msup></msup>";
    EXPECT_EQ(draw_math(work.data(), 4096, &rec.ops(), rec.context(), mathml,
                        int32_t(std::strlen(mathml)), false, 1, nullptr, false, 20, 0, 0),
              0);
    const std::string& t = rec.transcript();
    for (const char* font : {"font \"Times\" 20 ", "font \"Times\" 15 ", "font \"Times\" 12 "})
        EXPECT_NE(t.find(font), std::string::npos) << font << t;
}

// The debug switch outlines the boxes: more lines than without.
TEST(MathText, DebugDrawsOutlines) {
    const char* f = "<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>";
    size_t lines[2] = {0, 0};
    for (bool debug : {false, true}) {
        DrawingRecorder rec;
        std::vector<double> work(4096);
        EXPECT_EQ(draw_math(work.data(), 4096, &rec.ops(), rec.context(), f,
                            int32_t(std::strlen(f)), false, 0, nullptr, debug, 12, 50, 50),
                  0);
        lines[debug] = transcript_lines(rec.transcript(), "polyline").size() +
                       transcript_lines(rec.transcript(), "ellipse").size();
    }
    EXPECT_EQ(lines[0], 1u); // the fraction bar
    EXPECT_GT(lines[1], lines[0]);
}

// A work area below what the layout needs: 10001 and nothing drawn.
TEST(MathText, SmallWorkAreaIsOverflow) {
    DrawingRecorder rec;
    std::vector<double> work(64);
    const char* f = "<math><mi>x</mi></math>";
    EXPECT_EQ(draw_math(work.data(), 64, &rec.ops(), rec.context(), f, int32_t(std::strlen(f)),
                        false, 0, nullptr, false, 12, 0, 0),
              kPlotOverflow);
    EXPECT_EQ(transcript_lines(rec.transcript(), "text").size(), 0u);
    double w = -1, h = -1;
    EXPECT_EQ(measure_math(work.data(), 64, &rec.ops(), rec.context(), f, int32_t(std::strlen(f)),
                           false, 12, &w, &h),
              kPlotOverflow);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

std::string rich(const char* text, std::vector<double>& work, bool math, int* status) {
    DrawingRecorder rec;
    *status = draw_rich_text(work.data(), int32_t(work.size()), text, int32_t(std::strlen(text)), 1,
                             nullptr, math, &rec.ops(), rec.context(), 10, 20);
    return rec.transcript();
}

// The TeX's MathML is moved to the work area's start, clear of the
// layout: in the smallest work area that takes the formula it is drawn
// as in a large one.
TEST(MathText, TexInABarelyLargeEnoughWorkArea) {
    const char* tex = "$\\frac{a+b}{\\sqrt{x_1^2+y'}}\\sum_{k=1}^{n} k$";
    std::vector<double> large(1 << 16, 0.0);
    int st = -1;
    const std::string expected = rich(tex, large, true, &st);
    ASSERT_EQ(st, 0);
    ASSERT_GT(transcript_lines(expected, "text").size(), 5u);
    int32_t low = 1, high = 1 << 16; // high fits
    while (high - low > 1) {
        const int32_t mid = (low + high) / 2;
        std::vector<double> work(size_t(mid), 0.0);
        rich(tex, work, true, &st);
        (st == 0 ? high : low) = mid;
    }
    std::vector<double> barely(static_cast<size_t>(high));
    std::memset(barely.data(), 0xa5, barely.size() * sizeof(double));
    EXPECT_EQ(rich(tex, barely, true, &st), expected);
    EXPECT_EQ(st, 0);
    std::vector<double> short_one(size_t(high - 1));
    rich(tex, short_one, true, &st);
    EXPECT_EQ(st, kPlotOverflow);
}

// TeX the converter refuses is drawn and measured as the plain text it is,
// in Times as a formula's text; without the math option a dollar text is
// drawn as it is.
TEST(MathText, RichTextOptions) {
    std::vector<double> work(8192);
    int st = -1;
    for (const char* refused : {"$\\foo$", "$t$ [s]", "$\\mu$m"}) {
        const std::string drawn = rich(refused, work, true, &st);
        EXPECT_EQ(transcript_lines(drawn, "text").size(), 1u) << refused << drawn;
        std::string quoted = "\"";
        for (const char* c = refused; *c; ++c)
            quoted += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        EXPECT_NE(drawn.find(quoted + "\""), std::string::npos) << drawn;
        EXPECT_NE(drawn.find("font \"Times\""), std::string::npos) << drawn;
        EXPECT_EQ(st, 0);
    }
    EXPECT_EQ(rich("$x$", work, false, &st), "text 10 20 1 - \"$x$\"\n");
    // Any other text under the option is one plain run in Times.
    const std::string plain = rich("a<b", work, true, &st);
    EXPECT_NE(plain.find("\"a<b\""), std::string::npos) << plain;
    EXPECT_NE(plain.find("font \"Times\""), std::string::npos) << plain;
    // A host without draw_text gets no label, not even a fraction's bar.
    {
        DrawingRecorder rec;
        rec.ops().draw_text = nullptr;
        EXPECT_EQ(draw_rich_text(work.data(), 8192, "$\\frac{a}{b}$", 13, 1, nullptr, true,
                                 &rec.ops(), rec.context(), 10, 20),
                  0);
        EXPECT_EQ(rec.transcript(), "");
    }

    DrawingRecorder rec;
    SubplotRecord s = laid_out_subplot(0, 1, 0, 1);
    const int32_t n = 6;
    EXPECT_EQ(measure_label(work.data(), 8192, "$\\foo$", n, nullptr, true, true, &s, &rec.ops(),
                            rec.context()),
              measure_label(work.data(), 8192, "abcdef", n, nullptr, true, true, &s, &rec.ops(),
                            rec.context()));
    // In the figure font's size, 11.52: "ace" is 27.648 wide; vertically
    // its height plus half that of "0", measured the same way.
    const double w = measure_label(work.data(), 8192, "ace", 3, nullptr, true, true, &s, &rec.ops(),
                                   rec.context());
    EXPECT_NEAR(w, 3 * 0.6 * 11.52 * 4 / 3, 1e-9);
    double ace_w = 0, ace_h = 0, zero_w = 0, zero_h = 0;
    measure_math(work.data(), 8192, &rec.ops(), rec.context(), "ace", 3, true, -1, &ace_w, &ace_h);
    measure_math(work.data(), 8192, &rec.ops(), rec.context(), "0", 1, true, -1, &zero_w, &zero_h);
    EXPECT_NEAR(measure_label(work.data(), 8192, "ace", 3, nullptr, true, false, &s, &rec.ops(),
                              rec.context()),
                ace_h + zero_h / 2, 1e-9);
}

// A display list built record by record.
struct List {
    std::vector<double> d;
    List& record(int32_t opcode, const std::vector<double>& payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
    List& text_record(int32_t opcode, std::initializer_list<double> numbers, const char* text) {
        std::vector<double> payload(numbers);
        const size_t length = std::strlen(text), at = payload.size();
        payload.resize(at + (length + 7) / 8, 0.0);
        std::memcpy(payload.data() + at, text, length);
        return record(opcode, payload);
    }
};

class MathRecords : public ::testing::Test {
protected:
    void SetUp() override {
        subplot_reset(&s);
        scale_set_rect(&s, 0, 640, 0, 480);
        relayout_subplot(&s, &kDefaultFigureSettings, &rec.ops(), rec.context());
        // X = 38.4 + 59.2 x, Y = 451.2 - 42.24 y.
        scale_set_limits(&s, 0, 10, 0, 10);
        rec.clear();
    }
    std::string render(List& list, int32_t scratch_length) {
        std::vector<double> scratch(static_cast<size_t>(scratch_length));
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = scratch_length;
        in.subplot = &s;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        int32_t at = 0;
        rec.clear();
        render_display_list(in, &at, &status);
        // The record loop: after the plot background, up to its unclip.
        const std::string& all = rec.transcript();
        const std::string begin = "38.4,28.8\n";
        const size_t from = all.find(begin);
        const size_t to = all.find("unclip\n");
        if (from == std::string::npos || to == std::string::npos) return "?" + all;
        return all.substr(from + begin.size(), to - from - begin.size());
    }
    SubplotRecord s{};
    DrawingRecorder rec;
    int status = -1;
};

const char* const kFraction = "<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>";

// A formula at its anchor in its own size and colour; a colour of 0 is
// black. The text after it is drawn in the figure font again.
TEST_F(MathRecords, FormulaThenTextInTheFigureFont) {
    List list;
    list.record(kOpSubplotStart, {0})
        .text_record(kOpMath, {5, 5, 0, 1, 12, double(0xff0000ffu), 0, 23},
                     "<math><mi>x</mi></math>")
        .text_record(kOpMath, {5, 5, 0, 1, 0, 0, 0, 23}, "<math><mi>y</mi></math>")
        .text_record(kOpText, {5, 5, 0, 1, 5}, "after");
    const std::string all = render(list, 1 << 14);
    EXPECT_EQ(status, 0);
    EXPECT_NE(all.find("font \"Times\" 12 2 #ff0000ff\n"), std::string::npos) << all;
    EXPECT_NE(all.find("font \"Times\" 11.52 2 #000000ff\n"), std::string::npos) << all;
    const size_t after = all.find("\"after\"");
    ASSERT_NE(after, std::string::npos) << all;
    const size_t last_font = all.rfind("font ", after);
    EXPECT_EQ(all.compare(last_font, 13, "font - 0 0 -\n"), 0) << all;
}

// Too little scratch: 10001 and the formulas left out; with what the
// list asks for, every formula is drawn.
TEST_F(MathRecords, RoomRule) {
    const int32_t n = int32_t(std::strlen(kFraction));
    List list;
    list.record(kOpSubplotStart, {0})
        .text_record(kOpMath, {2, 2, 0, 0, 12, 0, 0, double(n)}, kFraction)
        .text_record(kOpMath, {8, 8, 0, 0, 12, 0, 0, double(n)}, kFraction);
    std::string all = render(list, 64);
    EXPECT_EQ(status, kPlotOverflow);
    EXPECT_EQ(transcript_lines(all, "text").size(), 0u);
    const int64_t need = display_list_scratch_need(list.d.data(), int32_t(list.d.size()));
    all = render(list, int32_t(need));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(transcript_lines(all, "text").size(), 4u);
    EXPECT_EQ(transcript_lines(all, "polyline").size(), 2u); // the bars
}

// Under the mathematical-text option the title is typeset too: a scratch
// too small for it answers 10001, so that the paint runs again with what
// the option needs.
TEST_F(MathRecords, MathOptionTitleAsksForRoom) {
    s.options |= kOptionMathText;
    subplot_set_title(&s, "$x^2$", -1);
    List list;
    list.record(kOpSubplotStart, {0});
    render(list, 64);
    EXPECT_EQ(status, kPlotOverflow);
    const int64_t need = math_option_scratch_need(list.d.data(), int32_t(list.d.size()));
    render(list, int32_t(need));
    EXPECT_EQ(status, 0);
}

// Restored records whose text length runs past their n are skipped.
TEST_F(MathRecords, LengthPastTheRecordIsSkipped) {
    for (int32_t opcode : {kOpMath, kOpMath3}) {
        List list;
        list.record(kOpSubplotStart, {0})
            .text_record(opcode, {2, 2, 0, 0, 12, 0, 0, 17}, "<mi>x</mi>")
            .text_record(opcode, {2, 2, 0, 0, 12, 0, 0, -1}, "<mi>x</mi>")
            .record(opcode, {2, 2, 0, 0, 12, 0, 0});
        const std::string all = render(list, 1 << 14);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(all.find("Times"), std::string::npos) << all;
    }
}

} // namespace
