// The parser: tokens become the node tree, with operator precedence, n-ary
// rows, implicit multiplication and function application, groups, scripts,
// delimiters, matrices and the array environment. Every pushed node takes
// the current font and colour; groups give them back when they close.
#include "formats/tex/tex_internal.h"

namespace {

// Returns any nonzero status from expr at once, so success must be zero. The do/while lets it
// stand as one statement after an unbraced if.
#define TRY(expr)                                                                                  \
    do {                                                                                           \
        if (int st_ = (expr)) return st_;                                                          \
    } while (0)

// Header flag: 1 while an operand is awaited (at the start, after an operator or an opening), 0
// right after one was pushed. tex_to_mathml sets the start value 1.
int32_t& operand(TexConverter* c) {
    return c->units[TEX_H_OPERAND];
}
// Header flag: set once a script node has its argument, so that a following ^, _ or ' joins that
// same node. parse clears it before any other token.
int32_t& script_pending(TexConverter* c) {
    return c->units[TEX_H_SCRIPT];
}

bool is_blank(int32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n';
}
bool is_digit(int32_t cp) {
    return cp >= '0' && cp <= '9';
}
bool is_script_node(const int32_t* node) {
    const int32_t cp = tex_first_cp(node);
    return node[TEX_N_SIZE] > 1 && tex_kind(node[TEX_N_KIND]) == TEX_K_STRUCT &&
           (cp == TEX_CP_SUP || cp == TEX_CP_SUB || cp == TEX_CP_SUBSUP);
}
bool is_group(const int32_t* node) {
    return tex_is_node(node, TEX_K_STRUCT, TEX_CP_GROUP) ||
           tex_is_node(node, TEX_K_STRUCT, TEX_CP_ARG_GROUP);
}
// The index of \sqrt[n]: a group that holds "[" after its own code point.
bool is_index_group(const int32_t* node) {
    // open_root_index pushes the index group with two text units, the group code point and '['.
    // This count is what tells it apart.
    return tex_is_node(node, TEX_K_STRUCT, TEX_CP_GROUP) && node[TEX_N_COUNT] == 2;
}
// The first child, or null.
const int32_t* first_child(const int32_t* node) {
    const int32_t h = tex_header_units(node);
    // Children start right after the header; a header that fills the whole node size means no
    // children.
    return h < node[TEX_N_SIZE] ? node + h : nullptr;
}
// A cell counts as empty with no children, or with a single empty node, which is what reduce
// leaves when a cell closes on a missing operand.
bool cell_is_empty(const int32_t* cell) {
    const int32_t n = tex_count_children(cell);
    if (n == 0) return true;
    const int32_t* child = first_child(cell);
    return n == 1 && tex_is_node(child, TEX_K_STRUCT, TEX_CP_EMPTY);
}

int push_empty(TexConverter* c) {
    return tex_push_cp(c, TEX_W_EMPTY, TEX_CP_EMPTY);
}
// Pushes a node and makes the previous operand its first child.
int wrap_top(TexConverter* c, int32_t word, int32_t cp) {
    // The new node goes above the operand. Swapping puts the operand back on top, and popping it
    // into the node below makes it the new node's child, leaving the new node on top.
    TRY(tex_push_cp(c, word, cp));
    TRY(tex_swap(c));
    return tex_pop(c);
}

// Closes open nodes that bind at least as tightly as the level. The n-ary
// bit takes part in the comparison unless the caller masks it out.
int reduce(TexConverter* c, int32_t level, int32_t ignored_bits = 0) {
    // A missing operand, as in "a+" at the end, is filled with an empty node first, so every
    // operator closes with its operands.
    if (tex_depth(c) >= 1 && operand(c)) {
        TRY(push_empty(c));
        TRY(tex_pop(c));
        operand(c) = 0;
    }
    // Each pass closes the top node (precedence d) into the one below it (precedence e). A top of
    // precedence 0 or 3 stays open, and so does anything above a node looser than the level.
    while (tex_depth(c) > 1) {
        const int32_t d = tex_precedence(tex_top(c)[TEX_N_KIND]);
        const int32_t e = tex_precedence(tex_below(c)[TEX_N_KIND] & ~ignored_bits);
        if (d == 0 || d == 3 || e < level) break;
        // At level 5, which closing_delimiter uses, a top of precedence 5 or less stays open, so
        // the parenthesis itself is not closed here.
        if (level == 5 && d <= 5) break;
        // Level 4 meeting another precedence-4 node below gives TEX_MULTIPLE_OVER rather than
        // nesting them.
        if (level == 4 && e == 4) return TEX_MULTIPLE_OVER;
        // A precedence-3 node below, which is the root still waiting for \of, cannot be closed by
        // a looser reduction such as a group end.
        if (e == 3 && level < 3) return TEX_ROOT_WITHOUT_OF;
        TRY(tex_pop(c));
    }
    return TEX_OK;
}

// Called before anything that is itself an operand. When the previous item already is an operand,
// this joins it to the new one by invisible times, or applies a function or large operator to it.
int begin_operand(TexConverter* c) {
    if (operand(c)) return TEX_OK;
    // Invisible times binds tighter than sums, relations and products: an
    // open row of those keeps the new operand (a+bc is a+(b c)).
    TRY(reduce(c, tex_precedence(TEX_W_TIMES & ~TEX_NARY), TEX_NARY));
    int32_t* top = tex_top(c);
    // A script whose base is a function or a large operator, as in \sin^2 x or \sum_i x, becomes
    // the left side of an application.
    if (is_script_node(top) && first_child(top) != nullptr) {
        int32_t* base = top + tex_header_units(top);
        const int32_t kind = base[TEX_N_SIZE] > 1 ? tex_kind(base[TEX_N_KIND]) : -1;
        if (kind == TEX_K_FUNCTION || kind == TEX_K_LARGE) {
            // A function base is rewritten as a plain name node, keeping only its n-ary and limits
            // bits.
            if (kind == TEX_K_FUNCTION)
                base[TEX_N_KIND] = (base[TEX_N_KIND] & (TEX_NARY | TEX_LIMITS)) | TEX_W_NAME;
            TRY(wrap_top(c, TEX_W_APPLY, TEX_CP_APPLY));
            operand(c) = 1;
            return TEX_OK;
        }
    }
    // An application takes one argument: f(x)y multiplies f(x) by y.
    const bool applying =
        tex_is_node(top, TEX_K_INFIX, TEX_CP_APPLY) && tex_count_children(top) < 2;
    // An open product, or an application still missing its argument, takes the new operand
    // directly; otherwise the previous operand is wrapped in a new product.
    if (!tex_is_node(top, TEX_K_INFIX, TEX_CP_TIMES) && !applying)
        TRY(wrap_top(c, TEX_W_TIMES, TEX_CP_TIMES));
    operand(c) = 1;
    return TEX_OK;
}

// Before a delimiter that follows an operand: an identifier is applied to
// it, anything else multiplied.
int join_delimiter(TexConverter* c) {
    // Where an operand is expected, as in a+(b), the delimiter needs no join.
    if (operand(c)) return TEX_OK;
    const bool ident = tex_kind(tex_top(c)[TEX_N_KIND]) == TEX_K_IDENT;
    TRY(ident ? wrap_top(c, TEX_W_APPLY, TEX_CP_APPLY) : wrap_top(c, TEX_W_TIMES, TEX_CP_TIMES));
    operand(c) = 1;
    return TEX_OK;
}

// One argument: a braced one pushes a placeholder (unless its slot exists)
// and leaves the group to the caller; a single token pushes a leaf.
int read_argument(TexConverter* c, bool slot_ready, bool* braced) {
    int32_t t = 0;
    int st = tex_next_token(c, &t);
    // The text ending right after \frac or ^ means a missing argument, not a normal end.
    if (st == TEX_END) return TEX_MISSING_ARGUMENT;
    TRY(st);
    *braced = false;
    // A closing brace cannot start an argument, as in {x^}.
    if (t == '}') return TEX_MISSING_ARGUMENT;
    // A spacing command alone counts as the whole argument.
    if (t >= TEX_CP_FIRST_SPACE && t <= TEX_CP_LAST_SPACE) {
        TRY(tex_push_cp(c, TEX_W_SPACE_BEFORE, t));
        operand(c) = 0;
        return TEX_OK;
    }
    if (tex_is_private(t)) return TEX_INVALID_ARGUMENT;
    // Where dollars delimit the formula, '$' in place of an argument means the argument is
    // missing; otherwise the '$' itself is unexpected.
    if (t == '$')
        return (c->units[TEX_H_FLAGS] & TEX_FLAG_DOLLAR) ? TEX_MISSING_ARGUMENT
                                                         : TEX_UNEXPECTED_DOLLAR;
    if (t == '{') {
        // When slot_ready is set, the caller's node already holds a placeholder for this argument,
        // as when close_group reads the remaining ones.
        if (!slot_ready) TRY(tex_push_placeholder(c));
        operand(c) = 1;
        *braced = true;
        return TEX_OK;
    }
    // A single digit or '.' makes a number leaf and anything else a one-character identifier, so
    // \frac12 gives 1 over 2.
    TRY(tex_push_cp(c, is_digit(t) || t == '.' ? TEX_W_NUMBER : TEX_W_IDENT, t));
    operand(c) = 0;
    return TEX_OK;
}

// An argument group differs from a plain one only in close_group. That function puts the settled
// argument group into its parent's placeholder and then reads the parent's remaining arguments.
int push_arg_group(TexConverter* c) {
    TRY(tex_push_cp(c, TEX_W_GROUP, TEX_CP_ARG_GROUP));
    operand(c) = 1;
    return TEX_OK;
}

// One argument popped into the top node; a braced one opens its group.
int read_one_argument(TexConverter* c) {
    bool braced = false;
    TRY(read_argument(c, false, &braced));
    // The leaf or placeholder becomes the top node's child. The contents of a braced argument then
    // gather in the new group until its '}'.
    TRY(tex_pop(c));
    return braced ? push_arg_group(c) : TEX_OK;
}

// \frac{a}b: the braced first argument pushes a placeholder, one more placeholder is added for b,
// and the group opens. At '}', close_group fills the first slot and then reads b into the second.
int read_two_arguments(TexConverter* c) {
    for (int k = 0; k < 2; ++k) {
        bool braced = false;
        TRY(read_argument(c, false, &braced));
        TRY(tex_pop(c));
        if (braced) {
            for (int rest = k + 1; rest < 2; ++rest) {
                TRY(tex_push_placeholder(c));
                TRY(tex_pop(c));
            }
            return push_arg_group(c);
        }
    }
    // Both arguments were single tokens, so the construct is complete and stands as an operand.
    operand(c) = 0;
    return TEX_OK;
}

// The next token must be "{"; the end of the text gives 2.
int expect_brace(TexConverter* c) {
    int32_t t = 0;
    TRY(tex_next_token(c, &t));
    return t == '{' ? TEX_OK : TEX_MISSING_ARGUMENT;
}

// Raw characters, not tokens, are read up to the first '}'. A name longer than 15 or not known to
// tex_colour_by_name is TEX_UNKNOWN_COLOR.
int read_color(TexConverter* c) {
    TRY(expect_brace(c));
    int32_t name[15];
    int32_t n = 0;
    for (;;) {
        int32_t cp = 0;
        if (!tex_read_raw(c, &cp)) return TEX_UNCLOSED_GROUP;
        if (cp == '}') break;
        if (n == 15) return TEX_UNKNOWN_COLOR;
        name[n++] = cp;
    }
    uint32_t colour = 0;
    if (!tex_colour_by_name(name, n, &colour)) return TEX_UNKNOWN_COLOR;
    // The colour lives in the header until the enclosing group closes and restores the one before.
    c->units[TEX_H_COLOUR] = static_cast<int32_t>(colour);
    return TEX_OK;
}

// Environment names and column specifications: tokens up to "}", at most 31.
int read_braced_name(TexConverter* c, int32_t* name, int32_t* n) {
    int32_t t = 0;
    TRY(tex_next_token(c, &t));
    if (t != '{') return TEX_MISSING_ARGUMENT;
    *n = 0;
    while (*n < 31) {
        int st = tex_next_token(c, &t);
        if (st == TEX_END) return TEX_MISSING_ARGUMENT;
        TRY(st);
        if (t == '}') break;
        // Each token is cut to its low byte, which must be below 0x80.
        if ((t & 0xFF) >= 0x80) return TEX_INVALID_ARGUMENT;
        name[(*n)++] = t & 0xFF;
    }
    return TEX_OK;
}

int read_environment(TexConverter* c) {
    int32_t name[31];
    int32_t n = 0;
    TRY(read_braced_name(c, name, &n));
    const char array[] = "array";
    // Only "array" is accepted, compared letter by letter.
    if (n != 5) return TEX_UNKNOWN_ENVIRONMENT;
    for (int32_t k = 0; k < 5; ++k)
        if (name[k] != array[k]) return TEX_UNKNOWN_ENVIRONMENT;
    return TEX_OK;
}

// Opens what a table's contents fill: an argument group, the first row and its first cell, with an
// operand awaited. \cr, & and the closing '}' or \end later close them.
int push_row_and_cell(TexConverter* c) {
    TRY(tex_push_cp(c, TEX_W_GROUP, TEX_CP_ARG_GROUP));
    TRY(tex_push_cp(c, TEX_W_ROW, TEX_CP_ROW));
    TRY(tex_push_cp(c, TEX_W_CELL, TEX_CP_CELL));
    operand(c) = 1;
    return TEX_OK;
}

// A group's result: none becomes an empty node, one child takes its place.
int settle_group(TexConverter* c) {
    int32_t* top = tex_top(c);
    const int32_t n = tex_count_children(top);
    // An empty group such as {} becomes an empty node in place, by rewriting its kind and code
    // point.
    if (n == 0) {
        top[TEX_N_KIND] = TEX_W_EMPTY;
        top[TEX_N_TEXT] = TEX_CP_EMPTY;
        return TEX_OK;
    }
    // After reduction a group should hold at most one child; more is an internal error.
    return n == 1 ? tex_unwrap(c) : TEX_INTERNAL;
}

// Each group keeps the font and colour in force when it was pushed, so in {\bf x} y the y gets the
// outer font back.
void restore_style(TexConverter* c, const int32_t* group) {
    c->units[TEX_H_FONT] = group[TEX_N_FONT];
    c->units[TEX_H_COLOUR] = group[TEX_N_COLOUR];
}

int close_group(TexConverter* c) {
    // Closes everything open inside the group first, filling a missing operand.
    TRY(reduce(c, 0));
    operand(c) = 0;
    // Only ']' closes an index group, so '}' there is unexpected.
    if (tex_depth(c) == 0 || !is_group(tex_top(c)) || is_index_group(tex_top(c)))
        return TEX_UNEXPECTED_CLOSE;
    const int32_t* group = tex_top(c);
    restore_style(c, group);
    const bool argument = tex_first_cp(group) == TEX_CP_ARG_GROUP;
    // "}" cannot close the group that \left opened.
    if (!argument && tex_depth(c) >= 2 && tex_kind(tex_below(c)[TEX_N_KIND]) == TEX_K_LEFT &&
        tex_count_children(tex_below(c)) < 3)
        return TEX_UNEXPECTED_CLOSE;
    TRY(settle_group(c));
    // A plain group is finished here; an argument group goes on to fill its parent.
    if (!argument || tex_depth(c) < 2) return TEX_OK;
    const int32_t* row = tex_top(c);
    // The row pushed after a final \cr holds one empty cell and is dropped.
    if (tex_kind(tex_below(c)[TEX_N_KIND]) == TEX_K_MATRIX &&
        tex_is_node(row, TEX_K_STRUCT, TEX_CP_ROW) && tex_count_children(row) == 1 &&
        cell_is_empty(first_child(row))) {
        // A final \cr adds no empty row.
        TRY(tex_drop_top(c));
        int32_t* matrix = tex_top(c);
        // Walks the children by their sizes to the last one. A last child of size 1 is the
        // unfilled argument placeholder of a table with no rows, and it is removed.
        if (tex_count_children(matrix) > 0) {
            int32_t off = tex_header_units(matrix);
            int32_t last = off;
            for (; off < matrix[TEX_N_SIZE]; off += matrix[off])
                last = off;
            if (matrix[last] == 1) TRY(tex_drop_last_child(c));
        }
        return TEX_OK;
    }
    // The settled group fills its parent's placeholder.
    TRY(tex_pop_into_slot(c, -1));
    // A braced script argument is complete, so a later ^ or _ may still join it, as in x^{2}_i.
    if (is_script_node(tex_top(c))) script_pending(c) = 1;
    // The parent's other placeholders, such as the second argument of \frac, are read from the
    // text now. A braced one opens its group and brings control back here at its '}'.
    while (tex_find_placeholder(tex_top(c)) >= 0) {
        bool braced = false;
        TRY(read_argument(c, true, &braced));
        if (braced) return push_arg_group(c);
        TRY(tex_pop_into_slot(c, -1));
    }
    return TEX_OK;
}

// A delimiter of \left or \right: "." is an empty node.
int push_side_delimiter(TexConverter* c, int32_t t) {
    // The same delimiter word is used for \right, whose delimiter becomes the third child of the
    // \left node.
    TRY(t == '.' ? push_empty(c) : tex_push_cp(c, TEX_W_LEFT_DELIM, t));
    return tex_pop(c);
}

int read_side_delimiter(TexConverter* c, bool left, int32_t* t) {
    int st = tex_next_token(c, t);
    if (st == TEX_END) return TEX_MISSING_ARGUMENT;
    TRY(st);
    // Escaped braces become plain '{' and '}'. TEX_CP_BACKSLASH is accepted only after \left.
    if (*t == TEX_CP_LBRACE)
        *t = '{';
    else if (*t == TEX_CP_RBRACE)
        *t = '}';
    else if (left && *t == TEX_CP_BACKSLASH)
        *t = '\\';
    if (!tex_is_opening(*t) && !tex_is_closing(*t) && !tex_is_other_delimiter(*t))
        return TEX_INVALID_PAREN;
    return TEX_OK;
}

int left_delimiter(TexConverter* c) {
    int32_t t = 0;
    TRY(read_side_delimiter(c, true, &t));
    // The delimiter is read before the join, so a bad one fails before the tree changes.
    TRY(join_delimiter(c));
    TRY(tex_push(c, TEX_W_LEFT, nullptr, 0));
    TRY(push_side_delimiter(c, t));
    TRY(tex_push_cp(c, TEX_W_GROUP, TEX_CP_GROUP));
    operand(c) = 1;
    return TEX_OK;
}

int right_delimiter(TexConverter* c) {
    int32_t t = 0;
    TRY(read_side_delimiter(c, false, &t));
    TRY(reduce(c, 0));
    // Right after reduction, \right must meet the plain group that \left opened. A brace group
    // still open inside it gives TEX_UNEXPECTED_RIGHT.
    if (tex_depth(c) < 2 || !tex_is_node(tex_top(c), TEX_K_STRUCT, TEX_CP_GROUP) ||
        tex_kind(tex_below(c)[TEX_N_KIND]) != TEX_K_LEFT)
        return TEX_UNEXPECTED_RIGHT;
    restore_style(c, tex_top(c));
    // The body settles into one node and joins the \left node, then the closing delimiter is added
    // as its third child; close_group uses that count of three.
    TRY(settle_group(c));
    TRY(tex_pop(c));
    TRY(push_side_delimiter(c, t));
    operand(c) = 0;
    return TEX_OK;
}

int new_row(TexConverter* c) {
    TRY(reduce(c, 1));
    if (tex_depth(c) < 2 || !tex_is_node(tex_top(c), TEX_K_STRUCT, TEX_CP_ROW) ||
        !tex_is_node(tex_below(c), TEX_K_STRUCT, TEX_CP_ARG_GROUP))
        return TEX_UNEXPECTED_CR;
    // The argument group under the finished row holds nothing; swapping and dropping it leaves the
    // row on top, right above the table node.
    TRY(tex_swap(c));
    TRY(tex_drop_top(c));
    // The first row takes a matrix's argument placeholder; later rows are
    // appended, so that no row walks over the rows before it. The closing
    // group or \end appends the last row.
    const int32_t* first = first_child(tex_below(c));
    TRY(first != nullptr && first[TEX_N_SIZE] == 1 ? tex_pop_into_slot(c, -1) : tex_pop(c));
    return push_row_and_cell(c);
}

int new_cell(TexConverter* c) {
    // Closes the cell's contents and checks that a cell is on top; then the cell goes into its row
    // and a new cell opens.
    TRY(reduce(c, 2));
    if (tex_depth(c) < 2 || !tex_is_node(tex_top(c), TEX_K_STRUCT, TEX_CP_CELL))
        return TEX_UNEXPECTED_AMPERSAND;
    TRY(tex_pop(c));
    TRY(tex_push_cp(c, TEX_W_CELL, TEX_CP_CELL));
    operand(c) = 1;
    return TEX_OK;
}

int begin_environment(TexConverter* c) {
    TRY(read_environment(c));
    // Run after the name check, so \begin{array} after an operand is joined like any other
    // operand.
    TRY(begin_operand(c));
    int32_t alignment[31];
    int32_t n = 0;
    TRY(read_braced_name(c, alignment, &n));
    uint32_t left = 0;
    uint32_t right = 0;
    // Column letters become bit masks by position: 'l' sets a bit in left, 'r' in right, and any
    // other letter neither. For example, {lcr} gives left 1 and right 4.
    for (int32_t k = 0; k < n; ++k) {
        if (alignment[k] == 'l')
            left |= 1u << k;
        else if (alignment[k] == 'r')
            right |= 1u << k;
    }
    // end_environment expects this first text unit still to be 0.
    const int32_t text[3] = {0, int32_t(left), int32_t(right)};
    TRY(tex_push(c, TEX_W_ENVIRONMENT, text, 3));
    return push_row_and_cell(c);
}

int end_environment(TexConverter* c) {
    TRY(read_environment(c));
    TRY(reduce(c, 0));
    // After everything open is closed, the current row's argument group must be on top. It is then
    // replaced by its row, which fills the environment's slot.
    if (tex_depth(c) < 2 || !tex_is_node(tex_top(c), TEX_K_STRUCT, TEX_CP_ARG_GROUP))
        return TEX_UNEXPECTED_END;
    TRY(settle_group(c));
    TRY(tex_pop_into_slot(c, -1));
    const int32_t* env = tex_top(c);
    if (tex_kind(env[TEX_N_KIND]) != TEX_K_ENVIRONMENT) return TEX_UNEXPECTED_END;
    if (tex_first_cp(env) != 0) return TEX_MISMATCHED_END;
    operand(c) = 0;
    return TEX_OK;
}

int scripts_base(TexConverter* c) {
    // A script with nothing before it, at the start or right after '{' as in {}^2, gets an empty
    // base.
    if (tex_depth(c) == 0 || is_group(tex_top(c))) {
        TRY(push_empty(c));
        operand(c) = 0;
    }
    return TEX_OK;
}

int script(TexConverter* c, int32_t t) {
    TRY(scripts_base(c));
    int32_t* top = tex_top(c);
    bool braced = false;
    // A pending script of the other kind becomes a sub-superscript. The same kind twice, as in
    // x^a^b, is an error.
    if (script_pending(c) && is_script_node(top)) {
        const int32_t cp = tex_first_cp(top);
        if (t == '^' && cp != TEX_CP_SUB) return TEX_MULTIPLE_SUPERSCRIPTS;
        if (t == '_' && cp != TEX_CP_SUP) return TEX_MULTIPLE_SUBSCRIPTS;
        top[TEX_N_TEXT] = TEX_CP_SUBSUP;
        TRY(read_argument(c, false, &braced));
        // base, superscript, subscript
        TRY(t == '_' ? tex_pop(c) : tex_pop_into_slot(c, 1));
    } else {
        TRY(wrap_top(c, TEX_W_SCRIPT, t == '^' ? TEX_CP_SUP : TEX_CP_SUB));
        TRY(read_argument(c, false, &braced));
        TRY(tex_pop(c));
    }
    // A braced argument leaves the pending flag to close_group, which sets it again when the group
    // ends.
    if (braced) {
        script_pending(c) = 0;
        return push_arg_group(c);
    }
    script_pending(c) = 1;
    return TEX_OK;
}

int primes(TexConverter* c) {
    TRY(scripts_base(c));
    int32_t* top = tex_top(c);
    // In x_i' the primes become the superscript of the existing subscript node, through a
    // placeholder in slot 1.
    if (script_pending(c) && is_script_node(top)) {
        if (tex_first_cp(top) != TEX_CP_SUB) return TEX_MULTIPLE_SUPERSCRIPTS;
        top[TEX_N_TEXT] = TEX_CP_SUBSUP;
        TRY(tex_push_placeholder(c));
        TRY(tex_pop_into_slot(c, 1));
    } else {
        TRY(wrap_top(c, TEX_W_SCRIPT, TEX_CP_SUP));
    }
    int32_t count = 1;
    // Consecutive apostrophes are counted from the raw text; the first other character is given
    // back by restoring the position.
    for (;;) {
        int32_t* h = c->units;
        const int32_t before = h[TEX_H_POSITION];
        int32_t cp = 0;
        if (!tex_read_raw(c, &cp)) break;
        if (cp != '\'') {
            h[TEX_H_POSITION] = before;
            break;
        }
        ++count;
    }
    static const int32_t kPrimes[] = {0x2032, 0x2033, 0x2034, 0x2057};
    // One to four primes take kPrimes[count - 1]; five or more repeat the first entry count times.
    if (count <= 4) {
        TRY(tex_push_cp(c, TEX_W_IDENT, kPrimes[count - 1]));
    } else {
        TRY(tex_push_cp(c, TEX_W_IDENT, 0x2032));
        for (int32_t k = 1; k < count; ++k)
            TRY(tex_append_cp(c, 0x2032));
    }
    // Primes close the superscript, so no further script may join.
    TRY(tex_pop_into_slot(c, -1));
    operand(c) = 0;
    script_pending(c) = 0;
    return TEX_OK;
}

// The operator word of a code point; 0 when it is no operator.
int32_t operator_word(const TexConverter* c, int32_t cp, bool infix) {
    if (cp >= TEX_CP_FIRST_FUNCTION && cp <= TEX_CP_LAST_FUNCTION) {
        // A function takes limits as tex_takes_limits says, unless the flags turn limits off.
        const bool limits = !(c->units[TEX_H_FLAGS] & TEX_FLAG_NO_LIMITS) && tex_takes_limits(cp);
        return TEX_W_FUNCTION | (limits ? TEX_LIMITS : 0);
    }
    if (cp >= TEX_CP_FIRST_ACCENT && cp <= TEX_CP_LAST_ACCENT) return TEX_W_ACCENT;
    if (int32_t word = tex_operator_row(cp)) return word;
    // Classes 2, 3 and 4 depend on position. After an operand they are infix; where an operand is
    // expected they are prefix, so the minus in -x is prefix.
    switch (tex_symbol_class(cp)) {
    case 1:
        return TEX_W_LARGE | (tex_takes_limits(cp) ? TEX_LIMITS : 0);
    case 2:
    case 4:
        return infix ? TEX_W_BINARY : TEX_W_PREFIX;
    case 3:
        return infix ? TEX_W_ADDITIVE : TEX_W_PREFIX;
    case 5:
        return TEX_W_RELATION;
    case 8:
        return TEX_W_SEPARATOR;
    default:
        return 0;
    }
}

int infix_operator(TexConverter* c, int32_t word, int32_t cp) {
    // An operator where an operand is expected gets an empty left side, as in "=x".
    if (operand(c)) {
        TRY(push_empty(c));
        operand(c) = 0;
    }
    TRY(reduce(c, tex_precedence(word)));
    const int32_t* top = tex_top(c);
    // An n-ary operator with the same word and code point extends the open row instead of nesting,
    // so a+b+c is one row of three.
    const bool continues = (word & TEX_NARY) && top[TEX_N_SIZE] > 1 && top[TEX_N_KIND] == word &&
                           tex_first_cp(top) == cp;
    if (!continues) TRY(wrap_top(c, word, cp));
    operand(c) = 1;
    return TEX_OK;
}

// "\sqrt[": a root whose index runs to the matching "]", as \root does up
// to \of.
int open_root_index(TexConverter* c, bool* indexed) {
    int32_t* h = c->units;
    const int32_t before = h[TEX_H_POSITION];
    int32_t t = 0;
    *indexed = tex_next_token(c, &t) == TEX_OK && t == '[';
    if (!*indexed) {
        h[TEX_H_POSITION] = before;
        return TEX_OK;
    }
    // An empty index, \sqrt[]{x}, is a plain square root.
    const int32_t inside = h[TEX_H_POSITION];
    if (tex_next_token(c, &t) == TEX_OK && t == ']') {
        *indexed = false;
        return TEX_OK;
    }
    h[TEX_H_POSITION] = inside;
    TRY(tex_push_cp(c, TEX_W_ROOT, TEX_CP_ROOT));
    const int32_t group[2] = {TEX_CP_GROUP, '['};
    // The '[' in the group's text marks it for is_index_group and index_open.
    TRY(tex_push(c, TEX_W_GROUP, group, 2));
    operand(c) = 1;
    return TEX_OK;
}

// As in TeX, the first "]" outside braces ends the index of \sqrt[, even
// inside an open parenthesis.
bool index_open(const TexConverter* c) {
    const int32_t* s = tex_stack(c);
    const int32_t* nodes = tex_nodes(c);
    int32_t off = c->units[TEX_H_USED];
    // The stack holds node sizes, so stepping back by each one walks from the top node down. The
    // first node of precedence 3 or less decides.
    for (int32_t k = tex_depth(c) - 1; k >= 0; --k) {
        off -= s[k];
        const int32_t* node = nodes + off;
        if (tex_precedence(node[TEX_N_KIND]) <= 3) return is_index_group(node);
    }
    return false;
}

// "]" closing the index: the index goes into the root, the radicand follows.
int close_root_index(TexConverter* c) {
    TRY(reduce(c, 0));
    if (!is_index_group(tex_top(c))) return TEX_INTERNAL;
    restore_style(c, tex_top(c));
    TRY(settle_group(c));
    TRY(tex_pop(c));
    // The root becomes a root with an index, as \of does for \root, and its radicand is read as
    // one argument, as in \sqrt[3]x.
    tex_top(c)[TEX_N_KIND] = TEX_W_ROOT_OF;
    return read_one_argument(c);
}

int prefix_construct(TexConverter* c, int32_t word, int32_t cp) {
    TRY(begin_operand(c));
    if (word == TEX_W_MATRIX) {
        TRY(tex_push_cp(c, word, cp));
        bool braced = false;
        TRY(read_argument(c, false, &braced));
        // A braced table argument opens rows and cells inside it.
        if (braced) {
            TRY(tex_pop(c));
            return push_row_and_cell(c);
        }
        // A single token is a one-cell table.
        TRY(wrap_top(c, TEX_W_CELL, TEX_CP_CELL));
        TRY(wrap_top(c, TEX_W_ROW, TEX_CP_ROW));
        return tex_pop(c);
    }
    if (word == TEX_W_ACCENT) {
        if (cp == TEX_CP_SQRT) {
            bool indexed = false;
            TRY(open_root_index(c, &indexed));
            // An indexed \sqrt returns with its index group open; the radicand is read when ']'
            // closes it.
            if (indexed) return TEX_OK;
        }
        TRY(tex_push_cp(c, word, cp));
        return read_one_argument(c);
    }
    // A function word carries its name text from tex_function_name, at most 8 units.
    if (tex_kind(word) == TEX_K_FUNCTION) {
        int32_t name[8];
        const int32_t n = tex_function_name(cp, name, 8);
        TRY(tex_push(c, word, name, n));
    } else {
        TRY(tex_push_cp(c, word, cp));
    }
    // The construct now waits for its operand.
    operand(c) = 1;
    return TEX_OK;
}

int opening_delimiter(TexConverter* c, int32_t cp) {
    TRY(join_delimiter(c));
    // The parenthesis node gets the opening delimiter as its first child and stays open for its
    // contents.
    TRY(tex_push(c, TEX_W_PAREN, nullptr, 0));
    TRY(tex_push_cp(c, TEX_W_DELIM, cp));
    TRY(tex_pop(c));
    operand(c) = 1;
    return TEX_OK;
}

// Walking down from the top, a parenthesis group comes before any node of
// precedence 4 or less.
bool paren_open(const TexConverter* c) {
    const int32_t* s = tex_stack(c);
    const int32_t* nodes = tex_nodes(c);
    int32_t off = c->units[TEX_H_USED];
    for (int32_t k = tex_depth(c) - 1; k >= 0; --k) {
        off -= s[k];
        const int32_t p = tex_precedence(nodes[off + TEX_N_KIND]);
        if (p == 5) return true;
        if (p <= 4) return false;
    }
    return false;
}

int closing_delimiter(TexConverter* c, int32_t cp) {
    // ']' ends a \sqrt index before it can close a bracket.
    if (cp == ']' && index_open(c)) return close_root_index(c);
    if (paren_open(c)) TRY(reduce(c, 5));
    if (tex_depth(c) > 0 && tex_kind(tex_top(c)[TEX_N_KIND]) == TEX_K_PAREN) {
        // An empty pair such as () gets an empty content node.
        if (operand(c)) {
            TRY(push_empty(c));
            TRY(tex_pop(c));
        }
        TRY(tex_push_cp(c, TEX_W_DELIM, cp));
        TRY(tex_pop(c));
        // A parenthesis that was a function's argument also closes the application, as in f(x).
        if (tex_depth(c) >= 2 && tex_is_node(tex_below(c), TEX_K_INFIX, TEX_CP_APPLY))
            TRY(tex_pop(c));
    } else {
        // No group open: this delimiter closes one around the previous operand.
        TRY(tex_push(c, TEX_W_PAREN, nullptr, 0));
        TRY(push_empty(c));
        TRY(tex_pop(c));
        if (operand(c)) {
            TRY(push_empty(c));
        } else {
            TRY(tex_swap(c));
        }
        TRY(tex_pop(c));
        TRY(tex_push_cp(c, TEX_W_DELIM, cp));
        TRY(tex_pop(c));
    }
    operand(c) = 0;
    return TEX_OK;
}

int symbol(TexConverter* c, int32_t cp) {
    if (cp == TEX_CP_LBRACE)
        cp = '{';
    else if (cp == TEX_CP_RBRACE)
        cp = '}';
    else if (cp == TEX_CP_BACKSLASH)
        cp = '\\';
    else if (cp == TEX_CP_NOT) {
        // \not takes the next token's negated form from tex_negated; a token without one is
        // TEX_INVALID_NOT.
        int32_t t = 0;
        int st = tex_next_token(c, &t);
        if (st == TEX_END) return TEX_MISSING_ARGUMENT;
        TRY(st);
        cp = tex_negated(t);
        if (cp < 0) return TEX_INVALID_NOT;
    }
    if (tex_is_opening(cp)) return opening_delimiter(c, cp);
    if (tex_is_closing(cp)) return closing_delimiter(c, cp);
    // A relation symbol right after a relation operator extends that operator's text, so adjacent
    // relation symbols form one operator.
    if (operand(c) && tex_depth(c) > 0 && tex_kind(tex_top(c)[TEX_N_KIND]) == TEX_K_RELATION &&
        tex_symbol_class(cp) == 5)
        return tex_append_cp(c, cp);
    if (const int32_t word = operator_word(c, cp, !operand(c))) {
        const int32_t kind = tex_kind(word);
        if (kind == TEX_K_INFIX || kind == TEX_K_RELATION) return infix_operator(c, word, cp);
        return prefix_construct(c, word, cp);
    }
    if (is_digit(cp) || cp == '.') {
        // A digit or '.' right after a number extends it, so 3.14 is one number.
        if (!operand(c) && tex_kind(tex_top(c)[TEX_N_KIND]) == TEX_K_NUMBER)
            return tex_append_cp(c, cp);
        TRY(begin_operand(c));
        TRY(tex_push_cp(c, TEX_W_NUMBER, cp));
        operand(c) = 0;
        return TEX_OK;
    }
    if (cp >= TEX_CP_FIRST_SPACE && cp <= TEX_CP_LAST_SPACE) {
        // Where an operand is expected, a space is a leaf. After an operand it becomes an infix
        // node, made after closing what reduce(c, 17) closes.
        if (operand(c)) return tex_push_cp(c, TEX_W_SPACE_BEFORE, cp);
        TRY(reduce(c, 17));
        TRY(wrap_top(c, TEX_W_SPACE_BETWEEN, cp));
        operand(c) = 1;
        return TEX_OK;
    }
    if (tex_is_private(cp)) return TEX_INVALID_TOKEN;
    TRY(begin_operand(c));
    TRY(tex_push_cp(c, TEX_W_IDENT, cp));
    operand(c) = 0;
    return TEX_OK;
}

int parameter(TexConverter* c) {
    int32_t cp = 0;
    // '#' must be followed directly by a digit in the raw text, as in #1.
    if (!tex_read_raw(c, &cp) || !is_digit(cp)) return TEX_ILLEGAL_PARAMETER;
    TRY(begin_operand(c));
    TRY(tex_push_cp(c, TEX_W_PARAMETER, cp));
    operand(c) = 0;
    return TEX_OK;
}

int hbox(TexConverter* c) {
    TRY(expect_brace(c));
    TRY(begin_operand(c));
    TRY(tex_push(c, TEX_W_TEXT, nullptr, 0));
    // Raw characters up to the first '}' make the text; braces do not nest here.
    for (;;) {
        int32_t cp = 0;
        if (!tex_read_raw(c, &cp)) return TEX_UNCLOSED_GROUP;
        if (cp == '}') break;
        TRY(tex_append_cp(c, cp));
    }
    // MathML drops blanks at either end of a token; TeX keeps them, as in
    // \hbox{if }x. No-break spaces survive.
    int32_t* node = tex_top(c);
    int32_t* text = node + TEX_N_TEXT;
    const int32_t n = node[TEX_N_COUNT];
    // Only the runs at each end change, so \hbox{ a b } keeps its inner space.
    for (int32_t k = 0; k < n && text[k] == ' '; ++k)
        text[k] = 0xA0;
    for (int32_t k = n - 1; k >= 0 && text[k] == ' '; --k)
        text[k] = 0xA0;
    operand(c) = 0;
    return TEX_OK;
}

int limits(TexConverter* c, bool on) {
    if (tex_depth(c) == 0) return TEX_INVALID_LIMITS;
    int32_t* top = tex_top(c);
    const int32_t kind = tex_kind(top[TEX_N_KIND]);
    if (kind != TEX_K_FUNCTION && kind != TEX_K_LARGE) return TEX_INVALID_LIMITS;
    // Sets or clears the limits bit of the node on top, which must be a function or large
    // operator; after a script such as \sum_i the top is the script, and that is rejected.
    top[TEX_N_KIND] = on ? (top[TEX_N_KIND] | TEX_LIMITS) : (top[TEX_N_KIND] & ~TEX_LIMITS);
    return TEX_OK;
}

int of(TexConverter* c) {
    if (tex_depth(c) == 0) return TEX_UNEXPECTED_OF;
    TRY(reduce(c, 3));
    int32_t* top = tex_top(c);
    // The word test rejects a root that already has its index.
    if (!tex_is_node(top, TEX_K_STRUCT, TEX_CP_ROOT) || top[TEX_N_KIND] != TEX_W_ROOT)
        return TEX_UNEXPECTED_OF;
    top[TEX_N_KIND] = TEX_W_ROOT_OF;
    return read_one_argument(c);
}

// "$": true when it closed the formula.
int dollar(TexConverter* c, bool* closed) {
    *closed = false;
    if (!(c->units[TEX_H_FLAGS] & TEX_FLAG_DOLLAR)) return TEX_UNEXPECTED_DOLLAR;
    int32_t* h = c->units;
    const int32_t before = h[TEX_H_POSITION];
    int32_t cp = 0;
    // "$$" counts as one delimiter: a second '$' is consumed, and any other character is put back.
    if (tex_read_raw(c, &cp) && cp != '$') h[TEX_H_POSITION] = before;
    // With nothing parsed yet, the '$' opens the formula.
    if (tex_depth(c) == 0) return TEX_OK;
    // Only blanks may follow the closing dollar.
    while (tex_read_raw(c, &cp))
        if (!is_blank(cp)) return TEX_GARBAGE_AFTER_DOLLAR;
    *closed = true;
    return TEX_OK;
}

int token(TexConverter* c, int32_t t, bool* closed) {
    switch (t) {
    case '{':
        TRY(begin_operand(c));
        return tex_push_cp(c, TEX_W_GROUP, TEX_CP_GROUP);
    case '}':
        return close_group(c);
    case TEX_CP_RM:
        // Font switches only set the header value; later nodes take it, and closing the group
        // restores the old one.
        c->units[TEX_H_FONT] = 1;
        return TEX_OK;
    case TEX_CP_BF:
        c->units[TEX_H_FONT] = 2;
        return TEX_OK;
    case TEX_CP_MIT:
        c->units[TEX_H_FONT] = 3;
        return TEX_OK;
    case TEX_CP_COLOR:
        return read_color(c);
    case TEX_CP_FRAC:
        TRY(begin_operand(c));
        // The fraction is keyed by TEX_CP_OVER and reads both of its arguments right away.
        TRY(tex_push_cp(c, TEX_W_FRAC, TEX_CP_OVER));
        return read_two_arguments(c);
    case TEX_CP_HBOX:
        return hbox(c);
    case TEX_CP_ROOT:
        TRY(begin_operand(c));
        TRY(tex_push_cp(c, TEX_W_ROOT, TEX_CP_ROOT));
        operand(c) = 1;
        return TEX_OK;
    case TEX_CP_OF:
        return of(c);
    case TEX_CP_LIMITS:
        return limits(c, true);
    case TEX_CP_NOLIMITS:
        return limits(c, false);
    case TEX_CP_LEFT:
        return left_delimiter(c);
    case TEX_CP_RIGHT:
        return right_delimiter(c);
    case TEX_CP_CR:
    case TEX_CP_NEWLINE:
        return new_row(c);
    case '&':
        return new_cell(c);
    case TEX_CP_BEGIN:
        return begin_environment(c);
    case TEX_CP_END:
        return end_environment(c);
    case '#':
        return parameter(c);
    case '$':
        return dollar(c, closed);
    case '^':
    case '_':
        return script(c, t);
    case '\'':
        return primes(c);
    default:
        return symbol(c, t);
    }
}

int parse(TexConverter* c) {
    for (;;) {
        int32_t t = 0;
        int st = tex_next_token(c, &t);
        if (st == TEX_END) break;
        TRY(st);
        // Any token other than ^, _ or ' ends the chance to add to a pending script.
        if (t != '^' && t != '_' && t != '\'') script_pending(c) = 0;
        bool closed = false;
        TRY(token(c, t, &closed));
        if (closed) break;
    }
    // At the end the whole tree is closed. No node at all means empty math, and an open group on
    // top means a missing '}'.
    TRY(reduce(c, 0));
    if (tex_depth(c) == 0) return TEX_EMPTY_MATH;
    if (is_group(tex_top(c))) return TEX_UNCLOSED_GROUP;
    return TEX_OK;
}

} // namespace

