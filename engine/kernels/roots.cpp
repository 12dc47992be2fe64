// Polynomials from roots, and roots by companion matrices or by Laguerre's
// iteration with deflation.
//
// The iterations deflate in place, so every root found shortens the
// coefficient array by its degree; roots fill the root arrays from the top.
// A Laguerre start is taken as a root only when its iteration converged:
// an undefined step (NaN, or a zero denominator away from a root) ends the
// iteration as a failure, and the callers try the next start. Where the
// steps cannot get below the tolerance (clustered or large roots), a point
// whose polynomial value is down to rounding still counts as a root.
#include "engine/kernels/roots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/eig.h"
#include "engine/kernels/schur.h"

namespace kern {

namespace {

constexpr int kLaguerreSteps = 200;
// Starts per root: 1, 1, 2, 3, ..., 29.
constexpr int kStarts = 30;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double start_point(int attempt) {
    return attempt == 0 ? 1 : attempt;
}

// The unit of the point type, and magnitudes.
double one(double) {
    return 1;
}
Cx one(Cx) {
    return {1, 0};
}
double magnitude(double x) {
    return std::fabs(x);
}
double magnitude(Cx x) {
    return modulus(x.re, x.im);
}

template <class X> struct Derivatives {
    X p;
    X dp;
    X d2p;
    double size; // the sum of |c_k x^k|, the scale of p's rounding

    // p is down to the rounding of its own evaluation: x is a root as far as
    // doubles can tell, though the steps may wander there.
    bool at_rounding_level(ptrdiff_t n) const {
        return std::isfinite(size) && magnitude(p) <= 2 * static_cast<double>(n + 1) * kEps * size;
    }
};

// p, p' and p'' at x by sums of powers of x, lowest power first; coef(k) is
// the coefficient of z^(n-k).
template <class X, class Coef> Derivatives<X> evaluate(Coef coef, ptrdiff_t n, X x) {
    X p{};
    X dp{};
    X d2p{};
    double size = 0;
    X xk = one(x);
    for (ptrdiff_t k = 0; k <= n; ++k) {
        double k1 = static_cast<double>(k + 1);
        p = p + coef(n - k) * xk;
        size += magnitude(coef(n - k)) * magnitude(xk);
        if (k < n) dp = dp + k1 * coef(n - k - 1) * xk;
        if (k < n - 1) d2p = d2p + (k1 * (k1 + 1)) * coef(n - k - 2) * xk;
        if (k < n) xk = xk * x;
    }
    return {p, dp, d2p, size};
}

// The step n p / d; NaN when d is zero away from a root, where the step is
// not defined.
Cx laguerre_quotient(double nd, Cx p, Cx d) {
    if (is_zero(d)) return is_zero(p) ? Cx{0, 0} : Cx{kNaN, kNaN};
    return nd * quotient(p, d);
}

// A square root s of D, the one that makes |p' + s| the larger.
Cx laguerre_root_of(Cx dd, Cx dp) {
    Cx s = {0, 0};
    if (!is_zero(dd)) {
        double mod = modulus(dd.re, dd.im);
        if (dd.re >= 0) {
            double t = std::sqrt((mod + dd.re) * 0.5);
            s = {t, dd.im / (2 * t)};
        } else {
            double t = std::sqrt((mod - dd.re) * 0.5);
            s = {dd.im / (2 * t), t};
        }
    }
    if (dp.re * s.re + dp.im * s.im < 0) s = {-s.re, -s.im};
    return s;
}

enum class Outcome { moved, converged, failed };

// Applies the step a to x unless it is below tol or undefined.
Outcome take_step(Cx* x, Cx a, double tol) {
    if (std::isnan(a.re) || std::isnan(a.im)) return Outcome::failed;
    if (std::fabs(a.re) < tol && std::fabs(a.im) < tol) return Outcome::converged;
    *x = *x - a;
    return Outcome::moved;
}

// The complex Laguerre step from x for the polynomial of degree n whose
// coefficient of z^(n-k) is coef(k).
template <class Coef> Outcome complex_mode_step(Coef coef, ptrdiff_t n, Cx* x, double tol) {
    double nd = static_cast<double>(n);
    auto e = evaluate(coef, n, *x);
    Cx dd = (nd - 1) * ((nd - 1) * (e.dp * e.dp) - nd * (e.p * e.d2p));
    return take_step(x, laguerre_quotient(nd, e.p, e.dp + laguerre_root_of(dd, e.dp)), tol);
}

double laguerre_tolerance(double scale, ptrdiff_t n) {
    // std::max keeps 1e-9 against a NaN product.
    return std::max(1e-9, scale * std::exp(-static_cast<double>(n)));
}

// The real-mode step: real Laguerre while the discriminant allows, else the
// first complex step (*real_mode cleared).
Outcome real_mode_step(const double* c, ptrdiff_t n, Cx* x, double tol, bool* real_mode) {
    double nd = static_cast<double>(n);
    auto e = evaluate([c](ptrdiff_t k) { return c[k]; }, n, x->re);
    double dd = (nd - 1) * ((nd - 1) * e.dp * e.dp - nd * e.p * e.d2p);
    if (dd < 0) {
        *real_mode = false;
        return take_step(x, laguerre_quotient(nd, {e.p, 0}, {e.dp, std::sqrt(-dd)}), tol);
    }
    double s = std::sqrt(dd);
    if (e.dp < 0) s = -s;
    double d = e.dp + s;
    double a = d != 0 ? nd * e.p / d : e.p == 0 ? 0 : kNaN;
    return take_step(x, {a, 0}, tol);
}

// Whether the pair x_re +- i x_im found by the real iteration is to be
// taken as the real root x_re instead.
bool take_as_real(const double* c, ptrdiff_t n, Cx x, double tol) {
    double pp = -2 * x.re;
    double qq = x.re * x.re + x.im * x.im;
    double r = c[0];
    double s = 0;
    for (ptrdiff_t k = 1; k <= n - 1; ++k) {
        double next_s = c[k + 1] - qq * r;
        r = c[k] - pp * r;
        s = next_s;
    }
    return std::fabs(x.im) < tol || std::fabs(r) + std::fabs(s) < c[0] * 1e-9;
}

void set_root(SplitComplex roots, ptrdiff_t k, double re, double im) {
    roots.re[k] = re;
    roots.im[k] = im;
}

// The closed-form roots of the quadratic c[0] z^2 + c[1] z + c[2] into
// slots 0 and 1; true when they are a complex pair.
bool quadratic_roots(const double* c, SplitComplex roots) {
    double disc = c[1] * c[1] - 4 * c[0] * c[2];
    double two_a = 2 * c[0];
    if (!(disc < 0)) {
        double s = std::sqrt(disc);
        set_root(roots, 0, (s - c[1]) / two_a, 0);
        set_root(roots, 1, (-c[1] - s) / two_a, 0);
        return false;
    }
    double s = std::sqrt(-disc);
    double re = -c[1] / two_a;
    // A pair closer than the iteration's resolution counts as a double
    // real root.
    if (s < 1e-7) {
        set_root(roots, 0, re, 0);
        set_root(roots, 1, re, 0);
        return false;
    }
    set_root(roots, 0, re, s / two_a);
    set_root(roots, 1, re, -s / two_a);
    return true;
}

// -u / v by Smith's scaled division; a zero v gives infinities or NaN.
Cx negated_quotient(Cx u, Cx v) {
    if (std::fabs(v.im) < std::fabs(v.re)) {
        double r = v.im / v.re;
        double e = 1 / (v.re + v.im * r);
        return {e * (-r * u.im - u.re), e * (r * u.re - u.im)};
    }
    if (v.im != 0) {
        double r = v.re / v.im;
        double e = 1 / (v.im + v.re * r);
        return {e * (-r * u.re - u.im), e * (u.re - r * u.im)};
    }
    if (u.im != 0) return {kNaN, kNaN};
    return {-u.re / 0.0, 0};
}

bool all_real(ConstSplitComplex c, ptrdiff_t n) {
    for (ptrdiff_t k = 0; k <= n; ++k) {
        if (c.re[k] + c.im[k] != c.re[k]) return false;
    }
    return true;
}

} // namespace

void poly_from_real_roots(const double* roots, ptrdiff_t n, double* c) {
    c[0] = 1;
    for (ptrdiff_t i = 0; i < n; ++i) {
        c[i + 1] = 0;
        for (ptrdiff_t j = i + 1; j >= 1; --j) {
            c[j] -= c[j - 1] * roots[i];
        }
    }
}

bool poly_from_complex_roots(ConstSplitComplex roots, ptrdiff_t n, SplitComplex c) {
    // c.im serves as the marks of partners already taken.
    double* taken = c.im;
    std::fill(taken, taken + std::max<ptrdiff_t>(n, 0), 0.0);
    bool real = true;
    for (ptrdiff_t i = 0; i < n && real; ++i) {
        if (taken[i] != 0 || roots.im[i] == 0) continue;
        ptrdiff_t j = i + 1;
        while (j < n && (taken[j] != 0 || std::isnan(roots.im[j]) || roots.im[j] != -roots.im[i] ||
                         roots.re[j] != roots.re[i])) {
            ++j;
        }
        if (j == n) {
            real = false;
        } else {
            taken[j] = 1;
        }
    }
    c.re[0] = 1;
    c.im[0] = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        store(c, i + 1, {0, 0});
        Cx r = load(roots, i);
        for (ptrdiff_t j = i + 1; j >= 1; --j) {
            store(c, j, load(c, j) - load(c, j - 1) * r);
        }
    }
    return real;
}

