// Whole conversions: error codes, the exact MathML of each construct, and
// the bounds of the work area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/formats/tex/tex_harness.h"

namespace {

// tex_xml_check returns a code and writes the nesting depth at its end. depth starts at -1 so a
// depth that is never written fails, and depth 0 means every element was closed.
void expect_well_formed(const std::string& mathml, int expected_code = 0) {
    int64_t depth = -1;
    EXPECT_EQ(tex_xml_check(mathml, &depth), expected_code) << mathml;
    if (expected_code == 0) {
        EXPECT_EQ(depth, 0) << mathml;
    }
}

// Most cases use flags 7. Clearing bit 0 (flags 6) makes a dollar sign fail with code 24: "$x$"
// and "\\frac $" then give 24 instead of 0 and 11.
TEST(TexConvert, ErrorCodes) {
    const struct {
        const char* text;
        int code;
        int32_t flags;
    } cases[] = {
        {"", 16, 7},
        {" \t ", 16, 7},
        {"{", 17, 7},
        {"}", 18, 7},
        {"x\\", 3, 7},
        {"\\abcdefghijklmnopqrstuvwxyzabcde", 4, 7},
        {"\\foo", 5, 7},
        {"\xEE\x80\x80", 8, 7},
        {"x^2^3", 19, 7},
        {"x_1_2", 20, 7},
        {"x_1'", 0, 7},
        {"x^1'", 19, 7},
        {"a\\over b\\over c", 10, 7},
        {"\\root 2", 13, 7},
        {"\\sqrt[3}x", 18, 7},
        {"\\sqrt[3", 17, 7},
        {"\\sqrt[\\root 3]x", 13, 7},
        {"\\of", 28, 7},
        {"x\\of y", 28, 7},
        {"a&b", 22, 7},
        {"a\\cr b", 23, 7},
        {"\\color{pink}x", 29, 7},
        {"\\color{abcdefghijklmnop}x", 29, 7},
        {"\\color{red", 17, 7},
        {"\\color x", 11, 7},
        {"$x$", 24, 6},
        {"$x$ y", 31, 7},
        {"$x$ \t\n", 0, 7},
        {"\\right\\backslash", 9, 7},
        {"\\left(x\\right\\backslash", 9, 7},
        {"\\left\\alpha", 9, 7},
        {"\\left", 11, 7},
        {"\\right)", 25, 7},
        {"{x\\right)", 25, 7},
        {"\\left(x", 17, 7},
        {"\\left(x}", 18, 7},
        {"\\end{foo}", 6, 7},
        {"\\begin{foo}", 6, 7},
        {"x\\end{array}", 26, 7},
        {"\\begin{array}{l}a", 17, 7},
        {"\\hbox", 2, 7},
        {"\\color", 2, 7},
        {"\\begin", 2, 7},
        {"\\end", 2, 7},
        {"\\hbox x", 11, 7},
        {"\\hbox{x", 17, 7},
        {"\\not a", 14, 7},
        {"\\not", 11, 7},
        {"\\limits", 15, 7},
        {"x\\limits", 15, 7},
        {"\\frac", 11, 7},
        {"\\frac{a}", 11, 7},
        {"\\frac}", 11, 7},
        {"\\frac\\sin 2", 12, 7},
        {"\\frac $", 11, 7},
        {"\\frac $", 24, 6},
        {"#a", 21, 7},
        {"#", 21, 7},
        {"#1", 33, 7}, // the default callback writes no parameter
    };
    for (const auto& c : cases) {
        const TexRun r = tex_run(c.text, c.flags);
        EXPECT_EQ(r.status, c.code) << c.text;
        // Even on error the converter must leave untouched the canaries the harness places around
        // the work area.
        EXPECT_TRUE(r.canaries_intact) << c.text;
    }
}

TEST(TexConvert, WorkAreaBelow256UnitsIsRefused) {
    // A work area of 255 units is refused with code 1, and 256 units is enough for "x".
    EXPECT_EQ(tex_run("x", 7, 255).status, 1);
    EXPECT_EQ(tex_run("x", 7, 256).status, 0);
}

// The flags change the layout of the output: 15 writes \lim_x as msub instead of munder, 3 writes
// msubsup's scripts in the other order, and 5 writes mroot's index before its base.
TEST(TexConvert, ExactMathml) {
    const struct {
        const char* text;
        int32_t flags;
        const char* mathml;
    } cases[] = {
        {"x^2", 7, "<msup><mi>x</mi><mn>2</mn></msup>"},
        {"\\frac12", 7, "<mfrac><mn>1</mn><mn>2</mn></mfrac>"},
        {"\\frac{a+b}c", 7, "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi>c</mi></mfrac>"},
        {"\\frac\\alpha 2", 7, "<mfrac><mi>\xCE\xB1</mi><mn>2</mn></mfrac>"},
        {"a+b+c", 7, "<mrow><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></mrow>"},
        {"a-b+c", 7,
         "<mrow><mrow><mi>a</mi><mo>-</mo><mi>b</mi></mrow><mo>+</mo><mi>c</mi></mrow>"},
        {"a+b\\cdot c", 7,
         "<mrow><mi>a</mi><mo>+</mo><mrow><mi>b</mi><mo>\xE2\x8B\x85</mo><mi>c</mi></mrow>"
         "</mrow>"},
        // Invisible times binds tighter than sums, relations and products.
        {"a+bc", 7,
         "<mrow><mi>a</mi><mo>+</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow></mrow>"},
        {"b^2-4ac", 7,
         "<mrow><msup><mi>b</mi><mn>2</mn></msup><mo>-</mo><mrow><mn>4</mn><mo>&it;</mo>"
         "<mi>a</mi><mo>&it;</mo><mi>c</mi></mrow></mrow>"},
        {"a=bc", 7,
         "<mrow><mi>a</mi><mo>=</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow></mrow>"},
        {"a-bc+d", 7,
         "<mrow><mrow><mi>a</mi><mo>-</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow>"
         "</mrow><mo>+</mo><mi>d</mi></mrow>"},
        // A function takes one argument: what follows it is multiplied.
        {"f(x)y", 7,
         "<mrow><mrow><mi>f</mi><mo>&af;</mo><mrow><mo stretchy=\"false\">(</mo><mi>x</mi>"
         "<mo stretchy=\"false\">)</mo></mrow></mrow><mo>&it;</mo><mi>y</mi></mrow>"},
        {"a\\cdot bc", 7,
         "<mrow><mi>a</mi><mo>\xE2\x8B\x85</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi>"
         "</mrow></mrow>"},
        {"a,bc", 7,
         "<mrow><mi>a</mi><mo>,</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow></mrow>"},
        {"x+\\frac12y", 7,
         "<mrow><mi>x</mi><mo>+</mo><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac><mo>&it;</mo>"
         "<mi>y</mi></mrow></mrow>"},
        {"-a+b", 7, "<mrow><mo>-</mo><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow></mrow>"},
        {"a+", 7, "<mrow><mi>a</mi><mo>+</mo><none/></mrow>"},
        {"{}", 7, "<none/>"},
        {"3.14", 7, "<mn>3.14</mn>"},
        {"2xy", 7, "<mrow><mn>2</mn><mo>&it;</mo><mi>x</mi><mo>&it;</mo><mi>y</mi></mrow>"},
        {"\\sum_{i=1}^n", 7,
         "<munderover><mrow><mo>&sum;</mo></mrow><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow>"
         "<mi>n</mi></munderover>"},
        {"\\lim_x", 7, "<munder><mrow><mi>lim</mi><mo>&af;</mo></mrow><mi>x</mi></munder>"},
        {"\\lim_x", 15, "<msub><mrow><mi>lim</mi><mo>&af;</mo></mrow><mi>x</mi></msub>"},
        {"\\liminf_x", 7, "<munder><mrow><mi>lim inf</mi><mo>&af;</mo></mrow><mi>x</mi></munder>"},
        {"\\int_a^b", 7, "<msubsup><mrow><mo>&int;</mo></mrow><mi>a</mi><mi>b</mi></msubsup>"},
        {"\\int\\limits_a^b", 7,
         "<munderover><mrow><mo>&int;</mo></mrow><mi>a</mi><mi>b</mi></munderover>"},
        {"\\sum\\nolimits_i", 7, "<msub><mrow><mo>&sum;</mo></mrow><mi>i</mi></msub>"},
        {"\\sin^2 x", 7, "<mrow><msup><mi>sin</mi><mn>2</mn></msup><mo>&af;</mo><mi>x</mi></mrow>"},
        {"f(x)", 7,
         "<mrow><mi>f</mi><mo>&af;</mo><mrow><mo stretchy=\"false\">(</mo><mi>x</mi>"
         "<mo stretchy=\"false\">)</mo></mrow></mrow>"},
        {"2(x)", 7,
         "<mrow><mn>2</mn><mo>&it;</mo><mrow><mo stretchy=\"false\">(</mo><mi>x</mi>"
         "<mo stretchy=\"false\">)</mo></mrow></mrow>"},
        {"x)", 7, "<mrow><none/><mi>x</mi><mo stretchy=\"false\">)</mo></mrow>"},
        {"\\left(x\\right.", 7, "<mrow><mo>(</mo><mi>x</mi><none/></mrow>"},
        {"\\left<x\\right\\}", 7, "<mrow><mo>&lang;</mo><mi>x</mi><mo>}</mo></mrow>"},
        {"x_1^2", 7, "<msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup>"},
        {"x^2_1", 7, "<msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup>"},
        {"x_1^2", 3, "<msubsup><mi>x</mi><mn>2</mn><mn>1</mn></msubsup>"},
        {"x'", 7, "<msup><mi>x</mi><mo>&prime;</mo></msup>"},
        {"x''", 7, "<msup><mi>x</mi><mo>&Prime;</mo></msup>"},
        {"x'''", 7, "<msup><mi>x</mi><mo>&tprime;</mo></msup>"},
        {"x''''", 7, "<msup><mi>x</mi><mo>&qprime;</mo></msup>"},
        {"x'''''", 7,
         "<msup><mi>x</mi><mi>\xE2\x80\xB2\xE2\x80\xB2\xE2\x80\xB2\xE2\x80\xB2\xE2\x80\xB2</mi>"
         "</msup>"},
        {"x_1'", 7, "<msubsup><mi>x</mi><mn>1</mn><mo>&prime;</mo></msubsup>"},
        {"a:=b", 7, "<mrow><mi>a</mi><mo>:=</mo><mi>b</mi></mrow>"},
        {"\\not=", 7, "<mrow><none/><mo>\xE2\x89\xA0</mo><none/></mrow>"},
        {"\\root 3\\of x", 7, "<mroot><mi>x</mi><mn>3</mn></mroot>"},
        {"\\root 3\\of x", 5, "<mroot><mn>3</mn><mi>x</mi></mroot>"},
        {"\\sqrt{x}", 7, "<msqrt><mi>x</mi></msqrt>"},
        {"\\sqrt[3]{x}", 7, "<mroot><mi>x</mi><mn>3</mn></mroot>"},
        {"\\sqrt[ ]{x}+1", 7, "<mrow><msqrt><mi>x</mi></msqrt><mo>+</mo><mn>1</mn></mrow>"},
        {"\\sqrt [n+1] x^2", 5,
         "<msup><mroot><mrow><mi>n</mi><mo>+</mo><mn>1</mn></mrow><mi>x</mi></mroot><mn>2</mn>"
         "</msup>"},
        {"2\\sqrt[a\\over b]{y}", 7,
         "<mrow><mn>2</mn><mo>&it;</mo><mroot><mi>y</mi><mfrac><mi>a</mi><mi>b</mi></mfrac>"
         "</mroot></mrow>"},
        {"\\sqrt[(a]x", 7,
         "<mroot><mi>x</mi><mrow><mo stretchy=\"false\">(</mo><mi>a</mi></mrow></mroot>"},
        {"\\sqrt{[a]}", 7,
         "<msqrt><mrow><mo stretchy=\"false\">[</mo><mi>a</mi><mo stretchy=\"false\">]</mo>"
         "</mrow></msqrt>"},
        {"\\hat x", 7, "<mover><mi>x</mi><mo stretchy=\"false\">^</mo></mover>"},
        {"\\acute x", 7, "<mover><mi>x</mi><mo>\xC2\xB4</mo></mover>"},
        {"a\\,b", 7, "<mrow><mi>a</mi><mspace width=\"0.17em\"/><mi>b</mi></mrow>"},
        {"\\quad b", 7, "<mrow><mspace width=\"1em\"/><mi>b</mi></mrow>"},
        {"a\\over b", 7, "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
        {"$$x$$", 7, "<mi>x</mi>"},
        {"\\color{green}x", 7, "<mi mathcolor=\"lime\">x</mi>"},
        {"\\color{cyan}x", 7, "<mi mathcolor=\"aqua\">x</mi>"},
        {"\\color{orange}x", 7, "<mi mathcolor=\"#ff8000\">x</mi>"},
        {"\\color{darkgray}x", 7, "<mi mathcolor=\"#404040\">x</mi>"},
        {"\\color{lightgray}x", 7, "<mi mathcolor=\"#bfbfbf\">x</mi>"},
        {"\\color{purple}x", 7, "<mi mathcolor=\"#bf0040\">x</mi>"},
        {"\\color{black}x", 7, "<mi>x</mi>"},
        {"\\color{white}x", 7, "<mi mathcolor=\"white\">x</mi>"},
        {"{\\color{red}x}y", 7, "<mrow><mi mathcolor=\"red\">x</mi><mo>&it;</mo><mi>y</mi></mrow>"},
        {"\\bf x", 7, "<mi mathvariant=\"bold\">x</mi>"},
        {"\\rm 2", 7, "<mn mathvariant=\"normal\">2</mn>"},
        {"\\mit x", 7, "<mi mathvariant=\"italic\">x</mi>"},
        {"\\pmatrix{a&b\\cr c&d}", 7,
         "<mfenced><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd>"
         "<mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable></mfenced>"},
        {"\\pmatrix{a&b\\cr c&d\\cr}", 7,
         "<mfenced><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd>"
         "<mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable></mfenced>"},
        {"\\pmatrix{a\\cr&b}", 7,
         "<mfenced><mtable><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><none/></mtd><mtd>"
         "<mi>b</mi></mtd></mtr></mtable></mfenced>"},
        {"\\matrix x", 7, "<mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable>"},
        {"\\begin{array}{lr}a&b\\cr c&d\\end{array}", 7,
         "<mtable columnalign=\"left right\"><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd>"
         "</mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable>"},
        {"\\begin{array}{lcr}a\\end{array}", 7,
         "<mtable columnalign=\"left center right\"><mtr><mtd><mi>a</mi></mtd></mtr></mtable>"},
        {"\\begin{array}{lcrl}a\\end{array}", 7,
         "<mtable columnalign=\"left center right left\"><mtr><mtd><mi>a</mi></mtd></mtr>"
         "</mtable>"},
        {"\\begin{array}{ccc}a\\end{array}", 7,
         "<mtable><mtr><mtd><mi>a</mi></mtd></mtr></mtable>"},
        {"\xF0\x9D\x90\x80", 7, "<mi>\xED\xA0\xB5\xED\xB0\x80</mi>"},
        {"\\hbox{<>\"'}", 7, "<mtext>&lt;&gt;&quot;'</mtext>"},
        {"\\hbox{A & B}", 7, "<mtext>A &amp; B</mtext>"},
        // Blanks at the ends of a text stay, as no-break spaces.
        {"\\hbox{ if  }x", 7,
         "<mrow><mtext>\xC2\xA0if\xC2\xA0\xC2\xA0</mtext><mo>&it;</mo><mi>x</mi></mrow>"},
        {"\\hbox{&#65;&#0;&#x41;&;}", 7, "<mtext>&#65;&amp;#0;&amp;#x41;&amp;;</mtext>"},
    };
    // Each expected text must also pass the XML check with depth 0, so a wrong expectation cannot
    // hide a malformed output.
    for (const auto& c : cases) {
        const TexRun r = tex_run(c.text, c.flags);
        ASSERT_EQ(r.status, 0) << c.text;
        EXPECT_EQ(r.mathml, c.mathml) << c.text;
        expect_well_formed(r.mathml);
    }
}

// Tables of many rows, with and without a final row separator, nested in
// a cell, and a matrix whose first row is empty: every row in its place.
TEST(TexConvert, LongTablesKeepEveryRow) {
    // Every row holds the same two cells, so the expected output is one <mtr> per row.
    const std::string cell = "<mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd>";
    for (const bool array : {true, false})
        for (const bool final_separator : {false, true}) {
            const int rows = 1000;
            // An array ends its rows with a double backslash and a pmatrix with \cr. Both are
            // followed by a space.
            const std::string sep = array ? "\\\\ " : "\\cr ";
            std::string text = array ? "\\begin{array}{cc}" : "\\pmatrix{";
            std::string rows_out;
            for (int k = 0; k < rows; ++k) {
                // Every row but the last gets a separator. With final_separator the last row gets
                // one too.
                text += k + 1 < rows || final_separator ? "a&b" + sep : "a&b";
                rows_out += "<mtr>" + cell + "</mtr>";
            }
            // An array keeps the empty row after a final separator.
            if (array && final_separator) rows_out += "<mtr><mtd><none/></mtd></mtr>";
            text += array ? "\\end{array}" : "}";
            // A work area of 1 << 22 units, because 1000 rows do not fit in the harness's default.
            const TexRun r = tex_run(text, 7, 1 << 22);
            ASSERT_EQ(r.status, 0) << array << final_separator;
            // A cc array gives no columnalign, as the ccc case above also shows, so both kinds
            // differ only in the enclosing mfenced.
            EXPECT_EQ(r.mathml, array ? "<mtable>" + rows_out + "</mtable>"
                                      : "<mfenced><mtable>" + rows_out + "</mtable></mfenced>");
        }
    const struct {
        const char* text;
        const char* mathml;
    } cases[] = {
        {"\\begin{array}{c}a\\\\\\begin{array}{c}x\\\\y\\end{array}\\\\c\\end{array}",
         "<mtable><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mtable><mtr><mtd><mi>x</mi></mtd></"
         "mtr>"
         "<mtr><mtd><mi>y</mi></mtd></mtr></mtable></mtd></mtr><mtr><mtd><mi>c</mi></mtd></mtr>"
         "</mtable>"},
        {"\\matrix{\\cr a\\cr b}",
         "<mtable><mtr><mtd><none/></mtd></mtr><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mi>b</mi>"
         "</mtd></mtr></mtable>"},
        {"\\matrix{\\cr}", "<mtable><mtr><mtd><none/></mtd></mtr></mtable>"},
    };
    for (const auto& c : cases) {
        const TexRun r = tex_run(c.text);
        ASSERT_EQ(r.status, 0) << c.text;
        EXPECT_EQ(r.mathml, c.mathml) << c.text;
    }
}

TEST(TexConvert, ReferencesInTextPassAsWritten) {
    // A reference may be meant; the XML reader then names the entity it lacks.
    const TexRun r = tex_run("\\hbox{a&ndash;b}");
    ASSERT_EQ(r.status, 0);
    // The reference is copied as written, and the XML reader then reports code 21 for it.
    EXPECT_EQ(r.mathml, "<mtext>a&ndash;b</mtext>");
    expect_well_formed(r.mathml, 21);
}

TEST(TexConvert, AstralIdentifierAsSurrogateUnits) {
    // Calls the converter directly, without the harness: 1024 units of work area, UTF-16 input
    // read by utf16_next_codepoint, the MathML emitter, no user data and flags 7.
    std::vector<int32_t> work(1024);
    TexConverter conv{};
    const std::u16string text = u"\xD835\xDC00";
    ASSERT_EQ(tex_to_mathml(&conv, work.data(), text.data(), int32_t(text.size()),
                            utf16_next_codepoint, tex_emit_mathml, nullptr, 7, 1024),
              0);
    // The output starts after the node area and the units used, as given by the header slots
    // TEX_H_NODES and TEX_H_USED.
    const int32_t* out = work.data() + work[TEX_H_NODES] + work[TEX_H_USED];
    // 11 units are "<mi>" (4), the two surrogates (2) and "</mi>" (5), so the surrogates sit at
    // out[4] and out[5].
    ASSERT_EQ(work[TEX_H_OUTPUT], 11);
    EXPECT_EQ(out[4], 0xD835);
    EXPECT_EQ(out[5], 0xDC00);
}

// The smallest area in which the stage succeeds: one unit less fails with
// the stage's code.
TEST(TexConvert, RoomOneUnitShort) {
    // 400 characters of text make the output larger than the tree, so the area needed for output
    // and the area needed for the tree can be told apart.
    const std::string text = "\\hbox{" + std::string(400, 'q') + "}+x^2";
    int32_t units = 256;
    // Grows the area from the 256-unit minimum until tex_run succeeds, so units is the smallest
    // area that works through the harness.
    while (tex_run(text, 7, units).status != 0)
        ++units;
    int32_t converted = units;
    // Output room: the tree fits one unit earlier than the output.
    for (;;) {
        // The buffer gets 64 spare units beyond the area, filled with a pattern, so a write past
        // the area lands in memory the vector owns.
        std::vector<int32_t> work(size_t(converted) + 64, 0x5A5A5A5A);
        TexConverter conv{};
        const int st = tex_to_mathml(&conv, work.data(), text.data(), int32_t(text.size()),
                                     utf8_next_codepoint, tex_emit_mathml, nullptr, 7, converted);
        // Shrinks the area given to the direct call one unit at a time. The first failure must be
        // code 32, never a different fault.
        if (st != 0) {
            EXPECT_EQ(st, 32);
            break;
        }
        --converted;
    }
    // Through the harness, one unit short of its minimum fails with code 7.
    EXPECT_EQ(tex_run(text, 7, units - 1).status, 7);
    // The direct call still succeeds with more than one unit less than tex_run needs.
    EXPECT_LT(converted + 1, units); // UTF-8 needs more room than the units
}

TEST(TexConvert, TinyAreasNeverWritePastTheirEnd) {
    const std::string text = "\\sum_{i=1}^n \\frac{\\hbox{abc}}{\\sqrt{x_i'}}+\\pmatrix{a&b\\cr c}";
    // Walks every area from 256 to 1199 units. Each one must convert, or fail with 7 or 32, and
    // leave the canaries whole.
    for (int32_t units = 256; units < 1200; ++units) {
        const TexRun r = tex_run(text, 7, units);
        EXPECT_TRUE(r.status == 0 || r.status == 7 || r.status == 32) << units << ": " << r.status;
        EXPECT_TRUE(r.canaries_intact) << units;
    }
}

// The fuzz oracle reads any well-formed output, however long its text runs,
// tags and attributes, and still sees the faults of a cut one.
TEST(TexConvert, XmlCheckReadsLongRunsAndTags) {
    const std::string run(20000, 'a');
    const std::string value(9000, 'v');
    const struct {
        std::string xml;
        int code;
        int64_t depth;
    } cases[] = {
        {"<math><mtext>" + run + "</mtext></math>", 0, 0},
        {"<math><mi mathvariant=\"" + value + "\">x</mi></math>", 0, 0},
        {"<math><!--" + run + "--></math>", 0, 0},
        {"<math><mtext>" + run + "</mtext>", 13, 1},
        {"<math><mi a=\"" + value, 13, 1},
    };
    for (const auto& c : cases) {
        int64_t depth = -1;
        EXPECT_EQ(tex_xml_check(c.xml, &depth), c.code) << c.xml.substr(0, 40);
        EXPECT_EQ(depth, c.depth) << c.xml.substr(0, 40);
    }
    // Converter output with a 20000-character text must pass the same check as the handwritten
    // case.
    const TexRun r = tex_run("\\hbox{" + run + "}");
    ASSERT_EQ(r.status, 0);
    int64_t depth = -1;
    EXPECT_EQ(tex_xml_check(r.mathml, &depth), 0);
    EXPECT_EQ(depth, 0);
}

} // namespace

namespace {

TEST(TexConvert, FuzzCorpusKeepsItsPromises) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OZM_TEX_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        // tex_check_input returns null for a seed that keeps the corpus's rules, and a description
        // of the fault otherwise.
        const char* fault =
            tex_check_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(fault, nullptr) << entry.path() << ": " << fault;
        ++inputs;
    }
    // The bound keeps an empty or missing corpus from passing without testing anything.
    EXPECT_GT(inputs, 100);
}

} // namespace
