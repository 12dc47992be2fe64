// lu, det and rcond: the LU factorisation with partial pivoting (DGETRF,
// ZGETRF) and the 1-norm condition estimate (DLANGE, DGECON). An exactly
// singular matrix is no error: its factors are what the factorisation
// gives. lu factors rectangular matrices too.
#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

namespace {

using lapack::square_argument;
using lapack::Workspace;
using linalg::Mat;

// The square argument of det and rcond, replaced by 1 when empty.
int square_or_one(EngineContext* ctx, Mat* a, bool* empty) {
    if (int st = square_argument(ctx, a)) return st;
    *empty = a->rows == 0;
    if (!*empty) return 0;
    pop_top(ctx);
    return push_real(ctx, 1);
}

// The copy of A in LAPACK storage, factored; 108 on an argument error.
int factor(const Mat& a, double* lu, int32_t* ipiv) {
    const int n = int(a.rows);
    int info = 0;
    lapack::begin_call(n, n, n);
    if (a.im) {
        lapack::split_to_interleaved(n, n, a.re, a.im, lu);
        zgetrf_(&n, &n, lu, &n, ipiv, &info);
    } else {
        lapack::transpose_to_lapack(n, n, a.re, lu);
        dgetrf_(&n, &n, lu, &n, ipiv, &info);
    }
    return lapack::end_call(info);
}

// The row permutation p (m entries) of the f interchanges: P A = L U with
// P(i, p[i]) = 1.
void permutation(int64_t m, int64_t f, const int32_t* ipiv, int32_t* p) {
    for (int64_t i = 0; i < m; ++i)
        p[i] = int32_t(i);
    for (int64_t k = 0; k < f; ++k)
        std::swap(p[k], p[ipiv[k] - 1]);
}

// Sets the diagonal of the n-by-n factored matrix to one.
void unit_diagonal(int64_t n, double* lu, bool complex) {
    for (int64_t k = 0; k < n; ++k) {
        if (complex) {
            lu[2 * (k + n * k)] = 1;
            lu[2 * (k + n * k) + 1] = 0;
        } else {
            lu[k + n * k] = 1;
        }
    }
}

// The m-by-f unit lower triangle of the column-major m-by-n factor (leading
// dimension m), row i of it placed at row p[i] (p null: at row i).
void unit_lower(int64_t m, int64_t f, const double* lu, bool complex, const int32_t* p,
                const Mat& l) {
    for (int64_t i = 0; i < m; ++i) {
        const int64_t row = p ? p[i] : i;
        for (int64_t j = 0; j < f; ++j) {
            const int64_t at = i + m * j;
            const double re = j < i ? (complex ? lu[2 * at] : lu[at]) : j == i ? 1.0 : 0.0;
            l.re[row * f + j] = re;
            if (complex) l.im[row * f + j] = j < i ? lu[2 * at + 1] : 0.0;
        }
    }
}

// lu of an m-by-n A with m != n: every output is pushed (P m-by-m real, U
// f-by-n, L m-by-f, f = min(m, n); or Y m-by-n), and A removed at the end.
int lu_rectangular(EngineContext* ctx, int outputs, const Mat& a0) {
    const int64_t m = a0.rows, n = a0.cols, f = std::min(m, n);
    const bool complex = a0.im != nullptr;
    int64_t pushed = lapack::payload_units(m, n, complex);
    if (outputs > 1)
        pushed = lapack::payload_units(f, n, complex) + lapack::payload_units(m, f, complex) +
                 (outputs == 3 ? m * m : 0);
    const int64_t scratch = lapack::scratch_bytes(lapack::payload_units(m, n, complex), f) +
                            lapack::scratch_bytes(0, m);
    if (int st = linalg::check_room(ctx, outputs, pushed, scratch / 8 + 1)) return st;
    Mat p_out, u, l;
    if (outputs == 3) linalg::push_mat(ctx, m, m, false, &p_out);
    if (outputs > 1) linalg::push_mat(ctx, f, n, complex, &u);
    linalg::push_mat(ctx, m, outputs > 1 ? f : n, complex, &l);
    Mat a;
    linalg::get_mat(ctx, outputs, &a);
    Workspace w;
    if (int st = w.open(ctx, scratch)) return st;
    double* lu = w.take(lapack::payload_units(m, n, complex));
    int32_t* ipiv = w.take_ints(f);
    int32_t* p = w.take_ints(m);
    lapack::to_lapack(a, lu);
    const int mi = int(m), ni = int(n);
    int info = 0;
    lapack::begin_call(m, n, f);
    if (f == 0)
        ; // nothing to factor, and LAPACK wants a leading dimension of 1
    else if (complex)
        zgetrf_(&mi, &ni, lu, &mi, ipiv, &info);
    else
        dgetrf_(&mi, &ni, lu, &mi, ipiv, &info);
    if (int st = lapack::end_call(info)) return st;
    if (outputs == 1) {
        lapack::from_lapack(lu, l);
        return stack_drop_below(ctx, 1, 1);
    }
    permutation(m, f, ipiv, p);
    if (complex)
        lapack::upper_from_interleaved_ld(f, n, lu, m, u.re, u.im);
    else
        lapack::upper_from_lapack_ld(f, n, lu, m, u.re);
    unit_lower(m, f, lu, complex, outputs == 2 ? p : nullptr, l);
    if (outputs == 3) {
        std::fill(p_out.re, p_out.re + m * m, 0.0);
        for (int64_t i = 0; i < m; ++i)
            p_out.re[i * m + p[i]] = 1;
    }
    return stack_drop_below(ctx, outputs, 1);
}

} // namespace