bool laguerre_root(const double* c, ptrdiff_t n, double* x_re, double* x_im, double scale) {
    double tol = laguerre_tolerance(scale, n);
    bool real_mode = *x_im < 0;
    // On leaving real mode x.im still holds its entry value.
    Cx x = {*x_re, *x_im};
    Outcome out = Outcome::moved;
    for (int step = 0; step < kLaguerreSteps && out == Outcome::moved; ++step) {
        if (real_mode) {
            out = real_mode_step(c, n, &x, tol, &real_mode);
        } else {
            out = complex_mode_step([c](ptrdiff_t k) { return c[k]; }, n, &x, tol);
        }
    }
    if (out != Outcome::converged) {
        auto coef = [c](ptrdiff_t k) { return c[k]; };
        bool root = real_mode ? evaluate(coef, n, x.re).at_rounding_level(n)
                              : evaluate(coef, n, x).at_rounding_level(n);
        if (root) out = Outcome::converged;
    }
    *x_re = x.re;
    *x_im = real_mode || take_as_real(c, n, x, tol) ? -1 : std::fabs(x.im);
    return out == Outcome::converged;
}

bool laguerre_root_complex(ConstSplitComplex c, ptrdiff_t n, double* x_re, double* x_im,
                           double scale) {
    double tol = laguerre_tolerance(scale, n);
    Cx x = {*x_re, *x_im};
    Outcome out = Outcome::moved;
    for (int step = 0; step < kLaguerreSteps && out == Outcome::moved; ++step) {
        out = complex_mode_step([c](ptrdiff_t k) { return load(c, k); }, n, &x, tol);
    }
    if (out != Outcome::converged &&
        evaluate([c](ptrdiff_t k) { return load(c, k); }, n, x).at_rounding_level(n)) {
        out = Outcome::converged;
    }
    *x_re = x.re;
    *x_im = x.im;
    return out == Outcome::converged;
}

