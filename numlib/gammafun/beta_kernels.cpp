// The beta family: B(a, b) through ln Gamma, and the regularized incomplete
// beta function by Lentz's continued fraction, taken on the side of the
// symmetry I_x(a, b) = 1 - I_{1-x}(b, a) where it converges fast.
#include "numlib/gammafun/kernels.h"

#include <cmath>

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kFpMin = 2.2251e-308;

double away_from_zero(double v) {
    return std::fabs(v) < kFpMin ? kFpMin : v;
}

// The fraction takes a number of terms that grows with the square root of
// the larger parameter: a fixed count gives up on I_0.5(1e4, 1e4).
int term_limit(double a, double b) {
    const double larger = std::fmax(a, b);
    if (!(larger < 1e14)) return 100;
    return 100 + int(10 * std::sqrt(std::fmax(larger, 0.0)));
}

bool beta_fraction(double a, double b, double x, double* h_out) {
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double c = 1;
    double d = 1 / away_from_zero(1 - qab * x / qap);
    double h = d;
    const int limit = term_limit(a, b);
    for (int m = 1; m < limit; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 / away_from_zero(1 + aa * d);
        c = away_from_zero(1 + aa / c);
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 / away_from_zero(1 + aa * d);
        c = away_from_zero(1 + aa / c);
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < kEps) {
            *h_out = h;
            return true;
        }
    }
    return false;
}

} // namespace

double beta_function(double a, double b) {
    if (a < 0 || b < 0) return NAN;
    return std::exp(log_gamma(a) + log_gamma(b) - log_gamma(a + b));
}

bool regularized_incomplete_beta(double x, double a, double b, double* result) {
    if (x < 0 || x > 1 || std::isnan(x) || std::isnan(a) || std::isnan(b)) {
        *result = NAN;
        return true;
    }
    double bt = 0;
    if (x != 0 && x != 1)
        bt = std::exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * std::log(x) +
                      b * std::log(1 - x));
    double h;
    if (x < (a + 1) / (a + b + 2)) {
        if (!beta_fraction(a, b, x, &h)) return false;
        *result = bt * h / a;
        return true;
    }
    if (!beta_fraction(b, a, 1 - x, &h)) return false;
    *result = 1 - bt * h / b;
    return true;
}
