// Block back substitution for the reduced equations: the columns of Y in
// blocks of W's Schur form from the last, and within each the rows in
// blocks of T's from the last; every block of Y (at most 2 by 2) solves a
// system of at most 4 unknowns.
#include <algorithm>
#include <cmath>
#include <utility>

#include "numlib/lti/lyapunov.h"

namespace {

// The first index of the diagonal block that ends at i.
ptrdiff_t block_start(const double* t, ptrdiff_t n, ptrdiff_t i) {
    return i > 0 && t[i * n + i - 1] != 0 ? i - 1 : i;
}

// Solves the s-by-s system m x = r (s <= 4, row-major m) by elimination
// with partial pivoting; a zero pivot becomes the rounding of the system.
void solve_small(double* m, double* r, int s) {
    double scale = 0;
    for (int k = 0; k < s * s; ++k)
        scale = std::max(scale, std::fabs(m[k]));
    const double floor = scale > 0 ? scale * 0x1p-52 : 0x1p-1022;
    for (int k = 0; k < s; ++k) {
        int p = k;
        for (int i = k + 1; i < s; ++i)
            if (std::fabs(m[i * s + k]) > std::fabs(m[p * s + k])) p = i;
        if (p != k) {
            for (int j = 0; j < s; ++j)
                std::swap(m[k * s + j], m[p * s + j]);
            std::swap(r[k], r[p]);
        }
        if (m[k * s + k] == 0) m[k * s + k] = floor;
        for (int i = k + 1; i < s; ++i) {
            const double f = m[i * s + k] / m[k * s + k];
            for (int j = k; j < s; ++j)
                m[i * s + j] -= f * m[k * s + j];
            r[i] -= f * r[k];
        }
    }
    for (int k = s - 1; k >= 0; --k) {
        double v = r[k];
        for (int j = k + 1; j < s; ++j)
            v -= m[k * s + j] * r[j];
        r[k] = v / m[k * s + k];
    }
}

// One block of the unknowns, rows i0.. (pi of them) and columns 0.. (qk)
// of x (stride 2), the unknown (i0 + c, d) at c * qk + d. coef(a, b, c, d)
// is the coefficient of unknown (c, d) in equation (a, b); the right-hand
// side is read from x and the solution written there.
template <class Coef> void solve_block(double* x, ptrdiff_t i0, int pi, int qk, Coef coef) {
    const int s = pi * qk;
    double m[16], r[4];
    for (int a = 0; a < pi; ++a) {
        for (int b = 0; b < qk; ++b) {
            r[a * qk + b] = x[(i0 + a) * 2 + b];
            for (int c = 0; c < pi; ++c)
                for (int d = 0; d < qk; ++d)
                    m[(a * qk + b) * s + c * qk + d] = coef(a, b, c, d);
        }
    }
    solve_small(m, r, s);
    for (int a = 0; a < pi; ++a)
        for (int b = 0; b < qk; ++b)
            x[(i0 + a) * 2 + b] = r[a * qk + b];
}

} // namespace