bool poly_roots_iter(double* c, ptrdiff_t n, SplitComplex roots, bool* complex_pair) {
    bool pair = false;
    if (complex_pair != nullptr) *complex_pair = false;
    if (n < 1) return true;
    double inv = 1 / c[0];
    for (ptrdiff_t k = 1; k <= n; ++k) {
        c[k] *= inv;
    }
    c[0] = 1;
    while (n >= 1 && c[n] == 0) {
        set_root(roots, n - 1, 0, 0);
        n -= 1;
    }
    while (n >= 3) {
        double xr = 0;
        double xi = 0;
        bool found = false;
        for (int attempt = 0; attempt < kStarts && !found; ++attempt) {
            xr = start_point(attempt);
            xi = -1;
            found =
                laguerre_root(c, n, &xr, &xi, kLaguerreScale) && !std::isnan(xr) && !std::isnan(xi);
        }
        if (!found) return false;
        if (xi >= 0) {
            set_root(roots, n - 1, xr, xi);
            set_root(roots, n - 2, xr, -xi);
            pair = true;
            double e = -2 * xr;
            double f = xr * xr + xi * xi;
            for (ptrdiff_t k = 0; k <= n - 2; ++k) {
                c[k + 1] -= e * c[k];
                c[k + 2] -= f * c[k];
            }
            n -= 2;
        } else {
            set_root(roots, n - 1, xr, 0);
            for (ptrdiff_t k = 0; k <= n - 1; ++k) {
                c[k + 1] += xr * c[k];
            }
            n -= 1;
        }
    }
    if (n == 2) pair = quadratic_roots(c, roots) || pair;
    if (n == 1) set_root(roots, 0, -c[1] / c[0], 0);
    if (complex_pair != nullptr) *complex_pair = pair;
    return true;
}

