// Boxes of the layout pass with the fake host (characters 10 wide, height
// 8, depth -2, so em = 10 at every level), and the texts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "formats/mathml/layout/layout_internal.h"
#include "tests/formats/mathml/mathml_host.h"

namespace {

// Attaches the fake host, runs the optional setup between attach and layout, and keeps the status.
// The destructor frees the layout whatever the status was.
struct Laid {
    FakeHost host;
    MathLayout layout;
    MathBox* root = nullptr;
    int status;
    explicit Laid(const std::string& text, const std::function<void(MathLayout&)>& setup = {}) {
        host.attach(&layout);
        if (setup) setup(layout);
        status = mathml_layout(&layout, text.data(), int32_t(text.size()), &root);
    }
    ~Laid() { mathml_free(&layout); }
    // Valid only after a successful layout, since state is null on failure.
    const LayoutNode& node(int32_t k) const { return layout.state->nodes[k]; }
    const MathBox& box(int32_t k) const { return layout.state->nodes[k].box; }
};

void expect_box(const MathBox& b, double x, double y, double depth, double height, double width,
                const std::string& what) {
    EXPECT_NEAR(b.x, x, 1e-9) << what;
    EXPECT_NEAR(b.y, y, 1e-9) << what;
    EXPECT_NEAR(b.depth, depth, 1e-9) << what;
    EXPECT_NEAR(b.height, height, 1e-9) << what;
    EXPECT_NEAR(b.width, width, 1e-9) << what;
}

// A single identifier takes its box straight from the host: depth -2, height 8, width 10, with em
// 10 at both levels.
TEST(MathmlLayout, OneIdentifierIsOneNode) {
    Laid l("<mi>x</mi>");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.layout.state->node_count, 1);
    ASSERT_EQ(l.root, &l.layout.state->nodes[0].box);
    expect_box(*l.root, 0, 0, -2, 8, 10, "mi");
    EXPECT_EQ(l.layout.em, 10);
    EXPECT_EQ(l.layout.script_em, 10);
}

// The cases show the codes: 25 for no element, 6 for text outside any element, 5 for a wrong
// structure or child count, 4 for a second root, 21 for an unknown entity and 13 for an unclosed
// element.
TEST(MathmlLayout, StatusCodes) {
    const struct {
        const char* text;
        int status;
    } cases[] = {
        {"", 25},
        {"<!-- nothing -->", 25},
        {"abc", 6},                                           // text outside every element
        {"<mfrac><mi>a</mi><mi>b</mi><mi>c</mi></mfrac>", 5}, // three children
        {"<mfrac><mi>a</mi></mfrac>", 5},
        {"<mroot><mi>a</mi></mroot>", 5},
        {"<msubsup><mi>a</mi><mi>b</mi></msubsup>", 5},
        {"<munderover><mi>a</mi><mi>b</mi></munderover>", 5},
        {"<msup><mi>a</mi></msup>", 5},
        {"<mrow>x</mrow>", 6},                                // text in a container
        {"<mtd><mi>x</mi></mtd>", 5},                         // mtd outside mtr
        {"<mrow><mtr><mtd><mi>x</mi></mtd></mtr></mrow>", 5}, // mtr outside mtable
        {"<math></math>", 5},                                 // math without children
        {"<mrow></mi>", 5},                                   // an end that closes nothing open
        {"<mi>x</mi><mi>y</mi>", 4},                          // a second root
        {"<mi>&bogus;</mi>", 21},
        {"<mrow><mi>x</mi>", 13},
        {"<ms>a b</ms>", 0},
        {"<merror><mi>x</mi></merror>", 0},
        {"<none/>", 0},
    };
    for (const auto& c : cases) {
        Laid l(c.text);
        EXPECT_EQ(l.status, c.status) << c.text;
        // On failure there is no root and no state, and every block from the allocator has been
        // released.
        if (c.status != 0) {
            EXPECT_EQ(l.root, nullptr) << c.text;
            EXPECT_EQ(l.layout.state, nullptr) << c.text;
            EXPECT_TRUE(l.host.live.empty()) << c.text;
        }
    }
}

