// The Schur methods of the algebraic Riccati equations: the eigenvalues of
// a Schur form, or of a generalised Schur form, are reordered so that the
// stable ones come first.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

// Reorders the upper triangular n-by-n T (complex when t_im is given) by
// adjacent exchanges until every stable eigenvalue precedes every unstable
// one, each group in its old order, updating the unitary U (u_im given with
// t_im) alike. An eigenvalue is stable when its real part (discrete: its
// squared modulus minus 1) is 0 or less. measure holds n doubles of scratch.
void schur_sort_stable(double* t_re, double* t_im, double* u_re, double* u_im, ptrdiff_t n,
                       bool discrete, double* measure);

// The same for the upper triangular pencil (S, T) of a generalised Schur
// form, its right vectors V updated alike: the eigenvalue s_kk / t_kk is
// stable when |s_kk| < |t_kk| (an infinite one never is). Returns the
// number of stable eigenvalues.
ptrdiff_t qz_sort_stable(kern::SplitComplex s, kern::SplitComplex t, kern::SplitComplex v,
                         ptrdiff_t n);
