// The wiki markup formatter: one pass over the source with a small state
// machine. Each token writes the style's texts for the constructs it opens or
// closes and reports them; nothing is allocated, the output lives in the
// second half of the caller's buffer, two bytes of which stay for the NUL.
#include <cstring>

#include "formats/markup/markup.h"

namespace {

// Parser states, kept in o.state. kBetween lies between blocks and kLineStart begins a line inside
// an open block. kText is inside inline text. kPreStart and kPreLine are the start and the body of
// a preformatted line. run treats a change of state as progress, just as it treats a move of the
// position.
enum State { kText = 0, kPreLine = 1, kHeading = 2, kLineStart = 3, kPreStart = 4, kBetween = 5 };
// Level codes stored in v.lists are negative, so that any positive entry is a numbered list's next
// item number. code_of gives 1 for '#', and markup_end_item adds one after each numbered item.
// level_item maps every negative code to item 0.
enum Code { kBullet = -100, kTerm = -99, kData = -98, kIndent = -97, kCell = -96, kHeadCell = -95 };
// The first six kinds must keep the order of kPairs in is_style, which computes the kind from the
// position of the character there. All nine index kInlineMarker and the inline_start and
// inline_end tables.
enum Inline { kBold, kItalic, kUnderline, kSup, kSub, kMono, kVerbatim, kLink, kImage };
// Each kind is open at most once: styles toggle, and links and images open only when none of their
// kind is open. So nine stack entries suffice, and the checks against this limit only drop extra
// openings.
constexpr int kInlineMax = 9;
// report sets stopped when it sees this; markup_format turns it into success after the run.
constexpr int kStop = 3; // a callback ended the formatting early

// Reported to inline_callback as the marker of the construct that begins or ends, indexed by
// Inline.
const char* const kInlineMarker[] = {"**", "//", "__", "^^", ",,", "##", "{{{", "[[", "{{"};

// An inline stack entry. For links and images, the target is an offset and length into the current
// source; styles store zeros.
struct Open {
    int32_t kind;
    int64_t target_off, target_len;
};

// All formatter state. o is the cursor and output shared with markup_expand, markup_wrap, hooks,
// writers and plugins, and v holds the variables that templates read.
struct Fmt {
    MarkupOutput o;
    MarkupVars v;
    const MarkupStyle* s;
    // Open inline constructs, innermost last; n_inl counts them.
    Open inl[kInlineMax];
    int n_inl = 0;
    // Bit k is set while a section of heading level k is open, which is why heading levels are
    // clamped to 1..31.
    uint32_t sections = 0;
    bool open = false;                  // a paragraph or item whose end is not written
    bool item_open[kMarkupLevels] = {}; // per level, with nest_lists
    bool term_line = false;             // a term started on this line
    int pending = 0;                    // spaces waiting to be written as soft breaks
    // Set once a callback returned kStop; after that report calls no callback, so finish can close
    // constructs silently.
    bool stopped = false;
    // Cleared while plugin markup output is read back as source, so "<<" there is plain text.
    bool placeholders = true;
};

bool is_end(char c) {
    return c == '\n' || c == '\r';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Returns NUL past the end so lookahead needs no bounds test; where a NUL in the source must not
// count, callers also test in_src.
char at(const Fmt& f, int64_t i) {
    return i < f.o.src_len ? f.o.src[i] : '\0';
}
bool in_src(const Fmt& f, int64_t i) {
    return i < f.o.src_len;
}
// The position in the whole document: src_base is non-zero only while plugin output is read as
// source.
int64_t abs_off(const Fmt& f) {
    return f.o.src_base + f.o.pos;
}

// Skips the line end at i; returns the position after it.
int64_t skip_end(const Fmt& f, int64_t i) {
    // CR LF counts as one line end; a lone CR or LF is one character.
    if (at(f, i) == '\r' && in_src(f, i + 1) && at(f, i + 1) == '\n') return i + 2;
    return i + 1;
}

// Whether only spaces and tabs follow i up to a line end or the end.
bool rest_blank(const Fmt& f, int64_t i) {
    while (in_src(f, i) && is_blank(at(f, i)))
        i++;
    return !in_src(f, i) || is_end(at(f, i));
}

// Expands template t with the level and item variables. Null or empty templates write nothing and
// give 0, and a failed expansion gives 1. Output in the preformatted states is not passed to
// markup_wrap, so preformatted text is never rewrapped.
int tmpl(Fmt& f, const char* t, int32_t level, int32_t item) {
    if (!t || !*t) return 0;
    f.v.level = level;
    f.v.item = item;
    if (!markup_expand(t, -1, f.v.escape, &f.o)) return 1;
    if (f.o.state == kPreLine || f.o.state == kPreStart) return 0;
    return markup_wrap(f.s, &f.o);
}

// The offset comes from v.offset, which step sets before each token, so every callback of one
// token reports the same offset and line.
int report(Fmt& f, MarkupReport cb, int32_t level, int32_t item, int begin, const char* marker) {
    if (!cb || f.stopped) return 0;
    int64_t off = f.v.offset;
    int64_t line = markup_line_at(&f.o, off);
    int st = cb(level, item, begin, marker, off, line, &f.o, f.s->callback_data);
    if (st == kStop) f.stopped = true;
    return st;
}

int block(Fmt& f, int32_t level, int32_t item, int begin, const char* marker) {
    return report(f, f.s->block_callback, level, item, begin, marker);
}

// Returns any non-zero status at once, so errors and kStop unwind through every caller up to run.
#define TRY(x)                                                                                     \
    do {                                                                                           \
        if (int st_ = (x)) return st_;                                                             \
    } while (0)

// A numbered level's code is its next item number; every other kind has item 0.
int32_t level_item(int32_t code) {
    return code > 0 ? code : 0;
}

// The marker of a single item: data and header cells get their own ";:" and "|=", and positive
// numbered codes fall to "#".
const char* item_marker(int32_t code) {
    switch (code) {
    case kBullet:
        return "*";
    case kTerm:
        return ";";
    case kData:
        return ";:";
    case kIndent:
        return ":";
    case kCell:
        return "|";
    case kHeadCell:
        return "|=";
    default:
        return "#";
    }
}

// The marker of a whole list level, where terms and data share ";" and both cell kinds share "|".
const char* list_marker(int32_t code) {
    switch (code) {
    case kBullet:
        return "*";
    case kTerm:
    case kData:
        return ";";
    case kIndent:
        return ":";
    case kCell:
    case kHeadCell:
        return "|";
    default:
        return "#";
    }
}

const char* item_start(const MarkupStyle* s, int32_t code) {
    switch (code) {
    case kBullet:
        return s->bullet_item_start;
    case kTerm:
        return s->term_start;
    case kData:
        return s->data_start;
    case kIndent:
        return s->indent_item_start;
    case kCell:
        return s->cell_start;
    case kHeadCell:
        return s->header_cell_start;
    default:
        return s->numbered_item_start;
    }
}

const char* item_end(const MarkupStyle* s, int32_t code) {
    switch (code) {
    case kBullet:
        return s->bullet_item_end;
    case kTerm:
        return s->term_end;
    case kData:
        return s->data_end;
    case kIndent:
        return s->indent_item_end;
    case kCell:
        return s->cell_end;
    case kHeadCell:
        return s->header_cell_end;
    default:
        return s->numbered_item_end;
    }
}

const char* list_start(const MarkupStyle* s, int32_t code) {
    switch (code) {
    case kBullet:
        return s->bullet_list_start;
    case kTerm:
    case kData:
        return s->deflist_start;
    case kIndent:
        return s->indent_start;
    case kCell:
    case kHeadCell:
        return s->table_start;
    default:
        return s->numbered_list_start;
    }
}

const char* list_end(const MarkupStyle* s, int32_t code) {
    switch (code) {
    case kBullet:
        return s->bullet_list_end;
    case kTerm:
    case kData:
        return s->deflist_end;
    case kIndent:
        return s->indent_end;
    case kCell:
    case kHeadCell:
        return s->table_end;
    default:
        return s->numbered_list_end;
    }
}

// Inside a heading step counts each blank, and each one becomes its own soft break; elsewhere any
// pending count gives one. For example, pending 3 writes three soft breaks in a heading and one in
// text.
int flush_spaces(Fmt& f) {
    while (f.pending > 0) {
        f.pending = f.o.state == kHeading ? f.pending - 1 : 0;
        TRY(tmpl(f, f.s->soft_break, f.v.depth, 0));
    }
    return 0;
}

// --- inline constructs ---------------------------------------------------------------

const char* inline_start(const MarkupStyle* s, int kind) {
    // Verbatim has no texts; begin_inline and end_inline return before looking it up.
    const char* t[] = {s->bold_start, s->italic_start, s->underline_start,
                       s->sup_start,  s->sub_start,    s->mono_start,
                       nullptr,       s->link_start,   s->image_start};
    return t[kind];
}

const char* inline_end(const MarkupStyle* s, int kind) {
    const char* t[] = {s->bold_end, s->italic_end, s->underline_end, s->sup_end,  s->sub_end,
                       s->mono_end, nullptr,       s->link_end,      s->image_end};
    return t[kind];
}

// The target reaches markup_write_target through v.target_off and v.target_len.
int write_target(Fmt& f, const Open& e) {
    f.v.target_off = e.target_off;
    f.v.target_len = e.target_len;
    if (markup_write_target(&f.o, f.s)) return 1;
    return markup_wrap(f.s, &f.o);
}

// Verbatim writes and reports nothing. For links and images with a middle text and the target
// first, this writes start, target and middle, and the label follows as normal text.
int begin_inline(Fmt& f, const Open& e) {
    if (e.kind == kVerbatim) return 0;
    TRY(report(f, f.s->inline_callback, -1, 0, 1, kInlineMarker[e.kind]));
    TRY(tmpl(f, inline_start(f.s, e.kind), -1, 0));
    if (e.kind == kLink || e.kind == kImage) {
        const char* middle = e.kind == kLink ? f.s->link_middle : f.s->image_middle;
        int last = e.kind == kLink ? f.s->link_target_last : f.s->image_target_last;
        if (middle && !last) {
            TRY(write_target(f, e));
            TRY(tmpl(f, middle, -1, 0));
        }
    }
    return 0;
}

// The mirror of begin_inline: with the target last, the output is start, label, middle, target and
// end.
int end_inline(Fmt& f, const Open& e) {
    if (e.kind == kVerbatim) return 0;
    if (e.kind == kLink || e.kind == kImage) {
        const char* middle = e.kind == kLink ? f.s->link_middle : f.s->image_middle;
        int last = e.kind == kLink ? f.s->link_target_last : f.s->image_target_last;
        if (middle && last) {
            TRY(write_target(f, e));
            TRY(tmpl(f, middle, -1, 0));
        }
    }
    TRY(tmpl(f, inline_end(f.s, e.kind), -1, 0));
    return report(f, f.s->inline_callback, -1, 0, 0, kInlineMarker[e.kind]);
}

// Innermost first, so the end texts nest inside out.
int close_inlines(Fmt& f) {
    while (f.n_inl > 0)
        TRY(end_inline(f, f.inl[--f.n_inl]));
    return 0;
}

int find_inline(const Fmt& f, int kind) {
    for (int i = f.n_inl - 1; i >= 0; i--)
        if (f.inl[i].kind == kind) return i;
    return -1;
}

// Closes the construct at index k with those opened after it, then opens
// those again, so that output nests properly whatever the markup does.
int close_at(Fmt& f, int k) {
    // For example, with stack [bold, italic, mono], closing bold (k 0) ends mono, italic and bold.
    // It then shifts italic to index 0 and reopens it, does the same with mono at index 1, and
    // leaves n_inl at 2.
    for (int i = f.n_inl - 1; i >= k; i--)
        TRY(end_inline(f, f.inl[i]));
    for (int i = k + 1; i < f.n_inl; i++) {
        f.inl[i - 1] = f.inl[i];
        TRY(begin_inline(f, f.inl[i - 1]));
    }
    f.n_inl--;
    return 0;
}

// The caller has already consumed the marker, so when the construct cannot open, the marker simply
// disappears. With plain_image_text, no style opens inside an image.
int markup_toggle_style(Fmt& f, int kind) {
    int k = find_inline(f, kind);
    if (k >= 0) return close_at(f, k);
    if (f.s->plain_image_text && find_inline(f, kImage) >= 0) return 0;
    if (f.n_inl == kInlineMax) return 0;
    f.inl[f.n_inl] = {kind, 0, 0};
    TRY(begin_inline(f, f.inl[f.n_inl]));
    f.n_inl++;
    return 0;
}

// --- blocks --------------------------------------------------------------------------

void mark_open(Fmt& f) {
    // Marking the item at the current depth lets close_level know whether a nested list's holding
    // item still needs its end.
    f.open = true;
    if (f.v.depth > 0) f.item_open[f.v.depth - 1] = true;
}

int start_para(Fmt& f) {
    TRY(block(f, 0, 0, 1, "p"));
    TRY(tmpl(f, f.s->para_start, 0, 0));
    f.o.state = kText;
    mark_open(f);
    return 0;
}

// At depth 0 this ends a paragraph. In a table it writes cell_end and then row_end, so it ends the
// row too; next_cell writes cell ends itself for cells that do not close a row. For numbered lists
// the code goes up by one: after "# a" the next item reports 2.
int markup_end_item(Fmt& f) {
    f.open = false;
    if (f.v.depth == 0) {
        TRY(tmpl(f, f.s->para_end, 0, 0));
        return block(f, 0, 0, 0, "p");
    }
    int32_t d = f.v.depth;
    f.item_open[d - 1] = false;
    int32_t& code = f.v.lists[d - 1];
    TRY(tmpl(f, item_end(f.s, code), d, level_item(code)));
    TRY(block(f, d, level_item(code), 0, item_marker(code)));
    if (code == kCell || code == kHeadCell) return tmpl(f, f.s->row_end, d, 0);
    if (code > 0) code++;
    return 0;
}

// Closes the deepest level: it writes the list end, reports it and lowers depth and indent.
int close_level(Fmt& f) {
    int32_t d = f.v.depth;
    int32_t code = f.v.lists[d - 1];
    TRY(tmpl(f, list_end(f.s, code), d, level_item(code)));
    TRY(report(f, f.s->list_callback, d, level_item(code), 0, list_marker(code)));
    f.v.depth--;
    f.o.indent = (int64_t)f.v.depth * f.s->indent_step;
    // With nest_lists the item that holds the list ends with it, unless it
    // has ended already (an indented level ends its item at once).
    if (f.s->nest_lists && f.v.depth > 0 && f.item_open[f.v.depth - 1]) {
        f.open = true;
        return markup_end_item(f);
    }
    f.open = false;
    return 0;
}

// With item set, the level also begins an item, which holds the deeper list under nest_lists;
// otherwise only the list start is written.
int open_level(Fmt& f, int32_t code, bool item) {
    int32_t d = ++f.v.depth;
    f.v.lists[d - 1] = code;
    TRY(report(f, f.s->list_callback, d, level_item(code), 1, list_marker(code)));
    TRY(tmpl(f, list_start(f.s, code), d, level_item(code)));
    if (!item) return 0;
    TRY(block(f, d, level_item(code), 1, item_marker(code)));
    return tmpl(f, item_start(f.s, code), d, level_item(code));
}

// Ends the current block and closes every list.
int end_block(Fmt& f) {
    // Inlines close first so their end texts come before the item or paragraph end.
    TRY(close_inlines(f));
    if (f.open) TRY(markup_end_item(f));
    while (f.v.depth > 0)
        TRY(close_level(f));
    f.open = false;
    f.o.indent = 0;
    return 0;
}

int skip_spaces(Fmt& f) {
    while (in_src(f, f.o.pos) && is_blank(at(f, f.o.pos)))
        f.o.pos++;
    return 0;
}

// A list item of depth d; codes[k] is the code for level k.
int start_item(Fmt& f, int32_t d, const int32_t* codes) {
    int32_t cur = f.v.depth;
    if (f.open) {
        bool ends = cur == 0 || d <= cur || !f.s->nest_lists || f.v.lists[cur - 1] == kIndent;
        if (ends) {
            TRY(close_inlines(f));
            TRY(markup_end_item(f));
        }
    }
    while (f.v.depth > d)
        TRY(close_level(f));
    // At the same depth, ';' or ':' switches the level between term and data; other codes stay,
    // which keeps a numbered level's counter.
    if (f.v.depth == d) {
        int32_t& code = f.v.lists[d - 1];
        if (codes[d - 1] == kTerm || codes[d - 1] == kData) code = codes[d - 1];
    }
    // Opens the missing levels. With nest_lists every level above the target gets a holding item,
    // so "*** x" at depth 0 opens levels 1 and 2 with items and level 3 without; the item is
    // started below.
    while (f.v.depth < d) {
        bool nested_item = f.s->nest_lists && f.v.depth + 1 < d;
        TRY(open_level(f, codes[f.v.depth], nested_item));
        if (nested_item) mark_open(f);
    }
    skip_spaces(f);
    f.o.indent = (int64_t)d * f.s->indent_step;
    int32_t code = f.v.lists[d - 1];
    TRY(block(f, d, level_item(code), 1, item_marker(code)));
    TRY(tmpl(f, item_start(f.s, code), d, level_item(code)));
    f.term_line = code == kTerm;
    f.o.state = kText;
    mark_open(f);
    return 0;
}

// ':' falls to kData, and '#' gives 1, the first item number.
int32_t code_of(char c) {
    switch (c) {
    case '*':
        return kBullet;
    case '#':
        return 1;
    case ';':
        return kTerm;
    default:
        return kData;
    }
}

// Definition levels continue with either ';' or ':'. Bullets continue only with '*', and every
// other code, numbered included, only with '#'.
bool fits(int32_t code, char c) {
    if (code == kBullet) return c == '*';
    if (code == kTerm || code == kData) return c == ';' || c == ':';
    return c == '#';
}

// The marker run of a list item at a line start; 0 when it is none.
int32_t read_run(const Fmt& f, int64_t i, int32_t* codes, int64_t* end) {
    int32_t k = 0;
    while (k < kMarkupLevels && in_src(f, i)) {
        char c = at(f, i);
        if (k < f.v.depth) {
            if (!fits(f.v.lists[k], c)) break;
            codes[k] = f.v.lists[k];
            if (c == ';' || c == ':') codes[k] = code_of(c);
        } else {
            if (c != '*' && c != '#' && c != ';' && c != ':') break;
            codes[k] = code_of(c);
        }
        k++;
        i++;
        if (c == ':') break;
    }
    *end = i;
    return k;
}

// Spaces waiting before the heading end are dropped, not written.
int end_heading(Fmt& f) {
    f.pending = 0;
    TRY(close_inlines(f));
    TRY(tmpl(f, f.s->heading_end, f.v.heading, 0));
    TRY(block(f, f.v.heading, 0, 0, "="));
    f.o.state = kBetween;
    return 0;
}

// Ends every open section at this level or deeper, deepest first. For example, with sections 1 and
// 3 open, a level 2 heading reports 3 as ended, keeps 1 and opens 2. The caller keeps the level
// between 1 and 31.
int start_heading(Fmt& f, int32_t level) {
    TRY(end_block(f));
    for (int32_t k = 31; k >= level; k--) {
        if (!(f.sections & (1u << k))) continue;
        f.sections &= ~(1u << k);
        TRY(report(f, f.s->list_callback, k, 0, 0, "="));
    }
    f.sections |= 1u << level;
    f.v.heading = level;
    TRY(report(f, f.s->list_callback, level, 0, 1, "="));
    TRY(block(f, level, 0, 1, "="));
    TRY(tmpl(f, f.s->heading_start, level, 0));
    f.o.state = kHeading;
    return 0;
}

// kPreStart makes the next step go to pre_step, which writes the first line start.
int start_pre(Fmt& f) {
    TRY(end_block(f));
    TRY(block(f, 0, 0, 1, "{{{"));
    TRY(tmpl(f, f.s->pre_start, 0, 0));
    f.o.state = kPreStart;
    return 0;
}

int end_pre(Fmt& f) {
    f.o.state = kBetween;
    TRY(tmpl(f, f.s->pre_end, 0, 0));
    return block(f, 0, 0, 0, "{{{");
}

// The caller stands on the '|'; the level's code becomes the cell kind, and the position skips "|"
// or "|=".
int start_cell(Fmt& f, bool header) {
    f.v.lists[f.v.depth - 1] = header ? kHeadCell : kCell;
    f.o.pos += header ? 2 : 1;
    skip_spaces(f);
    int32_t d = f.v.depth;
    TRY(block(f, d, 0, 1, header ? "|=" : "|"));
    TRY(tmpl(f, header ? f.s->header_cell_start : f.s->cell_start, d, 0));
    f.o.state = kText;
    mark_open(f);
    return 0;
}

bool in_table(const Fmt& f);

// The first '|' outside a table ends the current block and opens a cell level without an item; the
// row and the first cell start here.
int start_row(Fmt& f) {
    if (!in_table(f)) {
        TRY(end_block(f));
        TRY(open_level(f, kCell, false));
    }
    TRY(tmpl(f, f.s->row_start, f.v.depth, 0));
    return start_cell(f, at(f, f.o.pos + 1) == '=');
}

bool in_table(const Fmt& f) {
    return f.v.depth > 0 &&
           (f.v.lists[f.v.depth - 1] == kCell || f.v.lists[f.v.depth - 1] == kHeadCell);
}

// Trailing blanks of the cell's text are taken back from the output, one unit and column per blank
// byte. wrap_checked is clamped so it never points past the shortened output.
int next_cell(Fmt& f) {
    f.pending = 0;
    while (f.o.len > 0 && is_blank(f.o.out[f.o.len - 1])) {
        f.o.len--;
        f.o.chars--;
        f.v.column--;
    }
    if (f.v.wrap_checked > f.o.len) f.v.wrap_checked = f.o.len;
    TRY(close_inlines(f));
    // A '|' followed only by blanks ends the row through markup_end_item, which writes the cell
    // end and row_end; "|=" always starts a header cell.
    if (at(f, f.o.pos + 1) != '=' && rest_blank(f, f.o.pos + 1)) { // a closing '|' ends the row
        f.o.pos++;
        skip_spaces(f);
        return markup_end_item(f);
    }
    int32_t d = f.v.depth;
    int32_t code = f.v.lists[d - 1];
    TRY(tmpl(f, item_end(f.s, code), d, 0));
    TRY(block(f, d, 0, 0, item_marker(code)));
    return start_cell(f, at(f, f.o.pos + 1) == '=');
}

// --- ordinary text -------------------------------------------------------------------

int write_char(Fmt& f, bool pre) {
    const MarkupStyle* s = f.s;
    if (!pre && s->char_hook) TRY(s->char_hook(abs_off(f), &f.o, s->char_hook_data));
    MarkupCharWriter w = pre ? s->pre_char_writer : s->char_writer;
    void* data = pre ? s->pre_char_writer_data : s->char_writer_data;
    if (w) {
        int64_t before = f.o.pos;
        if (w(f.o.src, f.o.src_len, &f.o.pos, &f.o, data)) return 1;
        if (f.o.pos <= before) f.o.pos = before + 1; // a writer must advance
    } else {
        if (f.o.len + 1 > f.o.cap) return 1;
        char c = f.o.src[f.o.pos++];
        f.o.out[f.o.len++] = c;
        f.o.chars += markup_char_units((unsigned char)c);
        f.v.column++;
    }
    return pre ? 0 : markup_wrap(s, &f.o);
}

// Makes the state ready for inline output: starts a paragraph between
// blocks, writes waiting spaces inside one.
int to_text(Fmt& f) {
    if (f.o.state == kBetween) return start_para(f);
    if (f.o.state == kLineStart) {
        if (!f.open) return start_para(f); // after a table, a plain line
        f.o.state = kText;
        // A new line that continues an open paragraph or item joins it with one soft break in
        // place of the line end.
        f.pending = 1;
    }
    return flush_spaces(f);
}

// The target starts at the first non-blank and ends at '|', at the closing pair, or at a line end
// that is followed by a blank line or the end of the source. Trailing blanks and line ends are
// trimmed. With a label, next points past the '|' and blanks; otherwise it stays on the closing
// pair, which text_step later reads as the close.
int32_t link_target(const Fmt& f, int64_t i, const char* close, int64_t* t_off, int64_t* t_len,
                    int64_t* next, bool* labelled) {
    while (in_src(f, i) && is_blank(at(f, i)))
        i++;
    int64_t start = i;
    *labelled = false;
    while (in_src(f, i)) {
        char c = at(f, i);
        if (c == '|') {
            *labelled = true;
            break;
        }
        if (c == close[0] && at(f, i + 1) == close[1]) break;
        if (is_end(c) && rest_blank(f, skip_end(f, i))) break;
        i++;
    }
    int64_t end = i;
    while (end > start && (is_blank(at(f, end - 1)) || is_end(at(f, end - 1))))
        end--;
    *t_off = start;
    *t_len = end - start;
    if (*labelled) {
        i++;
        while (in_src(f, i) && is_blank(at(f, i)))
            i++;
    }
    *next = i;
    return 0;
}

// An empty target drops the two opening characters. When the stack is full, the position jumps to
// next, so an unlabelled target is not written either.
int markup_open_link(Fmt& f, int kind) {
    const char* close = kind == kLink ? "]]" : "}}";
    int64_t t_off, t_len, next;
    bool labelled;
    link_target(f, f.o.pos + 2, close, &t_off, &t_len, &next, &labelled);
    if (t_len == 0) {
        f.o.pos += 2;
        return 0;
    }
    TRY(to_text(f));
    if (f.n_inl == kInlineMax) {
        f.o.pos = next;
        return 0;
    }
    Open e = {kind, t_off, t_len};
    TRY(begin_inline(f, e));
    f.inl[f.n_inl++] = e;
    if (labelled) {
        f.o.pos = next;
        return 0;
    }
    // The target is the label, character by character.
    f.o.pos = t_off;
    // Through write_char, so the char hook, writers and wrapping apply to it.
    while (f.o.pos < t_off + t_len)
        TRY(write_char(f, false));
    f.o.pos = next;
    return 0;
}

// --- placeholders --------------------------------------------------------------------

int run(Fmt& f);

// Reads "<<name content>>" or "<<<name content>>>". The name ends at a blank, a line end or '>'. A
// placeholder that is never closed swallows the rest of the source. The first plugin whose name
// matches exactly, or as a prefix with kMarkupPluginPrefix, is called. Without a match the whole
// placeholder is dropped.
int placeholder(Fmt& f) {
    bool triple = at(f, f.o.pos + 2) == '<';
    int64_t i = f.o.pos + (triple ? 3 : 2);
    int64_t name = i;
    while (in_src(f, i) && !is_blank(at(f, i)) && !is_end(at(f, i)) && at(f, i) != '>')
        i++;
    int64_t name_len = i - name;
    while (in_src(f, i) && is_blank(at(f, i)))
        i++;
    int64_t content = i;
    int64_t close = -1;
    for (int64_t k = i; k + 1 < f.o.src_len; k++) {
        if (at(f, k) == '>' && at(f, k + 1) == '>' && (!triple || at(f, k + 2) == '>')) {
            close = k;
            break;
        }
    }
    if (close < 0) { // the rest of the text goes with it
        f.o.pos = f.o.src_len;
        return 0;
    }
    f.o.pos = close + (triple ? 3 : 2);
    const MarkupPlugin* hit = nullptr;
    for (const MarkupPlugin* p = f.s->plugins; p && p->name; p++) {
        int64_t n = (int64_t)std::strlen(p->name);
        bool prefix = (p->flags & kMarkupPluginPrefix) && n <= name_len;
        if ((n == name_len || prefix) && std::memcmp(p->name, f.o.src + name, (size_t)n) == 0) {
            hit = p;
            break;
        }
    }
    if (!hit || !hit->fn) return 0;
    if (!(hit->flags & kMarkupPluginMarkup)) {
        TRY(to_text(f));
        return hit->fn(f.o.src + name, name_len, f.o.src + content, close - content, &f.o,
                       hit->data);
    }
    // Markup output: move it to the top of the output half and read it
    // there as source, with placeholders off so that a handler cannot loop.
    int64_t from = f.o.len;
    int64_t chars = f.o.chars, column = f.v.column;
    // The handler appends its output; the counters are then reset to before it, so that text
    // counts only when it is formatted again.
    TRY(hit->fn(f.o.src + name, name_len, f.o.src + content, close - content, &f.o, hit->data));
    int64_t n = f.o.len - from;
    f.o.len = from;
    f.o.chars = chars;
    f.v.column = column;
    if (n <= 0) return 0;
    // The text moves to the end of the output half, and cap shrinks by its length, so formatting
    // it cannot overwrite what it is reading.
    char* top = f.o.out + f.o.cap - n;
    std::memmove(top, f.o.out + from, (size_t)n);
    MarkupOutput saved = f.o;
    f.o.cap -= n;
    f.o.src = top;
    f.o.src_len = n;
    f.o.pos = 0;
    // Offsets inside the plugin text count from the position just after the placeholder.
    f.o.src_base = saved.src_base + saved.pos;
    f.placeholders = false;
    int st = run(f);
    f.placeholders = true;
    // The saved view brings back the outer source, cap and position, but it keeps the output and
    // line state produced from the plugin text.
    saved.len = f.o.len;
    saved.chars = f.o.chars;
    saved.state = f.o.state;
    saved.indent = f.o.indent;
    saved.line = f.o.line;
    saved.line_pos = f.o.line_pos;
    f.o = saved;
    return st;
}

// --- tokens --------------------------------------------------------------------------

bool is_style(const Fmt& f, int64_t i, int* kind) {
    static const char kPairs[] = "*/_^,#";
    char c = at(f, i);
    const char* p = std::strchr(kPairs, c);
    if (!c || !p || at(f, i + 1) != c) return false;
    if (c == '/' && i >= 2 && at(f, i - 1) == ':') {
        char b = at(f, i - 2);
        bool url = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                   b == '+' || b == '-' || b == '.';
        char n = at(f, i + 2);
        if (url && in_src(f, i + 2) && !is_blank(n) && !is_end(n)) return false;
    }
    *kind = (int)(p - kPairs);
    return true;
}

int ordinary(Fmt& f) {
    TRY(to_text(f));
    return write_char(f, false);
}

// At a line start, "}}}" in the first column, not followed by a fourth '}', ends the block. With
// leading spaces, one space is removed and the rest of the line is written as text.
int pre_step(Fmt& f) {
    char c = at(f, f.o.pos);
    if (f.o.state == kPreStart) {
        int64_t i = f.o.pos;
        while (at(f, i) == ' ')
            i++;
        bool closing =
            at(f, i) == '}' && at(f, i + 1) == '}' && at(f, i + 2) == '}' && at(f, i + 3) != '}';
        if (closing && i == f.o.pos) {
            f.o.pos += 3;
            return end_pre(f);
        }
        if (closing) f.o.pos++; // " }}}" writes "}}}"
        TRY(tmpl(f, f.s->pre_line_start, 0, 0));
        f.o.state = kPreLine;
        return 0;
    }
    if (is_end(c)) {
        f.o.pos = skip_end(f, f.o.pos);
        TRY(tmpl(f, f.s->pre_line_end, 0, 0));
        f.o.state = kPreStart;
        return 0;
    }
    if (c == '\t') {
        // A tab pads to the next multiple of 4 columns: at column 5 it writes 3 spaces.
        int64_t n = 4 - f.v.column % 4;
        if (f.o.len + n > f.o.cap) return 1;
        for (int64_t k = 0; k < n; k++) {
            f.o.out[f.o.len++] = ' ';
            f.o.chars++;
        }
        f.v.column += n;
        f.o.pos++;
        return 0;
    }
    return write_char(f, true);
}

// A ':' line in a definition list starts data. When a term of this level is still open, the data
// follows it directly; otherwise term_data_separator is written first.
int definition_line(Fmt& f) {
    int32_t d = f.v.depth;
    bool direct = f.v.lists[d - 1] == kTerm && f.open;
    TRY(close_inlines(f));
    if (f.open) TRY(markup_end_item(f));
    f.v.lists[d - 1] = kData;
    if (!direct) TRY(tmpl(f, f.s->term_data_separator, d, 0));
    f.o.pos++;
    skip_spaces(f);
    f.o.indent = (int64_t)d * f.s->indent_step;
    TRY(block(f, d, 0, 1, ";:"));
    TRY(tmpl(f, f.s->data_start, d, 0));
    f.o.state = kText;
    mark_open(f);
    f.term_line = false;
    return 0;
}

// Tokens that only a line start (states 5 and 3) recognises; *done is false
// when the position holds none of them.
int line_start_step(Fmt& f, bool* done) {
    *done = true;
    char c = at(f, f.o.pos);
    // A line in a table whose row has ended and that does not start with '|' ends the table; the
    // same position is read again as a new block.
    if (f.o.state == kLineStart && in_table(f) && !f.open && c != '|') {
        TRY(end_block(f));
        f.o.state = kBetween;
        return 0;
    }
    if (is_blank(c)) {
        f.o.pos++;
        return 0;
    }
    // A blank line ends an open block; between blocks it only moves on.
    if (is_end(c)) {
        f.o.pos = skip_end(f, f.o.pos);
        if (f.o.state == kLineStart) TRY(end_block(f));
        f.o.state = kBetween;
        return 0;
    }
    int64_t run_len = 0;
    while (at(f, f.o.pos + run_len) == c && in_src(f, f.o.pos + run_len))
        run_len++;
    if (c == '=') {
        f.o.pos += run_len;
        skip_spaces(f);
        // Clamped to max_heading and to the bits of sections: "====" with max_heading 3 gives
        // level 3.
        int32_t level = run_len > f.s->max_heading ? f.s->max_heading : (int32_t)run_len;
        if (level < 1) level = 1;
        if (level > 31) level = 31;
        return start_heading(f, level);
    }
    // Four or more dashes make a rule; any text after them on the line starts a paragraph.
    if (c == '-' && run_len >= 4) {
        TRY(end_block(f));
        f.o.pos += run_len;
        TRY(block(f, 0, 0, 1, "----"));
        TRY(tmpl(f, f.s->rule, 0, 0));
        TRY(block(f, 0, 0, 0, "----"));
        f.o.state = kBetween;
        return 0;
    }
    // "{{{" alone on its line opens a preformatted block, and that line's end is consumed with it.
    if (c == '{' && run_len == 3 && rest_blank(f, f.o.pos + 3)) {
        TRY(start_pre(f));
        f.o.pos += 3;
        skip_spaces(f);
        if (in_src(f, f.o.pos)) f.o.pos = skip_end(f, f.o.pos);
        return 0;
    }
    if (c == '|') {
        // A new row in a table whose previous row has ended.
        if (in_table(f) && !f.open) {
            TRY(tmpl(f, f.s->row_start, f.v.depth, 0));
            return start_cell(f, at(f, f.o.pos + 1) == '=');
        }
        return start_row(f);
    }
    if (c == '*' || c == '#' || c == ';') {
        // At depth 0, "**" and "##" start bold and mono rather than a list, but ";" always starts
        // a list; inside a list every run is read as levels.
        bool style = f.v.depth == 0 && c != ';' && run_len >= 2;
        if (!style) {
            int32_t codes[kMarkupLevels];
            int64_t end = 0;
            int32_t k = read_run(f, f.o.pos, codes, &end);
            if (k > 0) {
                f.o.pos = end;
                return start_item(f, k, codes);
            }
        }
    }
    if (c == ':' && f.v.depth > 0 &&
        (f.v.lists[f.v.depth - 1] == kTerm || f.v.lists[f.v.depth - 1] == kData))
        return definition_line(f);
    // A ':' run becomes indent levels only when every open level is an indent; the count is capped
    // at kMarkupLevels.
    if (c == ':') {
        bool indent_only = true;
        for (int32_t k = 0; k < f.v.depth; k++)
            indent_only &= f.v.lists[k] == kIndent;
        if (indent_only) {
            int32_t n = run_len > kMarkupLevels ? kMarkupLevels : (int32_t)run_len;
            int32_t codes[kMarkupLevels];
            for (int32_t k = 0; k < n; k++)
                codes[k] = kIndent;
            f.o.pos += n;
            return start_item(f, n, codes);
        }
    }
    *done = false;
    return 0;
}

int text_step(Fmt& f) {
    int64_t i = f.o.pos;
    char c = at(f, i);
    // A line end in text ends any open table cell and its row, so a row needs no closing '|'.
    if (f.o.state == kText && is_end(c)) {
        f.o.pos = skip_end(f, i);
        f.pending = 0;
        f.term_line = false;
        if (in_table(f) && f.open) {
            TRY(close_inlines(f));
            TRY(markup_end_item(f));
        }
        f.o.state = kLineStart;
        return 0;
    }
    // A run of blanks leaves one pending space, written only if more text follows.
    if (f.o.state == kText && is_blank(c)) {
        f.pending = 1;
        f.o.pos++;
        return 0;
    }
    int verbatim = find_inline(f, kVerbatim);
    // Inside verbatim only "}}}" is recognised; line ends and blanks are still handled above.
    if (verbatim >= 0) {
        if (c == '}' && at(f, i + 1) == '}' && at(f, i + 2) == '}') {
            f.o.pos += 3;
            return close_at(f, verbatim);
        }
        return ordinary(f);
    }
    int kind = 0;
    if (c == '\\' && at(f, i + 1) == '\\') {
        TRY(to_text(f));
        f.o.pos += 2;
        skip_spaces(f);
        return tmpl(f, f.s->line_break, f.v.depth, 0);
    }
    // '~' makes the following non-blank character literal, skipping every token test for it.
    if (c == '~' && in_src(f, i + 1) && !is_blank(at(f, i + 1)) && !is_end(at(f, i + 1))) {
        f.o.pos++;
        return ordinary(f);
    }
    if (c == '{' && at(f, i + 1) == '{' && at(f, i + 2) == '{') {
        TRY(to_text(f));
        f.o.pos += 3;
        return markup_toggle_style(f, kVerbatim);
    }
    if (is_style(f, i, &kind)) {
        TRY(to_text(f));
        f.o.pos += 2;
        return markup_toggle_style(f, kind);
    }
    // Only one link is open at a time; a nested "[[" is written as text.
    if (c == '[' && at(f, i + 1) == '[' && find_inline(f, kLink) < 0)
        return markup_open_link(f, kLink);
    if (c == ']' && at(f, i + 1) == ']' && (kind = find_inline(f, kLink)) >= 0) {
        f.o.pos += 2;
        return close_at(f, kind);
    }
    if (c == '{' && at(f, i + 1) == '{' && find_inline(f, kImage) < 0)
        return markup_open_link(f, kImage);
    if (c == '}' && at(f, i + 1) == '}' && (kind = find_inline(f, kImage)) >= 0) {
        f.o.pos += 2;
        return close_at(f, kind);
    }
    if (c == '<' && at(f, i + 1) == '<' && f.placeholders) return placeholder(f);
    // A ':' on the line that started a term ends the term and starts its data on the same line.
    if (c == ':' && f.o.state == kText && f.term_line && f.v.depth > 0 &&
        f.v.lists[f.v.depth - 1] == kTerm) {
        int32_t d = f.v.depth;
        f.pending = 0;
        TRY(close_inlines(f));
        TRY(tmpl(f, f.s->term_end, d, 0));
        TRY(block(f, d, 0, 0, ";"));
        f.v.lists[d - 1] = kData;
        f.o.pos++;
        skip_spaces(f);
        TRY(block(f, d, 0, 1, ";:"));
        TRY(tmpl(f, f.s->data_start, d, 0));
        f.term_line = false;
        return 0;
    }
    if (c == '|' && f.o.state == kText && in_table(f) && f.open) return next_cell(f);
    return ordinary(f);
}

// Hooks are asked in order before the built-in tokens, and any hook that takes the position ends
// the step; preformatted text bypasses them.
int step(Fmt& f) {
    f.v.offset = abs_off(f);
    if (f.o.state == kPreStart || f.o.state == kPreLine) return pre_step(f);
    for (const MarkupHook* h = f.s->hooks; h && h->fn; h++) {
        int taken = 0;
        TRY(h->fn(&f.o, h->data, &taken));
        if (taken) return 0;
    }
    if (f.o.state == kBetween || f.o.state == kLineStart) {
        bool done = false;
        TRY(line_start_step(f, &done));
        if (done) return 0;
    }
    if (f.o.state == kHeading) {
        char c = at(f, f.o.pos);
        if (is_end(c)) {
            f.o.pos = skip_end(f, f.o.pos);
            return end_heading(f);
        }
        int64_t i = f.o.pos;
        while (at(f, i) == '=' && in_src(f, i))
            i++;
        // Closing '=' characters are optional; a run of them with only blanks after it ends the
        // heading.
        if (i > f.o.pos && rest_blank(f, i)) {
            f.o.pos = i;
            skip_spaces(f);
            return end_heading(f);
        }
        if (is_blank(c)) {
            f.pending++;
            f.o.pos++;
            return 0;
        }
    }
    return text_step(f);
}

// Returns 4 when a step leaves both position and state unchanged, for example a hook that takes
// the position without moving it.
int run(Fmt& f) {
    int64_t last_pos = -1;
    int32_t last_state = -1;
    while (f.o.pos < f.o.src_len) {
        if (f.o.pos == last_pos && f.o.state == last_state) return 4; // no progress
        last_pos = f.o.pos;
        last_state = f.o.state;
        TRY(step(f));
    }
    return 0;
}

// Closes whatever is open when the source ends; an unfinished preformatted line gets its line end
// first.
int finish(Fmt& f) {
    f.v.offset = abs_off(f);
    switch (f.o.state) {
    case kPreLine:
        TRY(tmpl(f, f.s->pre_line_end, 0, 0));
        return end_pre(f);
    case kPreStart:
        return end_pre(f);
    case kHeading:
        return end_heading(f);
    default:
        return end_block(f);
    }
}

} // namespace

// The source is copied to the first half of buffer and read there, and output goes to the second
// half. With buffer_size 100, the source may be up to 50 bytes and the output starts at offset 50
// with cap 48.
int markup_format(char** result, const char* line_end, const char* source, int64_t source_len,
                  char* buffer, int64_t buffer_size, const MarkupStyle* style, int32_t size,
                  int64_t* result_len) {
    if (!buffer || source_len < 0 || (!source && source_len > 0) || buffer_size < 0) return 1;
    if (source_len > buffer_size / 2) return 1;
    int64_t half = buffer_size / 2;
    // The two reserved bytes keep room for the closing NUL; buffer_size 3 still works, with cap 0.
    if (buffer_size - half < 2) return 1;
    if (source_len) std::memmove(buffer, source, (size_t)source_len);
    Fmt f;
    f.s = style ? style : &kMarkupPlainStyle;
    f.v.style = f.s;
    f.v.line_end = line_end && *line_end ? line_end : "\n";
    f.v.escape = f.s->escape;
    f.v.size = size >= 1 ? size : f.s->default_size;
    f.o.vars = &f.v;
    f.o.out = buffer + half;
    f.o.cap = buffer_size - half - 2;
    f.o.src = buffer;
    f.o.src_len = source_len;
    f.o.doc = buffer;
    f.o.doc_len = source_len;
    f.o.state = kBetween;
    int st = tmpl(f, f.s->prologue, 0, 0);
    if (!st) st = run(f);
    // kStop from the run counts as success; finish still closes open constructs, with callbacks no
    // longer called.
    if (st == kStop) {
        f.stopped = true;
        st = 0;
    }
    if (st) return st;
    st = finish(f);
    if (st == kStop) st = 0;
    if (!st) st = tmpl(f, f.s->epilogue, 0, 0);
    if (st) return st;
    // The result points into buffer and is NUL-terminated inside the reserved bytes.
    f.o.out[f.o.len] = '\0';
    if (result) *result = f.o.out;
    if (result_len) *result_len = f.o.len;
    return 0;
}
