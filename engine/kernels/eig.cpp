// Eigenvalues by elimination to Hessenberg form and double-shift QR,
// symmetric eigenproblems by Jacobi rotations, characteristic polynomials,
// balancing and infinity norms.
//
// The QR iteration keeps its shifts and deflation on the active block only
// and accumulates exceptional shifts in t, so every eigenvalue is stored
// with t added back. The complex characteristic polynomial works on the
// matrix through a permutation of rows and columns and never moves data.
#include "engine/kernels/eig.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/roots.h"

namespace kern {

namespace {

// The block of rows nn-1, nn has split off: a real pair or a complex pair.
void store_pair(double x, double y, double w, double t, ptrdiff_t nn, double* wr, double* wi) {
    double p = 0.5 * (y - x);
    double q = p * p + w;
    double z = std::sqrt(std::fabs(q));
    x += t;
    if (q > 0) {
        z = p >= 0 ? p + z : p - z;
        wr[nn - 1] = x + z;
        wr[nn] = x - w / z;
        wi[nn - 1] = 0;
        wi[nn] = 0;
    } else {
        wr[nn - 1] = x + p;
        wr[nn] = x + p;
        wi[nn - 1] = z;
        wi[nn] = -z;
    }
}

// The shift of a sweep: x and y stand for the trailing diagonal entries,
// w for the product of the trailing off-diagonal pair.
struct Shift {
    double x;
    double y;
    double w;
};

// One double-shift QR sweep over rows l..nn of the Hessenberg h.
void qr_sweep(double* h, ptrdiff_t n, ptrdiff_t l, ptrdiff_t nn, Shift sh) {
    auto at = [h, n](ptrdiff_t i, ptrdiff_t j) -> double& { return h[i * n + j]; };
    double p = 0;
    double q = 0;
    double r = 0;
    double z = 0;
    // The lowest m >= l where two small subdiagonals let the sweep start.
    ptrdiff_t m = nn - 2;
    for (;; --m) {
        z = at(m, m);
        double rr = sh.x - z;
        double s = sh.y - z;
        p = (rr * s - sh.w) / at(m + 1, m) + at(m, m + 1);
        q = at(m + 1, m + 1) - z - rr - s;
        r = at(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        double u = std::fabs(at(m, m - 1)) * (std::fabs(q) + std::fabs(r));
        double v = std::fabs(p) *
                   (std::fabs(at(m - 1, m - 1)) + std::fabs(z) + std::fabs(at(m + 1, m + 1)));
        if (u <= kEps * v) break;
    }
    for (ptrdiff_t i = m + 2; i <= nn; ++i) {
        at(i, i - 2) = 0;
        if (i != m + 2) at(i, i - 3) = 0;
    }
    double x = 0;
    for (ptrdiff_t k = m; k <= nn - 1; ++k) {
        bool notlast = k < nn - 1;
        if (k != m) {
            p = at(k, k - 1);
            q = at(k + 1, k - 1);
            r = notlast ? at(k + 2, k - 1) : 0;
            x = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (x == 0) continue;
            p /= x;
            q /= x;
            r /= x;
        }
        double s = std::sqrt(p * p + q * q + r * r);
        if (p < 0) s = -s;
        if (k != m) {
            at(k, k - 1) = -s * x;
        } else if (l != m) {
            at(k, k - 1) = -at(k, k - 1);
        }
        p += s;
        x = p / s;
        double y = q / s;
        z = r / s;
        q /= p;
        r /= p;
        for (ptrdiff_t j = k; j <= nn; ++j) {
            p = at(k, j) + q * at(k + 1, j);
            if (notlast) {
                p += r * at(k + 2, j);
                at(k + 2, j) -= p * z;
            }
            at(k + 1, j) -= p * y;
            at(k, j) -= p * x;
        }
        ptrdiff_t last = std::min(nn, k + 3);
        for (ptrdiff_t i = l; i <= last; ++i) {
            p = x * at(i, k) + y * at(i, k + 1);
            if (notlast) {
                p += z * at(i, k + 2);
                at(i, k + 2) -= p * r;
            }
            at(i, k + 1) -= p * q;
            at(i, k) -= p;
        }
    }
}

// Jacobi rotation of the pair (x, y).
void rotate(double& x, double& y, double s, double tau) {
    double g = x;
    double h = y;
    x = g - s * (h + tau * g);
    y = h + s * (g - tau * h);
}

// |a| for the balancing sums: one magnitude per stored part.
template <class F> void each_part(const double* a, ptrdiff_t k, F f) {
    f(std::fabs(a[k]));
}
template <class F> void each_part(SplitComplex a, ptrdiff_t k, F f) {
    f(std::fabs(a.re[k]));
    f(std::fabs(a.im[k]));
}
void scale_entry(double* a, ptrdiff_t k, double f) {
    a[k] *= f;
}
void scale_entry(SplitComplex a, ptrdiff_t k, double f) {
    a.re[k] *= f;
    a.im[k] *= f;
}

constexpr double kBalanceHigh = 0x1p49;
constexpr double kBalanceLow = 0x1p-49;

// The power of two u that brings the column sum c and the row sum r of one
// index together, g and h being their largest parts.
double balance_factor(double c, double r, double g, double h) {
    double u = 1;
    if (c < r) {
        double v = 2 * c;
        while (v < r && u < kBalanceHigh) {
            if (!(c < kBalanceHigh && h > kBalanceLow)) break;
            h *= 0.5;
            u *= 2;
            c = v;
            v *= 2;
            r *= 0.5;
        }
    } else {
        double v = 2 * r;
        while (v < c && u > kBalanceLow) {
            if (!(g > kBalanceLow && r < kBalanceHigh)) break;
            c *= 0.5;
            u *= 0.5;
            g *= 0.5;
            r = v;
            v *= 2;
        }
    }
    return u;
}

// Each change lowers the sum of the off-diagonal magnitudes and the scales
// are bounded powers of two, so the passes end.
template <class Mat> void balance(Mat a, ptrdiff_t n, double* scale) {
    std::fill(scale, scale + std::max<ptrdiff_t>(n, 0), 1.0);
    bool changed = true;
    while (changed) {
        changed = false;
        for (ptrdiff_t i = 0; i < n; ++i) {
            double c = 0;
            double g = 0;
            double r = 0;
            double h = 0;
            for (ptrdiff_t k = 0; k < n; ++k) {
                each_part(a, k * n + i, [&](double x) {
                    c += x;
                    g = std::max(g, x);
                });
                each_part(a, i * n + k, [&](double x) {
                    r += x;
                    h = std::max(h, x);
                });
            }
            if (c == 0 || r == 0) continue;
            double u = balance_factor(c, r, g, h);
            double next = u * scale[i];
            if (u == 1 || !(next > kBalanceLow && next < kBalanceHigh)) continue;
            scale[i] = next;
            for (ptrdiff_t k = 0; k < n; ++k) {
                scale_entry(a, k * n + i, u);
                scale_entry(a, i * n + k, 1 / u);
            }
            changed = true;
        }
    }
}

// The complex matrix seen through the permutation: entry (i, j) of P^T A P.
struct PermutedMatrix {
    SplitComplex a;
    ptrdiff_t n;
    const int32_t* perm;
    ptrdiff_t at(ptrdiff_t i, ptrdiff_t j) const { return perm[i] * n + perm[j]; }
    Cx get(ptrdiff_t i, ptrdiff_t j) const { return load(a, at(i, j)); }
    void set(ptrdiff_t i, ptrdiff_t j, Cx v) const { store(a, at(i, j), v); }
};

// The pivot magnitude; a NaN is preferred, so that it spreads instead of
// passing for a split.
double pivot_magnitude(Cx v) {
    double m = std::fabs(v.re) + std::fabs(v.im);
    return std::isnan(m) ? INFINITY : m;
}

// Step j of the reduction of the trailing block from..n-1 to upper
// Hessenberg form with a unit subdiagonal in column j-1. False, changing
// nothing, when column j-1 is already zero below row j-1: the block splits.
bool reduce_column(PermutedMatrix b, int32_t* perm, ptrdiff_t from, ptrdiff_t j) {
    ptrdiff_t n = b.n;
    ptrdiff_t best_k = j;
    double best = pivot_magnitude(b.get(j, j - 1));
    for (ptrdiff_t k = j + 1; k < n; ++k) {
        double x = pivot_magnitude(b.get(k, j - 1));
        if (x > best) {
            best = x;
            best_k = k;
        }
    }
    if (best == 0) return false;
    std::swap(perm[j], perm[best_k]);
    Cx pv = b.get(j, j - 1);
    Cx inv = reciprocal(pv);
    for (ptrdiff_t i = from; i < n; ++i) {
        b.set(i, j, b.get(i, j) * pv);
    }
    for (ptrdiff_t c = from; c < n; ++c) {
        b.set(j, c, b.get(j, c) * inv);
    }
    for (ptrdiff_t k = j + 1; k < n; ++k) {
        Cx mu = b.get(k, j - 1);
        for (ptrdiff_t c = from; c < n; ++c) {
            b.set(k, c, b.get(k, c) - mu * b.get(j, c));
        }
        for (ptrdiff_t i = from; i < n; ++i) {
            b.set(i, j, b.get(i, j) + mu * b.get(i, k));
        }
    }
    return true;
}

// Turns the unit upper Hessenberg diagonal block from..to-1 into companion
// form, its coefficients negated in row from. Entries outside the block do
// not take part: below it they are zero, above and right of it they no
// longer matter.
void companion_block(PermutedMatrix b, ptrdiff_t from, ptrdiff_t to) {
    for (ptrdiff_t k = to - 2; k >= from; --k) {
        for (ptrdiff_t l = k + 1; l < to; ++l) {
            Cx mu = b.get(k + 1, l);
            for (ptrdiff_t i = from; i < to; ++i) {
                b.set(i, l, b.get(i, l) - mu * b.get(i, k));
            }
            for (ptrdiff_t c = from; c < to; ++c) {
                b.set(k, c, b.get(k, c) + mu * b.get(l, c));
            }
        }
    }
}

// c (degree d) := c times the block's monic polynomial z^m - sum b(from, from
// + t - 1) z^(m - t), in place from the top coefficient down.
void multiply_block_poly(SplitComplex c, ptrdiff_t d, PermutedMatrix b, ptrdiff_t from,
                         ptrdiff_t to) {
    ptrdiff_t m = to - from;
    auto factor = [&](ptrdiff_t t) {
        if (t == 0) return Cx{1, 0};
        Cx v = b.get(from, from + t - 1);
        return Cx{-v.re, -v.im};
    };
    for (ptrdiff_t i = d + m; i >= 0; --i) {
        Cx s = {0, 0};
        for (ptrdiff_t t = std::max<ptrdiff_t>(0, i - d); t <= std::min(m, i); ++t) {
            s = s + load(c, i - t) * factor(t);
        }
        store(c, i, s);
    }
}

template <class Row> double largest_row_sum(ptrdiff_t n, Row row_sum) {
    double best = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        double s = row_sum(i);
        if (s > best) best = s;
    }
    return best;
}

} // namespace

void hessenberg_elim(double* a, ptrdiff_t n, int32_t* perm) {
    auto at = [a, n](ptrdiff_t i, ptrdiff_t j) -> double& { return a[i * n + j]; };
    for (ptrdiff_t i = 1; i < n - 1; ++i) {
        double x = 0;
        ptrdiff_t r = i;
        for (ptrdiff_t j = i; j < n; ++j) {
            if (std::fabs(at(j, i - 1)) > std::fabs(x)) {
                x = at(j, i - 1);
                r = j;
            }
        }
        perm[i] = static_cast<int32_t>(r);
        if (r != i) {
            for (ptrdiff_t k = i - 1; k < n; ++k) {
                std::swap(at(r, k), at(i, k));
            }
            for (ptrdiff_t k = 0; k < n; ++k) {
                std::swap(at(k, r), at(k, i));
            }
        }
        if (x == 0) continue;
        for (ptrdiff_t j = i + 1; j < n; ++j) {
            double y = at(j, i - 1);
            if (y == 0) continue;
            y /= x;
            at(j, i - 1) = y;
            for (ptrdiff_t k = i; k < n; ++k) {
                at(j, k) -= y * at(i, k);
            }
            for (ptrdiff_t k = 0; k < n; ++k) {
                at(k, i) += y * at(k, j);
            }
        }
    }
}

bool hessenberg_qr_eig(double* h, ptrdiff_t n, double* wr, double* wi) {
    auto at = [h, n](ptrdiff_t i, ptrdiff_t j) -> double& { return h[i * n + j]; };
    double anorm = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        for (ptrdiff_t j = std::max<ptrdiff_t>(i - 1, 0); j < n; ++j) {
            anorm += std::fabs(at(i, j));
        }
    }
    // An infinite or NaN entry has no meaningful eigenvalues; the sweeps
    // would only spread it or leave made-up values behind.
    if (!std::isfinite(anorm)) return false;
    if (anorm == 0) {
        for (ptrdiff_t i = 0; i < n; ++i) {
            wr[i] = 0;
            wi[i] = 0;
        }
        return true;
    }
    ptrdiff_t budget = 30 * n;
    double t = 0;
    ptrdiff_t nn = n - 1;
    while (nn >= 0) {
        int its = 0;
        for (;;) {
            ptrdiff_t l = nn;
            for (; l >= 1; --l) {
                double s = std::fabs(at(l - 1, l - 1)) + std::fabs(at(l, l));
                if (s == 0) s = anorm / (0.5 * static_cast<double>((nn + 1) * (nn + 1)));
                if (std::fabs(at(l, l - 1)) <= kEps * s) break;
            }
            double x = at(nn, nn);
            if (l == nn) {
                wr[nn] = x + t;
                wi[nn] = 0;
                nn -= 1;
                break;
            }
            double y = at(nn - 1, nn - 1);
            double w = at(nn, nn - 1) * at(nn - 1, nn);
            if (l == nn - 1) {
                store_pair(x, y, w, t, nn, wr, wi);
                nn -= 2;
                break;
            }
            if (budget <= 0) return false;
            budget -= 1;
            if (its == 10 || its == 20) {
                // Exceptional shift: move the active block by x and aim at
                // a made-up pair of the size of the last subdiagonals.
                t += x;
                for (ptrdiff_t i = 0; i <= nn; ++i) {
                    at(i, i) -= x;
                }
                double s = std::fabs(at(nn, nn - 1)) + std::fabs(at(nn - 1, nn - 2));
                x = y = 0.75 * s;
                w = -0.4375 * s * s;
            }
            its += 1;
            qr_sweep(h, n, l, nn, {x, y, w});
        }
    }
    return true;
}

