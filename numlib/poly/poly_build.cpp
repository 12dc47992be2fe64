// poly: the monic polynomial of a list of roots, or the characteristic
// polynomial of a square matrix.
#include <algorithm>

#include "engine/kernels/eig.h"
#include "engine/kernels/roots.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/poly/poly.h"

namespace {

// Checks room before pushing anything. Then it pushes the 1-by-(n+1) result row, runs the kernel
// on a scratch copy of the matrix now at depth 1, and drops that matrix.
int characteristic(EngineContext* ctx, int64_t n, bool cx) {
    // The kernels destroy the matrix: they get a copy in the scratch.
    const int64_t copy = linalg::mat_units(n, n, cx);
    const int64_t scratch =
        copy + (cx ? kern::doubles_for_ints(n) : kern::charpoly_real_scratch(n));
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(1, n + 1, cx), scratch)) return st;
    linalg::Mat c, a;
    linalg::push_mat(ctx, 1, n + 1, cx, &c);
    linalg::get_mat(ctx, 1, &a);
    double* work = linalg::reserve(ctx, scratch);
    std::copy(a.re, a.re + copy, work);
    if (cx) {
        // The complex kernel reads the imaginary part at work + n*n and uses integer workspace
        // after the copy. Only the real kernel reports failure.
        kern::charpoly_complex({work, work + n * n}, n, {c.re, c.im}, kern::ints_in(work + copy));
    } else if (!kern::charpoly_real(work, n, c.re, work + copy)) {
        return ST_NO_CONVERGENCE;
    }
    return stack_drop_below(ctx, 1, 1);
}

int from_roots(EngineContext* ctx, int64_t n, bool cx) {
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(1, n + 1, cx), 0)) return st;
    linalg::Mat c, r;
    linalg::push_mat(ctx, 1, n + 1, cx, &c);
    linalg::get_mat(ctx, 1, &r);
    if (!cx) {
        kern::poly_from_real_roots(r.re, n, c.re);
    } else if (kern::poly_from_complex_roots({r.re, r.im}, n, {c.re, c.im})) {
        // When poly_from_complex_roots returns true, the result on top is made real.
        top_make_real(ctx);
    }
    return stack_drop_below(ctx, 1, 1);
}

} // namespace

int builtin_poly(EngineContext* ctx, int, int, uintptr_t) {
    linalg::Mat x;
    if (int st = linalg::get_mat_retry(ctx, 0, &x)) return st;
    // An empty input gives the polynomial 1.
    if (x.empty()) {
        if (int st = push_real(ctx, 1)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    const bool cx = x.im != nullptr;
    // A 1-by-1 input is a single root, not a matrix: [3] gives [1 -3].
    if (x.square() && x.rows > 1) return characteristic(ctx, x.rows, cx);
    if (x.rows != 1 && x.cols != 1) return ST_NON_VECTOR;
    return from_roots(ctx, x.count(), cx);
}
