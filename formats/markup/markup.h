// Wiki markup formatter and its output styles. A style is a record of small
// templates (with numbers from the formatter's state and repeated sections),
// writers and report callbacks; the formatter works in one caller buffer, the
// source copied into its first half and the output written into the second.
#pragma once

#include <cstdint>

struct MarkupOutput;

// Report of a construct: (level, item, begin, marker, source offset, line).
// 0 goes on, 3 ends the formatting early with success, another code is
// returned by markup_format.
using MarkupReport = int (*)(int32_t level, int32_t item, int32_t begin, const char* marker,
                             int64_t offset, int64_t line, MarkupOutput* out, void* data);
// Writes one character at *pos (advancing it); 0, or 1 when it does not fit.
using MarkupCharWriter = int (*)(const char* text, int64_t len, int64_t* pos, MarkupOutput* out,
                                 void* data);
using MarkupTargetWriter = int (*)(const char* text, int64_t len, MarkupOutput* out, void* data);
// 0: no break at the index, 1: replace the byte there, 2: break after it.
using MarkupWrapBreak = int (*)(const char* text, int64_t len, int64_t index, MarkupOutput* out,
                                void* data);
using MarkupCharHook = int (*)(int64_t offset, MarkupOutput* out, void* data);
using MarkupVariable = int32_t (*)(char letter, void* data);

struct MarkupSubstitution {
    const char* prefix; // null ends the table
    const char* tmpl;
};

// A hook recognises something at out->src + out->pos: it writes it, advances
// out->pos and sets *taken. Returns a status (0, 1 when the output is full).
struct MarkupHook {
    int (*fn)(MarkupOutput* out, void* data, int* taken); // null ends the table
    void* data;
};

enum : int32_t {
    kMarkupPluginPrefix = 1, // the name may be a prefix of the placeholder's name
    kMarkupPluginMarkup = 2, // the handler's output is read again as markup
};

// A placeholder handler writes into the output; returns a status.
struct MarkupPlugin {
    const char* name; // null ends the table
    int32_t flags;
    int (*fn)(const char* name, int64_t name_len, const char* content, int64_t content_len,
              MarkupOutput* out, void* data);
    void* data;
};

struct MarkupCharTemplate {
    char c; // 0 ends the table
    const char* tmpl;
};

struct MarkupStyle {
    const char* soft_break = {};
    int32_t indent_step = {};
    int32_t default_size = {};
    char escape = {};
    const char* prologue = {};
    const char* epilogue = {};
    int32_t max_heading = {};
    const char* heading_start = {};
    const char* heading_end = {};
    const char* para_start = {};
    const char* para_end = {};
    const char* line_break = {};
    const char* pre_start = {};
    const char* pre_end = {};
    const char* pre_line_start = {};
    const char* pre_line_end = {};
    int32_t nest_lists = {};
    const char* bullet_list_start = {};
    const char* bullet_list_end = {};
    const char* bullet_item_start = {};
    const char* bullet_item_end = {};
    const char* numbered_list_start = {};
    const char* numbered_list_end = {};
    const char* numbered_item_start = {};
    const char* numbered_item_end = {};
    const char* deflist_start = {};
    const char* deflist_end = {};
    const char* term_start = {};
    const char* term_end = {};
    const char* term_data_separator = {};
    const char* data_start = {};
    const char* data_end = {};
    const char* indent_start = {};
    const char* indent_end = {};
    const char* indent_item_start = {};
    const char* indent_item_end = {};
    const char* table_start = {};
    const char* table_end = {};
    const char* row_start = {};
    const char* row_end = {};
    const char* header_cell_start = {};
    const char* header_cell_end = {};
    const char* cell_start = {};
    const char* cell_end = {};
    const char* rule = {};
    const char* bold_start = {};
    const char* bold_end = {};
    const char* italic_start = {};
    const char* italic_end = {};
    const char* underline_start = {};
    const char* underline_end = {};
    const char* sup_start = {};
    const char* sup_end = {};
    const char* sub_start = {};
    const char* sub_end = {};
    const char* mono_start = {};
    const char* mono_end = {};
    const char* link_start = {};
    const char* link_end = {};
    const char* link_middle = {};
    int32_t link_target_last = {};
    const char* image_start = {};
    const char* image_end = {};
    const char* image_middle = {};
    int32_t image_target_last = {};
    int32_t plain_image_text = {};
    const MarkupSubstitution* substitutions = {};
    MarkupTargetWriter target_writer = {};
    void* target_writer_data = {};
    MarkupCharWriter char_writer = {};
    void* char_writer_data = {};
    MarkupCharWriter pre_char_writer = {};
    void* pre_char_writer_data = {};
    int32_t wrap_width = {};
    MarkupWrapBreak wrap_break = {};
    void* wrap_break_data = {};
    MarkupCharHook char_hook = {};
    void* char_hook_data = {};
    MarkupReport list_callback = {};
    MarkupReport block_callback = {};
    MarkupReport inline_callback = {};
    void* callback_data = {};
    const MarkupPlugin* plugins = {};
    void* math_callback = {}; // kept for the record's shape: no construct calls it
    void* math_data = {};
    const MarkupHook* hooks = {};
    MarkupVariable variable_callback = {};
    void* variable_data = {};
};

