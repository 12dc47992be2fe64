// The reduced Sylvester and Stein equations of lyap and dlyap: T and W are
// upper quasi-triangular real Schur forms (2-by-2 blocks where T(i+1, i) is
// not zero), row-major, T p by p and W q by q; Y and F are p by q. Each is
// solved block by block in O(p^2 q + p q^2); a singular block system has
// its zero pivot replaced by the rounding of the block.
#pragma once

#include <cstddef>

// T Y + Y W' = F; scratch holds 2p doubles.
void sylvester_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q,
                          const double* f, double* y, double* scratch);

// T Y W' - Y = F; scratch holds 4p doubles.
void stein_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q, const double* f,
                      double* y, double* scratch);
