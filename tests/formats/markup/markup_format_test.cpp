// The formatter's output in the plain-text style, exact, for every construct;
// buffer sizes; the limits of the stacks; placeholders and hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/formats/markup/markup_harness.h"

namespace {

struct Case {
    const char* src;
    const char* out;
};

// Each source is formatted in the plain style through markup_plain, which regrows the buffer until
// the text fits, and the whole output must match to the byte; the source is streamed on failure so
// the failing case is named.
TEST(MarkupPlain, Constructs) {
    const Case cases[] = {
        {"== Title\nOne two\nthree.\n* a\n* b\n", "  Title\n\nOne two three.\n\n - a\n - b\n\n"},
        {"# a\n# b\n# c\n## x\n## y\n# d\n", "1. a\n2. b\n3. c\n   1. x\n   2. y\n4. d\n\n"},
        {"; term : def\n: more\n; t2\n: d2\n", "term\n  def\n  more\nt2\n  d2\n\n"},
        {"**b //i** i//", "b i i\n\n"},
        {"~**x ~ y", "**x ~ y\n\n"},
        {"see ftp://files/ now", "see ftp://files/ now\n\n"},
        {"see //it// a:/b", "see it a:/b\n\n"},
        {"|a|b|\n|=c|d|\nafter\n", "a\tb\t\nc\td\t\n\nafter\n\n"},
        {"|a  |b\n", "a\tb\t\n\n"},
        {"{{{\na\tb\n }}}\nab\tc\n}}}\nx", "a   b\n}}}\nab  c\n\nx\n\n"},
        {"[[target|label]] and [[target2]] [[ ]]", "label and target2 ]]\n\n"},
        {"{{img.png|alt}} {{pic}}", "alt pic\n\n"},
        {"a\n----\nb", "a\n\n----------\n\nb\n\n"},
        {"a\n----- b", "a\n\n----------\n\nb\n\n"},
        {"====== deep ==", "deep\n\n"},
        {"= H1 =\n=H2", "   H1\n\n   H2\n\n"},
        {"a\rb\r\nc\n\nd\r\re", "a b c\n\nd\n\ne\n\n"},
        {": ind\n:: two\n", "   ind\n      two\n\n"},
        {"x\\\\  y", "x\ny\n\n"},
        {"{{{**x**}}} **y**", "**x** y\n\n"},
        {"a <<name x>> b", "a b\n\n"},
        {"a <<name x b", "a\n\n"},
        {"a ~<<x b", "a <<x b\n\n"},
        {"* a\n** b\n*** c\n* d", " - a\n    - b\n       - c\n - d\n\n"},
        {"* a\n# b\n;c", " - a # b ;c\n\n"}, // markers that do not fit are text
        {"; t : d\n|x|y|\n", "t\n  d\n\nx\ty\t\n\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markup_plain(c.src), c.out) << c.src;
}

// The separator is inserted between a term's first and second definitions.
TEST(MarkupPlain, TermDataSeparator) {
    MarkupStyle s = kMarkupPlainStyle;
    // Trace: "; t : d" writes t and d; ": e" does not directly follow its term, so "--\n" comes
    // before it; ": f" directly follows "; u", so it gets no separator.
    s.term_data_separator = "--\n";
    // Only a definition that does not directly follow its term is separated.
    EXPECT_EQ(markup_once("; t : d\n: e\n; u\n: f\n", &s).text, "t\n  d\n--\n  e\nu\n  f\n\n");
}

// Sixteen copies of "word " make 80 characters, more than one line holds.
TEST(MarkupPlain, Wrapping) {
    std::string words;
    for (int i = 0; i < 16; i++)
        words += "word ";
    std::string out = markup_plain(words);
    // Fourteen words take 14 x 5 - 1 = 69 characters, so the first break replaces the space at
    // offset 69.
    EXPECT_EQ(out.find('\n'), 69u);
    out = markup_plain("* " + words);
    // The continuation line of a bullet is indented by three spaces, under the text after " - ".
    EXPECT_EQ(out.substr(out.find('\n'), 5), "\n   w");
    std::string longword(90, 'x');
    // A 90-character word cannot fit on any line; it is moved to a line of its own and left
    // unbroken.
    EXPECT_EQ(markup_plain("a " + longword), "a\n" + longword + "\n\n");
}

// The runs style puts each block on its own line, with no blank lines between blocks.
TEST(MarkupRuns, Constructs) {
    const Case cases[] = {
        {"== T\ntext\n\n* a\n\n# b\n\n; t : d\n|x|y|\n----\n{{{\n p\n}}}",
         "T\ntext\n- a\n1. b\nt d\nx\ty\t\n\n p\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markup_run(c.src, &kMarkupRunsStyle).text, c.out);
}

// One call of a list, block or inline callback; begin is nonzero for an opening report and zero
// for a closing one.
struct Report {
    char kind; // 'l' list, 'b' block, 'i' inline
    int32_t level, item, begin;
    std::string marker;
    int64_t offset, line;
};

// stop_after counts reports from 1, so the default -1 never matches and every callback answers 0.
struct Recorder {
    std::vector<Report> reports;
    int stop_after = -1; // answer `answer` at this report
    int answer = 0;
};

// One template serves all three callbacks; Kind records which of them was called.
template <char Kind>
int record(int32_t level, int32_t item, int32_t begin, const char* marker, int64_t offset,
           int64_t line, MarkupOutput*, void* data) {
    Recorder* r = (Recorder*)data;
    r->reports.push_back({Kind, level, item, begin, marker, offset, line});
    return (int)r->reports.size() == r->stop_after ? r->answer : 0;
}

// The runs style with all three callbacks sending their reports to the same recorder.
MarkupStyle recording(Recorder* r) {
    MarkupStyle s = kMarkupRunsStyle;
    s.list_callback = record<'l'>;
    s.block_callback = record<'b'>;
    s.inline_callback = record<'i'>;
    s.callback_data = r;
    return s;
}

std::string show(const std::vector<Report>& reports) {
    std::string s;
    for (const Report& r : reports) {
        s += r.kind;
        s += std::to_string(r.level) + "," + std::to_string(r.item) + (r.begin ? "+" : "-") +
             r.marker + "@" + std::to_string(r.offset) + ":" + std::to_string(r.line) + " ";
    }
    return s;
}

// Headings are reported as list levels: "= A" opens level 1 at offset 0 and "== B" opens level 2
// at offset 4. Both stay open until "= C" at offset 63 closes them and opens level 1 again.
TEST(MarkupReports, EveryConstruct) {
    Recorder r;
    MarkupStyle s = recording(&r);
    const char* src =
        "= A\n== B\n**x** [[t|y]]\n* i\n*# n\n\n; t : d\n|a|=b|\n----\n{{{\np\n}}}\n= C";
    MarkupRun out = markup_once(src, &s);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(show(r.reports),
              "l1,0+=@0:1 b1,0+=@0:1 b1,0-=@3:1 l2,0+=@4:2 b2,0+=@4:2 b2,0-=@8:2 "
              "b0,0+p@9:3 i-1,0+**@9:3 i-1,0-**@12:3 i-1,0+[[@15:3 i-1,0-[[@20:3 "
              "b0,0-p@23:4 l1,0+*@23:4 b1,0+*@23:4 b1,0-*@27:5 l2,1+#@27:5 b2,1+#@27:5 "
              "b2,1-#@32:6 l2,2-#@32:6 l1,0-*@32:6 l1,0+;@33:7 b1,0+;@33:7 b1,0-;@37:7 "
              "b1,0+;:@37:7 b1,0-;:@41:8 l1,0-;@41:8 l1,0+|@41:8 b1,0+|@41:8 b1,0-|@43:8 "
              "b1,0+|=@43:8 b1,0-|=@46:8 l1,0-|@48:9 b0,0+----@48:9 b0,0-----@48:9 "
              "b0,0+{{{@53:10 b0,0-{{{@59:12 "
              "l2,0-=@63:13 l1,0-=@63:13 l1,0+=@63:13 b1,0+=@63:13 b1,0-=@66:13 ");
    // Every begin has its end.
    int open = 0;
    // Heading list reports are left out of the balance. They give three begins (at 0, 4 and 63)
    // but only two ends, because the last heading is never closed.
    for (const Report& x : r.reports)
        if (x.marker != "=" || x.kind != 'l') open += x.begin ? 1 : -1;
    EXPECT_EQ(open, 0);
}

// Bold closes while italic is still open; the formatter closes italic first and then reopens it
// after </b>. The inline reports follow the same order.
TEST(MarkupReports, ImproperNesting) {
    Recorder r;
    MarkupStyle s = recording(&r);
    s.bold_start = "<b>";
    s.bold_end = "</b>";
    s.italic_start = "<i>";
    s.italic_end = "</i>";
    EXPECT_EQ(markup_once("**b //i** i//", &s).text, "<b>b <i>i</i></b><i> i</i>\n");
    std::string inl;
    for (const Report& x : r.reports)
        if (x.kind == 'i') inl += (x.begin ? "+" : "-") + x.marker;
    EXPECT_EQ(inl, "+**+//-//-**+//-//");
}

// The second report receives the answer. With 3 the run stops early but still succeeds: the open
// paragraph is closed and the epilogue is written. With 7 the status is 7. In both cases no
// further callback runs.
TEST(MarkupReports, Codes) {
    for (int answer : {3, 7}) {
        Recorder r;
        r.stop_after = 2;
        r.answer = answer;
        MarkupStyle s = recording(&r);
        s.epilogue = "END";
        MarkupRun out = markup_once("para **bold** more\n\nnext", &s);
        EXPECT_EQ(out.status, answer == 3 ? 0 : 7);
        if (answer == 3) {
            EXPECT_EQ(out.text, "para \nEND"); // the paragraph closes
        }
        EXPECT_EQ(r.reports.size(), 2u);
    }
}

// A capacity of twice the source size minus one is too small for this text, so markup_format
// returns 1. With a 64 KiB buffer it returns 0 and sets out and len to the result.
TEST(MarkupBuffers, Sizes) {
    std::string src = "= Head\n* a **b** [[c|d]]\n|x|y|\n";
    std::vector<char> buf(4 * src.size());
    char* out = nullptr;
    int64_t len = 0;
    EXPECT_EQ(markup_format(&out, "\n", src.data(), (int64_t)src.size(), buf.data(),
                            2 * (int64_t)src.size() - 1, nullptr, 0, &len),
              1);
    std::vector<char> big(1 << 16);
    ASSERT_EQ(markup_format(&out, "\n", src.data(), (int64_t)src.size(), big.data(),
                            (int64_t)big.size(), nullptr, 0, &len),
              0);
    std::string expected(out, (size_t)len);
    EXPECT_EQ(markup_run(src).text, expected);
    // The source may already lie in the buffer.
    std::memcpy(big.data(), src.data(), src.size());
    ASSERT_EQ(markup_format(&out, "\n", big.data(), (int64_t)src.size(), big.data(),
                            (int64_t)big.size(), nullptr, 0, &len),
              0);
    EXPECT_EQ(std::string(out, (size_t)len), expected);
}

// Nesting deeper than the formatter's stacks must still format with status 0 in the plain, runs
// and HTML styles.
TEST(MarkupLimits, Stacks) {
    const char* cases[] = {
        "********* nine\n#########:x\n",
        "* a\n** b\n*** c\n**** d\n***** e\n****** f\n******* g\n******** h\n|t|u|\n",
        "**//__^^,,##{{{x}}}[[a|b{{c}}d]]## e",
        "**//__^^,,##[[a|{{c|**//__^^,,##}}]]",
        ";;;;;;;;;;: x\n:::::::::: y\n",
    };
    for (const char* c : cases)
        for (const MarkupStyle* s : {&kMarkupPlainStyle, &kMarkupRunsStyle, &kMarkupHtmlStyle}) {
            MarkupRun r = markup_run(c, s);
            EXPECT_EQ(r.status, 0) << c;
        }
    std::string list, expected;
    // Level k is indented by 3k - 2 spaces, but only up to level 8. The ninth level keeps the
    // level-8 indent of 22 spaces, and its extra star is printed as text, giving "- * 9".
    for (int k = 1; k <= 9; k++) {
        list += std::string((size_t)k, '*') + " " + std::to_string(k) + "\n";
        expected += std::string((size_t)(3 * (k < 9 ? k : 8) - 2), ' ') + "- " +
                    (k < 9 ? "" : "* ") + std::to_string(k) + "\n";
    }
    EXPECT_EQ(markup_plain(list), expected + "\n");
}

// Writes "[name:content]" directly into the output and returns 1 when it does not fit in out->cap.
// It also advances out->chars by the same amount.
int echo_upper(const char* name, int64_t name_len, const char* content, int64_t content_len,
               MarkupOutput* out, void*) {
    std::string s = "[" + std::string(name, (size_t)name_len) + ":" +
                    std::string(content, (size_t)content_len) + "]";
    if (out->len + (int64_t)s.size() > out->cap) return 1;
    std::memcpy(out->out + out->len, s.data(), s.size());
    out->len += (int64_t)s.size();
    out->chars += (int64_t)s.size();
    return 0;
}

// Its output is formatted again as markup, so the bold produces inline reports, but the
// placeholder it emits stays as literal text and is not expanded again.
int echo_markup(const char*, int64_t, const char* content, int64_t content_len, MarkupOutput* out,
                void*) {
    std::string s = "**" + std::string(content, (size_t)content_len) + "** <<loop x>>";
    if (out->len + (int64_t)s.size() > out->cap) return 1;
    std::memcpy(out->out + out->len, s.data(), s.size());
    out->len += (int64_t)s.size();
    return 0;
}

// Takes each '@' unless out->state is 5. It sets taken, moves pos past the character, counts the
// call in data and writes "(@)", or returns 1 if there is no room.
int star_hook(MarkupOutput* out, void* data, int* taken) {
    if (out->src[out->pos] != '@' || out->state == 5) return 0;
    *taken = 1;
    out->pos++;
    ++*(int*)data;
    if (out->len + 3 > out->cap) return 1;
    std::memcpy(out->out + out->len, "(@)", 3);
    out->len += 3;
    return 0;
}

// "var" is a prefix plugin, so it matches both "variable" and "varx" and receives the full name;
// the content is whatever follows the first space. "<<other z>>" matches no plugin and produces no
// output.
TEST(MarkupPlaceholders, Plugins) {
    const MarkupPlugin plugins[] = {
        {"var", kMarkupPluginPrefix, echo_upper, nullptr},
        {"loop", kMarkupPluginMarkup, echo_markup, nullptr},
        {nullptr, 0, nullptr, nullptr},
    };
    Recorder r;
    MarkupStyle s = recording(&r);
    s.plugins = plugins;
    EXPECT_EQ(markup_run("a <<variable x y>> b <<varx>> <<other z>>.", &s).text,
              "a [variable:x y] b [varx:] .\n");
    r.reports.clear();
    EXPECT_EQ(markup_run("a <<loop z>> b", &s).text, "a z <<loop x>> b\n");
    EXPECT_NE(show(r.reports).find("i-1,0+**"), std::string::npos);
    int count = 0;
    const MarkupHook hooks[] = {{star_hook, &count}, {nullptr, nullptr}};
    s.hooks = hooks;
    EXPECT_EQ(markup_run("x @ y@", &s).text, "x(@) y(@)\n");
    EXPECT_GE(count, 2);
}

} // namespace

namespace {

// The records the system never selects, on one text each: nested lists in
// HTML, escapes and breaks in RTF, the section command of LaTeX.
TEST(MarkupOtherStyles, Outputs) {
    // HTML places a nested list inside its parent's li, escapes "<x>", and writes "|=" cells as
    // th.
    const char* body = "= H\n* a\n** b <x>\n* c\n\n|a|=b|\n";
    std::string html = markup_once(body, &kMarkupHtmlStyle).text;
    EXPECT_NE(html.find("<h1>H</h1>\n\n<ul>\n<li>a\n<ul>\n<li>b &lt;x&gt;</li>\n</ul>\n</li>\n"
                        "<li>c</li>\n</ul>\n<table>\n<tr><td>a</td><th>b</th></tr>\n</table>\n"
                        "</body>\n</html>\n"),
              std::string::npos)
        << html;
    std::string rtf = markup_once("== H\n\xC3\xA9{}", &kMarkupRtfStyle).text;
    EXPECT_NE(rtf.find("{\\pard\\sb300\\li60\\sa40\\f1\\fs25 H\\par}\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\u233?\\{\\}"), std::string::npos) << rtf;
    // LaTeX formats a level-4 heading as \subsubsection*; the "#" escaped by "~" is printed as \#.
    std::string latex = markup_once("==== H\n#x ~#", &kMarkupLatexStyle).text;
    EXPECT_NE(latex.find("\\subsubsection*{H}\n\n\\begin{enumerate}\n\\item x \\#\n"),
              std::string::npos)
        << latex;
    // The compact style leaves no blank line after a heading.
    EXPECT_EQ(markup_once("= A\ntext\n\n= B\n", &kMarkupCompactStyle).text, "   A\ntext\n\n   B\n");
    // With nested lists the reports still pair up, indented levels included.
    for (const char* src : {":::::::x\n::::::::::: y\n", "* a\n**# b\n*** c\n* d\n"}) {
        // Each begin adds one and each end subtracts one, so a total of 0 means every begin,
        // including those at levels deeper than the stacks, was paired with an end.
        int64_t balance = 0;
        MarkupStyle s = kMarkupHtmlStyle;
        s.block_callback = [](int32_t, int32_t, int32_t begin, const char*, int64_t, int64_t,
                              MarkupOutput*, void* data) {
            *(int64_t*)data += begin ? 1 : -1;
            return 0;
        };
        s.callback_data = &balance;
        EXPECT_EQ(markup_once(src, &s).status, 0);
        EXPECT_EQ(balance, 0) << src;
    }
}

} // namespace
