// The complex helpers of the elementary functions. Each keeps the textbook
// formula where it is finite and well-conditioned and switches to a scaled
// form or to the C library's stable function where it is not.
#include "engine/corefun/elementary_math.h"

#include <cfloat>

namespace {

// Beyond this imaginary part exp(|y|) dwarfs exp(-|y|) in tan, so both
// quotient parts are scaled by exp(-|y|) instead of overflowing.
constexpr double kTanScaled = 20;

} // namespace

double cosh_part(double y) {
    const double e = std::exp(y);
    const double r = 0.5 * (e + 1 / e);
    return std::isinf(r) && std::isfinite(y) ? std::cosh(y) : r;
}

double sinh_part(double y) {
    if (std::fabs(y) < kElemSmall) return std::sinh(y);
    const double e = std::exp(y);
    const double r = 0.5 * (e - 1 / e);
    return std::isinf(r) && std::isfinite(y) ? std::sinh(y) : r;
}

double acosh_part(double t) {
    if (t >= 2 && t <= kElemHuge) return std::log(t + std::sqrt(t * t - 1));
    return std::acosh(t);
}

Cx cx_sqrt(Cx z) {
    const double x = z.re, y = z.im;
    if (x == 0 && y == 0) return {0, 0};
    const double m = kern::modulus(x, y);
    // (m + |x|) / 2, halved term by term where the sum overflows.
    auto half_sum = [m](double a) {
        const double s = m + a;
        return std::isfinite(s) ? s / 2 : m / 2 + a / 2;
    };
    if (x > 0) {
        const double r = std::sqrt(half_sum(x));
        return {r, y / (2 * r)};
    }
    double s = std::sqrt(half_sum(-x));
    if (y < 0) s = -s;
    return {y / (2 * s), s};
}

Cx cx_log(Cx z, double half_factor, double factor) {
    const double s = z.re * z.re + z.im * z.im;
    // log(x^2 + y^2) while the square neither overflows nor underflows, else
    // twice the logarithm of the modulus.
    const double l2 =
        s >= DBL_MIN && s <= DBL_MAX ? std::log(s) : 2 * std::log(std::hypot(z.re, z.im));
    return {l2 * half_factor, std::atan2(z.im, z.re) * factor};
}

Cx cx_exp(Cx z) {
    const double e = std::exp(z.re);
    return {mul0(e, std::cos(z.im)), mul0(e, std::sin(z.im))};
}

Cx cx_reciprocal(Cx z) {
    const double a = z.re, b = z.im;
    if (std::fabs(a) <= std::fabs(b)) {
        if (b == 0) return {INFINITY, 0};
        const double r = a / b, t = 1 / (r * a + b);
        return {r * t, -t};
    }
    const double r = b / a, t = 1 / (r * b + a);
    return {t, -r * t};
}

Cx cx_sin(Cx z) {
    const double ch = cosh_part(z.im), sh = sinh_part(z.im);
    return {mul0(ch, std::sin(z.re)), mul0(sh, std::cos(z.re))};
}

Cx cx_cos(Cx z) {
    const double ch = cosh_part(z.im), sh = sinh_part(z.im);
    return {mul0(ch, std::cos(z.re)), mul0(-sh, std::sin(z.re))};
}

Cx cx_tan(Cx z) {
    if (!(std::fabs(z.im) > kTanScaled)) return kern::smith_quotient(cx_sin(z), cx_cos(z));
    // sin and cos divided by exp(|y|) / 2: f = exp(-2|y|) is all that is
    // left of the smaller exponential.
    const double f = std::exp(-2 * std::fabs(z.im));
    const double sign = z.im > 0 ? 1 : -1;
    const double s = std::sin(z.re), c = std::cos(z.re);
    return kern::smith_quotient({(1 + f) * s, sign * (1 - f) * c},
                                {(1 + f) * c, -sign * (1 - f) * s});
}
