// roots: the roots of one polynomial or of each column (row) of a matrix,
// as the eigenvalues of companion matrices.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/kernels/roots.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/poly/poly.h"

namespace {

using linalg::Mat;

// Where the polynomials lie in p: k of them, n + 1 coefficients each,
// coefficient i of polynomial j at i * step + j * next.
struct Layout {
    int64_t n, k, step, next;
};

// The roots of the polynomial at column j of r (n by k), both parts. Leading
// zero coefficients make roots at infinity, placed after the others; a
// polynomial that is all zeros has no defined roots (NaN).
bool roots_of(const Mat& p, const Layout& l, int64_t j, const Mat& r, double* work) {
    const int64_t n = l.n;
    double *cr = work, *ci = work + n + 1, *rr = work + 2 * n + 2, *ri = rr + n;
    double* scratch = ri + n;
    for (int64_t i = 0; i <= n; ++i) {
        cr[i] = p.re[i * l.step + j * l.next];
        ci[i] = p.im ? p.im[i * l.step + j * l.next] : 0.0;
    }
    int64_t lead = 0;
    while (lead <= n && cr[lead] == 0 && ci[lead] == 0)
        ++lead;
    const int64_t m = n - lead;
    const double fill = lead > n ? std::numeric_limits<double>::quiet_NaN()
                                 : std::numeric_limits<double>::infinity();
    std::fill_n(rr, n, fill);
    std::fill_n(ri, n, 0.0);
    if (m > 0) {
        bool ok;
        if (p.im) {
            ok = kern::poly_roots_companion_complex({cr + lead, ci + lead}, m, {rr, ri}, scratch);
        } else {
            ok = kern::poly_roots_companion(cr + lead, m, {rr, ri}, scratch, nullptr);
        }
        if (!ok) return false;
    }
    for (int64_t i = 0; i < n; ++i) {
        r.re[i * l.k + j] = rr[i];
        r.im[i * l.k + j] = ri[i];
    }
    return true;
}

} // namespace

int builtin_roots(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "C[r")) return st;
    int dim = 0;
    if (nargin == 2) {
        double d;
        arg_get_real_scalar(ctx, 0, &d);
        if (d != 1 && d != 2) return ST_BAD_ARGUMENT;
        dim = int(d);
    }
    Mat p;
    linalg::get_mat(ctx, nargin - 1, &p);
    Layout l{p.rows - 1, p.cols, p.cols, 1};
    if (dim == 2) l = {p.cols - 1, p.rows, 1, p.cols};
    int64_t lead = 0;
    if (dim == 0 && (p.rows == 1 || p.cols == 1)) {
        // A single polynomial drops its leading zeros.
        const int64_t count = p.count();
        while (lead < count && p.re[lead] == 0 && (!p.im || p.im[lead] == 0))
            ++lead;
        l = {count - lead - 1, 1, 1, 0};
    }
    if (l.n < 1 || l.k < 1) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    const int64_t n = l.n;
    const int64_t scratch = 4 * n + 2 + kern::poly_roots_companion_complex_scratch(n);
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(n, l.k, true), scratch)) return st;
    Mat r;
    linalg::push_mat(ctx, n, l.k, true, &r);
    linalg::get_mat(ctx, nargin, &p);
    p.re += lead;
    if (p.im) p.im += lead;
    double* work = linalg::reserve(ctx, scratch);
    bool real = true;
    for (int64_t j = 0; j < l.k; ++j)
        if (!roots_of(p, l, j, r, work)) return ST_NO_CONVERGENCE;
    for (int64_t i = 0; i < n * l.k && real; ++i)
        real = r.im[i] == 0;
    if (real && !p.im) top_make_real(ctx);
    return stack_drop_below(ctx, 1, nargin);
}
