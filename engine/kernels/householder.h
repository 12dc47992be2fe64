// Householder reflections, Hessenberg reduction and QR factorisation.
//
// A reflection is (v, tau) with H = I - tau * v * v^T (complex:
// I - tau * v * v^H, Hermitian and unitary). v is not normalised; a zero
// input gives v = 0 and tau = 1, which is H = I. H * x = -sign(x0) * |x| * e1
// (complex: -phase(x0) * |x| * e1), with sign(0) = +1.
//
// Matrices are row-major. A complex matrix is two separate arrays; an absent
// optional complex matrix has null pointers. Nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel.h"

namespace kern {

// The reflection for the n >= 1 entries x[0], x[stride], ...; v receives n
// contiguous doubles (complex: n in each part). Returns tau.
double householder_vector(const double* x, ptrdiff_t stride, ptrdiff_t n, double* v);
double householder_vector_complex(ConstSplitComplex x, ptrdiff_t stride, ptrdiff_t n,
                                  SplitComplex v);

// A := H * A on rows first..min(end, rows)-1 of all cols columns (left), or
// A := A * H on columns first..min(end, cols)-1 of all rows rows (right), of
// a rows-by-cols matrix with the given row stride. Entry k of v belongs to
// row (column) first + k. An empty band changes nothing.
void householder_apply_left(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                            ptrdiff_t first, ptrdiff_t end, const double* v, double tau);
void householder_apply_right(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                             ptrdiff_t first, ptrdiff_t end, const double* v, double tau);
void householder_apply_left_complex(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows,
                                    ptrdiff_t cols, ptrdiff_t first, ptrdiff_t end,
                                    ConstSplitComplex v, double tau);
void householder_apply_right_complex(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows,
                                     ptrdiff_t cols, ptrdiff_t first, ptrdiff_t end,
                                     ConstSplitComplex v, double tau);

// Doubles of scratch that the Hessenberg reductions need.
inline ptrdiff_t hessenberg_scratch(ptrdiff_t n) {
    return n;
}
inline ptrdiff_t hessenberg_complex_scratch(ptrdiff_t n) {
    return 2 * n;
}

// A := Q^T * A * Q (complex: Q^H * A * Q) upper Hessenberg, with exact zeros
// below the subdiagonal, for the n-by-n A. Q (n-by-n) is formed when given.
void hessenberg_reduce(double* a, ptrdiff_t n, double* q, double* scratch);
void hessenberg_reduce_complex(SplitComplex a, ptrdiff_t n, SplitComplex q, double* scratch);

// Doubles of scratch that QR needs: v, then the column norms when pivoting.
inline ptrdiff_t qr_scratch(ptrdiff_t m, ptrdiff_t n, bool pivoting) {
    return m + (pivoting ? n : 0);
}
inline ptrdiff_t qr_complex_scratch(ptrdiff_t m, ptrdiff_t n, bool pivoting) {
    return 2 * m + (pivoting ? n : 0);
}

// A * P = Q * R for the m-by-n A: R (upper trapezoidal, exact zeros below
// the diagonal) replaces A; Q (m-by-m, orthogonal or unitary) is formed when
// given. With perm (n entries) the columns are pivoted by their norms and
// column j of A * P is column perm[j] of the input; without it P = I.
void qr_decompose(double* a, ptrdiff_t m, ptrdiff_t n, double* q, int32_t* perm, double* scratch);
void qr_decompose_complex(SplitComplex a, ptrdiff_t m, ptrdiff_t n, SplitComplex q, int32_t* perm,
                          double* scratch);

} // namespace kern
