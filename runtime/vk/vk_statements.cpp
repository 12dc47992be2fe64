// The statements of VK files: keywords and their records, the context
// rules of handlers, definitions, languages and the functions part.
#include <cstdio>
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/vk/handler_decl.h"
#include "runtime/vk/vk_compile.h"
#include "runtime/vk/vk_records.h"

namespace {

// Expands only the VK_KEYWORD entries of the shared definition list; the record and UI-option
// entries expand to nothing here.
constexpr VkKeyword kKeywords[] = {
#define VK_KEYWORD(name, word, kind, shape, bit) {word, kind, shape, bit},
#define VK_RECORD(name, kind)
#define VK_UI_OPTION(word, set, clear)
#include "runtime/block/vk_keywords.def"
#undef VK_UI_OPTION
#undef VK_RECORD
#undef VK_KEYWORD
};

struct UiOption {
    const char* word;
    int32_t set;
    int32_t clear;
};

// The same list with only its VK_UI_OPTION entries, for options_statement.
constexpr UiOption kUiOptions[] = {
#define VK_KEYWORD(name, word, kind, shape, bit)
#define VK_RECORD(name, kind)
#define VK_UI_OPTION(word, set, clear) {word, set, clear},
#include "runtime/block/vk_keywords.def"
#undef VK_UI_OPTION
#undef VK_RECORD
#undef VK_KEYWORD
};

// Figure-mask bits beyond the handlers' own: fighandler, and any handler.
constexpr uint32_t kFigureHandlerAlone = 0x400;
// These two bits sit above the handlers' own figure bits; figure_check uses them to forbid repeats
// within one figure.
constexpr uint32_t kFigureAnyHandler = 0x800;
// Instance-mask bits of the handlers allowed once per file.
constexpr uint32_t kOnceInput = 0x4, kOnceOutput = 0x8, kOnceKeydown = 0x10, kOnceIdle = 0x20;

constexpr int32_t kMaxDefineName = 64;

// Only an exact match counts: "menu" does not match "menuend", nor the reverse.
bool same(const char* text, int64_t n, const char* word) {
    return int64_t(std::strlen(word)) == n && std::memcmp(text, word, size_t(n)) == 0;
}

int32_t* words_of(VkCompile* s) {
    return record_words(s->block);
}

// A string after blanks: 10020 when none, 10022 when a line end comes
// before its closing quote.
int read_string(VkCompile* s, const char** text, int64_t* n) {
    VkCursor& c = s->c;
    vk_skip_blanks(&c);
    // A string has no escapes and ends at its first '"'. A line end or the text's end before the
    // quote gives ST_VK_UNTERMINATED_STRING.
    if (c.peek() != '"' || c.at_end()) return ST_VK_STRING_EXPECTED;
    const int64_t start = ++c.pos;
    while (!c.at_end() && !vk_at_line_end(c) && c.peek() != '"')
        ++c.pos;
    if (c.at_end() || c.peek() != '"') return ST_VK_UNTERMINATED_STRING;
    *text = c.text + start;
    *n = c.pos - start;
    // The result points into the source text; nothing is copied.
    ++c.pos;
    return 0;
}

// An optional string on the rest of the line: false (nothing consumed)
// when none stands there.
bool has_string(VkCompile* s) {
    // Works on a copy of the cursor, and vk_skip_space stops at line ends, so a string on the next
    // line does not count and the real cursor does not move.
    VkCursor probe = s->c;
    vk_skip_space(&probe);
    return probe.peek() == '"' && !probe.at_end();
}

// "{@" text "@}", the closing pair first on a line or right after the
// opening one; blanks and line ends at the start are dropped. *line
// receives the line of the text's start.
int read_block(VkCompile* s, const char** text, int64_t* n, int32_t* line) {
    VkCursor& c = s->c;
    vk_skip_blanks(&c);
    if (c.peek() != '{' || c.peek(1) != '@') return ST_VK_BLOCK_EXPECTED;
    c.pos += 2;
    int64_t start = c.pos;
    int32_t start_line = c.line;
    int64_t end = -1;
    // "{@@}" gives an empty block at once; otherwise "@}" closes only at the start of a line,
    // after optional blanks.
    if (c.peek() == '@' && c.peek(1) == '}') end = c.pos;
    while (end < 0 && !c.at_end()) {
        if (!vk_at_line_end(c)) {
            ++c.pos;
            continue;
        }
        vk_take_line_end(&c);
        int64_t q = c.pos;
        while (q < c.length && (c.text[q] == ' ' || c.text[q] == '\t'))
            ++q;
        // An "@}" in the middle of a line is part of the text; only one found after a line end and
        // blanks ends the block.
        if (q + 1 < c.length && c.text[q] == '@' && c.text[q + 1] == '}') {
            end = q;
            c.pos = q;
        }
    }
    if (end < 0) return ST_VK_UNTERMINATED_BLOCK;
    // The cursor ends just past "@}"; whatever follows on that line is left for the caller.
    c.pos = end + 2;
    // Leading blanks and line ends go; the lines they end are counted.
    for (; start < end; ++start) {
        const char ch = c.text[start];
        // A lone CR or LF counts one line; in CR LF only the LF counts. So "{@\r\n  x" puts the
        // text at "x" one line below "{@".
        if (ch == '\n' || (ch == '\r' && (start + 1 >= end || c.text[start + 1] != '\n')))
            ++start_line;
        else if (ch != ' ' && ch != '\t' && ch != '\r')
            break;
    }
    *text = c.text + start;
    *n = end - start;
    if (line) *line = start_line;
    return 0;
}

int text_record(VkCompile* s, int32_t kind, const char* text, int64_t n) {
    int32_t at;
    if (int st = vk_begin_record(s->block, kind, &at)) return st;
    if (int st = vk_append_text(s->block, text, n)) return st;
    vk_end_record(s->block, at);
    return 0;
}

int empty_record(VkCompile* s, int32_t kind) {
    int32_t at;
    // An empty record is just its header, whose preset length of 2 is already right, so no
    // vk_end_record is needed.
    return vk_begin_record(s->block, kind, &at);
}

// The value of an earlier `define` of this file named text[0, n).
bool find_define(VkCompile* s, const char* text, int64_t n, int32_t* value) {
    const int32_t* w = words_of(s);
    // Scans this file's records from its header; a length below 2 ends the scan rather than
    // looping.
    for (int32_t p = s->header; p < s->block->record_fill && w[p + 1] >= 2; p += w[p + 1]) {
        // 47 is the kind define_statement writes: a text record for the name, then the value. The
        // name's length word and bytes must both match.
        if (w[p] != 47 || w[p + 2] != n) continue;
        if (std::memcmp(w + p + 3, text, size_t(n)) == 0) {
            *value = w[p + w[p + 1] - 1];
            return true;
        }
    }
    return false;
}

// A decimal integer of at most nine digits, with "-" when allowed.
bool read_integer(VkCursor* c, bool sign, int32_t* value) {
    const bool negative = sign && c->peek() == '-';
    int64_t k = negative ? 1 : 0;
    if (!vk_is_digit(c->peek(k))) return false;
    int64_t v = 0;
    for (; vk_is_digit(c->peek(k)); ++k) {
        // Checks before multiplying, so at most nine digits pass: after "123456789" v exceeds
        // 99999999 and a tenth digit fails. On failure the cursor does not move.
        if (v > 99999999) return false;
        v = v * 10 + (c->peek(k) - '0');
    }
    c->pos += k;
    *value = int32_t(negative ? -v : v);
    return true;
}

int load_into_library(VkCompile* s, const char* text, int64_t n, int32_t line) {
    if (int st = vk_declare_library(s)) return st;
    EngineContext* ctx = block_engine(s->block);
    const int st =
        load_library_source(ctx, s->library, text, n, line, s->block->sandbox_default != 0, false);
    // ST_FUNCTION_NOT_FOUND from the load is accepted like success.
    if (st == 0 || st == ST_FUNCTION_NOT_FOUND) return 0;
    // A capacity code grows the block and compiles again: not an error.
    if (!status_asks_block_growth(st)) {
        // The source's own line (the block's lines are the file's), not the
        // block's end where the cursor stands.
        const int32_t at = err_location_line(ctx);
        // The error line comes from the engine's location when it has one, so it names the line
        // inside the loaded text.
        if (at > 0) s->error_line = at;
        vk_keep_library_error(ctx, st);
    }
    return st;
}

int define_statement(VkCompile* s) {
    VkCursor& c = s->c;
    vk_skip_space(&c);
    const int32_t len = vk_identifier_length(c);
    // The 64-character limit keeps the "define" line built below within its buffer.
    if (len == 0 || len > kMaxDefineName) return ST_VK_BAD_DEF;
    const char* name = c.text + c.pos;
    c.pos += len;
    vk_skip_space(&c);
    if (c.peek() != '=') return ST_VK_BAD_DEF;
    c.pos += 1;
    vk_skip_space(&c);
    int32_t value = 0;
    const int32_t n = vk_identifier_length(c);
    // Each `_auto` takes the next counter value, so the file's first `_auto` gets 1, its second 2.
    if (same(c.text + c.pos, n, "_auto")) {
        value = ++s->define_counter;
        c.pos += n;
    } else if (n > 0) {
        // An identifier must name an earlier define of this file; a later or unknown one is
        // ST_VK_BAD_DEF.
        if (!find_define(s, c.text + c.pos, n, &value)) return ST_VK_BAD_DEF;
        c.pos += n;
    } else if (!read_integer(&c, true, &value)) {
        return ST_VK_BAD_DEF;
    }
    int32_t at;
    if (int st = vk_begin_record(s->block, 47, &at)) return st;
    if (int st = vk_append_text(s->block, name, len)) return st;
    if (int st = vk_append_word(s->block, value)) return st;
    vk_end_record(s->block, at);
    // "define " + name + "=" + value: the name is bounded above.
    char line[kMaxDefineName + 24];
    std::memcpy(line, "define ", 7);
    std::memcpy(line + 7, name, size_t(len));
    // "define K=-5" is 7 + 1 + 3 = 11 bytes. The longest, a 64-character name with "=-999999999",
    // takes 82 of the 88 bytes.
    const int tail = std::snprintf(line + 7 + len, sizeof line - 7 - size_t(len), "=%d", value);
    return load_into_library(s, line, 7 + len + tail, c.line);
}

int options_statement(VkCompile* s) {
    VkCursor& c = s->c;
    int32_t word = 0;
    for (;;) {
        vk_skip_space(&c);
        // Options run to the line end, the text's end or ';'. Commas between them are optional and
        // skipped.
        if (c.at_end() || vk_at_line_end(c) || c.peek() == ';') break;
        if (c.peek() == ',') {
            ++c.pos;
            continue;
        }
        const int32_t n = vk_identifier_length(c);
        const UiOption* found = nullptr;
        for (const UiOption& o : kUiOptions)
            if (same(c.text + c.pos, n, o.word)) found = &o;
        if (n == 0 || found == nullptr) return ST_VK_UNKNOWN_UI_OPTION;
        // Options apply in their written order: one written later can clear bits that an earlier
        // one set.
        word = (word | found->set) & ~found->clear;
        c.pos += n;
    }
    int32_t at;
    if (int st = vk_begin_record(s->block, 7, &at)) return st;
    if (int st = vk_append_word(s->block, word)) return st;
    vk_end_record(s->block, at);
    // The word is kept both as a record and on the instance record.
    find_instance_record(s->block, s->id)->ui_options = word;
    return 0;
}

// The identifying part of a language text: after its first ";".
void language_code(const char* text, int64_t n, const char** code, int64_t* m) {
    // "English;en" yields "en"; a text without ';' is compared whole.
    const void* semi = std::memchr(text, ';', size_t(n));
    const int64_t skip = semi ? static_cast<const char*>(semi) - text + 1 : 0;
    *code = text + skip;
    *m = n - skip;
}

int language_statement(VkCompile* s, const char* text, int64_t n) {
    const char* code;
    int64_t m;
    language_code(text, n, &code, &m);
    const int32_t* w = words_of(s);
    // A language whose code matches an earlier one of this file does not repeat its text: a
    // kind-17 record holds the offset of the first one from the file's header.
    for (int32_t p = s->header; p < s->block->record_fill && w[p + 1] >= 2; p += w[p + 1]) {
        if (w[p] != 16) continue;
        const char* other;
        int64_t k;
        language_code(reinterpret_cast<const char*>(w + p + 3), w[p + 2], &other, &k);
        if (k != m || std::memcmp(other, code, size_t(m)) != 0) continue;
        int32_t at;
        if (int st = vk_begin_record(s->block, 17, &at)) return st;
        if (int st = vk_append_word(s->block, p - s->header)) return st;
        vk_end_record(s->block, at);
        return 0;
    }
    const int32_t at = s->block->record_fill;
    if (int st = text_record(s, 16, text, n)) return st;
    // Only the file's first new language becomes the instance's current language, stored as an
    // offset from the header.
    if (s->first_language) {
        s->first_language = false;
        find_instance_record(s->block, s->id)->current_language = at - s->header;
    }
    return 0;
}

int string_statement(VkCompile* s, const VkKeyword& k) {
    const char* text;
    int64_t n;
    if (int st = read_string(s, &text, &n)) return st;
    if (n == 0) return ST_VK_EMPTY_STRING;
    switch (k.kind) {
    // Kind 25 opens a menu; it is refused inside another menu, and after a menu entry that stood
    // outside any menu, whose line is reported.
    case 25:
        if (s->menu_depth != 0) return ST_VK_NESTED_MENU;
        if (s->loose_menu) {
            s->error_line = s->loose_menu_line;
            return ST_VK_MENU_OUTSIDE;
        }
        s->menu_depth = 1;
        s->beginmenu_seen = true;
        break;
    case 27:
        // Submenus do not nest either; the matching end kind brings the depth back down.
        if (s->submenu_depth != 0) return ST_VK_NESTED_SUBMENU;
        s->submenu_depth = 1;
        break;
    case 51:
        // Kind 51 must come before the functions part.
        if (s->functions_seen) return ST_VK_EXT_AFTER_FUNCTIONS;
        break;
    case 16:
        return language_statement(s, text, n);
    default:
        break;
    }
    // Title and figure texts go to the compile hook, each with its own event code, before their
    // record is written.
    if (k.kind == kTitleKind || k.kind == kFigureKind)
        if (int st = vk_notify(s->block, k.kind == kTitleKind ? 0x80 : 0x86, 0, text, int(n)))
            return st;
    return text_record(s, k.kind, text, n);
}

int none_statement(VkCompile* s, const VkKeyword& k) {
    // The menu end must bring the depth back to exactly 0. A submenu end may not drop its depth
    // below 0.
    if (k.kind == kEndMenuKind && --s->menu_depth != 0) return ST_VK_MENUEND_MISMATCH;
    if (k.kind == kEndSubmenuKind && --s->submenu_depth < 0) return ST_VK_SUBMENUEND_MISMATCH;
    return empty_record(s, k.kind);
}

// The element filter of a mouse handler: a number, a define's name, or -1.
// A named element goes to the compile hook as a double (0x38).
int read_filter(VkCompile* s, int32_t* filter) {
    VkCursor& c = s->c;
    VkCursor probe = c;
    vk_skip_space(&probe);
    int32_t value = -1;
    *filter = -1;
    // The filter is an unsigned number or the name of an earlier define. Otherwise there is no
    // filter: -1, no cursor move and no notification.
    if (read_integer(&probe, false, &value)) {
        c = probe;
    } else {
        const int32_t n = vk_identifier_length(probe);
        if (n == 0 || !find_define(s, probe.text + probe.pos, n, &value)) return 0;
        c = probe;
        c.pos += n;
    }
    *filter = value;
    // The hook receives the 8 bytes of the double.
    const double number = value;
    return vk_notify(s->block, 0x38, 0, reinterpret_cast<const char*>(&number), sizeof number);
}

int figure_check(VkCompile* s, const VkKeyword& k, int32_t filter) {
    // Figure handlers are valid only after a figure statement and before the figure context is
    // closed.
    if (!s->figure_context) return ST_VK_DECL_INVALID_HERE;
    uint32_t& mask = s->figure_mask;
    // A FIGURE_ALL handler must be the figure's only one: it is refused once any handler exists,
    // and afterwards every other is refused.
    if (mask & kFigureHandlerAlone) return ST_VK_MULTIPLE_DECL;
    if (k.figure_bit == FIGURE_ALL) {
        if (mask & kFigureAnyHandler) return ST_VK_MULTIPLE_DECL;
        mask |= kFigureHandlerAlone;
    } else if (filter < 0 || k.kind == kMouseOutKind || k.kind == kDrawKind) {
        if (mask & k.figure_bit) return ST_VK_MULTIPLE_DECL;
        mask |= k.figure_bit;
    }
    mask |= kFigureAnyHandler;
    return 0;
}

int instance_check(VkCompile* s, int32_t kind) {
    // Only input, output and idle are limited to once per file here; keydown without a key is
    // checked in handler_statement.
    const uint32_t bit = kind == kInputKind    ? kOnceInput
                         : kind == kOutputKind ? kOnceOutput
                         : kind == kIdleKind   ? kOnceIdle
                                               : 0;
    if (bit == 0) return 0;
    if (s->instance_mask & bit) return ST_VK_MULTIPLE_DECL;
    s->instance_mask |= bit;
    return 0;
}

// The key of `keydown`: one character of the Basic Multilingual Plane or a
// key name, as UTF-8 bytes.
int key_text(const char* text, int64_t n, const char** key, int64_t* m) {
    static const char* const kNames[][2] = {{"right", "\xEF\x9C\x83"},
                                            {"left", "\xEF\x9C\x82"},
                                            {"up", "\xEF\x9C\x80"},
                                            {"down", "\xEF\x9C\x81"}};
    // Each key name maps to a fixed three-byte sequence, so *m is 3.
    for (const auto& k : kNames)
        if (same(text, n, k[0])) {
            *key = k[1];
            *m = 3;
            return 0;
        }
    const auto lead = static_cast<uint8_t>(n > 0 ? text[0] : 0);
    // The lead byte gives the sequence length: 1 below 0x80, 2 for 0xC2 to 0xDF, 3 for 0xE0 to
    // 0xEF. Four-byte leads and stray continuation bytes give 0. "ab" has lead 'a', hence 1, not
    // 2, so it is refused.
    const int64_t bytes = lead == 0                     ? 0
                          : lead < 0x80                 ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                                                        : 0;
    if (bytes == 0 || bytes != n) return ST_VK_CHAR_EXPECTED;
    // The bytes after the lead must all be continuation bytes (10xxxxxx).
    for (int64_t k = 1; k < n; ++k)
        if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80) return ST_VK_CHAR_EXPECTED;
    *key = text;
    *m = n;
    return 0;
}

