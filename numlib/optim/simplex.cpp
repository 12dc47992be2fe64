// fminsearch, fsolve, lsqnonlin, lsqcurvefit and fmincon: one resumable
// Nelder-Mead handler on a scalar cost, driven by the method record of the
// builtin's selector. Above the inputs lie, bottom to top: the simplex S
// (N-by-(N+1), one vertex per column), the vertex costs (a row: for each
// vertex the cost, then the function's values, then the squared
// violations of fmincon's constraints, then fmincon's M multipliers), the
// centroid C and the direction D (N-by-1), R, the function's result at the
// last point evaluated (kept for the methods whose second output it is),
// and the state row. Each function value is a posted call fun(x, extra,
// p1..pr), x in x0's shape.
//
// Phases: 1 the initial vertices, 2 reflection, 3 expansion, 4 contraction,
// 5 the vertices after a shrink, 6 the result at the returned x.
#include <algorithm>
#include <cmath>

#include "numlib/optim/optim.h"
#include "numlib/optim/simplex_methods.h"
#include "numlib/optim/solver_calls.h"
#include "numlib/trace/trace.h"

namespace {

enum Field {
    PHASE,
    NARGIN,
    VERTEX, // the vertex evaluated (phases 1, 5), the worst one h (2 .. 4)
    SHRINK_BEST,
    ROWS,
    COLS,
    TOLX,
    DISPLAY,
    MAX_ITER,
    MAX_FEVALS,
    ITER,
    FEVALS,
    PENALTY, // the weighted penalty of the point being evaluated
    WEIGHT,
    // The vertex whose point was evaluated last (-1: another point), and
    // the exit flag while the result at the returned x is computed.
    LAST,
    FLAG,
    VIOLATION,   // of the point being evaluated
    CONSTRAINTS, // fmincon's constraint count M
    LAST_STEP,   // how far the last multiplier step moves the minimum
    NONLINEAR,   // fmincon was given nonlinear constraints
    STATE_SIZE
};

// The state values above the inputs, and their depths from the top.
constexpr int kStateValues = 6;
constexpr int kAtS = 5, kAtCost = 4, kAtC = 3, kAtD = 2, kAtR = 1;

struct View {
    double* S;
    double* cost;
    double* value;     // the function's value at each vertex
    double* violation; // the sum of squared violations at each vertex
    double* lambda;    // fmincon's multipliers
    double* C;
    double* D;
    double* s;
    int64_t n; // coordinates
    double& at(int64_t i, int64_t j) const { return S[i * (n + 1) + j]; }
};

View view(EngineContext* ctx) {
    View v;
    v.s = state_row(ctx, 0);
    v.S = state_row(ctx, kAtS);
    v.cost = state_row(ctx, kAtCost);
    v.C = state_row(ctx, kAtC);
    v.D = state_row(ctx, kAtD);
    v.n = int64_t(v.s[ROWS]) * int64_t(v.s[COLS]);
    v.value = v.cost + (v.n + 1);
    v.violation = v.value + (v.n + 1);
    v.lambda = v.violation + (v.n + 1);
    return v;
}

SimplexInputs inputs(EngineContext* ctx, int above) {
    return {int(state_row(ctx, above)[NARGIN]), kStateValues + above};
}

const OptimMethodRecord* method_of(EngineContext* ctx, uintptr_t selector) {
    const double* s = state_row(ctx, 0);
    return optim_method(selector, int(s[NARGIN]), s[NONLINEAR] != 0);
}

// fmincon's multipliers and weight, `above` values lying over the state.
Multipliers multipliers(EngineContext* ctx, int above) {
    const double* s = state_row(ctx, above);
    const int64_t n = int64_t(s[ROWS]) * int64_t(s[COLS]);
    Multipliers p;
    p.lambda = state_row(ctx, kAtCost + above) + 3 * (n + 1);
    p.w = s[WEIGHT];
    return p;
}

// Pushes a point in x0's shape, `above` values lying over the state row:
// a vertex, or C + t D.
int push_point(EngineContext* ctx, int above, int vertex, double t) {
    const double* s = state_row(ctx, above);
    const int32_t rows = int32_t(s[ROWS]), cols = int32_t(s[COLS]);
    double* x;
    if (int st = push_matrix(ctx, rows, cols, &x, nullptr)) return st;
    const int64_t n = int64_t(rows) * cols;
    const double* S = state_row(ctx, kAtS + above + 1);
    const double* C = state_row(ctx, kAtC + above + 1);
    const double* D = state_row(ctx, kAtD + above + 1);
    for (int64_t i = 0; i < n; ++i)
        x[i] = vertex >= 0 ? S[i * (n + 1) + vertex] : C[i] + t * D[i];
    return 0;
}

int post(EngineContext* ctx, uintptr_t selector, int phase, int vertex, double t) {
    const OptimMethodRecord* m = method_of(ctx, selector);
    state_row(ctx, 0)[PHASE] = phase;
    if (int st = push_point(ctx, 0, vertex, t)) return st;
    const SimplexInputs in = inputs(ctx, 1);
    Multipliers p = multipliers(ctx, 1);
    if (m->penalty) {
        int32_t r, c;
        double *x, *im;
        arg_get_matrix(ctx, 0, &r, &c, &x, &im);
        if (int st = m->penalty(ctx, in, x, int64_t(r) * c, &p)) return st;
    }
    state_row(ctx, 1)[PENALTY] = p.term;
    state_row(ctx, 1)[VIOLATION] = p.violation;
    if (int st = m->extra(ctx, in)) return st;
    const int pushed = m->call_inputs;
    return post_with_extras(ctx, pushed, kStateValues, in.nargin, m->options_position + 1);
}

// A point's cost, the function's value there and its squared violations.
struct Cost {
    double cost, value, violation;
};

void store_cost(const View& v, int64_t j, const Cost& c) {
    v.cost[j] = c.cost;
    v.value[j] = c.value;
    v.violation[j] = c.violation;
}

// A vertex violating the constraints by more than TolX is not a solution,
// however small the simplex.
bool feasible(const View& v, int64_t b) {
    return std::sqrt(v.violation[b]) <= v.s[TOLX];
}

int64_t best_vertex(const View& v) {
    return std::min_element(v.cost, v.cost + v.n + 1) - v.cost;
}

// Pushes x (vertex b in x0's shape), under it what nargout asks for, and
// drops the state and the inputs.
int finish_outputs(EngineContext* ctx, int nargout, bool vector, bool flag) {
    const View v = view(ctx);
    const int64_t b = best_vertex(v);
    const double fb = v.value[b]; // fmincon's without the penalty
    flag = flag && feasible(v, b);
    const int below = int(v.s[NARGIN]) + kStateValues;
    int outputs = 1;
    if (nargout >= 3) {
        if (int st = push_bool(ctx, flag)) return st;
        ++outputs;
    }
    if (nargout >= 2) {
        const int st = vector ? stack_dup(ctx, kAtR + outputs - 1, 1) : push_real(ctx, fb);
        if (st) return st;
        ++outputs;
    }
    if (int st = push_point(ctx, outputs - 1, int(b), 0)) return st;
    return stack_drop_below(ctx, outputs, below);
}

// R, the result at the returned x, decides fsolve's success too.
bool residual_small(EngineContext* ctx, double tolx) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *r, *im;
    if (arg_get_ndarray(ctx, kAtR, &nd, dims, &count, &r, &im)) return false;
    for (int64_t i = 0; i < count; ++i)
        if (!(std::fabs(r[i]) <= 2 * tolx)) return false;
    return true;
}