int lapack_lu(EngineContext* ctx, int, int nargout, uintptr_t) {
    Mat a;
    const int outputs = std::min(linalg::output_count(nargout), 3);
    if (int st = square_argument(ctx, &a)) {
        if (st != ST_BAD_SIZE) return st;
        return lu_rectangular(ctx, outputs, a);
    }
    const int64_t n = a.rows;
    if (n == 0) {
        if (int st = linalg::check_room(ctx, outputs - 1, 0, 0)) return st;
        for (int k = 1; k < outputs; ++k)
            if (int st = push_empty(ctx)) return st;
        return 0;
    }
    const bool complex = a.im != nullptr;
    // Real: A's payload becomes the deepest output, the others are pushed
    // (U before L). Complex: every output is pushed (P real), A removed.
    const int pushes = complex ? outputs : outputs - 1;
    int64_t pushed = (outputs - 1) * lapack::payload_units(n, n, complex);
    if (complex) pushed += lapack::payload_units(n, n, outputs != 3);
    const int64_t scratch = lapack::scratch_bytes(lapack::payload_units(n, n, complex), 2 * n);
    if (int st = linalg::check_room(ctx, pushes, pushed, scratch / 8 + 1)) return st;
    for (int k = 0; k < pushes; ++k) {
        // Deepest first: P (real) for three complex outputs, then U, then L or Y.
        const bool real_p = complex && outputs == 3 && k == 0;
        Mat out;
        if (int st = linalg::push_mat(ctx, n, n, complex && !real_p, &out)) return st;
    }
    linalg::get_mat(ctx, pushes, &a);
    Workspace w;
    if (int st = w.open(ctx, scratch)) return st;
    double* lu = w.take(lapack::payload_units(n, n, complex));
    int32_t* ipiv = w.take_ints(n);
    int32_t* p = w.take_ints(n);
    if (int st = factor(a, lu, ipiv)) return st;
    permutation(n, n, ipiv, p);
    // out[0] is the deepest output, out[outputs - 1] the first.
    Mat out[3];
    for (int k = 0; k < outputs; ++k)
        linalg::get_mat(ctx, outputs - 1 - k, &out[k]);
    if (outputs == 1) {
        if (complex)
            lapack::interleaved_to_split(n, n, lu, out[0].re, out[0].im);
        else
            lapack::transpose_from_lapack(n, n, lu, out[0].re);
    } else {
        const Mat& u = out[outputs - 2];
        const Mat& l = out[outputs - 1];
        if (complex)
            lapack::upper_from_interleaved(n, n, lu, u.re, u.im);
        else
            lapack::upper_from_lapack(n, n, lu, u.re);
        unit_diagonal(n, lu, complex);
        if (outputs == 2 && complex)
            lapack::permuted_lower_from_interleaved(n, lu, p, l.re, l.im);
        else if (outputs == 2)
            lapack::permuted_lower_from_lapack(n, lu, p, l.re);
        else if (complex)
            lapack::lower_from_interleaved(n, lu, l.re, l.im);
        else
            lapack::lower_from_lapack(n, lu, l.re);
        if (outputs == 3) {
            std::fill(out[0].re, out[0].re + n * n, 0.0);
            for (int64_t i = 0; i < n; ++i)
                out[0].re[i * n + p[i]] = 1;
        }
    }
    return complex ? stack_drop_below(ctx, outputs, 1) : 0;
}

