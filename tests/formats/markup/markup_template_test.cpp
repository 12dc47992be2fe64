// Templates, expressions, wrapping and the writers, on an output state set up
// by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/markup/markup.h"

namespace {

// Bundles a buffer, source text, variables and style into one MarkupOutput wired by hand. The
// output points into these members, so they must stay alive and in place while it is used, and a
// default copy of an Out would still point at the original's members.
struct Out {
    std::vector<char> buf;
    std::string src;
    MarkupVars v;
    MarkupOutput o;
    MarkupStyle style = kMarkupPlainStyle;

    // The buffer gets cap + 1 bytes while o.cap is set to cap, so one byte lies past the capacity
    // the writers are given. src and doc both point at the same source text.
    explicit Out(int64_t cap = 4096, std::string source = "")
        : buf((size_t)cap + 1), src(std::move(source)) {
        // The chain is style, then vars, then output; every expansion and evaluation below reaches
        // the style and variables only through o.vars.
        v.style = &style;
        o.vars = &v;
        o.out = buf.data();
        o.cap = cap;
        o.src = src.data();
        o.src_len = (int64_t)src.size();
        o.doc = src.data();
        o.doc_len = (int64_t)src.size();
    }
    // Reads o.len bytes from the start of the buffer, so after several calls it shows everything
    // appended so far, not only the last call's output.
    std::string text() const { return std::string(o.out, (size_t)o.len); }
    // Sets the level and item variables before expanding with '%' as the escape character and -1
    // as the length. A failed expansion is reported with its template.
    std::string expand(const char* t, int32_t level = 0, int32_t item = 0) {
        v.level = level;
        v.item = item;
        EXPECT_TRUE(markup_expand(t, -1, '%', &o)) << t;
        return text();
    }
    // Passes the exact length from strlen, so the expression needs no terminator of its own.
    int32_t eval(const char* e) { return markup_eval_expr(&o, e, (int64_t)std::strlen(e)); }
};

// Worked cases: "%%{3*l-2} %%" repeats " " 3*l-2 times, so level 1 gives one space before "- " and
// level 2 gives four. In "%%{2}a%%{3}b%%c%%." the inner section "b" repeats three times inside an
// outer section repeated twice, giving "abbbcabbbc" followed by ".".
TEST(MarkupTemplate, Expansion) {
    struct Case {
        const char* tmpl;
        int32_t level;
        const char* out;
    } cases[] = {
        {"%%{3*l-2} %%- ", 1, " - "},
        {"%%{3*l-2} %%- ", 2, "    - "},
        {"%%{10}-%%", 0, "----------"},
        {"%%{0}x%%y", 0, "y"},
        {"%%{2}a%%{3}b%%c%%.", 0, "abbbcabbbc."},
        {"a%{2*3", 0, "a"},          // no '}': the expansion ends
        {"%%{3}ab", 0, "ababab"},    // no closing pair: the section is the rest
        {"%{0-5}|%%%", 0, "-5|%%%"}, // lone escapes are copied
        {"%%{4-l} %%%%{i>0}%{i}. %%", 1, "   "},
        {"%%{4-l} %%%%{i>0}%{i}. %%", 4, ""},
        {"s%%{l>3|i<1}*%%{", 1, "s*{"}, // a closing pair before a '{'
    };
    // Each case gets a fresh Out, so output lengths do not pile up from one case to the next.
    for (const Case& c : cases) {
        Out o;
        EXPECT_EQ(o.expand(c.tmpl, c.level), c.out) << c.tmpl;
    }
    Out big;
    // A repeat count of 500 yields only 100 copies here, so the test expects the count to stop at
    // 100.
    EXPECT_EQ(big.expand("%%{500}x%%").size(), 100u);
}

TEST(MarkupTemplate, ListMarkersAndLineEnds) {
    Out o;
    // Each code goes into the next list slot and raises depth. The expected "[*;::|#]" gives one
    // marker per code in order: -100, -99, -98, -97, -96, then 2.
    const int32_t codes[] = {-100, -99, -98, -97, -96, 2};
    for (int32_t c : codes)
        o.v.lists[o.v.depth++] = c;
    EXPECT_EQ(o.expand("[%L]"), "[*;::|#]");
    // The '\n' is written as the configured "\r\n". The column then starts again from the indent
    // of 3 instead of the earlier 9, so after 'b' it is 4. The expected text holds no indentation
    // bytes.
    Out l;
    l.v.line_end = "\r\n";
    l.o.indent = 3;
    l.v.column = 9;
    EXPECT_EQ(l.expand("a\nb"), "a\r\nb");
    EXPECT_EQ(l.v.column, 4); // the indentation, then 'b'
}

TEST(MarkupTemplate, FullOutput) {
    // A capacity of 3 takes "abc" exactly, and the next byte fails.
    Out o(3);
    EXPECT_TRUE(markup_expand("abc", -1, '%', &o.o));
    EXPECT_FALSE(markup_expand("d", -1, '%', &o.o));
    Out n(11);
    // With capacity 11 even "%{7}" fails, which the test puts down to a number needing 12 bytes.
    EXPECT_FALSE(markup_expand("%{7}", -1, '%', &n.o)); // a number needs 12 bytes
    Out m(7);
    EXPECT_FALSE(markup_expand("%L", -1, '%', &m.o));
}

// Maps capital letters to values from 100 upward, so "B" evaluates to 101.
int32_t variable(char c, void*) {
    return c - 'A' + 100;
}

// The cases show these rules. "a|b" gives a if it is nonzero, else b. "a&b" gives b if a is
// nonzero, else 0. Division truncates toward zero. There is no unary minus, so "0-7/2" gives -3.
// '=' and '!' compare and give 1 or 0. Malformed input and division by zero give 1. Overflow
// wraps: 2147483647+1 is INT32_MIN and 65536*65536 is 0. With level 2 and item 3, "l*10+i" is 23.
TEST(MarkupTemplate, Expressions) {
    struct Case {
        const char* e;
        int32_t value;
    } cases[] = {
        {"1?2:3", 2},
        {"0?2:3", 3},
        {"2|5", 2},
        {"0|5", 5},
        {"2&5", 5},
        {"0&5", 0},
        {"7/2", 3},
        {"0-7/2", -3},
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"3=3", 1},
        {"3!3", 0},
        {"2<3", 1},
        {"2>3", 0},
        {"10-4-3", 3},
        {" 1 + 1 ", 2},
        {"q", 1},
        {"1:2", 1},
        {"1?2", 1},
        {"1/0", 1},
        {"0-2147483647-1/0-1", 1},
        {"2147483647+1", INT32_MIN},
        {"65536*65536", 0},
        {"(((((((((((((((((1)))))))))))))))))", 1},
        {"((((((((((((((((7))))))))))))))))", 7},
        {"1+", 1},
        {"(1", 1},
        {"1)", 1},
        {"", 1},
        {"l*10+i", 23},
        {"s", 12},
        {"x", 0},
        {"B", 101},
        {"p", 2},
        {"o", 5},
        {"L", 3},
        {"0?1:1?2:3", 2},
        {"1?0?4:5:6", 5},
    };
    for (const Case& c : cases) {
        // A fresh 64-byte output over a three-line source for each case, because "p" and "L" read
        // state that is set up here.
        Out o(64, "a\nb\nc");
        o.v.level = 2;
        o.v.item = 3;
        o.v.size = 12;
        o.v.offset = 5;
        o.style.variable_callback = variable;
        // Pretends two bytes were already written before the expression is evaluated.
        o.o.len = 2;
        EXPECT_EQ(o.eval(c.e), c.value) << c.e;
    }
    Out none;
    // With no callback, an uppercase variable evaluates to 0.
    EXPECT_EQ(none.eval("Z"), 0); // no variable callback
    // Sixteen operators may wait, not seventeen.
    EXPECT_EQ(none.eval("1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1*2"), 1);
    // 1 is both the true sum and the fallback for bad input, so these two lines only check that
    // seventeen and sixteen levels of parentheses each end in 1. The earlier "7" case is the one
    // that shows sixteen levels evaluate.
    EXPECT_EQ(none.eval("0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+1))))))))))))))))"), 1);
    EXPECT_EQ(none.eval("0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+(0+1)))))))))))))))"), 1);
}

