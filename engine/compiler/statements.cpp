// The statement loop: headers, keywords, command syntax and expressions
// become statement records, and assignment targets become locals.
//
// A record's header needs five cells and its parts follow it, so the room
// left for the parts is what remains after those five; a record without
// parts still needs all five. Command syntax never starts with a name that is
// a local already: `x -1` after x was assigned is a subtraction.
#include "engine/compiler/statements.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/builtin.h"
#include "engine/compiler/expr.h"
#include "engine/compiler/lexer.h"
#include "engine/compiler/statement_scan.h"
#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/names.h"
#include "engine/engine.h"

namespace {

constexpr int32_t kBreakPollStatements = 1024; // statements between break polls

struct Keyword {
    const char* word;
    int32_t kind;
};

constexpr Keyword kKeywords[] = {
    {"if", STMT_IF},
    {"elseif", STMT_ELSEIF},
    {"else", STMT_ELSE},
    {"end", STMT_END},
    {"switch", STMT_SWITCH},
    {"case", STMT_CASE},
    {"otherwise", STMT_OTHERWISE},
    {"while", STMT_WHILE},
    {"break", STMT_BREAK},
    {"continue", STMT_CONTINUE},
    {"for", STMT_FOR},
    {"parfor", STMT_PARFOR},
    {"repeat", STMT_REPEAT},
    {"until", STMT_UNTIL},
    {"spmd", STMT_SPMD},
    {"return", STMT_RETURN},
    {"try", STMT_TRY},
    {"catch", STMT_CATCH},
    {"global", STMT_GLOBAL},
    {"persistent", STMT_PERSISTENT},
};

char at(const StatementScan* s, int pos) {
    return pos < s->length ? s->text[pos] : 0;
}

bool keyword(StatementScan* s, const char* word) {
    return lex_match_keyword(s->length, s->text, &s->pos, word);
}

// Blanks and comments after a word: true when the statement ends there (a
// line end, ',', ';' or the end of the text).
bool at_statement_end(StatementScan* s) {
    const int r = lex_skip_blanks(&s->pos, s->ctx, s->text, s->length, true, false, &s->line);
    return r == LEX_LINE_END || s->text[s->pos] == ',' || s->text[s->pos] == ';';
}

// The statement just read ended with ';' (not with a line end, after which
// the next line may begin with one).
bool ends_with_semicolon(const StatementScan* s) {
    return at(s, s->pos) == ';' && !(s->pos > 0 && lex_is_line_end(s->text[s->pos - 1]));
}

int skip_to_line_end(const StatementScan* s, int pos) {
    while (pos < s->length && !lex_is_line_end(s->text[pos]))
        ++pos;
    return pos;
}

// ---------------------------------------------------------------------------
// Records.

int empty_record(StatementScan* s, int32_t kind) {
    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    scan_record_end(s, kind, 0, 0, 0);
    return ST_OK;
}

// The rest of the statement as the record's text or, for the variable of
// a catch, as its left part with one target.
int text_record(StatementScan* s, int32_t kind, bool as_target = false) {
    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    int len = 0;
    const int st = lex_gather_statement(s->ctx, s->text, s->length, &s->pos, parts, bytes, &len,
                                        nullptr, nullptr, &s->line);
    if (st) return scan_located(s, st);
    if (!as_target) {
        scan_record_end(s, kind, 0, 0, len);
        return ST_OK;
    }
    scan_record_end(s, kind, 1, len, 0);
    return scan_declare_targets(s, parts, len, 1);
}

// The statement with its assignment targets: an expression, or the
// assignment of a for loop.
int assignment_record(StatementScan* s, int32_t kind, int* targets) {
    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    int len = 0, left = 0;
    const int st = lex_gather_statement(s->ctx, s->text, s->length, &s->pos, parts, bytes, &len,
                                        targets, &left, &s->line);
    if (st) return scan_located(s, st);
    if (kind == STMT_SHOWN && !s->constant && ends_with_semicolon(s)) kind = STMT_SILENT;
    if ((kind == STMT_FOR || kind == STMT_PARFOR) && *targets != 1)
        return kind == STMT_FOR ? ST_BAD_FOR_ASSIGNMENT : ST_BAD_PARFOR_ASSIGNMENT;
    scan_record_end(s, kind, *targets, left, len);
    return *targets > 0 ? scan_declare_targets(s, parts, left, *targets) : ST_OK;
}

int command_record(StatementScan* s) {
    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    int len = 0;
    const int st =
        lex_command_to_call(s->ctx, s->text, s->length, &s->pos, parts, bytes, &len, &s->line);
    if (st) return scan_located(s, st);
    scan_record_end(s, ends_with_semicolon(s) ? STMT_SILENT : STMT_SHOWN, 0, 0, len);
    return ST_OK;
}

// global and persistent: names separated by blanks up to the end of the
// line or the first ',' or ';', stored as "a,b,c".
int declaration_record(StatementScan* s, int32_t kind) {
    if (kind == STMT_PERSISTENT) {
        if (!s->function_text) return ST_PERSISTENT_OUTSIDE_FUNCTION;
        if (!s->ctx->lang_extensions) return ST_NOT_SUPPORTED;
    }
    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    int len = 0, names = 0;
    while (!at_statement_end(s)) {
        const char c = s->text[s->pos];
        if (!lex_is_name_start(c))
            return err_format(s->ctx, ST_UNRECOGNIZED_TOKEN, -1, 0, static_cast<unsigned char>(c),
                              nullptr);
        int n = 0;
        while (lex_is_ident(at(s, s->pos + n)))
            ++n;
        if (int64_t(len) + n + 1 > bytes) return ST_COMPILE_OVERFLOW;
        if (names > 0) parts[len++] = ',';
        std::memcpy(parts + len, s->text + s->pos, size_t(n));
        len += n;
        s->pos += n;
        ++names;
    }
    scan_record_end(s, kind, names, len, 0);
    return names > 0 ? scan_declare_targets(s, parts, len, names) : ST_OK;
}

int keyword_record(StatementScan* s, int32_t kind) {
    int targets = 0;
    switch (kind) {
    case STMT_IF:
    case STMT_ELSEIF:
    case STMT_SWITCH:
    case STMT_CASE:
    case STMT_WHILE:
    case STMT_UNTIL:
        if (at_statement_end(s)) return ST_MISSING_EXPRESSION;
        return text_record(s, kind);
    case STMT_BREAK:
    case STMT_CONTINUE:
    case STMT_END:
    case STMT_SPMD:
    case STMT_RETURN:
        if (!at_statement_end(s)) return ST_UNEXPECTED_EXPRESSION;
        return empty_record(s, kind);
    case STMT_FOR:
    case STMT_PARFOR:
        return assignment_record(s, kind, &targets);
    case STMT_CATCH:
        if (at_statement_end(s)) return empty_record(s, kind);
        return text_record(s, kind, true);
    case STMT_GLOBAL:
    case STMT_PERSISTENT:
        return declaration_record(s, kind);
    default: // else, otherwise, try, repeat: the rest of the line is a statement
        return empty_record(s, kind);
    }
}

// ---------------------------------------------------------------------------
// Command syntax.

bool starts_comment(const StatementScan* s, int pos) {
    const char c = at(s, pos), next = at(s, pos + 1);
    return c == '%' || (c == '/' && (next == '/' || next == '*')) ||
           (c == '.' && next == '.' && at(s, pos + 2) == '.');
}

bool command_argument_char(char c) {
    return lex_is_ident(c) || static_cast<unsigned char>(c) >= 128;
}

// The statement that starts with a name of n characters at pos is a command:
// the name is no local, blanks follow it on the same line, then a quote, a
// name character, or one of . / - : * that reaches a name character before
// the next blank.
bool is_command(const StatementScan* s, int n) {
    int p = s->pos + n;
    if (!lex_is_blank(at(s, p))) return false;
    if (s->names != nullptr &&
        expr_find_variable(s->names, *s->count, s->text + s->pos, n, nullptr) >= 0)
        return false;
    while (lex_is_blank(at(s, p)))
        ++p;
    const char c = at(s, p);
    if (c == '\'' || command_argument_char(c)) return true;
    if (c == 0 || std::strchr("./-:*", c) == nullptr || starts_comment(s, p)) return false;
    for (++p; p < s->length; ++p) {
        const char d = s->text[p];
        if (lex_is_blank(d) || lex_is_line_end(d)) return false;
        if (command_argument_char(d)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The statement loop.

// "function" in skip-definitions mode: lines are passed over up to one whose
// first word is "endfunction", and the text goes on after that word.
// The header line may hold the whole definition, "endfunction" after a ','
// or ';' outside brackets and strings: the text goes on after that word.
bool ends_on_header_line(StatementScan* s) {
    int depth = 0;
    for (int p = s->pos; p < s->length && !lex_is_line_end(s->text[p]); ++p) {
        const char c = s->text[p];
        if (c == '%' || (c == '/' && at(s, p + 1) == '/')) return false;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        const char before = p > 0 ? s->text[p - 1] : 0;
        if (c == '"' || (c == '\'' && !lex_is_ident(before) && before != ')' && before != ']' &&
                         before != '}' && before != '.' && before != '\'')) {
            for (++p; p < s->length && s->text[p] != c && !lex_is_line_end(s->text[p]); ++p)
                if (s->text[p] == '\\') ++p;
            if (p >= s->length || lex_is_line_end(s->text[p])) return false;
            continue;
        }
        if ((c == ',' || c == ';') && depth == 0) {
            int q = p + 1;
            while (lex_is_blank(at(s, q)))
                ++q;
            if (lex_match_keyword(s->length, s->text, &q, "endfunction")) {
                s->pos = q;
                return true;
            }
        }
    }
    return false;
}

void skip_definition(StatementScan* s) {
    if (ends_on_header_line(s)) return;
    for (;;) {
        s->pos = skip_to_line_end(s, s->pos);
        if (s->pos >= s->length) return;
        lex_skip_blanks(&s->pos, s->ctx, s->text, s->length, false, false, &s->line);
        if (keyword(s, "endfunction") || s->pos >= s->length) return;
    }
}

// "_pragma": "line n" sets the line counter; other pragmas are ignored.
int pragma(StatementScan* s) {
    while (lex_is_blank(at(s, s->pos)))
        ++s->pos;
    const char c = at(s, s->pos);
    if (c != 0 && !lex_is_line_end(c)) {
        if (!lex_is_name_start(c))
            return err_format(s->ctx, ST_UNRECOGNIZED_TOKEN, -1, 0, static_cast<unsigned char>(c),
                              nullptr);
        if (keyword(s, "line")) {
            while (lex_is_blank(at(s, s->pos)))
                ++s->pos;
            int64_t n = 0;
            bool digits = false;
            for (; lex_is_digit(at(s, s->pos)); ++s->pos) {
                digits = true;
                if (n < INT32_MAX) n = n * 10 + (s->text[s->pos] - '0');
            }
            if (digits) s->line = int32_t(n < INT32_MAX ? n : INT32_MAX);
        }
    }
    s->pos = skip_to_line_end(s, s->pos);
    return ST_OK;
}

// One statement at s->pos; *done is set when the unit ends before the text.
int statement(StatementScan* s, bool* done) {
    if (keyword(s, "function")) {
        if (s->skip_definitions) {
            skip_definition(s);
            return ST_OK;
        }
        if (s->header_expected) return scan_function_header(s);
        if (s->several) {
            *done = true;
            return ST_OK;
        }
        return ST_UNEXPECTED_FUNCTION_HEADER;
    }
    if (keyword(s, "endfunction")) {
        if (!s->function_text) return ST_UNEXPECTED_ENDFUNCTION;
        const int r = lex_skip_blanks(&s->pos, s->ctx, s->text, s->length, true, false, &s->line);
        if (r != LEX_LINE_END) return ST_SYNTAX_ERROR;
        *done = true;
        return ST_OK;
    }
    if (keyword(s, "define")) {
        if (s->header_expected) return scan_constant_header(s);
        if (s->several) {
            *done = true;
            return ST_OK;
        }
        return ST_UNEXPECTED_CONSTANT;
    }
    if (keyword(s, "_pragma")) return pragma(s);
    if (s->header_expected) return ST_FUNCTION_HEADER_EXPECTED;
    if (keyword(s, "use") || keyword(s, "useifexists")) {
        while (s->pos < s->length && s->text[s->pos] != ';' && !lex_is_line_end(s->text[s->pos]))
            ++s->pos;
        return ST_OK;
    }
    if (keyword(s, "include") || keyword(s, "includeifexists")) return ST_INCLUDE_NOT_PERMITTED;
    if (keyword(s, "public") || keyword(s, "private") || keyword(s, "hideimplementation"))
        return ST_OK;
    for (const Keyword& k : kKeywords)
        if (keyword(s, k.word)) return keyword_record(s, k.kind);

    int n = 0;
    while (lex_is_ident(at(s, s->pos + n)))
        ++n;
    if (n > 0 && lex_is_name_start(s->text[s->pos]) && is_command(s, n)) return command_record(s);
    int targets = 0;
    return assignment_record(s, STMT_SHOWN, &targets);
}

// Past the rest of an assignment target (indexes, fields and strings) and
// the comma that ends it; at the closing bracket of a target list.
int skip_target_rest(const char* left, int length, int p) {
    int depth = 0;
    char prev = 0;
    while (p < length) {
        const char c = left[p];
        if (depth == 0 && c == ',') return p + 1;
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth < 0) return p;
        } else if (c == '\'' &&
                   !(lex_is_ident(prev) || prev == ')' || prev == ']' || prev == '.')) {
            for (++p; p < length && left[p] != '\''; ++p)
                if (left[p] == '\\') ++p;
            if (p >= length) return length;
        }
        prev = left[p++];
    }
    return p;
}

// The end of the text: the names of a function text follow its input slots.
int finish(StatementScan* s, int64_t* written) {
    if (!s->function_text) return ST_OK;
    if (s->header_expected) return ST_FUNCTION_HEADER_EXPECTED;
    const int32_t locals = s->own_count;
    std::memmove(s->dest + 5 + s->inputs, s->dest + 5 + s->maximum, size_t(locals) * kName32);
    s->dest[1] = CodeWord(locals);
    *written = 5 + int64_t(s->inputs) + 16 * int64_t(locals);
    return ST_OK;
}

} // namespace

int scan_record_room(StatementScan* s, char** parts, int* bytes) {
    const int64_t free_cells = s->capacity - s->used - kRecordHeaderCells;
    if (free_cells < 0) return ST_COMPILE_OVERFLOW;
    *parts = reinterpret_cast<char*>(s->records + s->used + kRecordHeaderCells);
    *bytes = int(free_cells < INT32_MAX / 4 ? free_cells * 4 : INT32_MAX / 4 * 4);
    return ST_OK;
}

void scan_record_end(StatementScan* s, int32_t kind, int32_t targets, int left_length,
                     int text_length) {
    int32_t* r = s->records + s->used;
    r[0] = kind;
    r[1] = s->stmt_line;
    r[2] = targets;
    r[3] = left_length;
    r[4] = text_length;
    s->used += kRecordHeaderCells + (int64_t(left_length) + 3) / 4 + (int64_t(text_length) + 3) / 4;
}

int scan_located(StatementScan* s, int status) {
    return compile_error_at(s->ctx, status, s->stmt_line, s->mode);
}

int scan_declare_failed(StatementScan* s, int status, const char* text, int from, int length) {
    if (status == ST_VAR_NOT_FOUND && s->function_text) status = ST_VAR_TABLE_OVERFLOW;
    if (status == ST_VAR_NOT_FOUND || status == ST_NAME_TOO_LONG) {
        // The name is copied out: the message is built in the free data
        // stack, where the records lie.
        char name[kName32 + 2];
        int n = 0;
        while (from + n < length && lex_is_ident(text[from + n]) && n < kName32 + 1)
            ++n;
        std::memcpy(name, text + from, size_t(n));
        name[n] = 0;
        err_format(s->ctx, status, -1, 0, n, name);
    }
    return scan_located(s, status);
}

int scan_declare_targets(StatementScan* s, const char* left, int length, int targets) {
    int p = length > 0 && (left[0] == '[' || left[0] == '(') ? 1 : 0;
    for (int t = 0; t < targets && p < length; ++t) {
        int32_t index;
        const int from = p;
        const int st = lex_declare_name(left, length, &p, s->names, s->count, s->maximum, false,
                                        true, &index, nullptr, s->ctx);
        if (st) return scan_declare_failed(s, st, left, from, length);
        p = skip_target_rest(left, length, p);
    }
    return ST_OK;
}

int32_t statement_max_locals(int64_t room) {
    const int64_t n = room / 17 - 5;
    return n < 0 ? 0 : n > INT16_MAX ? INT16_MAX : int32_t(n);
}

int compile_error_at(EngineContext* ctx, int status, int32_t line, int mode) {
    ctx->err_line = line;
    if (ctx->frame >= 0) {
        int32_t* w = ctx->desc_base + ctx->frame;
        w[FRAME_CUR_LINE] = line;
        w[FRAME_CUR_FUNCTION] = mode;
    }
    return status;
}

int64_t statement_read(const int32_t* records, int64_t cells, int64_t at, StatementView* out) {
    if (at < 0 || cells - at < kRecordHeaderCells) return -1;
    const int32_t* r = records + at;
    if (r[3] < 0 || r[4] < 0) return -1;
    const int64_t left_cells = (int64_t(r[3]) + 3) / 4;
    const int64_t next = at + kRecordHeaderCells + left_cells + (int64_t(r[4]) + 3) / 4;
    if (next > cells) return -1;
    out->kind = r[0];
    out->line = r[1];
    out->targets = r[2];
    out->left = reinterpret_cast<const char*>(r + kRecordHeaderCells);
    out->left_length = r[3];
    out->text = reinterpret_cast<const char*>(r + kRecordHeaderCells + left_cells);
    out->text_length = r[4];
    return next;
}

int compile_statements(EngineContext* ctx, int32_t* records, int64_t capacity, int64_t* used,
                       const char* text, int64_t length, CodeWord* dest, int64_t room,
                       int64_t* written, int mode, UnitOptions options) {
    if (length < 0 || length > INT32_MAX) return ST_TOO_LARGE;
    const int32_t first_line = options.first_line;
    StatementScan s{};
    s.ctx = ctx;
    s.text = text;
    s.length = int(length);
    s.line = first_line;
    s.first_line = first_line;
    s.stmt_line = first_line;
    s.mode = mode;
    s.several = options.several;
    s.skip_definitions = options.skip_definitions;
    s.function_text = mode >= 0 || mode == -2;
    s.header_expected = s.function_text;
    s.records = records;
    s.capacity = capacity;
    s.dest = dest;
    s.room = room;
    if (s.function_text) {
        // The names are built after room for one input slot per local.
        s.maximum = statement_max_locals(room);
        s.names = reinterpret_cast<char*>(dest + 5 + s.maximum);
        s.count = &s.own_count;
    } else if (mode == -1 && options.names != nullptr && options.name_count != nullptr) {
        s.names = options.names;
        s.count = options.name_count;
        s.maximum = options.max_added > 0 ? *options.name_count + options.max_added : 0;
    } else {
        s.count = &s.own_count;
    }

    bool done = false;
    for (int32_t n = 1; !done; ++n) {
        lex_skip_blanks(&s.pos, ctx, s.text, s.length, true, true, &s.line);
        if (s.pos >= s.length) break;
        // A long text still answers a break while it compiles.
        if (n % kBreakPollStatements == 0 && poll_break(ctx)) {
            *used = s.used;
            return ST_HALTED;
        }
        s.stmt_line = s.line;
        ctx->err_line = s.line;
        if (int st = statement(&s, &done)) {
            // The names of a function's locals lie in the code room: a
            // table that room cut short asks for more code room, as much
            // again; only the table's own limit is the text's fault.
            if (st == ST_VAR_TABLE_OVERFLOW && s.function_text && s.maximum < INT16_MAX) {
                ctx->grow_bytes = 2 * std::max<int64_t>(room, 1024);
                st = ST_CODE_OVERFLOW;
            }
            // Raising an error takes the location from the frames.
            ctx->err_line = s.stmt_line;
            *used = s.used;
            return st;
        }
    }
    *used = s.used;
    const int st = finish(&s, written);
    if (st) ctx->err_line = s.stmt_line;
    return st;
}
