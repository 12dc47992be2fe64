// The header of a function text: outputs, the function's name, inputs with
// their default values, and the header words; and the header of a constant
// definition.
//
// Outputs are declared first, so they are locals 0, 1, ...; an input named
// like an output shares its local. Each input slot is written as it is read,
// into the room reserved for one slot per possible local.
#include <cstring>

#include "engine/compiler/lexer.h"
#include "engine/compiler/statement_scan.h"
#include "engine/core/frames.h"
#include "engine/engine.h"

namespace {

char at(const StatementScan* s, int pos) {
    return pos < s->length ? s->text[pos] : 0;
}

// Blanks, continuations and comments inside the header: true when a line
// end or the end of the text was reached.
bool line_ends(StatementScan* s) {
    return lex_skip_blanks(&s->pos, s->ctx, s->text, s->length, true, false, &s->line) ==
           LEX_LINE_END;
}

// The same, true also at a ',' or ';' that ends the statement.
bool header_ends(StatementScan* s) {
    return line_ends(s) || s->text[s->pos] == ',' || s->text[s->pos] == ';';
}

int name_length(const StatementScan* s, int pos) {
    if (!lex_is_name_start(at(s, pos))) return 0;
    int n = 0;
    while (lex_is_ident(at(s, pos + n)))
        ++n;
    return n;
}

bool names(const StatementScan* s, int n, const char* word) {
    return size_t(n) == std::strlen(word) && std::memcmp(s->text + s->pos, word, size_t(n)) == 0;
}

// Declares the name at the position (a '~' declares nothing: index -1).
int declare(StatementScan* s, bool refuse_duplicates, bool tilde, int32_t* index,
            int32_t* special) {
    const int from = s->pos;
    *special = LEX_PLAIN_NAME;
    const int st = lex_declare_name(s->text, s->length, &s->pos, s->names, s->count, s->maximum,
                                    refuse_duplicates, tilde, index, special, s->ctx);
    return st ? scan_declare_failed(s, st, s->text, from, s->length) : ST_OK;
}

int declare_output(StatementScan* s, bool* was_varargout) {
    int32_t index, special;
    if (int st = declare(s, true, true, &index, &special)) return st;
    if (index < 0) return ST_OK;
    if (special == LEX_VARARGIN) return ST_MISPLACED_VARARGIN;
    if (special == LEX_NAMEDARGIN) return ST_MISPLACED_NAMEDARGIN;
    if (special == LEX_VARARGOUT) {
        s->flags |= FB_VARARGOUT;
        *was_varargout = true;
    }
    ++s->outputs;
    return ST_OK;
}

// "[a, b, ~]" or "(a b)"; varargout must be the last.
int output_list(StatementScan* s) {
    const char close = s->text[s->pos] == '[' ? ']' : ')';
    ++s->pos;
    bool varargout = false;
    for (;;) {
        if (line_ends(s)) return ST_BAD_FUNCTION_HEADER;
        const char c = s->text[s->pos];
        if (c == close) {
            ++s->pos;
            return ST_OK;
        }
        if (varargout) return ST_MISPLACED_VARARGOUT;
        if (c == ',') {
            ++s->pos;
            continue;
        }
        if (c != '~' && !lex_is_name_start(c)) return ST_BAD_FUNCTION_HEADER;
        if (int st = declare_output(s, &varargout)) return st;
    }
}

// The position of the ',' or ')' at depth 0 that ends a default value, or
// -1 when there is none.
int default_end(const StatementScan* s) {
    int depth = 0;
    char prev = '=';
    for (int p = s->pos; p < s->length; ++p) {
        const char c = s->text[p];
        if (depth == 0 && (c == ',' || c == ')')) return p;
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == '\'' &&
                   !(lex_is_ident(prev) || prev == '.' || prev == ')' || prev == ']')) {
            for (++p; p < s->length && s->text[p] != '\''; ++p)
                if (s->text[p] == '\\') ++p;
        }
        if (!lex_is_blank(c)) prev = c;
    }
    return -1;
}

// "name = value" in the input list: the body begins with
// `if ~isdefined(name) name = value; end`.
int default_records(StatementScan* s, const char* name, int n) {
    ++s->pos;
    while (lex_is_blank(at(s, s->pos)))
        ++s->pos;
    const int end = default_end(s);
    if (end <= s->pos) return ST_BAD_FUNCTION_HEADER;

    char* parts;
    int bytes;
    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    const int test = n + 12;
    if (test > bytes) return ST_EXPR_TOO_LARGE;
    std::memcpy(parts, "~isdefined(", 11);
    std::memcpy(parts + 11, name, size_t(n));
    parts[11 + n] = ')';
    scan_record_end(s, STMT_IF, 0, 0, test);

    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    const int left = (n + 3) & ~3;
    if (left >= bytes) return ST_EXPR_TOO_LARGE;
    std::memcpy(parts, name, size_t(n));
    std::memset(parts + n, 0, size_t(left - n));
    int len = 0;
    const int st = lex_gather_statement(s->ctx, s->text, end, &s->pos, parts + left, bytes - left,
                                        &len, nullptr, nullptr, &s->line);
    if (st) return scan_located(s, st);
    scan_record_end(s, STMT_SILENT, 1, n, len);

    if (int st = scan_record_room(s, &parts, &bytes)) return st;
    scan_record_end(s, STMT_END, 0, 0, 0);
    return ST_OK;
}

