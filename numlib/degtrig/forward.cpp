// sind, cosd, tand and their reciprocals, in place. Real arguments give
// exact zeros where the degree forms promise them; complex ones go through
// the C library's complex functions, stable where the textbook sums
// overflow or cancel.
#include <cmath>
#include <complex>

#include "engine/kernels/complex_arith.h"
#include "numlib/degtrig/degrees.h"
#include "numlib/degtrig/degtrig.h"
#include "numlib/numtheory/elementwise.h"

namespace {

double forward_real(char f, double x) {
    switch (f) {
    case 's':
        return std::fmod(x, 180) == 0 ? 0 : std::sin(x * kDegToRad);
    case 'c':
        return std::fmod(std::fabs(x), 180) == 90 ? 0 : std::cos(x * kDegToRad);
    default:
        return std::fmod(x, 180) == 0 ? 0 : std::tan(x * kDegToRad);
    }
}

kern::Cx forward_complex(char f, kern::Cx z) {
    const std::complex<double> w(z.re * kDegToRad, z.im * kDegToRad);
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
