// svd, rank, cond, pinv, orth and null: the builtins on the singular value
// decomposition. Every one reads and checks its arguments, checks the room
// for its results and scratch, and only then changes the stacks; a kernel
// that does not converge gives 9 and never hands its values on.
#include <algorithm>
#include <cmath>

#include "numlib/linalg/linalg.h"
#include "numlib/linalg/svd_factors.h"

using linalg::Mat;

namespace {

// The default rank tolerance for rank, orth and null is max(m, n) times the largest singular value
// times this factor. For example, a 3-by-5 matrix whose largest value is 2 gets a tolerance of
// 1e-11.
constexpr double kRankFactor = 1e-12;
// This is 5000 machine epsilons, about 1.11e-12, and is used only for pinv's default tolerance.
constexpr double kPinvFactor = 5000 * 0x1p-52;
// A sentinel meaning "no tolerance given": rank and pinv replace any negative tolerance with their
// default.
constexpr double kDefaultTolerance = -1;

// The singular values of a in far-end scratch, with
// `pushes` results of `units` to follow; *w holds min(m, n) values.
int values_of(EngineContext* ctx, const Mat& a, int pushes, int64_t units, double** w) {
    const int64_t f = std::min(a.rows, a.cols);
    // The f values take the front of the scratch, and the kernel's own scratch starts right after
    // them, at *w + f.
    const int64_t scratch = f + linalg::values_scratch(a.rows, a.cols, a.im != nullptr);
    // Room is checked before anything is reserved, so a shortage leaves the stack untouched.
    if (int st = linalg::check_room(ctx, pushes, units, scratch)) return st;
    *w = linalg::reserve(ctx, scratch);
    // On failure the caller returns at once, so the unconverged values are never pushed.
    if (!linalg::singular_values(a, *w, *w + f)) return ST_NO_CONVERGENCE;
    return 0;
}

// The three factors of the svd with the argument below them.
int svd_three(EngineContext* ctx, const Mat& a, bool economy, int drop) {
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    // For example, m = 5 and n = 3 give p = 3 and e = 3 in economy form, and p = 5 and e = 3 in
    // full form.
    const int64_t p = linalg::u_columns(m, n, economy), e = linalg::v_columns(m, n, economy);
    const bool cx = a.im != nullptr;
    const int64_t units =
        linalg::mat_units(m, p, cx) + linalg::mat_units(p, e, false) + linalg::mat_units(n, e, cx);
    const int64_t scratch = f + linalg::factors_scratch(linalg::factor_shape(m, n, economy), cx);
    if (int st = linalg::check_room(ctx, 3, units, scratch)) return st;
    // Removes the flag argument, if there is one, so that the matrix stays on top.
    stack_drop_below(ctx, 0, drop);
    Mat v, s, u;
    push_mat(ctx, n, e, cx, &v);
    push_mat(ctx, p, e, false, &s);
    push_mat(ctx, m, p, cx, &u);
    Mat x;
    // The matrix now sits at depth 3, below V, S and U.
    linalg::get_mat(ctx, 3, &x);
    double* w = linalg::reserve(ctx, scratch);
    // The kernel writes U and V straight into the pushed outputs.
    if (!linalg::singular_factors(x, u, w, v, w + f)) return ST_NO_CONVERGENCE;
    linalg::set_diagonal(s, w, nullptr);
    // Removes the argument matrix from beneath the three outputs.
    return stack_drop_below(ctx, 3, 1);
}

} // namespace

int builtin_svd(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    // Allows either three outputs, or one output with a lone matrix argument. Two outputs, and
    // svd(A, flag) with one output, are rejected.
    if (!(nout == 3 || (nargin == 1 && nout == 1))) return ST_TOO_FEW_ARGOUT;
    if (int st = args_check(ctx, nargin, "C*")) return st;
    Mat a;
    // The matrix is the deepest argument.
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    bool full = true;
    if (nargin == 2)
        if (int st = arg_get_bool(ctx, 0, &full)) return st;
    // The economy flag is the negation of full, and nargin - 1 drops the flag if it was given.
    if (nout == 3) return svd_three(ctx, a, !full, nargin - 1);
    double* w;
    const int64_t f = std::min(a.rows, a.cols);
    // The room check covers one f-by-1 real column.
    if (int st = values_of(ctx, a, 1, f, &w)) return st;
    Mat s;
    push_mat(ctx, f, 1, false, &s);
    std::copy(w, w + f, s.re);
    return stack_drop_below(ctx, 1, 1);
}

