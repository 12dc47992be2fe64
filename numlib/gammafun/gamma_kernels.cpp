// The gamma family: ln Gamma by Lanczos' series, Gamma by Cody's rational
// form on [1, 2] with the recurrence, reflection and Stirling's series, and
// the regularized incomplete gamma function by its power series or by
// Lentz's continued fraction.
#include "numlib/gammafun/kernels.h"

#include <cmath>

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kFpMin = 2.2251e-308;
constexpr double kPi = 3.141592653589793;

constexpr double kCodyP[8] = {-1.71618513886549492533811, 24.7656508055759199108314,
                              -379.804256470945635097577, 629.331155312818442661052,
                              866.966202790413211295064,  -31451.2729688483675254357,
                              -36144.4134186911729807069, 66456.1438202405440627855};
constexpr double kCodyQ[8] = {-30.8402300119738975254353, 315.350626979604161529144,
                              -1015.15636749021914166146, -3107.77167157231109440444,
                              22538.1184209801510330112,  4755.84627752788110767815,
                              -134659.959864969306392456, -115132.259675553483497211};

// Terms a series or continued fraction may take: these converge in a number
// of steps that grows with the square root of the larger parameter (about
// 9 sqrt(a) for the gamma series at x = a), so a fixed count gives up on
// everyday arguments such as P(200, 200).
int term_limit(double larger) {
    if (!(larger < 1e14)) return 100;
    return 100 + int(10 * std::sqrt(std::fmax(larger, 0.0)));
}

// ln Gamma(x) for x >= 12 by Stirling's series.
double stirling_log(double x) {
    const double x2 = x * x;
    double s = 0.0057083835261;
    s = s / x2 - 0.001910444077728;
    s = s / x2 + 0.00084171387781295;
    s = s / x2 - 0.0005952379913043012;
    s = s / x2 + 0.0007936507935003503;
    s = s / x2 - 0.0027777777777776816;
    s = s / x2 + 0.08333333333333333;
    return (x - 0.5) * std::log(x) - x + 0.9189385332046728 + s / x;
}

// Gamma(x) for x >= 1 and not whole below 172.
double gamma_from_one(double x, double divisor) {
    if (x < 12) {
        const double n = std::floor(x) - 1;
        const double t = x - n;
        const double z1 = t - 1;
        double num = 0, den = 1;
        for (int i = 0; i < 8; ++i) {
            num = (num + kCodyP[i]) * z1;
            den = den * z1 + kCodyQ[i];
        }
        double r = (num / den + 1) / divisor;
        for (double i = 0; i < n; ++i)
            r *= t + i;
        return r;
    }
    return std::exp(stirling_log(x));
}

} // namespace

double log_gamma(double x) {
    // Two coefficients are shorter than the published ones; these are the
    // values the system has always used.
    const double ser = 1.000000000190015 + 76.18009172947146 / (x + 1) -
                       86.5053203291677 / (x + 2) + 24.01409824083091 / (x + 3) -
                       1.231739572450155 / (x + 4) + 0.0012086509738661 / (x + 5) -
                       0.000005395239384953 / (x + 6);
    return (x + 0.5) * std::log(x + 5.5) - (x + 5.5) + std::log(2.5066282746310005 * ser / x);
}

double precise_log_gamma(double x) {
    if (x == INFINITY) return x;
    if (x >= 12) return stirling_log(x);
    return std::log(std::fabs(gamma_function(false, x)));
}

double gamma_function(bool factorial, double x) {
    if (!std::isfinite(x)) {
        if (factorial) return x > 0 ? x : NAN;
        return x;
    }
    if (factorial) {
        if (x < 0 || x != std::floor(x + 0.5)) return NAN;
        x += 1;
    }
    // Whole arguments: the running product is exact through 22! and
    // correctly ordered beyond, where the series would miss the last units.
    if (x >= 1 && x <= 171 && x == std::floor(x)) {
        double r = 1;
        for (double k = 2; k < x; ++k)
            r *= k;
        return r;
    }
    double fact = 0;
    bool reflected = false;
    if (x <= 0) {
        const double y = -x;
        const double f = std::floor(y);
        fact = kPi / std::sin(kPi * (y - f));
        if (std::fmod(f, 2) == 0) fact = -fact;
        x = y + 1;
        reflected = true;
    }
    double divisor = 1;
    if (x < 1) {
        divisor = x;
        x += 1;
    }
    double r = gamma_from_one(x, divisor);
    if (factorial) r = std::floor(r + 0.5);
    return reflected ? fact / r : r;
}

bool incomplete_gamma(double a, double x, double* result) {
    if (std::isnan(a) || std::isnan(x)) {
        *result = NAN;
        return true;
    }
    // The whole integral: the series and the fraction both end in Inf/Inf.
    if (x == INFINITY && a > 0 && a < INFINITY) {
        *result = 1;
        return true;
    }
    if (x < a + 1) {
        double ap = a;
        double del = 1 / a;
        double sum = del;
        const int limit = term_limit(a);
        for (int n = 0; n < limit; ++n) {
            ap += 1;
            del *= x / ap;
            sum += del;
            if (std::fabs(del) < std::fabs(sum) * kEps) {
                *result = sum * std::exp(a * std::log(x) - x - log_gamma(a));
                return true;
            }
        }
        return false;
    }
    double b = x + 1 - a;
    double c = 4.494180036852276e307;
    double d = 1 / b;
    double h = d;
    const int limit = term_limit(x);
    for (int i = 1; i < limit; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kFpMin) d = kFpMin;
        c = b + an / c;
        if (std::fabs(c) < kFpMin) c = kFpMin;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < kEps) {
            *result = 1 - std::exp(a * std::log(x) - x - log_gamma(a)) * h;
            return true;
        }
    }
    return false;
}
