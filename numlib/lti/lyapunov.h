// The reduced Sylvester and Stein equations of lyap and dlyap: T and W are
// upper quasi-triangular real Schur forms (2-by-2 blocks where T(i+1, i) is
// not zero), row-major, T p by p and W q by q; Y and F are p by q. Each is
// solved block by block in O(p^2 q + p q^2); a singular block system has
// its zero pivot replaced by the rounding of the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/group_calls.h"

// T Y + Y W' = F; scratch holds 2p doubles.
void sylvester_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q,
                          const double* f, double* y, double* scratch);

// T Y W' - Y = F; scratch holds 4p doubles.
void stein_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q, const double* f,
                      double* y, double* scratch);

// A X + X B + C = 0 (B = A' when b is null; discrete: A X A' - X + C = 0)
// through the group's Schur forms: C in x is overwritten by X; w holds
// lyapunov_group_scratch(p, q) doubles.
int lyapunov_by_group(EngineContext* ctx, const LapackGroup& g, bool discrete, const linalg::Mat& a,
                      const double* b, const linalg::Mat& x, double* w);
int64_t lyapunov_group_scratch(int64_t p, int64_t q);
