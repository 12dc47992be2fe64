// Statement-level scanning: blanks and comments, the normal form of a
// gathered statement, command syntax, keywords and declared names.
//
// Every write into a caller's buffer goes through one bounded put, checked
// against the absolute write position: the right part of a split assignment
// starts past the left part, so a check on the reported length alone would
// let it run past the buffer.
#include "engine/compiler/lexer.h"

#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/core/context_fields.h"
#include "engine/core/names.h"
#include "engine/engine.h"

namespace {

constexpr int kVerbatimBytes = 8;

bool starts_with(const char* text, int length, int pos, const char* word, int n) {
    return n > 0 && length - pos >= n && std::memcmp(text + pos, word, size_t(n)) == 0;
}

bool at_continuation(const char* text, int length, int pos) {
    return starts_with(text, length, pos, "...", 3);
}

int verbatim_length(const char* field) {
    return int(strnlen(field, kVerbatimBytes));
}

// Consumes the line end at *pos, CR LF as one, and counts it.
void consume_line_end(const char* text, int length, int* pos, int32_t* lines) {
    if (text[*pos] == '\r' && *pos + 1 < length && text[*pos + 1] == '\n') ++*pos;
    ++*pos;
    if (lines) ++*lines;
}

// Counts the line end at text[pos] when a caller copies it byte by byte: a
// CR followed by LF is counted at the LF.
void count_copied_line_end(const char* text, int length, int pos, int32_t* lines) {
    if (!lines) return;
    if (text[pos] == '\n' || (text[pos] == '\r' && !(pos + 1 < length && text[pos + 1] == '\n')))
        ++*lines;
}

int skip_to_line_end(const char* text, int length, int pos) {
    while (pos < length && !lex_is_line_end(text[pos]))
        ++pos;
    return pos;
}

// Past the "*/" that closes a block comment whose text starts at pos; the end
// of the text when it is not closed.
int skip_block_comment(const char* text, int length, int pos, int32_t* lines) {
    while (pos < length) {
        if (text[pos] == '*' && pos + 1 < length && text[pos + 1] == '/') return pos + 2;
        if (lex_is_line_end(text[pos])) {
            consume_line_end(text, length, &pos, lines);
        } else {
            ++pos;
        }
    }
    return pos;
}

// The rest of the line after "...", then every blank and line end after it.
int skip_continuation(const char* text, int length, int pos, int32_t* lines) {
    pos = skip_to_line_end(text, length, pos);
    while (pos < length) {
        if (lex_is_blank(text[pos])) {
            ++pos;
        } else if (lex_is_line_end(text[pos])) {
            consume_line_end(text, length, &pos, lines);
        } else {
            break;
        }
    }
    return pos;
}

bool starts_separation(const char* text, int length, int pos) {
    const char c = text[pos];
    const char next = pos + 1 < length ? text[pos + 1] : 0;
    return lex_is_blank(c) || lex_is_line_end(c) || c == '%' ||
           (c == '/' && (next == '/' || next == '*')) ||
           (c == '.' && at_continuation(text, length, pos));
}

// Characters of an operator that a blank inside [] may precede.
bool is_operator_char(char c) {
    return c != 0 && std::strchr("+-*/\\^.<>=~?:|&", c) != nullptr;
}

// A quote after one of these is a transpose, not the start of a string.
bool ends_operand(char c) {
    return lex_is_ident(c) || c == '.' || c == ')' || c == ']';
}

// The state of one gathering pass.
struct Gatherer {
    EngineContext* ctx;
    const char* text;
    int length;
    int p;
    char* out;
    int capacity;
    int32_t* lines;
    int* targets;

    int w = 0;          // absolute write position in out
    int start = 0;      // where the part being written began
    int left = 0;       // length of the left part once split
    bool split = false; // an assignment '=' was seen
    bool in_string = false;
    bool ended = false; // the statement ended before the end of the text
    int depth = 0;
    uint32_t square = 0; // bit d set when the bracket opened at depth d + 1 is '['
    uint32_t brace = 0;  // the same for '{'

