// Singular value decompositions of dense real and complex matrices.
//
// All three kernels report whether every singular value converged; callers
// turn false into "Algorithm does not converge". A NaN in the matrix counts as
// non-convergence. Matrices are dense, row by row (stride = columns); a
// complex matrix is split into real and imaginary arrays.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

// Doubles of scratch svd_real needs for n columns: n doubles and n ints.
ptrdiff_t svd_real_scratch(ptrdiff_t n);

// A = U diag(w) V' of the m-by-n matrix a (Golub-Reinsch). a is overwritten
// by U (m-by-n); w gets n values in descending order; v (n-by-n) may be null,
// and then U is left unsorted and only w is meaningful.
bool svd_real(ptrdiff_t n, double* a, ptrdiff_t m, double* w, double* v, double* scratch);

// Doubles of scratch svd_complex_values needs.
ptrdiff_t svd_complex_values_scratch(ptrdiff_t m, ptrdiff_t n);

// The n singular values of the complex m-by-n matrix a, descending, through
// svd_real of the real 2m-by-2n matrix [Re A, -Im A; Im A, Re A].
bool svd_complex_values(ConstSplitComplex a, ptrdiff_t m, ptrdiff_t n, double* w, double* scratch);

// Doubles of scratch svd_complex needs; a and b are the columns of U and V,
// 0 for a factor that is not wanted.
ptrdiff_t svd_complex_scratch(ptrdiff_t m, ptrdiff_t n, ptrdiff_t a, ptrdiff_t b);

// A = U diag(w) V^H of the complex m-by-n matrix a (destroyed when m >= n).
// w gets n values in descending order. u (m-by-ua, stride ua) and v (n-by-vb,
// stride vb) may be null (re == nullptr); ua >= min(m, n) and vb >= n give
// complete factors, fewer columns the leading ones.
bool svd_complex(ptrdiff_t n, SplitComplex a, ptrdiff_t m, double* w, SplitComplex u, ptrdiff_t ua,
                 SplitComplex v, ptrdiff_t vb, double* scratch);

} // namespace kern