// The record of a handler statement: its keyword words, then the
// declaration.
int handler_statement(VkCompile* s, const VkKeyword& k) {
    int32_t filter = -1;
    const char* text[2] = {nullptr, nullptr};
    int64_t n[2] = {0, 0};
    if (k.shape == SHAPE_FILTERED)
        if (int st = read_filter(s, &filter)) return st;
    if (k.shape == SHAPE_NAMED || k.shape == SHAPE_DOCUMENT || k.shape == SHAPE_ENTRY)
        if (int st = read_string(s, &text[0], &n[0])) return st;
    // A document handler's second string is optional and must stand on the same line.
    if (k.shape == SHAPE_DOCUMENT && has_string(s))
        if (int st = read_string(s, &text[1], &n[1])) return st;
    if (k.shape == SHAPE_KEY) {
        // A keydown with a key may repeat; a keydown without a key is allowed once per file.
        if (has_string(s)) {
            const char* raw;
            int64_t len;
            if (int st = read_string(s, &raw, &len)) return st;
            if (int st = key_text(raw, len, &text[0], &n[0])) return st;
        } else {
            if (s->instance_mask & kOnceKeydown) return ST_VK_MULTIPLE_DECL;
            s->instance_mask |= kOnceKeydown;
        }
    }
    // Handlers with a figure bit obey the figure's rules; all others obey the per-file ones.
    if (k.figure_bit) {
        if (int st = figure_check(s, k, filter)) return st;
    } else if (int st = instance_check(s, k.kind)) {
        return st;
    }
    if (k.shape == SHAPE_ENTRY) {
        // A menu entry outside any menu is allowed only while no beginmenu has been seen; the line
        // of the first such entry is kept for the error raised there.
        if (k.kind == kMenuKind && s->menu_depth == 0) {
            if (s->beginmenu_seen) return ST_VK_MENU_OUTSIDE;
            if (!s->loose_menu) s->loose_menu_line = s->c.line;
            s->loose_menu = true;
        }
        VkCursor probe = s->c;
        vk_skip_blanks(&probe);
        // An entry must be followed by its declaration, so the text may not end here.
        if (probe.at_end()) return ST_VK_BAD_FUN_DEF;
        if (int st = vk_notify(s->block, 0x81, 0, text[0], int(n[0]))) return st;
    }
    if (int st = vk_declare_library(s)) return st;
    int32_t at;
    if (int st = vk_begin_record(s->block, k.kind, &at)) return st;
    if (k.shape == SHAPE_FILTERED)
        if (int st = vk_append_word(s->block, filter)) return st;
    // Imports get two zero words ahead of their text, matching the "wwth" shape that printing
    // expects.
    if (k.kind == kImportKind) {
        if (int st = vk_append_word(s->block, 0)) return st;
        if (int st = vk_append_word(s->block, 0)) return st;
    }
    // Key and document handlers always write their text: an absent one is an empty text of 2
    // words.
    if (text[0] != nullptr || k.shape == SHAPE_KEY || k.shape == SHAPE_DOCUMENT)
        if (int st = vk_append_text(s->block, text[0], n[0])) return st;
    if (k.shape == SHAPE_DOCUMENT)
        if (int st = vk_append_text(s->block, text[1], n[1])) return st;
    if (k.shape == SHAPE_WATCH)
        if (int st = parse_watch_list(s->block, s->id, &s->c, s->implicit)) return st;
    if (k.shape == SHAPE_ENTRY)
        if (int st = vk_entry_clauses(s, k.kind)) return st;
    if (int st = vk_notify(s->block, 0x82, 0, k.word, int(std::strlen(k.word)))) return st;
    // The record is closed only after the declaration compiles, so its length covers the handler
    // words that come after it.
    if (int st = compile_handler_decl(s->block, s->id, s->header, s->library, &s->c, s->implicit,
                                      k.kind, nullptr))
        return st;
    vk_end_record(s->block, at);
    return 0;
}

