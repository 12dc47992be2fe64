// Templates of a markup style: expansion with numbers and repeated sections,
// the integer expressions inside them, list markers and line wrapping.
// Expressions wrap on overflow; a division by zero or a stack overflow is a
// syntax error (value 1), never a write past the fixed stacks.
#include <cstring>

#include "formats/markup/markup.h"

namespace {

// At most this many operators other than '(' may wait at once; one more makes the expression a
// syntax error.
constexpr int kMaxWait = 16; // operators waiting at a time
// At most this many '(' may be open at once; one more makes the expression a syntax error.
constexpr int kMaxParens = 16;

// Adds through unsigned arithmetic, so overflow wraps modulo 2^32 instead of being undefined:
// INT32_MAX + 1 gives INT32_MIN. The subtraction and product below work the same way.
int32_t wrap_add(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}
int32_t wrap_sub(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a - (uint32_t)b);
}
int32_t wrap_mul(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a * (uint32_t)b);
}

// Gives how strongly an infix operator binds, higher binding tighter. 0 marks a byte that is not
// an operator, which markup_eval_expr rejects where an operator must come. '=' tests equality and
// '!' inequality.
int precedence(char op) {
    switch (op) {
    case '*':
    case '/':
        return 6;
    case '+':
    case '-':
        return 5;
    case '=':
    case '!':
    case '<':
    case '>':
        return 4;
    case '&':
        return 3;
    case '|':
        return 2;
    case '?':
    case ':':
        return 1;
    default:
        return 0;
    }
}

// True when n more bytes fit. put_byte does no check of its own, so every writer calls this first.
bool room(const MarkupOutput* o, int64_t n) {
    return o->len + n <= o->cap;
}

// Counts one byte in len, its markup_char_units in chars and one column, whatever the byte is.
void put_byte(MarkupOutput* o, char c) {
    o->out[o->len++] = c;
    o->chars += markup_char_units((unsigned char)c);
    o->vars->column++;
}

// Reads a one-letter variable. Lowercase letters read the vars or the output: 'p' is the output
// length so far and 'L' is the source line at the vars offset. An uppercase letter asks the
// style's variable_callback and is 0 without one. Any other lowercase letter clears *ok, which is
// a syntax error.
int32_t variable(MarkupOutput* o, char c, bool* ok) {
    MarkupVars* v = o->vars;
    switch (c) {
    case 'l':
        return v->level;
    case 'i':
        return v->item;
    case 's':
        return v->size;
    case 'x':
        return v->x;
    case 'p':
        return (int32_t)o->len;
    case 'o':
        return (int32_t)v->offset;
    case 'L':
        return (int32_t)markup_line_at(o, v->offset);
    default:
        break;
    }
    if (c >= 'A' && c <= 'Z') {
        const MarkupStyle* s = v->style;
        return s && s->variable_callback ? s->variable_callback(c, s->variable_data) : 0;
    }
    *ok = false;
    return 0;
}

// Holds the two stacks of an operator-precedence parse: values keeps operands and results, and ops
// keeps the waiting operators plus a '(' for each open parenthesis. A ':' takes its '?''s slot, so
// a whole conditional uses one waiting place.
struct Eval {
    int32_t values[2 * kMaxWait + 4];
    int32_t nvalues = 0;
    char ops[kMaxWait + kMaxParens];
    int32_t nops = 0;
    int32_t waiting = 0; // operators on ops that are not '('
    int32_t parens = 0;

    // Pops the top operator and applies it to the top values. Callers make sure the top is not
    // '('.
    bool reduce_top() {
        char op = ops[--nops];
        waiting--;
        return markup_apply_op(op, values, &nvalues);
    }
    // Reduces the operators that bind before `op` arrives. '?' and ':'
    // group from the right so that chained conditions select as written.
    bool reduce_for(char op) {
        int p = precedence(op);
        // A '(' stops the reduction, so what it encloses is reduced only by its ')'. The ')' has
        // precedence 0 and so reduces everything above the '('.
        while (nops > 0 && ops[nops - 1] != '(') {
            char top = ops[nops - 1];
            int tp = precedence(top);
            // Other operators group from the left, so equal precedence reduces first. Tracing
            // 1?2:3?4:5, no ':' reduces before the end; then 3?4:5 gives 4 and 1?2:4 gives 2.
            bool go = p == 1 ? (tp > 1 || (op == ':' && top == ':')) : tp >= p;
            if (!go) break;
            if (!reduce_top()) return false;
        }
        return true;
    }
};