int finish(EngineContext* ctx, uintptr_t selector, int nargout, bool flag) {
    const OptimMethodRecord* m = method_of(ctx, selector);
    const bool vector = (m->output_mode & OUTPUT_VECTOR) && nargout >= 2;
    if (!vector) return finish_outputs(ctx, nargout, false, flag);
    const View v = view(ctx);
    const int64_t b = best_vertex(v);
    if (v.s[LAST] != double(b)) {
        v.s[FLAG] = flag;
        v.s[VERTEX] = double(b);
        return post(ctx, selector, 6, int(b), 0);
    }
    if ((m->output_mode & OUTPUT_CHECKED) && !residual_small(ctx, v.s[TOLX])) flag = false;
    return finish_outputs(ctx, nargout, true, flag);
}

int new_iteration(EngineContext* ctx, uintptr_t selector) {
    const View v = view(ctx);
    const int64_t h = std::max_element(v.cost, v.cost + v.n + 1) - v.cost;
    for (int64_t i = 0; i < v.n; ++i) {
        double sum = 0;
        for (int64_t j = 0; j <= v.n; ++j)
            if (j != h) sum += v.at(i, j);
        v.C[i] = sum / double(v.n);
        v.D[i] = v.at(i, h) - v.C[i];
    }
    v.s[VERTEX] = double(h);
    return post(ctx, selector, 2, -1, -1);
}

