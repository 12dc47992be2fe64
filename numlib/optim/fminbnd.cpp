// fminbnd: the minimum of a real function of one variable by Brent's method
// (golden sections and parabolic steps), on an interval, or from a start
// point after a search for a bracketing triple. Above the inputs (fun, x,
// options, p1..pr) lies the FminbndState row; each function value is a
// posted call fun(p, p1..pr).
//
// Phases: 1, 2 the interval's ends; 3 a probe moving towards the lower end
// until it lies below both; 4, 5 the start point and a point beside it; 6
// extending the bracket by the golden ratio; 7 Brent's steps. Every exit on
// a limit returns the best point evaluated so far with its own value.
#include <cmath>

#include "numlib/optim/optim.h"
#include "numlib/optim/solver_calls.h"
#include "numlib/trace/trace.h"

namespace {

enum Field {
    PHASE,
    NARGIN,
    A,
    B,
    FA,
    FB,
    U,
    V,
    W,
    X,
    D,
    E,
    FX,
    FV,
    FW,
    TOLX,
    MAX_ITER,
    MAX_FEVALS,
    DISPLAY,
    ITER,
    FEVALS,
    // Beyond the fields the method needs: the abscissa of the pending call
    // and the best point evaluated, which the limit exits return.
    PENDING,
    BEST_X,
    BEST_F,
    STATE_SIZE
};

constexpr int kFirstExtra = 3;
constexpr double kGolden = 0.381966;
constexpr double kExtend = 1.618034;

// An exit on the iteration limit or the evaluation budget.
int limit_exit(EngineContext* ctx, int nargout) {
    if (nargout < 3) return ST_NO_CONVERGENCE;
    const double* s = state_row(ctx, 0);
    return finish_scalars(ctx, nargout, s[BEST_X], s[BEST_F], false, int(s[NARGIN]) + 1);
}

int finish(EngineContext* ctx, int nargout, double x, double fx) {
    const int below = int(state_row(ctx, 0)[NARGIN]) + 1;
    return finish_scalars(ctx, nargout, x, fx, true, below);
}

// Posts f(p) within the budget: at most MaxFunEvals + 1 values.
int post_point(EngineContext* ctx, int nargout, double p) {
    double* s = state_row(ctx, 0);
    if (s[FEVALS] > s[MAX_FEVALS]) return limit_exit(ctx, nargout);
    s[FEVALS] += 1;
    s[PENDING] = p;
    return post_real(ctx, p, 1, int(s[NARGIN]), kFirstExtra);
}

int brent_step(EngineContext* ctx, int nargout) {
    double* s = state_row(ctx, 0);
    const double a = s[A], b = s[B], x = s[X];
    const double xm = (a + b) / 2;
    const double tol1 = std::fabs(x) * s[TOLX] + 1e-20;
    const double tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - (b - a) / 2) return finish(ctx, nargout, x, s[FX]);
    s[ITER] += 1;
    if (s[ITER] > s[MAX_ITER]) return limit_exit(ctx, nargout);
    bool parabolic = false;
    if (std::fabs(s[E]) > tol1) {
        const double r = (x - s[W]) * (s[FX] - s[FV]);
        double q = (x - s[V]) * (s[FX] - s[FW]);
        double p = (x - s[V]) * q - (x - s[W]) * r;
        q = 2 * (q - r);
        if (q > 0) p = -p;
        q = std::fabs(q);
        const double etemp = s[E];
        s[E] = s[D];
        if (!(std::fabs(p) >= std::fabs(q * etemp / 2) || p <= q * (a - x) || p >= q * (b - x))) {
            parabolic = true;
            s[D] = p / q;
            const double u = x + s[D];
            if (u - a < tol2 || b - u < tol2) s[D] = x < xm ? tol1 : -tol1;
        }
    }
    if (!parabolic) {
        s[E] = (x < xm ? b : a) - x;
        s[D] = kGolden * s[E];
    }
    if (s[DISPLAY] != 0)
        trace_line(ctx, parabolic ? "Parabolic fit: " : "Golden section: ", {a, s[V], b});
    s = state_row(ctx, 0);
    const double d = s[D];
    s[U] = std::fabs(d) >= tol1 ? x + d : x + (d >= 0 ? tol1 : -tol1);
    s[PHASE] = 7;
    return post_point(ctx, nargout, s[U]);
}

int bracket_found(EngineContext* ctx, int nargout) {
    double* s = state_row(ctx, 0);
    if (s[DISPLAY] != 0) trace_line(ctx, "Initial bracketing: ", {s[A], s[V], s[B]});
    s = state_row(ctx, 0);
    s[X] = s[W] = s[V];
    s[FX] = s[FW] = s[FV];
    s[D] = s[E] = 0;
    return brent_step(ctx, nargout);
}

// Moves the lower end outwards; the new end is remembered in x.
int extend(EngineContext* ctx, int nargout) {
    double* s = state_row(ctx, 0);
    double end;
    if (s[FB] <= s[FA]) {
        s[V] = s[B];
        s[FV] = s[FB];
        end = s[B] = s[B] + (s[B] - s[A]) * kExtend;
    } else {
        s[V] = s[A];
        s[FV] = s[FA];
        end = s[A] = s[A] - (s[B] - s[A]) * kExtend;
    }
    s[X] = end;
    s[PHASE] = 6;
    if (s[DISPLAY] != 0) trace_line(ctx, "Extending bracketing to ", {end});
    return post_point(ctx, nargout, end);
}

