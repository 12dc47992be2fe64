// Borrowed reads of locals by the element-wise operators and sum: the
// reference pushed in the place of the copy, the operand it names, and the
// operator's fallback that reads copies in the references' places.
#include "engine/core/indexing/borrowed.h"

#include "engine/core/builtins.h"
#include "engine/core/indexing/real_in_place.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/upcalls.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

// Smaller values are copied: the copy costs no more than the reference.
constexpr int32_t kMinBorrowedUnits = 2;

bool takes_two(int op) {
    switch (op) {
    case OP_PLUS:
    case OP_MINUS:
    case OP_TIMES:
    case OP_RDIVIDE:
    case OP_LDIVIDE:
    case OP_MTIMES:
    case OP_MRDIVIDE:
        return true;
    default:
        return false;
    }
}

// The system's own mtimes or mrdivide record, which * and / compile to
// while the lapack group is registered: with a real scalar operand it
// computes what the element-wise operator does.
bool own_matrix_op(const Interp& r, int op) {
    if (op < kBuiltinOpcodeBase) return false;
    const int32_t* bound = matrix_ops(r.ctx);
    return op == bound[MATRIX_MTIMES] || op == bound[MATRIX_MRDIVIDE];
}

// The instructions from `next` use the value pushed before them at once: an
// operator, or a literal or a read of a local and then an operator, or sum
// or numel of it alone.
bool used_at_once(const Interp& r, const CodeWord* next) {
    if (next[0] == OP_SUM) return next[1] == 1;
    if (next[0] == OP_NUMEL) return true;
    if (next[0] == OP_GETVAR || next[0] == OP_PUSHREALINT || next[0] == OP_PUSHREAL)
        next += instruction_length_fast(next);
    return takes_two(next[0]) || (own_matrix_op(r, next[0]) && next[1] == 2 && next[2] == 1);
}

int borrowed_sum(EngineContext* ctx, const CodeWord* ip, bool* done) {
    const double* x;
    int32_t rows, cols;
    if (ip[0] != 1 || !borrowed_matrix(ctx, 0, &x, &rows, &cols) || (rows != 1 && cols != 1))
        return 0;
    *done = true;
    const double s = kern::real_sum(x, int64_t(rows) * cols);
    pop_top(ctx);
    return push_real(ctx, s);
}

int borrowed_numel(EngineContext* ctx, bool* done) {
    const double* x;
    int32_t rows, cols;
    if (!borrowed_matrix(ctx, 0, &x, &rows, &cols)) return 0;
    *done = true;
    pop_top(ctx);
    return push_real(ctx, double(int64_t(rows) * cols));
}

// The variable's value in the place of the reference at a position.
int read_in_place_of(EngineContext* ctx, int position) {
    if (int st = push_local_copy(ctx, varref_at(ctx, position)->local)) return st;
    if (position == 0) return stack_drop_below(ctx, 1, 1);
    stack_roll(ctx, 2, 1);
    return stack_drop_below(ctx, 2, 1);
}

// The variables' values in the places of the references, for any case the
// in-place paths leave: the instruction, if it runs again after growth,
// starts from the copies.
int read_borrowed_values(Interp& r) {
    for (int position = 1; position >= 0; --position) {
        if (int64_t(r.ctx->desc_top) < 3 * (position + 1) || !value_is_borrowed(r.ctx, position))
            continue;
        if (int st = read_in_place_of(r.ctx, position)) return st;
        r.desc_at = r.ctx->desc_top;
        r.data_at = r.ctx->data_top;
    }
    return 0;
}

} // namespace

bool push_borrowed_local(Interp& r, int32_t i) {
    EngineContext* ctx = r.ctx;
    // With tasks another task may run between two instructions.
    if (ctx->task_list != 0 || !used_at_once(r, r.ip)) return false;
    int32_t *slot, *home;
    if (local_find(ctx, i, &slot, &home) != 0 || *home == -1) return false;
    const auto* t = reinterpret_cast<const ValueRecord*>(varblock_data(ctx, *home));
    if ((t->flags & kClassBits) != 0 || t->size < kMinBorrowedUnits || t->kind < 1 ||
        int64_t(t->size) + 2 > varblock_cells(ctx, *home))
        return false;
    if (int64_t(ctx->desc_top) + 3 >= ctx->desc_cap || int64_t(ctx->data_top) + 4 >= ctx->data_cap)
        return false;
    if (push_local_ref(ctx, i, false) != 0) return false;
    varref_at(ctx, 0)->borrow = 1;
    return true;
}

bool value_is_borrowed(EngineContext* ctx, int position) {
    return value_is_varref(ctx, position) && varref_at(ctx, position)->borrow == 1;
}

bool borrowed_matrix(EngineContext* ctx, int position, const double** elements, int32_t* rows,
                     int32_t* cols) {
    if (!value_is_borrowed(ctx, position)) return false;
    ValueRecord* t;
    if (varref_locate(ctx, *varref_at(ctx, position), &t) != 0) return false;
    if ((t->flags & kClassBits) != 0 || t->size < 1 || t->kind < 1 || t->size % t->kind != 0)
        return false;
    *elements = reinterpret_cast<const double*>(record_payload(t));
    *rows = t->size / t->kind;
    *cols = t->kind;
    return true;
}

int run_borrowed_op(Interp& r, const CodeWord* ip) {
    EngineContext* ctx = r.ctx;
    bool done = false;
    int st = 0;
    switch (r.opcode) {
    case OP_PLUS:
        st = real_binary_in_place(ctx, kern::REAL_PLUS, &done);
        break;
    case OP_MINUS:
        st = real_binary_in_place(ctx, kern::REAL_MINUS, &done);
        break;
    case OP_TIMES:
        st = real_binary_in_place(ctx, kern::REAL_TIMES, &done);
        break;
    case OP_RDIVIDE:
        st = real_binary_in_place(ctx, kern::REAL_RDIVIDE, &done);
        break;
    case OP_LDIVIDE:
        st = real_binary_in_place(ctx, kern::REAL_LDIVIDE, &done);
        break;
    case OP_MTIMES:
    case OP_MRDIVIDE:
        st = real_matrix_op_in_place(ctx, r.opcode == OP_MRDIVIDE, &done);
        break;
    case OP_SUM:
        st = borrowed_sum(ctx, ip, &done);
        break;
    case OP_NUMEL:
        st = borrowed_numel(ctx, &done);
        break;
    default:
        break;
    }
    if (done) return st;
    if ((st = read_borrowed_values(r))) return st;
    return run_data_opcode(ctx, r.opcode, ip);
}

bool runs_borrowed_builtin(Interp& r) {
    return own_matrix_op(r, r.opcode) && borrowed_on_top(r.ctx);
}

int run_borrowed_builtin(Interp& r) {
    bool done = false;
    int st = real_matrix_op_in_place(r.ctx, r.opcode == matrix_ops(r.ctx)[MATRIX_MRDIVIDE], &done);
    if (done) {
        if (st == 0) r.ip += 2; // its counts
        return st;
    }
    if ((st = read_borrowed_values(r))) return st;
    return run_builtin_op(r);
}