void trace_vertex(EngineContext* ctx, const char* label, double k) {
    if (state_row(ctx, 0)[DISPLAY] != 0) trace_line(ctx, label, {k + 1});
}

// The first simplex: vertex 0 moved down by delta / (N + 1), vertex i + 1
// with coordinate i moved up by delta(i), at most `limit`.
void initial_simplex(const View& v, const double* x0, double limit) {
    for (int64_t i = 0; i < v.n; ++i) {
        const double delta = std::min(std::max(0.05 * std::fabs(x0[i]), 0.001), limit);
        for (int64_t j = 0; j <= v.n; ++j)
            v.at(i, j) = x0[i];
        v.at(i, 0) -= delta / double(v.n + 1);
        v.at(i, i + 1) += delta;
    }
}

// fmincon solves a sequence of penalised problems: after each run the
// multipliers step from its best vertex, and the next run starts from a
// fresh simplex around that vertex, about as wide as the step moves the
// minimum. The answer is a feasible point at which the multipliers stand
// still. *again: another run starts, around C, *width wide.
int restart(EngineContext* ctx, uintptr_t selector, bool* again, double* width) {
    *again = false;
    const OptimMethodRecord* m = method_of(ctx, selector);
    if (!m->penalty) return 0;
    const View v = view(ctx);
    const int64_t b = best_vertex(v);
    for (int64_t i = 0; i < v.n; ++i)
        v.C[i] = v.at(i, b);
    Multipliers p = multipliers(ctx, 0);
    p.update = true;
    if (int st = m->penalty(ctx, inputs(ctx, 0), v.C, v.n, &p)) return st;
    const double step = std::max(p.shift, std::sqrt(v.violation[b]));
    if (feasible(v, b) && p.shift <= v.s[TOLX]) return 0;
    // The step shrinks by about f's curvature over the weight each run:
    // the weight grows to make that a hundredth.
    if (v.s[LAST_STEP] > 0) {
        const double grow = std::min(std::max(100 * step / v.s[LAST_STEP], 1.0), 1000.0);
        v.s[WEIGHT] = std::min(grow * v.s[WEIGHT], kMaxPenaltyWeight);
    }
    v.s[LAST_STEP] = step;
    *width = std::max(2 * step, 100 * v.s[TOLX]);
    *again = true;
    return 0;
}

int convergence_test(EngineContext* ctx, uintptr_t selector, int nargout) {
    View v = view(ctx);
    // A run whose point the next multiplier step moves by about its
    // violation (or the last step) is solved to a hundredth of that.
    const double far = std::max(std::sqrt(v.violation[best_vertex(v)]), v.s[LAST_STEP]);
    const double tol = std::max(v.s[TOLX], 0.01 * far);
    bool converged = true;
    for (int64_t i = 0; i < v.n && converged; ++i)
        for (int64_t j = 1; j <= v.n && converged; ++j)
            converged = std::fabs(v.at(i, j) - v.at(i, 0)) <= tol;
    bool again = false;
    double width = 0;
    if (converged)
        if (int st = restart(ctx, selector, &again, &width)) return st;
    if (converged && !again) return finish(ctx, selector, nargout, true);
    v.s[ITER] += 1;
    const bool iterations = v.s[ITER] > v.s[MAX_ITER];
    if (!iterations && v.s[FEVALS] <= v.s[MAX_FEVALS]) {
        if (!again) return new_iteration(ctx, selector);
        initial_simplex(v, v.C, width);
        v.s[VERTEX] = 0;
        return post(ctx, selector, 1, 0, 0);
    }
    if (v.s[DISPLAY] != 0) {
        trace_text(ctx, iterations ? "Too many iterations (" : "Too many evaluations (");
        v = view(ctx);
        trace_number(ctx, iterations ? v.s[ITER] : v.s[FEVALS]);
        trace_text(ctx, ")");
        trace_end(ctx);
    }
    if (nargout < 3) return ST_NO_CONVERGENCE;
    return finish(ctx, selector, nargout, false);
}

// Vertex h becomes C + t D with cost c (null: the cost stored at h).
void set_vertex(const View& v, int64_t h, double t, const Cost* c) {
    for (int64_t i = 0; i < v.n; ++i)
        v.at(i, h) = v.C[i] + t * v.D[i];
    if (c) store_cost(v, h, *c);
}

// The next vertex of a shrink to evaluate after `after`, skipping the best.
int64_t next_shrunk(const View& v, int64_t after) {
    int64_t j = after + 1;
    if (j == int64_t(v.s[SHRINK_BEST])) ++j;
    return j;
}

