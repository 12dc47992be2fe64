// A statement-level cursor over a source text, shared by the readers of
// library sources: statements are found between separators and line ends,
// lines are counted as the lexer counts them (LF, CR or CR LF once), and a
// `_pragma line n` statement renumbers the line that follows it, as the
// statement compiler does.
#pragma once

#include <cstdint>

#include "engine/compiler/lexer.h"

struct SourceCursor {
    EngineContext* ctx;
    const char* text;
    int length;
    int pos;
    int32_t line;

    char at(int p) const { return p >= 0 && p < length ? text[p] : 0; }
    bool at_end() const { return pos >= length; }

    // Skips blanks, comments, line ends and separators to the next
    // statement; false at the end of the text.
    bool next_statement();
    // The keyword at the position (moved past it when it matches).
    bool keyword(const char* word) { return lex_match_keyword(length, text, &pos, word); }
    void skip_blanks() {
        while (lex_is_blank(at(pos)))
            ++pos;
    }
    // True when nothing but blanks or a comment is left on the line.
    bool line_ends_here();
    // Moves to the line end that ends the current line (not past it).
    void skip_to_line_end();
    // Moves past the current statement: to a ';' at bracket depth 0 outside
    // strings (consumed) or to the end of its line; a comment ends it and a
    // '...' continuation carries it to the next line.
    void skip_statement();
    // After the word `_pragma`: `line n` sets the line counter; the rest of
    // the line is passed over either way.
    void pragma();
    // The identifier at the position (length 0 when none), moved past.
    int identifier();
};

// The extension list of library texts (NUL-separated, ended by an empty
// one): the context's extension alone.
struct LibraryExtensions {
    char list[kLexMaxName + 2] = {};
    explicit LibraryExtensions(const EngineContext* ctx);
};

// The position and length of the first line of a counted error text: at
// most 60 bytes of the statement at pos, for messages that quote it.
int source_statement_excerpt(const char* text, int length, int pos);
