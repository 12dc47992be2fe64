// What a name means where an operand is expected, in this order: a named
// argument, a local variable (or a parameter of an anonymous function being
// compiled), a name claimed by a generic-function hook, a user function, an
// index keyword, a builtin record, a core function, a method record, and
// finally a forward reference or an error. Also the calls of functions by
// name that operators compile to, and the output counts that calls get.
//
// User functions are called by name symbol and bound at run time; builtins
// and core functions are resolved here, so the interpreter looks nothing up.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr_pass.h"
#include "engine/compiler/lexer.h"
#include "engine/compiler/literals.h"
#include "engine/core/builtins.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"

namespace {

constexpr int kUnboundedCount = 64; // a builtin limit of 64 or more: any number

int record_max(int limit) {
    return limit >= kUnboundedCount ? -1 : limit;
}

bool record_accepts_inputs(const BuiltinRecord* rec, int n) {
    return n >= rec->min_in && (rec->max_in >= kUnboundedCount || n <= rec->max_in);
}

bool record_accepts_outputs(const BuiltinRecord* rec, int out) {
    return (out == -1 || out >= rec->min_out) &&
           (rec->max_out >= kUnboundedCount || out <= rec->max_out);
}

int core_name_length(const CoreFunctionRecord& r) {
    return int(strnlen(r.name, sizeof r.name));
}

char next_char(const ExprPass* p, int at) {
    return at < p->end ? p->text[at] : 0;
}

// "(" that opens a non-empty argument list at text[at].
bool opens_arguments(const ExprPass* p, int at) {
    return next_char(p, at) == '(' && next_char(p, at + 1) != ')';
}

// Moves past the name and an empty "()" after it.
void skip_name_and_empty_parens(ExprPass* p, int after) {
    p->pos = after;
    if (next_char(p, after) == '(' && next_char(p, after + 1) == ')') p->pos += 2;
}

// A name standing directly in the body of an anonymous function.
bool directly_in_anon(ExprPass* p) {
    return expr_top_kind(p) == EK_ANON;
}

// The output count of a function named without parentheses: as the
// outermost construct, except directly in an anonymous body, whose code is
// discarded: there the callee's own limits choose and nothing is checked.
int bare_name_outputs(ExprPass* p, int min_out, int max_out, bool* checked) {
    *checked = !directly_in_anon(p);
    if (*checked) return expr_output_count(p, min_out, max_out);
    if (min_out > 0) return 1;
    return max_out != 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Variables.

int variable(ExprPass* p, int32_t slot, int n) {
    const int after = p->pos + n;
    const char c = next_char(p, after);
    const char c2 = next_char(p, after + 1);
    const bool chain = c == '(' || c == '{' || (c == '.' && (lex_is_name_start(c2) || c2 == '('));
    const bool target = (p->flags & EXPR_TARGET) != 0;
    if (chain) {
        if (!target && (c == '{' || c == '.')) {
            if (int st = expr_make_list_call(p)) return st;
        }
        const bool set = target && p->height == 0;
        if (int st = expr_emit(p, {set ? OP_PUSHVARREFSET : OP_PUSHVARREFGET, slot})) return st;
        if (set) p->job->target = p->cp - 2;
        if (int st = expr_notify(p, 'V', 0, 1, p->text + p->pos, n)) return st;
        if (!set)
            if (int st = expr_notify(p, 'g', 0, 0)) return st;
        if (int st = expr_push(p, PREC_VARREF, EK_VARREF, slot, set ? 1 : 0)) return st;
    } else {
        int32_t* top = expr_top(p);
        const bool test = top != nullptr && top[EW_KIND] == EK_CORE_CALL &&
                          int(kCoreFunctions[top[EW_OPERAND]].opcode) == OP_ISDEFINED;
        if (int st = expr_emit(p, {test ? OP_ISDEFINED : OP_GETVAR, slot})) return st;
        // The test is the one instruction of isdefined(v): its ')' checks this mark.
        if (test) expr_top(p)[EW_MASK] = int32_t(p->cp);
        if (p->height == 0 && (c == 0 || c == ',' || c == ')' || c == ']'))
            p->job->target = p->cp - 2;
        if (int st = expr_notify_part(p, 'v', 0, 1, p->text + p->pos, n)) return st;
    }
    p->pos = after;
    p->operand_expected = false;
    return ST_OK;
}

// ---------------------------------------------------------------------------
// Named arguments: "name=" in an argument list that takes them.

bool takes_named(ExprPass* p, const int32_t* top) {
    switch (top[EW_KIND]) {
    case EK_USER_CALL:
    case EK_LIST_CALL:
    case EK_LIST_COLLECTOR:
        return true;
    case EK_BUILTIN_CALL:
        return top[EW_MASK] != 0;
    case EK_CORE_CALL:
        return countspec_accepts_named(kCoreFunctions[top[EW_OPERAND]].in);
    default:
        (void)p;
        return false;
    }
}

int refuse_named(ExprPass* p, const int32_t* top) {
    if (top[EW_KIND] == EK_CORE_CALL) {
        const CoreFunctionRecord& r = kCoreFunctions[top[EW_OPERAND]];
        return expr_fail(p, ST_NAMED_ARG_NOT_ACCEPTED, -1, r.name, core_name_length(r));
    }
    const BuiltinRecord* rec = builtin_record_by_index(p->ctx, top[EW_OPERAND]);
    return expr_fail(p, ST_NAMED_ARG_NOT_ACCEPTED, -1, rec ? rec->name : nullptr);
}

// Returns 0 with *done set when the name was a named argument.
int named_argument(ExprPass* p, int n, bool* done) {
    *done = false;
    const int after = p->pos + n;
    if (next_char(p, after) != '=' || next_char(p, after + 1) == '=' || p->height == 0) return 0;
    int32_t* top = expr_top(p);
    if (top[EW_KIND] == EK_BUILTIN_CALL && top[EW_MASK] == 0) {
        // A record that shadows an older one of its name without taking
        // named arguments leaves such calls to the older one.
        const int32_t older =
            expr_older_record(p, builtin_record_by_index(p->ctx, top[EW_OPERAND]), -1, 0);
        if (older >= 0) {
            top[EW_OPERAND] = older;
            top[EW_MASK] = 1;
        }
    }
    if (!takes_named(p, top)) {
        const int32_t kind = top[EW_KIND];
        return kind == EK_BUILTIN_CALL || kind == EK_CORE_CALL ? refuse_named(p, top) : 0;
    }
    int32_t sym;
    if (int st = expr_intern(p, p->text + p->pos, n, &sym)) return st;
    if (int st = expr_emit(p, {OP_PUSHKEY, sym})) return st;
    if (int st = expr_notify(p, 'k', 0, 1, p->text + p->pos, n)) return st;
    ++expr_top(p)[EW_COUNT];
    p->pos = after + 1;
    *done = true;
    return ST_OK;
}

// ---------------------------------------------------------------------------
// Functions.

// A user function (symbol 0: a name in a discarded anonymous body).
int user_function(ExprPass* p, int32_t sym, int n) {
    const int after = p->pos + n;
    if (opens_arguments(p, after)) {
        p->pos = after + 1;
        return expr_push(p, PREC_CALL, EK_USER_CALL, sym);
    }
    skip_name_and_empty_parens(p, after);
    const int out = expr_output_count(p, 0, -1);
    const int64_t at = p->cp;
    if (int st = expr_emit(p, {OP_CALL, sym, 0, out})) return st;
    expr_note_call(p, at, out);
    p->operand_expected = false;
    return expr_notify_call(p, sym, 0, out);
}

// A builtin named without an argument list, called with `nargin` values
// already written (a generic name passes itself).
int bare_builtin(ExprPass* p, const BuiltinRecord* rec, int32_t k, int nargin) {
    if (rec->min_in > nargin) {
        // An older record of the name may take the call (a group's record
        // shadowing a builtin that takes no argument).
        const int32_t older = expr_older_record(p, rec, nargin, -1);
        if (older < 0) return expr_fail(p, ST_WRONG_NARGIN, nargin, rec->name);
        return bare_builtin(p, builtin_record_by_index(p->ctx, older), older, nargin);
    }
    bool checked;
    const int out = bare_name_outputs(p, rec->min_out, record_max(rec->max_out), &checked);
    if (checked && !record_accepts_outputs(rec, out))
        return expr_fail(p, ST_WRONG_NARGOUT, out, rec->name);
    const int64_t at = p->cp;
    if (int st = expr_emit(p, {kFirstBuiltinOpcode + k, nargin, out})) return st;
    expr_note_call(p, at, out);
    p->operand_expected = false;
    return expr_notify_record(p, rec, nargin, out);
}

int builtin_call(ExprPass* p, const BuiltinRecord* rec, int32_t k, int n) {
    const int after = p->pos + n;
    if (opens_arguments(p, after)) {
        p->pos = after + 1;
        return expr_push(p, PREC_CALL, EK_BUILTIN_CALL, k, rec->max_in == 65 ? 1 : 0);
    }
    skip_name_and_empty_parens(p, after);
    return bare_builtin(p, rec, k, 0);
}

int core_call(ExprPass* p, int index, int n) {
    const CoreFunctionRecord& r = kCoreFunctions[index];
    const int after = p->pos + n;
    if (opens_arguments(p, after)) {
        p->pos = after + 1;
        return expr_push(p, PREC_CALL, EK_CORE_CALL, index);
    }
    skip_name_and_empty_parens(p, after);
    if (!countspec_accepts(r.in, 0))
        return expr_fail(p, ST_WRONG_NARGIN, 0, r.name, core_name_length(r));
    bool checked;
    const int out = bare_name_outputs(p, countspec_min(r.out), countspec_max(r.out), &checked);
    if (checked && !countspec_accepts(r.out, out < 0 ? 1 : out))
        return expr_fail(p, ST_WRONG_NARGOUT, out, r.name, core_name_length(r));
    const int64_t at = p->cp;
    if (int st = expr_emit_core(p, r, 0, out)) return st;
    expr_note_call(p, at, out);
    p->operand_expected = false;
    return expr_notify(p, 'c', 0, out, r.name, core_name_length(r));
}

// Offers the name to the generic-function hooks; *done when one claims it.
int generic_name(ExprPass* p, int n, bool* done) {
    *done = false;
    const char* name = p->text + p->pos;
    static const char* const kHooks[] = {"+genericFun0", "+genericFun"};
    for (const char* hook : kHooks) {
        const BuiltinRecord* rec = nullptr;
        int32_t k = 0;
        while ((rec = find_library_record(p->ctx, hook, rec, 0, &k)) != nullptr) {
            if (rec->handler == nullptr) continue;
            if (call_generic_fun_hook(p->ctx, rec, name, n, p->job->library, 0, 0, 0) != 0)
                continue;
            *done = true;
            if (int st = expr_emit_string(p, name, n)) return st;
            const int after = p->pos + n;
            if (hook == kHooks[1] && opens_arguments(p, after)) {
                p->pos = after + 1;
                return expr_push(p, PREC_CALL, EK_BUILTIN_CALL, k, 1, 1);
            }
            skip_name_and_empty_parens(p, after);
            return bare_builtin(p, rec, k, 1);
        }
    }
    return ST_OK;
}

// The builtin record of that name: the first function or constructor in
// registry order, else the last method record; null when none.
const BuiltinRecord* find_builtin(ExprPass* p, const char* name, int32_t* k, bool methods) {
    const BuiltinRecord* rec = nullptr;
    const BuiltinRecord* method = nullptr;
    int32_t index = 0, method_index = 0;
    while ((rec = find_library_record(p->ctx, name, rec, 0, &index)) != nullptr) {
        if (rec->cls >= 1) {
            method = rec;
            method_index = index;
        } else if (!methods) {
            *k = index;
            return rec;
        }
    }
    if (methods && method != nullptr) *k = method_index;
    return methods ? method : nullptr;
}

// A name that nothing knows: a function to be found later, a placeholder in
// a discarded anonymous body, or an error.
int unknown_name(ExprPass* p, int n) {
    const char* name = p->text + p->pos;
    if (p->flags & EXPR_FORWARD_REFS) {
        int32_t sym;
        if (int st = expr_forward_reference(p, name, n, &sym)) return st;
        return user_function(p, sym, n);
    }
    if (expr_inside_anon(p)) return user_function(p, 0, n);
    return expr_fail_name(p, ST_UNKNOWN_FUNCTION, name, n);
}

int index_keyword_of(const char* name, int n) {
    static const struct {
        const char* word;
        int opcode;
    } kKeywords[] = {{"beginning", OP_GETEXPRBEG},
                     {"end", OP_GETEXPREND},
                     {"matrixrow", OP_MATRIXROW},
                     {"matrixcol", OP_MATRIXCOL}};
    for (const auto& k : kKeywords)
        if (int(std::strlen(k.word)) == n && std::memcmp(k.word, name, size_t(n)) == 0)
            return k.opcode;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------

namespace {

int operand_name(ExprPass* p) {
    const char* name = p->text + p->pos;
    int n = 0;
    if (int st = lex_scan_name(p->text, p->end, p->pos, &n)) return expr_fail_name(p, st, name, n);

    bool done = false;
    if (int st = named_argument(p, n, &done); st || done) return st;

    int len = 0;
    int32_t slot = expr_find_variable(p->job->names, p->job->name_count, name, n, &len);
    if (slot < 0 && expr_anon_param_index(p, name, n, true) == -2) slot = -2;
    if (slot != -1) return variable(p, slot, n);

    if (int st = generic_name(p, n, &done); st || done) return st;

    char buf[kName32 + 1];
    std::memcpy(buf, name, size_t(n));
    buf[n] = 0;
    int32_t k = 0;
    const BuiltinRecord* rec = find_builtin(p, buf, &k, false);
    const int core = core_function_find(name, n);
    const int keyword = index_keyword_of(name, n);

    int32_t cls = 0;
    const int32_t fun = find_function(nullptr, name, n, p->ctx, -1, p->job->library, true, &cls);
    // A method that shares its name with a builtin, a core function or an
    // index keyword (end) leaves the name to them: an object reaches the
    // method through the retry of the call or of the index bound, and other
    // values still get the function.
    const bool method = fun >= 0 && cls != 0 && cls != funtab_entry(p->ctx, fun)->name;
    if (fun >= 0 && !(method && (rec != nullptr || core >= 0 || keyword >= 0))) {
        funtab_mark_referenced(p->ctx, fun);
        return user_function(p, funtab_entry(p->ctx, fun)->name, n);
    }

    if (keyword >= 0) return expr_index_keyword(p, keyword, n);

    if (rec != nullptr) return builtin_call(p, rec, k, n);
    if (core >= 0) return core_call(p, core, n);
    if (const BuiltinRecord* method_rec = find_builtin(p, buf, &k, true))
        return builtin_call(p, method_rec, k, n);
    return unknown_name(p, n);
}

} // namespace

// Every error about a name leaves the position on the name.
int expr_operand_name(ExprPass* p) {
    const int start = p->pos;
    const int st = operand_name(p);
    if (st) p->pos = start;
    return st;
}

int expr_forward_reference(ExprPass* p, const char* name, int n, int32_t* sym) {
    if (!expr_symbol_fits(p, n)) return expr_fail(p, ST_CODE_OVERFLOW);
    int32_t index;
    const int st = declare_function(p->ctx, name, n, nullptr, 0, p->job->library, {}, 0, &index);
    expr_clamp_to_symbols(p);
    if (st) return expr_fail_name(p, st, name, n);
    *sym = funtab_entry(p->ctx, index)->name;
    return ST_OK;
}

int expr_find_variable(const char* names, int32_t count, const char* text, int length,
                       int* name_length) {
    int n = 0;
    while (n < length && lex_is_ident(text[n]))
        ++n;
    if (name_length) *name_length = n;
    if (n > kName32) n = kName32;
    if (n == 0 || names == nullptr) return -1;
    for (int32_t i = 0; i < count; ++i) {
        const char* slot = names + int64_t(i) * kName32;
        if (name32_length(slot) == n && std::memcmp(slot, text, size_t(n)) == 0) return i;
    }
    return -1;
}

int32_t expr_older_record(ExprPass* p, const BuiltinRecord* rec, int n, int out) {
    if (rec == nullptr || rec->cls > 0) return -1;
    char name[kName32 + 1];
    name32_copy(name, rec->name);
    const BuiltinRecord* older = rec;
    int32_t k = 0;
    while ((older = find_library_record(p->ctx, name, older, 0, &k)) != nullptr) {
        if (older->cls > 0 || older->handler == nullptr) continue;
        const bool fits =
            n < 0 ? older->max_in == kUnboundedCount + 1
                  : record_accepts_inputs(older, n) && record_accepts_outputs(older, out);
        if (fits) return k;
    }
    return -1;
}

int expr_emit_named_call(ExprPass* p, const char* name, int n) {
    const int len = int(std::strlen(name));
    // Only a function of no class replaces an operator: the methods of a
    // class are reached through the retry of the operator on its objects.
    const int32_t fun =
        find_function(nullptr, name, len, p->ctx, 0, p->job->library, true, nullptr);
    int st = ST_OK;
    if (fun >= 0) {
        funtab_mark_referenced(p->ctx, fun);
        st = expr_emit(p, {OP_CALL, funtab_entry(p->ctx, fun)->name, n, 1});
        return st ? st : expr_notify(p, 'c', n, 1, name, len);
    }
    const BuiltinRecord* rec = nullptr;
    int32_t k = 0;
    while ((rec = find_library_record(p->ctx, name, rec, 0, &k)) != nullptr) {
        if (rec->cls <= 0 && record_accepts_inputs(rec, n) && rec->max_out >= 1) {
            st = expr_emit(p, {kFirstBuiltinOpcode + k, n, 1});
            return st ? st : expr_notify(p, 'c', n, 1, name, len);
        }
    }
    const int core = core_function_find(name, len);
    if (core < 0) return expr_fail(p, ST_UNDEFINED_FUNCTION, -1, name, len);
    const CoreFunctionRecord& r = kCoreFunctions[core];
    if (!countspec_accepts(r.in, n)) return expr_fail(p, ST_WRONG_NARGIN, n, name, len);
    if (!countspec_accepts(r.out, 1)) return expr_fail(p, ST_UNDEFINED_FUNCTION, -1, name, len);
    st = expr_emit_core(p, r, n, 1);
    return st ? st : expr_notify(p, 'c', n, 1, name, len);
}

int expr_emit_core(ExprPass* p, const CoreFunctionRecord& r, int n, int out) {
    if (int st = expr_emit(p, {int(r.opcode)})) return st;
    if (countspec_is_variable(r.in)) {
        if (int st = expr_emit(p, {n})) return st;
    }
    if (countspec_is_variable(r.out)) return expr_emit(p, {out});
    return ST_OK;
}

int expr_emit_operator_call(ExprPass* p, int row, int n) {
    char name[sizeof kOperatorRecords[0].function + 1] = {};
    std::memcpy(name, kOperatorRecords[row].function, sizeof kOperatorRecords[row].function);
    return expr_emit_named_call(p, name, n);
}

bool expr_is_final(ExprPass* p) {
    return p->height == 0 && p->pos >= p->end;
}

int expr_output_count(ExprPass* p, int min_out, int max_out) {
    if (!expr_is_final(p)) return 1;
    if (p->requested >= 1) return p->requested;
    if (min_out > 0) return 1;
    if (!(p->flags & EXPR_STATEMENT)) return 0;
    return max_out != 0 ? -1 : 0;
}

void expr_note_call(ExprPass* p, int64_t at, int outputs) {
    p->call_pos = at;
    p->call_end = p->cp;
    if (expr_is_final(p)) {
        p->final_end = p->cp;
        p->final_count = outputs < 0 ? 1 : outputs;
    }
}

int expr_emit_string(ExprPass* p, const char* bytes, int n, bool notify) {
    const bool wide = p->ctx != nullptr && p->ctx->wide_strings;
    const int64_t at = p->cp;
    // The 8-bit opcode: the literal becomes pushwstring when wide.
    const int st = lex_emit_string(p->code, p->cap, &p->cp, OP_PUSHSTRING, bytes, n, wide);
    if (st) return expr_fail(p, st);
    return notify ? expr_notify_literal(p, at) : ST_OK;
}

namespace {

// Words from the code area's start to the unit, or -1 when the unit lies
// elsewhere (on the data stack, or in a caller's own buffer).
int64_t unit_in_code_area(const ExprPass* p) {
    const EngineContext* ctx = p->ctx;
    const uintptr_t base = reinterpret_cast<uintptr_t>(ctx->code_base);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p->code);
    if (at < base || at >= base + 2 * uintptr_t(ctx->code_units)) return -1;
    return int64_t((at - base) / 2);
}

} // namespace

bool expr_symbol_fits(ExprPass* p, int len) {
    EngineContext* ctx = p->ctx;
    const int64_t unit = unit_in_code_area(p);
    if (unit < 0) return true;
    const int64_t symbol_byte = 2 * int64_t(ctx->code_units) + ctx->sym_bytes - (len + 1);
    return symbol_byte >= 2 * (unit + p->cp);
}

void expr_clamp_to_symbols(ExprPass* p) {
    EngineContext* ctx = p->ctx;
    const int64_t unit = unit_in_code_area(p);
    if (unit < 0) return;
    const int64_t room = (2 * int64_t(ctx->code_units) + ctx->sym_bytes) / 2 - unit;
    if (room < p->cap) p->cap = room < p->cp ? p->cp : room;
}

int expr_intern(ExprPass* p, const char* name, int len, int32_t* sym) {
    if (len > kName32) return expr_fail_name(p, ST_NAME_TOO_LONG, name, len);
    if ((*sym = sym_find(p->ctx, name, len)) != 0) return ST_OK;
    if (!expr_symbol_fits(p, len)) return expr_fail(p, ST_CODE_OVERFLOW);
    const int st = sym_intern(p->ctx, name, len, kName32, sym);
    expr_clamp_to_symbols(p);
    return st ? expr_fail_name(p, st, name, len) : ST_OK;
}

int expr_make_list_call(ExprPass* p, int depth) {
    if (depth >= expr_depth(p)) return ST_OK;
    int32_t* top = expr_entry(p, depth);
    int32_t sym = 0;
    switch (top[EW_KIND]) {
    case EK_USER_CALL:
        sym = top[EW_OPERAND];
        break;
    case EK_CORE_CALL: {
        const CoreFunctionRecord& r = kCoreFunctions[top[EW_OPERAND]];
        // isdefined takes a plain variable only: its ')' refuses the rest.
        if (int(r.opcode) == OP_ISDEFINED) return ST_OK;
        if (int st = expr_intern(p, r.name, core_name_length(r), &sym)) return st;
        break;
    }
    case EK_BUILTIN_CALL: {
        const BuiltinRecord* rec = builtin_record_by_index(p->ctx, top[EW_OPERAND]);
        if (rec == nullptr) return expr_fail(p, ST_ILLEGAL);
        if (int st = expr_intern(p, rec->name, name32_length(rec->name), &sym)) return st;
        break;
    }
    default:
        return ST_OK;
    }
    top = expr_entry(p, depth);
    top[EW_KIND] = EK_LIST_CALL;
    top[EW_OPERAND] = sym;
    top[EW_MASK] = 0;
    return ST_OK;
}