int tex_to_mathml(TexConverter* conv, int32_t* work, const void* text, int32_t length,
                  TexReadChar read_char, TexEmit emit, void* emit_data, int32_t flags,
                  int32_t units) {
    if (units < kTexMinUnits) return TEX_INIT;
    *conv = TexConverter{work, text, read_char, emit, emit_data, false};
    for (int32_t k = 0; k < kTexHeaderUnits; ++k)
        work[k] = 0;
    // One eighth of the units after the header goes to the stack and the rest to the nodes; 824
    // such units give a stack of 103 and 721 node units.
    const int32_t capacity = (units - kTexHeaderUnits) / 8;
    work[TEX_H_LENGTH] = length;
    work[TEX_H_FLAGS] = flags;
    work[TEX_H_STACK] = kTexHeaderUnits;
    work[TEX_H_STACK_CAPACITY] = capacity;
    work[TEX_H_NODES] = kTexHeaderUnits + capacity;
    work[TEX_H_NODE_CAPACITY] = units - kTexHeaderUnits - capacity;
    // Parsing starts out waiting for an operand.
    work[TEX_H_OPERAND] = 1;
    work[TEX_H_COLOUR] = 0xFF;
    if (int st = parse(conv)) return st;
    // The output count is cleared only after parsing, and then the tree is emitted from
    // tex_open_offset(conv, 0).
    work[TEX_H_OUTPUT] = 0;
    return tex_emit_tree(conv, tex_open_offset(conv, 0));
}