    int put(char c) {
        if (w >= capacity) return ST_EXPR_TOO_LARGE;
        out[w++] = c;
        return ST_OK;
    }
    // Copies the source character at p and moves past it.
    int copy() {
        if (int st = put(text[p])) return st;
        count_copied_line_end(text, length, p, lines);
        ++p;
        return ST_OK;
    }
    char last() const { return w > start ? out[w - 1] : 0; }
    bool directly_in_square() const { return depth > 0 && ((square >> (depth - 1)) & 1) != 0; }
    bool directly_in_brace() const { return depth > 0 && ((brace >> (depth - 1)) & 1) != 0; }
    bool counting_targets() const { return targets != nullptr && !split; }

    int run();
    int string_char();
    int quote();
    int open_bracket(char c);
    int close_bracket(char c);
    int separator();
    int equals();
    int inline_data();
    int verbatim();
    int separation();
    int blank_in_square();
};

int Gatherer::run() {
    while (p < length && !ended) {
        const char c = text[p];
        int st = ST_OK;
        if (in_string) {
            st = string_char();
        } else if (lex_verbatim_at(ctx, text, length, p)) {
            st = verbatim();
        } else if (starts_separation(text, length, p)) {
            st = separation();
        } else if (c == '\'') {
            st = quote();
        } else if (c == '(' || c == '[' || c == '{') {
            st = open_bracket(c);
        } else if (c == ')' || c == ']' || c == '}') {
            st = close_bracket(c);
        } else if (c == ',' || c == ';') {
            st = separator();
        } else if (c == '=' && targets != nullptr) {
            st = equals();
        } else if (c == '@' && p + 1 < length && text[p + 1] == '/') {
            st = inline_data();
        } else {
            st = copy();
        }
        if (st) return st;
    }
    return ST_OK;
}

// Inside a string everything is copied; a '\' takes the next character with
// it, so an escaped quote does not end the string.
int Gatherer::string_char() {
    const char c = text[p];
    if (int st = copy()) return st;
    if (c == '\\' && p < length) return copy();
    if (c == '\'') in_string = false;
    return ST_OK;
}

int Gatherer::quote() {
    if (!ends_operand(last())) in_string = true;
    return copy();
}

int Gatherer::open_bracket(char c) {
    if (depth >= kLexMaxDepth) return ST_TOO_MANY_NESTED;
    if (c == '[') square |= 1u << depth;
    if (c == '{') brace |= 1u << depth;
    ++depth;
    return copy();
}

int Gatherer::close_bracket(char c) {
    const int code = c == ')'   ? ST_UNEXPECTED_RIGHT_PAR
                     : c == ']' ? ST_UNEXPECTED_RIGHT_BRACKET
                                : ST_UNEXPECTED_RIGHT_BRACE;
    if (depth == 0 || (c == ']') != directly_in_square()) return code;
    const bool rows = directly_in_square() || directly_in_brace();
    --depth;
    square &= ~(1u << depth);
    brace &= ~(1u << depth);
    if (rows && (last() == ',' || last() == ';')) --w;
    return copy();
}

int Gatherer::separator() {
    if (depth == 0) {
        ended = true;
        return ST_OK;
    }
    if (counting_targets() && depth == 1 && w > 0 && (out[0] == '(' || out[0] == '[')) ++*targets;
    if (square != 0 || directly_in_brace()) {
        if (last() == ';') {
            ++p;
            return ST_OK;
        }
        if (last() == ',') --w;
    }
    return copy();
}

// An '=' at depth 0 is the assignment unless it belongs to <=, >=, ==, ~=.
// Only the first one splits: a later one is left for the expression compiler
// to refuse.
int Gatherer::equals() {
    const char next = p + 1 < length ? text[p + 1] : 0;
    const char l = last();
    if (!counting_targets() || depth != 0 || w == 0 || l == '<' || l == '>' || l == '=' ||
        l == '~' || next == '=')
        return copy();
    const int right = (w + 3) & ~3;
    if (right > capacity) return ST_EXPR_TOO_LARGE;
    left = w;
    while (w < right)
        out[w++] = 0;
    start = w;
    split = true;
    ++*targets;
    ++p;
    return ST_OK;
}

// "@/" and the base64 text after it, blanks and line ends dropped.
int Gatherer::inline_data() {
    if (int st = copy()) return st;
    if (int st = copy()) return st;
    while (p < length) {
        const char c = text[p];
        if (lex_is_letter(c) || lex_is_digit(c) || c == '+' || c == '/' || c == '=') {
            if (int st = copy()) return st;
        } else if (lex_is_blank(c)) {
            ++p;
        } else if (lex_is_line_end(c)) {
            consume_line_end(text, length, &p, lines);
        } else {
            break;
        }
    }
    return ST_OK;
}

// Verbatim text is copied unchanged up to and including its closing text;
// with the flag set it cannot continue a statement that has begun.
int Gatherer::verbatim() {
    if (ctx->verbatim_flag && w > start) {
        ended = true;
        return ST_OK;
    }
    for (int n = verbatim_length(ctx->verbatim_open); n > 0; --n)
        if (int st = copy()) return st;
    const int close = verbatim_length(ctx->verbatim_close);
    while (p < length) {
        if (starts_with(text, length, p, ctx->verbatim_close, close)) {
            for (int n = close; n > 0; --n)
                if (int st = copy()) return st;
            break;
        }
        if (int st = copy()) return st;
    }
    return ST_OK;
}

int Gatherer::separation() {
    const int r = lex_skip_blanks(&p, ctx, text, length, true, false, lines);
    if (r == LEX_LINE_END) {
        // A line end inside [] or {} ends a row.
        if (directly_in_square() || directly_in_brace()) {
            const char l = last();
            if (l != ';' && l != ',' && l != '[' && l != '{') return put(';');
        } else if (depth == 0) {
            ended = true;
        }
        return ST_OK;
    }
    if (r == LEX_TEXT || text[p] == ']') return ST_OK;
    if (!directly_in_square())
        return lex_is_ident(last()) && lex_is_ident(text[p]) ? ST_SYNTAX_ERROR : ST_OK;
    return blank_in_square();
}

// A blank directly inside []: before an operator that a blank follows it is
// part of a binary operation (`[a - b]`), else it separates elements
// (`[a -b]`).
int Gatherer::blank_in_square() {
    int n = 0;
    while (p + n < length && is_operator_char(text[p + n]))
        ++n;
    if (n > 0 && p + n < length && lex_is_blank(text[p + n])) {
        for (; n > 0; --n)
            if (int st = copy()) return st;
        if (lex_skip_blanks(&p, ctx, text, length, true, false, lines) == LEX_LINE_END)
            return ST_SYNTAX_ERROR;
        return ST_OK;
    }
    const char l = last();
    if (l == 0 || l == '[' || l == ';' || l == ',') return ST_OK;
    if (int st = put(',')) return st;
    // A separating blank is a target boundary of [m n] = ...; a ',' that
    // follows it must not count the same boundary again.
    if (counting_targets() && depth == 1 && out[0] == '[') {
        ++*targets;
        if (p < length && text[p] == ',') {
            ++p;
            if (lex_skip_blanks(&p, ctx, text, length, true, false, lines) == LEX_LINE_END)
                return ST_SYNTAX_ERROR;
        }
    }
    return ST_OK;
}

// Writes into the command-syntax output; the caller's margin check keeps
// this from failing, the bound keeps it safe regardless.
struct CallWriter {
    char* out;
    int capacity;
    int w = 0;
    int put(char c) {
        if (w >= capacity) return ST_COMPILE_OVERFLOW;
        out[w++] = c;
        return ST_OK;
    }
    int put(const char* s) {
        for (; *s; ++s)
            if (int st = put(*s)) return st;
        return ST_OK;
    }
};

// Copies a quoted command argument after its opening quote, escapes kept as
// written; *pos ends past the closing quote.
int copy_quoted_argument(const char* text, int length, int* pos, CallWriter* w, int32_t* lines) {
    int p = *pos;
    for (;;) {
        if (p >= length) {
            *pos = p;
            return ST_UNTERMINATED_STRING;
        }
        if (w->w + 5 >= w->capacity) {
            *pos = p;
            return ST_COMPILE_OVERFLOW;
        }
        const char c = text[p];
        if (c == '\'') break;
        const int n = c == '\\' && p + 1 < length ? 2 : 1;
        for (int i = 0; i < n; ++i, ++p) {
            if (int st = w->put(text[p])) {
                *pos = p;
                return st;
            }
            count_copied_line_end(text, length, p, lines);
        }
    }
    *pos = p + 1;
    return ST_OK;
}

int command_to_call(EngineContext* ctx, const char* text, int length, int* pos, CallWriter* w,
                    int32_t* lines) {
    int args = 0;
    int& p = *pos;
    while (p < length) {
        if (w->w + 5 >= w->capacity) return ST_COMPILE_OVERFLOW;
        const char c = text[p];
        if (c == ',' || c == ';') break;
        if (starts_separation(text, length, p)) {
            const int from = p;
            const int r = lex_skip_blanks(&p, ctx, text, length, true, false, lines);
            if (r == LEX_LINE_END || text[p] == ',' || text[p] == ';') break;
            if (r == LEX_BLANKS) {
                if (int st = w->put(args++ == 0 ? "('" : "','")) return st;
                if (text[p] == '\'') {
                    ++p;
                    if (int st = copy_quoted_argument(text, length, pos, w, lines)) return st;
                }
                continue;
            }
            if (p != from) continue; // a block comment: go on with what follows it
        }
        if (args > 0 && (c == '\\' || c == '\''))
            if (int st = w->put('\\')) return st;
        if (int st = w->put(c)) return st;
        ++p;
    }
    return args > 0 ? w->put("')") : ST_OK;
}

} // namespace