// One input: '~' or a name; varargin may be followed by namedargin only,
// and namedargin must be the last.
int input(StatementScan* s, bool* varargin, bool* namedargin) {
    if (*namedargin) return ST_MISPLACED_NAMEDARGIN;
    int32_t slot = -1;
    const int name_at = s->pos;
    const int n = name_length(s, s->pos);
    if (*varargin && !names(s, n, "namedargin")) return ST_MISPLACED_VARARGIN;
    if (at(s, s->pos) == '~') {
        ++s->pos;
    } else if (n > 0) {
        if (names(s, n, "varargout")) return ST_MISPLACED_VARARGOUT;
        if (names(s, n, "varargin")) {
            s->flags |= FB_VARARGIN;
            *varargin = true;
        } else if (names(s, n, "namedargin")) {
            s->flags |= FB_NAMEDARGIN;
            *namedargin = true;
        }
        int32_t special;
        if (int st = declare(s, false, false, &slot, &special)) return st;
        for (int32_t j = 0; j < s->inputs; ++j)
            if (s->dest[5 + j] == slot) return scan_located(s, ST_REUSED_VAR_NAME);
    } else {
        return ST_BAD_FUNCTION_HEADER;
    }
    if (s->inputs >= s->maximum) return scan_located(s, ST_VAR_TABLE_OVERFLOW);
    s->dest[5 + s->inputs++] = CodeWord(slot);
    while (lex_is_blank(at(s, s->pos)))
        ++s->pos;
    if (at(s, s->pos) == '=' && at(s, s->pos + 1) != '=') {
        if (slot < 0) return ST_BAD_FUNCTION_HEADER;
        return default_records(s, s->text + name_at, n);
    }
    return ST_OK;
}

int input_list(StatementScan* s) {
    ++s->pos;
    if (line_ends(s)) return ST_BAD_FUNCTION_HEADER;
    if (s->text[s->pos] == ')') {
        ++s->pos;
        return ST_OK;
    }
    bool varargin = false, namedargin = false;
    for (;;) {
        if (line_ends(s)) return ST_BAD_FUNCTION_HEADER;
        if (int st = input(s, &varargin, &namedargin)) return st;
        if (line_ends(s)) return ST_BAD_FUNCTION_HEADER;
        const char c = s->text[s->pos++];
        if (c == ')') return ST_OK;
        if (c != ',') return ST_BAD_FUNCTION_HEADER;
    }
}

// The function's name: a name, or "Class::name" for a method.
int function_name(StatementScan* s) {
    if (header_ends(s)) return ST_BAD_FUNCTION_HEADER;
    int n = name_length(s, s->pos);
    if (n == 0) return ST_BAD_FUNCTION_HEADER;
    s->pos += n;
    if (at(s, s->pos) == ':') {
        if (at(s, s->pos + 1) != ':') return ST_BAD_FUNCTION_HEADER;
        s->pos += 2;
        n = name_length(s, s->pos);
        if (n == 0) return ST_BAD_FUNCTION_HEADER;
        s->pos += n;
    }
    return ST_OK;
}

int write_header(StatementScan* s, int32_t line) {
    if (s->room < 5 + int64_t(s->inputs)) return ST_CODE_OVERFLOW;
    if (line < INT16_MIN || line > INT16_MAX) return ST_COMPILE_OVERFLOW;
    s->dest[0] = CodeWord(s->flags);
    s->dest[1] = CodeWord(*s->count);
    s->dest[2] = CodeWord(s->inputs);
    s->dest[3] = CodeWord(s->outputs);
    s->dest[4] = CodeWord(line);
    s->header_expected = false;
    return ST_OK;
}

} // namespace

int scan_function_header(StatementScan* s) {
    if (s->room < 5) return ST_CODE_OVERFLOW;
    if (header_ends(s)) return ST_MISSING_FUNCTION_NAME;
    const char c = s->text[s->pos];
    if (c == '[' || c == '(') {
        if (int st = output_list(s)) return st;
        if (header_ends(s) || s->text[s->pos] != '=') return ST_BAD_FUNCTION_HEADER;
        ++s->pos;
    } else {
        const int n = name_length(s, s->pos);
        int q = s->pos + n;
        while (lex_is_blank(at(s, q)))
            ++q;
        if (n > 0 && at(s, q) == '=' && at(s, q + 1) != '=') {
            bool varargout = false;
            if (int st = declare_output(s, &varargout)) return st;
            s->pos = q + 1;
        }
    }
    if (int st = function_name(s)) return st;
    if (!header_ends(s)) {
        if (s->text[s->pos] != '(') return ST_BAD_FUNCTION_HEADER;
        if (int st = input_list(s)) return st;
    }
    return write_header(s, s->first_line);
}

int scan_constant_header(StatementScan* s) {
    if (s->room < 5) return ST_CODE_OVERFLOW;
    s->flags = FB_CONSTANT;
    s->constant = true;
    if (header_ends(s)) return ST_BAD_DEFINITION;
    const int n = name_length(s, s->pos);
    if (n == 0) return ST_BAD_DEFINITION;
    s->pos += n;
    if (header_ends(s) || s->text[s->pos] != '=' || at(s, s->pos + 1) == '=')
        return ST_BAD_DEFINITION;
    ++s->pos;
    return write_header(s, s->stmt_line);
}
