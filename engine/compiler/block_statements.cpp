// Expression statements and their stores and display, global and
// persistent declarations, units that are one expression, and the
// expression compiler as the block generator calls it.
//
// A statement whose value is dropped is removed only when it does nothing
// but push literals or compute on real scalar literals: reading a variable,
// indexing, a field, or an operator on other values can fail or call an
// object's method, and those effects stay.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/block_gen.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/engine.h"

namespace {

// True only when the generator stores results in ans and the first local name is "ans", so slot 0
// is ans; the name_count check keeps names from being read when there are none.
bool ans_is_local_0(const BlockGen* g) {
    return g->ans && g->name_count > 0 && name32_equal(g->names, "ans");
}

// The opcode ranges below hold only while opcodes.def keeps those push opcodes numbered next to
// each other.
bool is_literal_push(const CodeWord* c) {
    const int op = c[0];
    if (op == OP_NOP || (op >= OP_PUSH0 && op <= OP_PUSHGOLDENRATIO) || op == OP_NULL) return true;
    // Literal constructors without arguments.
    if ((op >= OP_PUSHINF && op <= OP_EPS) || op == OP_PUSHTRUE || op == OP_PUSHFALSE)
        return c[1] == 0;
    // Every opcode from pushrealint through pushkey counts as a literal push, whatever its inline
    // operand words.
    return op >= OP_PUSHREALINT && op <= OP_PUSHKEY;
}

// Real double scalars, on which the operators below neither fail nor call
// anything.
bool is_real_scalar_literal(const CodeWord* c) {
    const int op = c[0];
    if (op == OP_NOP || op == OP_PUSH0 || op == OP_PUSH1 || op == OP_PUSHPI ||
        op == OP_PUSHGOLDENRATIO || op == OP_PUSHREALINT || op == OP_PUSHREAL)
        return true;
    // The constructors from inf through eps count only with a zero operand word; a nonzero one
    // makes them fail this test.
    return op >= OP_PUSHINF && op <= OP_EPS && c[1] == 0;
}

// Unary plus and minus, arithmetic, the two powers and the comparisons, picked by opcode range as
// in is_literal_push.
bool is_scalar_operator(int op) {
    return (op >= OP_UPLUS && op <= OP_UMINUS) || (op >= OP_PLUS && op <= OP_LDIVIDE) ||
           op == OP_MPOWER || op == OP_POWER || (op >= OP_EQ && op <= OP_NE) ||
           (op >= OP_LT && op <= OP_GE);
}

// True when the code only pushes literals, or computes with operators on
// real scalar literals.
bool code_is_inert(const CodeWord* code, int64_t count) {
    // Both flags start true, so empty code (count 0) counts as inert. Example: pushreal, pushreal,
    // plus clears literals at plus but keeps arithmetic, so it is inert; a getvar clears both.
    bool literals = true, arithmetic = true;
    for (int64_t i = 0; i < count;) {
        // A zero length means the instruction runs past the end of the code or is no opcode; such
        // code is never dropped.
        const int64_t n = instruction_length_within(code + i, count - i);
        if (n <= 0) return false;
        literals = literals && is_literal_push(code + i);
        arithmetic =
            arithmetic && (is_real_scalar_literal(code + i) || is_scalar_operator(code[i]));
        i += n;
    }
    // The flags are kept apart: a literal push outside the real scalars followed by an operator
    // fails both tests.
    return literals || arithmetic;
}

// The targets of an assignment, first to last, each taking the value on
// top: '~' drops it, a variable is set, a reference chain stores through
// its last step.
int store_targets(BlockGen* g, const StatementView& r, bool shown) {
    const char* left = r.left;
    const int len = r.left_length;
    // For a list such as [a, ~, b], p starts after the opening bracket. Targets are taken from the
    // left text in order.
    const bool list = len > 0 && (left[0] == '[' || left[0] == '(');
    int p = list ? 1 : 0;
    for (int t = 0; t < r.targets; ++t) {
        if (p < len && left[p] == '~') {
            if (int st = gen_emit(g, {OP_POP})) return st;
            // Skips the '~' and, when one follows, its comma.
            p += p + 1 < len && left[p + 1] == ',' ? 2 : 1;
            continue;
        }
        ExprJob job;
        // An end at a comma or bracket is left unraised so the loop can step to the next target;
        // gen_expression still keeps the code of that target.
        const int st =
            gen_expression(g, left, p, len, 0, EXPR_TARGET, &job, ST_UNEXPECTED_EXPR_END);
        // A target ending at ',' goes on after it; one ending at the last character of a list is
        // the closing bracket and ends the list; any other early end is raised.
        if (st == ST_UNEXPECTED_EXPR_END) {
            if (left[job.pos] == ',') {
                p = job.pos + 1;
            } else if (list && job.pos == len - 1) {
                p = len;
            } else {
                return expr_raise(g->ctx, st, job.error);
            }
        } else if (st) {
            return st;
        } else {
            p = job.pos;
        }
        // job.target is the position of the instruction that names the target. A getvar is turned
        // into a setvar in place; a reference push stays and stores through its last step.
        if (job.target < 0) return ST_BAD_ASSIGNMENT_TARGET;
        CodeWord* op = g->code + job.target;
        if (op[0] == OP_GETVAR) {
            op[0] = OP_SETVAR;
        } else if (op[0] != OP_PUSHVARREFGET && op[0] != OP_PUSHVARREFSET) {
            return ST_BAD_ASSIGNMENT_TARGET;
        }
        // op[1] is the slot operand, so the shown value is the variable just stored.
        if (shown)
            if (int st2 = gen_emit(g, {OP_SHOWVAR, op[1]})) return st2;
    }
    return ST_OK;
}

// The entry of a global (owner -1) or persistent variable (owner: its
// function) in the user-function table.
int global_entry(EngineContext* ctx, int32_t sym, int32_t owner) {
    // Entries start at index 1. A matching symbol and owner already present returns at once, so
    // declaring a name twice adds a single entry.
    for (int32_t i = 1; i < ctx->fun_count && i < ctx->fun_max; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name == FUN_ENTRY_GLOBAL && e->flags == sym && e->cls == owner) return ST_OK;
    }
    if (ctx->fun_count >= ctx->fun_max) return ST_TOO_MANY_USER_FUNCTIONS;
    *funtab_entry(ctx, ctx->fun_count++) = UserFunctionEntry{FUN_ENTRY_GLOBAL, sym, -1, owner};
    return ST_OK;
}

} // namespace

