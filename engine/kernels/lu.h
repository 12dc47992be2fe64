// LU factorisation, Gaussian elimination and determinants with partial
// pivoting. Every matrix is row-major with its column count as row stride.
//
// None of these kernels fails: a singular matrix is not detected (the LU
// kernels skip an exactly zero pivot column, the solvers divide by it, the
// determinants stop there with 0); callers decide what to make of it.
// Permutation vectors are caller scratch of int32, one entry per row (or per
// column for the right solvers); kernels set them to the identity first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel.h"

namespace kern {

// P*A = L*U in place of the m-by-n matrix A: U on and above the diagonal,
// the multipliers of the unit lower triangular L below it. Row i of P*A is
// row perm[i] of the input (perm has m entries).
void lu_factor_real(double* a, ptrdiff_t m, ptrdiff_t n, int32_t* perm);
void lu_factor_complex(SplitComplex a, ptrdiff_t m, ptrdiff_t n, int32_t* perm);

// B := A^-1 * B for the n-by-n A and the n-by-k B (k right-hand sides).
// A is destroyed. The complex forms take each operand as one block, the
// imaginary part after the real part; a real A serves a complex B.
void gauss_solve(double* a, double* b, ptrdiff_t n, ptrdiff_t k, int32_t* perm);
void gauss_solve(double* a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm);
void gauss_solve_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm);

// B := B * A^-1 for the n-by-n A and the k-by-n B (k rows). A is destroyed.
void gauss_solve_right(double* a, double* b, ptrdiff_t n, ptrdiff_t k, int32_t* perm);
void gauss_solve_right_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k,
                               int32_t* perm);

// det(A) of the n-by-n A, which is destroyed; 1 for n = 0.
void det_real(double* a, ptrdiff_t n, double* det, int32_t* perm);
void det_complex(SplitComplex a, ptrdiff_t n, double* det_re, double* det_im, int32_t* perm);

} // namespace kern
