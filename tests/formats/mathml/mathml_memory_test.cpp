// Memory and scale: refused allocations at every call, release twice, big
// formulas with linear memory, and every MathML text the TeX converter
// writes for its tests and its fuzz seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/formats/mathml/mathml_host.h"
#include "tests/formats/tex/tex_harness.h"

namespace {

// Layout then drawing, with the allocator refusing its n-th call (n < 0: none).
struct Drawing {
    // Records every allocation and release made through the layout, so a test can read the call
    // count, the bytes asked for, the blocks still live and any bad release once the constructor
    // returns.
    FakeHost host;
    MathLayout layout;
    int status;
    // Sets fail_at before layout starts, so the count of refused calls covers layout and drawing
    // as one run. A negative fail_at lets every call through.
    Drawing(const std::string& text, int64_t fail_at) {
        host.attach(&layout);
        host.fail_at = fail_at;
        MathBox* root = nullptr;
        status = mathml_layout(&layout, text.data(), int32_t(text.size()), &root);
        // Drawing runs only after a successful layout, so status holds the first nonzero code of
        // the two passes.
        if (status == 0) status = mathml_render(&layout, text.data(), int32_t(text.size()));
        // mathml_free is called twice on purpose. After a successful drawing both calls come after
        // the release that drawing does itself, so every run also checks that a repeated release
        // is harmless.
        mathml_free(&layout);
        mathml_free(&layout);
    }
};

// Mixes a fraction, square and indexed roots, scripts, under-over limits, a fenced two-by-two
// table and an accent. The count of allocator calls then passes the bound checked below, and a
// refusal lands in many different code paths.
const char* const kMixed =
    "<math><mrow><mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>&PlusMinus;</mo>"
    "<msqrt><msup><mi>b</mi><mn>2</mn></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt>"
    "</mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac><mo>+</mo><munderover><mo>&sum;</mo>"
    "<mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover><mfenced><mtable>"
    "<mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd>"
    "<mtd><mi>d</mi></mtd></mtr></mtable></mfenced><mover><mi>x</mi><mo>^</mo></mover>"
    "<mroot><mi>y</mi><mn>3</mn></mroot><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi><mi>e</mi>"
    "</mrow></math>";

// A first run with no refusals counts the allocator calls. Each of those calls is then refused in
// turn, in a fresh Drawing whose counters start again at zero.
TEST(MathmlMemory, EveryRefusedAllocationIsReportedAndReleased) {
    const Drawing whole(kMixed, -1);
    ASSERT_EQ(whole.status, 0);
    // Fewer calls would mean the loop below tests little, so the test stops here instead of
    // passing with a thin loop.
    ASSERT_GT(whole.host.calls, 40);
    // The table does without its column widths (every column then as wide
    // as the widest cell): that one refusal still draws.
    int64_t drawn = 0;
    for (int64_t n = 1; n <= whole.host.calls; ++n) {
        const Drawing r(kMixed, n);
        if (r.status == 0) ++drawn;
        // Whatever call is refused, every block must already be given back, and none released
        // twice or unknown, by the time both frees have run.
        EXPECT_TRUE(r.host.live.empty()) << n;
        EXPECT_EQ(r.host.bad_releases, 0) << n;
    }
    // Exactly one refused call still ends in status 0: the column-width call described above. Any
    // new fallback, or the loss of this one, changes the count.
    EXPECT_EQ(drawn, 1);
    // Pins the exact code reported when the fifth call is refused, so a change in the order of
    // allocations or in how a refusal is reported shows up here.
    EXPECT_EQ(Drawing(kMixed, 5).status, 29);
}

// A bump allocator hands out a block of no bytes at its fill mark, which it
// cannot tell from the next block when it comes back: empty containers ask
// for nothing.
TEST(MathmlMemory, EmptyContainersAskForNoEmptyBlock) {
    // Each text holds an element with no children at a different level: table, row, cell, a plain
    // mrow, and a row whose only child is an mtl.
    const char* const cases[] = {
        "<math><mtable></mtable></math>",
        "<math><mtable><mtr></mtr></mtable></math>",
        "<math><mtable><mtr><mtd></mtd></mtr></mtable></math>",
        "<math><mrow></mrow></math>",
        "<math><mtable><mtr><mtl/></mtr></mtable></math>",
    };
    for (const char* text : cases) {
        const Drawing d(text, -1);
        // empty_requests counts allocator calls that asked for zero bytes. Even one is a failure,
        // however the block is later released.
        EXPECT_EQ(d.host.empty_requests, 0) << text;
        EXPECT_EQ(d.host.bad_releases, 0) << text;
        EXPECT_TRUE(d.host.live.empty()) << text;
    }
}

TEST(MathmlMemory, FreeTwiceIsHarmless) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    MathBox* root = nullptr;
    // Reuses the same MathLayout after the double free below, so mathml_free must leave it ready
    // for a new layout on the same host.
    ASSERT_EQ(mathml_layout(&layout, kMixed, -1, &root), 0);
    mathml_free(&layout);
    mathml_free(&layout);
    EXPECT_EQ(host.bad_releases, 0);
    // Two frees after a layout alone must still leave nothing live and report no bad release.
    EXPECT_TRUE(host.live.empty());
    // Drawing releases too; the caller's release after it does nothing.
    ASSERT_EQ(mathml_layout(&layout, kMixed, -1, &root), 0);
    ASSERT_EQ(mathml_render(&layout, kMixed, -1), 0);
    mathml_free(&layout);
    EXPECT_EQ(host.bad_releases, 0);
    EXPECT_TRUE(host.live.empty());
}

