// Random draws from the distributions, with the parameters meaning what they
// mean to pdf, cdf and icdf (the exponential's m is its mean, the
// half-normal's theta its inverse scale), from the engine's generator: u is one
// uniform word (a word of 0 counts as half a step, so that logarithms and
// powers stay finite), z is the normal draw that randn makes. The gamma
// sampler (Johnk's method below shape 1, Best's XG above) also serves
// chi-square, t, F, beta, chi and Nakagami; its rejection loops stop after
// 100 tries and fail.
#include <cmath>

#include "numlib/stats/distributions.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrtHalfPi = 1.2533141373155002;

double uniform(RandState* s) {
    const double word = rand_draw(s, RAND_RAW);
    const double divisor = rand_draw(s, RAND_DIVISOR);
    return word == 0 ? 0.5 / divisor : word / divisor;
}

double normal(RandState* s) {
    return rand_draw(s, RAND_NORMAL);
}

bool nan_result(double* out) {
    *out = NAN;
    return true;
}

bool standard_gamma(RandState* s, double a, double* g) {
    if (a == 1) {
        *g = -std::log(uniform(s));
        return true;
    }
    if (a < 1) {
        for (int tries = 0; tries < 100; ++tries) {
            const double x = std::pow(uniform(s), 1 / a);
            const double y = std::pow(uniform(s), 1 / (1 - a));
            // Both powers may underflow for small shapes; 0/0 is no draw.
            if (x + y <= 1 && x + y > 0) {
                *g = -std::log(uniform(s)) * x / (x + y);
                return true;
            }
        }
        return false;
    }
    const double bb = a - 1;
    const double c = 3 * a - 0.75;
    for (int tries = 0; tries < 100; ++tries) {
        const double u = uniform(s);
        const double v = uniform(s);
        const double w = u * (1 - u);
        const double y = std::sqrt(c / w) * (u - 0.5);
        const double x = bb + y;
        if (x < 0) continue;
        const double z = 64 * w * w * w * v * v;
        if (z <= 1 - 2 * y * y / x || std::log(z) <= 2 * (bb * std::log(x / bb) - y)) {
            *g = x;
            return true;
        }
    }
    return false;
}

bool gamma_draw(RandState* s, double a, double b, double* out) {
    if (!(a >= 0 && b >= 0)) return nan_result(out);
    double g;
    if (!standard_gamma(s, a, &g)) return false;
    *out = g * b;
    return true;
}

bool chi2_draw(RandState* s, double k, double, double* out) {
    if (!(k > 0 && k == std::floor(k))) return nan_result(out);
    return gamma_draw(s, k / 2, 2, out);
}

bool norm_draw(RandState* s, double mu, double sigma, double* out) {
    if (sigma < 0) return nan_result(out);
    *out = mu + sigma * normal(s);
    return true;
}

bool unif_draw(RandState* s, double a, double b, double* out) {
    if (b < a) return nan_result(out);
    *out = a + (b - a) * uniform(s);
    return true;
}

bool t_draw(RandState* s, double nu, double, double* out) {
    if (!(nu > 0 && nu == std::floor(nu))) return nan_result(out);
    double c;
    if (!chi2_draw(s, nu, 0, &c)) return false;
    *out = normal(s) * std::sqrt(nu / c);
    return true;
}

bool f_draw(RandState* s, double d1, double d2, double* out) {
    double c1, c2;
    if (!chi2_draw(s, d1, 0, &c1) || !chi2_draw(s, d2, 0, &c2)) return false;
    *out = c1 * d2 / (c2 * d1);
    return true;
}

bool exp_draw(RandState* s, double m, double, double* out) {
    *out = -m * std::log(uniform(s));
    return true;
}

bool beta_draw(RandState* s, double a, double b, double* out) {
    double g1, g2;
    if (!gamma_draw(s, a, 1, &g1) || !gamma_draw(s, b, 1, &g2)) return false;
    *out = g1 / (g1 + g2);
    return true;
}

bool rayl_draw(RandState* s, double sigma, double, double* out) {
    *out = sigma * std::sqrt(-2 * std::log(uniform(s)));
    return true;
}

bool cauchy_draw(RandState* s, double a, double b, double* out) {
    *out = a + b * std::tan(kPi * (uniform(s) - 0.5));
    return true;
}

bool chi_draw(RandState* s, double k, double, double* out) {
    double g;
    if (!gamma_draw(s, k / 2, 2 / k, &g)) return false;
    *out = std::sqrt(g) * std::sqrt(k);
    return true;
}

// theta is the density's inverse scale: sigma = sqrt(pi / 2) / theta.
bool half_normal_draw(RandState* s, double theta, double, double* out) {
    *out = kSqrtHalfPi / theta * std::fabs(normal(s));
    return true;
}

bool laplace_draw(RandState* s, double mu, double b, double* out) {
    const double v = uniform(s) - 0.5;
    const double sign = v < 0 ? -1 : 1;
    *out = mu - sign * b * std::log(1 - 2 * std::fabs(v));
    return true;
}

bool logn_draw(RandState* s, double mu, double sigma, double* out) {
    if (sigma < 0) return nan_result(out);
    *out = std::exp(mu + sigma * normal(s));
    return true;
}

bool nakagami_draw(RandState* s, double m, double omega, double* out) {
    double g;
    if (!gamma_draw(s, m, omega / m, &g)) return false;
    *out = std::sqrt(g);
    return true;
}

bool weib_draw(RandState* s, double a, double b, double* out) {
    if (a <= 0 || b <= 0) return nan_result(out);
    *out = b * std::pow(-std::log(uniform(s)), 1 / a);
    return true;
}

} // namespace

const DrawKernel kDrawKernels[kDistributionCount] = {
    norm_draw,    unif_draw, chi2_draw,     t_draw,    f_draw,     exp_draw,
    beta_draw,    rayl_draw, cauchy_draw,   chi_draw,  gamma_draw, half_normal_draw,
    laplace_draw, logn_draw, nakagami_draw, weib_draw,
};