// Finds the expression's closing '}' from i; -1 when there is none.
int64_t find_close(const char* t, int64_t i, int64_t n) {
    // The first '}' closes, because braces do not nest inside an expression.
    for (; i < n; i++)
        if (t[i] == '}') return i;
    return -1;
}

// The end of the repeated section at i: the pair of escapes that closes it,
// counting the openers of nested sections. n when the pair is missing.
int64_t find_section_end(const char* t, int64_t i, int64_t n, char esc) {
    // Example with esc '%': in "%%{2}a%%{1}b%%%%", searched from after the first '}', the inner
    // opener raises depth, the first closing pair lowers it, and the second closing pair is
    // returned.
    int depth = 0;
    while (i + 1 < n) {
        if (t[i] == esc && t[i + 1] == esc) {
            // "%%{" opens a nested section only when its count is closed;
            // otherwise it is the closing pair followed by a '{'.
            if (i + 2 < n && t[i + 2] == '{' && find_close(t, i + 3, n) >= 0) {
                depth++;
                i += 3;
                continue;
            }
            if (depth == 0) return i;
            depth--;
            i += 2;
            continue;
        }
        i++;
    }
    return n;
}

bool write_number(MarkupOutput* o, int32_t value) {
    // Twelve bytes cover a sign and the ten digits of any int32_t.
    if (!room(o, 12)) return false;
    char digits[12];
    int n = 0;
    // Takes the magnitude through unsigned negation, so INT32_MIN gives 2147483648 without signed
    // overflow. Digits are gathered lowest first and written in reverse, so -305 comes out as '-',
    // '3', '0', '5'.
    uint32_t u = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (value < 0) put_byte(o, '-');
    while (n)
        put_byte(o, digits[--n]);
    return true;
}

} // namespace

// Replaces the top values with one result. ':' takes condition, then-value and else-value; the
// others take two operands. With depth 5 and ':', values[2..4] become values[2] and depth becomes
// 3. Returns false when too few values remain or the operator cannot apply.
bool markup_apply_op(char op, int32_t* values, int32_t* depth) {
    int need = op == ':' ? 3 : 2;
    if (*depth < need) return false;
    int32_t* v = values + *depth - need;
    int32_t a = v[0], b = v[1], r;
    switch (op) {
    case '*':
        r = wrap_mul(a, b);
        break;
    case '/':
        // Division by zero and INT32_MIN / -1, whose quotient does not fit, are errors. Other
        // quotients truncate toward zero.
        if (b == 0 || (a == INT32_MIN && b == -1)) return false;
        r = a / b;
        break;
    case '+':
        r = wrap_add(a, b);
        break;
    case '-':
        r = wrap_sub(a, b);
        break;
    case '=':
        r = a == b;
        break;
    case '!':
        r = a != b;
        break;
    case '<':
        r = a < b;
        break;
    case '>':
        r = a > b;
        break;
    case '&':
        // '&' and '|' return operand values, not 0 or 1: 2 | 5 gives 2, 0 | 5 gives 5 and 2 & 5
        // gives 5. Both sides are already evaluated before either applies.
        r = a ? b : 0;
        break;
    case '|':
        r = a ? a : b;
        break;
    case ':':
        r = a ? b : v[2];
        break;
    default:
        return false; // a '?' never met its ':'
    }
    v[0] = r;
    *depth -= need - 1;
    return true;
}

