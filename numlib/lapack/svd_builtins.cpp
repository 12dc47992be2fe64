// svd, cond, rank, orth and null: the singular value decomposition by
// DGESVD or ZGESVD. The driver never returns on an infinite entry when it
// computes vectors, so every member refuses NaN and Inf with 9 first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// One call of xGESVD on the m-by-n matrix a. The copy of A, the singular
// values s (f of them), U (m rows, ucols columns) and VT (n-by-n) when
// their job letter asks for them, RWORK and WORK are laid out after `gap`
// doubles left free for a result pushed where the arguments lie.
struct Svd {
    char jobu = 'N', jobvt = 'N';
    int64_t ucols = 0;
    int64_t gap = 0;
    double* s = nullptr;
    double* u = nullptr;
    double* vt = nullptr;
};

int64_t svd_doubles(const Mat& a, const Svd& d) {
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n), p = std::max(m, n);
    const bool complex = a.im != nullptr;
    const int64_t w = complex ? 2 : 1;
    int64_t doubles = d.gap + w * m * n + f;
    if (d.jobu != 'N') doubles += w * m * d.ucols;
    if (d.jobvt != 'N') doubles += w * n * n;
    if (complex)
        doubles += 5 * f + 2 * (2 * f + p);
    else
        doubles += std::max(3 * f + p, 5 * f);
    return doubles;
}

// 3 when the free data stack is short, 9 when LAPACK does not converge.
int run_svd(EngineContext* ctx, const Mat& a, Svd* d) {
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool complex = a.im != nullptr;
    const int64_t w = complex ? 2 : 1;
    Workspace ws;
    if (int st = ws.open(ctx, lapack::scratch_bytes(svd_doubles(a, *d), 0))) return st;
    ws.take(d->gap);
    double* copy = ws.take(w * m * n);
    d->s = ws.take(f);
    d->u = d->jobu != 'N' ? ws.take(w * m * d->ucols) : nullptr;
    d->vt = d->jobvt != 'N' ? ws.take(w * n * n) : nullptr;
    double* rwork = complex ? ws.take(5 * f) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    const int mi = int(m), ni = int(n);
    const int ldu = d->jobu != 'N' ? mi : 1, ldvt = d->jobvt != 'N' ? ni : 1;
    int info = 0;
    lapack::begin_call(m, n, f);
    if (complex) {
        lapack::split_to_interleaved(m, n, a.re, a.im, copy);
        zgesvd_(&d->jobu, &d->jobvt, &mi, &ni, copy, &mi, d->s, d->u, &ldu, d->vt, &ldvt, work,
                &lwork, rwork, &info, 1, 1);
    } else {
        lapack::transpose_to_lapack(m, n, a.re, copy);
        dgesvd_(&d->jobu, &d->jobvt, &mi, &ni, copy, &mi, d->s, d->u, &ldu, d->vt, &ldvt, work,
                &lwork, &info, 1, 1);
    }
    if (int st = lapack::end_call(info)) return st;
    return info > 0 ? ST_NO_CONVERGENCE : 0;
}

// The argument of orth and null: 47 when not a double matrix, 9 for NaN
// or Inf.
int one_matrix(EngineContext* ctx, Mat* a) {
    if (int st = args_check(ctx, 1, "C")) return st;
    linalg::get_mat(ctx, 0, a);
    return lapack::all_finite(a->re, a->im, a->count()) ? 0 : ST_NO_CONVERGENCE;
}

// The leading singular values above the default tolerance p σ1 2^-52.
int64_t default_rank(const Mat& a, const double* s) {
    const int64_t f = std::min(a.rows, a.cols);
    if (f == 0) return 0;
    const double tol = double(std::max(a.rows, a.cols)) * s[0] * kEps;
    int64_t r = 0;
    while (r < f && s[r] > tol)
        ++r;
    return r;
}

} // namespace

