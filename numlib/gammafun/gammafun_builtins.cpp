// The builtins of the gamma, beta and error functions. One-argument ones
// overwrite their argument; the others write into the first argument of the
// full size (scalars stand for every element) and remove the rest. A kernel
// that gives up ends the builtin with 9, its arguments left in place.
#include "numlib/gammafun/gammafun.h"

#include <cmath>

#include "numlib/gammafun/kernels.h"

namespace {

// The operands of an element-wise builtin of n arguments, position 0 on top.
struct Operands {
    int count_args;
    int64_t count;
    double* re[3];
    uint8_t step[3];
    int target; // the position written in place
};

int read_operands(EngineContext* ctx, int n, Operands* op) {
    op->count_args = n;
    if (int st = args_binary_operands(ctx, n, nullptr, nullptr, &op->count, op->re, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, op->step))
        return as_overload(st);
    // The first argument in argument order that has the full size.
    op->target = n - 1;
    for (int p = n - 1; p >= 0; --p) {
        if (op->step[p] || op->count == 1) {
            op->target = p;
            break;
        }
    }
    return 0;
}

// Leaves the target alone on the stack, as a real array.
int finish_operands(EngineContext* ctx, const Operands& op) {
    roll_to_top(ctx, op.target);
    if (int st = stack_drop_below(ctx, 1, op.count_args - 1)) return st;
    return top_make_real(ctx);
}

// ln B(a, b) through ln Gamma.
double log_beta(double a, double b) {
    if (a < 0 || b < 0) return NAN;
    return log_gamma(a) + log_gamma(b) - log_gamma(a + b);
}

// A one-argument builtin: f on every real part, in place.
template <class F> int map_in_place(EngineContext* ctx, F f) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, 0, &nd, dims, &count, &re, &im)) return as_overload(st);
    for (int64_t k = 0; k < count; ++k)
        re[k] = f(re[k]);
    return top_make_real(ctx);
}

} // namespace

int builtin_gamma(EngineContext* ctx, int, int, uintptr_t selector) {
    return map_in_place(ctx, [selector](double x) {
        if (selector == 2) return x < 0 ? NAN : log_gamma(x);
        return gamma_function(selector == 3, x);
    });
}

int builtin_gammainc(EngineContext* ctx, int, int, uintptr_t) {
    Operands op;
    if (int st = read_operands(ctx, 2, &op)) return st;
    const double* x = op.re[1];
    const double* a = op.re[0];
    double* out = op.re[op.target];
    for (int64_t k = 0; k < op.count; ++k) {
        double r;
        if (!incomplete_gamma(a[k * op.step[0]], x[k * op.step[1]], &r)) return ST_NO_CONVERGENCE;
        out[k] = r;
    }
    return finish_operands(ctx, op);
}

int builtin_beta(EngineContext* ctx, int, int, uintptr_t selector) {
    Operands op;
    if (int st = read_operands(ctx, 2, &op)) return st;
    const double* a = op.re[1];
    const double* b = op.re[0];
    double* out = op.re[op.target];
    for (int64_t k = 0; k < op.count; ++k) {
        const double ak = a[k * op.step[1]], bk = b[k * op.step[0]];
        out[k] = selector == 2 ? log_beta(ak, bk) : beta_function(ak, bk);
    }
    return finish_operands(ctx, op);
}

uintptr_t betainc_selector() {
    return reinterpret_cast<uintptr_t>(&regularized_incomplete_beta);
}

int builtin_betainc(EngineContext* ctx, int, int, uintptr_t selector) {
    const auto kernel = reinterpret_cast<BetaKernel>(selector);
    Operands op;
    if (int st = read_operands(ctx, 3, &op)) return st;
    const double* x = op.re[2];
    const double* a = op.re[1];
    const double* b = op.re[0];
    double* out = op.re[op.target];
    for (int64_t k = 0; k < op.count; ++k) {
        double r;
        if (!kernel(x[k * op.step[2]], a[k * op.step[1]], b[k * op.step[0]], &r))
            return ST_NO_CONVERGENCE;
        out[k] = r;
    }
    return finish_operands(ctx, op);
}

int builtin_erf(EngineContext* ctx, int, int, uintptr_t selector) {
    return map_in_place(ctx, [selector](double x) {
        if (selector == 11) return erf_inverse(x);
        if (selector == 12) return erfc_inverse(x);
        return erf_kernel(x, int(selector) - 1);
    });
}
