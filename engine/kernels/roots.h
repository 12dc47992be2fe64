// Polynomials from their roots, and roots of real and complex polynomials by
// the eigenvalues of a companion matrix or by Laguerre's iteration with
// deflation.
//
// A polynomial of degree n is n + 1 coefficients, highest power first; a
// complex one is two such arrays. Roots are n values in each part. Roots at
// zero, stripped from the end of the coefficients, take the highest indices;
// the others fill the remaining slots as each kernel says. A zero leading
// coefficient is the caller's to strip; it makes the roots infinite or NaN,
// or the iteration fail.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

// The starting tolerance every caller hands to the Laguerre iterations.
constexpr double kLaguerreScale = 1e-7;

// c (n + 1) := the monic polynomial with the n given roots.
void poly_from_real_roots(const double* roots, ptrdiff_t n, double* c);

// c := the monic polynomial with the n given complex roots, always computed
// in full. True when every non-real root has its own conjugate partner among
// the others (the polynomial is real); a NaN imaginary part has none.
bool poly_from_complex_roots(ConstSplitComplex roots, ptrdiff_t n, SplitComplex c);

// One root of the real polynomial c of degree n by Laguerre's method from
// the start x, at most 200 steps. A negative *x_im on entry starts in real
// arithmetic, which turns complex for good when the iteration needs it. On
// return *x_im is -1 when x_re is to be taken as a real root, otherwise
// |im(x)| for the pair x_re +- i x_im. True when the step fell below
// max(1e-9, scale * e^-n), or when the iteration stopped (200 steps, or a
// step not defined: NaN, or a zero denominator) where p(x) is down to the
// rounding of its own evaluation; otherwise false, so that no start that is
// not a root is ever taken as one.
[[nodiscard]] bool laguerre_root(const double* c, ptrdiff_t n, double* x_re, double* x_im,
                                 double scale);

// The same for complex coefficients, always in complex arithmetic; x is the
// root on success.
[[nodiscard]] bool laguerre_root_complex(ConstSplitComplex c, ptrdiff_t n, double* x_re,
                                         double* x_im, double scale);

// The roots of the real polynomial c (overwritten: made monic and deflated)
// by Laguerre's iteration from up to 30 starts per root. A real root takes
// the top free slot, a pair the top two (+ above -); the last quadratic is
// solved in closed form into slots 0 (+) and 1 (-). *complex_pair (when
// given) tells whether a pair was produced. False when no start converged
// for some root: the roots are then incomplete, and the caller reports
// "Algorithm does not converge".
[[nodiscard]] bool poly_roots_iter(double* c, ptrdiff_t n, SplitComplex roots, bool* complex_pair);

// The roots of the complex polynomial c (overwritten), each found root in
// the top free slot, by Laguerre's iteration from up to 30 starts per root.
// Negligible imaginary parts take the real path. False as poly_roots_iter.
[[nodiscard]] bool poly_roots_iter_complex(SplitComplex c, ptrdiff_t n, SplitComplex roots);

// Doubles of scratch the companion root finders need.
inline ptrdiff_t poly_roots_companion_scratch(ptrdiff_t n) {
    return n * n + 2 * n;
}
inline ptrdiff_t poly_roots_companion_complex_scratch(ptrdiff_t n) {
    return 2 * n * n + 3 * n;
}

// The companion matrix of c (degree n >= 1, c[0] != 0): row 0 holds
// -c[j+1] / c[0], ones lie on the subdiagonal.
void companion_matrix(const double* c, ptrdiff_t n, double* m);

// The roots of c as the eigenvalues of its companion matrix, balanced so
// that its entries, which grow like the coefficients, do not drown the
// small eigenvalues in the iteration's rounding; in their
// eigenvalue slots (pairs with + first). When the eigenvalue iteration does
// not converge, poly_roots_iter takes over on a copy of c in the scratch.
// *complex_root (when given) tells whether some root has a non-zero or NaN
// imaginary part (after the fallback: whether it produced a pair). False
// only when the fallback failed too.
[[nodiscard]] bool poly_roots_companion(const double* c, ptrdiff_t n, SplitComplex roots,
                                        double* scratch, bool* complex_root);

// The roots of the complex c as the diagonal of the complex Schur form of
// its balanced companion matrix, in order; poly_roots_iter_complex on a copy of c when
// the Schur form does not converge. False only when that failed too.
[[nodiscard]] bool poly_roots_companion_complex(ConstSplitComplex c, ptrdiff_t n,
                                                SplitComplex roots, double* scratch);

} // namespace kern