constexpr int kMarkupLevels = 8;

// The formatter's variables that templates read.
struct MarkupVars {
    int64_t column = 0;
    int32_t lists[kMarkupLevels] = {};
    int32_t depth = 0; // open list levels
    int32_t heading = 0;
    const MarkupStyle* style = nullptr;
    const char* line_end = "\n";
    char escape = '%';
    int32_t size = 10;
    int32_t level = 0;
    int32_t item = 0;
    int64_t target_off = 0; // pending link or image target, in the source
    int64_t target_len = 0;
    int32_t x = 0;
    int64_t offset = 0;       // source offset of the construct being written
    int64_t wrap_checked = 0; // the current line holds no break before this
};

struct MarkupOutput {
    char* out = nullptr;
    int64_t len = 0;   // bytes
    int64_t chars = 0; // UTF-16 units: see markup_char_units
    const char* src = nullptr;
    int64_t pos = 0;
    int64_t src_base = 0; // offset of src in the whole document
    int64_t src_len = 0;
    int64_t line = 1;
    int64_t line_pos = 0; // lines are counted up to here in doc
    const char* doc = nullptr;
    int64_t doc_len = 0;
    int64_t cap = 0;
    int32_t state = 5;
    int64_t indent = 0;
    MarkupVars* vars = nullptr;
};

// The UTF-16 units an output byte adds to the output's position, counted by
// the byte alone so that removing or replacing bytes can undo it: a 4-byte
// sequence's lead stands for its surrogate pair, a continuation byte for
// nothing. cstring_from_utf8 decodes with the same counts, also for broken
// sequences, so that positions always match the decoded text.
inline int markup_char_units(unsigned char b) {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    return b >= 0xF0 && b < 0xF8 ? 2 : 1;
}

bool markup_expand(const char* tmpl, int64_t len, char escape, MarkupOutput* out);
int32_t markup_eval_expr(MarkupOutput* out, const char* text, int64_t len);
// Applies op to the top values of the stack; false on a syntax error.
bool markup_apply_op(char op, int32_t* values, int32_t* depth);
int markup_wrap(const MarkupStyle* style, MarkupOutput* out);
// The markers of the open list levels into out8 (no NUL); returns their count.
int32_t markup_list_markers(const MarkupOutput* out, char* out8);
int64_t markup_line_at(MarkupOutput* out, int64_t offset);

int markup_table_char_writer(const char* text, int64_t len, int64_t* pos, MarkupOutput* out,
                             void* table);
int rtf_char_writer(const char* text, int64_t len, int64_t* pos, MarkupOutput* out, void* data);
int rtf_text_writer(const char* text, int64_t len, MarkupOutput* out, void* data);
int rtf_break_after_space(const char* text, int64_t len, int64_t index, MarkupOutput* out,
                          void* data);
int markup_write_target(MarkupOutput* out, const MarkupStyle* style);

extern const MarkupStyle kMarkupPlainStyle;
extern const MarkupStyle kMarkupRunsStyle;
extern const MarkupStyle kMarkupCompactStyle;
extern const MarkupStyle kMarkupHtmlStyle;
extern const MarkupStyle kMarkupRtfStyle;
extern const MarkupStyle kMarkupLatexStyle;

// Returns 0, 1 when the buffer is too small (retry larger), 4 on an
// inconsistent token, or a callback's code.
int markup_format(char** result, const char* line_end, const char* source, int64_t source_len,
                  char* buffer, int64_t buffer_size, const MarkupStyle* style, int32_t size,
                  int64_t* result_len);
