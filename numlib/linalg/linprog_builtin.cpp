// linprog: minimises c*x subject to A*x <= b and lb <= x <= ub with the
// simplex kernel, which maximises; the arguments stay as they were until
// the result is known.
#include <cmath>

#include "engine/kernels/simplex.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/linalg_util.h"

using linalg::Mat;

namespace {

// A column of at most `rows` entries (any count when rows < 0).
bool column_of(const Mat& v, int64_t rows) {
    return v.cols <= 1 && (rows < 0 || v.rows <= rows);
}

} // namespace

int builtin_linprog(EngineContext* ctx, int nargin, int, uintptr_t) {
    Mat arg[5];
    for (int i = 0; i < nargin; ++i)
        if (int st = linalg::get_mat_retry(ctx, nargin - 1 - i, &arg[i])) return st;
    const Mat &c = arg[0], &a = arg[1], &b = arg[2];
    const int64_t m = a.rows, n = m > 0 ? a.cols : c.cols;
    if (!(c.rows == 1 && c.cols == n) && !(n == 0 && c.cols == 0)) return ST_INCOMPATIBLE_SIZE;
    if (b.rows != m || !column_of(b, -1)) return ST_INCOMPATIBLE_SIZE;
    for (int i = 3; i < nargin; ++i)
        if (!column_of(arg[i], n)) return ST_INCOMPATIBLE_SIZE;
    if (c.im || a.im || b.im || (nargin > 3 && arg[3].im) || (nargin > 4 && arg[4].im))
        return ST_WRONG_ARG_TYPE;
    const int64_t scratch = kern::simplex_solve_scratch(n, m);
    if (int st = linalg::check_room(ctx, 1, n, scratch)) return st;
    Mat x;
    linalg::push_mat(ctx, n, 1, false, &x);
    for (int i = 0; i < nargin; ++i)
        linalg::get_mat(ctx, nargin - i, &arg[i]);
    for (int64_t j = 0; j < n; ++j)
        x.re[j] = -c.re[j];
    const Mat* lb = nargin > 3 ? &arg[3] : nullptr;
    const Mat* ub = nargin > 4 ? &arg[4] : nullptr;
    if (!kern::simplex_solve(n, a.re, b.re, x.re, m, lb ? lb->re : nullptr, lb ? lb->rows : 0,
                             ub ? ub->re : nullptr, ub ? ub->rows : 0, x.re,
                             linalg::reserve(ctx, scratch)))
        return ST_NO_CONVERGENCE;
    // An infeasible problem leaves every x_j NaN.
    for (int64_t j = 0; j < n; ++j)
        if (std::isnan(x.re[j])) return ST_NO_CONVERGENCE;
    return stack_drop_below(ctx, 1, nargin);
}