int lapack_svd(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    Mat a;
    bool economy = false, done = false;
    int outputs = 0;
    if (int st = lapack::form_call(ctx, nargin, nargout, &a, &economy, &outputs, &done); st || done)
        return st;
    if (!lapack::all_finite(a.re, a.im, a.count())) return ST_NO_CONVERGENCE;
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool complex = a.im != nullptr;
    Svd d;
    if (outputs > 1) {
        d.jobu = economy ? 'S' : 'A';
        d.ucols = economy ? f : m;
    }
    if (outputs == 3) d.jobvt = 'A';
    // The outputs are pushed first, deepest first: V, S, U, or the column
    // of singular values.
    const int64_t srows = economy ? f : m, scols = economy ? f : n, vcols = economy ? f : n;
    int64_t units = outputs == 1 ? f : srows * scols + payload_units(m, d.ucols, complex);
    if (outputs == 3) units += payload_units(n, vcols, complex);
    const int64_t scratch = lapack::scratch_bytes(svd_doubles(a, d), 0) / 8 + 1;
    if (int st = linalg::check_room(ctx, outputs, units, scratch)) return st;
    Mat v, s, u;
    if (outputs == 3)
        if (int st = linalg::push_mat(ctx, n, vcols, complex, &v)) return st;
    if (outputs > 1) {
        if (int st = linalg::push_mat(ctx, srows, scols, false, &s)) return st;
        if (int st = linalg::push_mat(ctx, m, d.ucols, complex, &u)) return st;
    } else if (int st = linalg::push_mat(ctx, f, 1, false, &s)) {
        return st;
    }
    linalg::get_mat(ctx, outputs + nargin - 1, &a);
    if (int st = run_svd(ctx, a, &d)) {
        stack_drop_below(ctx, 0, outputs);
        return st;
    }
    if (outputs == 1) {
        std::copy(d.s, d.s + f, s.re);
    } else {
        lapack::diagonal_from_vector(srows, scols, d.s, s.re);
        if (complex)
            lapack::interleaved_to_split(m, d.ucols, d.u, u.re, u.im);
        else
            lapack::transpose_from_lapack(m, d.ucols, d.u, u.re);
    }
    if (outputs == 3) {
        if (complex)
            lapack::conj_from_interleaved_ld(vcols, n, d.vt, n, v.re, v.im);
        else
            lapack::copy_from_lapack_ld(vcols, n, d.vt, n, v.re);
    }
    return stack_drop_below(ctx, outputs, nargin);
}

int lapack_cond_rank(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const bool rank = selector == 'r';
    if (int st = args_check(ctx, nargin, rank ? "C[r" : "C")) return st;
    double tol = -1;
    if (nargin == 2) arg_get_real_scalar(ctx, 0, &tol);
    Mat a;
    linalg::get_mat(ctx, nargin - 1, &a);
    if (a.empty()) {
        stack_drop_below(ctx, 0, nargin);
        return rank ? push_real(ctx, 0) : push_inf(ctx);
    }
    if (!lapack::all_finite(a.re, a.im, a.count())) return ST_NO_CONVERGENCE;
    Svd d;
    if (int st = run_svd(ctx, a, &d)) return st;
    const int64_t f = std::min(a.rows, a.cols);
    double x = 0;
    if (!rank) {
        x = d.s[0] / d.s[f - 1];
    } else {
        if (tol < 0) tol = double(std::max(a.rows, a.cols)) * d.s[0] * kEps;
        int64_t r = 0;
        while (r < f && d.s[r] > tol)
            ++r;
        x = double(r);
    }
    stack_drop_below(ctx, 0, nargin);
    return push_real(ctx, x);
}

int lapack_orth(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    if (int st = one_matrix(ctx, &a)) return st;
    if (a.empty()) return 0;
    const int64_t m = a.rows, f = std::min(a.rows, a.cols);
    const bool complex = a.im != nullptr;
    Svd d;
    d.jobu = 'S';
    d.ucols = f;
    if (int st = run_svd(ctx, a, &d)) return st;
    const int64_t r = default_rank(a, d.s);
    // U lies above the argument, which is at least as large as the result.
    pop_top(ctx);
    Mat q;
    if (int st = linalg::push_mat(ctx, m, r, complex, &q)) return st;
    if (r == 0) return 0;
    if (complex)
        lapack::interleaved_to_split_ld(m, r, d.u, m, q.re, q.im);
    else
        lapack::transpose_from_lapack_ld(m, r, d.u, m, q.re);
    return 0;
}

int lapack_null(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin == 0) return push_null_value(ctx);
    Mat a;
    if (int st = one_matrix(ctx, &a)) return st;
    if (a.rows == 0) return 0;
    const int64_t n = a.cols;
    const bool complex = a.im != nullptr;
    Svd d;
    d.jobvt = 'A';
    // The result, up to n-by-n, is pushed where the argument lies and may
    // reach past it: VT starts beyond its largest size.
    d.gap = payload_units(n, n, complex);
    if (int st = run_svd(ctx, a, &d)) return st;
    const int64_t r = default_rank(a, d.s);
    pop_top(ctx);
    Mat z;
    if (int st = linalg::push_mat(ctx, n, n - r, complex, &z)) return st;
    if (r == n) return 0;
    if (complex)
        lapack::conj_from_interleaved_ld(n - r, n, d.vt + 2 * r, n, z.re, z.im);
    else
        lapack::copy_from_lapack_ld(n - r, n, d.vt + r, n, z.re);
    return 0;
}
