// asind, acosd, atand and the forms that take the reciprocal of the
// argument first, in place. A real argument outside [-1, 1] makes the whole
// array complex (before anything is computed, so a refusal for room leaves
// it as it was); NaN stays a real NaN.
#include <cmath>
#include <complex>

#include "engine/kernels/complex_arith.h"
#include "numlib/degtrig/degrees.h"
#include "numlib/degtrig/degtrig.h"
#include "numlib/numtheory/elementwise.h"

namespace {

bool leaves_real(char f, double x) {
    return f != 't' && std::fabs(x) > 1;
}

double inverse_real(char f, double x) {
    if (f == 's') return std::asin(x) * kRadToDeg;
    if (f == 'c') return std::acos(x) * kRadToDeg;
    return std::atan(x) * kRadToDeg;
}

// |x| > 1: the imaginary part is the logarithm of |x| + sqrt(x^2 - 1), taken
// as acosh(|x|), which neither cancels nor overflows.
kern::Cx inverse_outside(char f, double x) {
    const double l = std::acosh(std::fabs(x)) * kRadToDeg;
    if (f == 's') return x > 0 ? kern::Cx{90, -l} : kern::Cx{-90, l};
    return x > 0 ? kern::Cx{0, l} : kern::Cx{180, -l};
}

kern::Cx inverse_of_real(char f, double x) {
    if (leaves_real(f, x)) return inverse_outside(f, x);
    return {inverse_real(f, x), 0};
}

// A zero imaginary part takes the real branches, whatever its sign.
kern::Cx inverse_complex(char f, kern::Cx z) {
    if (z.im == 0) return inverse_of_real(f, z.re);
    const std::complex<double> w(z.re, z.im);
    const std::complex<double> r = f == 's' ? std::asin(w) : f == 'c' ? std::acos(w) : std::atan(w);
    return {r.real() * kRadToDeg, r.imag() * kRadToDeg};
}

double prepare_real(bool reciprocal, double x) {
    return reciprocal ? 1 / x : x;
}

} // namespace

int builtin_degree_inverse(EngineContext* ctx, int, int, uintptr_t selector) {
    InPlace a;
    if (int st = read_in_place(ctx, &a)) return st;
    const char f = degree_function(selector);
    const bool reciprocal = takes_reciprocal(selector);
    double *re = a.re, *im = a.im;
    const int64_t count = a.count;
    if (im) {
        for (int64_t k = 0; k < count; ++k) {
            kern::Cx z{re[k], im[k]};
            if (reciprocal) z = kern::smith_quotient({1, 0}, z);
            const kern::Cx r = inverse_complex(f, z);
            re[k] = r.re;
            im[k] = r.im;
        }
        return 0;
    }
    bool complex = false;
    for (int64_t k = 0; k < count && !complex; ++k)
        complex = leaves_real(f, prepare_real(reciprocal, re[k]));
    if (!complex) {
        for (int64_t k = 0; k < count; ++k)
            re[k] = inverse_real(f, prepare_real(reciprocal, re[k]));
        return 0;
    }
    void* imag = nullptr;
    if (int st = top_make_complex(ctx, &imag)) return st;
    if (int st = read_in_place(ctx, &a)) return st;
    re = a.re;
    im = a.im;
    for (int64_t k = 0; k < count; ++k) {
        const kern::Cx r = inverse_of_real(f, prepare_real(reciprocal, re[k]));
        re[k] = r.re;
        im[k] = r.im;
    }
    return 0;
}