// The ':' operator pops three values and pushes the ternary result: 0 ? 5 : 6 gives 6, and depth
// drops from 3 to 1. With only one value left, '+' cannot take two operands and returns false.
TEST(MarkupTemplate, ApplyOp) {
    int32_t values[4] = {0, 5, 6};
    int32_t depth = 3;
    EXPECT_TRUE(markup_apply_op(':', values, &depth));
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(values[0], 6);
    EXPECT_FALSE(markup_apply_op('+', values, &depth));
}

// A line of n bytes written through the wrap rule.
std::string wrapped(Out& o, const std::string& line) {
    // Appends each byte by hand, advancing len, chars and column the way a writer would. After
    // each byte the wrap rule is asked to act and must report 0.
    for (char c : line) {
        o.o.out[o.o.len++] = c;
        o.o.chars++;
        o.v.column++;
        EXPECT_EQ(markup_wrap(&o.style, &o.o), 0);
    }
    return o.text();
}

int break_at_comma(const char* t, int64_t, int64_t i, MarkupOutput*, void* answer) {
    return t[i] == ',' ? *(int*)answer : 0;
}

// Fifteen "word " make 75 bytes. With the width this style has by default, the space at index 69
// becomes the newline.
TEST(MarkupTemplate, Wrap) {
    std::string words;
    for (int i = 0; i < 15; i++)
        words += "word ";
    Out a;
    std::string out = wrapped(a, words);
    EXPECT_EQ(out.find('\n'), 69u); // the last space before column 70
    EXPECT_EQ(out.substr(0, 5), "word ");
    // An 80-byte word has no place to break, so the first break comes at the space after it.
    std::string longword(80, 'x');
    Out b;
    EXPECT_EQ(wrapped(b, longword + " y"), longword + "\ny");
    Out c;
    c.o.indent = 3;
    out = wrapped(c, words);
    // After the newline come three indent spaces, at indices 70 to 72. The text after the break
    // starts at index 73, so the column is 3 plus the bytes from index 73 onward.
    EXPECT_EQ(out.substr(69, 5), "\n   w");
    EXPECT_EQ(c.v.column, 3 + (int64_t)out.size() - 73);
    for (int answer : {1, 2}) {
        Out d;
        d.style.wrap_width = 5;
        d.style.wrap_break = break_at_comma;
        d.style.wrap_break_data = &answer;
        EXPECT_EQ(wrapped(d, "ab,cdef"), answer == 1 ? "ab\ncdef" : "ab,\ncdef");
    }
    // Breaking "ab c" at the space needs "ab\n", 67 indent spaces and "c", which is 71 bytes. That
    // does not fit a capacity of 70, so the wrap reports 1.
    Out full(70);
    full.style.wrap_width = 4;
    for (char ch : std::string("ab c"))
        full.o.out[full.o.len++] = ch;
    full.v.column = 4;
    full.o.indent = 67;
    EXPECT_EQ(markup_wrap(&full.style, &full.o), 1);
}

