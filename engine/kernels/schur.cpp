// Real and complex Schur forms by Hessenberg reduction and Francis
// double-shift QR sweeps.
//
// Sweeps run only on unreduced windows of three or more rows; the 2-by-2
// blocks that remain are split afterwards in closed form (real ones with
// real eigenvalues in schur_real, complex pairs in schur_real_to_complex,
// all of them in schur_complex). The sweep counter of a call is never reset,
// so the exceptional shifts fall on fixed sweep numbers.
#include "engine/kernels/schur.h"

#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/dense_ops.h"

namespace kern {

namespace {

using namespace ops;

// Deflation and window search read entries through these: the magnitude
// |x| (complex: |re| + |im|) and an exact non-zero test of either part.
double mag1(double x) {
    return std::fabs(x);
}
double mag1(Cx x) {
    return std::fabs(x.re) + std::fabs(x.im);
}
bool nonzero(double x) {
    return x != 0;
}
bool nonzero(Cx x) {
    return x.re != 0 || x.im != 0;
}
double add_real(double v, double x) {
    return v + x;
}
Cx add_real(Cx v, double x) {
    return {v.re + x, v.im};
}

template <class Mat> void deflate(Mat t, ptrdiff_t n) {
    for (ptrdiff_t k = 1; k < n; ++k) {
        double diag = mag1(elem(t, (k - 1) * n + k - 1)) + mag1(elem(t, k * n + k));
        if (kEps * diag > mag1(elem(t, k * n + k - 1))) set_zero(t, k * n + k - 1);
    }
}

// The lowest unreduced window l..h of three or more rows; false when every
// unreduced block has one or two rows.
template <class Mat> bool find_window(Mat t, ptrdiff_t n, ptrdiff_t* l, ptrdiff_t* h) {
    auto sub = [&](ptrdiff_t k) { return nonzero(elem(t, k * n + k - 1)); };
    for (ptrdiff_t b = n - 1; b >= 2; --b) {
        if (!sub(b) || !sub(b - 1)) continue;
        ptrdiff_t top = b;
        while (top > 0 && sub(top)) {
            --top;
        }
        *l = top;
        *h = b;
        return true;
    }
    return false;
}

template <class Mat>
void double_shift_step(Mat t, ptrdiff_t n, Mat q, ptrdiff_t l, ptrdiff_t deflated, double x) {
    auto at = [&](ptrdiff_t i, ptrdiff_t j) { return elem(t, i * n + j); };
    ptrdiff_t h = n - 1 - deflated;
    ptrdiff_t w = h - l + 1;
    // Trace and determinant of the trailing 2-by-2 block, then the first
    // column of T^2 - s T + d I at the top of the window.
    auto s = add_real(at(h - 1, h - 1) + at(h, h), x);
    auto d = add_real(at(h - 1, h - 1) * at(h, h) - at(h - 1, h) * at(h, h - 1), x);
    auto first_x = at(l, l) * (at(l, l) - s) + at(l, l + 1) * at(l + 1, l) + d;
    auto first_y = (at(l, l) + at(l + 1, l + 1) - s) * at(l + 1, l);
    auto first_z = at(l + 2, l + 1) * at(l + 1, l);
    double xbuf[6];
    double vbuf[6];
    auto xyz = vector_in(t, xbuf, 3);
    auto v = vector_in(t, vbuf, 3);
    put(xyz.p, 0, first_x);
    put(xyz.p, 1, first_y);
    put(xyz.p, 2, first_z);
    for (ptrdiff_t m = 0; m <= w - 2; ++m) {
        ptrdiff_t r = l + m;
        ptrdiff_t len = r + 2 <= h ? 3 : 2;
        double tau = m == 0 ? make_reflection(xyz.p, 1, len, v)
                            : make_reflection(shifted(t, r * n + r - 1), n, len, v);
        // Below the subdiagonal T is zero except for the bulge, so columns
        // left of it and rows below it would only get zeros back: the
        // reflections skip them and still act on whole rows and columns.
        ptrdiff_t col0 = m == 0 ? l : r - 1;
        apply_left(shifted(t, col0), n, n, n - col0, r, r + len, v, tau);
        // The entries the reflection annihilated are cleared exactly, after
        // an exceptional shift too: rounding left there would spread below
        // the subdiagonal through later sweeps and stall convergence.
        if (m > 0) {
            for (ptrdiff_t i = r + 1; i < r + len; ++i) {
                set_zero(t, i * n + r - 1);
            }
        }
        apply_right(t, n, std::min(r + len + 1, n), n, r, r + len, v, tau);
        if (present(q)) apply_right(q, n, n, n, r, r + len, v, tau);
    }
}

// Sweeps until every unreduced block has at most two rows; false when
// 100 * n sweeps were not enough. The exceptional shift 0.02 * i falls on
// every period-th sweep.
template <class Mat> bool converge(Mat t, ptrdiff_t n, Mat q, ptrdiff_t period) {
    for (ptrdiff_t i = 0;; ++i) {
        deflate(t, n);
        ptrdiff_t l = 0;
        ptrdiff_t h = 0;
        if (!find_window(t, n, &l, &h)) return true;
        if (i == 100 * n) return false;
        double x = i % period == period - 1 ? 0.02 * static_cast<double>(i) : 0;
        double_shift_step(t, n, q, l, n - 1 - h, x);
    }
}

// A plane rotation of rows and columns j-1, j: T := G^H T G over the given
// ranges and Q := Q G, with G = [[cs, -sn], [conj(sn), conj(cs)]]. The real
// forms are the same with real cs and sn.
struct Rotation {
    Cx cs;
    Cx sn;
    void columns(SplitComplex a, ptrdiff_t n, ptrdiff_t j, ptrdiff_t rows) const {
        for (ptrdiff_t i = 0; i < rows; ++i) {
            Cx x = load(a, i * n + j - 1);
            Cx y = load(a, i * n + j);
            store(a, i * n + j - 1, cs * x + conj(sn) * y);
            store(a, i * n + j, conj(cs) * y - sn * x);
        }
    }
    void rows(SplitComplex a, ptrdiff_t n, ptrdiff_t j, ptrdiff_t from) const {
        for (ptrdiff_t c = from; c < n; ++c) {
            Cx u = load(a, (j - 1) * n + c);
            Cx v = load(a, j * n + c);
            store(a, (j - 1) * n + c, conj(cs) * u + sn * v);
            store(a, j * n + c, cs * v - conj(sn) * u);
        }
    }
};

struct RealRotation {
    double cs;
    double sn;
    void columns(double* a, ptrdiff_t n, ptrdiff_t j, ptrdiff_t rows) const {
        for (ptrdiff_t i = 0; i < rows; ++i) {
            double x = a[i * n + j - 1];
            double y = a[i * n + j];
            a[i * n + j - 1] = sn * y + cs * x;
            a[i * n + j] = cs * y - sn * x;
        }
    }
    void rows(double* a, ptrdiff_t n, ptrdiff_t j, ptrdiff_t from) const {
        for (ptrdiff_t c = from; c < n; ++c) {
            double u = a[(j - 1) * n + c];
            double v = a[j * n + c];
            a[(j - 1) * n + c] = sn * v + cs * u;
            a[j * n + c] = cs * v - sn * u;
        }
    }
};

// The real 2-by-2 block [[a, b], [c, d]] ending at row j, as the real
// standardisation and its complex continuation see it.
struct RealBlock {
    double delta; // a - d
    double disc;  // (a - d)^2 + 4 b c
    double c;

