// s = [s, x] on a local s, x not naming s: the statement reads s through a
// reference (pushvarrefget in the place of getvar, the same two words and
// the same error when s is undefined), and horzcat, finding the reference
// under x and setvar s after it, appends x in the variable's own block
// (engine/core/indexing/self_append.cpp). Every other shape is left as compiled.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/block_gen.h"
#include "engine/compiler/compile_unit.h"
#include "engine/compiler/lexer.h"
#include "engine/core/frames.h"

namespace {

int skip_blanks(const char* t, int p, int n) {
    while (p < n && lex_is_blank(t[p]))
        ++p;
    return p;
}

// '[', the name alone as the first element, a comma or blanks and the start
// of an element that cannot extend the name (a name, a number, a string or
// a bracket), and a final ']'; the rest never names the variable. Elements
// such as s' or s (1) after blanks are left alone: only the code then
// tells them apart.
bool row_of_name_and_one(const char* t, int n, const char* name, int len) {
    while (n > 0 && (lex_is_blank(t[n - 1]) || lex_is_line_end(t[n - 1])))
        --n;
    int p = skip_blanks(t, 0, n);
    if (p >= n || t[p] != '[' || t[n - 1] != ']') return false;
    p = skip_blanks(t, p + 1, n);
    if (p + len > n || std::memcmp(t + p, name, size_t(len)) != 0) return false;
    p += len;
    const int q = skip_blanks(t, p, n);
    if (q >= n) return false;
    const char c = t[q];
    const bool separated = c == ',' || (q > p && (lex_is_ident(c) || c == '\'' || c == '['));
    if (!separated) return false;
    for (int k = q; k + len <= n; ++k) {
        if (std::memcmp(t + k, name, size_t(len)) != 0) continue;
        const bool starts = k == 0 || !lex_is_ident(t[k - 1]);
        const bool ends = k + len >= n || !lex_is_ident(t[k + len]);
        if (starts && ends) return false;
    }
    return true;
}

// An input of the function: reading it undefined names the missing input,
// which a reference does not.
bool slot_is_input(const BlockGen* g, int slot) {
    if (g->mode < 0 && g->mode != COMPILE_INLINE) return false;
    const auto* h = reinterpret_cast<const FunctionBlockHeader*>(g->code);
    for (int j = 0; j < h->inputs; ++j)
        if (function_input_slots(h)[j] == slot) return true;
    return false;
}

} // namespace

void gen_self_append(BlockGen* g, const StatementView& r, int64_t start) {
    const int len = r.left_length;
    if (len <= 0 || len > kLexMaxName || !lex_is_name_start(r.left[0])) return;
    for (int k = 1; k < len; ++k)
        if (!lex_is_ident(r.left[k])) return;
    int n = 0;
    const int slot = expr_find_variable(g->names, g->name_count, r.left, len, &n);
    if (slot < 0 || n != len) return;
    if (g->pos - start < 4 || g->code[start] != OP_GETVAR || g->code[start + 1] != slot) return;
    const int64_t last = gen_last_instruction(g, start);
    if (last <= start || last + 2 != g->pos || g->code[last] != OP_HORZCAT ||
        g->code[last + 1] != 2)
        return;
    if (!row_of_name_and_one(r.text, r.text_length, r.left, len) || slot_is_input(g, slot)) return;
    g->code[start] = OP_PUSHVARREFGET;
}