TEST(MarkupWriters, Rtf) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a{b}\\", "a\\{b\\}\\\\"},
        {"\xC3\xA9", "\\u233?"},
        {"\xCF\xA8", "\\u1000?"},
        {"\xEF\xBF\xBD", "\\u-3?"},
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
        {"a\xFF"
         "b\xC3",
         "ab"},
    };
    for (const Case& c : cases) {
        Out o;
        EXPECT_EQ(rtf_text_writer(c.in, (int64_t)std::strlen(c.in), &o.o, nullptr), 0);
        EXPECT_EQ(o.text(), c.out) << c.in;
    }
    struct Room {
        const char* in;
        int64_t cap;
        int status;
    } rooms[] = {{"\xF0\x9F\x98\x80", 17, 1},
                 {"\xF0\x9F\x98\x80", 18, 0},
                 {"\xC3\xA9", 8, 1},
                 {"\xC3\xA9", 9, 0}};
    for (const Room& r : rooms) {
        Out o(r.cap);
        int64_t pos = 0;
        EXPECT_EQ(rtf_char_writer(r.in, (int64_t)std::strlen(r.in), &pos, &o.o, nullptr), r.status);
    }
    Out o;
    // A break is offered after a space: index 1 holds the space and yields 2, while index 0 yields
    // 0.
    EXPECT_EQ(rtf_break_after_space("a b", 3, 1, &o.o, nullptr), 2);
    EXPECT_EQ(rtf_break_after_space("a b", 3, 0, &o.o, nullptr), 0);
}

TEST(MarkupWriters, TableAndTarget) {
    Out o;
    const char* text = "<a&\"b>";
    int64_t pos = 0;
    // The writer advances pos itself. Looping until pos reaches 6 writes every character, with
    // each markup-significant one turned into its entity.
    while (pos < 6)
        ASSERT_EQ(markup_table_char_writer(text, 6, &pos, &o.o, kMarkupHtmlStyle.char_writer_data),
                  0);
    EXPECT_EQ(o.text(), "&lt;a&amp;&quot;b&gt;");

    // The list ends with a null pair. For the target "doc:intro", taken from offset 1 with length
    // 9, the result shows the "doc:" entry applied rather than the shorter "d".
    const MarkupSubstitution subs[] = {{"doc:", "file:///help/"}, {"d", "no"}, {nullptr, nullptr}};
    Out t(64, "xdoc:intro");
    t.style.substitutions = subs;
    t.v.target_off = 1;
    t.v.target_len = 9;
    EXPECT_EQ(markup_write_target(&t.o, &t.style), 0);
    EXPECT_EQ(t.text(), "file:///help/intro");
    // A six-byte target in a five-byte output fails with 1.
    Out small(5, "abcdef");
    small.v.target_len = 6;
    EXPECT_EQ(markup_write_target(&small.o, &small.style), 1);
}

} // namespace
