// Scanning source texts for what a library reader needs: definitions with
// their names, lines and visibility, and include statements. Nothing here
// compiles or allocates; positions and lines are kept in the caller's
// variables, so a scan can resume where the previous one stopped.
#include "engine/compiler/libsource.h"

#include <climits>
#include <cstring>

#include "engine/compiler/libsource_scan.h"
#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/engine.h"

// ---------------------------------------------------------------------------
// The cursor.

bool SourceCursor::next_statement() {
    lex_skip_blanks(&pos, ctx, text, length, true, true, &line);
    return pos < length;
}

bool SourceCursor::line_ends_here() {
    int p = pos;
    while (lex_is_blank(at(p)))
        ++p;
    const char c = at(p);
    return p >= length || lex_is_line_end(c) || c == '%' || (c == '/' && at(p + 1) == '/');
}

void SourceCursor::skip_to_line_end() {
    while (pos < length && !lex_is_line_end(text[pos]))
        ++pos;
}

// Brackets of all three kinds share one depth counter, and a closing bracket at depth 0 is
// ignored, so depth never goes negative. For "a(1;2); b" the first ';' is at depth 1 and passed
// over, and the scan stops just after the second.
void SourceCursor::skip_statement() {
    int depth = 0;
    while (pos < length) {
        const char c = text[pos];
        // A line end ends the statement without being consumed, so the next next_statement counts
        // it.
        if (lex_is_line_end(c)) return;
        if (c == ';' && depth == 0) {
            ++pos;
            return;
        }
        if (c == '%' || (c == '/' && at(pos + 1) == '/')) {
            skip_to_line_end();
            return;
        }
        // A continuation moves on past the line end with the line counted, so scanning resumes on
        // the next line as part of the same statement.
        if (c == '.' && at(pos + 1) == '.' && at(pos + 2) == '.') {
            // The statement goes on after the line end.
            skip_to_line_end();
            lex_skip_blanks(&pos, ctx, text, length, false, false, &line);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        // A quote after an operand is a transpose; otherwise it opens a
        // string, which ends at its line.
        const char before = at(pos - 1);
        // In "x'" the quote follows an identifier character and is a transpose, while in
        // "disp('a;b')" it follows '(' and opens a string, so the ';' inside does not end the
        // statement.
        const bool transpose = lex_is_ident(before) || before == ')' || before == ']' ||
                               before == '}' || before == '.' || before == '\'';
        if (c == '"' || (c == '\'' && !transpose)) {
            ++pos;
            while (pos < length && !lex_is_line_end(text[pos])) {
                // Only in double-quoted strings does a backslash skip the next byte, so \" does
                // not close the string; a step past the end is caught by the loop condition.
                if (c == '"' && text[pos] == '\\') {
                    pos += 2;
                    continue;
                }
                // In 'it''s' the first quote of the pair is followed by another, so both are
                // stepped over and the string goes on to the last quote.
                if (text[pos] == c) {
                    if (at(pos + 1) != c) break;
                    ++pos; // a doubled quote stands for itself
                }
                ++pos;
            }
            // A string that reaches its line end unclosed stops there, with the line end left for
            // the caller.
            if (pos < length && text[pos] == c) ++pos;
            continue;
        }
        ++pos;
    }
}

void SourceCursor::pragma() {
    skip_blanks();
    if (keyword("line")) {
        skip_blanks();
        int64_t n = 0;
        bool digits = false;
        // Accumulation stops growing once n reaches INT32_MAX, so a long digit run cannot
        // overflow; without digits the counter is left as it was.
        for (; lex_is_digit(at(pos)); ++pos) {
            digits = true;
            if (n < INT32_MAX) n = n * 10 + (text[pos] - '0');
        }
        if (digits) line = int32_t(n < INT32_MAX ? n : INT32_MAX);
    }
    skip_to_line_end();
}

int SourceCursor::identifier() {
    // Nothing is consumed when no name starts here, so callers can test the returned length and
    // fall back.
    if (!lex_is_name_start(at(pos))) return 0;
    int n = 0;
    while (lex_is_ident(at(pos + n)))
        ++n;
    pos += n;
    return n;
}

LibraryExtensions::LibraryExtensions(const EngineContext* ctx) {
    const char* ext = ctx->library_ext ? ctx->library_ext : "";
    // Copying at most kLexMaxName bytes into the zeroed list leaves at least two NULs: one ends
    // the extension, the next is the empty string that ends the list.
    std::memcpy(list, ext, strnlen(ext, kLexMaxName));
}

int source_statement_excerpt(const char* text, int length, int pos) {
    int n = 0;
    // The 60-byte cap lets scan_include copy the excerpt into a 61-byte array with room for its
    // NUL.
    while (pos + n < length && n < 60 && !lex_is_line_end(text[pos + n]))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Definitions.

namespace {

// A name, possibly "Class::name"; false when none stands at the position or
// "::" is not followed by one.
bool qualified_name(SourceCursor* c, SourceDefinition* out) {
    const int start = c->pos;
    const int n = c->identifier();
    if (n == 0) return false;
    out->cls = nullptr;
    out->cls_len = 0;
    out->name = c->text + start;
    out->name_len = n;
    // With "::" the first identifier becomes the class and the second the name, so "Shape::area"
    // gives class "Shape" and name "area".
    if (c->at(c->pos) == ':' && c->at(c->pos + 1) == ':') {
        c->pos += 2;
        const int at = c->pos;
        const int m = c->identifier();
        if (m == 0) return false;
        out->cls = c->text + start;
        out->cls_len = n;
        out->name = c->text + at;
        out->name_len = m;
    }
    return true;
}

// The name of the function whose header follows `function`.
bool function_header_name(SourceCursor* c, SourceDefinition* out) {
    c->skip_blanks();
    const char open = c->at(c->pos);
    // For "[a, b] = f(x)" everything up to the first ']' on the line is passed over, then '=' must
    // follow before the name.
    if (open == '[' || open == '(') {
        // Outputs in brackets, up to the first closing one on the line.
        const char close = open == '[' ? ']' : ')';
        while (c->pos < c->length && c->at(c->pos) != close && !lex_is_line_end(c->at(c->pos)))
            ++c->pos;
        if (c->at(c->pos) != close) return false;
        ++c->pos;
        c->skip_blanks();
        if (c->at(c->pos) != '=') return false;
        ++c->pos;
        c->skip_blanks();
        return qualified_name(c, out);
    }
    if (!qualified_name(c, out)) return false;
    c->skip_blanks();
    // In "y = f(x)" the '=' after y is not part of "==", so y was an output and the name is read
    // again from f.
    if (c->at(c->pos) == '=' && c->at(c->pos + 1) != '=') {
        // That was the output; the function's name follows.
        ++c->pos;
        c->skip_blanks();
        return qualified_name(c, out);
    }
    return true;
}

int located(EngineContext* ctx, int status, int32_t line) {
    ctx->err_line = line;
    return status;
}

} // namespace

int scan_definition(int64_t length, const char* text, EngineContext* ctx, int64_t* pos,
                    int32_t* line, SourceDefinition* out, bool* is_private, bool* hidden,
                    bool strict) {
    // The cursor works with int positions, so longer texts are refused; the start is clamped to
    // [0, length] and the line to at least 1.
    if (length < 0 || length > INT32_MAX) return ST_TOO_LARGE;
    SourceCursor c{ctx, text, int(length), *pos < 0 ? 0 : int(*pos < length ? *pos : length),
                   *line < 1 ? 1 : *line};
    bool body = false;
    // Resuming passes over the previous header's keyword line, so the same definition is not
    // returned again, and sets body so that under strict the statements after it are accepted.
    if (*pos >= 0) {
        // The previous definition: its header line is passed over.
        lex_skip_blanks(&c.pos, ctx, text, c.length, true, false, &c.line);
        if (c.keyword("function") || c.keyword("define")) {
            c.skip_to_line_end();
            body = true;
        }
    }
    while (c.next_statement()) {
        const int start = c.pos;
        const int32_t start_line = c.line;
        // A `function` keyword with only blanks or a comment after it on its line is not taken as
        // a header.
        if (c.keyword("function") && !c.line_ends_here()) {
            if (!function_header_name(&c, out))
                return located(ctx, ST_BAD_FUNCTION_HEADER, start_line);
            *pos = start;
            *line = start_line;
            return ST_OK;
        }
        c.pos = start;
        if (c.keyword("define") && !c.line_ends_here()) {
            c.skip_blanks();
            const int at = c.pos;
            const int n = c.identifier();
            if (n == 0) return located(ctx, ST_BAD_DEFINITION, start_line);
            *out = SourceDefinition{text + at, n, nullptr, 0};
            *pos = start;
            *line = start_line;
            return ST_OK;
        }
        c.pos = start;
        // Use statements are allowed outside every definition, even under strict, and are skipped
        // as whole statements.
        if (c.keyword("useifexists") || c.keyword("use")) {
            c.skip_statement();
            continue;
        }
        // Include statements must be expanded before scanning, as read_source_text does with an
        // include depth of 0 or more.
        if (c.keyword("includeifexists") || c.keyword("include"))
            return located(ctx, ST_INCLUDE_NOT_PERMITTED, start_line);
        if (c.keyword("_pragma")) {
            c.pragma();
            continue;
        }
        // Each of these lines ends the current definition, so under strict a following statement
        // needs a new header.
        if (c.keyword("private")) {
            *is_private = true;
            body = false;
        } else if (c.keyword("public")) {
            *is_private = false;
            body = false;
        } else if (c.keyword("hideimplementation")) {
            *hidden = true;
            body = false;
        } else if (c.keyword("endfunction")) {
            body = false;
        } else if (strict && !body) {
            return located(ctx, ST_FUNCTION_HEADER_EXPECTED, start_line);
        }
        // The rest of the line is ignored, including further statements on it.
        c.skip_to_line_end();
    }
    *pos = c.pos;
    *line = c.line;
    return ST_END_OF_FILE;
}

// ---------------------------------------------------------------------------
// Include statements.

int scan_include(int64_t length, const char* text, EngineContext* ctx, int64_t* pos, int32_t* line,
                 int64_t* statement_length, bool* if_exists, int64_t* name_start, int* name_len) {
    if (length < 0 || length > INT32_MAX) return ST_TOO_LARGE;
    SourceCursor c{ctx, text, int(length), *pos < 0 ? 0 : int(*pos < length ? *pos : length),
                   *line < 1 ? 1 : *line};
    while (c.next_statement()) {
        const int start = c.pos;
        *line = c.line;
        if (c.keyword("_pragma")) {
            c.pragma();
            continue;
        }
        const bool ifexists = c.keyword("includeifexists");
        if (!ifexists && !c.keyword("include")) {
            c.skip_statement();
            continue;
        }
        // A name alone, then the end of the statement.
        c.skip_blanks();
        const int at = c.pos;
        const int n = c.identifier();
        c.skip_blanks();
        const char after = c.at(c.pos);
        // For "include common;" the name is followed by ';', so the statement ends there and its
        // length, counting the ';', is 15.
        const bool ends = c.line_ends_here() || after == ';' || after == ',';
        if (n == 0 || !ends) {
            ctx->err_line = c.line;
            const int shown = source_statement_excerpt(text, c.length, start);
            char quoted[61];
            std::memcpy(quoted, text + start, size_t(shown));
            quoted[shown] = 0;
            // The message quotes at most 60 bytes of the statement, which fit the 61-byte array
            // with its NUL.
            return err_format(ctx, ST_INCLUDE_SYNTAX, -1, 0, shown, quoted);
        }
        // The separator is counted into the statement, so splice_include replaces it along with
        // the rest.
        if (after == ';' || after == ',') ++c.pos;
        *pos = start;
        *statement_length = c.pos - start;
        *if_exists = ifexists;
        *name_start = at;
        *name_len = n;
        return ST_OK;
    }
    *pos = -1;
    *line = c.line;
    return ST_OK;
}
