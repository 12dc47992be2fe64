// Transcripts of the drawing pass with the recording host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/mathml/layout/layout_internal.h"
#include "tests/formats/mathml/mathml_host.h"

namespace {

// Copies the absolute boxes and the nodes after layout and before drawing, because drawing
// releases the layout state (layout.state is null afterwards).
struct Drawn {
    FakeHost host;
    MathLayout layout;
    std::vector<MathBox> boxes; // absolute, before drawing
    std::vector<LayoutNode> nodes;
    int layout_status;
    int status = -1;
    // aids sets both box_aid and origin_aid at once, so a test gets either both drawing aids or
    // neither.
    explicit Drawn(const std::string& text, bool aids = false) {
        host.attach(&layout);
        layout.box_aid = layout.origin_aid = aids ? 1 : 0;
        MathBox* root = nullptr;
        layout_status = mathml_layout(&layout, text.data(), int32_t(text.size()), &root);
        // If layout fails, drawing is not attempted and status stays -1, so any status check on it
        // fails.
        if (layout_status != 0) return;
        boxes = absolute_boxes(layout);
        nodes.assign(layout.state->nodes, layout.state->nodes + layout.state->node_count);
        status = mathml_render(&layout, text.data(), int32_t(text.size()));
    }
    // After a drawing this is a second release of the layout, which FreeTwiceIsHarmless shows does
    // nothing.
    ~Drawn() { mathml_free(&layout); }
};

// True when every point of the call lies within the box, widened by eps on each side: x in [b.x,
// b.x + width] and y in [b.y + depth, b.y + height]. A call with no points counts as inside.
bool inside(const LinesCall& c, const MathBox& b) {
    const double eps = 1e-9;
    for (size_t i = 0; i < c.xs.size(); ++i) {
        if (c.xs[i] < b.x - eps || c.xs[i] > b.x + b.width + eps) return false;
        if (c.ys[i] < b.y + b.depth - eps || c.ys[i] > b.y + b.height + eps) return false;
    }
    return true;
}

TEST(MathmlRender, TextAtItsPlace) {
    Drawn d("<mrow><mi>x</mi><mo>+</mo><mn>2</mn></mrow>");
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.host.texts.size(), 3u);
    EXPECT_EQ(d.host.texts[0].text, "x");
    // The single-letter identifier is drawn italic, while the operator and the number are checked
    // only for their position.
    EXPECT_EQ(d.host.texts[0].italic, 1);
    EXPECT_DOUBLE_EQ(d.host.texts[1].x, 10.5 + 3);
    EXPECT_EQ(d.host.texts[2].text, "2");
    EXPECT_DOUBLE_EQ(d.host.texts[2].x, 10.5 + 16 + 0.5);
    // Text and operators alone make no lines calls.
    EXPECT_TRUE(d.host.lines.empty());
    // Drawing releases the layout state itself, so the later free in the destructor has nothing
    // left to release.
    EXPECT_EQ(d.layout.state, nullptr); // drawing releases the layout
    EXPECT_TRUE(d.host.live.empty());
}

TEST(MathmlRender, PhantomTakesRoomAndDrawsNothing) {
    // The phantom fraction draws no text and no bar, yet z starts after the room the fraction
    // takes.
    Drawn d("<mrow><mphantom><mfrac><mi>x</mi><mi>y</mi></mfrac></mphantom><mi>z</mi></mrow>");
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.host.texts.size(), 1u);
    EXPECT_EQ(d.host.texts[0].text, "z");
    EXPECT_DOUBLE_EQ(d.host.texts[0].x, 10.5);
    EXPECT_TRUE(d.host.lines.empty());
}

// The fraction bar's width code is the script level: 0 at top level and 1 for a fraction inside a
// superscript.
TEST(MathmlRender, FractionBarWidthCodeIsTheLevel) {
    Drawn normal("<mfrac><mi>a</mi><mi>b</mi></mfrac>");
    ASSERT_EQ(normal.status, 0);
    ASSERT_EQ(normal.host.lines.size(), 1u);
    EXPECT_EQ(normal.host.lines[0].width_code, 0);
    // The bar runs from x 0 to 10, the width of the fraction.
    EXPECT_EQ(normal.host.lines[0].xs, (std::vector<double>{0, 10}));

    Drawn script("<msup><mi>a</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></msup>");
    ASSERT_EQ(script.status, 0);
    ASSERT_EQ(script.host.lines.size(), 1u);
    EXPECT_EQ(script.host.lines[0].width_code, 1);
}