    static bool split_at(const double* t, ptrdiff_t n, ptrdiff_t j) {
        double diag = std::fabs(t[j * n + j]) + std::fabs(t[(j - 1) * n + j - 1]);
        return 2 * kEps * diag < std::fabs(t[j * n + j - 1]);
    }
    static RealBlock at(const double* t, ptrdiff_t n, ptrdiff_t j) {
        double a = t[(j - 1) * n + j - 1];
        double b = t[(j - 1) * n + j];
        double c = t[j * n + j - 1];
        double d = t[j * n + j];
        double delta = a - d;
        return {delta, c * (4 * b) + delta * delta, c};
    }
    // For real eigenvalues: the rotation onto the eigenvector (p, c) of the
    // eigenvalue d + p farther from d.
    RealRotation real_rotation() const {
        double root = std::sqrt(disc);
        double p = (delta + (delta >= 0 ? root : -root)) / 2;
        double r = std::sqrt(c * c + p * p);
        return {p / r, c / r};
    }
};

void standardise_real(double* t, ptrdiff_t n, double* q, bool* complex_pair) {
    bool pair = false;
    ptrdiff_t j = 1;
    while (j < n) {
        if (!RealBlock::split_at(t, n, j)) {
            t[j * n + j - 1] = 0;
            j += 1;
            continue;
        }
        RealBlock blk = RealBlock::at(t, n, j);
        if (blk.disc >= 0) {
            RealRotation g = blk.real_rotation();
            g.columns(t, n, j, j + 1);
            g.rows(t, n, j, j - 1);
            t[j * n + j - 1] = 0;
            if (q != nullptr) g.columns(q, n, j, n);
        } else {
            pair = true;
        }
        if (j + 1 < n) t[(j + 1) * n + j] = 0;
        j += 2;
    }
    for (ptrdiff_t i = 2; i < n; ++i) {
        for (ptrdiff_t c = 0; c + 1 < i; ++c) {
            t[i * n + c] = 0;
        }
    }
    if (complex_pair != nullptr) *complex_pair = pair;
}

// The principal square root of z, through the overflow-safe modulus.
Cx principal_sqrt(Cx z) {
    double g = modulus(z.re, z.im);
    if (g == 0) return {0, 0};
    if (z.re > 0) {
        double re = std::sqrt((g + z.re) / 2);
        return {re, (z.im / 2) / re};
    }
    double im = std::sqrt((g - z.re) / 2);
    if (z.im < 0) im = -im;
    return {(z.im / 2) / im, im};
}

// Splits the 2-by-2 block ending at row i of a converged complex T: the
// rotation onto an eigenvector, turned by omega = conj(c)/c so that its
// second component is real-phased like conj(c).
Rotation complex_block_rotation(SplitComplex t, ptrdiff_t n, ptrdiff_t i) {
    Cx a = load(t, (i - 1) * n + i - 1);
    Cx b = load(t, (i - 1) * n + i);
    Cx c = load(t, i * n + i - 1);
    Cx d = load(t, i * n + i);
    double cr2 = c.re * c.re;
    double ci2 = c.im * c.im;
    Cx omega = {(cr2 - ci2) / (cr2 + ci2),
                c.re == 0 || c.im == 0 ? 0 : -2 / (c.re / c.im + c.im / c.re)};
    Cx delta = omega * (a - d);
    Cx disc = delta * delta + 4 * (omega * conj(c)) * b;
    Cx sigma = principal_sqrt(disc);
    Cx w = delta.re >= 0 ? delta + sigma : delta - sigma;
    w = 0.5 * w;
    double r = std::sqrt(norm2(c) + norm2(w));
    return {{w.re / r, w.im / r}, {c.re / r, c.im / r}};
}

void split_complex_blocks(SplitComplex t, ptrdiff_t n, SplitComplex q) {
    ptrdiff_t i = 1;
    while (i < n) {
        Cx a = load(t, (i - 1) * n + i - 1);
        Cx d = load(t, i * n + i);
        if (!(2000 * kEps * (mag1(a) + mag1(d)) < mag1(load(t, i * n + i - 1)))) {
            i += 1;
            continue;
        }
        Rotation g = complex_block_rotation(t, n, i);
        g.columns(t, n, i, n);
        g.rows(t, n, i, 0);
        if (present(q)) g.columns(q, n, i, n);
        // T[i][i-1] keeps the rounding-sized value the rotation leaves.
        if (i + 1 < n) set_zero(t, (i + 1) * n + i);
        i += 2;
    }
}

// An infinite or NaN entry has no Schur form: the sweeps would run to the
// cap, and a 2-by-2 block would take a NaN subdiagonal for a negligible one.
bool all_finite(const double* a, const double* b, ptrdiff_t n) {
    for (ptrdiff_t k = 0; k < n * n; ++k)
        if (!std::isfinite(a[k]) || (b != nullptr && !std::isfinite(b[k]))) return false;
    return true;
}

} // namespace

void schur_double_shift_step(double* t, ptrdiff_t n, double* q, ptrdiff_t l, ptrdiff_t deflated,
                             double shift) {
    double_shift_step(t, n, q, l, deflated, shift);
}

void schur_double_shift_step_complex(SplitComplex t, ptrdiff_t n, SplitComplex q, ptrdiff_t l,
                                     ptrdiff_t deflated, double shift) {
    double_shift_step(t, n, q, l, deflated, shift);
}

bool schur_real(double* t, ptrdiff_t n, double* q, double* scratch, bool* complex_pair) {
    if (!all_finite(t, nullptr, n)) return false;
    hessenberg_reduce(t, n, q, scratch);
    if (!converge(t, n, q, 10)) return false;
    standardise_real(t, n, q, complex_pair);
    return true;
}

void schur_real_to_complex(SplitComplex t, ptrdiff_t n, SplitComplex q) {
    std::fill(t.im, t.im + n * n, 0.0);
    if (present(q)) std::fill(q.im, q.im + n * n, 0.0);
    ptrdiff_t j = 1;
    while (j < n) {
        if (!RealBlock::split_at(t.re, n, j)) {
            t.re[j * n + j - 1] = 0;
            j += 1;
            continue;
        }
        RealBlock blk = RealBlock::at(t.re, n, j);
        Rotation g;
        if (blk.disc >= 0) {
            RealRotation rr = blk.real_rotation();
            g = {{rr.cs, 0}, {rr.sn, 0}};
        } else {
            // The eigenvector (rho + i mu, c) of the eigenvalue with the
            // positive imaginary part.
            double mu = std::sqrt(-blk.disc) / 2;
            double rho = blk.delta / 2;
            double r = std::sqrt(mu * mu + rho * rho + blk.c * blk.c);
            g = {{rho / r, mu / r}, {blk.c / r, 0}};
        }
        g.columns(t, n, j, j + 1);
        g.rows(t, n, j, j - 1);
        set_zero(t, j * n + j - 1);
        if (present(q)) g.columns(q, n, j, n);
        if (j + 1 < n) t.re[(j + 1) * n + j] = 0;
        j += 2;
    }
}

bool schur_complex(SplitComplex t, ptrdiff_t n, SplitComplex q, double* scratch) {
    if (!all_finite(t.re, t.im, n)) return false;
    hessenberg_reduce_complex(t, n, q, scratch);
    if (!converge(t, n, q, 20)) return false;
    split_complex_blocks(t, n, q);
    return true;
}

} // namespace kern
