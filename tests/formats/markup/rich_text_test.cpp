/*
 * Tests the style-run pass and the rich-text display built on it. runs_of formats a source with
 * the runs style and prints each recorded run as kind:start-end@level, where positions count
 * output characters. RecordingSink stands in for a rich-edit control, keeping the text and every
 * character and paragraph range it is given; with() then joins the text under ranges that carry
 * one mask bit. The UTF-8 tests check that the per-byte unit counts agree with the UTF-16
 * conversion, and the rich-text tests check that formats still land on the right characters after
 * multi-byte or broken text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/markup/rich_text.h"

namespace {

// A control that records what it is given.
struct RecordingSink final : MarkupSink {
    std::u16string text;
    // Tells a test whether set_text was ever called, which matters when a failed display must
    // leave the control untouched.
    bool has_text = false;
    struct Char {
        int32_t start, end;
        MarkupCharFormat format;
        std::u16string href;
    };
    struct Para {
        int32_t start, end;
        MarkupParaFormat format;
    };
    std::vector<Char> chars;
    std::vector<Para> paras;

    void set_text(std::u16string_view t) override {
        text = t;
        has_text = true;
    }
    void set_char_format(int32_t start, int32_t end, const MarkupCharFormat& f) override {
        // Copies href into an owned string at the call, so the record stays valid after the format
        // passed in goes away.
        chars.push_back({start, end, f, std::u16string(f.href)});
    }
    void set_para_format(int32_t start, int32_t end, const MarkupParaFormat& f) override {
        paras.push_back({start, end, f});
    }
    // The characters of every range with the mask bit, joined by '/'.
    std::u16string with(uint32_t bit) const {
        std::u16string out;
        for (const Char& c : chars)
            if (c.format.mask & bit) {
                if (!out.empty()) out += u'/';
                // Start and end index the recorded UTF-16 text, so each range must lie inside it.
                out += text.substr((size_t)c.start, (size_t)(c.end - c.start));
            }
        return out;
    }
};

[[maybe_unused]] std::u16string u16(const char* utf8) {
    // The first call, with a null output, returns the unit count used to size the string. The
    // second call fills it.
    std::u16string out((size_t)cstring_from_utf8(utf8, -1, nullptr), u'\0');
    cstring_from_utf8(utf8, -1, out.data());
    return out;
}

std::string runs_of(const char* source, std::string* text = nullptr) {
    MarkupJob job;
    // Length -1 is used for the null-terminated sources passed here.
    markup_job_init(&job, source, -1, &kMarkupRunsStyle, 0, true);
    const char* result = nullptr;
    int64_t len = 0;
    std::string out;
    // Any nonzero status is returned as text, so a failure shows up in the compared string. The
    // job is freed on both paths.
    if (int st = markup_job_format_runs(&job, &result, &len)) {
        out = "status " + std::to_string(st);
    } else {
        if (text) text->assign(result, (size_t)len);
        const StyleRunTable* t = markup_job_runs(&job);
        for (int32_t k = 0; k < t->count; k++) {
            const StyleRun& r = style_runs(t)[k];
            out += std::to_string(r.kind) + ":" + std::to_string(r.start) + "-" +
                   std::to_string(r.end) + "@" + std::to_string(r.level) + " ";
        }
    }
    markup_job_free(&job);
    return out;
}

// Covers, in order, a level-1 heading, bold text, a blank line, a term with its meaning, a header
// row, a preformatted block and a level-2 heading.
const char kFixture[] = "= Title\n"
                        "Some **bold** text.\n"
                        "\n"
                        "; Term : meaning\n"
                        "|= Head | cell |\n"
                        "{{{\n"
                        "a  b\n"
                        "}}}\n"
                        "== Sub\n";

TEST(StyleRuns, FixtureRunsHaveExactPositionsAndKinds) {
    std::string text;
    // kind:start-end@level; a term and a header cell also get their bold run.
    EXPECT_EQ(runs_of(kFixture, &text), "12:0-6@1 11:6-22@0 1:11-15@-1 16:22-27@1 9:22-27@1 "
                                        "17:27-35@1 13:35-40@1 10:35-40@1 13:40-45@1 6:46-51@0 "
                                        "12:51-55@2 ");
    EXPECT_EQ(text, "Title\nSome bold text.\nTerm meaning\nHead\tcell\t\na  b\nSub\n");
}

TEST(StyleRuns, KindOfEachMarker) {
    struct Case {
        const char* marker;
        int32_t level, kind, extra;
    } cases[] = {
        {"**", -1, 1, 0},  {"//", -1, 2, 0}, {"__", -1, 3, 0}, {"^^", -1, 4, 0},
        {",,", -1, 5, 0},  {"##", -1, 6, 0}, {"[[", -1, 7, 0}, {"{{", -1, 8, 0},
        {"{{{", -1, 6, 0}, {"{{{", 0, 6, 0}, {"=", 2, 12, 0},  {"|", 1, 13, 0},
        {"|=", 1, 13, 10}, {"*", 1, 14, 0},  {"#", 1, 15, 0},  {";", 1, 16, 9},
        {";:", 1, 17, 0},  {":", 1, 18, 0},  {"p", 0, 11, 0},  {"----", 0, 11, 0},
        {"<<", -1, 0, 0},
    };
    for (const Case& c : cases) {
        // Preset to -1 so that a case expecting 0 also shows that extra was written.
        int32_t extra = -1;
        EXPECT_EQ(markup_style_kind(c.marker, c.level, &extra), c.kind) << c.marker;
        EXPECT_EQ(extra, c.extra) << c.marker;
    }
}

TEST(StyleRuns, EndWithoutOpenRunIsInconsistent) {
    // Raw storage for a header plus two runs. The capacity is derived from the byte size and must
    // come out as 2.
    alignas(StyleRunTable) unsigned char bytes[sizeof(StyleRunTable) + 2 * sizeof(StyleRun)];
    StyleRunTable* t = reinterpret_cast<StyleRunTable*>(bytes);
    *t = StyleRunTable{style_run_capacity(sizeof bytes), 0, 1, 0, {}};
    MarkupOutput out;
    EXPECT_EQ(t->capacity, 2);
    // Ending "**" with nothing open gives 4.
    EXPECT_EQ(markup_run_callback(-1, 0, 0, "**", 0, 1, &out, t), 4);
    // Opening ';' records two runs, the term and its bold, which fill both slots.
    EXPECT_EQ(markup_run_callback(1, 0, 1, ";", 0, 1, &out, t), 0); // term and its bold
    // With both slots holding runs, a further "**" gets 5.
    EXPECT_EQ(markup_run_callback(-1, 0, 1, "**", 0, 1, &out, t), 5);
    EXPECT_EQ(markup_run_callback(-1, 0, 1, "<<", 0, 1, &out, t), 0); // no kind: nothing
    // The end call closes both open runs at chars, so both end at 7 and depth returns to 0.
    out.chars = 7;
    EXPECT_EQ(markup_run_callback(1, 0, 0, ";", 0, 1, &out, t), 0);
    EXPECT_EQ(t->depth, 0);
    EXPECT_EQ(style_runs(t)[0].end, 7);
    EXPECT_EQ(style_runs(t)[1].end, 7);
}

// Output that outgrows the first buffer and runs that outgrow the first
// table: the retries keep no runs of the failed attempts.
TEST(StyleRuns, RetriesGrowBothAndRecordEachRunOnce) {
    // 1000 lines of "#x\n" make 3000 bytes and 1000 numbered items.
    std::string source;
    for (int k = 0; k < 1000; k++)
        source += "#x\n";
    MarkupJob job;
    markup_job_init(&job, source.data(), (int64_t)source.size(), &kMarkupRunsStyle, 0, true);
    const char* result = nullptr;
    int64_t len = 0;
    ASSERT_EQ(markup_job_format_runs(&job, &result, &len), 0);
    // Both buffers had to grow past their first sizes: output beyond 2*3000+1024 = 7024 and runs
    // beyond 3000+116 = 3116.
    EXPECT_GT(job.output_size, 2 * (int64_t)source.size() + 1024);
    EXPECT_GT(job.runs_size, (int64_t)source.size() + 116);
    const StyleRunTable* t = markup_job_runs(&job);
    // Exactly 1000 runs, one per item, so no run left over from a failed attempt was kept.
    ASSERT_EQ(t->count, 1000);
    const std::string text(result, (size_t)len);
    size_t line = 0;
    for (int32_t k = 0; k < t->count; k++) {
        const StyleRun& r = style_runs(t)[k];
        EXPECT_EQ(r.kind, kStyleNumbered);
        EXPECT_EQ(r.start, (int32_t)line) << k;
        // Each item's run starts at its line's start and ends just after its '\n'.
        line = text.find('\n', line) + 1;
        EXPECT_EQ(r.end, (int32_t)line) << k;
    }
    markup_job_free(&job);
}

// Worked counts: a stray continuation byte adds 0 units ("A\x80B" is two), a four-byte lead on its
// own adds two replacement units, and a cut three-byte sequence adds one. Surrogate halves written
// as two separate sequences still join into one two-unit character.
TEST(Utf8Decode, UnitsMatchTheFormattersCounts) {
    struct Case {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"A\x80"
         "B",
         u"AB"},
        {"\xF0"
         "A",
         u"\uFFFD\uFFFDA"}, // a 4-byte lead alone
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},                                // a 3-byte sequence cut short
        {"\xC0\xAF", u"\uFFFD"},                     // overlong
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"}, // a pair written surrogate by surrogate
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u16(c.utf8), c.units) << c.utf8;
        int64_t counted = 0;
        // Sums the units byte by byte, as the formatter counts them. The total must equal the
        // UTF-16 length.
        for (const char* p = c.utf8; *p; p++)
            counted += markup_char_units((unsigned char)*p);
        EXPECT_EQ(counted, (int64_t)c.units.size()) << c.utf8;
    }
}

TEST(RichText, FixtureFormatsLandOnTheirCharacters) {
    RecordingSink sink;
    // Length -1 for the null-terminated fixture, and flag 0 for no links.
    ASSERT_EQ(richedit_show_markup(-1, &sink, kFixture, 0), 0);
    EXPECT_EQ(sink.text, u"Title\nSome bold text.\nTerm meaning\nHead\tcell\t\na  b\nSub\n");
    // Bold covers the inline bold, the term's bold ("Term ") and the header cell ("Head\t").
    EXPECT_EQ(sink.with(kCharBold), u"bold/Term /Head\t");
    EXPECT_EQ(sink.with(kCharFace), u"a  b\n");
    EXPECT_EQ(sink.with(kCharSize), u"Title\n/Sub\n");
    std::vector<int32_t> sizes;
    for (const RecordingSink::Char& c : sink.chars) {
        if (c.format.mask & kCharSize) sizes.push_back(c.format.size);
        if (c.format.mask & kCharFace) {
            EXPECT_STREQ(c.format.face, "Courier");
        }
    }
    // The level-1 heading gets 360 and the level-2 heading gets 320, in source order.
    EXPECT_EQ(sizes, (std::vector<int32_t>{360, 320}));
    // The level-1 heading is centred, the paragraph gets its first-line
    // indent; term, definition and cells get no paragraph format.
    ASSERT_EQ(sink.paras.size(), 2u);
    EXPECT_EQ(sink.paras[0].format.mask, kParaCentre);
    EXPECT_EQ(sink.paras[0].start, 0);
    EXPECT_EQ(sink.paras[0].end, 6);
    EXPECT_EQ(sink.paras[1].format.mask, kParaIndent);
    EXPECT_EQ(sink.paras[1].format.start_indent, 300);
    EXPECT_EQ(sink.paras[1].format.offset, -300);
}

TEST(RichText, IndentOffsetAndItalicFormats) {
    RecordingSink sink;
    ASSERT_EQ(richedit_show_markup(-1, &sink, "::deep ^^up^^ ,,down,, //it// __u__\n", 0), 0);
    ASSERT_EQ(sink.paras.size(), 1u); // the item at level 2
    // "::" puts the item at level 2: 600 per level plus 300 gives 1500, with the first line pulled
    // back 300.
    EXPECT_EQ(sink.paras[0].format.start_indent, 600 * 2 + 300);
    EXPECT_EQ(sink.paras[0].format.offset, -300);
    EXPECT_EQ(sink.with(kCharOffset), u"up/down");
    // Recorded in source order, so chars[0] is the superscript at +100 and chars[1] is the
    // subscript at -100.
    EXPECT_EQ(sink.chars[0].format.offset, 100);
    EXPECT_EQ(sink.chars[1].format.offset, -100);
    EXPECT_EQ(sink.with(kCharItalic), u"it");
    EXPECT_EQ(sink.with(kCharUnderline), u"u");
}

TEST(RichText, ManyRunsDoubleTheTableAndAllAreShown) {
    std::string source;
    // 300 bold runs, each with its number as the text.
    for (int k = 0; k < 300; k++)
        source += "**" + std::to_string(k) + "** ";
    RecordingSink sink;
    ASSERT_EQ(richedit_show_markup((int64_t)source.size(), &sink, source.data(), 0), 0);
    ASSERT_EQ(sink.chars.size(), 300u);
    // The last run covers "299", three characters, so positions stay right after the table has
    // grown.
    EXPECT_EQ(sink.text.substr((size_t)sink.chars.back().start, 3), u"299");
    EXPECT_EQ(sink.chars.back().end - sink.chars.back().start, 3);
}

TEST(RichText, RunsPastTheLimitLeaveTheControlUnchanged) {
    // Each header cell is two runs for two bytes: more than the largest
    // table holds.
    std::string source(10000, '|');
    for (size_t k = 1; k < source.size(); k += 2)
        source[k] = '=';
    RecordingSink sink;
    EXPECT_EQ(richedit_show_markup((int64_t)source.size(), &sink, source.data(), 0), 5);
    EXPECT_FALSE(sink.has_text);
    EXPECT_TRUE(sink.chars.empty());
    EXPECT_TRUE(sink.paras.empty());
}

TEST(RichText, BoldStaysOnItsCharactersAfterWideAndBrokenText) {
    // Each source puts different widths or broken bytes before the bold word, which shifts UTF-16
    // positions away from byte positions.
    const char* cases[] = {
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 **bold** x",     // astral characters
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 **bold** x", // 2, 3 and 4 bytes
        "\xF0 \x80\xE2\x82 **bold** x",                    // broken sequences
        "a\xED\xA0\xBD\xED\xB8\x80 **bold** x",            // surrogates one by one
    };
    for (const char* source : cases) {
        RecordingSink sink;
        ASSERT_EQ(richedit_show_markup(-1, &sink, source, 0), 0) << source;
        EXPECT_EQ(sink.with(kCharBold), u"bold") << source;
    }
}

TEST(RichText, LinksShowTheirLabel) {
    const char source[] = "See [[http://x|the label]] and **b**.\n";
    RecordingSink plain;
    ASSERT_EQ(richedit_show_markup(-1, &plain, source, 0), 0);
    EXPECT_EQ(plain.text, u"See the label and b.\n");
    EXPECT_EQ(plain.with(kCharLink), u"");
    EXPECT_EQ(plain.with(kCharBold), u"b");

    // With links the target is cut out and becomes the href; what follows
    // moves back with it.
    RecordingSink linked;
    // Flag 1 turns links on: the label remains in the text and the target becomes the href. The
    // bold "b" after it still lands on its own character.
    ASSERT_EQ(richedit_show_markup(-1, &linked, source, 1), 0);
    EXPECT_EQ(linked.text, u"See the label and b.\n");
    EXPECT_EQ(linked.with(kCharLink), u"the label");
    EXPECT_EQ(linked.with(kCharBold), u"b");
    for (const RecordingSink::Char& c : linked.chars) {
        if (c.format.mask & kCharLink) {
            EXPECT_EQ(c.href, u"http://x");
        }
    }
}

} // namespace
