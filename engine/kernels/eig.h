// Eigenvalues of dense real matrices, characteristic polynomials of real and
// complex matrices, balancing, and infinity norms.
//
// Matrices are n-by-n and row-major with stride n; complex ones are two
// separate arrays. Input matrices are overwritten unless const. Every kernel
// accepts n < 1: nothing is computed, the norms are 0, hessenberg_qr_eig
// succeeds and the characteristic polynomials are c[0] = 1. Polynomials are
// n + 1 coefficients, highest power first, leading coefficient 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel.h"

namespace kern {

// Reduces A to upper Hessenberg form by stabilised elementary similarity
// transformations. The multipliers are left below the subdiagonal, where
// hessenberg_qr_eig does not look. perm[i] (i = 1..n-2) is the row that was
// exchanged with row i.
void hessenberg_elim(double* a, ptrdiff_t n, int32_t* perm);

// The eigenvalues of the upper Hessenberg part of h (destroyed) by
// double-shift QR with a budget of 30 * n iterations in all. wr and wi get
// n real and imaginary parts; an eigenvalue lands in the slot of the row
// where it split off, so a complex pair takes two adjacent slots with the
// positive imaginary part first. False when the budget ran out, or at once
// when the Hessenberg part holds an infinite or NaN entry; the slots not
// reached are then left as they were.
[[nodiscard]] bool hessenberg_qr_eig(double* h, ptrdiff_t n, double* wr, double* wi);

// Doubles of scratch sym_eig_jacobi needs.
inline ptrdiff_t sym_eig_jacobi_scratch(ptrdiff_t n) {
    return 2 * n;
}

// The eigenvalues d (in no particular order) and, when v is given, the
// eigenvectors (column j of v belongs to d[j]) of the symmetric A by cyclic
// Jacobi rotations. Only A's strict upper triangle is read after the start,
// and only it is changed. Stops after 50 sweeps, which finite input never
// needs; NaN input gives NaN values.
void sym_eig_jacobi(double* a, ptrdiff_t n, double* d, double* v, double* scratch);

// Doubles of scratch charpoly_real needs.
inline ptrdiff_t charpoly_real_scratch(ptrdiff_t n) {
    return 4 * n + 1;
}

// The characteristic polynomial c (n + 1) of A (destroyed) from its
// eigenvalues. False, with c unwritten, when the eigenvalue iteration did
// not converge; the caller reports "Algorithm does not converge".
[[nodiscard]] bool charpoly_real(double* a, ptrdiff_t n, double* c, double* scratch);

// The characteristic polynomial c (n + 1 in each part) of the complex A
// (destroyed) by reduction to companion form; perm holds n entries. Where a
// column has nothing left to eliminate the matrix splits, and the
// polynomials of the diagonal blocks are multiplied.
void charpoly_complex(SplitComplex a, ptrdiff_t n, SplitComplex c, int32_t* perm);

// A := D^-1 A D with D = diag(scale), every scale a power of two in
// (2^-49, 2^49), chosen so that row and column sums come close; the
// transformation is exact. A row or column that is entirely zero is never
// scaled.
void balance_matrix(double* a, ptrdiff_t n, double* scale);
void balance_matrix_complex(SplitComplex a, ptrdiff_t n, double* scale);

// The largest row sum of absolute values (complex: moduli). A row whose sum
// is NaN is passed over; an infinite entry gives an infinite norm.
double matrix_norm_inf(const double* a, ptrdiff_t n);
double matrix_norm_inf_complex(ConstSplitComplex a, ptrdiff_t n);

} // namespace kern
