// Rich-text display of markup: the formatter writes the bare text with the
// runs style while a report callback records where each construct starts
// and ends (style runs); the text then goes to a sink, a rich-text control
// seen through three calls, and each run becomes a character or paragraph
// format there. Positions count UTF-16 units of the decoded output, the
// control's own unit, so formats land on the right characters whatever the
// text holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/markup/markup.h"

struct StyleRun {
    int32_t start; // output positions
    int32_t end;
    int32_t kind;
    int32_t level;  // -1 for inline constructs
    int32_t offset; // source position, kept for the record
    int32_t line;
};
static_assert(sizeof(StyleRun) == 24);

constexpr int kStyleRunDepth = 19;

// A byte block: this header, then capacity runs.
struct StyleRunTable {
    int32_t capacity;
    int32_t count;
    int32_t chars; // 1: positions in UTF-16 units, 0: in bytes
    int32_t depth; // open runs
    int32_t open[kStyleRunDepth];
};
static_assert(sizeof(StyleRunTable) == 92);

inline StyleRun* style_runs(StyleRunTable* table) {
    return reinterpret_cast<StyleRun*>(table + 1);
}
inline const StyleRun* style_runs(const StyleRunTable* table) {
    return reinterpret_cast<const StyleRun*>(table + 1);
}
inline int32_t style_run_capacity(int64_t bytes) {
    return bytes < (int64_t)sizeof(StyleRunTable)
               ? 0
               : (int32_t)((bytes - (int64_t)sizeof(StyleRunTable)) / (int64_t)sizeof(StyleRun));
}

enum StyleKind : int32_t {
    kStyleNone = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleUnderline = 3,
    kStyleSuperscript = 4,
    kStyleSubscript = 5,
    kStyleMonospace = 6,
    kStyleLink = 7,
    kStyleImage = 8,
    kStyleTermBold = 9,
    kStyleHeaderBold = 10,
    kStyleParagraph = 11,
    kStyleHeading = 12,
    kStyleCell = 13,
    kStyleBullet = 14,
    kStyleNumbered = 15,
    kStyleTerm = 16,
    kStyleDefinition = 17,
    kStyleIndent = 18,
};

// The kind of a reported marker (level -1: an inline construct), and in
// *extra the kind of the bold run a term or header cell also gets (or 0).
int32_t markup_style_kind(const char* marker, int32_t level, int32_t* extra);

// The block and inline report of the display, data a StyleRunTable: 0, 5
// when the table is full, 4 when an end finds no run open to close.
int markup_run_callback(int32_t level, int32_t item, int32_t begin, const char* marker,
                        int64_t offset, int64_t line, MarkupOutput* out, void* table);

// A formatting job: the growing output buffer and run table, and the result
// once a formatting succeeded. Fill it with markup_job_init; release it with
// markup_job_free.
struct MarkupJob {
    const char* source = nullptr;
    int64_t source_len = 0;
    char* output = nullptr;
    int64_t output_size = 0;
    const char* result = nullptr;
    int64_t result_len = 0;
    MarkupStyle style = {};
    int32_t size = 0; // 0: the style's default
    uint8_t chars = 1;
    StyleRunTable* runs = nullptr;
    int64_t runs_size = 0;
};

void markup_job_init(MarkupJob* job, const char* source, int64_t length, const MarkupStyle* style,
                     int32_t size, bool chars);
// 0 with the result (NUL-terminated), 1 when the output outgrew its limit
// (or memory ran out), or the formatter's code.
int markup_job_format(MarkupJob* job, const char** result, int64_t* length);
// The same with the runs recorded: 5 when they outgrew their limit.
int markup_job_format_runs(MarkupJob* job, const char** result, int64_t* length);
// The runs of the successful formatting; else null, the table emptied.
StyleRunTable* markup_job_runs(MarkupJob* job);
void markup_job_free_output(MarkupJob* job);
void markup_job_free(MarkupJob* job);

// Decodes UTF-8 (length -1: up to a NUL) into UTF-16 units at out (null:
// only counted) and returns their count. Every byte gives the units
// markup_char_units counts for it: a broken sequence gives U+FFFD for its
// lead byte (two for a 4-byte lead) and nothing for a stray continuation
// byte; a 3-byte surrogate is taken as it is.
int64_t cstring_from_utf8(const char* utf8, int64_t length, char16_t* out);

// What a character format sets; fields without their bit are left as they
// are. Sizes and offsets in twips.
enum : uint32_t {
    kCharBold = 1,
    kCharItalic = 2,
    kCharUnderline = 4,
    kCharOffset = 8,
    kCharFace = 16,
    kCharSize = 32,
    kCharLink = 64,
};

struct MarkupCharFormat {
    uint32_t mask = 0;
    int32_t offset = 0; // raised when positive
    const char* face = nullptr;
    int32_t size = 0;
    std::u16string_view href; // the target of a link
};

enum : uint32_t {
    kParaIndent = 1, // start indent and offset
    kParaCentre = 2,
};

struct MarkupParaFormat {
    uint32_t mask = 0;
    int32_t start_indent = 0; // the first line, in twips
    int32_t offset = 0;       // the following lines, relative to the first
};

// A rich-text control. A paragraph format goes to every paragraph holding a
// character of [start, end), or to the one at start when the range is empty.
class MarkupSink {
public:
    // Replaces the text; it takes the control's default character format.
    virtual void set_text(std::u16string_view text) = 0;
    virtual void set_char_format(int32_t start, int32_t end, const MarkupCharFormat& format) = 0;
    virtual void set_para_format(int32_t start, int32_t end, const MarkupParaFormat& format) = 0;

protected:
    ~MarkupSink() = default;
};

// Shows a markup text (length -1: up to a NUL) in the control: 0, or the
// failing formatting's code with the control left unchanged. With links, a
// link's target is left out of the text and becomes its link format's href.
int richedit_show_markup(int64_t length, MarkupSink* control, const char* utf8, int links);