TEST(MathmlRender, ThicknessOfStretchedShapes) {
    // Three pairs pin render_thickness across its range, from a shape that reaches 1 down to one
    // that gives only 0.05.
    EXPECT_DOUBLE_EQ(render_thickness(30, 10), 1);
    EXPECT_DOUBLE_EQ(render_thickness(15, 10), 0.75);
    EXPECT_DOUBLE_EQ(render_thickness(0.5, 10), 0.05);
}

TEST(MathmlRender, UnstretchyParenthesisIsOneEmHigh) {
    // With stretchy="false" the parenthesis ignores the mspace's height of 20 and depth of 6 and
    // keeps one em, which spans -5 to 5 here.
    Drawn d("<mrow><mo stretchy=\"false\">(</mo><mspace height=\"20\" depth=\"6\"/></mrow>");
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.host.lines.size(), 1u);
    const auto& ys = d.host.lines[0].ys;
    EXPECT_DOUBLE_EQ(*std::min_element(ys.begin(), ys.end()), -5);
    EXPECT_DOUBLE_EQ(*std::max_element(ys.begin(), ys.end()), 5);
}

TEST(MathmlRender, OverBraceSpansItsBase) {
    // The brace is one filled outline of 76 points. It stretches over the full 100 width of its
    // base, and its beak rises above y 11.5, over the base's height of 8.
    Drawn d("<mover><mspace width=\"100\" height=\"8\"/><mo>&OverBrace;</mo></mover>");
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.host.lines.size(), 1u);
    const LinesCall& c = d.host.lines[0];
    EXPECT_EQ(c.xs.size(), 76u);
    EXPECT_EQ(c.fill, 1);
    EXPECT_DOUBLE_EQ(*std::min_element(c.xs.begin(), c.xs.end()), 0);
    EXPECT_DOUBLE_EQ(*std::max_element(c.xs.begin(), c.xs.end()), 100);
    EXPECT_GT(*std::max_element(c.ys.begin(), c.ys.end()), 11.5); // beak up
}

// Each outline arrives as one lines call holding every flattened point: 106 for the integral and
// 76 for the brace.
TEST(MathmlRender, FlattenedOutlinesArriveWhole) {
    Drawn integral("<mo>&int;</mo>");
    ASSERT_EQ(integral.status, 0);
    ASSERT_EQ(integral.host.lines.size(), 1u);
    EXPECT_EQ(integral.host.lines[0].xs.size(), 106u);
    Drawn brace("<mrow><mo>{</mo><mi>x</mi></mrow>");
    ASSERT_EQ(brace.status, 0);
    ASSERT_EQ(brace.host.lines.size(), 1u);
    EXPECT_EQ(brace.host.lines[0].xs.size(), 76u);
}

// When a curve callback is set, it is given the 22 control points of the integral instead of the
// 106 flattened ones. points is static because a lambda without captures is needed to convert to
// the callback pointer.
TEST(MathmlRender, CurveCallbackGetsTheControlPoints) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    static int32_t points = 0;
    layout.curve = [](const double*, const double*, int32_t n, int32_t, const uint8_t*, int32_t,
                      void*) {
        points = n;
        return true;
    };
    const std::string text = "<mo>&int;</mo>";
    MathBox* root = nullptr;
    ASSERT_EQ(mathml_layout(&layout, text.data(), -1, &root), 0);
    ASSERT_EQ(mathml_render(&layout, text.data(), -1), 0);
    EXPECT_EQ(points, 22);
}