bool lex_verbatim_at(const EngineContext* ctx, const char* text, int length, int pos) {
    return ctx != nullptr &&
           starts_with(text, length, pos, ctx->verbatim_open, verbatim_length(ctx->verbatim_open));
}

int lex_skip_blanks(int* pos, const EngineContext* ctx, const char* text, int length, bool comments,
                    bool separators, int32_t* lines) {
    int p = *pos;
    int result = LEX_TEXT;
    while (p < length) {
        const char c = text[p];
        const char next = p + 1 < length ? text[p + 1] : 0;
        if (lex_is_blank(c)) {
            ++p;
            if (result == LEX_TEXT) result = LEX_BLANKS;
        } else if (comments && (c == '%' || (c == '/' && next == '/')) &&
                   !lex_verbatim_at(ctx, text, length, p)) {
            p = skip_to_line_end(text, length, p);
        } else if (comments && c == '/' && next == '*') {
            p = skip_block_comment(text, length, p + 2, lines);
        } else if (lex_is_line_end(c)) {
            consume_line_end(text, length, &p, lines);
            result = LEX_LINE_END;
        } else if (at_continuation(text, length, p)) {
            p = skip_continuation(text, length, p, lines);
            if (result == LEX_TEXT) result = LEX_BLANKS;
        } else if (separators && (c == ',' || c == ';')) {
            ++p;
            result = LEX_LINE_END;
        } else {
            break;
        }
    }
    *pos = p;
    return p >= length ? LEX_LINE_END : result;
}