// Phase 3: a probe below both ends brackets the minimum; otherwise it moves
// halfway towards the lower end, and one that reaches an end finds the
// minimum there.
int probe(EngineContext* ctx, int nargout, double y) {
    double* s = state_row(ctx, 0);
    s[FV] = y;
    if (s[FV] < s[FA] && s[FV] < s[FB]) return bracket_found(ctx, nargout);
    const bool right = s[FB] <= s[FA];
    s[V] = (s[V] + (right ? s[B] : s[A])) / 2;
    const double near = 0.001 * s[TOLX];
    if (std::fabs(s[A] - s[V]) < near || std::fabs(s[B] - s[V]) < near)
        return finish(ctx, nargout, right ? s[B] : s[A], std::fmin(s[FA], s[FB]));
    if (s[DISPLAY] != 0) trace_line(ctx, "Checking ", {s[V]});
    return post_point(ctx, nargout, state_row(ctx, 0)[V]);
}

// Phase 7: Brent's update with the value at u.
void take_u(double* s, double fu) {
    const double u = s[U];
    if (fu <= s[FX]) {
        if (u >= s[X])
            s[A] = s[X];
        else
            s[B] = s[X];
        s[V] = s[W], s[FV] = s[FW];
        s[W] = s[X], s[FW] = s[FX];
        s[X] = u, s[FX] = fu;
        return;
    }
    if (u < s[X])
        s[A] = u;
    else
        s[B] = u;
    if (fu <= s[FW] || s[W] == s[X]) {
        s[V] = s[W], s[FV] = s[FW];
        s[W] = u, s[FW] = fu;
    } else if (fu <= s[FV] || s[V] == s[X] || s[V] == s[W]) {
        s[V] = u, s[FV] = fu;
    }
}

int take_value(EngineContext* ctx, int nargout, double y) {
    double* s = state_row(ctx, 0);
    switch (int(s[PHASE])) {
    case 1:
        s[FA] = y;
        if (s[DISPLAY] != 0) trace_line(ctx, "Calculating f(xmin)=", {y});
        state_row(ctx, 0)[PHASE] = 2;
        return post_point(ctx, nargout, state_row(ctx, 0)[B]);
    case 2:
        s[FB] = y;
        if (s[DISPLAY] != 0) trace_line(ctx, "Calculating f(xmax)=", {y});
        s = state_row(ctx, 0);
        s[PHASE] = 3;
        s[V] = (s[A] + s[B]) / 2;
        return post_point(ctx, nargout, s[V]);
    case 3:
        return probe(ctx, nargout, y);
    case 4:
        s[FA] = y;
        s[PHASE] = 5;
        s[B] = s[A] + std::fmax(std::fabs(s[A]), 1) * 0.001;
        if (s[DISPLAY] != 0 && s[FEVALS] <= s[MAX_FEVALS])
            trace_line(ctx, "Calculating f(x0)=", {y});
        return post_point(ctx, nargout, state_row(ctx, 0)[B]);
    case 5:
        s[FB] = y;
        return extend(ctx, nargout);
    case 6:
        if (s[X] == s[B])
            s[FB] = y;
        else
            s[FA] = y;
        if (s[FV] < s[FA] && s[FV] < s[FB]) return bracket_found(ctx, nargout);
        return extend(ctx, nargout);
    default:
        take_u(s, y);
        return brent_step(ctx, nargout);
    }
}

int recall(EngineContext* ctx, int k, int nargout) {
    double y;
    if (int st = pop_real_result(ctx, k, &y)) return st;
    double* s = state_row(ctx, 0);
    if (!std::isfinite(y)) {
        // A function that falls without bound while the bracket extends.
        if (y < 0 && s[PHASE] == 6 && nargout >= 3)
            return finish_scalars(ctx, nargout, s[PENDING], y, false, int(s[NARGIN]) + 1);
        return ST_NO_CONVERGENCE;
    }
    if (std::isnan(s[BEST_F]) || y < s[BEST_F]) {
        s[BEST_X] = s[PENDING];
        s[BEST_F] = y;
    }
    return take_value(ctx, nargout, y);
}

int fresh_call(EngineContext* ctx, int n, int nargout) {
    OptimSettings set{kSqrtEps, 500, 1000, false};
    double x1, x2;
    if (int st = start_on_interval(ctx, &n, &set, &x1, &x2)) return st;
    if (!(set.tolx >= kSqrtEps)) set.tolx = kSqrtEps;
    if (!(set.max_fun_evals >= 0)) set.max_fun_evals = 0;
    const int32_t mark = stack_mark(ctx);
    double* s;
    if (int st = push_state_row(ctx, STATE_SIZE, &s)) return st;
    s[NARGIN] = n;
    s[TOLX] = set.tolx;
    s[MAX_ITER] = set.max_iter;
    s[MAX_FEVALS] = set.max_fun_evals;
    s[DISPLAY] = set.display;
    s[BEST_F] = std::nan("");
    s[A] = x1;
    s[B] = x2;
    s[PHASE] = x1 == x2 ? 4 : 1;
    return unwind_to(ctx, mark, post_point(ctx, nargout, x1));
}

} // namespace

int builtin_fminbnd(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin >= 0) return fresh_call(ctx, nargin, nargout);
    return recall(ctx, ~nargin, nargout);
}
