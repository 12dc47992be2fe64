// Continuous to discrete conversions and back: zero- and first-order hold
// through matrix exponentials, Tustin's transformation of transfer
// functions and state space, and the matched pole-zero mapping.
#include <algorithm>
#include <cmath>

#include "engine/kernels/eig.h"
#include "engine/kernels/expm.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/roots.h"
#include "numlib/lti/lti_convert.h"

namespace {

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
        return expm_square_scratch(n + 1) + n * n + kern::charpoly_real_scratch(n) + 3 * n + 1;
    case 'f':
        return 2 * n * n + 3 * n + 2 + std::max(ss_c2d_foh_scratch(n, 1), ss_to_tf_scratch(n));
    case 'm':
        return std::max(poly_map_roots_exp_scratch(n, 0),
                        poly_map_roots_exp_scratch(a, a < n ? n - a - 1 : 0));
    default:
        return n + 1;
    }
}

bool tf_c2d_zoh(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                double* numd, double* dend, double* scratch) {
    const ptrdiff_t n1 = n + 1;
    double* m = scratch;
    double* e = m + n1 * n1;
    double* ex = e + n1 * n1;
    double* phi = ex + kern::expm_real_scratch(n1);
    double* work = phi + n * n;
    double* beta = work + kern::charpoly_real_scratch(n);
    double* q = beta + n;
    std::fill(m, m + n1 * n1, 0.0);
    for (ptrdiff_t i = 0; i < n; ++i)
        m[i * n1] = -t * den[i + 1] / den[0];
    m[n * n1] = t;
    for (ptrdiff_t i = 0; i + 1 < n; ++i)
        m[i * n1 + i + 1] = t;
    if (!kern::expm_real(m, n1, e, ex)) return false;
    const double* v = e + n * n1;
    for (ptrdiff_t r = 0; r < n; ++r)
        std::copy(e + r * n1, e + r * n1 + n, phi + r * n);
    if (!kern::charpoly_real(phi, n, dend, work)) return false;
    if (numd == nullptr) return true;
    for (ptrdiff_t k = 0; k < n; ++k) {
        if (a == n)
            beta[k] = num[k + 1] - den[k + 1] * num[0] / den[0];
        else
            beta[k] = k >= n - a - 1 ? num[k - (n - a - 1)] : 0.0;
    }
    for (ptrdiff_t r = 0; r < n; ++r)
        for (ptrdiff_t c = 0; c < n; ++c)
            phi[r * n + c] = e[r * n1 + c] - beta[r] * v[c];
    if (!kern::charpoly_real(phi, n, q, work)) return false;
    if (a == n) {
        for (ptrdiff_t k = 0; k <= n; ++k)
            numd[k] = ((num[0] - 1) * dend[k] + q[k]) / den[0];
    } else {
        for (ptrdiff_t k = 1; k <= n; ++k)
            numd[k - 1] = (q[k] - dend[k]) / den[0];
    }
    return true;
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
    double* as = scratch;
    double* bs = as + n * n;
    double* cs = bs + n;
    double* ds = cs + n;
    double* ad = ds + 1;
    double* bd = ad + n * n;
    double* dd = bd + n;
    double* work = dd + 1;
    tf_to_ss(den, n, num, a, 1, as, bs, cs, ds);
    if (!ss_c2d_foh(as, bs, cs, ds, 1, t, 1, n, ad, bd, dd, nullptr, nullptr, work)) return false;
    return ss_to_tf(ad, bd, cs, dd, 0, n, 1, 1, dend, numd, work);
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

MatchStatus tf_c2d_matched(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                           double* numd, double* dend, double* scratch) {
    if (!poly_map_roots_exp(den, n, 0, t, dend, scratch)) return MatchStatus::no_convergence;
    if (numd == nullptr) return MatchStatus::ok;
    const ptrdiff_t k = a < n ? n - a - 1 : 0;
    if (!poly_map_roots_exp(num, a, k, t, numd, scratch)) return MatchStatus::no_convergence;
    // A pole or a zero at s = 0 makes the gain there 0 or infinite, and the
    // discrete one at z = 1 with it: the factor would be 0/0.
    if (den[n] == 0 || (a > 0 && num[a] == 0)) return MatchStatus::no_gain;
    double sum_n = 0, sum_d = 0;
    for (ptrdiff_t j = 0; j <= a + k; ++j)
        sum_n += numd[j];
    for (ptrdiff_t j = 0; j <= n; ++j)
        sum_d += dend[j];
    const double g = num[a] / (sum_n * den[n]) * sum_d;
    if (!std::isfinite(g)) return MatchStatus::no_gain;
    for (ptrdiff_t j = 0; j <= a + k; ++j)
        numd[j] *= g;
    return MatchStatus::ok;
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