// The drawing aids must leave every text at the same x and y as the plain drawing.
TEST(MathmlRender, AidsDrawWithoutMovingAnything) {
    const std::string text = "<mrow><mi>x</mi><mo>=</mo><mfrac><mi>a</mi><mi>b</mi></mfrac></mrow>";
    Drawn plain(text);
    Drawn aided(text, true);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(aided.status, 0);
    ASSERT_EQ(plain.host.texts.size(), aided.host.texts.size());
    for (size_t i = 0; i < plain.host.texts.size(); ++i) {
        EXPECT_EQ(plain.host.texts[i].x, aided.host.texts[i].x);
        EXPECT_EQ(plain.host.texts[i].y, aided.host.texts[i].y);
    }
    int grey = 0, red = 0, bars = 0;
    for (const LinesCall& c : aided.host.lines) {
        // Aid lines are marked by width code 1000. Any other width code here can only be the
        // fraction bar.
        if (c.width_code != 1000) {
            ++bars;
            continue;
        }
        ASSERT_TRUE(c.coloured);
        if (c.rgb[0] == 170 && c.rgb[1] == 170 && c.rgb[2] == 170) ++grey;
        if (c.rgb[0] == 255 && c.rgb[1] == 0 && c.rgb[2] == 0) ++red;
    }
    // Six elements (mrow, mi, mo, mfrac and its two mi) each get one grey outline. The four texts
    // x, =, a and b each get a red cross of two lines.
    EXPECT_EQ(grey, 6);    // one outline per element
    EXPECT_EQ(red, 2 * 4); // a cross per text
    EXPECT_EQ(bars, 1);
}

TEST(MathmlRender, ColourReachesTheHost) {
    // The colour set on the mrow reaches the texts of its children and the fraction bar.
    Drawn d("<mrow mathcolor=\"#00f\"><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></mrow>");
    ASSERT_EQ(d.status, 0);
    for (const TextCall& t : d.host.texts) {
        EXPECT_TRUE(t.coloured);
        EXPECT_EQ(t.rgb[2], 255);
    }
    ASSERT_EQ(d.host.lines.size(), 1u);
    EXPECT_TRUE(d.host.lines[0].coloured);
    // The name "orange" given as mathcolor leaves the text with no colour, while the converter
    // writes that colour as #ff8000.
    Drawn none("<mi mathcolor=\"orange\">x</mi>");
    EXPECT_FALSE(none.host.texts[0].coloured);
}

// Every shape lies inside the box of its mo.
TEST(MathmlRender, ShapesStayInsideTheirBoxes) {
    // Fences stretch to the mspace beside them by default, while the four in stretchy_fences
    // stretch only with stretchy="true". Accents are tried over a wide and a narrow base, and
    // large operators are tried alone.
    const char* fences[] = {"(",        ")",        "[",      "]",       "{",
                            "}",        "|",        "&Vert;", "&lceil;", "&rceil;",
                            "&lfloor;", "&rfloor;", "&lang;", "&rang;"};
    const char* stretchy_fences[] = {"/", "\\", "&lt;", "&gt;"};
    const char* accents[] = {"^",
                             "~",
                             "&caron;",
                             "&breve;",
                             "&OverBar;",
                             "&LeftArrow;",
                             "&RightArrow;",
                             "&LeftRightArrow;",
                             "&OverBracket;",
                             "&UnderBracket;",
                             "&OverParenthesis;",
                             "&UnderParenthesis;",
                             "&OverBrace;",
                             "&UnderBrace;",
                             "_",
                             "&DoubleDot;",
                             "&dot;",
                             "&TripleDot;",
                             "&DotDot;"};
    const char* large[] = {"&prod;",   "&coprod;", "&sum;",    "&int;",      "&Int;",
                           "&iiint;",  "&iiiint;", "&oint;",   "&Conint;",   "&bigwedge;",
                           "&bigvee;", "&bigcap;", "&bigcup;", "&biguplus;", "&amalg;"};
    std::vector<std::string> texts;
    for (const char* f : fences)
        texts.push_back(std::string("<mrow><mo>") + f +
                        "</mo><mspace height=\"20\" depth=\"6\"/></mrow>");
    for (const char* f : stretchy_fences)
        texts.push_back(std::string("<mrow><mo stretchy=\"true\">") + f +
                        "</mo><mspace height=\"20\" depth=\"6\"/></mrow>");
    for (const char* a : accents) {
        texts.push_back(std::string("<mover><mi>abcd</mi><mo>") + a + "</mo></mover>");
        texts.push_back(std::string("<mover><mi>a</mi><mo>") + a + "</mo></mover>");
    }
    for (const char* op : large)
        texts.push_back(std::string("<mo>") + op + "</mo>");
    for (const std::string& text : texts) {
        Drawn d(text);
        ASSERT_EQ(d.status, 0) << text;
        EXPECT_FALSE(d.host.lines.empty()) << text;
        // Each text has exactly one mo, so the last MATHML_MO node found is that operator.
        int32_t mo = -1;
        for (size_t k = 0; k < d.nodes.size(); ++k)
            if (d.nodes[k].element == MATHML_MO) mo = int32_t(k);
        ASSERT_GE(mo, 0);
        for (const LinesCall& c : d.host.lines)
            EXPECT_TRUE(inside(c, d.boxes[size_t(mo)])) << text;
    }
}

