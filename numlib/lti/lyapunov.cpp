// lyap and dlyap. With the lapack group the Schur forms come from it and
// the products from its matrix product; the reduced equations are solved
// by block back substitution (lyapunov_triangular.cpp). Without it the
// engine's Sylvester kernel solves them. Either way the solution is
// computed in a pushed copy of C, everything else in scratch, so that the
// arguments stay as they were until the result is complete. A Lyapunov
// equation with a symmetric C gets a symmetric X.
#include <algorithm>
#include <cmath>

#include "engine/kernels/sylvester.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/group_calls.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/lyapunov.h"

namespace {

using linalg::Mat;

// Pushes a copy of C (p by q) and reserves the scratch with copies of A
// and, when given, B; *x is the copy.
int prepare(EngineContext* ctx, int nargin, const Mat& c, int64_t extra, Mat* x, double** a_copy,
            double** b_copy) {
    const int64_t p = c.rows, q = c.cols;
    const bool with_b = nargin == 3;
    const int64_t scratch = p * p + (with_b ? q * q : 0) + extra;
    if (int st = linalg::check_room(ctx, 1, p * q, scratch)) return st;
    linalg::push_mat(ctx, p, q, false, x);
    Mat cc, a, b;
    linalg::get_mat(ctx, 1, &cc);
    linalg::get_mat(ctx, nargin, &a);
    std::copy(cc.re, cc.re + p * q, x->re);
    double* w = linalg::reserve(ctx, scratch);
    std::copy(a.re, a.re + p * p, w);
    *a_copy = w;
    *b_copy = nullptr;
    if (with_b) {
        linalg::get_mat(ctx, 2, &b);
        std::copy(b.re, b.re + q * q, w + p * p);
        *b_copy = w + p * p;
    }
    return 0;
}

bool symmetric(const Mat& c) {
    for (int64_t i = 0; i < c.rows; ++i)
        for (int64_t j = 0; j < i; ++j)
            if (c.re[i * c.cols + j] != c.re[j * c.cols + i]) return false;
    return true;
}

void symmetrise(double* x, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < i; ++j) {
            const double v = 0.5 * (x[i * n + j] + x[j * n + i]);
            x[i * n + j] = v;
            x[j * n + i] = v;
        }
    }
}

} // namespace

// The solution by the group: A = U T U' (and B' = V W V'); the reduced
// equation T Y + Y W' = -U' C V (Stein: T Y T' - Y = -U' C U), X = U Y V'.
// The stack holds the arguments, then X (C's copy), then the workspace.
int lyapunov_by_group(EngineContext* ctx, const LapackGroup& g, bool discrete, const Mat& a,
                      const double* b, const Mat& x, double* w) {
    const int64_t p = x.rows, q = x.cols;
    double* t = w;
    double* u = t + p * p;
    double* r = u + p * p;
    double* y = r + p * q;
    double* tb = y + p * q;
    double* vb = tb + q * q;
    double* aux = vb + q * q;
    if (int st = group_schur(ctx, g, a.re, p, t, u)) return st;
    const double* tw = t;
    const double* v = u;
    if (b != nullptr) {
        for (int64_t i = 0; i < q; ++i)
            for (int64_t j = 0; j < q; ++j)
                aux[i * q + j] = b[j * q + i];
        if (int st = group_schur(ctx, g, aux, q, tb, vb)) return st;
        tw = tb;
        v = vb;
    }
    if (int st = multiply(ctx, g, x.re, false, v, false, p, q, q, r)) return st;
    if (int st = multiply(ctx, g, u, true, r, false, p, p, q, y)) return st;
    for (int64_t k = 0; k < p * q; ++k)
        r[k] = -y[k];
    if (discrete)
        stein_triangular(t, tw, p, q, r, y, aux);
    else
        sylvester_triangular(t, tw, p, q, r, y, aux);
    if (int st = multiply(ctx, g, y, false, v, true, p, q, q, r)) return st;
    return multiply(ctx, g, u, false, r, false, p, p, q, x.re);
}

int64_t lyapunov_group_scratch(int64_t p, int64_t q) {
    return 2 * p * p + 2 * p * q + 2 * q * q + std::max(q * q, 4 * p);
}

