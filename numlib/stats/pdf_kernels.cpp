// The densities. Gamma, chi and half-normal are 0 below 0, as the other
// distributions on [0, inf) are; the lognormal is 0 at 0 and below. Gamma
// functions and powers are taken in logarithms and joined in one
// exponential, so that large shapes neither overflow nor underflow on the
// way to a finite density; at +inf the densities on [0, inf) are 0.
#include <cmath>

#include "numlib/gammafun/kernels.h"
#include "numlib/stats/distributions.h"
#include "numlib/stats/log_densities.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2Pi = 2.5066282746310007;
constexpr double kLn2 = 0.6931471805599453;

// Where a density on [0, inf) is 0 whatever its formula gives.
bool beyond(double x) {
    return x < 0 || x == INFINITY;
}

bool whole_positive(double v) {
    return v > 0 && v == std::floor(v);
}

bool norm_pdf(double x, double mu, double sigma, double* out) {
    const double z = (x - mu) / sigma;
    *out = sigma < 0 ? NAN : std::exp(-z * z / 2) / (sigma * kSqrt2Pi);
    return true;
}

bool unif_pdf(double x, double a, double b, double* out) {
    if (b < a) return false;
    *out = a <= x && x < b ? 1 / (b - a) : 0;
    return true;
}

bool chi2_pdf(double x, double k, double, double* out) {
    const double h = k / 2;
    *out = x <= 0 || x == INFINITY
               ? 0
               : std::exp(log_gamma_density(x / 2, h, precise_log_gamma(h)) - kLn2);
    return true;
}

bool t_pdf(double x, double nu, double, double* out) {
    if (!whole_positive(nu)) {
        *out = NAN;
        return true;
    }
    *out = std::exp(precise_log_gamma((nu + 1) / 2) - precise_log_gamma(nu / 2) -
                    0.5 * std::log(nu * kPi) - (nu + 1) / 2 * std::log1p(x * x / nu));
    return true;
}

// At x = 0 the limit: infinite for d1 < 2, 1 for d1 = 2, else 0.
bool f_pdf(double x, double d1, double d2, double* out) {
    if (beyond(x)) {
        *out = 0;
        return true;
    }
    const double h1 = d1 / 2, h2 = d2 / 2;
    const double s = d1 * x + d2;
    const double ln_beta = log_beta(h1, h2);
    if (x == 0)
        *out = std::exp(xlogy(h1 - 1, x) + h1 * std::log(d1 / d2) - ln_beta);
    else
        *out = std::exp(h1 * std::log(d1 * x / s) + h2 * std::log(d2 / s) - std::log(x) - ln_beta);
    return true;
}

bool exp_pdf(double x, double m, double, double* out) {
    *out = x < 0 ? 0 : std::exp(-x / m) / m;
    return true;
}

bool beta_pdf(double x, double a, double b, double* out) {
    *out = x <= 0 || x >= 1 ? 0 : std::exp(log_beta_density(x, a, b, log_beta(a, b)));
    return true;
}

// Even in s, as (x / s^2) e^(-x^2 / (2 s^2)) is.
bool rayl_pdf(double x, double s, double, double* out) {
    const double z = std::fabs(x / s);
    *out = x <= 0 || x == INFINITY ? 0 : std::exp(std::log(z) - std::log(std::fabs(s)) - z * z / 2);
    return true;
}

bool cauchy_pdf(double x, double a, double b, double* out) {
    const double z = (x - a) / b;
    *out = 1 / (b * kPi * (z * z + 1));
    return true;
}

bool chi_pdf(double x, double k, double, double* out) {
    const double h = k / 2;
    *out = beyond(x)
               ? 0
               : std::exp(xlogy(k - 1, x) - x * x / 2 - (h - 1) * kLn2 - precise_log_gamma(h));
    return true;
}

bool gamma_pdf(double x, double a, double b, double* out) {
    const double z = x / b;
    *out = beyond(x) ? 0 : std::exp(log_gamma_density(z, a, precise_log_gamma(a)) - std::log(b));
    return true;
}

bool half_normal_pdf(double x, double theta, double, double* out) {
    const double t = theta * x;
    *out = x < 0 ? 0 : 2 * theta / kPi * std::exp(-t * t / kPi);
    return true;
}

bool laplace_pdf(double x, double mu, double b, double* out) {
    *out = std::exp(-std::fabs(x - mu) / b) / (2 * b);
    return true;
}

bool logn_pdf(double x, double mu, double sigma, double* out) {
    const double z = (std::log(x) - mu) / sigma;
    if (sigma < 0)
        *out = NAN;
    else
        *out = x <= 0 || x == INFINITY ? 0 : std::exp(-z * z / 2) / (sigma * kSqrt2Pi * x);
    return true;
}

bool nakagami_pdf(double x, double m, double omega, double* out) {
    *out = beyond(x) ? 0
                     : std::exp(kLn2 + m * std::log(m / omega) - precise_log_gamma(m) +
                                xlogy(2 * m - 1, x) - m * x * x / omega);
    return true;
}

bool weib_pdf(double x, double a, double b, double* out) {
    const double z = x / b;
    if (a <= 0 || b <= 0)
        *out = NAN;
    else
        *out = beyond(x) ? 0 : std::exp(std::log(a / b) + xlogy(a - 1, z) - std::pow(z, a));
    return true;
}

} // namespace

const DistributionKernel kPdfKernels[kDistributionCount] = {
    norm_pdf,   unif_pdf, chi2_pdf,  t_pdf,           f_pdf,       exp_pdf,  beta_pdf,     rayl_pdf,
    cauchy_pdf, chi_pdf,  gamma_pdf, half_normal_pdf, laplace_pdf, logn_pdf, nakagami_pdf, weib_pdf,
};
