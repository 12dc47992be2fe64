// ode45 and ode23: an embedded Runge-Kutta pair with adaptive steps, as a
// resumable builtin. Every evaluation of f and every call of the output
// function is a posted call; between them the state lies above the inputs
// (fun, tspan, y0[, options, extra inputs...]), bottom to top: the state row
// S, two empty placeholders, Y (the solution at t), Ynew (at t + h), K (the
// stage derivatives, n-by-(s+2)) and O (the output rows [t, y.'], of which
// S's row count is in use). During a call of f an empty matrix lies above O
// under the call's inputs; during a call of the output function, the output
// function itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numlib/ode/ode.h"
#include "numlib/trace/trace.h"

namespace {

constexpr double kEps = 2.220446049250313e-16;
// The end is reached within 10 eps of tf, relative to |tf|.
constexpr double kEndTolerance = 10 * kEps;
// The smallest step, relative to |t| + 1.
constexpr double kStepFloor = 16 * kEps;
constexpr int kMaxRefine = 32000;
constexpr int kStateValues = 7;

// Fields of the state row.
enum Field : int {
    F_PHASE = 0,
    F_NARGIN = 1,
    F_T = 2,
    F_H = 3,
    F_COMPLEX = 4,
    F_N = 5,
    F_RELTOL = 6,
    F_SCALE = 7,
    F_NORM = 8,
    F_MAXSTEP = 9,
    F_MINSTEP = 10,
    F_REFINE = 11,
    F_ROWS = 12,  // rows of O in use
    F_FLAGS = 13, // kHasOutputFcn, kStepToEnd
    F_STATS = 14,
    F_OK = 15,
    F_FAILED = 16,
    F_EVALS = 17,
    kFields = 18,
};
constexpr int kHasOutputFcn = 1;
constexpr int kStepToEnd = 2; // the step in progress ends at tf exactly
constexpr int kOutputPhase = 100;
constexpr int kRoomPhase = 101; // a call that made the data stack grow returned

// Depths of the state values with nothing above O.
enum Depth : int { D_O = 0, D_K = 1, D_YNEW = 2, D_Y = 3, D_STATE = 6 };

enum class End { Reached, Stopped, MinStep };

struct Mat {
    int32_t rows = 0, cols = 0;
    double* re = nullptr;
    double* im = nullptr;
};

Mat mat_at(EngineContext* ctx, int position) {
    Mat m;
    arg_get_matrix(ctx, position, &m.rows, &m.cols, &m.re, &m.im);
    return m;
}

OdeMethod method_of(uintptr_t selector) {
    return OdeMethod{reinterpret_cast<const double*>(selector)};
}

// The state row, with `above` values over O.
double* state(EngineContext* ctx, int above = 0) {
    return mat_at(ctx, D_STATE + above).re;
}

// Depth of input i (1 = fun) with `above` values over O.
int input_depth(const double* s, int i, int above = 0) {
    return kStateValues + int(s[F_NARGIN]) - i + above;
}

double end_time(EngineContext* ctx, const double* s) {
    return mat_at(ctx, input_depth(s, 2)).re[1];
}

bool before_end(double t, double tf) {
    return t < tf - kEndTolerance * std::fabs(tf);
}

double step_floor(double t) {
    return kStepFloor * (std::fabs(t) + 1);
}

// out = Y + h * K(:, 0..cols-1) * w, for the n rows.
void combine(const Mat& y, const Mat& k, double h, const double* w, int cols, double* re,
             double* im) {
    for (int32_t i = 0; i < y.rows; ++i) {
        double sr = 0, si = 0;
        for (int j = 0; j < cols; ++j) {
            if (w[j] == 0) continue;
            sr += w[j] * k.re[i * k.cols + j];
            if (k.im != nullptr) si += w[j] * k.im[i * k.cols + j];
        }
        re[i] = y.re[i] + h * sr;
        if (im != nullptr) im[i] = y.im[i] + h * si;
    }
}

// The weights of the continuous extension at theta, one per stage.
void extension_weights(OdeMethod m, double theta, double* w) {
    for (int j = 1; j <= m.s() + 2; ++j) {
        double sum = 0, power = theta;
        for (int k = 1; k <= m.q(); ++k, power *= theta)
            sum += m.bi(j, k) * power;
        w[j - 1] = sum;
    }
}

// Posts the call of the function at fun_depth with the `inputs` values on
// top (`above` values lie over O), after copies of the fresh call's extra
// inputs (for f) and with the elements of PreArg moved under them all.
int post_call(EngineContext* ctx, int above, int inputs, int fun_depth, bool extras) {
    const int nargin = int(state(ctx, above)[F_NARGIN]);
    const int r = extras ? std::max(nargin - 4, 0) : 0;
    if (r > 0) {
        if (int st = stack_dup(ctx, kStateValues + above, r)) return st;
        above += r;
        inputs += r;
        fun_depth += r;
    }
    int k = 0;
    if (nargin >= 4) {
        const int options = input_depth(state(ctx, above), 4, above);
        if (int st = option_push_value(ctx, options, "PreArg", kOdeOptions)) return st;
        if (int st = top_expand_list(ctx, &k)) return st;
        stack_roll(ctx, inputs + k, inputs);
    }
    return call_function_value(ctx, fun_depth + k, inputs + k, 1, true);
}

// Posts f at time t with the state computed by fill (n-by-1, over the
// placeholder and t).
template <class Fill> int post_f(EngineContext* ctx, double t, Fill fill) {
    const double* s = state(ctx);
    const int32_t n = int32_t(s[F_N]);
    const bool complex = s[F_COMPLEX] != 0;
    const int fun = input_depth(s, 1);
    if (int st = push_empty(ctx)) return st;
    if (int st = push_real(ctx, t)) return st;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, n, 1, &re, complex ? &im : nullptr)) return st;
    fill(re, im);
    return post_call(ctx, 3, 2, fun + 3, true);
}

