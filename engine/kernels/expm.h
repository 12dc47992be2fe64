// The matrix exponential by scaling and squaring with the degree-6 diagonal
// Pade approximant, and scalars raised to a matrix power through it.
//
// Real matrices are n-by-n row-major; a complex matrix is one block, all real
// parts and then all imaginary parts. The result must not overlap the input
// or the scratch.
//
// Failure: the kernels return false, with e unspecified, when the infinity
// norm of the matrix to exponentiate (for the powers: of ln(x) A) is
// infinite; the exponential of such a matrix is not meaningful, and the
// caller reports "Algorithm does not converge". Any finite norm is scaled
// below 1/2 however many squarings that takes (up to 1025). NaN entries give
// NaN results, not a failure. A singular Pade denominator or a result beyond
// the double range shows as non-finite elements of e.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

// Doubles of scratch the exponentials need: a column buffer, the power
// matrix and the denominator.
inline ptrdiff_t expm_real_scratch(ptrdiff_t n) {
    return n * (2 * n + 1);
}
inline ptrdiff_t expm_complex_scratch(ptrdiff_t n) {
    return n * (4 * n + 2);
}

// e := exp(A). A is overwritten with A / 2^s, s the number of squarings.
[[nodiscard]] bool expm_real(double* a, ptrdiff_t n, double* e, double* scratch);
[[nodiscard]] bool expm_complex(BlockComplex a, ptrdiff_t n, BlockComplex e, double* scratch);

// e := x^A = exp(ln(x) A) for x > 0; the caller routes negative x to the
// complex form (here a negative or NaN x gives NaN). False also when ln x is
// infinite (x = 0 or +inf). A is overwritten.
[[nodiscard]] bool scalar_pow_matrix_real(double* a, ptrdiff_t n, double x, double* e,
                                          double* scratch);

// e := z^A = exp((ln|z| + i arg z) A) for z = x_re + i x_im, with the
// principal argument. False also when ln|z| is infinite (z = 0 or an
// infinite part). A is overwritten.
[[nodiscard]] bool scalar_pow_matrix_complex(BlockComplex a, ptrdiff_t n, double x_re, double x_im,
                                             BlockComplex e, double* scratch);

} // namespace kern