int keyword_statement(VkCompile* s, const VkKeyword& k) {
    switch (k.shape) {
    case SHAPE_STRING:
        return string_statement(s, k);
    case SHAPE_BLOCK: {
        const char* text;
        int64_t n;
        if (int st = read_block(s, &text, &n, nullptr)) return st;
        return text_record(s, k.kind, text, n);
    }
    case SHAPE_CONTENTS: {
        const char* text;
        int64_t n;
        // The string is checked and then dropped; this statement writes no record.
        return read_string(s, &text, &n);
    }
    case SHAPE_OPTIONS:
        return options_statement(s);
    case SHAPE_NONE:
        return none_statement(s, k);
    case SHAPE_DEFINE:
        return define_statement(s);
    case SHAPE_EMBEDDED: {
        const char* name;
        const char* text;
        int64_t n, m;
        if (int st = read_string(s, &name, &n)) return st;
        if (int st = read_block(s, &text, &m, nullptr)) return st;
        int32_t at;
        if (int st = vk_begin_record(s->block, k.kind, &at)) return st;
        if (int st = vk_append_text(s->block, name, n)) return st;
        if (int st = vk_append_text(s->block, text, m)) return st;
        vk_end_record(s->block, at);
        return 0;
    }
    default:
        return handler_statement(s, k);
    }
}

