// Singular values and singular value decompositions of any shape, on the
// dense kernels. The kernels work on a copy in the caller's scratch, so the
// matrix itself is left as it was.
#pragma once

#include <cstdint>

#include "numlib/linalg/linalg_util.h"

namespace linalg {

// Doubles of scratch singular_values needs.
int64_t values_scratch(int64_t m, int64_t n, bool complex);
// The min(m, n) singular values of a, descending, into w. False when the
// kernel did not converge (a NaN counts so).
bool singular_values(const Mat& a, double* w, double* scratch);

// Columns of the factors: U is m-by-p and V n-by-e, where the economy form
// drops what only meets zero rows or columns of S.
inline int64_t u_columns(int64_t m, int64_t n, bool economy) {
    return economy && n < m ? n : m;
}
inline int64_t v_columns(int64_t m, int64_t n, bool economy) {
    return economy && m < n ? m : n;
}
// The shapes of the factors: U m-by-p and V n-by-e, with p >= min(m, n)
// and e = n, or the economy shapes.
struct FactorShape {
    int64_t m, n, p, e;
};
inline FactorShape factor_shape(int64_t m, int64_t n, bool economy) {
    return {m, n, u_columns(m, n, economy), v_columns(m, n, economy)};
}
// Doubles of scratch singular_factors needs.
int64_t factors_scratch(const FactorShape& s, bool complex);
// A = U S V^H with orthonormal (unitary) U and V, also for rank-deficient
// A; u and v have the shapes of a FactorShape (complex when a is), w gets the min(m, n)
// values, descending. False when the kernel did not converge.
bool singular_factors(const Mat& a, const Mat& u, double* w, const Mat& v, double* scratch);

// The factors, the values and the kernel's scratch carved from one far-end
// scratch of held_scratch doubles.
struct HeldFactors {
    Mat u, v;
    double* w;
    double* kernel;
};
int64_t held_scratch(const FactorShape& s, bool complex);
HeldFactors carve_factors(double* scratch, const FactorShape& s, bool complex);

// The number of leading values in w (n, descending) above tol.
int64_t leading_above(const double* w, int64_t n, double tol);

} // namespace linalg
