// The rich-text display: formats with the runs style, decodes the output to
// UTF-16 and applies each recorded run to the control, in the table's order
// so that inner constructs win over the blocks around them. A control has no
// hidden text, so a link's target is cut out of the text (positions after it
// move back) and handed over as the link's href instead.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/markup/rich_text.h"

namespace {

constexpr int32_t kParaIndentTwips = 300;
constexpr int32_t kLevelIndentTwips = 600;
constexpr int32_t kOffsetTwips = 100;

// A link's target and its '|': [start, end) of the formatted text.
struct Cut {
    int32_t start, end;
    int32_t removed_before; // units cut out before start
};

class Shown {
public:
    Shown(std::u16string_view text, std::vector<Cut> cuts) : text_(text), cuts_(std::move(cuts)) {}

    int32_t map(int32_t pos) const {
        auto after = std::lower_bound(cuts_.begin(), cuts_.end(), pos,
                                      [](const Cut& c, int32_t p) { return c.start < p; });
        if (after == cuts_.begin()) return pos;
        const Cut& c = *(after - 1);
        return pos - c.removed_before - (std::min(pos, c.end) - c.start);
    }

    std::u16string text() const {
        std::u16string out;
        int32_t from = 0;
        for (const Cut& c : cuts_) {
            out.append(text_.substr((size_t)from, (size_t)(c.start - from)));
            from = c.end;
        }
        out.append(text_.substr((size_t)from));
        return out;
    }

private:
    std::u16string_view text_;
    std::vector<Cut> cuts_;
};

// The target of a link run: its text up to the first '|', or all of it.
std::u16string_view link_target(std::u16string_view text, const StyleRun& run, int32_t* bar) {
    std::u16string_view span = text.substr((size_t)run.start, (size_t)(run.end - run.start));
    const size_t at = span.find(u'|');
    *bar = at == std::u16string_view::npos ? -1 : run.start + (int32_t)at;
    return at == std::u16string_view::npos ? span : span.substr(0, at);
}

void paragraph_indent(MarkupParaFormat* p, int32_t start) {
    p->mask |= kParaIndent;
    p->start_indent = start;
    p->offset = -kParaIndentTwips;
}

void formats_of(const StyleRun& run, MarkupCharFormat* c, MarkupParaFormat* p) {
    switch (run.kind) {
    case kStyleBold:
    case kStyleTermBold:
    case kStyleHeaderBold:
        c->mask |= kCharBold;
        break;
    case kStyleItalic:
        c->mask |= kCharItalic;
        break;
    case kStyleUnderline:
        c->mask |= kCharUnderline;
        break;
    case kStyleSuperscript:
    case kStyleSubscript:
        c->mask |= kCharOffset;
        c->offset = run.kind == kStyleSuperscript ? kOffsetTwips : -kOffsetTwips;
        break;
    case kStyleMonospace:
        c->mask |= kCharFace;
        c->face = "Courier";
        break;
    case kStyleParagraph:
        paragraph_indent(p, kParaIndentTwips);
        break;
    case kStyleHeading:
        c->mask |= kCharSize;
        c->size = 400 - 40 * run.level;
        if (run.level == 1) p->mask |= kParaCentre;
        break;
    case kStyleIndent:
        paragraph_indent(p, kLevelIndentTwips * run.level + kParaIndentTwips);
        break;
    default:
        break;
    }
}

int show(const char* result, int64_t length, const StyleRunTable* table, MarkupSink* control,
         bool links) {
    const int64_t units = cstring_from_utf8(result, length, nullptr);
    std::u16string decoded((size_t)units, u'\0');
    cstring_from_utf8(result, length, decoded.data());
    const std::u16string_view text(decoded);

    // Positions clamped, so that no run reaches past the text.
    std::vector<StyleRun> runs(style_runs(table), style_runs(table) + table->count);
    for (StyleRun& r : runs) {
        r.start = std::clamp(r.start, 0, (int32_t)units);
        r.end = std::clamp(r.end, r.start, (int32_t)units);
    }

    std::vector<Cut> cuts;
    int32_t removed = 0;
    if (links)
        for (const StyleRun& r : runs) {
            int32_t bar = -1;
            if (r.kind != kStyleLink) continue;
            link_target(text, r, &bar);
            if (bar < 0) continue;
            if (!cuts.empty() && r.start < cuts.back().end) continue;
            cuts.push_back({r.start, bar + 1, removed});
            removed += bar + 1 - r.start;
        }
    const Shown shown(text, std::move(cuts));
    control->set_text(shown.text());

    for (const StyleRun& r : runs) {
        MarkupCharFormat c;
        MarkupParaFormat p;
        formats_of(r, &c, &p);
        if (r.kind == kStyleLink && links) {
            int32_t bar = -1;
            c.mask |= kCharLink;
            c.href = link_target(text, r, &bar);
        }
        const int32_t start = shown.map(r.start), end = shown.map(r.end);
        if (c.mask) control->set_char_format(start, end, c);
        if (p.mask) control->set_para_format(start, end, p);
    }
    return 0;
}

} // namespace

int richedit_show_markup(int64_t length, MarkupSink* control, const char* utf8, int links) {
    MarkupJob job;
    markup_job_init(&job, utf8, length, &kMarkupRunsStyle, 0, true);
    if (links) job.style.link_middle = "|";
    const char* result = nullptr;
    int64_t result_len = 0;
    int st = markup_job_format_runs(&job, &result, &result_len);
    if (st == 0) st = show(result, result_len, markup_job_runs(&job), control, links != 0);
    markup_job_free(&job);
    return st;
}