// Evaluates an infix integer expression of n bytes and returns its value, or 1 on any syntax
// error. operand switches between expecting a value or '(' and expecting an operator or ')'.
// Spaces are skipped between tokens.
int32_t markup_eval_expr(MarkupOutput* o, const char* t, int64_t n) {
    Eval e;
    bool operand = true; // an operand or '(' comes next
    for (int64_t i = 0; i < n; i++) {
        char c = t[i];
        if (c == ' ') continue;
        if (operand) {
            if (c == '(') {
                if (e.parens == kMaxParens) return 1;
                e.parens++;
                e.ops[e.nops++] = '(';
                continue;
            }
            int32_t value = 0;
            if (c >= '0' && c <= '9') {
                // Digits accumulate in uint32_t and wrap, so 4294967297 reads as 1. The index is
                // left on the last digit for the loop's own increment.
                uint32_t u = 0;
                while (i < n && t[i] >= '0' && t[i] <= '9')
                    u = u * 10 + (uint32_t)(t[i++] - '0');
                i--;
                value = (int32_t)u;
            } else {
                // Only letters can be variables. Any other byte where an operand belongs, such as
                // a leading '-', is a syntax error, so there is no unary minus.
                bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                if (ok) value = variable(o, c, &ok);
                if (!ok) return 1;
            }
            // The value stack holds 36 entries; one more is a syntax error.
            if (e.nvalues == (int32_t)(sizeof e.values / sizeof e.values[0])) return 1;
            e.values[e.nvalues++] = value;
            operand = false;
            continue;
        }
        if (c == ')') {
            // An empty ops stack after the reduction means no '(' was open, so the ')' is
            // unmatched.
            if (!e.reduce_for(')') || e.nops == 0) return 1;
            e.nops--; // the '('
            e.parens--;
            continue;
        }
        if (!precedence(c)) return 1;
        if (!e.reduce_for(c)) return 1;
        if (c == ':') {
            // After stronger operators are reduced, a ':' must find its '?' on top. It replaces
            // the '?', which leaves the waiting count unchanged.
            if (e.nops == 0 || e.ops[e.nops - 1] != '?') return 1;
            e.ops[e.nops - 1] = ':';
        } else {
            if (e.waiting == kMaxWait) return 1;
            e.ops[e.nops++] = c;
            e.waiting++;
        }
        operand = true;
    }
    // An empty expression, one ending in an operator, or one with a '(' still open is an error.
    if (operand || e.parens) return 1;
    // A '?' still waiting here never met its ':' and fails in markup_apply_op.
    while (e.nops)
        if (!e.reduce_top()) return 1;
    // Anything other than exactly one remaining value is an error.
    return e.nvalues == 1 ? e.values[0] : 1;
}

// Writes one marker byte per open list level, up to kMarkupLevels, from the codes in the vars
// lists, and returns the count. out8 is not terminated. Codes -96 and -95 and those below -100
// give '|'; non-negative codes give '#'.
int32_t markup_list_markers(const MarkupOutput* o, char* out8) {
    const MarkupVars* v = o->vars;
    int32_t n = 0;
    for (; n < v->depth && n < kMarkupLevels; n++) {
        int32_t code = v->lists[n];
        out8[n] = code == -100                 ? '*'
                  : code == -99                ? ';'
                  : code == -98 || code == -97 ? ':'
                  : code <= -95                ? '|'
                                               : '#';
    }
    return n;
}

// Counts line ends from line_pos up to offset, clamped to doc_len, and caches both. Each document
// byte is therefore scanned once over calls with growing offsets. A "\r\n" counts once, at its
// '\n', and a lone '\r' counts as well.
int64_t markup_line_at(MarkupOutput* o, int64_t offset) {
    if (offset > o->doc_len) offset = o->doc_len;
    for (int64_t i = o->line_pos; i < offset; i++) {
        char c = o->doc[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= o->doc_len || o->doc[i + 1] != '\n'))) o->line++;
    }
    if (offset > o->line_pos) o->line_pos = offset;
    return o->line;
}

