// The error functions: erf's Taylor series up to |x| = 1.5 and the
// continued fraction of the normal tail beyond, with fixed term counts; the
// inverse by a rational start and Newton steps, taken from the tail on
// logarithms near +-1 (and for erfc's small y, where 1 - y would round to 1).
#include "numlib/gammafun/kernels.h"

#include <cmath>

namespace {

constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLn2 = 0.6931471805599453;

// The rational start of the inverse for |y| >= 0.7, from t = sqrt(-ln((1 - |y|)/2)).
double tail_start(double t) {
    return (((1.641345311 * t + 3.429567803) * t - 1.624906493) * t - 1.970840454) /
           ((1.6370678 * t + 3.5438892) * t + 1);
}

} // namespace

double erf_kernel(double x, int mode) {
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    const double x2 = x * x;
    if (ax <= 1.5) {
        const double n = 3 + std::trunc(9 * ax);
        double s = 1;
        for (double k = n; k >= 1; --k)
            s = 1 + s * x2 * (0.5 - k) / (k * (k + 0.5));
        const double e = kTwoOverSqrtPi * x * s;
        if (mode == ERF_MODE) return e;
        if (mode == ERFC_MODE) return 1 - e;
        return std::exp(x2) * (1 - e);
    }
    const double y = kSqrt2 * ax;
    const double n = 3 + std::trunc(32 / ax);
    double b = 0;
    for (double k = n; k >= 1; --k)
        b = 1 / (y + k * b);
    const double c = kSqrtTwoOverPi * std::exp(-x2) * b; // erfc(|x|)
    if (mode == ERF_MODE) return x > 0 ? 1 - c : c - 1;
    if (mode == ERFC_MODE) return x > 0 ? c : 2 - c;
    return x > 0 ? kSqrtTwoOverPi * b : 2 * std::exp(x2) - kSqrtTwoOverPi * b;
}

namespace {

// The x with erfc(x) = q for 0 < q < 0.3: Newton on ln erfc(x) - ln q, with
// ln erfc(x) = ln erfcx(x) - x^2 so that nothing underflows down to the
// smallest q, and q is never formed as 1 - erf(x).
double erfc_tail_inverse(double q) {
    double x = tail_start(std::sqrt(kLn2 - std::log(q)));
    const double ln_q = std::log(q);
    for (int i = 0; i < 6; ++i) {
        const double scaled = erf_kernel(x, ERFCX_MODE);
        const double dx = (std::log(scaled) - x * x - ln_q) * scaled / -kTwoOverSqrtPi;
        x -= dx;
        if (std::fabs(dx) < 1e-15 * x) break;
    }
    return x;
}

} // namespace

double erf_inverse(double y) {
    if (std::isnan(y)) return y;
    if (y == 1) return INFINITY;
    if (y == -1) return -INFINITY;
    if (y > 1 || y < -1) return NAN;
    // Near +-1 from the tail: 1 - |y| is exact there, while erf(x) - y
    // would lose the digits that 1 - |y| has.
    if (std::fabs(y) > 0.7) {
        const double x = erfc_tail_inverse(1 - std::fabs(y));
        return y > 0 ? x : -x;
    }
    const double z = y * y;
    double x = y * (((-0.140543331 * z + 0.914624893) * z - 1.645349621) * z + 0.886226899) /
               ((((0.012229801 * z - 0.329097515) * z + 1.442710462) * z - 2.118377725) * z + 1);
    for (int i = 0; i < 2; ++i)
        x -= (erf_kernel(x, ERF_MODE) - y) / (kTwoOverSqrtPi * std::exp(-x * x));
    return x;
}

double erfc_inverse(double y) {
    if (std::isnan(y)) return y;
    if (y == 0) return INFINITY;
    if (y == 2) return -INFINITY;
    if (y < 0 || y > 2) return NAN;
    if (y > 1.7) return -erfc_inverse(2 - y);
    if (y >= 0.3) return erf_inverse(1 - y);
    return erfc_tail_inverse(y);
}
