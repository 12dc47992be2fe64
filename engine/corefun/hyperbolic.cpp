// The hyperbolic family: sinh, cosh, tanh, their reciprocals and inverses.
//
// The textbook forms built on e = exp(x) hold where they are finite and do
// not cancel; small arguments (sinh, tanh, asinh, atanh of 1e-20 are 1e-20),
// overflowing ones (tanh(1000) is 1) and huge ones (asinh(1e200)) use the C
// library's functions or scaled forms. The complex inverses follow the
// pattern of the trigonometric ones, keeping the branches of the formulas.
#include "engine/corefun/elementary.h"
#include "engine/corefun/elementary_math.h"

namespace {

// Beyond this real part tanh is computed from exp(-2|x|) alone.
constexpr double kTanhScaled = 20;
// atanh of |x| above this is atanh(1/x) plus the imaginary part.
constexpr double kAtanhReciprocal = 8;

// log|u| + i atan2(Im u, Re u).
Cx log_and_angle(Cx u) {
    return {std::log(kern::modulus(u.re, u.im)), std::atan2(u.im, u.re)};
}

Cx cx_cosh(Cx z) {
    return {mul0(cosh_part(z.re), std::cos(z.im)), mul0(sinh_part(z.re), std::sin(z.im))};
}
Cx cx_sinh(Cx z) {
    return {mul0(sinh_part(z.re), std::cos(z.im)), mul0(cosh_part(z.re), std::sin(z.im))};
}
using Cosh = StaysReal<cosh_part, cx_cosh>;
using Sinh = StaysReal<sinh_part, cx_sinh>;

struct Tanh {
    double real(double x) const {
        if (std::fabs(x) < kElemSmall) return std::tanh(x);
        const double e = std::exp(x);
        const double r = (e - 1 / e) / (e + 1 / e);
        return std::isnan(r) && !std::isnan(x) ? std::tanh(x) : r;
    }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {real(x), 0}; }
    Cx complex(Cx z) const {
        if (!(std::fabs(z.re) > kTanhScaled)) return kern::smith_quotient(cx_sinh(z), cx_cosh(z));
        // sinh and cosh divided by exp(|x|) / 2.
        const double f = std::exp(-2 * std::fabs(z.re));
        const double sign = z.re > 0 ? 1 : -1;
        const double s = std::sin(z.im), c = std::cos(z.im);
        return kern::smith_quotient({sign * (1 - f) * c, (1 + f) * s},
                                    {(1 + f) * c, sign * (1 - f) * s});
    }
};

struct Asinh {
    double real(double x) const {
        const double a = std::fabs(x);
        if (!(a >= kElemSmall && a <= kElemHuge)) return std::asinh(x);
        const double r = std::sqrt(x * x + 1);
        return x >= 0 ? std::log(x + r) : -std::log(r - x);
    }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {real(x), 0}; }
    Cx complex(Cx z) const {
        if (moderate(z)) {
            const Cx w = cx_sqrt({z.re * z.re + 1 - z.im * z.im, 2 * z.re * z.im});
            return log_and_angle(z + w);
        }
        // On the cut the formulas take the side of the imaginary part's sign.
        const double x = z.re == 0 && std::fabs(z.im) > 1 ? std::copysign(0.0, z.im) : z.re;
        return from_std(std::asinh(std::complex<double>(x, z.im)));
    }
};

struct Acosh {
    double real(double x) const { return acosh_part(x); }
    bool leaves(double x) const { return !(x >= 1); }
    Cx outside(double x) const {
        if (x < -1) return {-acosh_part(-x), kPi};
        if (x >= -1) return {0, std::atan2(std::sqrt(1 - x * x), x)}; // |x + i sqrt(1 - x^2)| = 1
        return {x, x};                                                // NaN
    }
    Cx complex(Cx z) const {
        if (moderate(z)) {
            const Cx w = cx_sqrt({z.re * z.re - z.im * z.im - 1, 2 * z.re * z.im});
            return log_and_angle(z + w);
        }
        if (z.im == 0) return of_real(*this, z.re);
        if (z.re == 0) return {std::asinh(z.im), kHalfPi};
        // log(z + sqrt(z^2 - 1)) is the principal acosh for Re z > 0 and its
        // negative for Re z < 0.
        const Cx r = from_std(std::acosh(std::complex<double>(z.re, z.im)));
        return z.re < 0 ? Cx{-r.re, -r.im} : r;
    }
};

struct Atanh {
    double real(double x) const {
        if (!(std::fabs(x) >= kElemSmall)) return std::atanh(x);
        return 0.5 * std::log((x + 1) / (1 - x));
    }
    bool leaves(double x) const { return x < -1 || x > 1; }
    Cx outside(double x) const {
        if (std::fabs(x) > kAtanhReciprocal) return {std::atanh(1 / x), kHalfPi};
        return {0.5 * std::log((x + 1) / (x - 1)), kHalfPi};
    }
    Cx complex(Cx z) const {
        if (!moderate(z)) return from_std(std::atanh(std::complex<double>(z.re, z.im)));
        const double x = z.re, y = z.im;
        const double d = 1 - x * x - y * y;
        return {0.5 * (0.5 * std::log(d * d + 4 * y * y) - std::log((1 - x) * (1 - x) + y * y)),
                0.5 * std::atan2(2 * y, d)};
    }
};

} // namespace

int core_hyperbolic(EngineContext* ctx, int selector, bool reciprocal) {
    const bool before = selector >= 'A' && selector <= 'Z';
    switch (selector) {
    case 's':
        return apply_with_reciprocal(ctx, Sinh{}, reciprocal, before);
    case 'c':
        return apply_with_reciprocal(ctx, Cosh{}, reciprocal, before);
    case 't':
        return apply_with_reciprocal(ctx, Tanh{}, reciprocal, before);
    case 'S':
        return apply_with_reciprocal(ctx, Asinh{}, reciprocal, before);
    case 'C':
        return apply_with_reciprocal(ctx, Acosh{}, reciprocal, before);
    case 'T':
        return apply_with_reciprocal(ctx, Atanh{}, reciprocal, before);
    default:
        return ST_ILLEGAL;
    }
}