int variable_statement(VkCompile* s) {
    VkCursor& c = s->c;
    vk_skip_space(&c);
    // An empty variable statement writes nothing.
    if (c.at_end() || vk_at_line_end(c)) return 0;
    if (c.peek() == ';') {
        ++c.pos;
        return 0;
    }
    int32_t n = vk_identifier_length(c);
    // `_implicit` sets a flag for the rest of the file, which later lists, definitions and
    // handlers receive.
    if (same(c.text + c.pos, n, "_implicit")) {
        s->implicit = true;
        c.pos += n;
        return 0;
    }
    const bool nondumpable = same(c.text + c.pos, n, "_nondumpable");
    if (nondumpable) c.pos += n;
    bool definition = false;
    if (int st = parse_variable_list(s->block, s->id, &c, nondumpable, &definition)) return st;
    // Only a statement with a definition needs the library.
    if (!definition) return 0;
    if (int st = vk_declare_library(s)) return st;
    return compile_variable_definition(s->block, s->id, s->header, s->library, &c, s->implicit);
}

int functions_part(VkCompile* s, int64_t n) {
    VkCursor& c = s->c;
    const char* text = c.text + c.pos;
    int64_t length = 0;
    int32_t line = c.line;
    // For "use name", the words "use name" themselves are the text loaded into the library.
    if (same(c.text + c.pos, n, "use")) {
        c.pos += n;
        vk_skip_space(&c);
        const int32_t m = vk_identifier_length(c);
        if (m == 0) return ST_VK_BAD_USE;
        c.pos += m;
        length = c.text + c.pos - text;
    } else {
        c.pos += n;
        VkCursor probe = c;
        vk_skip_blanks(&probe);
        if (probe.peek() != '{' || probe.peek(1) != '@')
            return s->instance ? ST_VK_BLOCK_EXPECTED : kVkPlainLibrary;
        if (int st = read_block(s, &text, &length, &line)) return st;
    }
    if (int st = vk_ensure_instance(s)) return st;
    if (int st = load_into_library(s, text, length, line)) return st;
    // A source read through the hooks keeps its first part; a given one its
    // last.
    if (s->source_record < 0 || !s->functions_seen) {
        // Kept as an offset into the text together with its line, not as a pointer.
        s->functions_start = text - c.text;
        s->functions_length = length;
        s->functions_line = line;
    }
    s->functions_seen = true;
    return 0;
}

} // namespace

