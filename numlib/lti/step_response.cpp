// Forced responses from a balanced state space, checked against the dual.
#include "numlib/lti/step_response.h"

#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/eig.h"
#include "numlib/lti/lti_convert.h"

namespace {

// The input of sample k.
double input(const double* u, int64_t kmin, int64_t k) {
    return u ? u[k - kmin] : 1.0;
}

// x(k + 1) = ad x(k) + bd u(k) from x(kmin) = x: calls sample(k, x, u(k))
// for k = kmin ... kend.
template <typename Sample>
void march(const double* ad, const double* bd, ptrdiff_t n, const double* u, int64_t kmin,
           int64_t kend, double* x, double* xn, Sample sample) {
    for (int64_t k = kmin; k <= kend; ++k) {
        const double uk = input(u, kmin, k);
        sample(k, x, uk);
        for (ptrdiff_t r = 0; r < n; ++r) {
            double v = bd[r] * uk;
            for (ptrdiff_t i = 0; i < n; ++i)
                v += ad[r * n + i] * x[i];
            xn[r] = v;
        }
        std::swap(x, xn);
    }
}

double output(const double* c, double d, const double* x, ptrdiff_t n) {
    double y = d;
    for (ptrdiff_t i = 0; i < n; ++i)
        y += c[i] * x[i];
    return y;
}

// Ad, Bd and the direct terms dd (q) of the held model (a, b, c q-by-n,
// d), and its state at kmin from rest: 0, or for a first-order hold the
// shifted state -Gamma2 u(kmin).
bool discretise(const double* a, const double* b, const double* c, const double* d, ptrdiff_t n,
                ptrdiff_t q, double h, Hold hold, double u0, double* ad, double* bd, double* dd,
                double* x, double* scratch) {
    std::fill(x, x + n, 0.0);
    if (hold == Hold::first) return ss_c2d_foh(a, b, c, d, q, h, 1, n, ad, bd, dd, x, &u0, scratch);
    std::copy(d, d + q, dd);
    return ss_c2d_zoh(a, b, h, 1, n, ad, bd, scratch);
}

// sum |c_k| |s|^k / |D(s)| at s = sigma + i w, both divided by |s|^n above
// |s| = 1 so that nothing overflows.
double rounding_ratio(const double* c, ptrdiff_t n, double sigma, double w) {
    const kern::Cx s{sigma, w};
    const double r = kern::modulus(sigma, w);
    kern::Cx v{0, 0};
    double bound = 0;
    if (r <= 1) {
        for (ptrdiff_t k = 0; k <= n; ++k) {
            v = v * s + kern::Cx{c[k], 0};
            bound = bound * r + std::fabs(c[k]);
        }
    } else {
        const kern::Cx t = kern::quotient({1, 0}, s);
        for (ptrdiff_t k = n; k >= 0; --k) {
            v = v * t + kern::Cx{c[k], 0};
            bound = bound / r + std::fabs(c[k]);
        }
    }
    return bound / kern::modulus(v.re, v.im);
}

// The largest rounding_ratio over w, on a logarithmic grid over the
// magnitudes the roots can have (Fujiwara's bounds) and two decades beyond.
double largest_ratio(const double* c, ptrdiff_t n, double sigma) {
    double up = 0, down = 0;
    for (ptrdiff_t k = 1; k <= n; ++k) {
        up = std::max(up, std::pow(std::fabs(c[k] / c[0]), 1.0 / double(k)));
        down = std::max(down, std::pow(std::fabs(c[n - k] / c[n]), 1.0 / double(k)));
    }
    const double lo = std::log10(0.5 / down) - 2, hi = std::log10(2 * up) + 2;
    double largest = rounding_ratio(c, n, sigma, 0);
    constexpr double kPerDecade = 50;
    const double steps = std::min(5000.0, std::ceil((hi - lo) * kPerDecade));
    for (double k = 0; k <= steps; ++k)
        largest = std::max(largest,
                           rounding_ratio(c, n, sigma, std::pow(10.0, lo + (hi - lo) * k / steps)));
    return largest;
}

// Below this fraction of the sum of its terms a response counts as zero.
constexpr double kCancelled = 1e-6;

} // namespace