int lex_gather_statement(EngineContext* ctx, const char* text, int length, int* pos, char* out,
                         int capacity, int* out_length, int* targets, int* left_length,
                         int32_t* lines) {
    if (targets) *targets = 0;
    Gatherer g{ctx, text, length, *pos, out, capacity, lines, targets};
    const int st = g.run();
    *pos = g.p;
    *out_length = g.w - g.start;
    if (left_length) *left_length = g.split ? g.left : 0;
    if (targets && !g.split) *targets = 0;
    return st;
}

int lex_command_to_call(EngineContext* ctx, const char* text, int length, int* pos, char* out,
                        int capacity, int* out_length, int32_t* lines) {
    CallWriter w{out, capacity};
    const int st = command_to_call(ctx, text, length, pos, &w, lines);
    *out_length = w.w;
    return st;
}

bool lex_match_keyword(int length, const char* text, int* pos, const char* word) {
    const int n = int(std::strlen(word));
    if (!starts_with(text, length, *pos, word, n)) return false;
    if (*pos + n < length && lex_is_ident(text[*pos + n])) return false;
    *pos += n;
    return true;
}

int lex_scan_name(const char* text, int length, int pos, int* name_length) {
    int n = 0;
    if (pos < length && lex_is_name_start(text[pos])) {
        while (pos + n < length && lex_is_ident(text[pos + n]))
            ++n;
    }
    *name_length = n;
    if (n == 0) return ST_BAD_VAR_NAME;
    return n > kLexMaxName ? ST_NAME_TOO_LONG : ST_OK;
}

