// integral: the integral of a real or complex function along the straight
// segment between two real or complex limits, with the options AbsTol,
// RelTol and Display. Above the inputs (fun, a, b, options) lies the 1-by-26
// IntegralState (numlib/quad/simpson.h); each function value is a posted
// call fun(x).
#include <cmath>

#include "numlib/optim/solver_calls.h"
#include "numlib/quad/level_trace.h"
#include "numlib/quad/quad.h"
#include "numlib/quad/simpson.h"

namespace {

constexpr int kStateSize = 26;
constexpr int kRelTol = 18;
constexpr int kAbsTol = 19;
constexpr int kDisplay = 20;
// 100 eps: below it an absolute tolerance cannot be met alone.
constexpr double kLeastAbsTol = 2.220446049250313e-14;

int push_point(EngineContext* ctx, Cx x) {
    return x.imag() == 0 ? push_real(ctx, x.real()) : push_complex(ctx, x.real(), x.imag());
}

int post_point(EngineContext* ctx, Cx x, int n) {
    if (int st = push_point(ctx, x)) return st;
    return post_with_extras(ctx, 1, 1, n, n);
}

int read_options(EngineContext* ctx, double* rel, double* abs, bool* display) {
    const OptionDescriptor* t = kQuadOptionTable;
    if (int st = get_option_double(ctx, 0, "AbsTol", t, 1e-10, abs)) return st;
    if (int st = get_option_double(ctx, 0, "RelTol", t, 1e-6, rel)) return st;
    return get_option_bool(ctx, 0, "Display", t, false, display);
}

int fresh_call(EngineContext* ctx, int n) {
    double rel = 1e-6, abs = 1e-10;
    bool display = false;
    if (n >= 4) {
        // Every input after b is an option: an options struct and/or pairs,
        // named or as text ('RelTol', 1e-14); any other name is refused.
        if (int st = build_option_set(ctx, n - 3, kQuadOptionTable)) return st;
        n = 4;
        if (int st = read_options(ctx, &rel, &abs, &display)) return st;
        rel = std::fmax(rel, 0);
        abs = std::fmax(abs, 0);
        if (abs < kLeastAbsTol) rel = std::fmax(rel, kSqrtEps);
    }
    double are, aim, bre, bim;
    if (int st = arg_get_complex_scalar(ctx, n - 2, &are, &aim)) return st;
    if (int st = arg_get_complex_scalar(ctx, n - 3, &bre, &bim)) return st;
    const int32_t mark = stack_mark(ctx);
    double* s;
    if (int st = push_state_row(ctx, kStateSize, &s)) return st;
    s[0] = n;
    simpson_start(s, kIntegralLayout, Cx(are, aim), Cx(bre, bim));
    s[kRelTol] = rel;
    s[kAbsTol] = abs;
    s[kDisplay] = display;
    return unwind_to(ctx, mark, post_point(ctx, Cx(are, aim), n));
}

bool converged(Cx sk, Cx prev, double rel, double abs) {
    const double d = std::fabs(sk.real() - prev.real()) + std::fabs(sk.imag() - prev.imag());
    return d <= (std::fabs(prev.imag()) + std::fabs(prev.real())) * rel || d < abs;
}

// S(k) goes to the next level: one more halving.
int next_level(EngineContext* ctx, const double* s, int level, Cx sk) {
    if (level >= kSimpsonLastLevel) return simpson_refuse_cap(ctx);
    if (s[kDisplay] != 0) trace_level(ctx, level, sk);
    simpson_next_level(state_row(ctx, 0), kIntegralLayout, sk);
    return 0;
}

int recall(EngineContext* ctx, int k) {
    if (int st = take_one_result(ctx, k)) return st;
    double re, im;
    if (int st = pop_complex_scalar(ctx, &re, &im)) return st;
    double* s = state_row(ctx, 0);
    if (!std::isfinite(re) || !std::isfinite(im))
        return simpson_refuse_value(ctx, simpson_get(s, kIntegralLayout, kIntegralLayout.x));
    const int n = int(s[0]);
    const int level = int(s[kIntegralLayout.level]);
    const double rel = s[kRelTol], abs = s[kAbsTol];
    Cx sk, g;
    if (simpson_checking(s, kIntegralLayout)) {
        if (simpson_check_take(s, kIntegralLayout, Cx(re, im), &g)) {
            sk = simpson_get(s, kIntegralLayout, kIntegralLayout.candidate);
            if (converged(g, sk, kCheckSlack * rel, kCheckSlack * abs)) {
                if (int st = push_point(ctx, sk)) return st;
                return stack_drop_below(ctx, 1, n + 1);
            }
            if (int st = next_level(ctx, s, level, sk)) return st;
        }
    } else if (simpson_take(s, kIntegralLayout, Cx(re, im), &sk)) {
        const Cx prev = simpson_get(s, kIntegralLayout, kIntegralLayout.s_prev);
        if (level >= kSimpsonFirstTest && converged(sk, prev, rel, abs)) {
            simpson_check_start(s, kIntegralLayout, sk);
        } else if (int st = next_level(ctx, s, level, sk)) {
            return st;
        }
    }
    s = state_row(ctx, 0);
    return post_point(ctx, simpson_get(s, kIntegralLayout, kIntegralLayout.x), n);
}

} // namespace

int builtin_integral(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin >= 0) return fresh_call(ctx, nargin);
    return recall(ctx, ~nargin);
}