TEST(MathmlRender, RadicalsAndFences) {
    Drawn sq("<msqrt><mi>x</mi></msqrt>");
    ASSERT_EQ(sq.status, 0);
    ASSERT_EQ(sq.host.lines.size(), 1u);
    const LinesCall& r = sq.host.lines[0];
    // The square root sign is one filled outline of 8 points. It starts at the element's left edge
    // and reaches y 10, and its fourth point lies at x 15.
    EXPECT_EQ(r.xs.size(), 8u);
    EXPECT_EQ(r.fill, 1);
    EXPECT_DOUBLE_EQ(r.xs[0], 0); // the sign starts at the element's left edge
    EXPECT_DOUBLE_EQ(*std::max_element(r.ys.begin(), r.ys.end()), 10);
    EXPECT_DOUBLE_EQ(r.xs[3], 15);

    // With close="", only the opening bracket is drawn, as 4 points, and the identifier then
    // starts at x 7.
    Drawn fenced("<mfenced open=\"[\" close=\"\"><mi>x</mi></mfenced>");
    ASSERT_EQ(fenced.status, 0);
    ASSERT_EQ(fenced.host.lines.size(), 1u);
    EXPECT_EQ(fenced.host.lines[0].xs.size(), 4u);
    EXPECT_DOUBLE_EQ(fenced.host.texts[0].x, 7);
}

TEST(MathmlRender, EmptyBoxesDrawNothingNonFinite) {
    // A host that measures nothing: spans and widths are zero.
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    // With every measure zero, spans and widths are zero, so any division by them in shape drawing
    // would show here as a non-finite point.
    layout.measure = [](const void*, int32_t, int32_t, int32_t, int32_t, MathBox* box, void*) {
        box->width = box->height = box->depth = 0;
    };
    const std::string text =
        "<mrow><msqrt><mrow/></msqrt><mo>&sum;</mo><mo>&int;</mo><mo>(</mo><mroot><mrow/><mrow/>"
        "</mroot><mover><mrow/><mo>~</mo></mover></mrow>";
    MathBox* root = nullptr;
    ASSERT_EQ(mathml_layout(&layout, text.data(), -1, &root), 0);
    ASSERT_EQ(mathml_render(&layout, text.data(), -1), 0);
    for (const LinesCall& c : host.lines)
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_TRUE(std::isfinite(c.xs[i]) && std::isfinite(c.ys[i]));
}

TEST(MathmlRender, PlainTextDrawsTheStringAtTheRoot) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    // In plain-text mode the input "x<y" is not read as markup. It is drawn whole as one text.
    layout.plain_text = 1;
    MathBox* root = nullptr;
    ASSERT_EQ(mathml_layout(&layout, "x<y", -1, &root), 0);
    // The root box is moved after layout, so drawing must read the root's position at render time.
    root->x = 5;
    root->y = -3;
    ASSERT_EQ(mathml_render(&layout, "x<y", -1), 0);
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0].text, "x<y");
    EXPECT_EQ(host.texts[0].x, 5);
    EXPECT_EQ(host.texts[0].y, -3);
}

TEST(MathmlRender, HostFailureStopsTheDrawing) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    // A draw_text callback that fails makes mathml_render return 6. The test then checks that
    // everything allocated is still released.
    layout.draw_text = [](const void*, int32_t, int32_t, int32_t, int32_t, const uint8_t*, double,
                          double, void*) { return false; };
    MathBox* root = nullptr;
    ASSERT_EQ(mathml_layout(&layout, "<mi>x</mi>", -1, &root), 0);
    EXPECT_EQ(mathml_render(&layout, "<mi>x</mi>", -1), 6);
    EXPECT_TRUE(host.live.empty());
}

} // namespace
