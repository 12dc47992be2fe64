// Matrix exponential: scale A by 2^-s until its norm is below 1/2, take the
// degree-6 diagonal Pade approximant N / D, and square s times.
//
// The real and the complex kernel share one body: every element-wise step
// runs over the whole block (one part or two), only products, norms and the
// solve differ. Squarings alternate between e and the power matrix's area,
// so the result is copied only when s is odd.
#include "engine/kernels/expm.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/kernels/eig.h"
#include "engine/kernels/lu.h"

namespace kern {

namespace {

struct RealKind {
    static constexpr ptrdiff_t parts = 1;
    static double norm(const double* a, ptrdiff_t n) { return matrix_norm_inf(a, n); }
    // out := x * y column by column through col; out may be y.
    static void product(double* out, const double* x, const double* y, ptrdiff_t n, double* col) {
        for (ptrdiff_t j = 0; j < n; ++j) {
            for (ptrdiff_t i = 0; i < n; ++i) {
                double s = 0;
                for (ptrdiff_t k = 0; k < n; ++k) {
                    s += x[i * n + k] * y[k * n + j];
                }
                col[i] = s;
            }
            for (ptrdiff_t i = 0; i < n; ++i) {
                out[i * n + j] = col[i];
            }
        }
    }
    static void solve(double* d, double* f, ptrdiff_t n, int32_t* perm) {
        gauss_solve(d, f, n, n, perm);
    }
};

struct ComplexKind {
    static constexpr ptrdiff_t parts = 2;
    static double norm(const double* a, ptrdiff_t n) {
        return matrix_norm_inf_complex({a, a + n * n}, n);
    }
    static void product(double* out, const double* x, const double* y, ptrdiff_t n, double* col) {
        ptrdiff_t nn = n * n;
        const double* xi = x + nn;
        const double* yi = y + nn;
        double* col_im = col + n;
        for (ptrdiff_t j = 0; j < n; ++j) {
            for (ptrdiff_t i = 0; i < n; ++i) {
                double re = 0;
                double im = 0;
                for (ptrdiff_t k = 0; k < n; ++k) {
                    double ar = x[i * n + k];
                    double ai = xi[i * n + k];
                    double br = y[k * n + j];
                    double bi = yi[k * n + j];
                    re += ar * br - ai * bi;
                    im += ar * bi + ai * br;
                }
                col[i] = re;
                col_im[i] = im;
            }
            for (ptrdiff_t i = 0; i < n; ++i) {
                out[i * n + j] = col[i];
                out[nn + i * n + j] = col_im[i];
            }
        }
    }
    static void solve(double* d, double* f, ptrdiff_t n, int32_t* perm) {
        gauss_solve_complex({d, n * n}, {f, n * n}, n, n, perm);
    }
};

// The number of squarings s: the smallest with norm < 2^s / 2.
int squarings(double norm) {
    if (norm < 0.5) return 0;
    int exponent = 0;
    std::frexp(norm, &exponent); // norm < 2^exponent
    return exponent + 1;
}

template <class K> bool exponential(double* a, ptrdiff_t n, double* e, double* scratch) {
    ptrdiff_t len = K::parts * n * n;
    double norm = K::norm(a, n);
    if (!(norm <= DBL_MAX)) return false;
    int s = squarings(norm);
    if (s > 0) {
        for (ptrdiff_t k = 0; k < len; ++k) {
            a[k] = std::ldexp(a[k], -s);
        }
    }
    double* col = scratch;
    double* x = col + K::parts * n;
    double* d = x + len;
    std::copy(a, a + len, x);
    for (ptrdiff_t k = 0; k < len; ++k) {
        e[k] = 0.5 * a[k];
        d[k] = -0.5 * a[k];
    }
    for (ptrdiff_t i = 0; i < n; ++i) {
        e[i * n + i] += 1;
        d[i * n + i] += 1;
    }
    // N = sum c_k A^k, D = sum (-1)^k c_k A^k with c_0 = 1, c_1 = 1/2.
    double c = 0.5;
    for (int k = 2; k <= 6; ++k) {
        K::product(x, a, x, n, col);
        c = c * (7 - k) / (k * (13 - k));
        double cd = k % 2 != 0 ? -c : c;
        for (ptrdiff_t j = 0; j < len; ++j) {
            e[j] += c * x[j];
            d[j] += cd * x[j];
        }
    }
    K::solve(d, e, n, ints_in(col));
    double* cur = e;
    double* other = x;
    for (int i = 0; i < s; ++i) {
        K::product(other, cur, cur, n, col);
        std::swap(cur, other);
    }
    if (cur != e) std::copy(cur, cur + len, e);
    return true;
}

} // namespace

bool expm_real(double* a, ptrdiff_t n, double* e, double* scratch) {
    return exponential<RealKind>(a, n, e, scratch);
}

bool expm_complex(BlockComplex a, ptrdiff_t n, BlockComplex e, double* scratch) {
    assert(a.count == n * n && e.count == n * n);
    return exponential<ComplexKind>(a.data, n, e.data, scratch);
}

bool scalar_pow_matrix_real(double* a, ptrdiff_t n, double x, double* e, double* scratch) {
    double l = std::log(x);
    if (std::isinf(l)) return false;
    for (ptrdiff_t k = 0; k < n * n; ++k) {
        a[k] *= l;
    }
    return expm_real(a, n, e, scratch);
}

bool scalar_pow_matrix_complex(BlockComplex a, ptrdiff_t n, double x_re, double x_im,
                               BlockComplex e, double* scratch) {
    double l = std::log(std::hypot(x_re, x_im));
    if (std::isinf(l)) return false;
    double theta = std::atan2(x_im, x_re);
    double* re = a.re();
    double* im = a.im();
    for (ptrdiff_t k = 0; k < n * n; ++k) {
        double r = re[k];
        re[k] = l * r - theta * im[k];
        im[k] = theta * r + l * im[k];
    }
    return expm_complex(a, n, e, scratch);
}

} // namespace kern
