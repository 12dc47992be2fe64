// sqrtm, logm and funm: functions of a square matrix by the Schur-Parlett
// method. The complex Schur form A = U T U', f on T's diagonal, the entries
// between equal diagonal entries from f's series, and Parlett's recurrence
// for the rest. funm calls its function once per eigenvalue as a resumable
// builtin; its state lies on the stacks as ordinary values, bottom to top:
// T, fun, U, F, the 1-based index k, and during a call T(k-1, k-1).
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/confluent.h"
#include "engine/kernels/schur.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/linalg/matfun_series.h"

using kern::Cx;
using linalg::Mat;

namespace {

// Only the function's values are known to funm.
bool no_coefficient(Cx, ptrdiff_t, const void*, Cx*) {
    return false;
}

// Completes F from T and U: stack [T, (fun,) U, F] becomes F, and with
// two outputs F over the estimate.
int finish(EngineContext* ctx, uintptr_t selector, bool two) {
    const bool funm = selector == 'f';
    if (two)
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
    Mat t, u, f;
    linalg::get_mat(ctx, funm ? 3 : 2, &t);
    linalg::get_mat(ctx, 1, &u);
    linalg::get_mat(ctx, 0, &f);
    const int64_t n = t.rows;
    if (funm) {
        if (!kern::confluent_entries({t.re, t.im}, {f.re, f.im}, n, no_coefficient, nullptr))
            return ST_NO_CONVERGENCE;
    } else {
        if (!linalg::sqrt_log_confluent(selector, t.re, t.im, n, f.re, f.im))
            return ST_NO_CONVERGENCE;
    }
    bool complex = true;
    double estimate = 0;
    kern::triangular_matrix_function({t.re, t.im}, {u.re, u.im}, n, {f.re, f.im}, &complex,
                                     two ? &estimate : nullptr);
    if (!complex) top_make_real(ctx);
    stack_drop_below(ctx, 1, funm ? 3 : 2);
    if (!two) return 0;
    push_real(ctx, estimate);
    return stack_roll(ctx, 2, 1);
}

// Posts the call of fun (position 4) on T(k-1, k-1) with k pushed under it.
int post_call(EngineContext* ctx, int64_t k) {
    Mat t;
    linalg::get_mat(ctx, 3, &t);
    const int64_t n = t.rows, at = (k - 1) * n + (k - 1);
    const double re = t.re[at], im = t.im[at];
    if (int st = push_real(ctx, double(k))) return st;
    if (int st = push_complex(ctx, re, im)) return st;
    return call_function_value(ctx, 4, 1, 1, true);
}

int resume_funm(EngineContext* ctx, int results, int nargout) {
    if (results != 1) return ST_NON_VECTOR;
    int32_t rows, cols;
    double *re, *im;
    if (int st = top_get_matrix(ctx, &rows, &cols, &re, &im)) return st;
    if (rows != 1 || cols != 1) return ST_NON_VECTOR;
    const double value_re = re[0], value_im = im ? im[0] : 0.0;
    double k;
    pop_real_scalar(ctx, &k);
    Mat f;
    linalg::get_mat(ctx, 0, &f);
    const int64_t n = f.rows, at = (int64_t(k) - 1) * (n + 1);
    f.re[at] = value_re;
    f.im[at] = value_im;
    if (int64_t(k) < n) return post_call(ctx, int64_t(k) + 1);
    return finish(ctx, 'f', nargout >= 2);
}

} // namespace

int builtin_matfun(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    if (nargin < 0) return resume_funm(ctx, ~nargin, nargout);
    const bool funm = selector == 'f', two = nargout >= 2;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    if (n == 0) {
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        if (funm) pop_top(ctx);
        if (!two) return 0;
        push_real(ctx, 0);
        return stack_roll(ctx, 2, 1);
    }
    const int64_t scratch = kern::schur_complex_scratch(n);
    const int64_t units = (a.im ? 0 : n * n) + 4 * n * n + (funm ? 3 : 0);
    if (int st = linalg::check_room(ctx, funm ? 4 : 2, units, scratch)) return st;
    if (funm) stack_roll(ctx, 2, 1);
    top_make_complex(ctx, nullptr);
    if (funm) stack_roll(ctx, 2, 1);
    Mat u, t, f;
    linalg::push_mat(ctx, n, n, true, &u);
    linalg::get_mat(ctx, funm ? 2 : 1, &t);
    if (!kern::schur_complex({t.re, t.im}, n, {u.re, u.im}, linalg::reserve(ctx, scratch)))
        return ST_NO_CONVERGENCE;
    push_zeros(ctx, true, int32_t(n), int32_t(n));
    if (funm) return post_call(ctx, 1);
    linalg::get_mat(ctx, 0, &f);
    linalg::get_mat(ctx, 2, &t);
    linalg::sqrt_log_diagonal(selector, t.re, t.im, n, f.re, f.im);
    return finish(ctx, selector, two);
}