int gen_expression_statement(BlockGen* g, const StatementView& r) {
    const bool ans = ans_is_local_0(g);
    // EXPR_STATEMENT is asked for when the value is shown, except in mode -3, or when a silent
    // value goes to ans.
    const bool statement =
        (r.kind == STMT_SHOWN && g->mode != -3) || (r.kind == STMT_SILENT && ans);
    const int64_t start = g->pos;
    ExprJob job;
    if (int st = gen_expression(g, r.text, 0, r.text_length, r.targets,
                                statement ? EXPR_STATEMENT : 0, &job))
        return st;
    const int produced = job.produced;
    if (r.targets > 0) {
        // Fewer values than targets is an error that reports the produced count.
        if (produced < r.targets)
            return err_format(g->ctx, ST_WRONG_NARGOUT, -1, 0, produced, nullptr);
        // Only a single assignment target is offered to the in-place append rewrite, which reads
        // from start.
        if (r.targets == 1) gen_self_append(g, r, start);
        return store_targets(g, r, r.kind == STMT_SHOWN);
    }
    if (produced <= 0) return ST_OK;
    if (r.kind == STMT_SHOWN) {
        const int64_t last = gen_last_instruction(g, start);
        // A lone getvar is shown under the variable's name, taken from its slot operand, instead
        // of being stored.
        if (produced == 1 && last >= 0 && g->code[last] == OP_GETVAR)
            return gen_emit(g, {OP_SHOWWITHVARNAME, g->code[last + 1]});
        if (produced == 1 && ans) return gen_emit(g, {OP_SETSHOWVAR, 0});
        for (int i = 0; i < produced; ++i)
            if (int st = gen_emit(g, {OP_SHOW, 1})) return st;
        return ST_OK;
    }
    if (produced == 1 && ans) return gen_emit(g, {OP_SETVAR, 0});
    // Above optimization level 3, inert code is discarded by moving pos back to start; the words
    // already written are overwritten by the next code.
    if (g->ctx->optimization > 3 && code_is_inert(g->code + start, g->pos - start)) {
        g->pos = start;
        return ST_OK;
    }
    for (int i = 0; i < produced; ++i)
        if (int st = gen_emit(g, {OP_POP})) return st;
    return ST_OK;
}