TEST(MathmlLayout, RefusedTextBufferGives29BeforeParsing) {
    Laid l("<mi>x</mi>",
           [](MathLayout& m) { static_cast<FakeHost*>(m.allocator_data)->refuse_size = 4096; });
    EXPECT_EQ(l.status, 29);
    EXPECT_TRUE(l.host.measured.empty());
    EXPECT_TRUE(l.host.live.empty());
}

TEST(MathmlLayout, Colours) {
    const struct {
        const char* text;
        bool coloured;
        uint8_t r, g, b;
    } cases[] = {
        {"<mrow mathcolor=\"#f00\"><mi>x</mi></mrow>", true, 255, 0, 0},
        {"<mrow mathcolor=\"red\"><mi>x</mi></mrow>", true, 255, 0, 0},
        {"<mrow mathcolor=\"#12aB9z\"><mi>x</mi></mrow>", true, 0x12, 0xAB, 0x90},
        {"<mrow mathcolor=\"red\"><mi mathcolor=\"orange\">x</mi></mrow>", false, 0, 0, 0},
        {"<merror><mi>x</mi></merror>", true, 255, 0, 0},
    };
    for (const auto& c : cases) {
        Laid l(c.text);
        ASSERT_EQ(l.status, 0) << c.text;
        // Node 1 is the child inside the outer element.
        const LayoutNode& child = l.node(1);
        EXPECT_EQ((child.flags & MATHML_COLOURED) != 0, c.coloured) << c.text;
        if (c.coloured) {
            EXPECT_EQ(child.colour[0], c.r) << c.text;
            EXPECT_EQ(child.colour[1], c.g) << c.text;
            EXPECT_EQ(child.colour[2], c.b) << c.text;
        }
    }
}

TEST(MathmlLayout, LengthsAndPadding) {
    const struct {
        const char* text;
        double width;
        double height;
        double depth;
    } cases[] = {
        {"<mpadded width=\"2em\"><mi>xyz</mi></mpadded>", 20, 8, -2},
        {"<mpadded width=\"+2em\"><mi>xyz</mi></mpadded>", 50, 8, -2},
        {"<mpadded width=\"-1em\" height=\"3pt\" depth=\"+1\"><mi>xyz</mi></mpadded>", 20, 3, -3},
        {"<mspace width=\"1cm\"/>", 28.3465, 0, 0},
        {"<mspace width=\"50%\"/>", 0, 0, 0},
        {"<mspace width=\"2in\" height=\"1pc\" depth=\"10px\"/>", 144, 12, -7.2},
        {"<mspace width=\"1.5mm\" height=\"2ex\" depth=\"0cm\"/>", 4.251975, 20, 0},
        {"<mspace width=\" 3 furlongs\"/>", 3, 0, 0},
    };
    for (const auto& c : cases) {
        Laid l(c.text);
        ASSERT_EQ(l.status, 0) << c.text;
        EXPECT_NEAR(l.root->width, c.width, 1e-9) << c.text;
        EXPECT_NEAR(l.root->height, c.height, 1e-9) << c.text;
        EXPECT_NEAR(l.root->depth, c.depth, 1e-9) << c.text;
    }
}

// Four hundred nines would overflow a finite double, yet the width stays finite.
TEST(MathmlLayout, HugeLengthsStayFinite) {
    const std::string text = "<mspace width=\"" + std::string(400, '9') + "em\"/>";
    Laid l(text);
    ASSERT_EQ(l.status, 0);
    EXPECT_TRUE(std::isfinite(l.root->width));
}

TEST(MathmlLayout, ColumnAlignMasks) {
    const struct {
        const char* value;
        uint32_t left;
        uint32_t right;
    } cases[] = {
        {"left right center left", 9, 2},
        {"right right", 0, 3},
        {"left middle right", 1, 0},
        {"left left left left left right", 15, 0},
    };
    for (const auto& c : cases) {
        Laid l(std::string("<mtable columnalign=\"") + c.value + "\"></mtable>");
        ASSERT_EQ(l.status, 0) << c.value;
        EXPECT_EQ(l.node(0).left_mask, c.left) << c.value;
        EXPECT_EQ(l.node(0).right_mask, c.right) << c.value;
    }
}

