// Householder reflections and the two reductions built on them, Hessenberg
// form and QR.
//
// The reductions are written once over the storage form (double* or
// SplitComplex) through the small overload set below. Reflections applied
// from the left run over blocks of columns, so that the inner loops read
// rows contiguously while every column still sums in the order of rows.
#include "engine/kernels/householder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/dense_ops.h"

namespace kern {

namespace {

// Columns per block of a left reflection (the partial sums live on the
// stack).
constexpr ptrdiff_t kColumnBlock = 64;

// The rows (or columns) a reflection acts on, clamped to the matrix.
ptrdiff_t band_length(ptrdiff_t first, ptrdiff_t end, ptrdiff_t limit) {
    return std::min(end, limit) - first;
}

} // namespace

double householder_vector(const double* x, ptrdiff_t stride, ptrdiff_t n, double* v) {
    double a = std::fabs(x[0]);
    for (ptrdiff_t i = 1; i < n; ++i) {
        double t = std::fabs(x[i * stride]);
        if (t > a) a = t;
    }
    if (a == 0) {
        std::fill(v, v + n, 0.0);
        return 1;
    }
    // Scaling by the largest magnitude keeps the sum of squares in range.
    double r = 1 / a;
    double sigma = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        v[i] = r * x[i * stride];
        sigma += v[i] * v[i];
    }
    double nu = std::sqrt(sigma);
    double tau = 1 / (nu * (nu + std::fabs(v[0])));
    v[0] = v[0] < 0 ? v[0] - nu : v[0] + nu;
    return tau;
}

double householder_vector_complex(ConstSplitComplex x, ptrdiff_t stride, ptrdiff_t n,
                                  SplitComplex v) {
    double m2 = norm2(load(x, 0));
    for (ptrdiff_t i = 1; i < n; ++i) {
        double t = norm2(load(x, i * stride));
        if (t > m2) m2 = t;
    }
    double r;
    if (m2 > 0 && m2 <= 0x1p+1023) {
        r = 1 / std::sqrt(m2);
    } else {
        // The squared modulus underflowed or overflowed (or x is zero or
        // not finite): scale by the largest part instead.
        double a = 0;
        for (ptrdiff_t i = 0; i < n; ++i) {
            a = std::max(a, std::max(std::fabs(x.re[i * stride]), std::fabs(x.im[i * stride])));
        }
        if (a == 0 && m2 == 0) {
            std::fill(v.re, v.re + n, 0.0);
            std::fill(v.im, v.im + n, 0.0);
            return 1;
        }
        r = 1 / a;
    }
    double sigma = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        Cx vi = r * load(x, i * stride);
        store(v, i, vi);
        sigma += norm2(vi);
    }
    double nu = std::sqrt(sigma);
    double mu = std::sqrt(norm2(load(v, 0)));
    double tau = 1 / (nu * (mu + nu));
    if (!is_zero(load(v, 0))) {
        // The norm is added along v0's phase.
        double g = nu / mu;
        v.re[0] += g * v.re[0];
        v.im[0] += g * v.im[0];
    } else {
        v.re[0] = nu;
    }
    return tau;
}

void householder_apply_left(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                            ptrdiff_t first, ptrdiff_t end, const double* v, double tau) {
    ptrdiff_t len = band_length(first, end, rows);
    if (len <= 0) return;
    double s[kColumnBlock];
    for (ptrdiff_t j0 = 0; j0 < cols; j0 += kColumnBlock) {
        ptrdiff_t w = std::min(kColumnBlock, cols - j0);
        double* base = a + first * stride + j0;
        std::fill(s, s + w, 0.0);
        for (ptrdiff_t k = 0; k < len; ++k) {
            const double* row = base + k * stride;
            for (ptrdiff_t j = 0; j < w; ++j) {
                s[j] += v[k] * row[j];
            }
        }
        for (ptrdiff_t j = 0; j < w; ++j) {
            s[j] *= tau;
        }
        for (ptrdiff_t k = 0; k < len; ++k) {
            double* row = base + k * stride;
            for (ptrdiff_t j = 0; j < w; ++j) {
                row[j] -= s[j] * v[k];
            }
        }
    }
}

void householder_apply_right(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                             ptrdiff_t first, ptrdiff_t end, const double* v, double tau) {
    ptrdiff_t len = band_length(first, end, cols);
    if (len <= 0) return;
    for (ptrdiff_t i = 0; i < rows; ++i) {
        double* row = a + i * stride + first;
        double s = 0;
        for (ptrdiff_t k = 0; k < len; ++k) {
            s += row[k] * v[k];
        }
        double ts = tau * s;
        for (ptrdiff_t k = 0; k < len; ++k) {
            row[k] -= ts * v[k];
        }
    }
}

void householder_apply_left_complex(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows,
                                    ptrdiff_t cols, ptrdiff_t first, ptrdiff_t end,
                                    ConstSplitComplex v, double tau) {
    ptrdiff_t len = band_length(first, end, rows);
    if (len <= 0) return;
    double sr[kColumnBlock];
    double si[kColumnBlock];
    for (ptrdiff_t j0 = 0; j0 < cols; j0 += kColumnBlock) {
        ptrdiff_t w = std::min(kColumnBlock, cols - j0);
        ptrdiff_t base = first * stride + j0;
        std::fill(sr, sr + w, 0.0);
        std::fill(si, si + w, 0.0);
        // s = sum of conj(v_k) * A[k][j]
        for (ptrdiff_t k = 0; k < len; ++k) {
            const double* ar = a.re + base + k * stride;
            const double* ai = a.im + base + k * stride;
            double vr = v.re[k];
            double vi = v.im[k];
            for (ptrdiff_t j = 0; j < w; ++j) {
                sr[j] += vr * ar[j] + vi * ai[j];
                si[j] += vr * ai[j] - vi * ar[j];
            }
        }
        for (ptrdiff_t j = 0; j < w; ++j) {
            sr[j] *= tau;
            si[j] *= tau;
        }
        // A[k][j] -= (tau * s) * v_k
        for (ptrdiff_t k = 0; k < len; ++k) {
            double* ar = a.re + base + k * stride;
            double* ai = a.im + base + k * stride;
            double vr = v.re[k];
            double vi = v.im[k];
            for (ptrdiff_t j = 0; j < w; ++j) {
                ar[j] -= sr[j] * vr - si[j] * vi;
                ai[j] -= sr[j] * vi + si[j] * vr;
            }
        }
    }
}

