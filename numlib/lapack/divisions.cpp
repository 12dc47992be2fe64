// mldivide and mrdivide: A\B and B/A. Real scalar divisors divide in place;
// complex and single scalars go to ldivide and rdivide; square systems are
// solved through an LU factorisation (an exactly singular one gives a real
// matrix of +Inf), other shapes in the least-squares sense with the
// effective rank (DGELSS, ZGELSS).
//
// A real square divisor is factored in its own payload, which row-major
// storage hands LAPACK as its transpose, and the right-hand side is solved
// in its own payload too: B/A solves A' X' = B' with DGETRS; A\B solves
// X' A' = B' from the right with DTRSM. No operand is copied.
#include <algorithm>
#include <cmath>
#include <utility>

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

// The divisor is at position `divisor`, the other operand on top or under
// it. Scalar paths: 0 done, 1 go on with matrices, else the status.
int scalar_paths(EngineContext* ctx, int divisor, const char* elementwise, const char* plain,
                 bool* done) {
    *done = true;
    const int other = 1 - divisor;
    lapack::DoubleArray d, x;
    if (lapack::get_double_array(ctx, divisor, &d) && d.count == 1 && !d.im &&
        lapack::get_double_array(ctx, other, &x)) {
        lapack::divide_array(x, d.re[0]);
        return divisor == 0 ? (pop_top(ctx), 0) : stack_drop_below(ctx, 1, 1);
    }
    if (args_check(ctx, 2, "CC") != 0) {
        if (args_check(ctx, 2, plain) == 0 || lapack::is_single_scalar(ctx, divisor))
            return lapack::call_elementwise(ctx, elementwise);
        return ST_WRONG_ARG_TYPE;
    }
    Mat a;
    linalg::get_mat(ctx, divisor, &a);
    if (a.count() == 1) return lapack::call_elementwise(ctx, elementwise);
    *done = false;
    return 0;
}

// The top value (the solution, in the right-hand side's payload) becomes a
// real matrix of +Inf: an exactly singular system, told on the error
// stream so that the Inf does not pass for a solution.
int singular_result(EngineContext* ctx) {
    if (int st = io_write(ctx, 2, "Warning: Matrix is singular to working precision", -1))
        return st;
    if (int st = io_write_newline(ctx, 2)) return st;
    Mat x;
    linalg::get_mat(ctx, 0, &x);
    lapack::fill_inf(x.rows, x.cols, x.re);
    return top_make_real(ctx);
}

// Swaps the columns of a column-major rows-by-n block back by the
// interchanges of a factorisation, last first: Z P' for P = P_1 ... P_n.
void undo_interchanges(int64_t rows, int64_t n, const int32_t* ipiv, double* z) {
    for (int64_t i = n - 1; i >= 0; --i) {
        const int64_t p = ipiv[i] - 1;
        if (p != i) std::swap_ranges(z + rows * i, z + rows * i + rows, z + rows * p);
    }
}