TEST(MathmlLayout, PlainTextGrowsByTheMarginAtBothEnds) {
    // Plain text is measured unparsed as "a<b". A margin of 0.1 em (1 unit) is added to height and
    // depth, while the width stays 30.
    Laid l("a<b", [](MathLayout& m) {
        m.plain_text = 1;
        m.margin = 0.1;
    });
    ASSERT_EQ(l.status, 0);
    expect_box(*l.root, 0, 0, -3, 9, 30, "plain");
    EXPECT_EQ(l.host.measured.back().text, "a<b");
}

TEST(MathmlLayout, RootMarginIsInUnits) {
    Laid l("<mi>x</mi>", [](MathLayout& m) { m.margin = 0.5; });
    ASSERT_EQ(l.status, 0);
    // The margin of 0.5 is added as is, giving 8.5 and -2.5, not scaled by em.
    expect_box(*l.root, 0, 0, -2.5, 8.5, 10, "margin");
}

TEST(MathmlLayout, TokenStyles) {
    const struct {
        const char* text;
        const char* measured;
        int32_t italic;
        int32_t bold;
    } cases[] = {
        {"<mi>x</mi>", "x", 1, 0},
        {"<mi> sin </mi>", "sin", 0, 0},
        {"<mi mathvariant=\"normal\">x</mi>", "x", 0, 0},
        {"<mi mathvariant=\"bold\">x</mi>", "x", 0, 1},
        {"<mn mathvariant=\"bold-italic\">2</mn>", "2", 1, 1},
        {"<mtext mathvariant=\"italic\">ab</mtext>", "ab", 1, 0},
        {"<mi>&#x1D400;</mi>", "\xF0\x9D\x90\x80", 1, 0},
        {"<mi>\xED\xA0\xB5\xED\xB0\x80</mi>", "\xF0\x9D\x90\x80", 1, 0}, // surrogates joined
        {"<mi>&alpha;</mi>", "\xCE\xB1", 1, 0},
        {"<mi>&alpha;&InvisibleTimes;</mi>", "\xCE\xB1", 0, 0}, // two characters, one drawn
    };
    for (const auto& c : cases) {
        Laid l(c.text);
        ASSERT_EQ(l.status, 0) << c.text;
        const MeasureCall& m = l.host.measured.back();
        EXPECT_EQ(m.text, c.measured) << c.text;
        EXPECT_EQ(m.italic, c.italic) << c.text;
        EXPECT_EQ(m.bold, c.bold) << c.text;
    }
}

TEST(MathmlLayout, OperatorSpacing) {
    // a at 0 (10 wide), gap 0.5, then the mo with its spaces.
    Laid row("<mrow><mi>a</mi><mo>=</mo><mi>b</mi></mrow>");
    ASSERT_EQ(row.status, 0);
    EXPECT_EQ(row.node(2).operator_class, 3);
    EXPECT_DOUBLE_EQ(row.node(2).lspace, 5);
    EXPECT_DOUBLE_EQ(row.node(2).rspace, 5);
    EXPECT_DOUBLE_EQ(row.box(2).x, 10.5 + 5);
    EXPECT_DOUBLE_EQ(row.box(2).width, 20);
    EXPECT_DOUBLE_EQ(row.box(3).x, 10.5 + 20 + 0.5);

    Laid script("<msup><mi>a</mi><mrow><mi>b</mi><mo>=</mo><mi>c</mi></mrow></msup>");
    ASSERT_EQ(script.status, 0);
    EXPECT_EQ(script.node(4).level, 1);
    // At script level 1 the spaces around '=' shrink from 5 to 2.
    EXPECT_DOUBLE_EQ(script.node(4).lspace, 2);
    EXPECT_DOUBLE_EQ(script.node(4).rspace, 2);

    // At either end of a row the operator gets no left space and keeps only the bare width of 10.
    for (const char* text :
         {"<mrow><mo>=</mo><mi>b</mi></mrow>", "<mrow><mi>b</mi><mo>=</mo></mrow>",
          "<msup><mi>a</mi><mrow><mo>=</mo><mi>b</mi></mrow></msup>"}) {
        Laid ends(text);
        ASSERT_EQ(ends.status, 0) << text;
        for (int32_t k = 0; k < ends.layout.state->node_count; ++k) {
            if (ends.node(k).element != MATHML_MO) continue;
            EXPECT_DOUBLE_EQ(ends.node(k).lspace, 0) << text;
            EXPECT_DOUBLE_EQ(ends.box(k).width, 10) << text;
        }
    }
}