// Builds n msqrt elements nested around one identifier, giving n + 1 elements. For n = 2 the text
// is <msqrt><msqrt><mi>x</mi></msqrt></msqrt>.
std::string nested_roots(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<msqrt>";
    s += "<mi>x</mi>";
    for (int i = 0; i < n; ++i)
        s += "</msqrt>";
    return s;
}

// Builds one mrow of n children, alternating identifier and plus, with an identifier at every even
// index. For n = 3 the row is x + x.
std::string long_row(int n) {
    std::string s = "<mrow>";
    for (int i = 0; i < n; ++i)
        s += i % 2 ? "<mo>+</mo>" : "<mi>x</mi>";
    return s + "</mrow>";
}

// Builds three rows of the given number of columns. Columns 0, 3, 6 and so on hold the number 1,
// and the rest hold "ab". columnalign names only four columns, so most columns of a wide table get
// no alignment from it.
std::string wide_table(int columns) {
    std::string s = "<mtable columnalign=\"left right center left\">";
    for (int r = 0; r < 3; ++r) {
        s += "<mtr>";
        for (int c = 0; c < columns; ++c)
            s += c % 3 ? "<mtd><mi>ab</mi></mtd>" : "<mtd><mn>1</mn></mtd>";
        s += "</mtr>";
    }
    return s + "</mtable>";
}

// Bytes asked of the allocator for n and 2n elements: twice as many
// elements take about twice the memory.
TEST(MathmlMemory, BigFormulasTakeLinearMemory) {
    // The table is kept at 40 columns because each row grows with its column count. The other two
    // builders take 10000 elements, enough for growth that is worse than linear to show.
    for (auto* make : {nested_roots, long_row, wide_table}) {
        const int n = make == wide_table ? 40 : 10000;
        const Drawing small(make(n), -1);
        const Drawing big(make(2 * n), -1);
        ASSERT_EQ(small.status, 0);
        ASSERT_EQ(big.status, 0);
        EXPECT_TRUE(big.host.live.empty());
        // Linear growth gives about 2 times the bytes. The limit of 2.5 leaves slack for fixed
        // costs, while quadratic growth, about 4 times, would fail.
        EXPECT_LT(double(big.host.bytes), 2.5 * double(small.host.bytes));
        const std::string text = make(n);
        int64_t elements = 0;
        // Counts every '<' not followed by '/', which is one per element here because the builders
        // write no self-closing tags. nested_roots(10000) gives 10001 elements and a limit of
        // 10001 * 1000 + 16384 bytes.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '<' && text[i + 1] != '/') ++elements;
        EXPECT_LT(small.host.bytes, elements * 1000 + 16384);
    }
}

TEST(MathmlMemory, FortyColumnsBeyondTheMasksAreCentred) {
    FakeHost host;
    MathLayout layout;
    host.attach(&layout);
    const std::string text = wide_table(40);
    MathBox* root = nullptr;
    // Lays out without drawing, so layout.state stays alive for the node checks below. It is
    // released at the end of the test.
    ASSERT_EQ(mathml_layout(&layout, text.data(), -1, &root), 0);
    // Column 39, beyond the masks, holds "1" (10) in every row: as wide as its column.
    const LayoutState* s = layout.state;
    // Node 1 is read as the first row, whose children are the cells in column order.
    const LayoutNode& row = s->nodes[1];
    int32_t cell = row.first_child;
    // Follows 39 sibling links from the first cell to reach the cell of column 39.
    for (int i = 0; i < 39; ++i)
        cell = s->nodes[cell].next_sibling;
    // Columns 0 to 38 hold 13 cells of width 10 (indices divisible by 3) and 26 cells of width 20,
    // plus 10 for each of the 39 columns before this one. Because "1" fills its column, centring
    // adds no offset and x is the column's start.
    EXPECT_DOUBLE_EQ(s->nodes[cell].box.x, 13 * 10 + 26 * 20 + 39 * 10);
    mathml_free(&layout);
}