double tf_rounding_bound(const double* den, ptrdiff_t n, double horizon) {
    constexpr double kEps = 0x1p-52, kE = 2.718281828459045;
    // Poles at the origin scale both sides alike.
    while (n > 0 && den[n] == 0)
        --n;
    if (n == 0 || den[0] == 0) return 0;
    const double constants = std::fabs(den[n - 1] / den[n]);
    const double sigma = 1 / std::max({horizon, constants, 1e-300});
    const double on_axis = largest_ratio(den, n, 0);
    if (!(on_axis * kEps > kCoefficientTrust)) return on_axis * kEps;
    return kEps * std::min(on_axis, kE * largest_ratio(den, n, sigma));
}

int64_t ss_forced_scratch(int64_t n, int64_t q, Hold hold) {
    const int64_t held = hold == Hold::zero ? ss_c2d_zoh_scratch(n, 1) : ss_c2d_foh_scratch(n, 1);
    return 2 * n * n + 6 * n + q + held;
}

StepResult ss_forced_response(double* a, double* b, double* c, const double* d, ptrdiff_t n,
                              ptrdiff_t q, double h, Hold hold, const double* u, int64_t kmin,
                              int64_t kstart, int64_t kend, double* out, int64_t stride,
                              double* scratch) {
    double* scale = scratch;
    double* ad = scale + n;
    double* bd = ad + n * n;
    double* dual_a = bd + n;
    double* dual_b = dual_a + n * n;
    double* x = dual_b + n;
    double* xn = x + n;
    double* dd = xn + n;
    double* held = dd + q;
    kern::balance_matrix(a, n, scale);
    for (ptrdiff_t i = 0; i < n; ++i) {
        b[i] /= scale[i];
        for (ptrdiff_t j = 0; j < q; ++j)
            c[j * n + i] *= scale[i];
    }
    const double u0 = input(u, kmin, kmin);
    if (!discretise(a, b, c, d, n, q, h, hold, u0, ad, bd, dd, x, held))
        return StepResult::no_convergence;
    march(ad, bd, n, u, kmin, kend, x, xn, [&](int64_t k, const double* xk, double uk) {
        if (k < kstart) return;
        for (ptrdiff_t j = 0; j < q; ++j)
            out[j * stride + (k - kstart)] = output(c + j * n, dd[j] * uk, xk, n);
    });

    // Output j of (A, b, C, D) is the response of (A', c_j', b', d_j).
    for (ptrdiff_t r = 0; r < n; ++r)
        for (ptrdiff_t i = 0; i < n; ++i)
            dual_a[r * n + i] = a[i * n + r];
    for (ptrdiff_t j = 0; j < q; ++j) {
        std::copy(c + j * n, c + (j + 1) * n, dual_b);
        if (!discretise(dual_a, dual_b, b, d + j, n, 1, h, hold, u0, ad, bd, dd, x, held))
            return StepResult::no_convergence;
        const double* y = out + j * stride;
        double largest = 0, apart = 0, terms = 0;
        bool split = false; // one is finite where the other is not
        march(ad, bd, n, u, kmin, kend, x, xn, [&](int64_t k, const double* xk, double uk) {
            if (k < kstart) return;
            const double direct = dd[0] * uk;
            const double mine = y[k - kstart], dual = output(b, direct, xk, n);
            if (std::isfinite(mine) && std::isfinite(dual)) {
                double sum = std::fabs(direct);
                for (ptrdiff_t i = 0; i < n; ++i)
                    sum += std::fabs(b[i] * xk[i]);
                terms = std::max(terms, sum);
                largest = std::max(largest, std::fabs(mine));
                apart = std::max(apart, std::fabs(mine - dual));
            } else if (!(mine == dual)) {
                split = true;
            }
        });
        // A response that cancels to far below its terms (zero, say) is
        // judged against them: its rounding is theirs.
        const double size = std::max(largest, kCancelled * terms);
        if (split || apart > kStepAgreement * size) return StepResult::accuracy_lost;
    }
    return StepResult::ok;
}