TEST(MathmlLayout, MinusSigns) {
    Laid l("<mrow><mo>-</mo><mi>a</mi><mo>-</mo><mi>b</mi><mo>&it;</mo><mo>,</mo></mrow>");
    ASSERT_EQ(l.status, 0);
    // A leading minus is class 4 with spaces 0 and 1, a binary minus is class 5 with 3 on each
    // side, &it; is class 7 with an empty text of width 0.5, and the comma is class 2 with right
    // space 2.
    EXPECT_EQ(l.node(1).operator_class, 4);
    EXPECT_DOUBLE_EQ(l.node(1).lspace, 0);
    EXPECT_DOUBLE_EQ(l.node(1).rspace, 1);
    EXPECT_EQ(l.node(3).operator_class, 5);
    EXPECT_DOUBLE_EQ(l.node(3).lspace, 3);
    EXPECT_DOUBLE_EQ(l.node(3).rspace, 3);
    EXPECT_EQ(l.node(5).operator_class, 7);
    EXPECT_DOUBLE_EQ(l.node(5).lspace, 0.25);
    EXPECT_DOUBLE_EQ(l.box(5).width, 0.5); // an empty text
    EXPECT_EQ(l.node(6).operator_class, 2);
    EXPECT_DOUBLE_EQ(l.node(6).rspace, 2);
    int minus = 0;
    for (const MeasureCall& m : l.host.measured)
        if (m.text == "\xE2\x88\x92") ++minus;
    // Both hyphens are measured as the three-byte character that the 16-bit test at the end shows
    // as u2212.
    EXPECT_EQ(minus, 2);
}

TEST(MathmlLayout, FractionCentresTheNarrowerPart) {
    Laid l("<mfrac><mi>a</mi><mi>bcd</mi></mfrac>");
    ASSERT_EQ(l.status, 0);
    // The width is that of the wider part, 30. The height and depth are each 2 + 8 + 2.
    expect_box(l.box(0), 0, 0, -2 - 8 - 2, 2 + 8 + 2, 30, "mfrac");
    // The numerator is centred at (30 - 10) / 2 = 10, and its y of 4 puts its bottom at 4 - 2 = 2.
    expect_box(l.box(1), 10, 4, -2, 8, 10, "numerator");
    EXPECT_DOUBLE_EQ(l.box(1).y + l.box(1).depth, 2); // 0.2 em above the bar
    expect_box(l.box(2), 0, -10, -2, 8, 30, "denominator");
}

TEST(MathmlLayout, FenceStretchesToItsRow) {
    Laid l("<mrow><mo>(</mo><mspace width=\"1\" height=\"20\" depth=\"6\"/></mrow>");
    ASSERT_EQ(l.status, 0);
    EXPECT_TRUE(l.node(1).flags & MATHML_STRETCH_V);
    // The fence stretches to the spacer's height of 20 and depth of -6.
    expect_box(l.box(1), 1, 0, -6, 20, 3.9 + 2, "(");
}

TEST(MathmlLayout, LargeOperators) {
    Laid integral("<mo>&int;</mo>");
    ASSERT_EQ(integral.status, 0);
    EXPECT_TRUE(integral.node(0).flags & MATHML_LARGE_OP);
    // 2.4 and 1.6 times the whole letter (height 8, depth -2), centred on
    // the baseline, which runs through the letters' middle.
    expect_box(*integral.root, 1, 0, -(12 + 2), 12 + 2, 18 + 2, "integral");
    EXPECT_DOUBLE_EQ(integral.node(0).skew, -0.32 * 18);
    // The integral is measured as "I" and the sum as "S".
    EXPECT_EQ(integral.host.measured.back().text, "I");

    Laid sum("<mo>&sum;</mo>");
    ASSERT_EQ(sum.status, 0);
    expect_box(*sum.root, 1, 0, -(8 + 2), 8 + 2, 12 + 2, "sum");
    EXPECT_DOUBLE_EQ(sum.node(0).skew, 0);
    EXPECT_EQ(sum.host.measured.back().text, "S");

    Laid twice("<mo>&Int;</mo>");
    ASSERT_EQ(twice.status, 0);
    EXPECT_DOUBLE_EQ(twice.node(0).skew, -0.24 * 24);
}

