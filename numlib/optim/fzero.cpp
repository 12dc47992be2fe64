// fzero: a zero of a real function of one variable by Brent's method
// (bisection, secant and inverse quadratic interpolation), on an interval
// whose ends have values of opposite signs, or from a start point after
// widening an interval around it until the sign changes. Above the inputs
// (fun, x, options, p1..pr) lies the 1-by-14 FzeroState; each function
// value is a posted call fun(p, p1..pr).
//
// Signs are compared, never multiplied: values of opposite sign below
// 1e-162 multiply to -0, which would read as no change.
#include <cmath>

#include "numlib/optim/optim.h"
#include "numlib/optim/solver_calls.h"
#include "numlib/trace/trace.h"

namespace {

// B is the current estimate, A the previous one and C the end whose value has the sign opposite to
// B's; D is the step just taken and E the one before it.
enum Field { PHASE, NARGIN, A, B, C, FA, FB, FC, D, E, TOLX, MAX_ITER, MAX_FEVALS, DISPLAY, SIZE };

// The posted call's extras p1..pr follow the three inputs fun, x and options.
constexpr int kFirstExtra = 3;
// Machine epsilon of double, the lower bound for TolX.
constexpr double kEps = 2.220446049250313e-16;
// Each widening moves one end out by 0.4142 of the width: a = -0.02, c = 0.02 gives c = 0.02 +
// 0.04 * 0.4142 = 0.036568.
constexpr double kWiden = 0.4142;

// Opposite signs; 0 counts as no change.
bool sign_change(double p, double q) {
    return (p < 0 && q > 0) || (p > 0 && q < 0);
}

// The phase is stored before posting so that take_value knows which value comes back.
int post_at(EngineContext* ctx, int phase, int field) {
    double* s = state_row(ctx, 0);
    s[PHASE] = phase;
    return post_real(ctx, s[field], 1, int(s[NARGIN]), kFirstExtra);
}

// Keeps x on top and drops the NARGIN inputs and the state row beneath it.
int finish(EngineContext* ctx, double x) {
    const int below = int(state_row(ctx, 0)[NARGIN]) + 1;
    if (int st = push_real(ctx, x)) return st;
    return stack_drop_below(ctx, 1, below);
}

int root_step(EngineContext* ctx) {
    double* s = state_row(ctx, 0);
    // With B and C on the same side, C goes back to A, the previous point on the other side, and
    // both step lengths restart at the bracket width.
    if ((s[FB] > 0 && s[FC] > 0) || (s[FB] < 0 && s[FC] < 0)) {
        s[C] = s[A];
        s[FC] = s[FA];
        s[D] = s[E] = s[B] - s[A];
    }
    // B is kept as the point with the smaller |f|.
    if (std::fabs(s[FC]) < std::fabs(s[FB])) {
        s[A] = s[B], s[B] = s[C], s[C] = s[A];
        s[FA] = s[FB], s[FB] = s[FC], s[FC] = s[FA];
    }
    const double m = (s[C] - s[B]) / 2;
    // With TolX = kEps and B = 1, tol = 2 * kEps * 2, about 8.9e-16.
    const double tol = 2 * s[TOLX] * (std::fabs(s[B]) + 1);
    if (std::fabs(m) <= tol || s[FB] == 0) return finish(ctx, s[B]);
    // Bisects when the step before last was tiny or the last step did not reduce |f|.
    bool bisect = std::fabs(s[E]) < tol || std::fabs(s[FA]) <= std::fabs(s[FB]);
    if (!bisect) {
        const double sr = s[FB] / s[FA];
        double p, q;
        // With only two distinct points this is a secant step, otherwise inverse quadratic
        // interpolation.
        if (s[A] == s[C]) {
            p = 2 * m * sr;
            q = 1 - sr;
        } else {
            const double qa = s[FA] / s[FC], r = s[FB] / s[FC];
            p = sr * (2 * m * qa * (qa - r) - (s[B] - s[A]) * (r - 1));
            q = (qa - 1) * (r - 1) * (sr - 1);
        }
        if (p > 0) q = -q;
        p = std::fabs(p);
        // Interpolation is refused if it goes past three quarters of the way to C or exceeds half
        // the step before last.
        if (2 * p >= 3 * m * q - std::fabs(tol * q) || 2 * p >= std::fabs(s[E] * q)) {
            bisect = true;
        } else {
            s[E] = s[D];
            s[D] = p / q;
        }
    }
    if (bisect) s[D] = s[E] = m;
    s[A] = s[B];
    s[FA] = s[FB];
    // A step is always at least tol, towards C.
    if (std::fabs(s[D]) > tol)
        s[B] += s[D];
    else
        s[B] += m > 0 ? tol : -tol;
    if (s[DISPLAY] != 0)
        trace_line(ctx, bisect ? "Bisection " : "Inverse quadratic interpolation ",
                   {s[A], s[B], s[C]});
    return post_at(ctx, 5, B);
}

int start_root(EngineContext* ctx) {
    double* s = state_row(ctx, 0);
    // B takes C's side, so root_step's first test sets C back to A and the step starts on the
    // whole interval.
    s[B] = s[C];
    s[FB] = s[FC];
    return root_step(ctx);
}

int take_value(EngineContext* ctx, double y) {
    double* s = state_row(ctx, 0);
    switch (int(s[PHASE])) {
    case 1:
        if (y == 0) return finish(ctx, s[A]);
        s[FA] = y;
        // Phases 1 and 2 alternate, widening the upper end and then the lower one, until the signs
        // differ.
        if (sign_change(y, s[FC])) return start_root(ctx);
        s[C] = s[C] + (s[C] - s[A]) * kWiden;
        if (s[DISPLAY] != 0) trace_line(ctx, "Extending upper limit ->", {s[C]});
        // A widening that overflows stops the search.
        if (!std::isfinite(state_row(ctx, 0)[C])) return ST_NO_CONVERGENCE;
        return post_at(ctx, 2, C);
    case 2:
        if (y == 0) return finish(ctx, s[C]);
        s[FC] = y;
        if (sign_change(y, s[FA])) return start_root(ctx);
        s[A] = s[A] - (s[C] - s[A]) * kWiden;
        if (s[DISPLAY] != 0) trace_line(ctx, "Extending lower limit ->", {s[A]});
        if (!std::isfinite(state_row(ctx, 0)[A])) return ST_NO_CONVERGENCE;
        return post_at(ctx, 1, A);
    case 3:
        if (y == 0) return finish(ctx, s[A]);
        s[FA] = y;
        if (s[DISPLAY] != 0) trace_line(ctx, "Checking upper bound", {});
        return post_at(ctx, 4, C);
    case 4:
        if (y == 0) return finish(ctx, s[C]);
        // The given interval must hold a sign change.
        if (!sign_change(s[FA], y)) return ST_NO_CONVERGENCE;
        s[FC] = y;
        return start_root(ctx);
    default:
        s[FB] = y;
        return root_step(ctx);
    }
}

int recall(EngineContext* ctx, int k) {
    double y;
    if (int st = pop_real_result(ctx, k, &y)) return st;
    if (!std::isfinite(y)) return ST_NO_CONVERGENCE;
    return take_value(ctx, y);
}

int fresh_call(EngineContext* ctx, int n) {
    OptimSettings set{kEps, 0, 0, false};
    double x1, x2;
    if (int st = start_on_interval(ctx, &n, &set, &x1, &x2)) return st;
    // The negated test also replaces a NaN TolX.
    if (!(set.tolx >= kEps)) set.tolx = kEps;
    const int32_t mark = stack_mark(ctx);
    double* s;
    if (int st = push_state_row(ctx, SIZE, &s)) return st;
    s[NARGIN] = n;
    s[TOLX] = set.tolx;
    s[MAX_ITER] = set.max_iter;
    s[MAX_FEVALS] = set.max_fun_evals;
    s[DISPLAY] = set.display;
    int phase = 3;
    if (x1 == x2) {
        phase = 1;
        // x1 = 10 starts on [9.8, 10.2]; a start within 1e-9 of zero uses [-0.02, 0.02].
        const double w = std::fabs(x1) >= 1e-9 ? std::fabs(x1) / 50 : 0.02;
        s[A] = std::fabs(x1) >= 1e-9 ? x1 - w : -w;
        s[C] = std::fabs(x1) >= 1e-9 ? x1 + w : w;
        if (set.display) trace_line(ctx, "Extending", {});
    } else {
        s[A] = x1;
        s[C] = x2;
        if (set.display) trace_line(ctx, "Checking lower bound", {});
    }
    return unwind_to(ctx, mark, post_at(ctx, phase, A));
}

} // namespace

// A negative nargin is the complement of the index of a returning posted call.
int builtin_fzero(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin >= 0) return fresh_call(ctx, nargin);
    return recall(ctx, ~nargin);
}
