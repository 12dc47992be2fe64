// lu, qr, chol and hess: factorisations in place of the argument, with the
// further factors pushed above it and the results rotated into output
// order (the first output on top).
#include <algorithm>

#include "engine/kernels/cholesky.h"
#include "engine/kernels/householder.h"
#include "engine/kernels/lu.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"

using linalg::Mat;

namespace {

// Brings the value at position 2 between the two above it: [a, b, c] with
// c on top becomes [b, a, c].
void swap_below_top(EngineContext* ctx) {
    stack_roll(ctx, 3, 1);
    stack_roll(ctx, 2, 1);
}

// Moves the multipliers of the factored m-by-n matrix into L (m-by-f): row i
// of the factored matrix goes to row to[i] of L, with 1 in column i.
void split_lu(const Mat& a, const Mat& l, const int32_t* to) {
    std::fill(l.re, l.re + l.count(), 0.0);
    if (l.im) std::fill(l.im, l.im + l.count(), 0.0);
    for (int64_t i = 0; i < a.rows; ++i) {
        const int64_t row = to ? to[i] : i;
        for (int64_t j = 0; j < std::min(i, a.cols); ++j) {
            l.re[row * l.cols + j] = a.re[i * a.cols + j];
            a.re[i * a.cols + j] = 0;
            if (a.im) {
                l.im[row * l.cols + j] = a.im[i * a.cols + j];
                a.im[i * a.cols + j] = 0;
            }
        }
        if (i < l.cols) l.re[row * l.cols + i] = 1;
    }
}

// The first rows-by-cols block of from into a pushed matrix.
int push_block_of(EngineContext* ctx, int position, int64_t rows, int64_t cols) {
    Mat to, from;
    linalg::get_mat(ctx, position, &from);
    if (int st = linalg::push_mat(ctx, rows, cols, from.im != nullptr, &to)) return st;
    linalg::get_mat(ctx, position + 1, &from);
    for (int64_t i = 0; i < rows; ++i) {
        std::copy(from.re + i * from.cols, from.re + i * from.cols + cols, to.re + i * cols);
        if (to.im)
            std::copy(from.im + i * from.cols, from.im + i * from.cols + cols, to.im + i * cols);
    }
    return 0;
}

} // namespace

int builtin_lu(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool cx = a.im != nullptr;
    const bool cut = nout >= 2 && m > n;
    const int pushes = (nout >= 2) + (nout == 3) + cut;
    const int64_t units = (nout >= 2 ? linalg::mat_units(m, f, cx) : 0) + (nout == 3 ? m * m : 0) +
                          (cut ? linalg::mat_units(n, n, cx) : 0);
    const int64_t scratch = kern::doubles_for_ints(m);
    if (int st = linalg::check_room(ctx, pushes, units, scratch)) return st;
    Mat p, l;
    if (nout == 3) linalg::push_mat(ctx, m, m, false, &p);
    if (nout >= 2) linalg::push_mat(ctx, m, f, cx, &l);
    linalg::get_mat(ctx, pushes - cut, &a);
    int32_t* perm = kern::ints_in(linalg::reserve(ctx, scratch));
    if (a.empty()) {
        kern::perm_identity(perm, m);
    } else if (cx) {
        kern::lu_factor_complex({a.re, a.im}, m, n, perm);
    } else {
        kern::lu_factor_real(a.re, m, n, perm);
    }
    if (nout == 1) return 0;
    // Two outputs: A = L*U with L's rows permuted; three: P*A = L*U.
    split_lu(a, l, nout == 2 ? perm : nullptr);
    if (nout == 3) {
        std::fill(p.re, p.re + p.count(), 0.0);
        for (int64_t i = 0; i < m; ++i)
            p.re[i * m + perm[i]] = 1;
    }
    if (cut) {
        if (int st = push_block_of(ctx, pushes - 1, n, n)) return st;
        stack_drop_below(ctx, pushes, 1);
        stack_roll(ctx, 2, 1);
    } else if (nout == 3) {
        swap_below_top(ctx);
    }
    return 0;
}