int vk_close_figure(VkCompile* s) {
    // Closing happens once: the context flag is cleared before the hook is told, and later calls
    // do nothing.
    if (!s->figure_context) return 0;
    s->figure_context = false;
    return vk_notify(s->block, 0x87, 0, nullptr, 0);
}

const VkKeyword* vk_find_keyword(const char* text, int64_t n) {
    for (const VkKeyword& k : kKeywords)
        if (same(text, n, k.word)) return &k;
    return nullptr;
}

int vk_append_text(InstanceBlockHeader* block, const char* text, int64_t n) {
    // The bound keeps the length word and the count of words within int32_t.
    if (n < 0 || n > INT32_MAX - 8) return ST_VK_FILE_MEMORY;
    // n = 5 gives 3 words: the length, then 8 bytes of 5 text bytes and 3 zeros. n = 4 also gives
    // 3, so a zero byte always follows the text.
    const int64_t words = 1 + (n + 4) / 4;
    if (int st = vk_room(block, words)) return st;
    int32_t* w = record_words(block) + block->record_fill;
    // The text may lie further on in the region itself (a source the hooks
    // read, kept by a figure script): it is moved before the padding is
    // cleared.
    auto* bytes = reinterpret_cast<char*>(w + 1);
    w[0] = int32_t(n);
    if (n > 0) std::memmove(bytes, text, size_t(n));
    std::memset(bytes + n, 0, size_t(words * 4 - 4 - n));
    block->record_fill += int32_t(words);
    return 0;
}