namespace {

// Whether X solves A X + X B + C = 0 (B = A' without one; discrete: A X A'
// - X + C = 0). A singular equation whose C lies outside the range of the
// map leaves the solvers with a huge X whose residual is of C's size,
// while a consistent one is solved to rounding. work holds 2pq doubles.
int check_solved(EngineContext* ctx, const LapackGroup& g, const Mat& a, const double* b,
                 const Mat& c, const double* x, bool discrete, double* work, bool* solved) {
    const int64_t p = c.rows, q = c.cols;
    double* s1 = work;
    double* s2 = work + p * q;
    if (int st = multiply(ctx, g, a.re, false, x, false, p, p, q, s1)) return st;
    if (discrete) {
        if (int st = multiply(ctx, g, s1, false, a.re, true, p, q, q, s2)) return st;
    } else if (int st = multiply(ctx, g, x, false, b ? b : a.re, b == nullptr, p, q, q, s2)) {
        return st;
    }
    double r2 = 0, c2 = 0;
    for (int64_t k = 0; k < p * q; ++k) {
        const double r = (discrete ? s2[k] - x[k] : s1[k] + s2[k]) + c.re[k];
        r2 += r * r;
        c2 += c.re[k] * c.re[k];
    }
    *solved = std::isfinite(r2) && r2 <= 1e-12 * c2;
    return 0;
}

// lyap (two or three inputs) and dlyap (discrete) once the sizes are
// checked; C is on top.
int solve(EngineContext* ctx, int nargin, bool discrete) {
    Mat a, c;
    linalg::get_mat(ctx, nargin - 1, &a);
    linalg::get_mat(ctx, 0, &c);
    const int64_t p = c.rows, q = c.cols;
    const bool sym = nargin == 2 && symmetric(c);
    const LapackGroup g = lapack_group(ctx);
    Mat x, b;
    if (nargin == 3) linalg::get_mat(ctx, 1, &b);
    const double* b_in = nargin == 3 ? b.re : nullptr;
    double* check_work; // 2pq doubles for the residual
    const bool in_group = g.present() && p > 0 && q > 0;
    const int32_t mark = stack_mark(ctx);
    if (in_group) {
        const int64_t work = lyapunov_group_scratch(p, q);
        if (int st = linalg::check_room(ctx, 2, p * q + work, 0)) return st;
        Mat space;
        linalg::push_mat(ctx, p, q, false, &x);
        std::copy(c.re, c.re + p * q, x.re);
        linalg::push_mat(ctx, 1, work, false, &space);
        if (int st = lyapunov_by_group(ctx, g, discrete, a, b_in, x, space.re)) {
            stack_drop_to(ctx, mark);
            return st;
        }
        check_work = space.re;
    } else {
        double *a_copy, *b_copy;
        const int64_t extra =
            (discrete ? kern::dlyap_scratch(p) : kern::sylvester_scratch(p, q)) + 2 * p * q;
        if (int st = prepare(ctx, nargin, c, extra, &x, &a_copy, &b_copy)) return st;
        const int64_t used = p * p + (b_copy ? q * q : 0);
        const bool ok = discrete ? kern::dlyap_solve(a_copy, x.re, p, a_copy + used)
                                 : kern::sylvester_solve(a_copy, b_copy, x.re, p, q, a_copy + used);
        if (!ok) return ST_NO_CONVERGENCE;
        check_work = a_copy + used + extra - 2 * p * q;
    }
    if (sym) symmetrise(x.re, p);
    bool solved = false;
    if (int st = check_solved(ctx, g, a, b_in, c, x.re, discrete, check_work, &solved)) {
        stack_drop_to(ctx, mark);
        return st;
    }
    if (!solved) {
        stack_drop_to(ctx, mark);
        return err_raise_id(ctx, "OZM:noSolution", -1, "Equation without solution", -1);
    }
    if (in_group) pop_top(ctx);
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

int builtin_lyap(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "RR[R")) return st;
    Mat a, b, c;
    linalg::get_mat(ctx, nargin - 1, &a);
    linalg::get_mat(ctx, 0, &c);
    const int64_t p = c.rows, q = c.cols;
    if (!a.square() || a.rows != p) return ST_INCOMPATIBLE_SIZE;
    if (nargin == 3) {
        linalg::get_mat(ctx, 1, &b);
        if (!b.square() || b.rows != q) return ST_INCOMPATIBLE_SIZE;
    } else if (q != p) {
        // A' stands for B: C must be square.
        return ST_INCOMPATIBLE_SIZE;
    }
    return solve(ctx, nargin, false);
}

int builtin_dlyap(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "RR")) return st;
    Mat a, c;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &c);
    if (!c.square() || !a.square() || a.rows != c.rows) return ST_BAD_SIZE;
    return solve(ctx, 2, true);
}
