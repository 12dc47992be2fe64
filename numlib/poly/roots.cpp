// roots: the roots of one polynomial or of each column (row) of a matrix,
// as the eigenvalues of balanced companion matrices: the lapack group's eig
// for real polynomials when the group is registered, else the kernels.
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

// The lapack group's eig, when the group is registered.
BuiltinHandler lapack_eig(EngineContext* ctx) {
    const BuiltinRecord* group = find_library_record(ctx, "=lapack", nullptr, 0, nullptr);
    const BuiltinRecord* eig = group ? find_library_record(ctx, "eig", group, 0, nullptr) : nullptr;
    return eig && eig->handler ? reinterpret_cast<BuiltinHandler>(const_cast<void*>(eig->handler))
                               : nullptr;
}

// The roots of the real polynomial at column j as in roots_of, the
// eigenvalues by `eig` on its companion matrix, pushed over the arguments
// and r (p at position `below`, its coefficients from `offset` on).
// *fallback when eig did not converge (NaN or infinite coefficients): the
// kernels are to take the column. Another failure comes back as it is,
// the companion matrix perhaps still pushed.
int roots_by_eig(EngineContext* ctx, BuiltinHandler eig, int below, int64_t offset, const Layout& l,
                 int64_t j, bool* fallback) {
    Mat p, r;
    linalg::get_mat(ctx, below, &p);
    p.re += offset;
    linalg::get_mat(ctx, 0, &r);
    const int64_t n = l.n;
    auto coef = [&](int64_t i) { return p.re[i * l.step + j * l.next]; };
    int64_t lead = 0, trail = 0;
    while (lead <= n && coef(lead) == 0)
        ++lead;
    while (lead <= n && trail < n - lead && coef(n - trail) == 0)
        ++trail;
    const int64_t k = n - lead - trail;
    const double fill = lead > n ? std::numeric_limits<double>::quiet_NaN()
                                 : std::numeric_limits<double>::infinity();
    for (int64_t i = 0; i < n; ++i) {
        r.re[i * l.k + j] = i < k + trail ? 0.0 : fill;
        r.im[i * l.k + j] = 0;
    }
    if (k == 1) r.re[j] = -coef(lead + 1) / coef(lead);
    if (k <= 1) return 0;
    // The driver balances the matrix itself.
    if (int st = linalg::check_room(ctx, 1, k * k, k + 1)) return st;
    Mat m;
    linalg::push_mat(ctx, k, k, false, &m);
    double* c = linalg::reserve(ctx, k + 1);
    for (int64_t i = 0; i <= k; ++i)
        c[i] = coef(lead + i);
    kern::companion_matrix(c, k, m.re);
    if (int st = call_builtin_by_handler(ctx, eig, 1, 1)) {
        if (st != ST_NO_CONVERGENCE) return st;
        pop_top(ctx);
        *fallback = true;
        return 0;
    }
    Mat e;
    linalg::get_mat(ctx, 0, &e);
    linalg::get_mat(ctx, 1, &r);
    for (int64_t i = 0; i < k; ++i) {
        r.re[i * l.k + j] = e.re[i];
        r.im[i * l.k + j] = e.im ? e.im[i] : 0.0;
    }
    pop_top(ctx);
    return 0;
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
    const int32_t mark = stack_mark(ctx);
    linalg::push_mat(ctx, n, l.k, true, &r);
    linalg::get_mat(ctx, nargin, &p);
    p.re += lead;
    if (p.im) p.im += lead;
    bool real = true;
    const BuiltinHandler eig = p.im ? nullptr : lapack_eig(ctx);
    for (int64_t j = 0; j < l.k; ++j) {
        bool fallback = eig == nullptr;
        if (eig) {
            if (int st = roots_by_eig(ctx, eig, nargin, lead, l, j, &fallback)) {
                // The arguments stay as they were: a growth runs the call again.
                stack_drop_to(ctx, mark);
                return st;
            }
        }
        if (!fallback) continue;
        linalg::get_mat(ctx, nargin, &p);
        p.re += lead;
        if (p.im) p.im += lead;
        linalg::get_mat(ctx, 0, &r);
        if (!roots_of(p, l, j, r, linalg::reserve(ctx, scratch))) return ST_NO_CONVERGENCE;
    }
    linalg::get_mat(ctx, 0, &r);
    for (int64_t i = 0; i < n * l.k && real; ++i)
        real = r.im[i] == 0;
    if (real && !p.im) top_make_real(ctx);
    return stack_drop_below(ctx, 1, nargin);
}