int vk_statement(VkCompile* s) {
    VkCursor& c = s->c;
    // A lone ';' is an empty statement.
    if (c.peek() == ';') {
        ++c.pos;
        return 0;
    }
    int64_t n = 0;
    // A keyword is letters only. A digit right after them, as in "menu2", makes it an unknown
    // keyword; a statement starting with neither a letter nor an identifier start is an unexpected
    // character.
    while (vk_is_letter(c.peek(n)))
        ++n;
    const char* word = c.text + c.pos;
    if (n == 0 || vk_is_digit(c.peek(n)))
        return vk_is_ident_start(c.peek()) ? ST_VK_UNKNOWN_KEYWORD : ST_VK_UNEXPECTED_CHAR;
    if (same(word, n, "variable") || same(word, n, "variables")) {
        c.pos += n;
        // Variable and function statements close an open figure before anything else.
        if (int st = vk_close_figure(s)) return st;
        if (int st = vk_ensure_instance(s)) return st;
        return variable_statement(s);
    }
    if (same(word, n, "function") || same(word, n, "functions") || same(word, n, "use")) {
        if (int st = vk_close_figure(s)) return st;
        return functions_part(s, n);
    }
    const VkKeyword* k = vk_find_keyword(word, n);
    if (k == nullptr) return ST_VK_UNKNOWN_KEYWORD;
    c.pos += n;
    if (int st = vk_ensure_instance(s)) return st;
    // Figure handlers, defines and watches leave the figure context open; any other keyword closes
    // it.
    const bool keeps = k->figure_bit != 0 || k->kind == kDefineKind || k->kind == kWatchKind;
    if (!keeps)
        if (int st = vk_close_figure(s)) return st;
    if (int st = keyword_statement(s, *k)) return st;
    // A figure opens its context only after its record is written, with a fresh mask of handlers.
    if (k->kind == kFigureKind) {
        s->figure_context = true;
        s->figure_mask = 0;
    }
    return 0;
}

void vk_keep_library_error(EngineContext* ctx, int st) {
    // Only the call's effect on ctx is wanted; the two-byte buffer it fills is discarded.
    char unused[2];
    err_get_text(ctx, st, unused, true, sizeof unused, nullptr);
}
