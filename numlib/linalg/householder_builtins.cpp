// householder and householderapply: one Householder reflection
// H = I - beta*u*u' made for a column and applied to a matrix.
#include "engine/kernels/householder.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"

using linalg::Mat;

// Returns the reflection vector u for column x and, with two outputs, beta below it, with u on top
// as the first output. An empty x is returned as it is, with beta 1 when beta is asked for.
int builtin_householder(EngineContext* ctx, int, int nargout, uintptr_t) {
    const bool two = nargout >= 2;
    Mat x;
    if (int st = linalg::get_mat_retry(ctx, 0, &x)) return st;
    if (x.empty()) {
        if (!two) return 0;
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        push_real(ctx, 1);
        return stack_roll(ctx, 2, 1);
    }
    if (x.cols != 1) return ST_NON_COLUMN_VECTOR;
    const int64_t m = x.rows;
    const bool cx = x.im != nullptr;
    // Room for two descriptors: u, with the length and complexity of x, and the scalar beta as one
    // unit. Beta is pushed only after the kernel has run.
    if (int st = linalg::check_room(ctx, 2, linalg::mat_units(m, 1, cx) + 1, 0)) return st;
    Mat u;
    linalg::push_mat(ctx, m, 1, cx, &u);
    // x now lies below u at position 1, and its view is taken again after the push.
    linalg::get_mat(ctx, 1, &x);
    const double beta = cx ? kern::householder_vector_complex({x.re, x.im}, 1, m, {u.re, u.im})
                           : kern::householder_vector(x.re, 1, m, u.re);
    // Drops x, leaving u on top.
    stack_drop_below(ctx, 1, 1);
    if (!two) return 0;
    push_real(ctx, beta);
    // Beta was pushed last, so the roll puts u back on top as the first output.
    return stack_roll(ctx, 2, 1);
}

// Arguments from the deepest are A, u and beta. With four arguments, a side string sits on top;
// 'r' selects the right side, and an empty string keeps the left.
int builtin_householderapply(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    bool right = false;
    if (nargin == 4) {
        char side[2] = {0, 0};
        int32_t n = 0;
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
        arg_get_string8_copy(ctx, 0, side, sizeof side, &n);
        if (n > 0 && side[0] != 'r' && side[0] != 'l') return ST_UNKNOWN_OPTION;
        right = side[0] == 'r';
    }
    const int top = nargin - 3;
    double beta;
    if (int st = arg_get_real_scalar(ctx, top, &beta)) return as_overload(st);
    Mat u, a;
    if (int st = linalg::get_mat_retry(ctx, top + 1, &u)) return st;
    if (u.rows > 0 && u.cols > 1) return ST_NON_COLUMN_VECTOR;
    if (int st = linalg::get_mat_retry(ctx, top + 2, &a)) return st;
    const int64_t len = u.rows;
    // From the right, u must match A's columns; from the left, its rows. For a 3-by-5 A, the right
    // side needs u of length 5.
    if ((right ? a.cols : a.rows) != len) return ST_INCOMPATIBLE_SIZE;
    const bool widen = u.im && !a.im;
    if (int st = linalg::check_room(ctx, 0, widen ? a.count() : 0, 0)) return st;
    // Drops the side string and beta, whose value has already been read, leaving u on top of A.
    stack_drop_below(ctx, 0, top + 1);
    // A complex u needs a complex A, so A gains zero imaginary parts; the room for their a.count()
    // units was checked above.
    if (widen) {
        // A takes zero imaginary parts: it comes up for it and goes back.
        stack_roll(ctx, 2, 1);
        top_make_complex(ctx, nullptr);
        stack_roll(ctx, 2, 1);
    }
    linalg::get_mat(ctx, 0, &u);
    linalg::get_mat(ctx, 1, &a);
    // With an empty u or an empty A nothing is applied, and A is returned unchanged.
    if (len > 0 && !a.empty()) {
        const int64_t end = right ? a.cols : a.rows;
        if (u.im) {
            const auto apply = right ? kern::householder_apply_right_complex
                                     : kern::householder_apply_left_complex;
            apply({a.re, a.im}, a.cols, a.rows, a.cols, 0, end, {u.re, u.im}, beta);
        } else {
            const auto apply = right ? kern::householder_apply_right : kern::householder_apply_left;
            apply(a.re, a.cols, a.rows, a.cols, 0, end, u.re, beta);
            // A real H acts on the real and imaginary parts of A separately, since H*(re + i*im) =
            // H*re + i*(H*im).
            if (a.im) apply(a.im, a.cols, a.rows, a.cols, 0, end, u.re, beta);
        }
    }
    // Drops u, leaving A as the result.
    return stack_drop_below(ctx, 0, 1);
}
