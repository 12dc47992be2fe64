// Singular values and decompositions of any shape. The real kernel sees the
// matrix with no more rows than columns and the complex one with no fewer,
// transposing a copy where needed; the roles of U and V swap with the
// transposition.
#include "numlib/linalg/svd_factors.h"

#include <algorithm>

#include "engine/kernels/svd.h"

namespace linalg {

namespace {

// b := a (r-by-c), or its transpose (conjugated when `conj`) when swapped.
void copy_oriented(const Mat& a, bool swapped, bool conj, double* b_re, double* b_im) {
    const int64_t m = a.rows, n = a.cols;
    for (int64_t i = 0; i < m; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            const int64_t to = swapped ? j * m + i : i * n + j;
            b_re[to] = a.re[i * n + j];
            if (b_im) b_im[to] = a.im ? (conj ? -a.im[i * n + j] : a.im[i * n + j]) : 0.0;
        }
    }
}

// The first to.cols columns of the real from (stride `stride`) into to.
void copy_columns(const double* from, int64_t stride, const Mat& to) {
    for (int64_t i = 0; i < to.rows; ++i)
        std::copy(from + i * stride, from + i * stride + to.cols, to.re + i * to.cols);
}

} // namespace

int64_t values_scratch(int64_t m, int64_t n, bool complex) {
    const int64_t r = std::max(m, n), c = std::min(m, n);
    if (complex) return 2 * r * c + kern::svd_complex_values_scratch(r, c);
    return r * c + kern::svd_real_scratch(c);
}

bool singular_values(const Mat& a, double* w, double* scratch) {
    const int64_t r = std::max(a.rows, a.cols), c = std::min(a.rows, a.cols);
    if (c == 0) return true;
    const bool swapped = a.rows < a.cols;
    double* b = scratch;
    if (a.im) {
        copy_oriented(a, swapped, false, b, b + r * c);
        return kern::svd_complex_values({b, b + r * c}, r, c, w, b + 2 * r * c);
    }
    copy_oriented(a, swapped, false, b, nullptr);
    return kern::svd_real(c, b, r, w, nullptr, b + r * c);
}

int64_t factors_scratch(const FactorShape& s, bool complex) {
    const int64_t m = s.m, n = s.n, r = std::min(m, n), c = std::max(m, n);
    if (complex) {
        const int64_t ua = m >= n ? s.p : s.e;
        return 2 * r * c + kern::svd_complex_scratch(c, r, ua, r);
    }
    return r * c + c + c * c + kern::svd_real_scratch(c);
}

bool singular_factors(const Mat& a, const Mat& u, double* w, const Mat& v, double* scratch) {
    const int64_t m = a.rows, n = a.cols, r = std::min(m, n), c = std::max(m, n);
    if (r == 0) {
        // The factors of an empty matrix are identities.
        set_identity(u);
        set_identity(v);
        return true;
    }
    double* b = scratch;
    if (a.im) {
        // Tall: A, or A^H with U and V exchanged.
        const bool swapped = m < n;
        copy_oriented(a, swapped, swapped, b, b + r * c);
        const Mat& left = swapped ? v : u;
        const Mat& right = swapped ? u : v;
        return kern::svd_complex(r, {b, b + r * c}, c, w, {left.re, left.im}, left.cols,
                                 {right.re, right.im}, right.cols, b + 2 * r * c);
    }
    // Wide: A, or A^T with U and V exchanged.
    const bool swapped = m > n;
    copy_oriented(a, swapped, false, b, nullptr);
    double* values = b + r * c;
    double* vfull = values + c;
    if (!kern::svd_real(c, b, r, values, vfull, vfull + c * c)) return false;
    std::copy(values, values + r, w);
    const Mat& left = swapped ? v : u;
    const Mat& right = swapped ? u : v;
    copy_columns(b, c, left);
    complete_basis(left, w, r);
    copy_columns(vfull, c, right);
    return true;
}

int64_t held_scratch(const FactorShape& s, bool complex) {
    const int64_t parts = complex ? 2 : 1;
    return std::min(s.m, s.n) + parts * (s.m * s.p + s.n * s.e) + factors_scratch(s, complex);
}

HeldFactors carve_factors(double* scratch, const FactorShape& s, bool complex) {
    const int64_t m = s.m, n = s.n, p = s.p, e = s.e;
    HeldFactors h;
    h.w = scratch;
    double* at = scratch + std::min(m, n);
    h.u = Mat{at, complex ? at + m * p : nullptr, m, p};
    at += (complex ? 2 : 1) * m * p;
    h.v = Mat{at, complex ? at + n * e : nullptr, n, e};
    h.kernel = at + (complex ? 2 : 1) * n * e;
    return h;
}

int64_t leading_above(const double* w, int64_t n, double tol) {
    int64_t r = 0;
    while (r < n && w[r] > tol)
        ++r;
    return r;
}

} // namespace linalg
