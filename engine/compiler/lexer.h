// Statement-level scanning of source text: blanks, comments and continuation
// lines, the gathering of one statement into its normal form, command syntax,
// keywords and the declared-name tables of headers and declarations.
//
// Source text is 8-bit (UTF-8); every class test is on one byte, and bytes of
// 128 or more are never identifier characters. Positions and lengths are byte
// offsets into the caller's text. A line counter passed by address (or null)
// gains one for every line end the scanner consumes: LF, CR, or CR LF once.
//
// Nothing here allocates or keeps state: everything lives in the caller's
// buffers. On failure the position is left where the problem was found and
// what was written so far stays in the caller's buffer, which it discards.
#pragma once

#include <cstdint>

struct EngineContext;

// ---------------------------------------------------------------------------
// Character classes.

inline bool lex_is_blank(char c) {
    return c == ' ' || c == '\t';
}
inline bool lex_is_line_end(char c) {
    return c == '\n' || c == '\r';
}
inline bool lex_is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool lex_is_letter(char c) {
    const unsigned char l = static_cast<unsigned char>(c) | 0x20;
    return l >= 'a' && l <= 'z';
}
inline bool lex_is_name_start(char c) {
    return lex_is_letter(c) || c == '_';
}
inline bool lex_is_ident(char c) {
    return lex_is_letter(c) || lex_is_digit(c) || c == '_';
}

constexpr int kLexMaxName = 32;  // characters of a name
constexpr int kLexMaxDepth = 30; // open brackets in one statement

// ---------------------------------------------------------------------------
// Blanks, comments and continuations.

enum LexSkipResult : int {
    LEX_TEXT = 0,     // nothing separating was skipped and text follows
    LEX_BLANKS = 1,   // blanks or a continuation; text follows on the same logical line
    LEX_LINE_END = 2, // a line end (or, with separators, a ',' or ';'), or the end of the text
};

// Skips blanks and, with `comments`, comments ('%' and '//' to the line end,
// '/* */' not nested); always skips line ends and '...' continuations (the
// rest of the line, then every blank and line end that follows); with
// `separators` also consumes ',' and ';'. Returns a LexSkipResult: once a
// line end was consumed the result stays LEX_LINE_END. A '%' or '//' that
// begins the context's verbatim opening text is not a comment; ctx may be
// null (no verbatim form).
int lex_skip_blanks(int* pos, const EngineContext* ctx, const char* text, int length, bool comments,
                    bool separators, int32_t* lines);

// ---------------------------------------------------------------------------
// Statements.

// Copies the statement at *pos into out (capacity bytes) in normal form: no
// comments, continuations or line ends; no blanks outside strings; element
// separators inside [] made explicit (',' between elements, ';' between
// rows, none before ']'). The position is left on the ',' or ';' at depth 0
// that ends the statement (not consumed), after the line end that ends it,
// or at the end of the text.
//
// With `targets` given, an '=' at depth 0 that belongs to no operator splits
// an assignment: the left part stays at out[0, *left_length), the right part
// starts at the next multiple of 4 bytes (the bytes between are zero) and
// *out_length is the length of the right part alone. *targets receives the
// number of assignment targets ([m, n] = ... gives 2; 0 when there is no
// assignment). Without `targets` there is no split, and *out_length is the
// whole length. left_length may be null; it receives 0 without a split.
//
// Statuses: 150 two operands separated only by blanks outside [], or a line
// end after a blank-separated operator or ',' inside []; 173, 174, 175 a
// closing bracket of the wrong kind or without an opening one; 188 out is
// full (its capacity bounds every byte written, both parts included); 189
// more than 30 open brackets.
int lex_gather_statement(EngineContext* ctx, const char* text, int length, int* pos, char* out,
                         int capacity, int* out_length, int* targets, int* left_length,
                         int32_t* lines);

// Rewrites the command-syntax statement at *pos (`cmd first 'a b'`) as a call
// (`cmd('first','a b')`): arguments are separated by blanks, a quoted argument
// keeps its blanks and escapes, and a '\' or '\'' inside an unquoted argument
// is escaped. A command without arguments stays as it is. The position is
// left as lex_gather_statement leaves it. Statuses: 169 a quoted argument
// without its closing quote; 185 fewer than 6 bytes of out are left before a
// character is read.
int lex_command_to_call(EngineContext* ctx, const char* text, int length, int* pos, char* out,
                        int capacity, int* out_length, int32_t* lines);

// True when the text at *pos starts with `word` (case-sensitive) not followed
// by an identifier character; the position then moves past the word.
bool lex_match_keyword(int length, const char* text, int* pos, const char* word);

// ---------------------------------------------------------------------------
// Declared-name tables: slots of 32 bytes, each a name padded with NUL bytes
// (a name of 32 characters has none); slot i is at table + 32 * i.

enum LexSpecialName : int {
    LEX_PLAIN_NAME = 0,
    LEX_VARARGIN = 1,
    LEX_NAMEDARGIN = 2,
    LEX_VARARGOUT = 3,
};

// Scans the name at *pos and finds it in, or adds it to, the table of *count
// names (at most `maximum`; a maximum below 1 makes the table lookup-only).
// index (or null) receives the name's slot; special (or null) receives the
// LexSpecialName of a newly added name. With `tilde_allowed` a '~' is
// consumed and gives index -1 (an ignored output). On success the position
// moves past the name.
//
// Statuses: 168 no letter or '_' at the position; 187 the table is full; 195
// no table, or a name missing from a lookup-only table; 204 the name is there
// already and `refuse_duplicates` is set (index and position are still set);
// 212 a name longer than 32 characters. For 195 and 212 the position stays on
// the name, for the caller's detailed message.
int lex_declare_name(const char* text, int length, int* pos, char* table, int32_t* count,
                     int32_t maximum, bool refuse_duplicates, bool tilde_allowed, int32_t* index,
                     int32_t* special, EngineContext* ctx);

// ---------------------------------------------------------------------------
// Tokens of gathered expressions.

// The name at text[pos] (a letter or '_', then identifier characters):
// *name_length receives the length of the identifier run. 212 when it is
// longer than 32 characters; 168 when no name starts at pos.
int lex_scan_name(const char* text, int length, int pos, int* name_length);

// The operator-table row whose whole symbol stands at text[pos], rows tried
// in table order: prefix rows where an operand is expected, infix, postfix
// and special rows where an operator is expected. The ';' and ',' rows are
// never matched (those characters are separators). -1 when none matches; the
// caller reports 179 with the character.
int lex_match_operator(const char* text, int length, int pos, bool operand_expected);

// True when the context's verbatim opening text (empty: the form is off)
// stands at text[pos].
bool lex_verbatim_at(const EngineContext* ctx, const char* text, int length, int pos);