// Checks the status and the releases only. Live blocks are covered by the memory tests above.
void expect_drawn(const std::string& mathml, const std::string& what) {
    const Drawing r(mathml, -1);
    EXPECT_EQ(r.status, 0) << what << ": " << mathml;
    EXPECT_EQ(r.host.bad_releases, 0) << what;
}

// Each TeX text is converted with both flag sets. A failed conversion is skipped, so only MathML
// the converter actually writes must lay out and draw.
TEST(MathmlMemory, ConverterTableLaysOutAndDraws) {
    const char* const texts[] = {
        "x^2",
        "\\frac12",
        "\\frac{a+b}c",
        "\\frac\\alpha 2",
        "a+b+c",
        "a-b+c",
        "a+b\\cdot c",
        "-a+b",
        "a+",
        "{}",
        "3.14",
        "2xy",
        "\\sum_{i=1}^n",
        "\\lim_x",
        "\\liminf_x",
        "\\int_a^b",
        "\\int\\limits_a^b",
        "\\sum\\nolimits_i",
        "\\sin^2 x",
        "f(x)",
        "2(x)",
        "x)",
        "\\left(x\\right.",
        "\\left<x\\right\\}",
        "x_1^2",
        "x^2_1",
        "x'",
        "x''",
        "x'''",
        "x''''",
        "x'''''",
        "x_1'",
        "a:=b",
        "\\not=",
        "\\root 3\\of x",
        "\\sqrt{x}",
        "\\hat x",
        "\\acute x",
        "a\\,b",
        "\\quad b",
        "a\\over b",
        "$$x$$",
        "\\color{green}x",
        "\\color{orange}x",
        "{\\color{red}x}y",
        "\\bf x",
        "\\rm 2",
        "\\mit x",
        "\\pmatrix{a&b\\cr c&d}",
        "\\pmatrix{a\\cr&b}",
        "\\matrix x",
        "\\begin{array}{lr}a&b\\cr c&d\\end{array}",
        "\\begin{array}{lcrl}a\\end{array}",
        "\xF0\x9D\x90\x80",
        "\\hbox{<>\"'}",
        "\\hbox{A & B}",
        "\\hbox{a&ndash;b}",
        "\\overbrace{a+b}",
        "\\underbrace{a+b}",
        "\\overline{x}",
        "\\underline{x}",
        "\\vec v",
        "\\tilde x",
        "\\dot x",
        "\\ddot x",
        "\\check x",
        "\\breve x",
        "\\prod_i",
        "\\coprod",
        "\\oint",
        "\\iint",
        "\\iiint",
        "\\bigcup_i",
        "\\bigcap",
        "\\bigvee",
        "\\bigwedge",
        "\\bigoplus",
        "\\bigotimes",
        "\\bigodot",
        "\\biguplus",
        "\\bigsqcup",
        "\\left\\lfloor x\\right\\rfloor",
        "\\left\\lceil x\\right\\rceil",
        "\\left|x\\right|",
        "\\left\\|x\\right\\|",
        "\\left[x\\right]",
        "\\left/x\\right\\backslash",
        "\\alpha\\beta\\Gamma\\Upsilon\\infty\\partial\\pm\\ne\\le\\ge\\times",
    };
    for (const char* text : texts) {
        for (int32_t flags : {kTexDisplayFlags, kTexInlineFlags}) {
            const TexRun r = tex_run(text, flags);
            if (r.status == 0) expect_drawn(r.mathml, text);
        }
    }
}

TEST(MathmlMemory, ConverterSeedsLayOutAndDraw) {
    int converted = 0;
    // OZM_TEX_CORPUS names the directory of fuzz seeds given to the build.
    for (const auto& entry : std::filesystem::directory_iterator(OZM_TEX_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        // An empty file has no control byte and cannot be replayed, so it is skipped.
        if (bytes.empty()) continue;
        // The seed's first byte chooses the reader and the flags, as in its fuzz target.
        const auto control = uint8_t(bytes[0]);
        const int32_t flags = (control & 2) ? kTexInlineFlags : kTexDisplayFlags;
        TexRun r;
        // With bit 0 set, the bytes after the control byte are read as little-endian UTF-16 pairs,
        // and an odd last byte is dropped. The bytes 01 41 00 give the single unit u'A'.
        if (control & 1) {
            std::u16string wide;
            for (size_t k = 1; k + 1 < bytes.size(); k += 2)
                wide.push_back(char16_t(uint8_t(bytes[k]) | (uint8_t(bytes[k + 1]) << 8)));
            r = tex_run16(wide, flags);
        } else {
            r = tex_run(bytes.substr(1), flags);
        }
        // Seeds that do not convert are skipped, because only converter output is under test.
        if (r.status != 0) continue;
        expect_drawn(r.mathml, entry.path().filename().string());
        ++converted;
    }
    // A lower bound, so that an empty or broken corpus directory cannot pass without testing
    // anything.
    EXPECT_GT(converted, 50);
}

} // namespace
