// inv and pinv: the inverse through DGESV against the identity (an exactly
// singular matrix gives a real matrix of +Inf, no error), and the
// pseudo-inverse through the least-squares driver DGELSS against the
// identity, its tolerance relative to the largest singular value.
#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

namespace {

using lapack::payload_units;
using lapack::Workspace;
using linalg::Mat;

constexpr double kEps = 0x1p-52;

} // namespace

int lapack_inv(EngineContext* ctx, int, int, uintptr_t) {
    if (int st = args_check(ctx, 1, "C")) return st;
    Mat a;
    linalg::get_mat(ctx, 0, &a);
    if (!a.square()) return ST_BAD_SIZE;
    const int64_t n = a.rows;
    if (n == 0) return 0;
    const bool complex = a.im != nullptr;
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(2 * payload_units(n, n, complex), n))) return st;
    double* lu = w.take(payload_units(n, n, complex));
    double* x = w.take(payload_units(n, n, complex));
    int32_t* ipiv = w.take_ints(n);
    const int ni = int(n);
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex) {
        lapack::split_to_interleaved(n, n, a.re, a.im, lu);
        lapack::identity_complex(n, x);
        zgesv_(&ni, &ni, lu, &ni, ipiv, x, &ni, &info);
    } else {
        lapack::transpose_to_lapack(n, n, a.re, lu);
        lapack::identity_real(n, x);
        dgesv_(&ni, &ni, lu, &ni, ipiv, x, &ni, &info);
    }
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) {
        lapack::fill_inf(n, n, a.re);
        return top_make_real(ctx);
    }
    if (complex)
        lapack::interleaved_to_split(n, n, x, a.re, a.im);
    else
        lapack::transpose_from_lapack(n, n, x, a.re);
    return 0;
}

int lapack_pinv(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "C[r")) return st;
    // The tolerance is read in place: a refusal for room must leave the
    // arguments as they came.
    double tol = -1;
    if (nargin == 2) arg_get_real_scalar(ctx, 0, &tol);
    Mat a;
    linalg::get_mat(ctx, nargin - 1, &a);
    if (a.empty()) {
        if (nargin == 2) pop_top(ctx);
        return 0;
    }
    // LAPACK's SVD iterates without end on an infinite entry.
    if (!lapack::all_finite(a.re, a.im, a.count())) return ST_NO_CONVERGENCE;
    const int64_t m = a.rows, n = a.cols, p = std::max(m, n), q = std::min(m, n);
    const bool complex = a.im != nullptr;
    const int64_t width = complex ? 2 : 1;
    const int64_t min_work = complex ? 2 * q + p : 3 * q + std::max(2 * q, p);
    const int64_t doubles = width * (p * q + p * p + min_work) + q + (complex ? 5 * q : 0);
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(doubles, 0))) return st;
    // M, p-by-q: A, or its conjugate transpose when A is wide.
    double* mz = w.take(width * p * q);
    double* x = w.take(width * p * p);
    double* s = w.take(q);
    double* rwork = complex ? w.take(5 * q) : nullptr;
    if (complex && m < n)
        lapack::conj_to_interleaved(m, n, a.re, a.im, mz);
    else if (complex)
        lapack::split_to_interleaved(m, n, a.re, a.im, mz);
    else if (m < n)
        lapack::copy_to_lapack(m, n, a.re, mz);
    else
        lapack::transpose_to_lapack(m, n, a.re, mz);
    if (complex)
        lapack::identity_complex(p, x);
    else
        lapack::identity_real(p, x);
    const int pi = int(p), qi = int(q);
    const double rcond = tol >= 0 ? tol : double(p) * kEps;
    int rank = 0, info = 0, lwork = 0;
    double* work = w.rest(width, &lwork);
    lapack::begin_call(p, q, p);
    if (complex)
        zgelss_(&pi, &qi, &pi, mz, &pi, x, &pi, s, &rcond, &rank, work, &lwork, rwork, &info);
    else
        dgelss_(&pi, &qi, &pi, mz, &pi, x, &pi, s, &rcond, &rank, work, &lwork, &info);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    // The result, n-by-m, takes A's place: the first q rows of the solution
    // (leading dimension p) are pinv(M).
    stack_drop_below(ctx, 0, nargin);
    Mat r;
    if (int st = linalg::push_mat(ctx, n, m, complex, &r)) return st;
    if (complex && m < n)
        lapack::conj_from_interleaved_ld(q, p, x, p, r.re, r.im);
    else if (complex)
        lapack::interleaved_to_split_ld(q, p, x, p, r.re, r.im);
    else if (m < n)
        lapack::copy_from_lapack_ld(q, p, x, p, r.re);
    else
        lapack::transpose_from_lapack_ld(q, p, x, p, r.re);
    return 0;
}
