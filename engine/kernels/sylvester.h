// Sylvester and Lyapunov equations by the Bartels-Stewart method.
//
// All matrices are real and row-major: A is m-by-m, B n-by-n, C and the
// solution X m-by-n. C is overwritten by X; A and B are overwritten by their
// reduced forms. A singular reduced system (an eigenvalue of A equal to
// minus one of B, or A with the eigenvalue -1 in the discrete equation) is
// not detected: it shows as non-finite elements of X.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

// Doubles of scratch sylvester_solve needs for C of m rows and n columns:
// the two orthogonal factors, the reduced solution, and a shared area for
// the reductions, the products and the 2m-by-2m systems of the column
// solves.
ptrdiff_t sylvester_scratch(ptrdiff_t m, ptrdiff_t n);

// Doubles of scratch dlyap_solve needs.
inline ptrdiff_t dlyap_scratch(ptrdiff_t n) {
    return sylvester_scratch(n, n);
}

// Solves A X + X B + C = 0; with a null b (then n = m) the continuous
// Lyapunov equation A X + X A^T + C = 0. False when the real Schur form does
// not converge: C is then unchanged, A and B are not.
[[nodiscard]] bool sylvester_solve(double* a, double* b, double* c, ptrdiff_t m, ptrdiff_t n,
                                   double* scratch);

// Solves the discrete Lyapunov equation A X A^T - X + C = 0 through the
// Cayley transform (A + I)^-1 (A - I), which turns it into a continuous one.
// False as sylvester_solve; C is then overwritten.
[[nodiscard]] bool dlyap_solve(double* a, double* c, ptrdiff_t n, double* scratch);

} // namespace kern
