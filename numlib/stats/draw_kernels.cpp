// Random draws from the distributions, with the parameters meaning what they
// mean to pdf, cdf and icdf (the exponential's m is its mean, the
// half-normal's theta its inverse scale), from the engine's generator: u is one
// uniform word (a word of 0 counts as half a step, so that logarithms and
// powers stay finite), z is the normal draw that randn makes. The gamma
// sampler (Johnk's method below shape 1, Best's XG above) also serves
// chi-square, t, F, beta, chi and Nakagami; its rejection loops stop after
// 100 tries and fail. The kernels take parameters that draw_parameters
// has let through.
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
    double g;
    if (!standard_gamma(s, a, &g)) return false;
    *out = g * b;
    return true;
}

bool chi2_draw(RandState* s, double k, double, double* out) {
    return gamma_draw(s, k / 2, 2, out);
}

bool norm_draw(RandState* s, double mu, double sigma, double* out) {
    *out = mu + sigma * normal(s);
    return true;
}

bool unif_draw(RandState* s, double a, double b, double* out) {
    *out = a + (b - a) * uniform(s);
    return true;
}

bool t_draw(RandState* s, double nu, double, double* out) {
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
    *out = b * std::pow(-std::log(uniform(s)), 1 / a);
    return true;
}

} // namespace

const DrawKernel kDrawKernels[kDistributionCount] = {
    norm_draw,    unif_draw, chi2_draw,     t_draw,    f_draw,     exp_draw,
    beta_draw,    rayl_draw, cauchy_draw,   chi_draw,  gamma_draw, half_normal_draw,
    laplace_draw, logn_draw, nakagami_draw, weib_draw,
};

namespace {

// What each parameter of a family must be for its draws: outside it the
// draw is NaN, as the densities give for the parameters they check.
enum ParamRule : uint8_t { ANY, NON_NEGATIVE, POSITIVE, WHOLE_POSITIVE };

bool allowed(ParamRule r, double p) {
    switch (r) {
    case ANY:
        return true;
    case NON_NEGATIVE:
        return p >= 0;
    case POSITIVE:
        return p > 0;
    default:
        return p > 0 && p == std::floor(p);
    }
}

constexpr ParamRule kParamRules[kDistributionCount][2] = {
    {ANY, NON_NEGATIVE},              // norm (mu, sigma)
    {ANY, ANY},                       // unif (a, b), ordered below
    {WHOLE_POSITIVE, ANY},            // chi2 (k)
    {WHOLE_POSITIVE, ANY},            // t (nu)
    {WHOLE_POSITIVE, WHOLE_POSITIVE}, // f (d1, d2)
    {POSITIVE, ANY},                  // exp (m)
    {POSITIVE, POSITIVE},             // beta (a, b)
    {POSITIVE, ANY},                  // rayl (s)
    {ANY, POSITIVE},                  // cauchy (a, b)
    {POSITIVE, ANY},                  // chi (k)
    {POSITIVE, POSITIVE},             // gamma (a, b)
    {POSITIVE, ANY},                  // half-normal (theta)
    {ANY, POSITIVE},                  // laplace (mu, b)
    {ANY, NON_NEGATIVE},              // logn (mu, sigma)
    {POSITIVE, POSITIVE},             // nakagami (m, omega)
    {POSITIVE, POSITIVE},             // weib (a, b)
};

} // namespace

DrawCheck draw_parameters(int id, double p1, double p2) {
    // Reversed uniform bounds are outside the domain like any other: NaN.
    if (id == DIST_UNIF && p2 < p1) return DRAW_NAN;
    const ParamRule* r = kParamRules[id];
    return allowed(r[0], p1) && allowed(r[1], p2) ? DRAW_OK : DRAW_NAN;
}
