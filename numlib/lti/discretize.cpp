// Continuous to discrete conversions and back: zero- and first-order hold
// through matrix exponentials, Tustin's transformation of transfer
// functions and state space, and the matched pole-zero mapping.
#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/eig.h"
#include "engine/kernels/expm.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/roots.h"
#include "numlib/lti/lti_convert.h"

namespace {

using kern::Cx;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 0x1p-52;

// out (rows by cols) := x (rows by inner) * y (inner by cols), times s.
void mat_mul(const double* x, const double* y, ptrdiff_t rows, ptrdiff_t inner, ptrdiff_t cols,
             double s, double* out) {
    for (ptrdiff_t r = 0; r < rows; ++r) {
        for (ptrdiff_t c = 0; c < cols; ++c) {
            double sum = 0;
            for (ptrdiff_t k = 0; k < inner; ++k)
                sum += x[r * inner + k] * y[k * cols + c];
            out[r * cols + c] = s * sum;
        }
    }
}

// p (degree k) := p * (x z + y), in place, highest power first.
void poly_mul_linear(double* p, ptrdiff_t k, double x, double y) {
    for (ptrdiff_t j = k + 1; j >= 0; --j)
        p[j] = (j <= k ? x * p[j] : 0.0) + (j >= 1 ? y * p[j - 1] : 0.0);
}

// x (w by w) := [A T, B T; 0] with zeros outside the first n rows.
void fill_exponent(const double* a, const double* b, double t, ptrdiff_t m, ptrdiff_t n,
                   ptrdiff_t w, double* x) {
    std::fill(x, x + w * w, 0.0);
    for (ptrdiff_t r = 0; r < n; ++r) {
        for (ptrdiff_t k = 0; k < n; ++k)
            x[r * w + k] = a[r * n + k] * t;
        for (ptrdiff_t k = 0; k < m; ++k)
            x[r * w + n + k] = b[r * m + k] * t;
    }
}

int64_t expm_square_scratch(int64_t n) {
    return 2 * n * n + kern::expm_real_scratch(n);
}

// det([zI - A, b; -c, d]) by Gaussian elimination with partial pivoting on
// the complex bordered matrix m ((n + 1) squared, both parts).
Cx bordered_det(const double* a, const double* b, const double* c, double d, ptrdiff_t n, Cx z,
                kern::SplitComplex m) {
    const ptrdiff_t w = n + 1;
    for (ptrdiff_t i = 0; i < n; ++i) {
        for (ptrdiff_t j = 0; j < n; ++j) {
            m.re[i * w + j] = (i == j ? z.re : 0.0) - a[i * n + j];
            m.im[i * w + j] = i == j ? z.im : 0.0;
        }
        m.re[i * w + n] = b[i];
        m.im[i * w + n] = 0;
    }
    for (ptrdiff_t j = 0; j < n; ++j) {
        m.re[n * w + j] = -c[j];
        m.im[n * w + j] = 0;
    }
    m.re[n * w + n] = d;
    m.im[n * w + n] = 0;
    Cx det{1, 0};
    for (ptrdiff_t k = 0; k < w; ++k) {
        ptrdiff_t p = k;
        double best = -1;
        for (ptrdiff_t i = k; i < w; ++i) {
            const double v = kern::modulus(m.re[i * w + k], m.im[i * w + k]);
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (best == 0) return {0, 0};
        if (p != k) {
            for (ptrdiff_t j = k; j < w; ++j) {
                std::swap(m.re[k * w + j], m.re[p * w + j]);
                std::swap(m.im[k * w + j], m.im[p * w + j]);
            }
            det = -1.0 * det;
        }
        const Cx pivot = kern::load(m, k * w + k);
        det = det * pivot;
        for (ptrdiff_t i = k + 1; i < w; ++i) {
            const Cx f = kern::quotient(kern::load(m, i * w + k), pivot);
            if (kern::is_zero(f)) continue;
            for (ptrdiff_t j = k + 1; j < w; ++j)
                kern::store(m, i * w + j, kern::load(m, i * w + j) - f * kern::load(m, k * w + j));
        }
    }
    return det;
}

int64_t ss_numerator_scratch(int64_t n) {
    return 2 * (n + 1) * (n + 1) + 2 * (n + 1);
}

// num (n + 1) := det([zI - A, b; -c, d]), the numerator of c (zI - A)^-1 b + d
// over det(zI - A), interpolated from its values at the (n + 1)-th roots of
// unity. Each value is the determinant of one perturbed bordered matrix, so
// the numerator is that of a model next to the given one; subtracting two
// characteristic polynomials instead loses everything where the poles
// cluster.
void ss_numerator(const double* a, const double* b, const double* c, double d, ptrdiff_t n,
                  double* num, double* scratch) {
    const ptrdiff_t w = n + 1;
    double* v_re = scratch;
    double* v_im = v_re + w;
    kern::SplitComplex m{v_im + w, v_im + w + w * w};
    const double step = 2 * kPi / double(w);
    // Real coefficients: the values at conjugate points are conjugate.
    for (ptrdiff_t k = 0; 2 * k <= w; ++k) {
        const Cx v = bordered_det(a, b, c, d, n, {std::cos(step * k), std::sin(step * k)}, m);
        v_re[k] = v.re;
        v_im[k] = v.im;
        if (k > 0 && w - k != k) {
            v_re[w - k] = v.re;
            v_im[w - k] = -v.im;
        }
    }
    // Coefficient of z^p: the mean of v_k e^(-i step k p).
    for (ptrdiff_t p = 0; p < n; ++p) {
        double sum = 0;
        for (ptrdiff_t k = 0; k < w; ++k) {
            const double angle = step * double((k * p) % w);
            sum += v_re[k] * std::cos(angle) + v_im[k] * std::sin(angle);
        }
        num[n - p] = sum / double(w);
    }
    // The leading coefficient is d itself.
    num[0] = d;
}

int64_t discretize_tf_scratch(int64_t n, bool first_order) {
    const int64_t model = 2 * n * n + 4 * n + 2;
    const int64_t hold = first_order ? ss_c2d_foh_scratch(n, 1) : ss_c2d_zoh_scratch(n, 1);
    const int64_t back =
        std::max(n * n + kern::charpoly_real_scratch(n), ss_numerator_scratch(n) + n + 1);
    return model + std::max(hold, back);
}

// The transfer function through its companion form, balanced, held (zero-
// or first-order) and brought back: dend (n + 1, monic) from the
// eigenvalues of Ad, numd (n + 1, or n for a zero-order hold of a strictly
// proper one) by ss_numerator.
bool discretize_tf(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                   bool first_order, double* numd, double* dend, double* scratch) {
    double* as = scratch;
    double* bs = as + n * n;
    double* cs = bs + n;
    double* ds = cs + n;
    double* ad = ds + 1;
    double* bd = ad + n * n;
    double* dd = bd + n;
    double* scale = dd + 1;
    double* work = scale + n;
    tf_to_ss(den, n, num, a, 1, as, bs, cs, ds);
    kern::balance_matrix(as, n, scale);
    for (ptrdiff_t k = 0; k < n; ++k) {
        bs[k] /= scale[k];
        cs[k] *= scale[k];
    }
    if (first_order) {
        if (!ss_c2d_foh(as, bs, cs, ds, 1, t, 1, n, ad, bd, dd, nullptr, nullptr, work))
            return false;
    } else {
        if (!ss_c2d_zoh(as, bs, t, 1, n, ad, bd, work)) return false;
        dd[0] = ds[0];
    }
    std::copy(ad, ad + n * n, work);
    if (!kern::charpoly_real(work, n, dend, work + n * n)) return false;
    if (numd == nullptr) return true;
    if (first_order || a == n) {
        ss_numerator(ad, bd, cs, dd[0], n, numd, work);
        return true;
    }
    // A strictly proper model keeps d = 0: the leading coefficient goes.
    double* full = work + ss_numerator_scratch(n);
    ss_numerator(ad, bd, cs, 0, n, full, work);
    std::copy(full + 1, full + n + 1, numd);
    return true;
}

// (e^(rT) - 1)/r for the complex r = x + iy, T at r = 0; e^(rT) - 1 formed
// without cancellation for small rT.
Cx expm1_over(double x, double y, double t) {
    if (x == 0 && y == 0) return {t, 0};
    const double h = std::sin(y * t / 2);
    const Cx e{std::expm1(x * t) * std::cos(y * t) - 2 * h * h, std::exp(x * t) * std::sin(y * t)};
    return kern::quotient(e, {x, y});
}

int64_t tf_c2d_matched_scratch(int64_t a, int64_t n) {
    const int64_t gain = 2 * (n + a) + kern::poly_roots_companion_scratch(std::max(a, n));
    return std::max({poly_map_roots_exp_scratch(n, 0), poly_map_roots_exp_scratch(a, n), gain});
}

} // namespace

ptrdiff_t c2d_numerator_columns(char method, ptrdiff_t a, ptrdiff_t n) {
    switch (method) {
    case 'z':
        return a == n ? n + 1 : n;
    case 'm':
        return a < n ? n : a + 1;
    default:
        return n + 1;
    }
}

int64_t tf_c2d_scratch(char method, int64_t a, int64_t n) {
    switch (method) {
    case 'z':
        return discretize_tf_scratch(n, false);
    case 'f':
        return discretize_tf_scratch(n, true);
    case 'm':
        return tf_c2d_matched_scratch(a, n);
    default:
        return n + 1;
    }
}

bool tf_c2d_zoh(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                double* numd, double* dend, double* scratch) {
    return discretize_tf(num, a, den, n, t, false, numd, dend, scratch);
}

void tf_bilinear_subst(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double b,
                       double c, double d, double e, double* num_out, double* den_out,
                       double* work) {
    // work may be den: every coefficient is read before the running power
    // P = (dz + e)^k reaches its place.
    const ptrdiff_t lead = n - a;
    if (den_out) den_out[0] = den[0];
    if (num_out) num_out[0] = lead == 0 ? num[0] : 0.0;
    work[0] = 1;
    for (ptrdiff_t k = 0; k < n; ++k) {
        const double dk = den[k + 1];
        const double nk = k + 1 >= lead ? num[k + 1 - lead] : 0.0;
        poly_mul_linear(work, k, d, e);
        if (den_out) {
            poly_mul_linear(den_out, k, b, c);
            for (ptrdiff_t j = 0; j <= k + 1; ++j)
                den_out[j] += dk * work[j];
        }
        if (num_out) {
            poly_mul_linear(num_out, k, b, c);
            for (ptrdiff_t j = 0; j <= k + 1; ++j)
                num_out[j] += nk * work[j];
        }
    }
}

int64_t ss_c2d_zoh_scratch(int64_t n, int64_t m) {
    return expm_square_scratch(n + m);
}

bool ss_c2d_zoh(const double* a, const double* b, double t, ptrdiff_t m, ptrdiff_t n, double* ad,
                double* bd, double* scratch) {
    const ptrdiff_t w = n + m;
    double* x = scratch;
    double* e = x + w * w;
    fill_exponent(a, b, t, m, n, w, x);
    if (!kern::expm_real(x, w, e, e + w * w)) return false;
    for (ptrdiff_t r = 0; r < n; ++r) {
        std::copy(e + r * w, e + r * w + n, ad + r * n);
        std::copy(e + r * w + n, e + r * w + w, bd + r * m);
    }
    return true;
}

int64_t ss_c2d_foh_scratch(int64_t n, int64_t m) {
    return expm_square_scratch(n + 2 * m);
}

bool ss_c2d_foh(const double* a, const double* b, const double* c, const double* d, ptrdiff_t p,
                double t, ptrdiff_t m, ptrdiff_t n, double* ad, double* bd, double* dd, double* x0,
                const double* u0, double* scratch) {
    const ptrdiff_t w = n + 2 * m;
    double* x = scratch;
    double* e = x + w * w;
    fill_exponent(a, b, t, m, n, w, x);
    for (ptrdiff_t k = 0; k < m; ++k)
        x[(n + k) * w + n + m + k] = 1;
    if (!kern::expm_real(x, w, e, e + w * w)) return false;
    auto phi = [&](ptrdiff_t r, ptrdiff_t k) { return e[r * w + k]; };
    auto gamma1 = [&](ptrdiff_t r, ptrdiff_t k) { return e[r * w + n + k]; };
    auto gamma2 = [&](ptrdiff_t r, ptrdiff_t k) { return e[r * w + n + m + k]; };
    for (ptrdiff_t r = 0; r < n; ++r)
        for (ptrdiff_t k = 0; k < n; ++k)
            ad[r * n + k] = phi(r, k);
    for (ptrdiff_t r = 0; r < n; ++r) {
        for (ptrdiff_t k = 0; k < m; ++k) {
            double s = gamma1(r, k) - gamma2(r, k);
            for (ptrdiff_t j = 0; j < n; ++j)
                s += phi(r, j) * gamma2(j, k);
            bd[r * m + k] = s;
        }
    }
    for (ptrdiff_t r = 0; r < p; ++r) {
        for (ptrdiff_t k = 0; k < m; ++k) {
            double s = d[r * m + k];
            for (ptrdiff_t j = 0; j < n; ++j)
                s += c[r * n + j] * gamma2(j, k);
            dd[r * m + k] = s;
        }
    }
    if (x0 != nullptr && u0 != nullptr) {
        for (ptrdiff_t r = 0; r < n; ++r)
            for (ptrdiff_t k = 0; k < m; ++k)
                x0[r] -= gamma2(r, k) * u0[k];
    }
    return true;
}

bool tf_c2d_via_ss(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                   double* numd, double* dend, double* scratch) {
    return discretize_tf(num, a, den, n, t, true, numd, dend, scratch);
}

int64_t poly_map_roots_exp_scratch(int64_t n, int64_t k) {
    return 3 * (n + k) + 1 + kern::poly_roots_companion_scratch(n);
}

bool poly_map_roots_exp(const double* c, ptrdiff_t n, ptrdiff_t k, double t, double* out,
                        double* scratch) {
    double* re = scratch;
    double* im = re + n + k;
    double* out_im = im + n + k;
    double* work = out_im + n + k + 1;
    if (n > 0 && !kern::poly_roots_companion(c, n, {re, im}, work, nullptr)) return false;
    for (ptrdiff_t j = 0; j < n; ++j) {
        const double g = std::exp(re[j] * t), y = im[j] * t;
        re[j] = g * std::cos(y);
        im[j] = g * std::sin(y);
    }
    for (ptrdiff_t j = n; j < n + k; ++j) {
        re[j] = -1;
        im[j] = 0;
    }
    (void)kern::poly_from_complex_roots({re, im}, n + k, {out, out_im});
    return true;
}

bool tf_c2d_matched(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                    double* numd, double* dend, double* scratch) {
    if (!poly_map_roots_exp(den, n, 0, t, dend, scratch)) return false;
    if (numd == nullptr) return true;
    const ptrdiff_t cols = c2d_numerator_columns('m', a, n);
    std::fill(numd, numd + cols, 0.0);
    // Leading zeros of the numerator lower its degree.
    ptrdiff_t lead = 0;
    while (lead <= a && num[lead] == 0)
        ++lead;
    if (lead > a) return true;
    const double* nz = num + lead;
    const ptrdiff_t deg = a - lead;
    const ptrdiff_t k = deg < n ? n - deg - 1 : 0;
    double* out = numd + cols - (deg + k + 1);
    if (!poly_map_roots_exp(nz, deg, k, t, out, scratch)) return false;
    // The gain that makes the responses agree at s = w, z = e^(wT): w = 0
    // unless a root lies next to it, then the first of 0.1/T, 0.2/T, ...
    // clear of the roots. Each factor (w - r)/(e^(wT) - e^(rT)) is formed
    // as e^(-wT)/phi(r - w), phi(x) = (e^(xT) - 1)/x, without cancellation.
    double* re = scratch;
    double* im = re + n + deg;
    double* work = im + n + deg;
    if (n > 0 && !kern::poly_roots_companion(den, n, {re, im}, work, nullptr)) return false;
    if (deg > 0 && !kern::poly_roots_companion(nz, deg, {re + n, im + n}, work, nullptr))
        return false;
    double w = 0;
    for (bool near = true; near && w < 1e6 / t;) {
        near = false;
        for (ptrdiff_t j = 0; j < n + deg; ++j)
            near = near || kern::modulus(re[j] - w, im[j]) < std::sqrt(kEps);
        if (near) w += 0.1 / t;
    }
    Cx ratio{nz[0] / den[0], 0};
    for (ptrdiff_t j = 0; j < n; ++j)
        ratio = ratio * expm1_over(re[j] - w, im[j], t);
    for (ptrdiff_t j = n; j < n + deg; ++j)
        ratio = kern::quotient(ratio, expm1_over(re[j] - w, im[j], t));
    ratio = std::exp(w * t * double(n - deg)) * ratio;
    const double g = ratio.re / std::pow(std::exp(w * t) + 1, double(k));
    if (!std::isfinite(g)) return false;
    for (ptrdiff_t j = 0; j <= deg + k; ++j)
        out[j] *= g;
    return true;
}

int64_t ss_tustin_scratch(int64_t n) {
    return 2 * n * n + kern::doubles_for_ints(n);
}

void ss_c2d_tustin(const double* a, const double* b, const double* c, const double* d, ptrdiff_t n,
                   ptrdiff_t m, ptrdiff_t p, double t, bool inverse, double* ad, double* bd,
                   double* cd, double* dd, double* scratch) {
    double* x = scratch;
    double* q = x + n * n;
    int32_t* perm = kern::ints_in(q + n * n);
    // Q = (I - (T/2) A)^-1, or (I + Ad)^-1 back.
    const double h = t / 2;
    for (ptrdiff_t r = 0; r < n; ++r) {
        for (ptrdiff_t k = 0; k < n; ++k) {
            const double eye = r == k ? 1.0 : 0.0;
            x[r * n + k] = inverse ? eye + a[r * n + k] : eye - h * a[r * n + k];
            q[r * n + k] = eye;
        }
    }
    kern::gauss_solve(x, q, n, n, perm);
    // Ad = (I + (T/2) A) Q, or (2/T) (Ad - I) Q back.
    for (ptrdiff_t r = 0; r < n; ++r) {
        for (ptrdiff_t k = 0; k < n; ++k) {
            const double eye = r == k ? 1.0 : 0.0;
            x[r * n + k] = inverse ? (a[r * n + k] - eye) / h : eye + h * a[r * n + k];
        }
    }
    mat_mul(x, q, n, n, n, 1.0, ad);
    mat_mul(q, b, n, n, m, inverse ? 2.0 : 1.0, bd);
    mat_mul(c, q, p, n, n, inverse ? 1 / h : t, cd);
    // Dd = D + (T/2) C Bd, or D - (1/2) Cd B back.
    mat_mul(c, bd, p, n, m, inverse ? -0.5 : h, dd);
    for (ptrdiff_t k = 0; k < p * m; ++k)
        dd[k] += d[k];
}
