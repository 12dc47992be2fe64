// The dilogarithm diln(x), the integral from 1 to x of ln t / (t - 1): two
// reflections bring x into [0.5, 1], where a series of at most 18 terms
// gives about seven digits.
#include <cmath>

#include "numlib/numtheory/elementwise.h"
#include "numlib/numtheory/numtheory.h"

namespace {

double diln_kernel(double x) {
    // The term count floor(4 / x^2) needs a number; x <= 0 has no logarithm.
    if (!(x > 0)) return std::nan("");
    double c = 0, s = 1;
    if (x > 1) {
        const double l = std::log(x);
        c = -0.5 * l * l;
        s = -1;
        x = 1 / x;
    }
    if (x < 0.5) {
        c += s * (1.6449340668482264 - std::log(x) * std::log(1 - x));
        s = -s;
        x = 1 - x;
    }
    const int terms = int(std::floor(4 / (x * x))) + 2;
    double sum = 0;
    for (int j = terms; j >= 1; --j)
        sum = (sum + 1.0 / (double(j) * j)) * (1 - x);
    return -c - s * sum;
}

} // namespace

int builtin_diln(EngineContext* ctx, int, int, uintptr_t) {
    InPlace a;
    if (int st = read_in_place(ctx, &a)) return st;
    double *re = a.re, *im = a.im;
    const int64_t count = a.count;
    for (int64_t k = 0; k < count; ++k)
        re[k] = diln_kernel(re[k]);
    return im ? top_make_real(ctx) : 0;
}