// Posts the stage that follows phase p (1 .. s): its node and couplings.
int post_stage(EngineContext* ctx, OdeMethod m, int p) {
    const double* s = state(ctx);
    const double t = s[F_T], h = s[F_H];
    double w[16] = {};
    for (int j = 1; j <= p; ++j)
        w[j - 1] = m.a(p + 1, j);
    return post_f(ctx, t + m.c(p + 1) * h, [&](double* re, double* im) {
        combine(mat_at(ctx, D_Y + 3), mat_at(ctx, D_K + 3), h, w, p, re, im);
    });
}

// Starts a step: the first stage is K(:, 0), known already. The step is
// the one t + h rounds to, so that far from 0 the state advances by the
// time that passes.
int start_step(EngineContext* ctx, OdeMethod m) {
    double* s = state(ctx);
    s[F_PHASE] = 1;
    // Never longer than asked (a rejected step must shrink), and a step
    // below the spacing of doubles at t keeps its size: t cannot move, and
    // the step-size checks end the run.
    if (!(int(s[F_FLAGS]) & kStepToEnd)) {
        const double t = s[F_T];
        double taken = (t + s[F_H]) - t;
        if (taken > s[F_H]) taken = std::nextafter(t + s[F_H], t) - t;
        if (taken > 0) s[F_H] = taken;
    }
    return post_stage(ctx, m, 1);
}

// Pushes columns col .. col+n-1 of O's first rows (O at depth 0).
int push_columns(EngineContext* ctx, int32_t rows, int col, int32_t n, bool complex) {
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, rows, n, &re, complex ? &im : nullptr)) return st;
    const Mat o = mat_at(ctx, 1);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < n; ++j) {
            re[i * n + j] = o.re[int64_t(i) * o.cols + col + j];
            if (im != nullptr) im[i * n + j] = o.im[int64_t(i) * o.cols + col + j];
        }
    return 0;
}

