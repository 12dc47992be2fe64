// expm, balance and schur: the exponential, the balancing similarity and
// the Schur forms of a square matrix.
#include "engine/kernels/eig.h"
#include "engine/kernels/expm.h"
#include "engine/kernels/schur.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"

using linalg::Mat;

namespace {

// Gives the matrix below the top zero imaginary parts.
void widen_below_top(EngineContext* ctx) {
    // With two values, a roll by one swaps them, so the second roll puts the widened matrix back
    // below the top.
    stack_roll(ctx, 2, 1);
    top_make_complex(ctx, nullptr);
    stack_roll(ctx, 2, 1);
}

} // namespace

int builtin_expm(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    // An empty argument is its own result.
    if (a.empty()) return 0;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    const bool cx = a.im != nullptr;
    const int64_t scratch = cx ? kern::expm_complex_scratch(n) : kern::expm_real_scratch(n);
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(n, n, cx), scratch)) return st;
    Mat e;
    linalg::push_mat(ctx, n, n, cx, &e);
    // The argument now sits one below the new result, and its view is taken again after the push.
    linalg::get_mat(ctx, 1, &a);
    double* work = linalg::reserve(ctx, scratch);
    const bool ok = cx ? kern::expm_complex({a.re, n * n}, n, {e.re, n * n}, work)
                       : kern::expm_real(a.re, n, e.re, work);
    if (!ok) return ST_NO_CONVERGENCE;
    // The argument is dropped and E stays.
    return stack_drop_below(ctx, 1, 1);
}

int builtin_balance(EngineContext* ctx, int, int nargout, uintptr_t) {
    const bool two = linalg::output_count(nargout) >= 2;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    // The push count is two as 0 or 1: T only when asked for, plus n far-end units for the scale
    // factors.
    if (int st = linalg::check_room(ctx, two, two ? n * n : 0, n)) return st;
    Mat t;
    if (two) linalg::push_mat(ctx, n, n, false, &t);
    linalg::get_mat(ctx, two, &a);
    double* scale = linalg::reserve(ctx, n);
    // The scratch is reserved before this check; an empty A is its own balanced form, beside an
    // empty T.
    if (n == 0) return 0;
    if (a.im) {
        kern::balance_matrix_complex({a.re, a.im}, n, scale);
    } else {
        kern::balance_matrix(a.re, n, scale);
    }
    // T is diag(scale), and the argument has been balanced in place.
    if (two) linalg::set_diagonal(t, scale, nullptr);
    return 0;
}

int builtin_schur(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    const bool two = linalg::output_count(nargout) >= 2;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    bool complex_form = false;
    if (nargin == 2) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
        char option[2] = {0, 0};
        int32_t len = 0;
        arg_get_string8_copy(ctx, 0, option, sizeof option, &len);
        // Only the first character chooses: 'c' gives the complex form, and an empty option keeps
        // the real form.
        if (len > 0 && option[0] != 'c' && option[0] != 'r') return ST_UNKNOWN_OPTION;
        complex_form = option[0] == 'c';
    }
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    const bool cx = a.im != nullptr;
    // Room for U, and for the imaginary parts the complex form may add.
    const int64_t widen = complex_form && !cx ? (two ? 2 : 1) * n * n : 0;
    const int64_t scratch = cx ? kern::schur_complex_scratch(n) : kern::schur_real_scratch(n);
    if (int st =
            linalg::check_room(ctx, two, (two ? linalg::mat_units(n, n, cx) : 0) + widen, scratch))
        return st;
    // This drops the option on top, leaving A to be overwritten by T.
    stack_drop_below(ctx, 0, nargin - 1);
    Mat u;
    if (two) linalg::push_mat(ctx, n, n, cx, &u);
    if (n == 0) return 0;
    linalg::get_mat(ctx, two, &a);
    if (!linalg::all_finite(a)) {
        // NaN in, NaN out: the form of the finite entries would pass for
        // the form of A.
        linalg::fill_nan(a);
        if (two) linalg::fill_nan(u);
        return 0;
    }
    double* work = linalg::reserve(ctx, scratch);
    // A complex A gets the triangular complex form directly, which needs no widening.
    if (cx) return kern::schur_complex({a.re, a.im}, n, {u.re, u.im}, work) ? 0 : ST_NO_CONVERGENCE;
    bool pair = false;
    if (!kern::schur_real(a.re, n, u.re, work, &pair)) return ST_NO_CONVERGENCE;
    // Without a complex pair the real form is already triangular.
    if (!complex_form || !pair) return 0;
    if (two) {
        // U is on top and becomes complex first; then T, below it, is widened.
        top_make_complex(ctx, nullptr);
        widen_below_top(ctx);
    } else {
        top_make_complex(ctx, nullptr);
    }
    // The views are taken again because both matrices only now have imaginary parts.
    linalg::get_mat(ctx, two, &a);
    if (two) linalg::get_mat(ctx, 0, &u);
    // The 2-by-2 blocks of the real quasi-triangular form are reduced to a triangular one, and U
    // is updated to match.
    kern::schur_real_to_complex({a.re, a.im}, n, {u.re, u.im});
    return 0;
}
