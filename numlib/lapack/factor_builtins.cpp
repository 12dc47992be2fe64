// chol, hess and balance: the Cholesky factor (xPOTRF), the Hessenberg
// form and its factor (xGEHRD, DORGHR/ZUNGHR) and the diagonal scaling of
// xGEBAL. Each takes one square matrix.
#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

namespace {

using lapack::from_lapack;
using lapack::payload_units;
using lapack::square_argument;
using lapack::to_lapack;
using lapack::Workspace;
using linalg::Mat;

// The second output of hess and balance, pushed first: n-by-n, or empty
// for an empty argument. The room check covers it and the scratch.
int push_second(EngineContext* ctx, int64_t n, bool complex, int64_t scratch_bytes, Mat* out) {
    if (int st = linalg::check_room(ctx, 1, payload_units(n, n, complex), scratch_bytes / 8 + 1))
        return st;
    if (n == 0) return push_empty(ctx);
    return linalg::push_mat(ctx, n, n, complex, out);
}

} // namespace

int lapack_chol(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    if (int st = square_argument(ctx, &a)) return st;
    const int64_t n = a.rows;
    if (n == 0) return 0;
    const bool complex = a.im != nullptr;
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(payload_units(n, n, complex), 0))) return st;
    double* r = w.take(payload_units(n, n, complex));
    to_lapack(a, r);
    const int ni = int(n);
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zpotrf_("U", &ni, r, &ni, &info, 1);
    else
        dpotrf_("U", &ni, r, &ni, &info, 1);
    if (int st = lapack::end_call(info)) return st;
    // Not positive definite: the argument stays as it came.
    if (info > 0) return ST_BAD_ARGUMENT;
    if (complex)
        lapack::upper_from_interleaved(n, n, r, a.re, a.im);
    else
        lapack::upper_from_lapack(n, n, r, a.re);
    return 0;
}

int lapack_hess(EngineContext* ctx, int, int nargout, uintptr_t) {
    Mat a;
    if (int st = square_argument(ctx, &a)) return st;
    const int outputs = std::min(linalg::output_count(nargout), 2);
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    const int64_t width = complex ? 2 : 1;
    // The copy, TAU and the least WORK of both calls (n elements).
    const int64_t scratch = lapack::scratch_bytes(width * (n * n + std::max<int64_t>(n, 1) * 2), 0);
    Mat p;
    if (outputs == 2) {
        if (int st = push_second(ctx, n, complex, scratch, &p)) return st;
        linalg::get_mat(ctx, 1, &a);
    }
    if (n == 0) return 0;
    Workspace w;
    if (int st = w.open(ctx, scratch)) {
        if (outputs == 2) pop_top(ctx);
        return st;
    }
    double* h = w.take(width * n * n);
    double* tau = w.take(width * std::max<int64_t>(n, 1));
    int lwork = 0;
    double* work = w.rest(width, &lwork);
    to_lapack(a, h);
    const int ni = int(n), one = 1;
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zgehrd_(&ni, &one, &ni, h, &ni, tau, work, &lwork, &info);
    else
        dgehrd_(&ni, &one, &ni, h, &ni, tau, work, &lwork, &info);
    if (int st = lapack::end_call(info)) return st;
    from_lapack(h, a);
    // The reflectors stored below the subdiagonal are not part of H.
    for (int64_t i = 2; i < n; ++i) {
        std::fill(a.re + i * n, a.re + i * n + i - 1, 0.0);
        if (complex) std::fill(a.im + i * n, a.im + i * n + i - 1, 0.0);
    }
    if (outputs == 1) return 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zunghr_(&ni, &one, &ni, h, &ni, tau, work, &lwork, &info);
    else
        dorghr_(&ni, &one, &ni, h, &ni, tau, work, &lwork, &info);
    if (int st = lapack::end_call(info)) return st;
    from_lapack(h, p);
    return 0;
}

int lapack_balance(EngineContext* ctx, int, int nargout, uintptr_t) {
    Mat a;
    if (int st = square_argument(ctx, &a)) return st;
    const int outputs = std::min(linalg::output_count(nargout), 2);
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    const int64_t scratch = lapack::scratch_bytes(payload_units(n, n, complex) + n, 0);
    Mat t;
    if (outputs == 2) {
        if (int st = push_second(ctx, n, false, scratch, &t)) return st;
        linalg::get_mat(ctx, 1, &a);
    }
    if (n == 0) return 0;
    // xGEBAL refuses NaN and Inf: such a matrix stays unscaled.
    if (!lapack::all_finite(a.re, a.im, a.count())) {
        if (outputs == 2) linalg::set_identity(t);
        return 0;
    }
    Workspace w;
    if (int st = w.open(ctx, scratch)) {
        if (outputs == 2) pop_top(ctx);
        return st;
    }
    double* b = w.take(payload_units(n, n, complex));
    double* scale = w.take(n);
    to_lapack(a, b);
    const int ni = int(n);
    int ilo = 0, ihi = 0, info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zgebal_("S", &ni, b, &ni, &ilo, &ihi, scale, &info, 1);
    else
        dgebal_("S", &ni, b, &ni, &ilo, &ihi, scale, &info, 1);
    if (int st = lapack::end_call(info)) return st;
    from_lapack(b, a);
    if (outputs == 2) lapack::diagonal_from_vector(n, n, scale, t.re);
    return 0;
}
