// fix, floor, ceil, round and roundn.
//
// round keeps halves up (round(-2.5) is -2) but decides the half exactly,
// on x - floor(x), which is exact below 2^52; from 2^52 on every double is
// an integer already. floor(x + 0.5) would round 0.49999999999999994 up and
// 2^52 + 1 to 2^52 + 2.
#include <cstdlib>

#include "engine/corefun/elementary.h"
#include "engine/corefun/elementary_math.h"

namespace {

constexpr double kIntegral = 0x1p52;
constexpr int kRoundnLimit = 310;

// round: half up, whole values (NaN and infinities too) as they are, and
// never a negative zero.
double round_element(double x) {
    if (!(std::fabs(x) < kIntegral)) return x;
    return round_half_up(x) + 0.0;
}

// 10^0 ... 10^22, all exact.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPowers = 22;

double power_of_ten(int n) {
    return n >= 0 && n <= kExactPowers ? kPowersOfTen[n] : std::pow(10.0, n);
}

// v rounded to a multiple of 10^n (|n| <= 310), halves up. For n from -22
// to -1, v is scaled by the exact 10^-n and the rounded integer divided by
// it, which gives the double nearest the rounded decimal. Where the quotient
// reaches 2^52 (or overflows) v is already as fine as the rounding.
double round_to_power(double v, int n) {
    if (n < 0 && n >= -kExactPowers) {
        const double s = kPowersOfTen[-n];
        const double q = v * s;
        return std::fabs(q) < kIntegral ? round_element(q) / s : v;
    }
    const double p = power_of_ten(n);
    const double q = v / p;
    return std::fabs(q) < kIntegral ? round_element(q) * p : v;
}

double c_floor(double x) {
    return std::floor(x);
}
double c_ceil(double x) {
    return std::ceil(x);
}
double c_trunc(double x) {
    return std::trunc(x);
}

// Each part of a complex value rounded on its own.
template <double (*Fn)(double)> Cx each_part(Cx z) {
    return {Fn(z.re), Fn(z.im)};
}
template <double (*Fn)(double)> using PartWise = StaysReal<Fn, each_part<Fn>>;

} // namespace

int core_round(EngineContext* ctx, int selector) {
    switch (selector) {
    case 't':
        return apply_elementwise(ctx, PartWise<c_trunc>{});
    case 'f':
        return apply_elementwise(ctx, PartWise<c_floor>{});
    case 'c':
        return apply_elementwise(ctx, PartWise<c_ceil>{});
    case 'r':
        return apply_elementwise(ctx, PartWise<round_element>{});
    default:
        return ST_ILLEGAL;
    }
}

int core_roundn(EngineContext* ctx) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re[2], *im[2];
    uint8_t step[2];
    if (int st = args_binary_operands(ctx, 2, &nd, dims, &count, re, im, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, step))
        return as_overload(st);
    // x is the first argument (position 1), n the second.
    const double *xr = re[1], *xi = im[1], *nr = re[0], *ni = im[0];
    const int64_t n_count = step[0] ? count : 1;
    for (int64_t k = 0; k < n_count; ++k) {
        if (std::floor(nr[k] + 0.5) != nr[k] || (ni && ni[k] != 0)) return ST_NON_INTEGER;
    }
    if (!step[0] && nr[0] < -kRoundnLimit) {
        pop_top(ctx); // x itself
        return 0;
    }
    const bool zeros = !step[0] && nr[0] > kRoundnLimit;
    const bool complex = xi != nullptr && !zeros;
    double *out_re, *out_im = nullptr;
    if (int st = push_ndarray(ctx, nd, dims, &out_re, complex ? &out_im : nullptr)) return st;
    for (int64_t k = 0; k < count && out_re; ++k) {
        const double n = nr[k * step[0]];
        double r = 0, i = 0;
        if (n < -kRoundnLimit) {
            r = xr[k * step[1]];
            i = xi ? xi[k * step[1]] : 0;
        } else if (n <= kRoundnLimit) {
            int64_t e = 0;
            double_to_i64(n, &e);
            r = round_to_power(xr[k * step[1]], int(e));
            i = xi ? round_to_power(xi[k * step[1]], int(e)) : 0;
        }
        out_re[k] = r;
        if (out_im) out_im[k] = i;
    }
    return stack_drop_below(ctx, 1, 2);
}
