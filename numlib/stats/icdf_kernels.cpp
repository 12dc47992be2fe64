// The inverse cumulative distributions: closed forms, and safeguarded Newton
// iterations for beta and gamma, on which t, F and chi-square rest. Each
// iteration makes at most 100 corrections and fails beyond.
#include <algorithm>
#include <cmath>
#include <optional>

#include "numlib/gammafun/kernels.h"
#include "numlib/stats/distributions.h"
#include "numlib/stats/log_densities.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kTolerance = 5.684341886080802e-14; // 2^-44
constexpr double kKernelNoise = 1e-9;

// Phi^-1(p) = -sqrt 2 erfc^-1(2 p): 2 p - 1 would round every p below 1e-17
// to -1.
double normal_inverse(double p) {
    return -kSqrt2 * erfc_inverse(2 * p);
}

bool norm_icdf(double p, double mu, double sigma, double* out) {
    *out = sigma < 0 ? NAN : sigma * normal_inverse(p) + mu;
    return true;
}

bool unif_icdf(double p, double a, double b, double* out) {
    if (!(a <= b)) return false;
    *out = p < 0 || p > 1 ? NAN : p == 0 ? a : p == 1 ? b : a + (b - a) * p;
    return true;
}

bool chi2_icdf(double p, double k, double, double* out) {
    double g;
    if (!gamma_icdf(p, k / 2, 1, &g)) return false;
    *out = 2 * g;
    return true;
}

// With q the smaller tail, z = nu / (nu + t^2) solves I_z(nu/2, 1/2) = 2 q.
// Near the centre (q >= 1/4) the complement 1 - z is found instead, from the
// exact 1 - 2 q, so that small t keep their digits.
bool t_icdf(double p, double nu, double, double* out) {
    const double q = p < 0.5 ? p : 1 - p;
    double t;
    if (q < 0.25) {
        double z;
        if (!beta_icdf(2 * q, nu / 2, 0.5, &z)) return false;
        t = std::sqrt(nu * (1 - z) / z);
    } else {
        double y;
        if (!beta_icdf(1 - 2 * q, 0.5, nu / 2, &y)) return false;
        t = std::sqrt(nu * y / (1 - y));
    }
    *out = p < 0.5 ? -t : t;
    return true;
}

bool f_icdf(double p, double d1, double d2, double* out) {
    double y;
    if (!beta_icdf(p, d1 / 2, d2 / 2, &y)) return false;
    *out = y * d2 / ((1 - y) * d1);
    return true;
}

bool logn_icdf(double p, double mu, double sigma, double* out) {
    if (sigma < 0 || p < 0 || p > 1)
        *out = NAN;
    else
        *out = p == 1 ? INFINITY : std::exp(sigma * normal_inverse(p) + mu);
    return true;
}

// NaN anywhere gives NaN rather than an iteration that runs out.
bool outside_domain(double p, double a, double b) {
    return !(a >= 0 && b >= 0 && p >= 0 && p <= 1);
}

// Newton's corrections from x until one is below 2^-44 relative (absolute
// below 1); step(x, &dx) gives the next point, or a failure as false. At
// most 100 corrections. The kernels switch between two forms whose values
// differ by their own error (about 1e-12) where a root can lie; there the
// corrections swing back and forth without shrinking, and the point reached
// is as good as the kernel allows.
template <class Step> bool safeguarded_newton(double x, double* out, Step step) {
    double dx = 1;
    for (int corrections = 0;; ++corrections) {
        const double scale = std::max(1.0, x);
        if (std::fabs(dx) <= scale * kTolerance) {
            *out = x;
            return true;
        }
        if (corrections == 100) return false;
        const double previous = dx;
        std::optional<double> next = step(x, &dx);
        if (!next) return false;
        const bool swings = dx * previous < 0 && std::fabs(dx) >= std::fabs(previous) / 2;
        if (corrections > 0 && swings && std::fabs(dx) <= scale * kKernelNoise) {
            *out = x;
            return true;
        }
        x = *next;
    }
}

// A start near the quantile of the gamma distribution of shape a and scale
// 1. The leading term of its series, P(a, x) < x^a / Gamma(a + 1), gives a
// point below the quantile, from which Newton's corrections rise steadily
// where the distribution is concave (every shape up to 1, and above the
// mode); above shape 1 Wilson and Hilferty's cube of a normal quantile lies
// within a few corrections of it.
double gamma_start(double p, double a, double ln_gamma) {
    const double below = std::exp((std::log(p) + std::log(a) + ln_gamma) / a);
    if (a > 1) {
        const double c = 1 / (9 * a);
        const double w = 1 - c + normal_inverse(p) * std::sqrt(c);
        if (w > 0) return std::max(below, a * w * w * w);
    }
    return below;
}

// Newton's correction (f - p) / density. A density of 0 or +inf (a point
// where it underflows or at an end) would give an infinite or a zero
// correction, the latter taken for convergence: both are failures.
std::optional<double> correction(double f, double p, double log_density) {
    const double density = std::exp(log_density);
    if (!(density > 0 && density < INFINITY)) return std::nullopt;
    return (f - p) / density;
}

} // namespace

bool beta_icdf(double p, double a, double b, double* out) {
    if (outside_domain(p, a, b)) {
        *out = NAN;
        return true;
    }
    // The ends are exact: the absolute test would stop short of them.
    if (p == 0 || p == 1) {
        *out = p;
        return true;
    }
    const double ln_beta = log_beta(a, b);
    const double start = std::clamp(a / (a + b), 1.4901e-08, 0.999999985099);
    return safeguarded_newton(start, out, [&](double x, double* dx) -> std::optional<double> {
        double f;
        if (!regularized_incomplete_beta(x, a, b, &f)) return std::nullopt;
        const std::optional<double> c = correction(f, p, log_beta_density(x, a, b, ln_beta));
        if (!c) return std::nullopt;
        *dx = *c;
        if (x < *dx) return x / 8;
        return x - *dx >= 1 ? 1 - (1 - x) / 8 : x - *dx;
    });
}

bool gamma_icdf(double p, double a, double b, double* out) {
    if (outside_domain(p, a, b)) {
        *out = NAN;
        return true;
    }
    if (p == 0 || p == 1) {
        *out = p == 0 ? 0 : INFINITY;
        return true;
    }
    // A shape or scale of 0 puts all the mass at 0.
    if (a == 0 || b == 0) {
        *out = 0;
        return true;
    }
    // In units of the scale, so that the test of convergence does not
    // depend on it.
    const double ln_gamma = precise_log_gamma(a);
    const double start = gamma_start(p, a, ln_gamma);
    double z = 0;
    // A start of 0: the quantile lies below the smallest double.
    if (start > 0 &&
        !safeguarded_newton(start, &z, [&](double x, double* dx) -> std::optional<double> {
            double f;
            if (!incomplete_gamma(a, x, &f)) return std::nullopt;
            const std::optional<double> c = correction(f, p, log_gamma_density(x, a, ln_gamma));
            if (!c) return std::nullopt;
            *dx = *c;
            return x - *dx <= 0 ? x / 2 : x - *dx;
        }))
        return false;
    *out = b * z;
    return true;
}

const DistributionKernel kIcdfKernels[kDistributionCount] = {
    norm_icdf, unif_icdf, chi2_icdf,  t_icdf,  f_icdf,  nullptr,   beta_icdf, nullptr,
    nullptr,   nullptr,   gamma_icdf, nullptr, nullptr, logn_icdf, nullptr,   nullptr,
};
