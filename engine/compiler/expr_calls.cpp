// Chains after an operand and the constructs they close: argument lists of
// calls, indexes with () and {}, fields and dynamic fields, the index
// keywords, function references and anonymous functions.
//
// A variable followed by a chain is reached through a reference entry, so
// that the element is read (or, for an assignment target, written) in place;
// the reference is completed by getvarfromref or setvarfromref when the
// chain ends. The code of an anonymous function's body is compiled only to
// find the variables it captures, then replaced by the instructions that
// build the function at run time from its text.
#include <bit>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr_pass.h"
#include "engine/compiler/lexer.h"
#include "engine/compiler/literals.h"
#include "engine/core/builtins.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"

namespace {

char char_at(const ExprPass* p, int at) {
    return at < p->end ? p->text[at] : 0;
}

// The 16 bits of a lone-colon mask as a code word.
int64_t mask_word(int32_t mask) {
    return int16_t(uint16_t(mask));
}

bool name_follows_dot(const ExprPass* p, int at) {
    return char_at(p, at) == '.' && lex_is_name_start(char_at(p, at + 1));
}

// The ')' that ends the parameter list of an anonymous function starting at
// text[at] (names separated by commas); -1 when the list is malformed.
int params_end(const char* text, int end, int at) {
    int i = at;
    if (i < end && text[i] == ')') return i;
    for (;;) {
        if (i >= end || !lex_is_name_start(text[i])) return -1;
        while (i < end && lex_is_ident(text[i]))
            ++i;
        if (i >= end) return -1;
        if (text[i] == ')') return i;
        if (text[i] != ',') return -1;
        ++i;
    }
}

// True when name is one of the parameters listed at text[at].
bool is_param(const char* text, int end, int at, const char* name, int len) {
    for (int i = at; i < end && text[i] != ')';) {
        int n = 0;
        while (i + n < end && lex_is_ident(text[i + n]))
            ++n;
        if (n == len && std::memcmp(text + i, name, size_t(len)) == 0) return true;
        i += n;
        if (i >= end || text[i] != ',') break;
        ++i;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Calls.

int core_close(ExprPass* p, const int32_t* e, int n) {
    const CoreFunctionRecord& r = kCoreFunctions[e[EW_OPERAND]];
    const int len = int(strnlen(r.name, sizeof r.name));
    if (int(r.opcode) == OP_ISDEFINED) {
        // isdefined(v) was compiled as one instruction when v was read.
        if (n != 1 || e[EW_MASK] == 0 || e[EW_MASK] != p->cp)
            return expr_fail(p, ST_BAD_ISDEFINED_ARG);
        return expr_notify(p, 'c', 1, 1, r.name, len);
    }
    if (int(r.opcode) == OP_ASSERT && p->ctx->discard_assert && p->height == 0) {
        p->cp = p->start;
        p->discarded = true;
        return ST_OK;
    }
    const bool body = expr_top_kind(p) == EK_ANON; // a discarded body: nothing to check
    if (!body && !countspec_accepts(r.in, n)) return expr_fail(p, ST_WRONG_NARGIN, n, r.name, len);
    const int out = body ? 1 : expr_output_count(p, countspec_min(r.out), countspec_max(r.out));
    if (!body && !countspec_accepts(r.out, out < 0 ? 1 : out))
        return expr_fail(p, ST_WRONG_NARGOUT, out, r.name, len);
    const int64_t at = p->cp;
    if (int st = expr_emit_core(p, r, n, out)) return st;
    expr_note_call(p, at, out);
    return expr_notify(p, 'c', n, out, r.name, len);
}

// The method records of one name differ in their classes and counts; a
// call reaches the record of its object's class that takes its counts
// through the retry, so the first of them that takes n inputs stands for
// the call here.
const BuiltinRecord* method_taking(ExprPass* p, const BuiltinRecord* rec, int n, int32_t* k) {
    char name[kName32 + 1];
    name32_copy(name, rec->name);
    int32_t index = 0;
    for (const BuiltinRecord* r = nullptr; (r = find_library_record(p->ctx, name, r, 0, &index));) {
        if (r->cls > 0 && n >= r->min_in && (r->max_in >= 64 || n <= r->max_in)) {
            *k = index;
            return r;
        }
    }
    return rec;
}

int builtin_close(ExprPass* p, const int32_t* e, int n) {
    int32_t k = e[EW_OPERAND];
    const BuiltinRecord* rec = builtin_record_by_index(p->ctx, k);
    if (rec == nullptr) return expr_fail(p, ST_ILLEGAL);
    if (rec->cls > 0) rec = method_taking(p, rec, n, &k);
    const bool body = expr_top_kind(p) == EK_ANON;
    const int max_out = rec->max_out >= 64 ? -1 : rec->max_out;
    const int out = body ? 1 : expr_output_count(p, rec->min_out, max_out);
    const bool fits_in = n >= rec->min_in && (rec->max_in >= 64 || n <= rec->max_in);
    const bool fits_out = (out == -1 || out >= rec->min_out) && (max_out < 0 || out <= max_out);
    const int64_t at = p->cp;
    if (body || (fits_in && fits_out)) {
        if (int st = expr_emit(p, {kFirstBuiltinOpcode + k, n, out})) return st;
        expr_note_call(p, at, out);
        return expr_notify_record(p, rec, n, out);
    }
    // Counts the builtin does not take: an older record of its name may,
    // else a user function of that name.
    if (const int32_t older = expr_older_record(p, rec, n, out); older >= 0) {
        if (int st = expr_emit(p, {kFirstBuiltinOpcode + older, n, out})) return st;
        expr_note_call(p, at, out);
        return expr_notify_record(p, builtin_record_by_index(p->ctx, older), n, out);
    }
    char name[kName32 + 1];
    name32_copy(name, rec->name);
    const int len = int(std::strlen(name));
    int32_t sym;
    if (p->flags & EXPR_FORWARD_REFS) {
        // Only the symbol: a declared entry would shadow the builtin in
        // every later compilation even when no such function exists. The
        // call finds a function file or a later definition by name.
        if (int st = expr_intern(p, name, len, &sym)) return st;
    } else {
        const int32_t fun =
            find_function(nullptr, name, len, p->ctx, -1, p->job->library, true, nullptr);
        if (fun < 0) {
            return fits_in ? expr_fail(p, ST_WRONG_NARGOUT, out, name)
                           : expr_fail(p, ST_WRONG_NARGIN, n, name);
        }
        funtab_mark_referenced(p->ctx, fun);
        sym = funtab_entry(p->ctx, fun)->name;
    }
    if (int st = expr_emit(p, {OP_CALL, sym, n, out})) return st;
    expr_note_call(p, at, out);
    return expr_notify_call(p, sym, n, out);
}

bool names_feval(ExprPass* p, int32_t sym) {
    const char* text;
    int len;
    if (sym == 0 || sym_name(p->ctx, sym, &text, &len) != 0) return true;
    return len == 5 && std::memcmp(text, "feval", 5) == 0;
}

// The arguments of a list call may expand into several values at run time:
// the callee goes on top of them by name.
int list_close(ExprPass* p, const int32_t* e, int n) {
    const int32_t sym = e[EW_OPERAND];
    const int out = expr_top_kind(p) == EK_ANON ? 1 : expr_output_count(p, 0, -1);
    if (names_feval(p, sym)) {
        if (int st = expr_emit(p, {OP_PUSHEMPTYA})) return st;
    } else {
        const char* text;
        int len;
        sym_name(p->ctx, sym, &text, &len);
        if (int st = expr_emit_string(p, text, len)) return st;
    }
    const int64_t at = p->cp;
    if (int st = expr_emit(p, {OP_FEVALFREELISTARGS, n + 1, out})) return st;
    expr_note_call(p, at, out);
    return expr_notify(p, 'c', n + 1, out, "$fevalFreeListArgs", -1);
}

int user_close(ExprPass* p, const int32_t* e, int n) {
    const int out = expr_top_kind(p) == EK_ANON ? 1 : expr_output_count(p, 0, -1);
    const int64_t at = p->cp;
    if (int st = expr_emit(p, {OP_CALL, e[EW_OPERAND], n, out})) return st;
    expr_note_call(p, at, out);
    return expr_notify_call(p, e[EW_OPERAND], n, out);
}

int close_call(ExprPass* p) {
    int32_t e[kEntryWords];
    std::memcpy(e, expr_top(p), sizeof e);
    expr_pop(p);
    ++p->pos;
    p->operand_expected = false;
    const int n = e[EW_COUNT] + 1;
    int st;
    switch (e[EW_KIND]) {
    case EK_CORE_CALL:
        st = core_close(p, e, n);
        break;
    case EK_BUILTIN_CALL:
        st = builtin_close(p, e, n);
        break;
    case EK_LIST_CALL:
        st = list_close(p, e, n);
        break;
    default:
        st = user_close(p, e, n);
        break;
    }
    if (st) --p->pos; // on the ')'
    return st;
}

// ---------------------------------------------------------------------------
// Indexes and fields.

// After an element of a struct array was reached through an index: the
// index of a value is done, an index through a reference is a reference
// again; a call around it may now receive several values.
int element_reached(ExprPass* p) {
    int32_t* e = expr_top(p);
    if (e[EW_OPERAND] == OP_EXTRACTMAT) {
        expr_pop(p);
        return expr_make_list_call(p, 0);
    }
    const bool set = e[EW_OPERAND] == OP_SETVARINDFROMREF;
    e[EW_PREC] = PREC_VARREF;
    e[EW_KIND] = EK_VARREF;
    e[EW_OPERAND] = -1;
    e[EW_MASK] = set ? 1 : 0;
    e[EW_COUNT] = 0;
    e[EW_INDICES] = 0;
    return expr_make_list_call(p, 1);
}

int close_index(ExprPass* p) {
    int32_t* e = expr_top(p);
    const int32_t n = e[EW_COUNT] + 1;
    const int32_t mask = e[EW_MASK];
    const int32_t opcode = e[EW_OPERAND];
    const int after = p->pos + 1;
    p->operand_expected = false;
    if (name_follows_dot(p, after)) {
        int len;
        if (int st = lex_scan_name(p->text, p->end, after + 1, &len))
            return expr_fail_name(p, st, p->text + after + 1, len);
        int32_t sym;
        if (int st = expr_intern(p, p->text + after + 1, len, &sym)) return st;
        if (int st = expr_emit(p, {OP_EXTRACTSTRUCTARRAYEL, n, mask_word(mask), sym})) return st;
        p->pos = after + 1 + len;
        if (int st = element_reached(p)) return st;
        return expr_notify_part(p, 'h', n + 1, 1, p->text + after + 1, len);
    }
    if (char_at(p, after) == '.' && char_at(p, after + 1) == '(') {
        e[EW_KIND] = EK_ELEM_DYN_FIELD;
        e[EW_COUNT] = n;
        p->pos = after + 2;
        p->operand_expected = true;
        return ST_OK;
    }
    expr_pop(p);
    p->pos = after;
    if (opcode == OP_SETVARINDFROMREF) {
        if (int st = expr_emit(p, {opcode, n, mask_word(mask)})) return st;
        return expr_notify_part(p, 'a', n + 1, 1);
    }
    // As for a call: a statement asks for no value (0) or for what the
    // indexed value gives (-1), so that indexing a function value that
    // returns nothing is a call like any other.
    const int out = expr_output_count(p, 0, -1);
    if (int st = expr_emit(p, {opcode, n, mask_word(mask), out})) return st;
    if (expr_is_final(p)) {
        p->final_end = p->cp;
        p->final_count = out < 0 ? 1 : out;
    }
    if (int st = expr_notify_part(p, 'a', n + 1, 1)) return st;
    return expr_notify(p, 'G', 0, 0);
}

int close_element_field(ExprPass* p) {
    const int32_t* e = expr_top(p);
    const int32_t n = e[EW_COUNT];
    if (int st = expr_emit(p, {OP_EXTRACTSTRUCTARRAYELIND, n, mask_word(e[EW_MASK])})) return st;
    ++p->pos;
    p->operand_expected = false;
    if (int st = element_reached(p)) return st;
    return expr_notify_part(p, 'h', n + 2, 1);
}

int open_paren(ExprPass* p) {
    const bool empty = char_at(p, p->pos + 1) == ')';
    const bool value_call = p->height == 0 && p->requested > 1 && !(p->flags & EXPR_TARGET);
    if (empty || value_call) {
        // A function value called: v() is feval(v), and (h)(x) is feval(h, x)
        // when several outputs are wanted.
        if (int st = expr_reduce(p, PREC_VARREF)) return st;
        if (int st = expr_push(p, PREC_CALL, EK_CORE_CALL, core_function_find("feval", 5), 0,
                               empty ? 0 : 1))
            return st;
        ++p->pos;
        p->operand_expected = !empty;
        return ST_OK;
    }
    const int32_t indices = expr_count_indices(p->text + p->pos + 1, p->end - p->pos - 1);
    int32_t* top = expr_top(p);
    if (top != nullptr && top[EW_KIND] == EK_VARREF) {
        top[EW_PREC] = PREC_CALL;
        top[EW_KIND] = EK_INDEX_PAREN;
        top[EW_OPERAND] = top[EW_MASK] ? OP_SETVARINDFROMREF : OP_GETVARINDFROMREF;
        top[EW_MASK] = 0;
        top[EW_COUNT] = 0;
        top[EW_INDICES] = indices;
    } else if (int st = expr_push(p, PREC_CALL, EK_INDEX_PAREN, OP_EXTRACTMAT, 0, 0, indices)) {
        return st;
    }
    ++p->pos;
    p->operand_expected = true;
    return ST_OK;
}

int open_brace(ExprPass* p) {
    if (int st = expr_make_list_call(p)) return st;
    const int32_t indices = expr_count_indices(p->text + p->pos + 1, p->end - p->pos - 1);
    if (int st = expr_push(p, PREC_CALL, EK_INDEX_BRACE, OP_EXTRACTLISTEL, 0, 0, indices))
        return st;
    ++p->pos;
    p->operand_expected = true;
    return ST_OK;
}

int field(ExprPass* p) {
    if (int st = expr_make_list_call(p)) return st;
    if (char_at(p, p->pos + 1) == '(') {
        if (int st = expr_push(p, PREC_CALL, EK_DYN_FIELD, OP_EXTRACTINDFIELD)) return st;
        p->pos += 2;
        p->operand_expected = true;
        return ST_OK;
    }
    const char* name = p->text + p->pos + 1;
    int len;
    if (int st = lex_scan_name(p->text, p->end, p->pos + 1, &len))
        return expr_fail_name(p, st, name, len);
    int32_t sym;
    if (int st = expr_intern(p, name, len, &sym)) return st;
    if (int st = expr_emit(p, {OP_EXTRACTFIELD, sym})) return st;
    p->pos += 1 + len;
    return expr_notify_part(p, 'f', 1, 1, name, len);
}

// ---------------------------------------------------------------------------
// Anonymous functions.

// The call that ends a body passes on all its outputs: builtins, user
// functions, list calls and core functions whose output count is not one.
bool passes_outputs(CodeWord op) {
    if (op >= kFirstBuiltinOpcode || op == OP_CALL || op == OP_FEVALFREELISTARGS) return true;
    if (op < 0) return false;
    const int32_t effect = kOpcodeDescriptors[op].effect;
    return effect != kEffectNone && (effect & 0xf) != 1;
}

// True when an earlier instruction of [from, at) reads the same slot.
bool slot_seen(const CodeWord* code, int64_t from, int64_t at, CodeWord slot) {
    for (int64_t i = from; i < at; i += instruction_length(code + i)) {
        const CodeWord op = code[i];
        if ((op == OP_GETVAR || op == OP_PUSHVARREFGET || op == OP_ISDEFINED) &&
            code[i + 1] == slot)
            return true;
    }
    return false;
}

// Writes the name and value of every variable that the body [from, to)
// reads and that is no parameter; *count receives their number.
int capture_variables(ExprPass* p, int64_t from, int64_t to, int* count) {
    *count = 0;
    for (int64_t i = from; i < to; i += instruction_length(p->code + i)) {
        const CodeWord op = p->code[i];
        if (op != OP_GETVAR && op != OP_PUSHVARREFGET && op != OP_ISDEFINED) continue;
        const CodeWord slot = p->code[i + 1];
        if (slot < 0 || slot >= p->job->name_count || slot_seen(p->code, from, i, slot)) continue;
        const char* name = p->job->names + int64_t(slot) * kName32;
        const int len = name32_length(name);
        if (expr_anon_param_index(p, name, len, true) == -2) continue;
        if (int st = expr_emit_string(p, name, len, false)) return st;
        if (int st = expr_notify(p, 'k', 0, 1, name, len)) return st;
        if (int st = expr_emit(p, {OP_GETVAR, slot})) return st;
        ++*count;
    }
    return ST_OK;
}

} // namespace

int expr_reduce_anon(ExprPass* p, bool body_only_call) {
    const int32_t* e = expr_top(p);
    const int params = e[EW_OPERAND];
    const int64_t body_code = e[EW_MASK];
    const int body_text = params_end(p->text, p->end, params) + 1;
    const int64_t body_end = p->cp;
    const bool pass = body_only_call && p->call_end == body_end && p->call_pos >= body_code &&
                      passes_outputs(p->code[p->call_pos]);

    int values = 1; // the body text
    if (int st = expr_emit_string(p, p->text + body_text, p->pos - body_text, false)) return st;
    for (int i = params; p->text[i] != ')';) {
        int n = 0;
        while (lex_is_ident(p->text[i + n]))
            ++n;
        if (int st = expr_emit_string(p, p->text + i, n, false)) return st;
        if (int st = expr_notify(p, 'k', 0, 1, p->text + i, n)) return st;
        ++values;
        i += n;
        if (p->text[i] == ',') ++i;
    }
    if (int st = expr_notify(p, '!', 0, 0)) return st;
    int captured = 0;
    if (int st = capture_variables(p, body_code, body_end, &captured)) return st;
    if (captured > 0) {
        if (int st = expr_emit(p, {OP_STRUCT, 2 * captured})) return st;
        ++values;
    }
    if (pass) {
        if (int st = expr_emit(p, {OP_PUSHTRUE, 0})) return st;
        if (int st = expr_notify(p, '0', 0, 1, "\1", 1)) return st;
        ++values;
    }
    if (int st = expr_emit(p, {OP_INLINE, values})) return st;
    if (int st = expr_notify(p, 'c', values, 1, "$makeAnonFun", -1)) return st;

    const int64_t built = p->cp - body_end;
    std::memmove(p->code + body_code, p->code + body_end, size_t(built) * sizeof(CodeWord));
    p->cp = body_code + built;
    p->call_pos = p->call_end = p->final_end = -1;
    expr_pop(p);
    return ST_OK;
}

int expr_at_form(ExprPass* p) {
    const char next = char_at(p, p->pos + 1);
    if (next == '/') {
        if (int st = lex_inline_data(p->text, p->end, &p->pos, p->code, p->cap, &p->cp))
            return expr_fail(p, st);
        p->operand_expected = false;
        return ST_OK;
    }
    if (next == '(') {
        const int params = p->pos + 2;
        const int close = params_end(p->text, p->end, params);
        if (close < 0 || close + 1 >= p->end) return expr_fail(p, ST_BAD_ANON_FUNCTION);
        if (int st = expr_push(p, PREC_ANON, EK_ANON, params, int32_t(p->cp))) return st;
        p->pos = close + 1;
        return expr_notify(p, '@', 0, 0);
    }
    if (!lex_is_name_start(next))
        return expr_fail(p, ST_BAD_FUNCTION_REF, next ? static_cast<unsigned char>(next) : -1);
    const char* name = p->text + p->pos + 1;
    int len;
    if (int st = lex_scan_name(p->text, p->end, p->pos + 1, &len))
        return expr_fail_name(p, st, name, len);
    if (int st = expr_emit_string(p, name, len)) return st;
    if (int st = expr_emit(p, {OP_STR2FUNINCONTEXT, p->job->library})) return st;
    p->pos += 1 + len;
    p->operand_expected = false;
    return expr_notify(p, 'c', 1, 1, "$funref", -1);
}

int expr_anon_param_index(ExprPass* p, const char* name, int len, bool all) {
    bool innermost = true;
    for (int d = 0; d < expr_depth(p); ++d) {
        const int32_t* e = expr_entry(p, d);
        if (e[EW_KIND] != EK_ANON) continue;
        const bool skip = innermost && !all;
        innermost = false;
        if (!skip && is_param(p->text, p->end, e[EW_OPERAND], name, len)) return -2;
    }
    return -1;
}

bool expr_inside_anon(ExprPass* p) {
    for (int d = 0; d < expr_depth(p); ++d)
        if (expr_entry(p, d)[EW_KIND] == EK_ANON) return true;
    return false;
}

int expr_reduce_varref(ExprPass* p, const int32_t* e) {
    if (int st = expr_emit(p, {e[EW_MASK] ? OP_SETVARFROMREF : OP_GETVARFROMREF})) return st;
    return e[EW_MASK] ? ST_OK : expr_notify(p, 'G', 0, 0);
}

int expr_after_operand(ExprPass* p) {
    const char c = p->text[p->pos];
    if (c == '(') return open_paren(p);
    if (c == '{') return open_brace(p);
    return field(p);
}

int expr_close_paren(ExprPass* p) {
    const int32_t kind = expr_top_kind(p);
    if (expr_is_call_kind(kind)) return close_call(p);
    switch (kind) {
    case EK_INDEX_PAREN:
        return close_index(p);
    case EK_ELEM_DYN_FIELD:
        return close_element_field(p);
    case EK_DYN_FIELD:
        expr_pop(p);
        ++p->pos;
        p->operand_expected = false;
        if (int st = expr_emit(p, {OP_EXTRACTINDFIELD})) return st;
        return expr_notify_part(p, 'f', 2, 1);
    default:
        return expr_fail(p, ST_UNEXPECTED_RIGHT_PAR);
    }
}

int expr_close_brace_index(ExprPass* p) {
    const int32_t* e = expr_top(p);
    const int32_t n = e[EW_COUNT] + 1;
    if (int st = expr_emit(p, {OP_EXTRACTLISTEL, n, mask_word(e[EW_MASK])})) return st;
    expr_pop(p);
    ++p->pos;
    p->operand_expected = false;
    return expr_notify_part(p, 'l', n + 1, 1);
}

int expr_lone_colon(ExprPass* p) {
    const int32_t kind = expr_top_kind(p);
    const char next = char_at(p, p->pos + 1);
    if ((kind != EK_INDEX_PAREN && kind != EK_INDEX_BRACE) ||
        (next != ',' && next != ')' && next != '}'))
        return expr_fail(p, ST_UNEXPECTED_COLON);
    int32_t* e = expr_top(p);
    if (e[EW_COUNT] >= kMaxLoneColons) return expr_fail(p, ST_INDEX_OUT_OF_RANGE, e[EW_COUNT] + 1);
    e[EW_MASK] |= int32_t(1u << e[EW_COUNT]);
    ++p->pos;
    p->operand_expected = false;
    return expr_notify(p, 'c', 0, 0, "$colon", -1);
}

namespace {

// The keyword's position and index count as two literals, then the keyword.
int notify_index_keyword(ExprPass* p, int opcode, int64_t depth, int64_t count) {
    for (const int64_t value : {depth, count}) {
        const double x = double(value);
        char bytes[8];
        std::memcpy(bytes, &x, sizeof bytes);
        if (int st = expr_notify(p, '8', 0, 1, bytes, 8)) return st;
    }
    const char* name = opcode == OP_GETEXPREND   ? "$end"
                       : opcode == OP_GETEXPRBEG ? "$beginning"
                       : opcode == OP_MATRIXROW  ? "$matrixRow"
                                                 : "$matrixCol";
    return expr_notify(p, 'c', 2, 1, name, -1);
}

} // namespace

int expr_index_keyword(ExprPass* p, int opcode, int n) {
    int64_t below = 0;
    int d = 0;
    for (; d < expr_depth(p); ++d) {
        const int32_t* e = expr_entry(p, d);
        const int32_t kind = e[EW_KIND];
        if (kind == EK_INDEX_PAREN || kind == EK_INDEX_BRACE || kind == EK_VARREF) break;
        if (kind == EK_RANGE) {
            below += e[EW_COUNT] + 1;
        } else if (kind != EK_SHORT_CIRCUIT && kind != EK_CONDITIONAL) {
            below += e[EW_COUNT];
        }
    }
    if (d == expr_depth(p)) {
        const int status = opcode == OP_GETEXPREND   ? ST_MISPLACED_END
                           : opcode == OP_GETEXPRBEG ? ST_MISPLACED_BEGINNING
                           : opcode == OP_MATRIXROW  ? ST_MISPLACED_MATRIXROW
                                                     : ST_MISPLACED_MATRIXCOL;
        return expr_fail(p, status);
    }
    const int32_t* e = expr_entry(p, d);
    const int32_t count = e[EW_COUNT];
    const int32_t indices = e[EW_INDICES];
    const uint32_t done = count >= 32 ? ~0u : (1u << count) - 1;
    const int64_t depth = below + count - std::popcount(uint32_t(e[EW_MASK]) & done);
    if ((opcode == OP_MATRIXROW && count != 0 && indices != 1) ||
        (opcode == OP_MATRIXCOL && count != 1 && indices != 1))
        return expr_fail(p, ST_WRONG_INDEX_KEYWORD);
    if (int st = expr_emit(p, {opcode, depth, count + 1, indices})) return st;
    p->pos += n;
    p->operand_expected = false;
    return notify_index_keyword(p, opcode, depth, count + 1);
}