int finish(EngineContext* ctx, int nargout, End end) {
    const double* s = state(ctx);
    const int below = kStateValues + int(s[F_NARGIN]);
    if (s[F_STATS] != 0) {
        const double evals = s[F_EVALS], ok = s[F_OK], failed = s[F_FAILED];
        trace_line(ctx, "Number of function evaluations: ", &evals);
        trace_line(ctx, "Successful steps: ", &ok);
        trace_line(ctx, "Failed steps (error too large): ", &failed);
        trace_line(ctx, end == End::Reached   ? "Time span end reached"
                        : end == End::Stopped ? "Integration stoppped by output function"
                                              : "Error too large (MinStep violation)");
    }
    // Nothing integrated at all is no solution: refused, saying why.
    if (end == End::MinStep && s[F_ROWS] == 1) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "ODE step size fell below MinStep (%.10g) at the start, t = %.10g; "
                      "set a smaller MinStep",
                      s[F_MINSTEP], s[F_T]);
        return err_raise_id(ctx, "OZM:noConvergence", -1, line, -1);
    }
    // The points reached are returned, but never as if the whole span were.
    if (end == End::MinStep) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Warning: the step size fell below MinStep; the solution ends at t = %.10g",
                      s[F_T]);
        trace_line(ctx, line);
    }
    if (nargout <= 0) {
        stack_drop_below(ctx, 0, below);
        return nargout < 0 ? push_null(ctx) : 0;
    }
    s = state(ctx);
    const int32_t rows = int32_t(s[F_ROWS]), n = int32_t(s[F_N]);
    const bool complex = s[F_COMPLEX] != 0;
    // Outputs 3 .. nargout, then y and t: output 1 ends on top; O stays at
    // depth 0 under each push until all are made.
    for (int k = nargout; k >= 3; --k) {
        if (int st = push_empty(ctx)) return st;
        roll_back_to(ctx, 1);
    }
    const int extra = std::max(nargout - 2, 0);
    if (nargout >= 2) {
        if (int st = push_columns(ctx, rows, 1, n, complex)) return st;
        roll_back_to(ctx, 1);
    }
    if (int st = push_columns(ctx, rows, 0, 1, false)) return st;
    roll_back_to(ctx, 1);
    const int outputs = extra + (nargout >= 2 ? 1 : 0) + 1;
    // O is on top again: it goes with the rest.
    stack_roll(ctx, outputs + 1, outputs);
    return stack_drop_below(ctx, outputs, below);
}

// The output function (option OutputFcn) on the Refine rows just added.
int post_output_function(EngineContext* ctx) {
    double* s = state(ctx);
    s[F_PHASE] = kOutputPhase;
    const int32_t refine = int32_t(s[F_REFINE]), rows = int32_t(s[F_ROWS]);
    const int32_t n = int32_t(s[F_N]);
    const bool complex = s[F_COMPLEX] != 0;
    if (int st = option_push_value(ctx, input_depth(s, 4), "OutputFcn", kOdeOptions)) return st;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, 1, refine, &re, nullptr)) return st;
    Mat o = mat_at(ctx, 2);
    for (int32_t r = 0; r < refine; ++r)
        re[r] = o.re[(rows - refine + r) * o.cols];
    if (int st = push_matrix(ctx, refine, n, &re, complex ? &im : nullptr)) return st;
    o = mat_at(ctx, 3);
    for (int32_t r = 0; r < refine; ++r)
        for (int32_t j = 0; j < n; ++j) {
            const int64_t at = int64_t(rows - refine + r) * o.cols + 1 + j;
            re[r * n + j] = o.re[at];
            if (im != nullptr) im[r * n + j] = o.im[at];
        }
    return post_call(ctx, 3, 2, 2, false);
}

// Makes room in O for `more` rows: a larger O takes the old one's place.
int reserve_rows(EngineContext* ctx, int32_t more) {
    const double* s = state(ctx);
    const int32_t rows = int32_t(s[F_ROWS]);
    const Mat o = mat_at(ctx, D_O);
    if (int64_t(rows) + more <= o.rows) return 0;
    const int64_t want = std::max<int64_t>(2 * int64_t(o.rows), int64_t(rows) + more);
    if (want > INT32_MAX) return ST_TOO_LARGE;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, int32_t(want), o.cols, &re, o.im ? &im : nullptr)) return st;
    const Mat old = mat_at(ctx, 1);
    const size_t count = size_t(rows) * size_t(old.cols);
    std::memcpy(re, old.re, count * 8);
    if (im != nullptr) std::memcpy(im, old.im, count * 8);
    return stack_drop_below(ctx, 1, 1);
}

