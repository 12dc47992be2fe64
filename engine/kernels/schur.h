// Schur forms and functions of triangular matrices.
//
// Matrices are n-by-n and row-major; complex ones are two separate arrays.
// Q is optional (a null pointer, or null parts for a complex Q); when given
// it receives the orthogonal or unitary factor. The Schur kernels return
// false when 100 * n sweeps did not converge; T and Q then hold the last
// sweep's state, and the caller reports "Algorithm does not converge".
// They return false at once, T unchanged, when an entry is NaN or infinite.
#pragma once

#include <cstddef>

#include "engine/kernels/householder.h"
#include "engine/kernels/kernel.h"

namespace kern {

// Doubles of scratch that the Schur kernels need (the Hessenberg step's).
inline ptrdiff_t schur_real_scratch(ptrdiff_t n) {
    return hessenberg_scratch(n);
}
inline ptrdiff_t schur_complex_scratch(ptrdiff_t n) {
    return hessenberg_complex_scratch(n);
}

// A = Q * T * Q^T with T quasi-triangular: 2-by-2 blocks remain only for
// complex conjugate pairs, whose presence *complex_pair (when given) reports
// on success. Entries below the subdiagonal are exactly 0.
[[nodiscard]] bool schur_real(double* t, ptrdiff_t n, double* q, double* scratch,
                              bool* complex_pair);

// Turns the real Schur form of schur_real (and its Q) into a complex
// triangular one; the eigenvalue with the positive imaginary part of each
// pair comes first. T.re and Q.re hold the real form on entry.
void schur_real_to_complex(SplitComplex t, ptrdiff_t n, SplitComplex q);

// A = Q * T * Q^H with T upper triangular up to rounding-sized entries left
// on the subdiagonal where a 2-by-2 block was split in closed form.
[[nodiscard]] bool schur_complex(SplitComplex t, ptrdiff_t n, SplitComplex q, double* scratch);

// One double-shift QR sweep over the window of rows l..h of the Hessenberg
// matrix T, h = n - 1 - deflated, at least three rows; shift is the
// exceptional shift added to the trace and determinant (0 normally).
// Reflections are applied to whole rows and columns of T, and to Q.
void schur_double_shift_step(double* t, ptrdiff_t n, double* q, ptrdiff_t l, ptrdiff_t deflated,
                             double shift);
void schur_double_shift_step_complex(SplitComplex t, ptrdiff_t n, SplitComplex q, ptrdiff_t l,
                                     ptrdiff_t deflated, double shift);

// Parlett's recurrence on the upper triangular T: fills F's strictly upper
// triangle, superdiagonal by superdiagonal, from F's diagonal f(T_kk).
// Entries between equal diagonal entries keep the caller's value. Returns
// the least of |T00|^2 and the squared moduli of the differences divided
// by.
double parlett_recurrence(ConstSplitComplex t, ptrdiff_t n, SplitComplex f);

// F := U * f(T) * U^H from the complex Schur form (T, U) by Parlett's
// recurrence. F holds f(T_kk) on its diagonal and zeros above it on entry.
// T is destroyed. *imag_significant (when given) tells whether F's imaginary
// part is more than rounding; *estimate (when given) is an error estimate
// in [eps, 1]. Equal diagonal entries leave their coupling entry of F as the
// caller set it and drive the estimate up.
void triangular_matrix_function(SplitComplex t, ConstSplitComplex u, ptrdiff_t n, SplitComplex f,
                                bool* imag_significant, double* estimate);

} // namespace kern
