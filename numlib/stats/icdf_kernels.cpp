// The inverse cumulative distributions: closed forms, and safeguarded Newton
// iterations for beta and gamma, on which t, F and chi-square rest. Each
// iteration makes at most 100 corrections and fails beyond.
#include <algorithm>
#include <cmath>
#include <optional>

#include "numlib/gammafun/kernels.h"
#include "numlib/stats/distributions.h"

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
    const double beta = beta_function(a, b);
    const double start = std::clamp(a / (a + b), 1.4901e-08, 0.999999985099);
    return safeguarded_newton(start, out, [&](double x, double* dx) -> std::optional<double> {
        double f;
        if (!regularized_incomplete_beta(x, a, b, &f)) return std::nullopt;
        *dx = (f - p) * beta / (std::pow(x, a - 1) * std::pow(1 - x, b - 1));
        if (x < *dx) return x / 8;
        return x - *dx > 1 ? 1 - (1 - x) / 8 : x - *dx;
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
    const double scale = gamma_function(false, a) * std::pow(b, a);
    return safeguarded_newton(a > 1.1 ? a - 1 : 0.1, out,
                              [&](double x, double* dx) -> std::optional<double> {
                                  double f;
                                  if (!incomplete_gamma(a, x / b, &f)) return std::nullopt;
                                  *dx = (f - p) / (std::exp(-x / b) * std::pow(x, a - 1) / scale);
                                  return x - *dx < 0 ? x / 2 : x - *dx;
                              });
}

const DistributionKernel kIcdfKernels[kDistributionCount] = {
    norm_icdf, unif_icdf, chi2_icdf,  t_icdf,  f_icdf,  nullptr,   beta_icdf, nullptr,
    nullptr,   nullptr,   gamma_icdf, nullptr, nullptr, logn_icdf, nullptr,   nullptr,
};
