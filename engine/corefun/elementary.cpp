// Exponentials, logarithms and square roots (real and complex), reallog and
// realsqrt, and atan2.
//
// Real exp is std::exp, the function constant folding uses, so that folded
// and computed values agree bit for bit.
#include "engine/corefun/elementary.h"
#include "engine/corefun/elementary_math.h"

namespace {

// a * x / d, or a * (x / d) where the product alone overflows.
double ratio(double a, double x, double d) {
    const double r = a * x / d;
    if (!std::isfinite(r) && std::isfinite(a) && std::isfinite(x) && std::isfinite(d))
        return a * (x / d);
    return r;
}

double c_exp(double x) {
    return std::exp(x);
}
using Exp = StaysReal<c_exp, cx_exp>;

struct Expm1 {
    double real(double x) const {
        const double u = std::exp(x);
        if (u == INFINITY) return INFINITY;
        if (u == 1) return x;
        if (u - 1 == -1) return -1;
        return ratio(u - 1, x, std::log(u));
    }
    bool leaves(double) const { return false; }
    Cx outside(double x) const { return {real(x), 0}; }
    Cx complex(Cx z) const {
        const Cx u = cx_exp(z);
        if (!(std::fabs(z.im) < kPi) || !std::isfinite(u.re) || !std::isfinite(u.im)) {
            // The quotient below needs log(exp(z)) = z, which fails once the
            // imaginary part leaves (-pi, pi) (expm1(-40 + 25i) is about -1),
            // and a finite exp(z).
            const double h = std::sin(z.im / 2);
            return {mul0(std::expm1(z.re), std::cos(z.im)) - 2 * h * h,
                    mul0(std::exp(z.re), std::sin(z.im))};
        }
        if (u.re - 1 == -1 && u.im == 0) return {-1, 0};
        if (u.re == 1 && u.im == 0) return z;
        const Cx l = cx_log(u, 0.5, 1);
        const Cx w = Cx{u.re - 1, u.im} * z;
        const double n = kern::norm2(l);
        const Cx q = {(w.re * l.re + w.im * l.im) / n, (w.im * l.re - w.re * l.im) / n};
        if (std::isfinite(q.re) && std::isfinite(q.im)) return q;
        return kern::smith_quotient(w, l);
    }
};

// log, log10 and log2: the natural logarithm times a factor; the logarithm
// of a negative x adds factor * pi as its imaginary part.
struct Log {
    double half_factor, factor, pi_factor;
    double real(double x) const { return std::log(x) * factor; }
    bool leaves(double x) const { return x < 0; }
    Cx outside(double x) const { return {std::log(-x) * factor, pi_factor}; }
    Cx complex(Cx z) const { return cx_log(z, half_factor, factor); }
};

struct Log1p {
    double real(double x) const {
        const double u = 1 + x;
        if (u == 1 || u == INFINITY) return x;
        return ratio(std::log(u), x, u - 1);
    }
    bool leaves(double x) const { return x < -1; }
    Cx outside(double x) const {
        if (std::isinf(x)) return {INFINITY, kPi};
        const double u = 1 + x;
        return {ratio(std::log(-u), x, u - 1), ratio(kPi, x, u - 1)};
    }
    Cx complex(Cx z) const {
        const Cx u = {1 + z.re, z.im};
        if (u.re == 1 && u.im == 0) return z;
        return kern::smith_quotient(cx_log(u, 0.5, 1) * z, {u.re - 1, u.im});
    }
};

struct Sqrt {
    double real(double x) const { return std::sqrt(x); }
    bool leaves(double x) const { return x < 0; }
    Cx outside(double x) const { return {0, std::sqrt(-x)}; }
    Cx complex(Cx z) const { return cx_sqrt(z); }
};

// reallog and realsqrt: the C library's results, NaN outside the domain;
// the argument is real by then.
double c_log(double x) {
    return std::log(x);
}
double c_sqrt(double x) {
    return std::sqrt(x);
}
Cx real_part_log(Cx z) {
    return {std::log(z.re), 0};
}
Cx real_part_sqrt(Cx z) {
    return {std::sqrt(z.re), 0};
}

} // namespace

int core_elementary(EngineContext* ctx, int selector) {
    switch (selector) {
    case 'e':
        return apply_elementwise(ctx, Exp{});
    case 'E':
        return apply_elementwise(ctx, Expm1{});
    case 'l':
        return apply_elementwise(ctx, Log{0.5, 1, kPi});
    case '1':
        return apply_elementwise(ctx,
                                 Log{0.2171472409516259, 0.4342944819032518, 1.3643763538418412});
    case '2':
        return apply_elementwise(ctx,
                                 Log{0.7213475204444817, 1.4426950408889634, 4.532360141827194});
    case 'L':
        return apply_elementwise(ctx, Log1p{});
    case 's':
        return apply_elementwise(ctx, Sqrt{});
    default:
        return ST_ILLEGAL;
    }
}

int core_real_elementary(EngineContext* ctx, int selector) {
    if (selector != 'l' && selector != 's') return ST_ILLEGAL;
    ArrayView v;
    if (!array_view(ctx, 0, &v) || (v.code != ELEM_DOUBLE && v.code != ELEM_DOUBLE_COMPLEX))
        return ST_WRONG_ARG_TYPE;
    if (int st = top_make_real(ctx)) return st;
    if (selector == 'l') return apply_elementwise(ctx, StaysReal<c_log, real_part_log>{});
    return apply_elementwise(ctx, StaysReal<c_sqrt, real_part_sqrt>{});
}

int core_atan2(EngineContext* ctx) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re[2];
    uint8_t step[2];
    if (int st = args_binary_operands(ctx, 2, &nd, dims, &count, re, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, step))
        return as_overload(st);
    double* out;
    if (int st = push_ndarray(ctx, nd, dims, &out, nullptr)) return st;
    // y is the first argument (position 1), x the second.
    const double* y = re[1];
    const double* x = re[0];
    for (int64_t k = 0; k < count && out; ++k)
        out[k] = std::atan2(y[k * step[1]], x[k * step[0]]);
    return stack_drop_below(ctx, 1, 2);
}
