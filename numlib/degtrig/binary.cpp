// atan2d, hypot and nthroot: element-wise over two arguments with scalar
// expansion.
#include <cmath>

#include "numlib/degtrig/degrees.h"
#include "numlib/degtrig/degtrig.h"
#include "numlib/numtheory/elementwise.h"

namespace {

// The scan of hypot: the largest magnitude found in component order (a NaN
// first component stays), then the scaled root of the sum of squares.
double hypot_of(const double* c, int n) {
    double f = std::fabs(c[0]);
    for (int i = 1; i < n; ++i)
        if (std::fabs(c[i]) > f) f = std::fabs(c[i]);
    if (std::isinf(f)) return INFINITY;
    if (f == 0) return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double q = std::fabs(c[i]) / f;
        sum += q * q;
    }
    return f * std::sqrt(sum);
}

} // namespace

int builtin_atan2d(EngineContext* ctx, int, int, uintptr_t) {
    Operands p;
    if (int st = read_operands(ctx, 2, &p)) return st;
    double* out = nullptr;
    if (int st = push_result_arrays(ctx, 1, p, &out)) return st;
    for (int64_t k = 0; k < p.count; ++k)
        out[k] = std::atan2(p.at(1, k), p.at(0, k)) * kRadToDeg;
    stack_drop_below(ctx, 1, 2);
    return 0;
}

int builtin_hypot(EngineContext* ctx, int, int, uintptr_t) {
    Operands p;
    if (int st = read_operands(ctx, 2, &p)) return st;
    double* out = nullptr;
    if (int st = push_result_arrays(ctx, 1, p, &out)) return st;
    // a is operand 1, b operand 0: Re b, Re a, then Im b and Im a when complex.
    for (int64_t k = 0; k < p.count; ++k) {
        const int64_t ka = k * p.step[1], kb = k * p.step[0];
        double c[4];
        int n = 0;
        c[n++] = p.re[0][kb];
        c[n++] = p.re[1][ka];
        if (p.im[0]) c[n++] = p.im[0][kb];
        if (p.im[1]) c[n++] = p.im[1][ka];
        out[k] = hypot_of(c, n);
    }
    stack_drop_below(ctx, 1, 2);
    return 0;
}

int builtin_nthroot(EngineContext* ctx, int, int, uintptr_t) {
    return binary_in_place(ctx, [](double x, double n, double* r) {
        const bool odd = std::fmod(n, 2) == 1 || std::fmod(n, 2) == -1;
        *r = x < 0 && odd ? -std::pow(-x, 1 / n) : std::pow(x, 1 / n);
        return 0;
    });
}