// Expands a template of n bytes (negative means up to a NUL). Taking esc as '%', the forms are
// "%{expr}" numbers, "%%{count}...%%" repeated sections and "%L" list markers; newlines are
// handled too. Returns false only when output room runs out. A null template writes nothing.
bool markup_expand(const char* t, int64_t n, char esc, MarkupOutput* o) {
    if (!t) return true;
    if (n < 0) n = (int64_t)std::strlen(t);
    MarkupVars* v = o->vars;
    for (int64_t i = 0; i < n; i++) {
        char c = t[i];
        // A newline becomes the vars line_end bytes, and the column restarts at the indent.
        if (c == '\n') {
            int64_t le = (int64_t)std::strlen(v->line_end);
            if (!room(o, le + o->indent)) return false;
            for (int64_t k = 0; k < le; k++)
                put_byte(o, v->line_end[k]);
            v->column = o->indent;
            continue;
        }
        if (c == esc && i + 1 < n && t[i + 1] == '{') {
            int64_t close = find_close(t, i + 2, n);
            // An unclosed expression ends the expansion but still reports success.
            if (close < 0) return true;
            if (!write_number(o, markup_eval_expr(o, t + i + 2, close - i - 2))) return false;
            i = close;
            continue;
        }
        if (c == esc && i + 2 < n && t[i + 1] == esc && t[i + 2] == '{') {
            int64_t close = find_close(t, i + 3, n);
            if (close < 0) return true;
            // Counts above 100 are cut to 100, and zero or negative counts skip the section.
            // Example: "%%{2}ab%%" writes abab and resumes past the closing pair.
            int32_t count = markup_eval_expr(o, t + i + 3, close - i - 3);
            if (count > 100) count = 100;
            int64_t end = find_section_end(t, close + 1, n, esc);
            for (int32_t k = 0; k < count; k++)
                if (!markup_expand(t + close + 1, end - close - 1, esc, o)) return false;
            i = end + 1; // past the closing pair (or the end)
            continue;
        }
        if (c == esc && i + 1 < n && t[i + 1] == 'L') {
            if (!room(o, 8)) return false;
            char m[kMarkupLevels];
            int32_t k = markup_list_markers(o, m);
            for (int32_t j = 0; j < k; j++)
                put_byte(o, m[j]);
            i++;
            continue;
        }
        // Any other byte is copied, including an escape that starts none of the forms above.
        if (!room(o, 1)) return false;
        put_byte(o, c);
    }
    return true;
}

// Acts once the column has reached wrap_width: it breaks the current line at its last break point,
// inserting line_end and the indent spaces. When set, wrap_break answers for each byte: 1 replaces
// the byte, 2 breaks after it, and anything else keeps searching. Without it, a space or tab
// answers 1. Returns 1 only when the insertion does not fit.
int markup_wrap(const MarkupStyle* s, MarkupOutput* o) {
    MarkupVars* v = o->vars;
    if (s->wrap_width <= 0 || v->column < s->wrap_width) return 0;
    // Bytes before wrap_checked hold no break: a long line is searched once.
    int64_t low = v->wrap_checked <= o->len ? v->wrap_checked : 0;
    int64_t start = o->len;
    // The search stops at the last '\r' or '\n', so only the current line is broken.
    while (start > low && o->out[start - 1] != '\n' && o->out[start - 1] != '\r')
        start--;
    low = start;
    int64_t at = -1;
    int answer = 0;
    for (int64_t i = o->len - 1; i >= low; i--) {
        if (s->wrap_break) {
            answer = s->wrap_break(o->out, o->len, i, o, s->wrap_break_data);
        } else {
            answer = o->out[i] == ' ' || o->out[i] == '\t' ? 1 : 0;
        }
        if (answer == 1 || answer == 2) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        v->wrap_checked = o->len; // a long word: later calls look only at what follows
        return 0;
    }
    int64_t le = (int64_t)std::strlen(v->line_end);
    // Example with line_end "\n" and indent 2: answer 1 replaces the byte at at with three bytes,
    // growing the output by 2; answer 2 keeps that byte and grows the output by 3.
    int64_t from = answer == 1 ? at : at + 1; // first byte replaced
    int64_t insert = le + o->indent;
    int64_t grow = insert - (answer == 1 ? 1 : 0);
    if (o->len + grow > o->cap) return 1;
    int64_t tail = o->len - (at + 1);
    // The tail after the break moves right first, so the line end and spaces can then be written
    // in front of it.
    std::memmove(o->out + from + insert, o->out + at + 1, (size_t)tail);
    if (answer == 1) o->chars -= markup_char_units((unsigned char)o->out[at]);
    std::memcpy(o->out + from, v->line_end, (size_t)le);
    std::memset(o->out + from + le, ' ', (size_t)o->indent);
    o->len += grow;
    o->chars += insert;
    // The new line holds the indent and the moved tail. Setting wrap_checked past the inserted
    // spaces keeps them from being taken as a break later.
    v->column = o->indent + tail;
    v->wrap_checked = from + insert;
    return 0;
}