// Appends the Refine output rows of an accepted step from t to t + h.
int add_output_rows(EngineContext* ctx, OdeMethod m) {
    const int32_t refine = int32_t(state(ctx)[F_REFINE]);
    if (int st = reserve_rows(ctx, refine)) return st;
    double* s = state(ctx);
    const double t = s[F_T], h = s[F_H];
    const double t_end = (int(s[F_FLAGS]) & kStepToEnd) ? end_time(ctx, s) : t + h;
    const Mat o = mat_at(ctx, D_O), y = mat_at(ctx, D_Y), ynew = mat_at(ctx, D_YNEW),
              k = mat_at(ctx, D_K);
    const int32_t n = y.rows, rows = int32_t(s[F_ROWS]);
    double w[16];
    double re[1], im[1];
    for (int32_t r = 1; r <= refine; ++r) {
        double* row = o.re + int64_t(rows + r - 1) * o.cols;
        double* row_im = o.im ? o.im + int64_t(rows + r - 1) * o.cols : nullptr;
        if (r == refine) {
            row[0] = t_end;
            for (int32_t i = 0; i < n; ++i) {
                row[1 + i] = ynew.re[i];
                if (row_im) row_im[1 + i] = ynew.im[i];
            }
        } else {
            const double theta = double(r) / refine;
            row[0] = t + r * h / refine;
            extension_weights(m, theta, w);
            for (int32_t i = 0; i < n; ++i) {
                const Mat yi{1, 1, y.re + i, y.im ? y.im + i : nullptr};
                const Mat ki{1, k.cols, k.re + int64_t(i) * k.cols,
                             k.im ? k.im + int64_t(i) * k.cols : nullptr};
                combine(yi, ki, h, w, m.s() + 2, re, row_im ? im : nullptr);
                row[1 + i] = re[0];
                if (row_im) row_im[1 + i] = im[0];
            }
        }
        if (row_im) row_im[0] = 0;
    }
    s[F_ROWS] = rows + refine;
    s[F_T] = t_end;
    return 0;
}

// The error of the step, from E = K * e, relative to the solution's size.
double step_error(EngineContext* ctx, OdeMethod m) {
    const double* s = state(ctx);
    const Mat k = mat_at(ctx, D_K), ynew = mat_at(ctx, D_YNEW);
    const double h = s[F_H], scale = s[F_SCALE];
    double worst = 0, e2 = 0, y2 = 0;
    for (int32_t i = 0; i < k.rows; ++i) {
        double er = 0, ei = 0;
        for (int j = 1; j <= m.s() + 2; ++j) {
            er += m.e(j) * k.re[i * k.cols + j - 1];
            if (k.im) ei += m.e(j) * k.im[i * k.cols + j - 1];
        }
        const double ea = std::hypot(er, ei);
        const double ya = ynew.im ? std::hypot(ynew.re[i], ynew.im[i]) : std::fabs(ynew.re[i]);
        worst = std::max(worst, ea / std::max(ya, scale));
        if (std::isnan(ea)) worst = ea;
        e2 += ea * ea;
        y2 += ya * ya;
    }
    if (s[F_NORM] != 0) return std::sqrt(e2) * h / std::max(std::sqrt(y2), scale);
    return worst * h;
}

// Posts the next step, or finishes.
int next_step(EngineContext* ctx, OdeMethod m, int nargout) {
    double* s = state(ctx);
    const double t = s[F_T], tf = end_time(ctx, s);
    if (s[F_H] >= s[F_MINSTEP] && before_end(t, tf)) {
        s[F_FLAGS] = double(int(s[F_FLAGS]) & ~kStepToEnd);
        // A step that would end within the tolerance of tf ends on it.
        if (!before_end(t + s[F_H], tf)) {
            s[F_H] = tf - t;
            s[F_FLAGS] = double(int(s[F_FLAGS]) | kStepToEnd);
        }
        return start_step(ctx, m);
    }
    return finish(ctx, nargout, before_end(t, tf) ? End::MinStep : End::Reached);
}