bool poly_roots_iter_complex(SplitComplex c, ptrdiff_t n, SplitComplex roots) {
    if (n < 1) return true;
    if (all_real({c.re, c.im}, n)) return poly_roots_iter(c.re, n, roots, nullptr);
    while (n > 0 && is_zero(load(c, n))) {
        set_root(roots, n - 1, 0, 0);
        n -= 1;
    }
    while (n >= 2) {
        Cx x = {0, 0};
        bool found = false;
        for (int attempt = 0; attempt < kStarts && !found; ++attempt) {
            x = {start_point(attempt), -1};
            found = laguerre_root_complex({c.re, c.im}, n, &x.re, &x.im, kLaguerreScale) &&
                    !std::isnan(x.re) && !std::isnan(x.im);
        }
        if (!found) return false;
        set_root(roots, n - 1, x.re, x.im);
        for (ptrdiff_t k = 0; k <= n - 1; ++k) {
            store(c, k + 1, load(c, k + 1) + x * load(c, k));
        }
        n -= 1;
    }
    if (n == 1) {
        Cx c0 = load(c, 0);
        Cx c1 = load(c, 1);
        double e = 1 / norm2(c0);
        set_root(roots, 0, -e * (c0.re * c1.re + c0.im * c1.im),
                 e * (c1.re * c0.im - c0.re * c1.im));
    }
    return true;
}

void companion_matrix(const double* c, ptrdiff_t n, double* m) {
    std::fill(m, m + n * n, 0.0);
    for (ptrdiff_t j = 0; j < n; ++j) {
        m[j] = -c[j + 1] / c[0];
    }
    for (ptrdiff_t i = 1; i < n; ++i) {
        m[i * n + i - 1] = 1;
    }
}

bool poly_roots_companion(const double* c, ptrdiff_t n, SplitComplex roots, double* scratch,
                          bool* complex_root) {
    if (complex_root != nullptr) *complex_root = false;
    while (n >= 1 && c[n] == 0) {
        set_root(roots, n - 1, 0, 0);
        n -= 1;
    }
    if (n == 1) set_root(roots, 0, -c[1] / c[0], 0);
    if (n <= 1) return true;
    double* m = scratch;
    companion_matrix(c, n, m);
    balance_matrix(m, n, m + n * n);
    hessenberg_elim(m, n, ints_in(m + n * n + n));
    if (!hessenberg_qr_eig(m, n, roots.re, roots.im)) {
        // The matrix is spent; the iteration deflates a copy of c there.
        std::copy(c, c + n + 1, m);
        return poly_roots_iter(m, n, roots, complex_root);
    }
    bool complex = false;
    for (ptrdiff_t i = 0; i < n; ++i) {
        if (roots.im[i] != 0) complex = true; // NaN counts too
    }
    if (complex_root != nullptr) *complex_root = complex;
    return true;
}

bool poly_roots_companion_complex(ConstSplitComplex c, ptrdiff_t n, SplitComplex roots,
                                  double* scratch) {
    while (n >= 1 && is_zero(load(c, n))) {
        set_root(roots, n - 1, 0, 0);
        n -= 1;
    }
    if (n == 1) {
        Cx q = negated_quotient(load(c, 1), load(c, 0));
        set_root(roots, 0, q.re, q.im);
    }
    if (n <= 1) return true;
    ptrdiff_t nn = n * n;
    SplitComplex t = {scratch, scratch + nn};
    std::fill(scratch, scratch + 2 * nn, 0.0);
    Cx lead = load(c, 0);
    for (ptrdiff_t j = 0; j < n; ++j) {
        store(t, j, negated_quotient(load(c, j + 1), lead));
    }
    for (ptrdiff_t i = 1; i < n; ++i) {
        t.re[i * n + i - 1] = 1;
    }
    balance_matrix_complex(t, n, scratch + 2 * nn + 2 * n);
    if (!schur_complex(t, n, {nullptr, nullptr}, scratch + 2 * nn)) {
        SplitComplex copy = {scratch, scratch + n + 1};
        std::copy(c.re, c.re + n + 1, copy.re);
        std::copy(c.im, c.im + n + 1, copy.im);
        return poly_roots_iter_complex(copy, n, roots);
    }
    for (ptrdiff_t i = 0; i < n; ++i) {
        set_root(roots, i, t.re[i * n + i], t.im[i * n + i]);
    }
    return true;
}

} // namespace kern
