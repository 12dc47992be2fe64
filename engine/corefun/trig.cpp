// The trigonometric family: sin, cos, tan, their reciprocals and inverses,
// and sinc.
//
// Real sin, cos, tan and atan are the C library's, the functions constant
// folding uses. The inverse functions keep the textbook complex formulas for
// arguments of moderate size; for tiny and large ones, where those formulas
// lose the small part or overflow, the C library's complex functions take
// over, with the branch the formulas choose on the cuts.
#include "engine/corefun/elementary.h"
#include "engine/corefun/elementary_math.h"
#include <cfloat>

namespace {

// sqrt(1 - z^2), which asin and acos share.
Cx root_one_minus_square(Cx z) {
    return cx_sqrt({1 - z.re * z.re + z.im * z.im, -2 * z.re * z.im});
}

// atan2(Im u, Re u) - i log|u|.
Cx angle_minus_log(Cx u) {
    return {std::atan2(u.im, u.re), -std::log(kern::modulus(u.re, u.im))};
}

double c_sin(double x) {
    return std::sin(x);
}
double c_cos(double x) {
    return std::cos(x);
}
double c_tan(double x) {
    return std::tan(x);
}
using Sin = StaysReal<c_sin, cx_sin>;
using Cos = StaysReal<c_cos, cx_cos>;
using Tan = StaysReal<c_tan, cx_tan>;

struct Sinc {
    double real(double x) const {
        if (x == 0) return 1;
        const double w = kPi * x;
        return std::sin(w) / w;
    }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {real(x), 0}; }
    Cx complex(Cx z) const {
        const Cx w = {kPi * z.re, kPi * z.im};
        const double n = kern::norm2(w);
        if (n == 0) return {1, 0};
        const Cx s = cx_sin(w);
        if (!(n >= DBL_MIN && n <= DBL_MAX)) return kern::smith_quotient(s, w);
        const Cx p = s * kern::conj(w);
        return {p.re / n, p.im / n};
    }
};

struct Asin {
    double real(double x) const { return std::asin(x); }
    bool leaves(double x) const { return !(x >= -1 && x <= 1); }
    Cx outside(double x) const {
        if (x > 0) return {kHalfPi, -acosh_part(x)};
        return {-kHalfPi, acosh_part(-x)};
    }
    Cx complex(Cx z) const {
        if (moderate(z)) {
            const Cx w = root_one_minus_square(z);
            return angle_minus_log({w.re - z.im, z.re + w.im});
        }
        if (z.im == 0) return of_real(*this, z.re);
        return from_std(std::asin(std::complex<double>(z.re, z.im)));
    }
};

struct Acos {
    double real(double x) const { return std::acos(x); }
    bool leaves(double x) const { return !(x >= -1 && x <= 1); }
    Cx outside(double x) const {
        if (x > 0) return {0, acosh_part(x)};
        return {kPi, -acosh_part(-x)};
    }
    Cx complex(Cx z) const {
        if (moderate(z)) {
            const Cx w = root_one_minus_square(z);
            return angle_minus_log({z.re - w.im, z.im + w.re});
        }
        if (z.im == 0) {
            // Left of -1 the formula's angle takes the sign of a zero
            // imaginary part: acos(-2 - 0i) is -pi + 1.317i.
            Cx r = of_real(*this, z.re);
            if (z.re < -1 && std::signbit(z.im)) r.re = -r.re;
            return r;
        }
        return from_std(std::acos(std::complex<double>(z.re, z.im)));
    }
};

struct Atan {
    double real(double x) const { return std::atan(x); }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {real(x), 0}; }
    Cx complex(Cx z) const {
        if (!moderate(z)) return from_std(std::atan(std::complex<double>(z.re, z.im)));
        const double x = z.re, y = z.im;
        const double d = 1 - x * x - y * y;
        return {0.5 * std::atan2(2 * x, d), 0.5 * (std::log(x * x + (1 + y) * (1 + y)) -
                                                   0.5 * std::log((2 * x) * (2 * x) + d * d))};
    }
};

} // namespace

int core_trig(EngineContext* ctx, int selector, bool reciprocal) {
    const bool before = selector >= 'A' && selector <= 'Z';
    switch (selector) {
    case 's':
        return apply_with_reciprocal(ctx, Sin{}, reciprocal, before);
    case 'c':
        return apply_with_reciprocal(ctx, Cos{}, reciprocal, before);
    case 't':
        return apply_with_reciprocal(ctx, Tan{}, reciprocal, before);
    case 'n':
        return apply_with_reciprocal(ctx, Sinc{}, reciprocal, before);
    case 'S':
        return apply_with_reciprocal(ctx, Asin{}, reciprocal, before);
    case 'C':
        return apply_with_reciprocal(ctx, Acos{}, reciprocal, before);
    case 'T':
        return apply_with_reciprocal(ctx, Atan{}, reciprocal, before);
    default:
        return ST_ILLEGAL;
    }
}