void householder_apply_right_complex(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows,
                                     ptrdiff_t cols, ptrdiff_t first, ptrdiff_t end,
                                     ConstSplitComplex v, double tau) {
    // The end is clamped like the real form's: a caller's sizes never make
    // it write past a row.
    ptrdiff_t len = band_length(first, end, cols);
    if (len <= 0) return;
    for (ptrdiff_t i = 0; i < rows; ++i) {
        double* ar = a.re + i * stride + first;
        double* ai = a.im + i * stride + first;
        // s = sum of A[i][k] * v_k, then A[i][k] -= (tau * s) * conj(v_k)
        double sr = 0;
        double si = 0;
        for (ptrdiff_t k = 0; k < len; ++k) {
            sr += ar[k] * v.re[k] - ai[k] * v.im[k];
            si += ar[k] * v.im[k] + ai[k] * v.re[k];
        }
        sr *= tau;
        si *= tau;
        for (ptrdiff_t k = 0; k < len; ++k) {
            ar[k] -= sr * v.re[k] + si * v.im[k];
            ai[k] -= si * v.re[k] - sr * v.im[k];
        }
    }
}

namespace {

using namespace ops;

template <class Mat> void hessenberg(Mat a, ptrdiff_t n, Mat q, double* scratch) {
    if (present(q)) set_identity(q, n);
    if (n <= 2) return;
    auto v = vector_in(a, scratch, n);
    for (ptrdiff_t k = 1; k <= n - 2; ++k) {
        double tau = make_reflection(shifted(a, k * n + k - 1), n, n - k, v);
        // Columns left of k - 1 are already zero in rows k and below; the
        // reflection would leave them unchanged.
        apply_left(shifted(a, k - 1), n, n, n - k + 1, k, n, v, tau);
        for (ptrdiff_t i = k + 1; i < n; ++i) {
            set_zero(a, i * n + k - 1);
        }
        apply_right(a, n, n, n, k, n, v, tau);
        if (present(q)) apply_right(q, n, n, n, k, n, v, tau);
    }
}

template <class Mat>
void qr(Mat a, ptrdiff_t m, ptrdiff_t n, Mat q, int32_t* perm, double* scratch) {
    ptrdiff_t p = std::min(m, n);
    auto v = vector_in(a, scratch, m);
    double* eta = scratch + vector_doubles(a, m);
    if (perm != nullptr) {
        perm_identity(perm, n);
        for (ptrdiff_t j = 0; j < n; ++j) {
            double s = 0;
            for (ptrdiff_t i = 0; i < m; ++i) {
                s += abs2(a, i * n + j);
            }
            eta[j] = s;
        }
    }
    if (present(q)) set_identity(q, m);
    for (ptrdiff_t j = 0; j < p; ++j) {
        if (perm != nullptr) {
            ptrdiff_t o = j;
            double best = eta[j];
            for (ptrdiff_t i = j + 1; i < n; ++i) {
                if (eta[i] > best) {
                    best = eta[i];
                    o = i;
                }
            }
            // Norms are downdated, never recomputed, so only an exact zero
            // proves the remaining columns zero.
            if (best == 0) break;
            if (o != j) {
                std::swap(perm[j], perm[o]);
                eta[o] = eta[j];
                eta[j] = best;
                swap_columns(a, m, n, j, o);
            }
        }
        double tau = make_reflection(shifted(a, j * n + j), n, m - j, v);
        // Columns left of j hold only entries below the diagonal in these
        // rows, and those are cleared at the end.
        apply_left(shifted(a, j), n, m, n - j, j, m, v, tau);
        if (perm != nullptr) {
            for (ptrdiff_t i = j + 1; i < n; ++i) {
                eta[i] -= abs2(a, j * n + i);
            }
        }
        if (present(q)) apply_right(q, m, m, m, j, m, v, tau);
    }
    for (ptrdiff_t i = 1; i < m; ++i) {
        for (ptrdiff_t j = 0; j < std::min(i, n); ++j) {
            set_zero(a, i * n + j);
        }
    }
}

} // namespace

void hessenberg_reduce(double* a, ptrdiff_t n, double* q, double* scratch) {
    hessenberg(a, n, q, scratch);
}

void hessenberg_reduce_complex(SplitComplex a, ptrdiff_t n, SplitComplex q, double* scratch) {
    hessenberg(a, n, q, scratch);
}

void qr_decompose(double* a, ptrdiff_t m, ptrdiff_t n, double* q, int32_t* perm, double* scratch) {
    qr(a, m, n, q, perm, scratch);
}

void qr_decompose_complex(SplitComplex a, ptrdiff_t m, ptrdiff_t n, SplitComplex q, int32_t* perm,
                          double* scratch) {
    qr(a, m, n, q, perm, scratch);
}

} // namespace kern