int gen_declaration(BlockGen* g, const StatementView& r) {
    const bool persistent = r.kind == STMT_PERSISTENT;
    const int32_t owner = persistent ? g->ctx->err_function : -1;
    for (int p = 0; p < r.left_length;) {
        int n = 0;
        // n measures one name, up to the next comma or the end of the left text.
        while (p + n < r.left_length && r.left[p + n] != ',')
            ++n;
        int len = 0;
        // The name must be a declared local that matches in full (len == n); otherwise the error
        // names the n bytes.
        const int slot = expr_find_variable(g->names, g->name_count, r.left + p, n, &len);
        if (slot < 0 || len != n) return gen_name_error(g, ST_VAR_NOT_FOUND, r.left + p, n);
        int32_t sym;
        if (int st = gen_intern(g, r.left + p, n, &sym)) return st;
        if (int st = gen_emit(g, {OP_GLOBAL, slot, persistent ? 1 : 0})) return st;
        // A persistent variable is owned by the function being compiled (err_function); a global
        // one has owner -1.
        if (int st = global_entry(g->ctx, sym, owner)) return st;
        // Skips the comma as well; after the last name p passes left_length and the loop ends.
        p += n + 1;
    }
    return ST_OK;
}

int gen_expression_unit(BlockGen* g, const int32_t* records, int64_t cells, int values,
                        bool constant, int32_t* expr_count) {
    if (g->ctx->lang_extensions) {
        const int32_t function = constant ? g->ctx->err_function : -1;
        if (int st = gen_emit(g, {OP_STMTINFO, function, 0})) return gen_located(g, st);
    }
    int32_t count = 0;
    for (int64_t at = 0; at < cells;) {
        StatementView r;
        const int64_t next = statement_read(records, cells, at, &r);
        if (next < 0) return ST_ILLEGAL;
        g->line = r.line;
        // Each record must be a shown statement without targets. Without expr_count, only one
        // statement is allowed.
        if (r.kind != STMT_SHOWN || r.targets != 0 || (expr_count == nullptr && count > 0))
            return gen_located(g, ST_UNEXPECTED_STATEMENT);
        // With expr_count, each expression gives exactly one value; otherwise the caller's values
        // count is asked for.
        const int wanted = expr_count != nullptr ? 1 : values;
        ExprJob job;
        int st = gen_expression(g, r.text, 0, r.text_length, wanted, 0, &job, ST_WRONG_NARGOUT);
        if (st == ST_WRONG_NARGOUT) {
            // With no name in the error and too few values, the unit reports too few outputs
            // instead of raising the compiler's error.
            if (job.error.name[0] == 0 && job.produced < wanted)
                return gen_located(g, ST_TOO_FEW_ARGOUT);
            return gen_located(g, expr_raise(g->ctx, st, job.error));
        }
        if (st) return gen_located(g, st);
        if (expr_count != nullptr && job.produced != 1) return gen_located(g, ST_TOO_MANY_OUTPUTS);
        // Extra values are handed to deal with both counts, e.g. {OP_DEAL, 3, 2} when three come
        // out and two are wanted.
        if (job.produced > wanted)
            if ((st = gen_emit(g, {OP_DEAL, job.produced, wanted}))) return gen_located(g, st);
        ++count;
        at = next;
    }
    // With expr_count, zero expressions are allowed and reported; without it, an empty unit is an
    // error.
    if (expr_count != nullptr) {
        *expr_count = count;
    } else if (count == 0) {
        return gen_located(g, ST_UNEXPECTED_STATEMENT);
    }
    if (int st = gen_emit(g, {OP_RETEXPR})) return gen_located(g, st);
    return ST_OK;
}

