// What the elementary-function bodies share: the complex helpers their
// formulas are written in, and the driver that applies a function in place
// to the double array on top.
//
// The textbook formulas are kept wherever they are finite and
// well-conditioned; where they overflow, cancel or divide infinities, the
// helpers fall back on scaled forms or on the C library's stable functions.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "engine/core/numeric.h"
#include "engine/kernels/complex_arith.h"

using kern::Cx;

// Below this magnitude the textbook forms of sinh, asinh, atanh and tanh
// lose digits to cancellation; above kElemHuge squares overflow.
constexpr double kElemSmall = 0.125;
constexpr double kElemHuge = 0x1p500;

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;

// Arguments of the complex inverse functions for which the textbook
// formulas keep their accuracy: neither tiny (the small part is lost next
// to 1) nor large (squares overflow, sums cancel). The C library's complex
// functions serve the others.
inline bool moderate(Cx z) {
    const double m = std::fmax(std::fabs(z.re), std::fabs(z.im));
    return m >= 0x1p-12 && m <= 32;
}

inline Cx from_std(std::complex<double> c) {
    return {c.real(), c.imag()};
}

// a * b, where an infinite a times a zero b gives that zero (signed as the
// product would be): the part of a result whose true value is 0.
inline double mul0(double a, double b) {
    if (b == 0 && std::isinf(a)) return std::signbit(a) != std::signbit(b) ? -0.0 : 0.0;
    return a * b;
}

// The halves of exp(y) + exp(-y) and exp(y) - exp(-y).
double cosh_part(double y);
double sinh_part(double y);

// log(t + sqrt(t^2 - 1)) for t >= 1 (and NaN): the textbook form where it
// neither cancels nor overflows.
double acosh_part(double t);

// The square root of x + iy, with |z| formed as |x| sqrt(1 + (y/x)^2) (the
// larger part outside); a zero imaginary part counts as positive, whatever
// its sign.
Cx cx_sqrt(Cx z);
// log(x^2 + y^2) * half_factor + i atan2(y, x) * factor: cx_log(z, 0.5, 1) is
// the natural logarithm; log10 and log2 scale both parts.
Cx cx_log(Cx z, double half_factor, double factor);
Cx cx_exp(Cx z);
// Smith's reciprocal; 1 / (0 + 0i) is +Inf + 0i.
Cx cx_reciprocal(Cx z);
// sin, cos and tan of a complex argument (tan scaled for a large imaginary
// part, where both sin and cos overflow).
Cx cx_sin(Cx z);
Cx cx_cos(Cx z);
Cx cx_tan(Cx z);

// One function of the elementary bodies, for the driver below:
//   double real(double x)     the result of a real x that stays real
//   bool leaves(double x)     whether the result of a real x is complex
//   Cx outside(double x)      that complex result
//   Cx complex(Cx z)          the result of a complex element

// A function whose results for real arguments are real.
template <double (*Real)(double), Cx (*Complex)(Cx)> struct StaysReal {
    double real(double x) const { return Real(x); }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {Real(x), 0}; }
    Cx complex(Cx z) const { return Complex(z); }
};

// The result of f for a real x, complex or not.
template <class F> Cx of_real(const F& f, double x) {
    return f.leaves(x) ? f.outside(x) : Cx{f.real(x), 0};
}

// The function with the reciprocal taken of its argument (Pre) or of its
// result.
template <class F, bool Pre> struct Reciprocal {
    F f;
    double real(double x) const { return Pre ? f.real(1 / x) : 1 / f.real(x); }
    bool leaves(double x) const { return f.leaves(Pre ? 1 / x : x); }
    Cx outside(double x) const { return Pre ? f.outside(1 / x) : cx_reciprocal(f.outside(x)); }
    Cx complex(Cx z) const {
        return Pre ? f.complex(cx_reciprocal(z)) : cx_reciprocal(f.complex(z));
    }
};

// Applies f to every element of the double array on top, in place. A real
// array whose result is complex somewhere is made complex before anything
// is computed, so that a refusal for room leaves the argument as it was.
template <class F> int apply_elementwise(EngineContext* ctx, const F& f) {
    ArrayView v;
    if (!array_view(ctx, 0, &v) || (v.code != ELEM_DOUBLE && v.code != ELEM_DOUBLE_COMPLEX))
        return ST_WRONG_ARG_TYPE;
    double* re = reinterpret_cast<double*>(v.data);
    const int64_t n = v.count;
    if (v.code == ELEM_DOUBLE_COMPLEX) {
        double* im = re + n;
        for (int64_t k = 0; k < n; ++k) {
            const Cx r = f.complex({re[k], im[k]});
            re[k] = r.re;
            im[k] = r.im;
        }
        return 0;
    }
    int64_t first = 0;
    while (first < n && !f.leaves(re[first]))
        ++first;
    if (first == n) {
        for (int64_t k = 0; k < n; ++k)
            re[k] = f.real(re[k]);
        return 0;
    }
    void* imag;
    if (int st = top_make_complex(ctx, &imag)) return st;
    array_view(ctx, 0, &v);
    re = reinterpret_cast<double*>(v.data);
    double* im = static_cast<double*>(imag);
    for (int64_t k = 0; k < n; ++k) {
        if (f.leaves(re[k])) {
            const Cx r = f.outside(re[k]);
            re[k] = r.re;
            im[k] = r.im;
        } else {
            re[k] = f.real(re[k]);
        }
    }
    return 0;
}

// Runs apply_elementwise with f, or with its reciprocal before or after.
template <class F>
int apply_with_reciprocal(EngineContext* ctx, const F& f, bool reciprocal, bool before) {
    if (!reciprocal) return apply_elementwise(ctx, f);
    if (before) return apply_elementwise(ctx, Reciprocal<F, true>{f});
    return apply_elementwise(ctx, Reciprocal<F, false>{f});
}