TEST(MathmlLayout, ScriptsOfASkewedBase) {
    Laid l("<msubsup><mo>&int;</mo><mi>a</mi><mi>b</mi></msubsup>");
    ASSERT_EQ(l.status, 0);
    const double skew = -0.32 * 18;
    // The superscript sits at the base width of 20 and the subscript is shifted by the base's
    // skew. The box is 20 + 10 wide.
    EXPECT_DOUBLE_EQ(l.box(2).x, 20 + skew);
    EXPECT_DOUBLE_EQ(l.box(3).x, 20);
    EXPECT_DOUBLE_EQ(l.box(0).width, 20 + 10);
    EXPECT_DOUBLE_EQ(l.box(3).y, 14);      // on the base's height
    EXPECT_DOUBLE_EQ(l.box(2).y, -14 + 2); // bottoms aligned
    EXPECT_EQ(l.node(2).level, 1);
}

TEST(MathmlLayout, TableColumns) {
    const std::string row =
        "<mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd><mtd><mi>c</mi></mtd></mtr>";
    Laid l("<mtable>" + row + row + "</mtable>");
    ASSERT_EQ(l.status, 0);
    // Each row is 8 + 2 = 10 tall with a 3-unit gap, centred on the baseline. Three 10-wide
    // columns with two 10-unit gaps give 50.
    const double h = 2 * 10 + 3; // two rows of 10 and one gap of 0.3 em
    expect_box(*l.root, 0, 0, -h / 2, h / 2, 30 + 20, "table");
    // Cells: x = columns before + gaps; the first row's cells on top.
    EXPECT_DOUBLE_EQ(l.box(2).x, 0);
    EXPECT_DOUBLE_EQ(l.box(4).x, 20);
    EXPECT_DOUBLE_EQ(l.box(6).x, 40);
    // Node 2 is the first row's first mtd, and node 9 is the second row's first mtd, one row (10)
    // plus one gap (3) further down.
    EXPECT_DOUBLE_EQ(l.box(2).y, h / 2 - 8);
    EXPECT_DOUBLE_EQ(l.box(9).y, h / 2 - 8 - 2 - 3 - 8);
}

