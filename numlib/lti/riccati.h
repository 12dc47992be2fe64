// The Schur method of the algebraic Riccati equations: the eigenvalues of a
// Schur form are reordered so that the stable ones come first.
#pragma once

#include <cstddef>

// Reorders the upper triangular n-by-n T (complex when t_im is given) by
// adjacent exchanges until every stable eigenvalue precedes every unstable
// one, updating the unitary U (u_im given with t_im) alike. An eigenvalue is
// stable when its real part (discrete: its squared modulus minus 1) is 0 or
// less. measure holds n doubles of scratch.
void schur_sort_stable(double* t_re, double* t_im, double* u_re, double* u_im, ptrdiff_t n,
                       bool discrete, double* measure);