int gen_expression(BlockGen* g, const char* text, int pos, int end, int requested, int flags,
                   ExprJob* job, int unraised, const char* keyword) {
    gen_clamp_room(g);
    *job = ExprJob{};
    job->ctx = g->ctx;
    job->library = g->library;
    job->text = text;
    job->pos = pos;
    job->end = end;
    job->code = g->code;
    job->code_cap = g->room;
    job->code_pos = g->pos;
    // The expression compiler's entries take the block stack above the open structures' words,
    // e.g. depth 2 uses 14 words; the capacity is clamped to int32.
    const int64_t used = int64_t(kBlockWords) * g->depth;
    const int64_t cap = g->stack_room - used;
    job->entries = g->stack + used;
    job->entry_cap = int32_t(cap < INT32_MAX ? cap : INT32_MAX);
    job->requested = requested;
    job->names = g->names;
    job->name_count = g->name_count;
    job->flags = flags | (g->forward_refs ? EXPR_FORWARD_REFS : 0);
    const int st = compile_expression(job);
    // pos advances on success, or on an unraised end at a comma or bracket. Any other failure
    // leaves pos, so partial code is dropped.
    if (st == ST_OK || (st == unraised && st == ST_UNEXPECTED_EXPR_END)) g->pos = job->code_pos;
    if (st == ST_OK || st == unraised) return st;
    // A missing value with no name in the error is reported against the statement's keyword, such
    // as "if".
    if (st == ST_WRONG_NARGOUT && keyword != nullptr && job->error.name[0] == 0)
        return err_format(g->ctx, st, -1, 0, job->produced, keyword);
    return expr_raise(g->ctx, st, job->error);
}

int gen_intern(BlockGen* g, const char* name, int len, int32_t* sym) {
    if (len > kName32) return gen_name_error(g, ST_NAME_TOO_LONG, name, len);
    if ((*sym = sym_find(g->ctx, name, len)) != 0) return ST_OK;
    if (g->unit_offset >= 0) {
        // A new symbol needs len + 1 bytes, placed below the byte sum of code_units and sym_bytes.
        // It is refused when that start byte falls below the byte end of the code written so far,
        // counted from the code area's start. Example: code_units 1000, sym_bytes 100 and len 3
        // give byte 2096; code ending at word 1049 (byte 2098) overflows.
        const int64_t symbol_byte =
            2 * int64_t(g->ctx->code_units) + g->ctx->sym_bytes - (int64_t(len) + 1);
        if (symbol_byte < 2 * (g->unit_offset + g->pos)) return ST_CODE_OVERFLOW;
    }
    return sym_intern(g->ctx, name, len, kName32, sym);
}

int64_t gen_last_instruction(const BlockGen* g, int64_t from) {
    int64_t last = -1;
    // Walks instruction by instruction from `from` to pos, so `from` must start an instruction.
    // Unreadable code gives -1, and so does empty code.
    for (int64_t i = from; i < g->pos;) {
        const int64_t n = instruction_length_within(g->code + i, g->pos - i);
        if (n <= 0) return -1;
        last = i;
        i += n;
    }
    return last;
}

int gen_name_error(BlockGen* g, int status, const char* text, int n) {
    char name[kName32 + 2];
    // Copies at most kName32 + 1 bytes, so an overlong name still shows as too long; the buffer
    // keeps one more byte for the terminator.
    const int kept = n < kName32 + 1 ? n : kName32 + 1;
    std::memcpy(name, text, size_t(kept));
    name[kept] = 0;
    return err_format(g->ctx, status, -1, 0, kept, name);
}