// The end of a step: the error test, the output rows, the next step size.
int end_of_step(EngineContext* ctx, OdeMethod m, int nargout) {
    const double err = step_error(ctx, m);
    double* s = state(ctx);
    const double h = s[F_H], rel = s[F_RELTOL];
    const bool accepted = err < rel;
    if (accepted) {
        s[F_OK] += 1;
        if (int st = add_output_rows(ctx, m)) return st;
        s = state(ctx);
        const Mat y = mat_at(ctx, D_Y), ynew = mat_at(ctx, D_YNEW), k = mat_at(ctx, D_K);
        std::memcpy(y.re, ynew.re, size_t(y.rows) * 8);
        if (y.im) std::memcpy(y.im, ynew.im, size_t(y.rows) * 8);
        for (int32_t i = 0; i < k.rows; ++i) {
            k.re[i * k.cols] = k.re[i * k.cols + k.cols - 1];
            if (k.im) k.im[i * k.cols] = k.im[i * k.cols + k.cols - 1];
        }
    } else {
        s[F_FAILED] += 1;
        // A step at the floor that fails cannot get smaller.
        if (h <= step_floor(s[F_T])) return finish(ctx, nargout, End::MinStep);
    }
    double factor = 0.8 * std::pow(rel / err, m.exponent());
    if (!(factor >= 0.5)) factor = 0.5;
    factor = std::min(factor, 1.6);
    double next = h * factor;
    const double floor = step_floor(s[F_T]);
    if (next > s[F_MAXSTEP])
        next = s[F_MAXSTEP];
    else if (next < floor)
        next = floor;
    s[F_H] = next;
    if (accepted && (int(s[F_FLAGS]) & kHasOutputFcn)) return post_output_function(ctx);
    return next_step(ctx, m, nargout);
}

// f's result on top, over the placeholder: checked and stored in column
// `phase` of K.
int take_derivative(EngineContext* ctx, int k) {
    if (k != 1 || desc_class(value_descriptor(ctx, 0)) == VALUE_NONE) return ST_WRONG_TYPE;
    const double* s = state(ctx, 2);
    const int32_t n = int32_t(s[F_N]);
    const bool complex = s[F_COMPLEX] != 0;
    Mat r;
    if (arg_get_matrix(ctx, 0, &r.rows, &r.cols, &r.re, &r.im) != 0 ||
        !desc_is_plain(value_descriptor(ctx, 0)))
        return ST_WRONG_TYPE;
    if (r.rows != n || r.cols != 1) return ST_BAD_SIZE;
    // A real state has no room for an imaginary part.
    if (!complex && r.im != nullptr)
        for (int32_t i = 0; i < n; ++i)
            if (r.im[i] != 0) return ST_WRONG_TYPE;
    const int phase = int(s[F_PHASE]);
    const Mat kk = mat_at(ctx, D_K + 2);
    for (int32_t i = 0; i < n; ++i) {
        kk.re[i * kk.cols + phase] = r.re[i];
        if (kk.im) kk.im[i * kk.cols + phase] = r.im ? r.im[i] : 0;
    }
    state(ctx, 2)[F_EVALS] += 1;
    return stack_drop_below(ctx, 0, 2);
}

// The bytes the end of a step may need: O grown for Refine more rows, the
// output function's inputs, the outputs of the finish, the next call.
int64_t step_need(EngineContext* ctx) {
    const double* s = state(ctx);
    const int64_t rows = int64_t(s[F_ROWS]), refine = int64_t(s[F_REFINE]);
    const int64_t cols = int64_t(s[F_N]) + 1, w = s[F_COMPLEX] != 0 ? 2 : 1;
    const Mat o = mat_at(ctx, D_O);
    int64_t units = w * (rows + refine) * cols + 2 * refine * cols + 4096;
    if (rows + refine > o.rows) units += w * std::max(2 * int64_t(o.rows), rows + refine) * cols;
    const int nargin = int(s[F_NARGIN]);
    for (int i = 4; i <= nargin; ++i)
        units += 2 + value_descriptor(ctx, input_depth(s, i))->size;
    return 8 * units;
}