int builtin_qr(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    bool full = true;
    if (nargin == 2)
        if (int st = arg_get_bool(ctx, 0, &full)) return st;
    const int64_t m = a.rows, n = a.cols;
    const bool cx = a.im != nullptr, pivoting = nout == 3;
    const bool cut = !full && n < m;
    const int pushes = (nout >= 2) + (nout == 3) + (cut ? 1 + (nout >= 2) : 0);
    const int64_t units = (nout >= 2 ? linalg::mat_units(m, m, cx) : 0) +
                          (nout == 3 ? (full ? n * n : n) : 0) +
                          (cut ? linalg::mat_units(n, n, cx) : 0) +
                          (cut && nout >= 2 ? linalg::mat_units(m, n, cx) : 0);
    const int64_t scratch =
        (cx ? kern::qr_complex_scratch(m, n, pivoting) : kern::qr_scratch(m, n, pivoting)) +
        (pivoting ? kern::doubles_for_ints(n) : 0);
    if (int st = linalg::check_room(ctx, pushes, units, scratch)) return st;
    stack_drop_below(ctx, 0, nargin - 1);
    Mat e, q;
    if (nout == 3) linalg::push_mat(ctx, full ? n : 1, n, false, &e);
    if (nout >= 2) linalg::push_mat(ctx, m, m, cx, &q);
    linalg::get_mat(ctx, nout - 1, &a);
    double* work = linalg::reserve(ctx, scratch);
    int32_t* perm = pivoting ? kern::ints_in(work) : nullptr;
    double* kernel = work + (pivoting ? kern::doubles_for_ints(n) : 0);
    if (a.empty()) {
        if (perm) kern::perm_identity(perm, n);
        if (nout >= 2) linalg::set_identity(q);
    } else if (cx) {
        kern::qr_decompose_complex({a.re, a.im}, m, n, {q.re, q.im}, perm, kernel);
    } else {
        kern::qr_decompose(a.re, m, n, q.re, perm, kernel);
    }
    if (nout == 3) {
        // A*E = Q*R; the economy form gives the column numbers instead.
        std::fill(e.re, e.re + e.count(), 0.0);
        for (int64_t i = 0; i < n; ++i) {
            if (full) {
                e.re[perm[i] * n + i] = 1;
            } else {
                e.re[i] = perm[i] + 1;
            }
        }
        // [R, E, Q] becomes [E, R, Q].
        swap_below_top(ctx);
    }
    if (!cut) return 0;
    if (nout == 1) {
        if (int st = push_block_of(ctx, 0, n, n)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    // Q's first n columns, then R's first n rows; the full ones go.
    Mat qq;
    linalg::get_mat(ctx, 0, &q);
    if (int st = linalg::push_mat(ctx, m, n, cx, &qq)) return st;
    linalg::get_mat(ctx, 1, &q);
    for (int64_t i = 0; i < m; ++i) {
        std::copy(q.re + i * m, q.re + i * m + n, qq.re + i * n);
        if (cx) std::copy(q.im + i * m, q.im + i * m + n, qq.im + i * n);
    }
    if (int st = push_block_of(ctx, 2, n, n)) return st;
    stack_drop_below(ctx, 2, 2);
    return stack_roll(ctx, 2, 1);
}

int builtin_chol(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    // The factor comes from the diagonal and the lower triangle: the
    // kernel reads the upper one, so the lower is mirrored into it.
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < i; ++j) {
            a.re[j * n + i] = a.re[i * n + j];
            if (a.im) a.im[j * n + i] = -a.im[i * n + j];
        }
    }
    const bool ok = a.im ? kern::cholesky_complex({a.re, a.im}, n) : kern::cholesky(a.re, n);
    if (!ok) return ST_BAD_ARGUMENT;
    if (a.im) {
        // The diagonal of a Hermitian factor is real.
        for (int64_t i = 0; i < n; ++i)
            a.im[i * n + i] = 0;
    }
    return 0;
}

int builtin_hess(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows;
    const bool cx = a.im != nullptr;
    const int64_t scratch = cx ? kern::hessenberg_complex_scratch(n) : kern::hessenberg_scratch(n);
    const int pushes = nout >= 2 ? 1 : 0;
    if (int st = linalg::check_room(ctx, pushes, pushes * linalg::mat_units(n, n, cx), scratch))
        return st;
    Mat p;
    if (nout >= 2) linalg::push_mat(ctx, n, n, cx, &p);
    linalg::get_mat(ctx, pushes, &a);
    double* work = linalg::reserve(ctx, scratch);
    if (n == 0) return 0;
    if (cx) {
        kern::hessenberg_reduce_complex({a.re, a.im}, n, {p.re, p.im}, work);
    } else {
        kern::hessenberg_reduce(a.re, n, p.re, work);
    }
    return 0;
}
