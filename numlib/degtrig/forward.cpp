// sind, cosd, tand and their reciprocals, in place. Angles are reduced
// modulo 360 before they become radians. Real arguments give exact zeros
// where the degree forms promise them; complex ones go through
// the C library's complex functions, stable where the textbook sums
// overflow or cancel.
#include <cmath>
#include <complex>

#include "engine/kernels/complex_arith.h"
#include "numlib/degtrig/degrees.h"
#include "numlib/degtrig/degtrig.h"
#include "numlib/numtheory/elementwise.h"

namespace {

// x reduced to (-180, 180]. fmod is exact, and so is the shift by 360, so a
// large angle keeps every digit it has before the conversion to radians.
double half_turn(double x) {
    const double r = std::fabs(x) < 180 ? x : std::fmod(x, 360);
    return r > 180 ? r - 360 : r <= -180 ? r + 360 : r;
}

// The functions of a in [0, 90]: above 45 through 90 - a, which is exact
// there, so that the zeros at 90 are exact. The tangent at 90 stays that of
// the rounded radian angle.
double sin_quadrant(double a) {
    return a <= 45 ? std::sin(a * kDegToRad) : std::cos((90 - a) * kDegToRad);
}
double cos_quadrant(double a) {
    return a <= 45 ? std::cos(a * kDegToRad) : std::sin((90 - a) * kDegToRad);
}
double tan_quadrant(double a) {
    if (a <= 45) return std::tan(a * kDegToRad);
    const double c = 90 - a;
    return c == 0 ? std::tan(90 * kDegToRad) : 1 / std::tan(c * kDegToRad);
}

// Zeros are +0 at every multiple of 180 (sin, tan) and odd multiple of 90
// (cos).
double forward_real(char f, double x) {
    const double r = half_turn(x);
    double a = std::fabs(r);
    const bool back = a > 90;
    if (back) a = 180 - a;
    double v;
    bool negative;
    switch (f) {
    case 's':
        v = sin_quadrant(a);
        negative = r < 0;
        break;
    case 'c':
        v = cos_quadrant(a);
        negative = back;
        break;
    default:
        v = tan_quadrant(a);
        negative = (r < 0) != back;
        break;
    }
    if (v == 0) return 0;
    return negative ? -v : v;
}

kern::Cx forward_complex(char f, kern::Cx z) {
    // The period is exact in the real part as well.
    const std::complex<double> w(std::fmod(z.re, 360) * kDegToRad, z.im * kDegToRad);
    const std::complex<double> r = f == 's' ? std::sin(w) : f == 'c' ? std::cos(w) : std::tan(w);
    return {r.real(), r.imag()};
}

} // namespace

int builtin_degree_forward(EngineContext* ctx, int, int, uintptr_t selector) {
    InPlace a;
    if (int st = read_in_place(ctx, &a)) return st;
    const char f = degree_function(selector);
    const bool reciprocal = takes_reciprocal(selector);
    double *re = a.re, *im = a.im;
    const int64_t count = a.count;
    for (int64_t k = 0; k < count; ++k) {
        if (!im) {
            const double r = forward_real(f, re[k]);
            re[k] = reciprocal ? 1 / r : r;
            continue;
        }
        kern::Cx r = forward_complex(f, {re[k], im[k]});
        if (reciprocal) r = kern::smith_quotient({1, 0}, r);
        re[k] = r.re;
        im[k] = r.im;
    }
    return 0;
}