void sym_eig_jacobi(double* a, ptrdiff_t n, double* d, double* v, double* scratch) {
    auto at = [a, n](ptrdiff_t i, ptrdiff_t j) -> double& { return a[i * n + j]; };
    double* b = scratch;
    double* z = scratch + n;
    if (v != nullptr) {
        for (ptrdiff_t i = 0; i < n; ++i) {
            for (ptrdiff_t j = 0; j < n; ++j) {
                v[i * n + j] = i == j ? 1 : 0;
            }
        }
    }
    for (ptrdiff_t i = 0; i < n; ++i) {
        d[i] = b[i] = at(i, i);
        z[i] = 0;
    }
    double n2 = static_cast<double>(n) * static_cast<double>(n);
    for (int sweep = 0; sweep < 50; ++sweep) {
        double sm = 0;
        for (ptrdiff_t p = 0; p < n - 1; ++p) {
            for (ptrdiff_t q = p + 1; q < n; ++q) {
                sm += std::fabs(at(p, q));
            }
        }
        if (sm == 0) return;
        double threshold = sweep < 4 ? 0.2 * sm / n2 : 0;
        for (ptrdiff_t p = 0; p < n - 1; ++p) {
            for (ptrdiff_t q = p + 1; q < n; ++q) {
                double apq = at(p, q);
                double g = 100 * std::fabs(apq);
                // Late in the iteration an entry below the diagonal's
                // rounding is dropped instead of rotated away.
                if (sweep >= 5 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    at(p, q) = 0;
                    continue;
                }
                if (!(std::fabs(apq) > threshold)) continue;
                double h = d[q] - d[p];
                double t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = apq / h;
                } else {
                    double theta = 0.5 * h / apq;
                    t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                    if (theta < 0) t = -t;
                }
                double c = 1 / std::sqrt(t * t + 1);
                double s = t * c;
                double tau = s / (1 + c);
                h = t * apq;
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                at(p, q) = 0;
                for (ptrdiff_t j = 0; j < p; ++j) {
                    rotate(at(j, p), at(j, q), s, tau);
                }
                for (ptrdiff_t j = p + 1; j < q; ++j) {
                    rotate(at(p, j), at(j, q), s, tau);
                }
                for (ptrdiff_t j = q + 1; j < n; ++j) {
                    rotate(at(p, j), at(q, j), s, tau);
                }
                if (v != nullptr) {
                    for (ptrdiff_t j = 0; j < n; ++j) {
                        rotate(v[j * n + p], v[j * n + q], s, tau);
                    }
                }
            }
        }
        for (ptrdiff_t i = 0; i < n; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0;
        }
    }
}