// Both solvers gather the columns of the block K in x (p by 2, contiguous),
// so that the row sums run along T's rows.
void sylvester_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q,
                          const double* f, double* y, double* scratch) {
    double* x = scratch;
    for (ptrdiff_t k1 = q - 1; k1 >= 0;) {
        const ptrdiff_t k0 = block_start(w, q, k1);
        const int qk = int(k1 - k0 + 1);
        // x := F_K - sum over l > k1 of Y(:, l) W(k, l).
        for (ptrdiff_t i = 0; i < p; ++i) {
            for (int b = 0; b < qk; ++b) {
                double v = f[i * q + k0 + b];
                for (ptrdiff_t l = k1 + 1; l < q; ++l)
                    v -= y[i * q + l] * w[(k0 + b) * q + l];
                x[i * 2 + b] = v;
            }
        }
        for (ptrdiff_t i1 = p - 1; i1 >= 0;) {
            const ptrdiff_t i0 = block_start(t, p, i1);
            const int pi = int(i1 - i0 + 1);
            for (ptrdiff_t i = i0; i <= i1; ++i) {
                for (int b = 0; b < qk; ++b) {
                    double v = x[i * 2 + b];
                    for (ptrdiff_t j = i1 + 1; j < p; ++j)
                        v -= t[i * p + j] * x[j * 2 + b];
                    x[i * 2 + b] = v;
                }
            }
            // T_II Y + Y W_KK': (a, b) holds T(a, c) for d = b, W(b, d) for c = a.
            solve_block(x, i0, pi, qk, [&](int a, int b, int c, int d) {
                return (b == d ? t[(i0 + a) * p + i0 + c] : 0.0) +
                       (a == c ? w[(k0 + b) * q + k0 + d] : 0.0);
            });
            i1 = i0 - 1;
        }
        for (ptrdiff_t i = 0; i < p; ++i)
            for (int b = 0; b < qk; ++b)
                y[i * q + k0 + b] = x[i * 2 + b];
        k1 = k0 - 1;
    }
}

void stein_triangular(const double* t, const double* w, ptrdiff_t p, ptrdiff_t q, const double* f,
                      double* y, double* scratch) {
    double* z = scratch; // sum over l > k1 of Y(:, l) W(k, l), then Y_K W_KK'
    double* x = z + 2 * p;
    for (ptrdiff_t k1 = q - 1; k1 >= 0;) {
        const ptrdiff_t k0 = block_start(w, q, k1);
        const int qk = int(k1 - k0 + 1);
        for (ptrdiff_t i = 0; i < p; ++i) {
            for (int b = 0; b < qk; ++b) {
                double s = 0;
                for (ptrdiff_t l = k1 + 1; l < q; ++l)
                    s += y[i * q + l] * w[(k0 + b) * q + l];
                z[i * 2 + b] = s;
            }
        }
        // x := F_K - T Z.
        for (ptrdiff_t i = 0; i < p; ++i) {
            for (int b = 0; b < qk; ++b) {
                double s = f[i * q + k0 + b];
                for (ptrdiff_t j = std::max<ptrdiff_t>(i - 1, 0); j < p; ++j)
                    s -= t[i * p + j] * z[j * 2 + b];
                x[i * 2 + b] = s;
            }
        }
        for (ptrdiff_t i1 = p - 1; i1 >= 0;) {
            const ptrdiff_t i0 = block_start(t, p, i1);
            const int pi = int(i1 - i0 + 1);
            for (ptrdiff_t i = i0; i <= i1; ++i) {
                for (int b = 0; b < qk; ++b) {
                    double s = x[i * 2 + b];
                    for (ptrdiff_t j = i1 + 1; j < p; ++j)
                        s -= t[i * p + j] * z[j * 2 + b];
                    x[i * 2 + b] = s;
                }
            }
            // T_II Y W_KK' - Y: (a, b) holds T(a, c) W(b, d), less 1 on the diagonal.
            solve_block(x, i0, pi, qk, [&](int a, int b, int c, int d) {
                return t[(i0 + a) * p + i0 + c] * w[(k0 + b) * q + k0 + d] -
                       (a == c && b == d ? 1.0 : 0.0);
            });
            // The rows solved, times W_KK', for the rows above.
            for (ptrdiff_t i = i0; i <= i1; ++i) {
                for (int b = 0; b < qk; ++b) {
                    double s = 0;
                    for (int d = 0; d < qk; ++d)
                        s += x[i * 2 + d] * w[(k0 + b) * q + k0 + d];
                    z[i * 2 + b] = s;
                }
            }
            i1 = i0 - 1;
        }
        for (ptrdiff_t i = 0; i < p; ++i)
            for (int b = 0; b < qk; ++b)
                y[i * q + k0 + b] = x[i * 2 + b];
        k1 = k0 - 1;
    }
}