int lapack_det(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    bool empty = false;
    if (int st = square_or_one(ctx, &a, &empty); st != 0 || empty) return st;
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(lapack::payload_units(n, n, complex), n)))
        return st;
    double* lu = w.take(lapack::payload_units(n, n, complex));
    int32_t* ipiv = w.take_ints(n);
    if (int st = factor(a, lu, ipiv)) return st;
    double re = 1, im = 0;
    bool negate = false;
    for (int64_t k = 0; k < n; ++k) {
        negate ^= ipiv[k] != k + 1;
        if (complex) {
            const double dr = lu[2 * (k + n * k)], di = lu[2 * (k + n * k) + 1];
            const double r = re * dr - im * di;
            im = re * di + im * dr;
            re = r;
        } else {
            re *= lu[k + n * k];
        }
    }
    if (negate) {
        re = -re;
        im = -im;
    }
    pop_top(ctx);
    return complex ? push_complex(ctx, re, im) : push_real(ctx, re);
}

int lapack_rcond(EngineContext* ctx, int, int, uintptr_t) {
    Mat a;
    bool empty = false;
    if (int st = square_or_one(ctx, &a, &empty); st != 0 || empty) return st;
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    // The factors, WORK (4n real or 2n complex elements), RWORK (2n) or
    // IWORK (n), and the pivots.
    const int64_t doubles = lapack::payload_units(n, n, complex) + 4 * n + (complex ? 2 * n : 0);
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(doubles, n) + lapack::scratch_bytes(0, n)))
        return st;
    double* lu = w.take(lapack::payload_units(n, n, complex));
    double* work = w.take(4 * n);
    double* rwork = complex ? w.take(2 * n) : nullptr;
    int32_t* iwork = w.take_ints(n);
    int32_t* ipiv = w.take_ints(n);
    const int ni = int(n);
    int info = 0;
    double anorm = 0, rcond = 0;
    lapack::begin_call(n, n, n);
    if (complex) {
        lapack::split_to_interleaved(n, n, a.re, a.im, lu);
        anorm = zlange_("1", &ni, &ni, lu, &ni, rwork, 1);
        zgetrf_(&ni, &ni, lu, &ni, ipiv, &info);
    } else {
        lapack::transpose_to_lapack(n, n, a.re, lu);
        anorm = dlange_("1", &ni, &ni, lu, &ni, work, 1);
        dgetrf_(&ni, &ni, lu, &ni, ipiv, &info);
    }
    if (int st = lapack::end_call(info)) return st;
    lapack::begin_call(n, n, n);
    if (complex)
        zgecon_("1", &ni, lu, &ni, &anorm, &rcond, work, rwork, &info, 1);
    else
        dgecon_("1", &ni, lu, &ni, &anorm, &rcond, work, iwork, &info, 1);
    if (int st = lapack::end_call(info)) return st;
    pop_top(ctx);
    return push_real(ctx, rcond);
}
