// The circumsphere of a simplex by least squares over the bisector
// equations of every pair of its vertices, through the SVD kernel: a flat
// or repeated simplex gets the minimum-norm centre instead of a failure.
#include <cmath>

#include "engine/kernels/svd.h"
#include "numlib/geometry/geometry_util.h"

namespace geom {

namespace {

// Beyond this many columns the scratch passes 2^31 bytes anyway; the bound
// keeps the products below in 64 bits.
constexpr int64_t kMaxDimension = int64_t(1) << 20;

} // namespace

int64_t circumsphere_scratch(int64_t d) {
    if (d < 0 || d > kMaxDimension) return -1;
    const int64_t rows = d * (d + 1) / 2;
    const int64_t total = rows * d + rows + d + d * d + kern::svd_real_scratch(d);
    return total * 8 > kMaxWorkBytes ? -1 : total;
}

bool circumsphere(const double* pts, int64_t d, const int32_t* verts, double* centre, double* r2,
                  double* scratch) {
    const int64_t rows = d * (d + 1) / 2;
    double* a = scratch;
    double* b = a + rows * d;
    double* w = b + rows;
    double* v = w + d;
    double* work = v + d * d;
    // Relative to the first vertex, so that the centres of small simplices
    // far from the origin keep their digits.
    const double* first = pts + int64_t(verts[0]) * d;
    int64_t row = 0;
    for (int64_t i = 0; i < d; ++i) {
        const double* pa = pts + int64_t(verts[i]) * d;
        for (int64_t k = i + 1; k <= d; ++k) {
            const double* pb = pts + int64_t(verts[k]) * d;
            double rhs = 0;
            for (int64_t j = 0; j < d; ++j) {
                const double ra = pa[j] - first[j], rb = pb[j] - first[j];
                a[row * d + j] = ra - rb;
                rhs += (rb + ra) * (ra - rb);
            }
            b[row++] = 0.5 * rhs;
        }
    }
    if (!kern::svd_real(d, a, rows, w, v, work)) return false;
    const double tol = double(d) * w[0] * double(d) * 1.1102230246251565e-12;
    int64_t rank = 0;
    while (rank < d && w[rank] > tol)
        ++rank;
    for (int64_t j = 0; j < d; ++j)
        centre[j] = 0;
    for (int64_t k = 0; k < rank; ++k) {
        double ub = 0;
        for (int64_t i = 0; i < rows; ++i)
            ub += a[i * d + k] * b[i];
        const double f = ub / w[k];
        for (int64_t j = 0; j < d; ++j)
            centre[j] += v[j * d + k] * f;
    }
    if (r2) {
        double s = 0;
        for (int64_t j = 0; j < d; ++j)
            s += centre[j] * centre[j];
        *r2 = s;
    }
    for (int64_t j = 0; j < d; ++j)
        centre[j] += first[j];
    return true;
}

} // namespace geom