int take_cost(EngineContext* ctx, uintptr_t selector, int nargout, const Cost& c) {
    const double f = c.cost;
    View v = view(ctx);
    const int64_t h = int64_t(v.s[VERTEX]);
    switch (int(v.s[PHASE])) {
    case 1:
        store_cost(v, h, c);
        v.s[LAST] = double(h);
        if (h < v.n) {
            v.s[VERTEX] = double(h + 1);
            return post(ctx, selector, 1, int(h + 1), 0);
        }
        return new_iteration(ctx, selector);
    case 2:
        v.s[LAST] = -1;
        if (f >= v.cost[h]) return post(ctx, selector, 4, -1, 0.5);
        store_cost(v, h, c);
        return post(ctx, selector, 3, -1, -2);
    case 3:
        if (v.cost[h] <= f) {
            set_vertex(v, h, -1, nullptr);
            v.s[LAST] = -1;
            trace_vertex(ctx, "Reflecting vertex ", double(h));
        } else {
            set_vertex(v, h, -2, &c);
            v.s[LAST] = double(h);
            trace_vertex(ctx, "Expanding vertex ", double(h));
        }
        return convergence_test(ctx, selector, nargout);
    case 4: {
        if (f < v.cost[h]) {
            set_vertex(v, h, 0.5, &c);
            v.s[LAST] = double(h);
            trace_vertex(ctx, "Contracting vertex ", double(h));
            return new_iteration(ctx, selector);
        }
        const int64_t b = best_vertex(v);
        for (int64_t j = 0; j <= v.n; ++j)
            if (j != b)
                for (int64_t i = 0; i < v.n; ++i)
                    v.at(i, j) = (v.at(i, j) + v.at(i, b)) / 2;
        v.s[SHRINK_BEST] = double(b);
        v.s[LAST] = -1;
        trace_vertex(ctx, "Shrinking around vertex ", double(b));
        v = view(ctx);
        const int64_t j = next_shrunk(v, -1);
        v.s[VERTEX] = double(j);
        return post(ctx, selector, 5, int(j), 0);
    }
    default: {
        store_cost(v, h, c);
        v.s[LAST] = double(h);
        const int64_t j = next_shrunk(v, h);
        if (j > v.n) return convergence_test(ctx, selector, nargout);
        v.s[VERTEX] = double(j);
        return post(ctx, selector, 5, int(j), 0);
    }
    }
}

// The result on top becomes R: it replaces the one kept from before.
void keep_result(EngineContext* ctx) {
    roll_back_to(ctx, 1);
    stack_drop_below(ctx, kAtR + 1, 1);
}

int recall(EngineContext* ctx, int k, int nargout, uintptr_t selector) {
    if (int st = take_one_result(ctx, k)) return st;
    const double* s1 = state_row(ctx, 1);
    const OptimMethodRecord* m = optim_method(selector, int(s1[NARGIN]), s1[NONLINEAR] != 0);
    if (state_row(ctx, 1)[PHASE] == 6) {
        keep_result(ctx);
        state_row(ctx, 0)[LAST] = state_row(ctx, 0)[VERTEX];
        return finish(ctx, selector, nargout, state_row(ctx, 0)[FLAG] != 0);
    }
    double* s = state_row(ctx, 1);
    s[FEVALS] += 1;
    Cost c{0, 0, s[VIOLATION]};
    if (int st = m->cost(ctx, inputs(ctx, 1), &c.value)) return st;
    c.cost = c.value + s[PENALTY];
    if (std::isnan(c.cost)) return ST_NO_CONVERGENCE;
    if (m->output_mode & OUTPUT_VECTOR)
        keep_result(ctx);
    else
        pop_top(ctx);
    s = state_row(ctx, 0);
    if (s[DISPLAY] != 0) {
        trace_text(ctx, "Iteration ");
        trace_number(ctx, s[ITER]);
        trace_text(ctx, ": cost = ");
        trace_number(ctx, c.cost);
        trace_end(ctx);
    }
    return take_cost(ctx, selector, nargout, c);
}

