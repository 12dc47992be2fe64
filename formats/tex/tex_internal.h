// What the converter's files share: the node layout and its operations on
// the open-node stack, the vocabulary lookups and the token reader.
#pragma once

#include <cstdint>

#include "formats/tex/tex.h"

// A node: size (units, children included), kind word, font, colour, n, the
// n code points, then the children. A node of size 1 is a placeholder.
enum TexNodeField : int32_t {
    TEX_N_SIZE = 0,
    TEX_N_KIND = 1,
    TEX_N_FONT = 2,
    TEX_N_COLOUR = 3,
    TEX_N_COUNT = 4,
    TEX_N_TEXT = 5,
};

// Kind words.
enum : int32_t {
    TEX_KIND_MASK = 0x1F,
    TEX_NARY = 0x1000,
    TEX_LIMITS = 0x2000,
    TEX_W_OVER = 0x80,
    TEX_W_FRAC = 0x200,
    TEX_W_BINARY = 0x11A0,
    TEX_W_ADDITIVE = 0x1140,
    TEX_W_SEPARATOR = 0x10E0,
    TEX_W_TIMES = 0x11E0,
    TEX_W_APPLY = 0x220,
    TEX_W_RELATION = 0x1101,
    TEX_W_ACCENT = 0x202,
    TEX_W_LARGE = 0x123,
    TEX_W_PREFIX = 0x184,
    TEX_W_FUNCTION = 0x1C5,
    TEX_W_NAME = 0x1C6,
    TEX_W_PAREN = 0xA7,
    TEX_W_DELIM = 0x228,
    TEX_W_LEFT = 0xA9,
    TEX_W_LEFT_DELIM = 0x22A,
    TEX_W_MATRIX = 0x20B,
    TEX_W_IDENT = 0x22C,
    TEX_W_NUMBER = 0x22D,
    TEX_W_TEXT = 0x22E,
    TEX_W_SPACE_BETWEEN = 0xCF,
    TEX_W_SPACE_BEFORE = 0xD0,
    TEX_W_ENVIRONMENT = 0x31,
    TEX_W_PARAMETER = 0x232,
    TEX_W_EMPTY = 0x233,
    TEX_W_GROUP = 0x13,
    TEX_W_ROW = 0x33,
    TEX_W_CELL = 0x53,
    TEX_W_SCRIPT = 0x233,
    TEX_W_ROOT = 0x73,
    TEX_W_ROOT_OF = 0x213,
};

enum TexNodeKind : int32_t {
    TEX_K_INFIX = 0,
    TEX_K_RELATION = 1,
    TEX_K_ACCENT = 2,
    TEX_K_LARGE = 3,
    TEX_K_PREFIX = 4,
    TEX_K_FUNCTION = 5,
    TEX_K_NAME = 6,
    TEX_K_PAREN = 7,
    TEX_K_DELIM = 8,
    TEX_K_LEFT = 9,
    TEX_K_LEFT_DELIM = 10,
    TEX_K_MATRIX = 11,
    TEX_K_IDENT = 12,
    TEX_K_NUMBER = 13,
    TEX_K_TEXT = 14,
    TEX_K_SPACE_BETWEEN = 15,
    TEX_K_SPACE_BEFORE = 16,
    TEX_K_ENVIRONMENT = 17,
    TEX_K_PARAMETER = 18,
    TEX_K_STRUCT = 19,
};

// Private code points.
enum : int32_t {
    TEX_CP_ATOP = 0xE000,
    TEX_CP_BF = 0xE001,
    TEX_CP_BMATRIX = 0xE002,
    TEX_CP_BMATRIX2 = 0xE003,
    TEX_CP_COLOR = 0xE004,
    TEX_CP_CR = 0xE005,
    TEX_CP_FRAC = 0xE006,
    TEX_CP_HBOX = 0xE007,
    TEX_CP_LEFT = 0xE008,
    TEX_CP_MATRIX = 0xE009,
    TEX_CP_MIT = 0xE00A,
    TEX_CP_NOT = 0xE00B,
    TEX_CP_OF = 0xE00C,
    TEX_CP_OVER = 0xE00D,
    TEX_CP_PMATRIX = 0xE00E,
    TEX_CP_RIGHT = 0xE00F,
    TEX_CP_RM = 0xE010,
    TEX_CP_ROOT = 0xE011,
    TEX_CP_VMATRIX = 0xE014,
    TEX_CP_VMATRIX2 = 0xE015,
    TEX_CP_LIMITS = 0xE016,
    TEX_CP_NOLIMITS = 0xE017,
    TEX_CP_LBRACE = 0xE018,
    TEX_CP_RBRACE = 0xE019,
    TEX_CP_BACKSLASH = 0xE01A,
    TEX_CP_NEWLINE = 0xE01B,
    TEX_CP_FIRST_FUNCTION = 0xE01C,
    TEX_CP_LAST_FUNCTION = 0xE03D,
    TEX_CP_FIRST_ACCENT = 0xE03E,
    TEX_CP_SQRT = 0xE049,
    TEX_CP_LAST_ACCENT = 0xE04E,
    TEX_CP_BEGIN = 0xE04F,
    TEX_CP_END = 0xE050,
    TEX_CP_EMPTY = 0xE051,
    TEX_CP_GROUP = 0xE052,
    TEX_CP_ARG_GROUP = 0xE053,
    TEX_CP_TIMES = 0xE054,
    TEX_CP_APPLY = 0xE055,
    TEX_CP_ROW = 0xE056,
    TEX_CP_CELL = 0xE057,
    TEX_CP_SUP = 0xE058,
    TEX_CP_SUB = 0xE059,
    TEX_CP_SUBSUP = 0xE05A,
    TEX_CP_OVER_SCRIPT = 0xE05C,
    TEX_CP_UNDER = 0xE05D,
    TEX_CP_UNDEROVER = 0xE05E,
    TEX_CP_FIRST_SPACE = 0xE05F,
    TEX_CP_LAST_SPACE = 0xE065,
    TEX_CP_PRIVATE_FIRST = 0xE000,
    TEX_CP_PRIVATE_LAST = 0xF8FF,
};