int lex_declare_name(const char* text, int length, int* pos, char* table, int32_t* count,
                     int32_t maximum, bool refuse_duplicates, bool tilde_allowed, int32_t* index,
                     int32_t* special, EngineContext* /*ctx: detailed messages*/) {
    if (tilde_allowed && *pos < length && text[*pos] == '~') {
        ++*pos;
        if (index) *index = -1;
        return ST_OK;
    }
    int n = 0;
    const int st = lex_scan_name(text, length, *pos, &n);
    if (st == ST_BAD_VAR_NAME) return st;
    if (table == nullptr) return ST_VAR_NOT_FOUND;
    if (st) return st;

    char name[kLexMaxName + 1];
    std::memcpy(name, text + *pos, size_t(n));
    name[n] = 0;
    for (int32_t i = 0; i < *count; ++i) {
        if (name32_equal(table + int64_t(i) * kName32, name)) {
            if (index) *index = i;
            *pos += n;
            return refuse_duplicates ? ST_REUSED_VAR_NAME : ST_OK;
        }
    }
    if (maximum < 1) return ST_VAR_NOT_FOUND;
    if (*count >= maximum) return ST_VAR_TABLE_OVERFLOW;
    if (special) {
        *special = std::strcmp(name, "varargin") == 0     ? LEX_VARARGIN
                   : std::strcmp(name, "namedargin") == 0 ? LEX_NAMEDARGIN
                   : std::strcmp(name, "varargout") == 0  ? LEX_VARARGOUT
                                                          : LEX_PLAIN_NAME;
    }
    name32_store(table + int64_t(*count) * kName32, name, n);
    if (index) *index = *count;
    ++*count;
    *pos += n;
    return ST_OK;
}

int lex_match_operator(const char* text, int length, int pos, bool operand_expected) {
    for (int row = 0; kOperatorRecords[row].kind != OPER_END; ++row) {
        const OperatorRecord& r = kOperatorRecords[row];
        if ((r.kind == OPER_PREFIX) != operand_expected) continue;
        const int n = int(strnlen(r.symbol, sizeof r.symbol));
        if (n == 1 && (r.symbol[0] == ';' || r.symbol[0] == ',')) continue;
        if (starts_with(text, length, pos, r.symbol, n)) return row;
    }
    return -1;
}