// Solves a real square system in place: A at position 1 (factored in its
// payload), B on top, the solution written into B's payload; `right`
// solves X A = B, else A X = B.
int solve_real_square(EngineContext* ctx, bool right) {
    Mat a, b;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &b);
    const int64_t n = a.rows;
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(0, n))) return st;
    int32_t* ipiv = w.take_ints(n);
    const int ni = int(n), parts = b.im ? 2 : 1;
    int info = 0;
    lapack::begin_call(n, n, n);
    dgetrf_(&ni, &ni, a.re, &ni, ipiv, &info);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) {
        if (int st = singular_result(ctx)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    const double one = 1;
    lapack::begin_call(n, n, b.count() / std::max<int64_t>(n, 1));
    if (right) {
        // B' (n-by-k, its imaginary block the next k columns) = A' X'.
        const int k = int(b.rows * parts);
        dgetrs_("N", &ni, &k, a.re, &ni, ipiv, b.re, &ni, &info, 1);
    } else {
        // B' (k-by-n, each part) = X' A' = X' P L U.
        const int k = int(b.cols);
        for (double* part : {b.re, b.im}) {
            if (part == nullptr) continue;
            dtrsm_("R", "U", "N", "N", &k, &ni, &one, a.re, &ni, part, &k, 1, 1, 1, 1);
            dtrsm_("R", "L", "N", "U", &k, &ni, &one, a.re, &ni, part, &k, 1, 1, 1, 1);
            undo_interchanges(k, n, ipiv, part);
        }
    }
    if (int st = lapack::end_call(info)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// Solves a complex square system through ZGESV on interleaved copies: A at
// position 1, B on top; the solution is written into B's payload, which is
// made complex first.
int solve_complex_square(EngineContext* ctx, bool right) {
    Mat a, b;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &b);
    const int64_t n = a.rows, k = right ? b.rows : b.cols;
    const int64_t grow = b.im ? 0 : b.count();
    if (int st = linalg::check_room(ctx, 0, grow, (lapack::scratch_bytes(2 * n * (n + k), n)) / 8))
        return st;
    if (!b.im) {
        void* im = nullptr;
        if (int st = top_make_complex(ctx, &im)) return st;
        std::fill_n(static_cast<double*>(im), b.count(), 0.0);
    }
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &b);
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(2 * n * (n + k), n))) return st;
    double* az = w.take(2 * n * n);
    double* bz = w.take(2 * n * k);
    int32_t* ipiv = w.take_ints(n);
    if (right) {
        lapack::copy_to_interleaved(n, n, a.re, a.im, az);
        lapack::copy_to_interleaved(k, n, b.re, b.im, bz);
    } else {
        lapack::split_to_interleaved(n, n, a.re, a.im, az);
        lapack::split_to_interleaved(n, k, b.re, b.im, bz);
    }
    const int ni = int(n), ki = int(k);
    int info = 0;
    lapack::begin_call(n, n, k);
    zgesv_(&ni, &ki, az, &ni, ipiv, bz, &ni, &info);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) {
        if (int st = singular_result(ctx)) return st;
    } else if (right) {
        lapack::copy_from_interleaved(n, k, bz, b.re, b.im);
    } else {
        lapack::interleaved_to_split(n, k, bz, b.re, b.im);
    }
    return stack_drop_below(ctx, 1, 1);
}

