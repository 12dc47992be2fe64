// sqrtm, logm and funm: functions of a square matrix by the Schur-Parlett
// method. The complex Schur form A = U T U', f on T's diagonal, the entries
// between equal diagonal entries from f's series, and Parlett's recurrence
// for the rest. funm calls its function once per eigenvalue as a resumable
// builtin; its state lies on the stacks as ordinary values, bottom to top:
// T, fun, U, F, the 1-based index k, and during a call T(k-1, k-1). funm
// knows the series of the elementary functions it is given by name, and
// refuses, with a message, a result the recurrence could not get right.
// A NaN or infinite entry gives NaN.
#include <algorithm>
#include <cmath>

#include "engine/kernels/schur.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/linalg/matfun_series.h"

using linalg::Mat;

namespace {

// Beyond this relative error funm refuses the result.
constexpr double kFunmLossLimit = 1e-9;

// Parlett's recurrence divides differences of f's values by differences of
// T's diagonal, so its relative error grows like eps |N| / delta, N the
// strict upper triangle of T and delta the least non-zero difference
// (equal entries come from f's series).
bool digits_lost(const Mat& t) {
    const int64_t n = t.rows;
    double coupling = 0, delta = INFINITY;
    for (int64_t c = 0; c < n; ++c) {
        double column = 0;
        for (int64_t r = 0; r < c; ++r) {
            column += std::hypot(t.re[r * n + c], t.im[r * n + c]);
            const double d =
                std::hypot(t.re[c * n + c] - t.re[r * n + r], t.im[c * n + c] - t.im[r * n + r]);
            if (d > 0) delta = std::min(delta, d);
        }
        coupling = std::max(coupling, column);
    }
    return coupling > 0 && 0x1p-52 * coupling / delta > kFunmLossLimit;
}

int funm_refuses(EngineContext* ctx, bool repeated) {
    const char* message =
        repeated ? "funm: repeated eigenvalues need the derivatives of f: name it ('exp', 'sin', "
                   "'cos', 'sinh', 'cosh', 'log', 'sqrt') or use expm, logm or sqrtm"
                 : "funm: eigenvalues too close together for f(A) to be accurate from the "
                   "values of f; use expm, logm or sqrtm where they apply";
    return err_raise_id(ctx, "OZM:noConvergence", -1, message, -1);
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
        // Only f's values are known, unless fun names an elementary function.
        char name[8];
        int32_t length = -1;
        if (!value_is_char(ctx, 2) || arg_get_string8_copy(ctx, 2, name, sizeof name, &length))
            length = -1;
        if (!linalg::funm_confluent(length < 0 ? nullptr : name, length, t.re, t.im, n, f.re, f.im))
            return funm_refuses(ctx, true);
        if (digits_lost(t)) return funm_refuses(ctx, false);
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

// f(A) of an A with a NaN or infinite entry: NaN throughout (and a NaN
// estimate) in place of the arguments; funm calls nothing.
int nan_result(EngineContext* ctx, int nargin, int64_t n, bool two) {
    if (int st = linalg::check_room(ctx, 2, n * n + 1, 0)) return st;
    Mat f;
    linalg::push_mat(ctx, n, n, false, &f);
    linalg::fill_nan(f);
    stack_drop_below(ctx, 1, nargin);
    if (!two) return 0;
    push_real(ctx, NAN);
    return stack_roll(ctx, 2, 1);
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
    if (!linalg::all_finite(a)) return nan_result(ctx, nargin, n, two);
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