int builtin_rank_cond(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    Mat a;
    double tol = kDefaultTolerance;
    if (selector == 'c') {
        if (int st = linalg::get_mat(ctx, 0, &a)) return as_overload(st);
    } else {
        if (int st = args_check(ctx, nargin, "$C[r")) return st;
        bool given;
        if (int st = linalg::read_tolerance(ctx, nargin, true, &tol, &given)) return st;
        if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    }
    double result = 0;
    if (!a.empty()) {
        double* w;
        if (int st = values_of(ctx, a, 1, 1, &w)) return st;
        const int64_t f = std::min(a.rows, a.cols);
        if (selector == 'c') {
            // Of a wide matrix too: the smallest of its min(m, n) values.
            result = w[f - 1] == 0 ? INFINITY : w[0] / w[f - 1];
        } else {
            // For example, a 3-by-5 matrix with a largest value of 2 gets 5 * 2 * 1e-12 = 1e-11.
            if (tol < 0) tol = double(std::max(a.rows, a.cols)) * w[0] * kRankFactor;
            result = double(std::count_if(w, w + f, [&](double x) { return x > tol; }));
        }
    } else if (int st = linalg::check_room(ctx, 1, 1, 0)) {
        return st;
    }
    stack_drop_below(ctx, 0, nargin);
    return push_real(ctx, result);
}

int builtin_pinv(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "$C[r")) return st;
    double tol = kDefaultTolerance;
    bool given;
    if (int st = linalg::read_tolerance(ctx, nargin, true, &tol, &given)) return st;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool cx = a.im != nullptr;
    // Both economy factors have f columns: U is m-by-f and V is n-by-f, which is why the loop
    // strides by f.
    const linalg::FactorShape shape = linalg::factor_shape(m, n, true);
    const int64_t scratch = linalg::held_scratch(shape, cx);
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(n, m, cx), scratch)) return st;
    stack_drop_below(ctx, 0, nargin - 1);
    Mat x;
    push_mat(ctx, n, m, cx, &x);
    // The matrix is now at depth 1, beneath x.
    linalg::get_mat(ctx, 1, &a);
    const linalg::HeldFactors h = linalg::carve_factors(linalg::reserve(ctx, scratch), shape, cx);
    const Mat &u = h.u, &v = h.v;
    const double* w = h.w;
    if (!linalg::singular_factors(a, u, h.w, v, h.kernel)) return ST_NO_CONVERGENCE;
    // The f > 0 test keeps an empty matrix from reading w[0]. For example, a 4-by-2 matrix with
    // w[0] = 3 gets about 1.33e-11.
    if (f > 0 && tol < 0) tol = double(std::max(m, n)) * w[0] * kPinvFactor;
    // Values from index r onward are treated as zero, so there is never a division by them.
    const int64_t r = linalg::leading_above(w, f, tol);
    // X = V diag(1/w) U^H over the leading r values.
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < m; ++j) {
            double sr = 0, si = 0;
            for (int64_t k = 0; k < r; ++k) {
                const double vr = v.re[i * f + k] / w[k], vi = cx ? v.im[i * f + k] / w[k] : 0;
                // Negating u.im conjugates U, which forms U^H.
                const double ur = u.re[j * f + k], ui = cx ? -u.im[j * f + k] : 0;
                sr += vr * ur - vi * ui;
                si += vr * ui + vi * ur;
            }
            x.re[i * m + j] = sr;
            if (cx) x.im[i * m + j] = si;
        }
    }
    // Removes the argument matrix from beneath x.
    return stack_drop_below(ctx, 1, 1);
}

int builtin_orth_null(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const bool null_space = selector == 'n';
    if (nargin == 0 && null_space) return push_null_value(ctx);
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    double tol = kDefaultTolerance;
    bool given;
    if (int st = linalg::read_tolerance(ctx, nargin, false, &tol, &given)) return st;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool cx = a.im != nullptr;
    // The economy U holds the range; V is whole for the null space.
    const linalg::FactorShape shape{m, n, f, n};
    const int64_t scratch = linalg::held_scratch(shape, cx);
    const int64_t out_rows = null_space ? n : m;
    // The square room covers either output, since r <= m and n - r <= n.
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(out_rows, out_rows, cx), scratch))
        return st;
    const linalg::HeldFactors h = linalg::carve_factors(linalg::reserve(ctx, scratch), shape, cx);
    if (!linalg::singular_factors(a, h.u, h.w, h.v, h.kernel)) return ST_NO_CONVERGENCE;
    // Exactly -1 selects the default; any other value is used as it is.
    if (tol == kDefaultTolerance) tol = f > 0 ? double(std::max(m, n)) * h.w[0] * kRankFactor : 0;
    const int64_t r = linalg::leading_above(h.w, f, tol);
    const Mat &u = h.u, &v = h.v;
    const Mat& from = null_space ? v : u;
    // For example, a 3-by-4 matrix of rank 2 gets, from null, the 4-by-2 matrix of V's columns 2
    // and 3, and from orth, the 3-by-2 matrix of U's first two columns.
    const int64_t first = null_space ? r : 0, count = null_space ? n - r : r;
    stack_drop_below(ctx, 0, nargin);
    // The pushed result lies below the scratch, which stays where it is.
    Mat out;
    push_mat(ctx, from.rows, count, cx, &out);
    for (int64_t i = 0; i < out.rows; ++i) {
        for (int64_t j = 0; j < out.cols; ++j) {
            // The stride is from.cols, which is f for U and n for V.
            out.re[i * out.cols + j] = from.re[i * from.cols + first + j];
            if (cx) out.im[i * out.cols + j] = from.im[i * from.cols + first + j];
        }
    }
    // The arguments were already dropped, so the result is the only value left.
    return 0;
}