// A re-call cannot run again after the block grew, but a call it posts can:
// short of room, it posts builtin('zeros', k, 1) of the room it needs, which
// the host grows the block for, and goes on when that call returns.
int post_room_call(EngineContext* ctx, bool* posted) {
    *posted = false;
    const int64_t need = step_need(ctx);
    int64_t bytes;
    void* start;
    if (int st = data_free_space(ctx, &bytes, &start)) return st;
    if (bytes >= need) return 0;
    if (need / 8 > INT32_MAX) return ST_TOO_LARGE;
    if (int st = push_string_bytes(ctx, 7, "builtin")) return st;
    if (int st = push_string_bytes(ctx, 5, "zeros")) return st;
    if (int st = push_real(ctx, double(need / 8))) return st;
    if (int st = push_real(ctx, 1)) return st;
    state(ctx, 4)[F_PHASE] = kRoomPhase;
    *posted = true;
    return call_function_value(ctx, 3, 3, 1, true);
}

int recall(EngineContext* ctx, OdeMethod m, int k, int nargout) {
    const int phase = int(state(ctx, k + 1)[F_PHASE]);
    if (phase == kRoomPhase) {
        stack_drop_below(ctx, 0, k + 1);
        state(ctx)[F_PHASE] = m.s() + 1;
        return end_of_step(ctx, m, nargout);
    }
    if (phase == kOutputPhase) {
        // A scalar: non-zero stops the integration.
        int ndims = 0;
        int32_t dims[kMaxDims];
        int64_t count = 0;
        bool stop = false;
        if (k != 1 || arg_get_dims(ctx, 0, &ndims, dims, &count) != 0 || count != 1 ||
            arg_get_truth(ctx, 0, &stop) != 0)
            return ST_WRONG_TYPE;
        stack_drop_below(ctx, 0, 2);
        if (stop) return finish(ctx, nargout, End::Stopped);
        return next_step(ctx, m, nargout);
    }
    if (int st = take_derivative(ctx, k)) return st;
    double* s = state(ctx);
    if (phase == 0) return start_step(ctx, m);
    if (phase < m.s()) {
        s[F_PHASE] = phase + 1;
        return post_stage(ctx, m, phase + 1);
    }
    if (phase == m.s()) {
        s[F_PHASE] = phase + 1;
        double w[16] = {};
        for (int j = 1; j <= m.s() + 1; ++j)
            w[j - 1] = m.b(j);
        const double h = s[F_H];
        const Mat ynew = mat_at(ctx, D_YNEW);
        combine(mat_at(ctx, D_Y), mat_at(ctx, D_K), h, w, m.s() + 1, ynew.re, ynew.im);
        const double t_end = (int(s[F_FLAGS]) & kStepToEnd) ? end_time(ctx, s) : s[F_T] + h;
        return post_f(ctx, t_end, [&](double* re, double* im) {
            const Mat y = mat_at(ctx, D_YNEW + 3);
            std::memcpy(re, y.re, size_t(y.rows) * 8);
            if (im) std::memcpy(im, y.im, size_t(y.rows) * 8);
        });
    }
    bool posted = false;
    if (int st = post_room_call(ctx, &posted)) return st;
    if (posted) return 0;
    return end_of_step(ctx, m, nargout);
}

constexpr int32_t kFirstRows = 64; // O's first capacity

// An empty double matrix.
bool is_empty_double(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    return desc_is_plain(d) && d->size == 0;
}

// True when the options ask for the event integrator: Past, or Events or
// EventTime other than an empty double matrix.
int wants_events(EngineContext* ctx, int options, bool* events) {
    bool past = false;
    if (int st = get_option_bool(ctx, options, "Past", kOdeOptions, false, &past)) return st;
    *events = past;
    for (const char* name : {"Events", "EventTime"}) {
        if (*events) break;
        if (int st = option_push_value(ctx, options, name, kOdeOptions)) return st;
        *events = !is_empty_double(ctx, 0);
        pop_top(ctx);
    }
    return 0;
}