bool charpoly_real(double* a, ptrdiff_t n, double* c, double* scratch) {
    ptrdiff_t m = std::max<ptrdiff_t>(n, 0);
    double* wr = scratch + m;
    double* wi = wr + m;
    hessenberg_elim(a, n, ints_in(scratch));
    if (!hessenberg_qr_eig(a, n, wr, wi)) return false;
    // The QR iteration gives exact conjugate pairs, so the imaginary parts
    // of the product (in the last n + 1 doubles) are zero and dropped.
    poly_from_complex_roots({wr, wi}, n, {c, wi + m});
    return true;
}

void charpoly_complex(SplitComplex a, ptrdiff_t n, SplitComplex c, int32_t* perm) {
    perm_identity(perm, n);
    PermutedMatrix b{a, n, perm};
    c.re[0] = 1;
    c.im[0] = 0;
    ptrdiff_t from = 0;
    for (ptrdiff_t j = 1; j <= n; ++j) {
        if (j < n && reduce_column(b, perm, from, j)) continue;
        companion_block(b, from, j);
        multiply_block_poly(c, from, b, from, j);
        from = j;
    }
}

void balance_matrix(double* a, ptrdiff_t n, double* scale) {
    balance(a, n, scale);
}

void balance_matrix_complex(SplitComplex a, ptrdiff_t n, double* scale) {
    balance(a, n, scale);
}

double matrix_norm_inf(const double* a, ptrdiff_t n) {
    return largest_row_sum(n, [a, n](ptrdiff_t i) {
        double s = 0;
        for (ptrdiff_t j = 0; j < n; ++j) {
            s += std::fabs(a[i * n + j]);
        }
        return s;
    });
}

double matrix_norm_inf_complex(ConstSplitComplex a, ptrdiff_t n) {
    return largest_row_sum(n, [a, n](ptrdiff_t i) {
        double s = 0;
        for (ptrdiff_t j = 0; j < n; ++j) {
            s += modulus(a.re[i * n + j], a.im[i * n + j]);
        }
        return s;
    });
}

} // namespace kern