// The least-squares (or minimum-norm) solution with the effective rank:
// `right` solves X A = B as A' X' = B'. A at position 1, B on top; both
// are replaced by the solution.
int solve_least_squares(EngineContext* ctx, bool right) {
    Mat a, b;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &b);
    // LAPACK's SVD iterates without end on an infinite entry.
    if (!lapack::all_finite(a.re, a.im, a.count())) return ST_NO_CONVERGENCE;
    // The system LAPACK solves: M (rows-by-cols) times the solution
    // (cols-by-k) = the right-hand side (rows-by-k, leading dimension p).
    const int64_t rows = right ? a.cols : a.rows, cols = right ? a.rows : a.cols;
    const int64_t k = right ? b.rows : b.cols;
    const int64_t p = std::max(rows, cols), q = std::min(rows, cols);
    const bool complex = a.im != nullptr;
    const int parts = !complex && b.im ? 2 : 1;
    const int64_t nrhs = k * parts;
    const int64_t width = complex ? 2 : 1;
    // The solution is pushed where the operands lay: the arrays start above
    // its end.
    const bool result_complex = a.im || b.im;
    const int64_t result = payload_units(cols, k, result_complex);
    const int64_t operands =
        payload_units(a.rows, a.cols, a.im) + payload_units(b.rows, b.cols, b.im);
    const int64_t gap = std::max<int64_t>(0, result - operands);
    const int64_t min_work =
        complex ? 2 * q + std::max(p, nrhs) : 3 * q + std::max({2 * q, p, nrhs});
    const int64_t doubles =
        gap + width * (rows * cols + p * nrhs + min_work) + q + (complex ? 5 * q : 0);
    Workspace w;
    if (int st = w.open(ctx, lapack::scratch_bytes(doubles, 0))) return st;
    w.take(gap);
    double* m = w.take(width * rows * cols);
    double* rhs = w.take(width * p * nrhs);
    double* s = w.take(q);
    double* rwork = complex ? w.take(5 * q) : nullptr;
    if (complex && right) {
        lapack::conj_to_interleaved(a.rows, a.cols, a.re, a.im, m);
        lapack::conj_to_interleaved_ld(b.rows, b.cols, b.re, b.im, rhs, p);
    } else if (complex) {
        lapack::split_to_interleaved(a.rows, a.cols, a.re, a.im, m);
        lapack::split_to_interleaved_ld(b.rows, b.cols, b.re, b.im, rhs, p);
    } else {
        for (int part = 0; part < parts; ++part) {
            const double* from = part == 0 ? b.re : b.im;
            double* to = rhs + part * p * k;
            if (right)
                lapack::copy_to_lapack_ld(b.rows, b.cols, from, to, p);
            else
                lapack::transpose_to_lapack_ld(b.rows, b.cols, from, to, p);
        }
        if (right)
            lapack::copy_to_lapack(a.rows, a.cols, a.re, m);
        else
            lapack::transpose_to_lapack(a.rows, a.cols, a.re, m);
    }
    const int ri = int(rows), ci = int(cols), ki = int(nrhs), pi = int(p);
    const double rcond = double(p) * kEps;
    int rank = 0, info = 0, lwork = 0;
    double* work = w.rest(width, &lwork);
    lapack::begin_call(p, q, q + nrhs);
    if (complex)
        zgelss_(&ri, &ci, &ki, m, &ri, rhs, &pi, s, &rcond, &rank, work, &lwork, rwork, &info);
    else
        dgelss_(&ri, &ci, &ki, m, &ri, rhs, &pi, s, &rcond, &rank, work, &lwork, &info);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    stack_drop_below(ctx, 0, 2);
    Mat x;
    if (int st = linalg::push_mat(ctx, right ? k : cols, right ? cols : k, result_complex, &x))
        return st;
    if (complex && right) {
        lapack::conj_from_interleaved_ld(cols, k, rhs, p, x.re, x.im);
    } else if (complex) {
        lapack::interleaved_to_split_ld(cols, k, rhs, p, x.re, x.im);
    } else {
        for (int part = 0; part < parts; ++part) {
            const double* from = rhs + part * p * k;
            double* to = part == 0 ? x.re : x.im;
            if (right)
                lapack::copy_from_lapack_ld(cols, k, from, p, to);
            else
                lapack::transpose_from_lapack_ld(cols, k, from, p, to);
        }
    }
    return 0;
}

int divide(EngineContext* ctx, bool right) {
    // A\B: A is the deeper operand; B/A: A is on top. The solvers take A at
    // position 1.
    bool done = false;
    const int scalar = right ? scalar_paths(ctx, 0, "rdivide", "Ac", &done)
                             : scalar_paths(ctx, 1, "ldivide", "cA", &done);
    if (done) return scalar;
    Mat a, b;
    linalg::get_mat(ctx, right ? 0 : 1, &a);
    linalg::get_mat(ctx, right ? 1 : 0, &b);
    // The dimension the operands share, and B's rows or columns.
    const int64_t shared = right ? a.cols : a.rows, other = right ? b.cols : b.rows;
    if (other != shared && other > 0) return ST_INCOMPATIBLE_SIZE;
    if (shared == 0 || other == 0 || (right && a.rows == 0)) {
        stack_drop_below(ctx, 0, 2);
        return push_empty(ctx);
    }
    if (right) stack_roll(ctx, 2, 1);
    const int st = !a.square() ? solve_least_squares(ctx, right)
                   : a.im      ? solve_complex_square(ctx, right)
                               : solve_real_square(ctx, right);
    // A refusal leaves the operands as they came, so that the instruction
    // can run again once the block grew.
    if (st != 0 && right) stack_roll(ctx, 2, 1);
    return st;
}

} // namespace

int lapack_mldivide(EngineContext* ctx, int, int, uintptr_t) {
    return divide(ctx, false);
}

int lapack_mrdivide(EngineContext* ctx, int, int, uintptr_t) {
    return divide(ctx, true);
}
