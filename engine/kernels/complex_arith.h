// Complex arithmetic for the kernels' inner loops, written out part by part
// so that every product and quotient rounds the way the kernels document it
// (std::complex may take other paths for infinities and NaN).
#pragma once

#include <cmath>

#include "engine/kernels/kernel.h"

namespace kern {

struct Cx {
    double re;
    double im;
};

inline Cx operator+(Cx a, Cx b) {
    return {a.re + b.re, a.im + b.im};
}
inline Cx operator-(Cx a, Cx b) {
    return {a.re - b.re, a.im - b.im};
}
inline Cx operator*(Cx a, Cx b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Cx operator*(double s, Cx a) {
    return {s * a.re, s * a.im};
}
inline Cx conj(Cx a) {
    return {a.re, -a.im};
}
// The squared modulus, the magnitude of pivot searches (no square root).
inline double norm2(Cx a) {
    return a.re * a.re + a.im * a.im;
}
inline bool is_zero(Cx a) {
    return a.re == 0 && a.im == 0;
}
// The modulus formed as max * sqrt(1 + (min/max)^2), safe from overflow.
inline double modulus(double re, double im) {
    double x = std::fabs(re);
    double y = std::fabs(im);
    double big = x > y ? x : y;
    double small = x > y ? y : x;
    if (big == 0) return 0;
    double q = small / big;
    return big * std::sqrt(1 + q * q);
}
// a / b formed as (a * conj(b)) / (re^2 + im^2). Where that squared modulus
// underflows or overflows although b is finite and non-zero, both operands
// are first scaled by b's larger part, so tiny and huge matrices factor as
// well as ordinary ones.
inline Cx quotient(Cx a, Cx b) {
    double d = norm2(b);
    if (!(d >= 0x1p-1022 && d <= 0x1p+1023) && !is_zero(b)) {
        double s = std::fmax(std::fabs(b.re), std::fabs(b.im));
        if (std::isfinite(s)) {
            a = {a.re / s, a.im / s};
            b = {b.re / s, b.im / s};
            d = norm2(b);
        }
    }
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
// 1 / a formed as (re - i im) / (re^2 + im^2), scaled like quotient.
inline Cx reciprocal(Cx a) {
    return quotient({1, 0}, a);
}
// a / b by Smith's method, which neither overflows nor underflows where the
// quotient itself is representable; the complex division of the language's
// operators. For b = 0 or NaN (imaginary part 0) a real a is divided as
// by the real b, and a complex a gives NaN.
inline Cx smith_quotient(Cx a, Cx b) {
    if (std::fabs(b.re) > std::fabs(b.im)) {
        const double r = b.im / b.re, d = b.re + b.im * r;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    if (b.im == 0) {
        if (a.im == 0) return {a.re / b.re, 0};
        return {std::nan(""), std::nan("")};
    }
    const double r = b.re / b.im, d = b.re * r + b.im;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

// Element k of a split complex array.
inline Cx load(SplitComplex a, ptrdiff_t k) {
    return {a.re[k], a.im[k]};
}
inline Cx load(ConstSplitComplex a, ptrdiff_t k) {
    return {a.re[k], a.im[k]};
}
inline void store(SplitComplex a, ptrdiff_t k, Cx v) {
    a.re[k] = v.re;
    a.im[k] = v.im;
}

} // namespace kern