// The room a fresh call needs for its state and its first call, checked
// before anything changes: a growth code then lets the instruction run
// again. The inputs above y0 (options and extras) are copied at most once.
int check_room(EngineContext* ctx, OdeMethod m, int nargin, int32_t n, bool complex) {
    int64_t above = 0;
    for (int p = 0; p < nargin - 3; ++p)
        above += 2 + value_descriptor(ctx, p)->size;
    const int64_t w = complex ? 2 : 1;
    const int64_t units = 2 * (above + 64) + 16 * kStateValues + kFields +
                          w * (int64_t(n) * (m.s() + 6 + 2) + int64_t(kFirstRows) * (n + 1)) +
                          16 * (m.s() + 2) * (m.q() + m.s() + 4);
    if (int st = stack_check_room(ctx, 0, units)) return st;
    // The state, its pushes and the arguments, and 21 values of slack.
    return stack_check_room(ctx, kStateValues + 16 + 2 * int64_t(nargin) + 21, 0);
}

// The fourth input is the options struct (or []); named pairs alone get a
// [] there first, into which they are gathered.
int gather_options(EngineContext* ctx, int* nargin) {
    const int at = *nargin - 4;
    if (!desc_is_plain(value_descriptor(ctx, at)) && !value_is_struct(ctx, at)) {
        if (int st = push_empty(ctx)) return st;
        stack_move_top_under(ctx, at + 2);
        *nargin += 1;
    }
    return options_parse_args(ctx, nargin, *nargin - 4, false, kOdeOptions);
}

constexpr char kBackwards[] =
    "ODE time span runs backwards or is not a number; only forward spans are integrated";

// A time span of length 0: t = t0 and y = y0.' for outputs.
int no_integration(EngineContext* ctx, int nargin, int nargout, double t0) {
    if (nargout <= 0) {
        stack_drop_below(ctx, 0, nargin);
        return nargout < 0 ? push_null(ctx) : 0;
    }
    for (int k = nargout; k >= 3; --k)
        if (int st = push_empty(ctx)) return st;
    const int extra = std::max(nargout - 2, 0);
    if (nargout >= 2) {
        if (int st = stack_dup(ctx, extra + nargin - 3, 1)) return st;
        if (int st = top_transpose(ctx)) return st;
    }
    if (int st = push_real(ctx, t0)) return st;
    const int outputs = extra + (nargout >= 2 ? 1 : 0) + 1;
    return stack_drop_below(ctx, outputs, nargin);
}

struct Settings {
    double rel = 1e-3, abs = 1e-6, norm = 0, min_step, max_step, h, refine, stats = 0;
    bool output_fcn = false;
};

int read_options(EngineContext* ctx, OdeMethod m, int options, Settings* o) {
    double norm = 0, stats = 0, refine = o->refine;
    for (auto [name, out] : {std::pair{"RelTol", &o->rel},
                             {"AbsTol", &o->abs},
                             {"NormControl", &norm},
                             {"MinStep", &o->min_step},
                             {"MaxStep", &o->max_step},
                             {"InitialStep", &o->h},
                             {"Refine", &refine},
                             {"Stats", &stats}})
        if (int st = get_option_double(ctx, options, name, kOdeOptions, *out, out)) return st;
    // A step that is not positive never reaches the end of the span.
    if (!(o->min_step > 0) || !(o->max_step > 0) || !(o->h > 0)) return ST_OUT_OF_RANGE;
    o->norm = norm != 0;
    o->stats = stats != 0;
    o->rel = std::max(o->rel, kEps);
    o->abs = std::max(o->abs, kEps);
    o->min_step = std::max(o->min_step, kEps);
    o->max_step = std::max(o->max_step, o->min_step);
    o->h = std::max(o->h, o->min_step);
    if (std::isnan(refine)) refine = m.refine();
    o->refine = std::trunc(std::clamp(refine, 1.0, double(kMaxRefine)));
    if (int st = option_push_value(ctx, options, "OutputFcn", kOdeOptions)) return st;
    o->output_fcn = !is_empty_double(ctx, 0);
    pop_top(ctx);
    return 0;
}

