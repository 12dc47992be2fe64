// Right and left division by a matrix: x = a / b solves x * b = a, and
// x = a \ b solves a * x = b.
//
// A square divisor is solved by Gaussian elimination in the storage of the
// other operand, which becomes the result; a singular divisor is not
// detected and gives infinite or NaN entries. A divisor that is not square
// is replaced by the pseudo-inverse of the library function "pinv", called
// by name, and the quotient becomes a product.
#include "engine/core/builtins.h"
#include "engine/core/numeric.h"
#include "engine/corefun/matops.h"
#include "engine/kernels/lu.h"

namespace {

// Replaces the value on top by its pseudo-inverse; 26 when no library
// provides "pinv".
int replace_by_pinv(EngineContext* ctx) {
    int32_t index = 0;
    for (const BuiltinRecord* rec = nullptr;
         (rec = find_library_record(ctx, "pinv", rec, 0, &index)) != nullptr;) {
        if (rec->handler != nullptr && !builtin_record_is_special(rec))
            return call_builtin_by_number(ctx, kFirstBuiltinOpcode + index, 1, 1);
    }
    return ST_NON_SQUARE;
}

// Makes the plain matrix at position 1 complex, with zero imaginary parts.
int widen_below_top(EngineContext* ctx) {
    roll_to_top(ctx, 1);
    const int st = top_make_complex(ctx, nullptr);
    roll_back_to(ctx, 1);
    return st;
}

} // namespace

int mrdivide_matrices(EngineContext* ctx) {
    PlainMatrix b = plain_matrix(ctx, 0);
    if (!b.square()) {
        if (int st = replace_by_pinv(ctx)) return st;
        return core_mtimes(ctx);
    }
    const int64_t n = b.rows;
    PlainMatrix a = plain_matrix(ctx, 1);
    if (a.rows > 0 && a.cols != n) return ST_INCOMPATIBLE_SIZE;
    if (a.rows == 0) {
        pop_top(ctx);
        return 0;
    }
    int32_t* perm;
    if (int st = pivot_index_array(ctx, n, &perm)) return st;
    if (b.im && !a.im) {
        if (int st = widen_below_top(ctx)) return st;
        a = plain_matrix(ctx, 1);
        b = plain_matrix(ctx, 0);
    }
    if (b.im) {
        kern::gauss_solve_right_complex({b.re, n * n}, {a.re, a.count()}, n, a.rows, perm);
    } else {
        // A complex a is solved as the rows of its real parts followed by
        // the rows of its imaginary parts.
        kern::gauss_solve_right(b.re, a.re, n, a.im ? 2 * a.rows : a.rows, perm);
    }
    pop_top(ctx);
    return 0;
}

int mldivide_matrices(EngineContext* ctx) {
    PlainMatrix a = plain_matrix(ctx, 1);
    if (!a.square()) {
        // pinv works on the top value: a comes up for it and goes back.
        roll_to_top(ctx, 1);
        const int st = replace_by_pinv(ctx);
        roll_back_to(ctx, 1);
        if (st) return st;
        return core_mtimes(ctx);
    }
    const int64_t n = a.rows;
    PlainMatrix b = plain_matrix(ctx, 0);
    if (b.cols > 0 && b.rows != n) return ST_INCOMPATIBLE_SIZE;
    if (b.cols > 0) {
        int32_t* perm;
        if (int st = pivot_index_array(ctx, n, &perm)) return st;
        if (a.im && !b.im) {
            if (int st = top_make_complex(ctx, nullptr)) return st;
            a = plain_matrix(ctx, 1);
            b = plain_matrix(ctx, 0);
        }
        if (a.im)
            kern::gauss_solve_complex({a.re, n * n}, {b.re, b.count()}, n, b.cols, perm);
        else if (b.im)
            kern::gauss_solve(a.re, kern::BlockComplex{b.re, b.count()}, n, b.cols, perm);
        else
            kern::gauss_solve(a.re, b.re, n, b.cols, perm);
    }
    return stack_drop_below(ctx, 1, 1);
}
