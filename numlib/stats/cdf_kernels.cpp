// The cumulative distributions. Gamma, chi and half-normal are 0 below 0.
// Lower tails are computed directly (through erfc, expm1 or the incomplete
// beta function itself), never as 1 minus a value near 1, which would give 0
// for anything below 1e-16.
#include <cmath>

#include "numlib/gammafun/kernels.h"
#include "numlib/stats/distributions.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInvSqrtPi = 0.5641895835477563;

// Calls erf_kernel with ERF_MODE, which half_normal_cdf uses.
double erf_of(double x) {
    return erf_kernel(x, ERF_MODE);
}

// Phi(z) = erfc(-z / sqrt 2) / 2.
double normal_lower(double z) {
    // Going through erfc keeps far lower tails: z = -40 gives a tiny positive number instead of 0.
    return 0.5 * erf_kernel(-z / kSqrt2, ERFC_MODE);
}

// atan(x) / pi + 1/2, exact in relative terms far below 0 as well.
double cauchy_lower(double x) {
    // For x < 0, atan(-1/x) / pi equals atan(x) / pi + 1/2 without the cancellation. For example,
    // x = -1 gives 0.25, and x = -1e20 gives about 3.2e-21 instead of 0.
    return x < 0 ? std::atan(-1 / x) / kPi : std::atan(x) / kPi + 0.5;
}

bool norm_cdf(double x, double mu, double sigma, double* out) {
    *out = sigma < 0 ? NAN : normal_lower((x - mu) / sigma);
    return true;
}

bool unif_cdf(double x, double a, double b, double* out) {
    // b < a returns false, which builtin_distribution reports as ST_NO_CONVERGENCE. x >= b gives
    // 1, so a == b is a step at a.
    if (b < a) return false;
    *out = x < a ? 0 : x >= b ? 1 : (x - a) / (b - a);
    return true;
}

bool chi2_cdf(double x, double k, double, double* out) {
    return incomplete_gamma(k / 2, x / 2, out);
}

bool t_cdf(double x, double nu, double, double* out) {
    // nu must be a positive integer; a NaN nu fails this test too, giving NaN.
    if (!(nu > 0 && nu == std::floor(nu))) {
        *out = NAN;
        return true;
    }
    // With one degree of freedom the distribution is the Cauchy one.
    if (nu == 1) {
        *out = cauchy_lower(x);
        return true;
    }
    if (x == 0) {
        *out = 0.5;
        return true;
    }
    double i;
    // For nu = 2 and x = sqrt 2: w = 0.5 and i = 1 - sqrt 0.5, about 0.293, so the result is about
    // 0.854.
    if (!regularized_incomplete_beta(nu / (nu + x * x), nu / 2, 0.5, &i)) return false;
    // i is the mass of both tails beyond |x|.
    *out = x > 0 ? 1 - 0.5 * i : 0.5 * i;
    return true;
}

bool f_cdf(double x, double d1, double d2, double* out) {
    // x = +inf sets w to 1 directly, since d1 * x / (d1 * x + d2) would be inf / inf.
    const double w = std::isinf(x) && x > 0 ? 1.0 : d1 * x / (d1 * x + d2);
    return regularized_incomplete_beta(w, d1 / 2, d2 / 2, out);
}

bool exp_cdf(double x, double m, double, double* out) {
    *out = x <= 0 ? 0 : -std::expm1(-x / m);
    return true;
}

bool beta_cdf(double x, double a, double b, double* out) {
    if (x <= 0) {
        *out = 0;
        return true;
    }
    // Covers x >= 1 and a NaN x, both giving 1.
    if (!(x < 1)) {
        *out = 1;
        return true;
    }
    return regularized_incomplete_beta(x, a, b, out);
}

bool rayl_cdf(double x, double s, double, double* out) {
    *out = x <= 0 ? 0 : -std::expm1(-x * x / (2 * s * s));
    return true;
}

bool cauchy_cdf(double x, double a, double b, double* out) {
    *out = cauchy_lower((x - a) / b);
    return true;
}

bool chi_cdf(double x, double k, double, double* out) {
    if (x < 0) {
        *out = 0;
        return true;
    }
    return incomplete_gamma(k / 2, x * x / 2, out);
}

bool gamma_cdf(double x, double a, double b, double* out) {
    if (x < 0) {
        *out = 0;
        return true;
    }
    return incomplete_gamma(a, x / b, out);
}

bool half_normal_cdf(double x, double theta, double, double* out) {
    *out = x < 0 ? 0 : erf_of(theta * x * kInvSqrtPi);
    return true;
}

bool laplace_cdf(double x, double mu, double b, double* out) {
    // At x = mu, e is 1 and the result is 0.5.
    const double e = std::exp(-std::fabs(x - mu) / b);
    *out = x > mu ? 1 - 0.5 * e : 0.5 * e;
    return true;
}

bool logn_cdf(double x, double mu, double sigma, double* out) {
    *out = sigma < 0 ? NAN : normal_lower((std::log(x) - mu) / sigma);
    return true;
}

bool nakagami_cdf(double x, double m, double omega, double* out) {
    if (x < 0) {
        *out = 0;
        return true;
    }
    return incomplete_gamma(m, m * x * x / omega, out);
}

bool weib_cdf(double x, double a, double b, double* out) {
    // a is the shape and b the scale, through (x / b)^a.
    if (a <= 0 || b <= 0)
        *out = NAN;
    else
        *out = x < 0 ? 0 : -std::expm1(-std::pow(x / b, a));
    return true;
}

} // namespace

// Indexed by distribution id through kernels_of(selector)[id], so the order must follow the ids.
const DistributionKernel kCdfKernels[kDistributionCount] = {
    norm_cdf,   unif_cdf, chi2_cdf,  t_cdf,           f_cdf,       exp_cdf,  beta_cdf,     rayl_cdf,
    cauchy_cdf, chi_cdf,  gamma_cdf, half_normal_cdf, laplace_cdf, logn_cdf, nakagami_cdf, weib_cdf,
};