TEST(MathmlLayout, TableAlignment) {
    // The widest cell of each column is 30; narrower ones move by the masks.
    std::string cells1, cells2;
    for (int i = 0; i < 6; ++i) {
        cells1 += "<mtd><mi>abc</mi></mtd>";
        cells2 += "<mtd><mi>a</mi></mtd>";
    }
    Laid l("<mtable columnalign=\"left right center\"><mtr>" + cells1 + "</mtr><mtr>" + cells2 +
           "</mtr></mtable>");
    ASSERT_EQ(l.status, 0);
    // The second row's first mtd comes after the table, the first mtr, the 12 nodes of the first
    // row's six cells and the second mtr. Each cell holds an mi, so its cells are two indices
    // apart.
    const int32_t second_row = 1 + 1 + 12 + 1;
    // Columns start every 40. Left adds 0, right adds 30 - 10 = 20 and centre adds 10. The columns
    // past the three listed get the centred offset.
    const double expected[] = {0, 40 + 20, 80 + 10, 120 + 10, 160 + 10, 200 + 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(l.box(second_row + 2 * i).x, expected[i]) << i;
}

// merror takes its children's room in a row; ms text is measured as mtext.
TEST(MathmlLayout, ErrorAndStringElements) {
    Laid l("<mrow><merror><mi>x</mi><mi>y</mi></merror><ms> a b </ms></mrow>");
    ASSERT_EQ(l.status, 0);
    // merror holds two 10-wide children with a 0.5 gap, giving 20.5. The ms then starts after a
    // further 0.5 gap.
    EXPECT_DOUBLE_EQ(l.box(1).width, 20.5);
    EXPECT_DOUBLE_EQ(l.box(4).x, 21);
    EXPECT_DOUBLE_EQ(l.box(4).width, 30);
    // The ms text " a b " is trimmed to "a b", measured upright and 30 wide.
    EXPECT_EQ(l.host.measured.back().text, "a b");
    EXPECT_EQ(l.host.measured.back().italic, 0);
}

TEST(MathmlLayout, EmptyRowIsAsHighAsM) {
    Laid l("<mrow></mrow>");
    ASSERT_EQ(l.status, 0);
    // An empty row still has the height and depth of a measured character, with width 0.
    expect_box(*l.root, 0, 0, -2, 8, 0, "mrow");
}

TEST(MathmlLayout, RootAndSquareRoot) {
    Laid sq("<msqrt><mi>x</mi></msqrt>");
    ASSERT_EQ(sq.status, 0);
    // The radical adds 2 above the content and 5 to its left, giving height 10 and width 15.
    expect_box(*sq.root, 0, 0, -2, 10, 15, "msqrt");
    EXPECT_DOUBLE_EQ(sq.box(1).x, 5);

    Laid narrow("<mroot><mi>x</mi><mn>3</mn></mroot>"); // 0.3 T = 3 <= 10
    ASSERT_EQ(narrow.status, 0);
    // The index sits at x 0 and y -2 + 5 + 2, and the base is shifted to x 12, for a total width
    // of 22.
    EXPECT_DOUBLE_EQ(narrow.box(1).x, 12);
    EXPECT_DOUBLE_EQ(narrow.box(2).x, 0);
    EXPECT_DOUBLE_EQ(narrow.box(2).y, -2 + 5 + 2);
    EXPECT_DOUBLE_EQ(narrow.root->width, 22);
    EXPECT_DOUBLE_EQ(narrow.root->height, 10);
}

TEST(MathmlLayout, AccentStretchesOverItsBase) {
    Laid l("<mover><mspace width=\"100\" height=\"8\"/><mo>&OverBrace;</mo></mover>");
    ASSERT_EQ(l.status, 0);
    EXPECT_DOUBLE_EQ(l.box(2).x, 0);
    EXPECT_DOUBLE_EQ(l.box(2).width, 100);
    // The brace spans the base's 100 width. Its y is the base height plus 2 + 1.5, and the root
    // height becomes 2 + 8 + 3.
    EXPECT_DOUBLE_EQ(l.box(2).y, 2 + 8 + 1.5);
    EXPECT_DOUBLE_EQ(l.root->height, 2 + 8 + 3);
}

TEST(MathmlLayout, StretchyBaseWidensToItsScript) {
    Laid l("<munder><mo>&RightArrow;</mo><mi>abcd</mi></munder>");
    ASSERT_EQ(l.status, 0);
    // The stretchy arrow widens to its 40-wide script, and both start at 0.
    EXPECT_DOUBLE_EQ(l.box(1).x, 0);
    EXPECT_DOUBLE_EQ(l.box(1).width, 40);
    EXPECT_DOUBLE_EQ(l.box(2).x, 0);
    EXPECT_DOUBLE_EQ(l.root->width, 40);
}

TEST(MathmlLayout, PrimeKeepsItsBaseSize) {
    Laid l("<msup><mi>x</mi><mo>'</mo></msup>");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.node(2).operator_class, 1);
    // The prime is measured as the three-byte prime character at level 0, even though it sits in
    // the script position.
    EXPECT_EQ(l.host.measured.back().text, "\xE2\x80\xB2");
    EXPECT_EQ(l.host.measured.back().level, 0);
}

TEST(MathmlLayout, SixteenBitHost) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    // utf8 = 0 makes measure receive UTF-16 units, and n counts those units.
    layout.utf8 = 0;
    std::vector<std::u16string> seen;
    layout.measure = [](const void* text, int32_t n, int32_t, int32_t, int32_t, MathBox* box,
                        void* data) {
        static_cast<std::vector<std::u16string>*>(data)->push_back(
            std::u16string(static_cast<const char16_t*>(text), size_t(n)));
        box->width = 10.0 * n;
        box->height = 8;
        box->depth = -2;
    };
    // host_data now points at the vector the replacement measure fills, not at the host.
    layout.host_data = &seen;
    MathBox* root = nullptr;
    const std::string text = "<mo>-</mo>";
    ASSERT_EQ(mathml_layout(&layout, text.data(), -1, &root), 0);
    // Even in the 16-bit mode the hyphen in an mo is measured as u2212.
    EXPECT_EQ(seen.back(), u"\u2212");
    mathml_free(&layout);
}

} // namespace