int fresh_call(EngineContext* ctx, OdeMethod m, int nargin, int nargout) {
    if (nargin < 3) return ST_TOO_FEW_INPUTS;
    Mat span, y0;
    if (int st = arg_get_matrix(ctx, nargin - 2, &span.rows, &span.cols, &span.re, &span.im))
        return as_overload(st);
    if (int64_t(span.rows) * span.cols != 2) return ST_BAD_SIZE;
    if (int st = arg_get_matrix(ctx, nargin - 3, &y0.rows, &y0.cols, &y0.re, &y0.im))
        return as_overload(st);
    if (y0.cols != 1) return ST_NON_COLUMN_VECTOR;
    const int32_t n = y0.rows;
    const bool complex = y0.im != nullptr;
    if (int st = check_room(ctx, m, nargin, n, complex)) return st;
    if (nargin >= 4) {
        // The event integrator is compiled before the inputs change.
        if (int st = ode_events_ready(ctx)) return st;
        if (int st = gather_options(ctx, &nargin)) return st;
        bool events = false;
        if (int st = wants_events(ctx, nargin - 4, &events)) return st;
        if (events) return ode_hand_over(ctx, m, nargin, nargout);
    }
    span = mat_at(ctx, nargin - 2);
    const double t0 = span.re[0], tf = span.re[1];
    if (tf == t0) return no_integration(ctx, nargin, nargout, t0);
    if (!(tf > t0)) return err_raise_id(ctx, "OZM:outOfRangeArg", -1, kBackwards, -1);
    Settings o;
    o.h = (tf - t0) / 100000;
    o.max_step = (tf - t0) / 10;
    o.min_step = (tf - t0) / 1000000;
    o.refine = m.refine();
    if (nargin >= 4)
        if (int st = read_options(ctx, m, nargin - 4, &o)) return st;
    // The first step stays inside the span too.
    o.h = std::min({o.h, o.max_step, tf - t0});

    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, 1, kFields, &re, nullptr)) return st;
    std::fill(re, re + kFields, 0.0);
    re[F_NARGIN] = nargin;
    re[F_T] = t0;
    re[F_H] = o.h;
    re[F_COMPLEX] = complex;
    re[F_N] = n;
    re[F_RELTOL] = o.rel;
    re[F_SCALE] = o.abs / o.rel;
    re[F_NORM] = o.norm;
    re[F_MAXSTEP] = o.max_step;
    re[F_MINSTEP] = o.min_step;
    re[F_REFINE] = o.refine;
    re[F_ROWS] = 1;
    const bool to_end = !before_end(t0 + o.h, tf);
    if (to_end) o.h = tf - t0;
    re[F_H] = o.h;
    re[F_FLAGS] = (o.output_fcn ? kHasOutputFcn : 0) | (to_end ? kStepToEnd : 0);
    re[F_STATS] = o.stats;
    push_empty(ctx);
    push_empty(ctx);
    // Y and Ynew from y0 (input 3, now at depth nargin - 3 + 3).
    for (int copy = 0; copy < 2; ++copy)
        if (int st = stack_dup(ctx, nargin + copy, 1)) return st;
    if (int st = push_zeros(ctx, complex, n, m.s() + 2)) return st;
    if (int st = push_matrix(ctx, kFirstRows, n + 1, &re, complex ? &im : nullptr)) return st;
    const Mat y = mat_at(ctx, D_Y);
    re[0] = t0;
    if (im) im[0] = 0;
    for (int32_t i = 0; i < n; ++i) {
        re[1 + i] = y.re[i];
        if (im) im[1 + i] = y.im[i];
    }
    return post_f(ctx, t0, [&](double* out_re, double* out_im) {
        const Mat y3 = mat_at(ctx, D_Y + 3);
        std::memcpy(out_re, y3.re, size_t(n) * 8);
        if (out_im) std::memcpy(out_im, y3.im, size_t(n) * 8);
    });
}

} // namespace

int builtin_ode(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const OdeMethod m = method_of(selector);
    if (nargin >= 0) return fresh_call(ctx, m, nargin, nargout);
    return recall(ctx, m, ~nargin, nargout);
}
