// The densities. Gamma, chi and half-normal are 0 below 0, as the other
// distributions on [0, inf) are.
#include <cmath>

#include "numlib/gammafun/kernels.h"
#include "numlib/stats/distributions.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2Pi = 2.5066282746310007;

bool whole_positive(double v) {
    return v > 0 && v == std::floor(v);
}

bool norm_pdf(double x, double mu, double sigma, double* out) {
    *out =
        sigma < 0 ? NAN : std::exp(-(x - mu) * (x - mu) / (2 * sigma * sigma)) / (sigma * kSqrt2Pi);
    return true;
}

bool unif_pdf(double x, double a, double b, double* out) {
    if (b < a) return false;
    *out = a <= x && x < b ? 1 / (b - a) : 0;
    return true;
}

bool chi2_pdf(double x, double k, double, double* out) {
    *out =
        x <= 0 ? 0 : std::exp(k / 2 * std::log(x / 2) - x / 2) / (gamma_function(false, k / 2) * x);
    return true;
}

bool t_pdf(double x, double nu, double, double* out) {
    if (!whole_positive(nu)) {
        *out = NAN;
        return true;
    }
    *out =
        gamma_function(false, (nu + 1) / 2) / (std::sqrt(nu * kPi) * gamma_function(false, nu / 2) *
                                               std::pow(1 + x * x / nu, (nu + 1) / 2));
    return true;
}

bool f_pdf(double x, double d1, double d2, double* out) {
    if (x < 0) {
        *out = 0;
        return true;
    }
    const double s = d1 * x + d2;
    *out = std::pow(d1 * x / s, d1 / 2) * std::pow(d2 / s, d2 / 2) /
           (x * std::exp(log_gamma(d1 / 2) + log_gamma(d2 / 2) - log_gamma((d1 + d2) / 2)));
    return true;
}

bool exp_pdf(double x, double m, double, double* out) {
    *out = x < 0 ? 0 : std::exp(-x / m) / m;
    return true;
}

bool beta_pdf(double x, double a, double b, double* out) {
    *out = x <= 0 || x >= 1 ? 0 : std::pow(x, a - 1) * std::pow(1 - x, b - 1) / beta_function(a, b);
    return true;
}

bool rayl_pdf(double x, double s, double, double* out) {
    *out = x <= 0 ? 0 : x / (s * s) * std::exp(-x * x / (2 * s * s));
    return true;
}

bool cauchy_pdf(double x, double a, double b, double* out) {
    const double z = (x - a) / b;
    *out = 1 / (b * kPi * (z * z + 1));
    return true;
}

bool chi_pdf(double x, double k, double, double* out) {
    *out = x < 0 ? 0
                 : std::pow(x, k - 1) * std::exp(-x * x / 2) /
                       (std::pow(2, k / 2 - 1) * gamma_function(false, k / 2));
    return true;
}

bool gamma_pdf(double x, double a, double b, double* out) {
    *out =
        x < 0 ? 0
              : std::exp(-x / b) * std::pow(x, a - 1) / (gamma_function(false, a) * std::pow(b, a));
    return true;
}

bool half_normal_pdf(double x, double theta, double, double* out) {
    *out = x < 0 ? 0 : 2 * theta / kPi * std::exp(-theta * theta * x * x / kPi);
    return true;
}

bool laplace_pdf(double x, double mu, double b, double* out) {
    *out = std::exp(-std::fabs(x - mu) / b) / (2 * b);
    return true;
}

bool logn_pdf(double x, double mu, double sigma, double* out) {
    const double l = std::log(x) - mu;
    *out = sigma < 0 ? NAN : std::exp(-l * l / (2 * sigma * sigma)) / (sigma * kSqrt2Pi * x);
    return true;
}

bool nakagami_pdf(double x, double m, double omega, double* out) {
    *out = x < 0 ? 0
                 : 2 * std::pow(m, m) / (gamma_function(false, m) * std::pow(omega, m)) *
                       std::pow(x, 2 * m - 1) * std::exp(-m * x * x / omega);
    return true;
}

bool weib_pdf(double x, double a, double b, double* out) {
    if (a <= 0 || b <= 0)
        *out = NAN;
    else
        *out = x < 0 ? 0 : a * std::pow(x, a - 1) * std::exp(-std::pow(x / b, a)) / std::pow(b, a);
    return true;
}

} // namespace

const DistributionKernel kPdfKernels[kDistributionCount] = {
    norm_pdf,   unif_pdf, chi2_pdf,  t_pdf,           f_pdf,       exp_pdf,  beta_pdf,     rayl_pdf,
    cauchy_pdf, chi_pdf,  gamma_pdf, half_normal_pdf, laplace_pdf, logn_pdf, nakagami_pdf, weib_pdf,
};