int push_state(EngineContext* ctx, int n, int32_t rows, int32_t cols, int64_t constraints,
               bool nonlinear, const OptimSettings& set) {
    const int64_t count = int64_t(rows) * cols;
    if (count + 1 > INT32_MAX / (count + 1)) return ST_TOO_LARGE;
    if (constraints > INT32_MAX - 3 * (count + 1)) return ST_TOO_LARGE;
    const int32_t N = int32_t(count);
    double* p;
    if (int st = push_matrix(ctx, N, N + 1, &p, nullptr)) return st;
    if (int st = push_zeros(ctx, false, 1, int32_t(3 * (count + 1) + constraints))) return st;
    if (int st = push_zeros(ctx, false, N, 1)) return st;
    if (int st = push_zeros(ctx, false, N, 1)) return st;
    if (int st = push_empty(ctx)) return st;
    double* s;
    if (int st = push_state_row(ctx, STATE_SIZE, &s)) return st;
    s[NARGIN] = n;
    s[ROWS] = rows;
    s[COLS] = cols;
    s[TOLX] = set.tolx;
    s[DISPLAY] = set.display;
    s[MAX_ITER] = set.max_iter;
    s[MAX_FEVALS] = set.max_fun_evals;
    s[WEIGHT] = 1;
    s[LAST] = -1;
    s[CONSTRAINTS] = double(constraints);
    s[NONLINEAR] = nonlinear;

    initial_simplex(view(ctx), state_row(ctx, n - 2 + kStateValues), HUGE_VAL);
    return 0;
}

int empty_start(EngineContext* ctx, int n, int nargout) {
    int outputs = 1;
    if (nargout >= 3) {
        if (int st = push_bool(ctx, true)) return st;
        ++outputs;
    }
    if (nargout >= 2) {
        if (int st = push_real(ctx, 0)) return st;
        ++outputs;
    }
    if (int st = push_empty(ctx)) return st;
    return stack_drop_below(ctx, outputs, n);
}

// fmincon's ninth input holds options (a struct, [], or option names) or
// else nonlinear constraints.
bool constraint_function(EngineContext* ctx, int n, uintptr_t selector) {
    if (selector != 'o' || n < 9) return false;
    const int depth = n - 9;
    if (value_is_struct(ctx, depth) || value_is_char(ctx, depth) ||
        value_is_named_marker(ctx, depth))
        return false;
    int32_t rows, cols;
    return !desc_is_plain(value_descriptor(ctx, depth)) ||
           arg_get_matrix(ctx, depth, &rows, &cols, nullptr, nullptr) != 0 ||
           int64_t(rows) * cols != 0;
}

// The number of fmincon's constraints (0 for the other methods).
int count_constraints(EngineContext* ctx, const OptimMethodRecord* m, int n, int64_t* count) {
    *count = 0;
    if (!m->penalty) return 0;
    int32_t r, c;
    double *x, *im;
    arg_get_matrix(ctx, n - 2, &r, &c, &x, &im);
    Multipliers p;
    if (int st = m->penalty(ctx, {n, 0}, x, int64_t(r) * c, &p)) return st;
    *count = p.count;
    return 0;
}

int fresh_call(EngineContext* ctx, int n, int nargout, uintptr_t selector) {
    const bool nonlinear = constraint_function(ctx, n, selector);
    const OptimMethodRecord* m = optim_method(selector, n, nonlinear);
    if (m == nullptr) return ST_ILLEGAL;
    if (n > m->gathering_position)
        if (int st = gather_optim_options(ctx, &n, m->gathering_position)) return st;
    const ValueDescriptor* d = value_descriptor(ctx, n - 2);
    if (!desc_is_plain(d) || (d->flags & VALUE_COMPLEX)) return ST_WRONG_ARG_TYPE;
    int32_t rows, cols;
    arg_get_matrix(ctx, n - 2, &rows, &cols, nullptr, nullptr);
    const int64_t count = int64_t(rows) * cols;
    if (count == 0) return empty_start(ctx, n, nargout);
    const double limit = 200 * double(count);
    OptimSettings set{kSqrtEps, limit, limit, false};
    const int options = n > m->options_position ? n - 1 - m->options_position : -1;
    if (int st = read_optim_settings(ctx, options, &set)) return st;
    if (!(set.tolx >= kSqrtEps)) set.tolx = kSqrtEps;
    int64_t constraints;
    if (int st = count_constraints(ctx, m, n, &constraints)) return st;
    const int32_t mark = stack_mark(ctx);
    if (int st = push_state(ctx, n, rows, cols, constraints, nonlinear, set))
        return unwind_to(ctx, mark, st);
    return unwind_to(ctx, mark, post(ctx, selector, 1, 0, 0));
}

} // namespace

int builtin_simplex(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    if (nargin >= 0) return fresh_call(ctx, nargin, nargout, selector);
    return recall(ctx, ~nargin, nargout, selector);
}