inline int32_t tex_kind(int32_t word) {
    return word & TEX_KIND_MASK;
}
// Precedence with the two flag bits: bits 5-13 as one number.
inline int32_t tex_precedence(int32_t word) {
    return (word >> 5) & 0x1FF;
}
inline bool tex_is_private(int32_t cp) {
    return cp >= TEX_CP_PRIVATE_FIRST && cp <= TEX_CP_PRIVATE_LAST;
}

// The node area, the stack and their counts.
inline int32_t* tex_nodes(const TexConverter* c) {
    return c->units + c->units[TEX_H_NODES];
}
inline int32_t* tex_stack(const TexConverter* c) {
    return c->units + c->units[TEX_H_STACK];
}
inline int32_t tex_depth(const TexConverter* c) {
    return c->units[TEX_H_DEPTH];
}
// Offset in the node area of the open node `from_top` levels below the top.
int32_t tex_open_offset(const TexConverter* c, int32_t from_top);
inline int32_t* tex_top(const TexConverter* c) {
    return tex_nodes(c) + tex_open_offset(c, 0);
}
inline int32_t* tex_below(const TexConverter* c) {
    return tex_nodes(c) + tex_open_offset(c, 1);
}
// The node's first code point, or -1 without text.
inline int32_t tex_first_cp(const int32_t* node) {
    return node[TEX_N_SIZE] > 1 && node[TEX_N_COUNT] > 0 ? node[TEX_N_TEXT] : -1;
}
inline bool tex_is_node(const int32_t* node, int32_t kind, int32_t cp) {
    return node[TEX_N_SIZE] > 1 && tex_kind(node[TEX_N_KIND]) == kind && tex_first_cp(node) == cp;
}
inline int32_t tex_header_units(const int32_t* node) {
    return node[TEX_N_SIZE] > 1 ? TEX_N_TEXT + node[TEX_N_COUNT] : 1;
}

// Node operations on the open-node stack (7 when the stack or the node area
// is full, 34 when the stack does not hold the nodes they need).
int tex_push(TexConverter* c, int32_t word, const int32_t* cps, int32_t n);
int tex_push_cp(TexConverter* c, int32_t word, int32_t cp);
int tex_push_placeholder(TexConverter* c);
int tex_pop(TexConverter* c);
int tex_swap(TexConverter* c);
// Closes the top node into child slot k of the node below; k < 0: into its
// first placeholder (replacing it), last when it has none.
int tex_pop_into_slot(TexConverter* c, int32_t k);
int tex_append_cp(TexConverter* c, int32_t cp);
int tex_unwrap(TexConverter* c);
int tex_drop_top(TexConverter* c);
int tex_drop_last_child(TexConverter* c);
int32_t tex_count_children(const int32_t* node);
// Offset (from the node's start) of the first placeholder child, or -1.
int32_t tex_find_placeholder(const int32_t* node);

// Vocabulary.
int32_t tex_lookup_name(const int32_t* name, int32_t n); // -1 when unknown
int32_t tex_symbol_class(int32_t cp);                    // -1 when not a symbol
int32_t tex_negated(int32_t cp);                         // -1 without a pair
bool tex_takes_limits(int32_t cp);
bool tex_is_opening(int32_t cp);
bool tex_is_closing(int32_t cp);
bool tex_is_other_delimiter(int32_t cp);
bool tex_colour_by_name(const int32_t* name, int32_t n, uint32_t* colour);
int32_t tex_operator_row(int32_t cp); // the operator-word row's word, or 0
// The written name of a named function ("sin", "lim inf"); its length.
int32_t tex_function_name(int32_t cp, int32_t* out, int32_t room);

// Walks the tree from the node at node_off and reports it to the emit
// callback; the output follows the used node area.
int tex_emit_tree(TexConverter* c, int32_t node_off);

// Template writing: a row's writer expands "%" letters other than c and f.
using TexWriter = int (*)(char letter, const int32_t* cps, int32_t n, int32_t font,
                          bool same_colour, uint32_t colour, int32_t* out, int32_t room,
                          int32_t* count);
int tex_write_template(const char* text, const int32_t* cps, int32_t n, int32_t font,
                       bool same_colour, uint32_t colour, TexWriter writer, int32_t* out,
                       int32_t* count, int32_t room);
int tex_write_escaped(const int32_t* cps, int32_t n, int32_t* out, int32_t* count, int32_t room);
int tex_write_array(char letter, const int32_t* cps, int32_t n, int32_t font, bool same_colour,
                    uint32_t colour, int32_t* out, int32_t room, int32_t* count);

// Reads one code point as it is; false at the end of the text.
bool tex_read_raw(TexConverter* c, int32_t* cp);
int tex_next_token(TexConverter* c, int32_t* token);
