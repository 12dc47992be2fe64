// lyap and dlyap through the Sylvester solver: the solution is computed in
// a pushed copy of C, with copies of A and B in the scratch, so that the
// arguments stay as they were until the result is complete.
#include <algorithm>

#include "engine/kernels/sylvester.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/lti.h"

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
    Mat x;
    double *a_copy, *b_copy;
    const int64_t extra = kern::sylvester_scratch(p, q);
    if (int st = prepare(ctx, nargin, c, extra, &x, &a_copy, &b_copy)) return st;
    const int64_t used = p * p + (b_copy ? q * q : 0);
    if (!kern::sylvester_solve(a_copy, b_copy, x.re, p, q, a_copy + used)) return ST_NO_CONVERGENCE;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_dlyap(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "RR")) return st;
    Mat a, c;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &c);
    if (!c.square() || !a.square() || a.rows != c.rows) return ST_BAD_SIZE;
    const int64_t n = c.rows;
    Mat x;
    double *a_copy, *b_copy;
    if (int st = prepare(ctx, 2, c, kern::dlyap_scratch(n), &x, &a_copy, &b_copy)) return st;
    if (!kern::dlyap_solve(a_copy, x.re, n, a_copy + n * n)) return ST_NO_CONVERGENCE;
    return stack_drop_below(ctx, 1, 2);
}
