// lsim and dlsim. The simulation runs on a grid of samples k at the times
// k h (the period of dlsim, the plot step of lsim) or, for lsim with a
// long uniform t, on t itself; the input is taken on the fly (interpolated
// between the samples of u, 0 outside them). The kept samples ks ... ks +
// P - 1 cover the range; any sample before them (a state advanced to a
// view right of 0) is bounded like every count a view decides.
#include "graphics/commands/lti/lsim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"
#include "numlib/lti/lti_convert.h"
#include "numlib/lti/step_response.h"

namespace {

// The continuous grid splits the shown span into this many steps, so it has one more point: a span
// of 10 gives h = 0.05 and 201 points.
constexpr int64_t kGridSteps = 200;
// uniform() rejects any t with fewer samples than this, so short time vectors always go through
// the 200-step grid.
constexpr int64_t kUniformMinimum = 200;
// State-space systems refine the grid to the smallest step of t only when the list's free room
// exceeds this.
constexpr int64_t kRefineRoom = 3015;
// Cap on the refined state-space grid; a finer step of t is coarsened so the span fits in this
// many points.
constexpr int64_t kMaxStatePoints = 1000;

// The grid: sample k at the input time k h, or at t[k] on a uniform t;
// the samples ks ... ks + points - 1 are kept, the simulation starts at
// kmin.
struct Grid {
    // Step between samples; the period for dlsim.
    double h = 1;
    // Set when sample k is t[k] itself and row k of u, with no interpolation.
    bool on_t = false;
    // First kept sample; it may be negative when the view starts left of 0.
    int64_t ks = 0;
    int64_t points = 1;
    // First simulated sample: 0 or ks, whichever is smaller, or 0 with an initial state, so input
    // before the view still reaches the state.
    int64_t kmin = 0;
};

// The input of sample k (nu values) into out.
class Input {
public:
    // sampled_ selects direct indexing into u; otherwise the input is interpolated in t.
    Input(const double* u, int64_t ns, int64_t nu, const double* t, const Grid& g, bool discrete)
        : u_(u), t_(t), ns_(ns), nu_(nu), g_(g), sampled_(discrete || g.on_t) {}

    // Calls must come with k not decreasing, since the segment index i_ only moves forward.
    void at(int64_t k, double* out) {
        if (sampled_) {
            // Sample k is row k of u (nu values per row), and 0 before row 0 or past the last row.
            const bool in = k >= 0 && k < ns_;
            for (int64_t c = 0; c < nu_; ++c)
                out[c] = in ? u_[k * nu_ + c] : 0;
            return;
        }
        // For example t = {0, 1, 2}, u = {0, 10, 20} and h = 0.5: k = 3 gives tau = 1.5, the
        // segment starting at t[1], f = 0.5 and an output of 15.
        const double tau = double(k) * g_.h;
        // The negated comparison also sends a NaN time to the zero input.
        if (ns_ == 0 || !(tau >= t_[0]) || tau > t_[ns_ - 1]) {
            std::fill(out, out + nu_, 0.0);
            return;
        }
        // The times only grow with k, so the segment only moves forward.
        while (i_ + 1 < ns_ - 1 && t_[i_ + 1] <= tau)
            ++i_;
        // A single sample, or a segment of zero length, takes the later sample's value instead of
        // dividing by zero.
        if (ns_ == 1 || t_[i_ + 1] == t_[i_]) {
            const int64_t j = ns_ == 1 ? 0 : i_ + 1;
            for (int64_t c = 0; c < nu_; ++c)
                out[c] = u_[j * nu_ + c];
            return;
        }
        // Clamped at 1 so rounding cannot carry the value past the segment's end.
        const double f = std::min(1.0, (tau - t_[i_]) / (t_[i_ + 1] - t_[i_]));
        for (int64_t c = 0; c < nu_; ++c)
            out[c] = u_[i_ * nu_ + c] + f * (u_[(i_ + 1) * nu_ + c] - u_[i_ * nu_ + c]);
    }

private:
    const double* u_;
    const double* t_;
    int64_t ns_, nu_;
    Grid g_;
    bool sampled_;
    // Index of the segment start t[i_]; it persists between calls.
    int64_t i_ = 0;
};

// True only for at least kUniformMinimum samples with a positive first step and each later step
// within 1e-5 of it, relative to that step.
bool uniform(const double* t, int64_t ns) {
    if (ns < kUniformMinimum) return false;
    const double step = t[1] - t[0];
    if (!(step > 0)) return false;
    for (int64_t k = 1; k + 1 < ns; ++k)
        if (std::fabs((t[k + 1] - t[k]) - step) > 1e-5 * step) return false;
    return true;
}

// Smallest positive gap in t, or HUGE_VAL when there is none, which never beats the grid step.
double smallest_step(const double* t, int64_t ns) {
    double s = HUGE_VAL;
    for (int64_t k = 0; k + 1 < ns; ++k) {
        const double d = t[k + 1] - t[k];
        if (d > 0) s = std::min(s, d);
    }
    return s;
}

// Fills out, or returns ST_TOO_LARGE when a sample index or the point count cannot be represented.
int choose_grid(const LtiSystemDesc& s, bool discrete, int64_t ns, const double* t,
                const double* x0, double ts, const TimeOptions& opt, double t0, double t1,
                int64_t free_room, Grid* out) {
    Grid g;
    const bool ss = s.kind == 1;
    // dlsim: with ts = 0.1, t0 = 0 and t1 = 1 the kept samples run from 0 to 10, 11 points.
    if (discrete) {
        g.h = ts;
        // An initial state is given at time 0, so a state-space view starting earlier is cut to 0.
        const double start = ss && x0 ? std::max(t0, 0.0) : t0;
        int64_t ke = 0;
        if (!sample_index(start / ts, false, &g.ks)) return ST_TOO_LARGE;
        // An end before time 0 that cannot be converted leaves a single kept sample at ks.
        if (!sample_index(t1 / ts, true, &ke)) {
            if (!(t1 / ts < 0)) return ST_TOO_LARGE;
            ke = g.ks;
        }
        g.points = std::max(ke, g.ks) - g.ks + 1;
    } else if (!ss && uniform(t, ns)) {
        g.on_t = true;
        g.h = t[1] - t[0];
        g.points = ns;
    } else if (t1 <= t0) {
        g.h = 1;
        if (!sample_index(t0 - opt.delay, false, &g.ks)) return ST_TOO_LARGE;
    } else {
        const double span = t1 - t0;
        g.h = span / double(kGridSteps);
        double points = double(kGridSteps + 1);
        // Refinement example: span 10 with a smallest step of 0.02 gives h = 0.02 and 501 points;
        // a step of 0.001 would need 10001, so 1000 points with h = 10/999 are used.
        if (ss && free_room > kRefineRoom) {
            const double step = smallest_step(t, ns);
            if (step < g.h) {
                g.h = step;
                if (1 + span / step < double(kMaxStatePoints)) {
                    points = std::floor(span / step) + 1;
                } else {
                    points = double(kMaxStatePoints);
                    g.h = span / double(kMaxStatePoints - 1);
                }
            }
        }
        double start = t0 - opt.delay;
        if (ss && x0) start = std::max(start, 0.0);
        if (!(g.h > 0) || !sample_index(start / g.h, false, &g.ks)) return ST_TOO_LARGE;
        // A transfer function counts its points from ks to the delayed end, rounded; with ks = 0,
        // h = 0.05, t1 = 10 and no delay this is 201.
        if (!ss) points = std::floor((t1 - opt.delay - double(g.ks) * g.h) / g.h + 0.5) + 1;
        // The negated test also rejects a NaN count.
        if (!(points <= kMaxSamples + 1)) return ST_TOO_LARGE;
        double_to_i64(std::max(points, 1.0), &g.points);
    }
    // With an initial state the state at time 0 is given; otherwise the
    // system rests until the first kept sample or time 0.
    g.kmin = ss && x0 ? 0 : std::min<int64_t>(g.ks, 0);
    if (g.on_t) g.kmin = 0;
    *out = g;
    return 0;
}

// What a simulation writes: sample k of curve j to curve(j)[k - ks].
struct Sink {
    double* base;
    int64_t stride; // between curves
    int64_t ks, points;

    void put(int64_t k, int64_t j, double y) const {
        if (k >= ks && k < ks + points) base[j * stride + (k - ks)] = y;
    }
};

// num (degree m) over den (degree n) driven by the input.
void tf_response(const double* num, int64_t m, const double* den, int64_t n, Input& input,
                 const Grid& g, const Sink& sink, double* uh, double* yh) {
    // uh holds u(k), u(k-1), ..., u(k-n) and yh holds y(k-1) ... y(k-n); num is aligned to the
    // oldest m + 1 inputs, r samples back.
    const int64_t r = n - m;
    std::fill(uh, uh + n + 1, 0.0);
    std::fill(yh, yh + n, 0.0);
    for (int64_t k = g.kmin; k < g.ks + g.points; ++k) {
        // The history is shifted before the new input lands in slot 0.
        std::memmove(uh + 1, uh, size_t(n) * sizeof(double));
        input.at(k, uh);
        double y = 0;
        // For num {1} and den {1, -0.5}: r = 1 and y(k) = u(k-1) + 0.5 y(k-1).
        for (int64_t i = 0; i <= m; ++i)
            y += num[i] * uh[r + i];
        for (int64_t j = 1; j <= n; ++j)
            y -= den[j] * yh[j - 1];
        // den[0] normalizes the recursion.
        y /= den[0];
        // A static gain (n = 0) keeps no output history.
        if (n > 0) {
            std::memmove(yh + 1, yh, size_t(n - 1) * sizeof(double));
            yh[0] = y;
        }
        sink.put(k, 0, y);
    }
}

// x(k + 1) = A x + B u, y = C x + D u from the state x (n doubles).
void ss_response(const double* a, const double* b, const double* c, const double* d, int64_t n,
                 int64_t nu, int64_t ny, Input& input, const Grid& g, const Sink& sink, double* x,
                 double* xn, double* u) {
    // x and xn are swapped each step, so after the loop the final state may sit in either of the
    // caller's buffers.
    for (int64_t k = g.kmin; k < g.ks + g.points; ++k) {
        input.at(k, u);
        // The output uses the state before the update; samples before ks are only simulated, not
        // evaluated.
        if (k >= g.ks)
            for (int64_t j = 0; j < ny; ++j) {
                double y = 0;
                for (int64_t i = 0; i < n; ++i)
                    y += c[j * n + i] * x[i];
                for (int64_t i = 0; i < nu; ++i)
                    y += d[j * nu + i] * u[i];
                sink.put(k, j, y);
            }
        for (int64_t r = 0; r < n; ++r) {
            double v = 0;
            for (int64_t i = 0; i < n; ++i)
                v += a[r * n + i] * x[i];
            for (int64_t i = 0; i < nu; ++i)
                v += b[r * nu + i] * u[i];
            xn[r] = v;
        }
        std::swap(x, xn);
    }
}

} // namespace

int lsim_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* s, bool discrete,
                int64_t ns, const double* t, const double* u, const double* x0,
                const TimeOptions& opt_in, const PlotStyle* styles, SubplotRecord* subplot,
                double ts, double id, double index) {
    TimeOptions opt = opt_in;
    // dlsim has no delay and no tOnly resampling.
    if (discrete) opt.delay = 0, opt.t_only = false;
    const bool ss = s->kind == 1;
    // A transfer function has one output and one input; its order comes from den_degree below.
    const int64_t q = ss ? s->ny : 1, nu = ss ? s->nu : 1, nx = ss ? s->nx : 0;
    double t0 = 0, t1 = 0;
    // When time_range gives no range, the default spans the input: 0 to (ns - 1) ts for dlsim,
    // t[0] to the last time for lsim.
    if (!time_range(subplot, opt.range, &t0, &t1)) {
        if (discrete) {
            t1 = double(std::max<int64_t>(ns - 1, 0)) * ts;
        } else if (ns > 0) {
            t0 = t[0];
            t1 = t[ns - 1];
        }
    }
    Grid g;
    // Unused list capacity, which decides whether a state-space grid may be refined.
    const int64_t free_room = int64_t(list.capacity) - *list.write_index;
    if (int st = choose_grid(*s, discrete, ns, t, x0, ts, opt, t0, t1, free_room, &g)) return st;
    const bool stairs = styles && (styles[0].flags & kStyleStairs);
    // With tOnly each curve has one point per entry of t; stairs doubles the stored points.
    const int64_t p = opt.t_only ? ns : g.points;
    const int64_t pf = stairs ? 2 * p : p;

    // Scratch: the grid curves for tOnly, then the simulation's.
    const int64_t grid_curves = opt.t_only ? g.points * (q + 1) : 0;
    int64_t sim = 0;
    int64_t n = 0, m = 0;
    if (ss) {
        // x, the next state and one input; continuous adds the held A, B and D matrices and the
        // hold's scratch.
        sim = 2 * nx + nu;
        if (!discrete) sim += nx * nx + nx * nu + q * nu + ss_c2d_foh_scratch(nx, nu);
    } else {
        n = s->den_degree;
        m = s->num_degree;
        // The continuous case stores every simulated input (kmin through the last kept sample) and
        // the companion matrices: n by n A, n for B, n for C and 1 for D.
        sim = discrete ? (n + 1) + n
                       : (g.ks + g.points - g.kmin) + n * n + 2 * n + 1 +
                             ss_forced_scratch(n, 1, Hold::first);
    }
    const int64_t scratch = grid_curves + sim;
    // The room covers q records of pf points plus the scratch, which is carved from the top end of
    // the list's data.
    if (!list_has_room(list, q * curve_record_size(pf) + scratch)) return kPlotOverflow;
    double* w = list.data + list.capacity - scratch;
    double* grid = w;
    double* work = w + grid_curves;

    // Samples go straight into the records, or into the grid curves first.
    Sink sink;
    double* times;
    if (opt.t_only) {
        times = grid;
        // Grid values go to row j + 1 of the grid scratch; otherwise straight into record j.
        sink = {grid + g.points, g.points, g.ks, g.points};
    } else {
        times = curve_times(list, pf, 0);
        sink = {curve_values(list, pf, 0), curve_record_size(pf), g.ks, g.points};
    }
    // For example ks = -2, h = 0.5 and a delay of 0.3 give times -0.7, -0.2, 0.3, ...
    for (int64_t k = 0; k < g.points; ++k)
        times[k] = (g.on_t ? t[g.ks + k] : double(g.ks + k) * g.h) + opt.delay;

    Input input(u, ns, nu, t, g, discrete);
    if (ss) {
        double* x = work;
        double* xn = x + nx;
        double* ub = xn + nx;
        if (x0)
            std::copy(x0, x0 + nx, x);
        else
            std::fill(x, x + nx, 0.0);
        if (discrete) {
            ss_response(s->a, s->b, s->c, s->d, nx, nu, q, input, g, sink, x, xn, ub);
        } else {
            double* ad = ub + nu;
            double* bd = ad + nx * nx;
            double* dd = bd + nx * nu;
            double* foh = dd + q * nu;
            // The hold's state starts at x - Gamma2 u of the first sample.
            Input first(u, ns, nu, t, g, false);
            first.at(g.kmin, ub);
            // The first-order-hold discretization at step h fills ad, bd and dd and adjusts x from
            // the first input; its failure is reported as ST_NO_CONVERGENCE.
            if (!ss_c2d_foh(s->a, s->b, s->c, s->d, q, g.h, nu, nx, ad, bd, dd, x, ub, foh))
                return ST_NO_CONVERGENCE;
            ss_response(ad, bd, s->c, dd, nx, nu, q, input, g, sink, x, xn, ub);
        }
    } else if (discrete) {
        double* uh = work;
        double* yh = uh + (n + 1);
        tf_response(s->num, m, s->den, n, input, g, sink, uh, yh);
    } else {
        // The balanced companion form, as for step: the recursion of the
        // held transfer function's coefficients loses poles clustered near
        // z = 1.
        const int64_t count = g.ks + g.points - g.kmin;
        // The last simulated time, which bounds the rounding check.
        const double horizon = g.on_t ? t[ns - 1] : double(g.ks + g.points - 1) * g.h;
        // Refused before any simulation when the denominator's rounding bound over this horizon
        // exceeds kCoefficientTrust.
        if (tf_rounding_bound(s->den, n, horizon) > kCoefficientTrust) return ST_ACCURACY_LOST;
        double* uk = work;
        double* a = uk + count;
        double* b = a + n * n;
        double* c = b + n;
        double* d = c + n;
        // Inputs are precomputed for every simulated sample, in increasing k as Input requires.
        for (int64_t k = 0; k < count; ++k)
            input.at(g.kmin + k, uk + k);
        tf_to_ss(s->den, n, s->num, m, 1, a, b, c, d);
        // The forced response writes its kept samples through the sink's base and stride; the
        // space after d is its scratch.
        if (int st = response_status(ss_forced_response(a, b, c, d, n, 1, g.h, Hold::first, uk,
                                                        g.kmin, g.ks, g.ks + g.points - 1,
                                                        sink.base, sink.stride, d + 1)))
            return st;
    }

    // Resampling onto t works because the worker only accepts t that never decreases, so i only
    // moves forward.
    if (opt.t_only) {
        // The curves at the given times: 0 before the grid, held after it.
        double* rt = curve_times(list, pf, 0);
        for (int64_t j = 0; j < q; ++j) {
            const double* gy = grid + g.points * (j + 1);
            double* ry = curve_values(list, pf, j);
            int64_t i = 0;
            for (int64_t k = 0; k < ns; ++k) {
                const double tau = t[k];
                // The record times are written once, with the first curve.
                if (j == 0) rt[k] = tau;
                if (!(tau >= grid[0])) {
                    ry[k] = 0;
                    continue;
                }
                while (i + 1 < g.points && grid[i + 1] <= tau)
                    ++i;
                // Past the last grid time the last value is held.
                if (i + 1 >= g.points) {
                    ry[k] = gy[g.points - 1];
                    continue;
                }
                // Grid times strictly increase (h > 0), so the segment length is never zero.
                const double f = (tau - grid[i]) / (grid[i + 1] - grid[i]);
                ry[k] = gy[i] + f * (gy[i + 1] - gy[i]);
            }
        }
    }
    // Every output curve shares the first curve's p times.
    for (int64_t j = 1; j < q; ++j)
        std::copy(curve_times(list, pf, 0), curve_times(list, pf, 0) + p, curve_times(list, pf, j));
    if (stairs) stairs_in_place(list, p, q, g.h);
    // A state-space call passes index 1 and 1; a transfer function passes its own index and 0.
    return finish_curves(ctx, nout, list, pf, q, styles, id, ss ? 1 : index, ss ? 1 : 0, subplot);
}

int lsim_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
              bool discrete, int64_t ns, const double* t, const double* u, const double* x0,
              int options_position, const PlotStyle* styles, SubplotRecord* subplot, double ts,
              double id, double index) {
    TimeOptions opt;
    // Reads the delay, the range and, for lsim only, tOnly; any failure is returned before
    // sampling.
    if (int st = ctl_response_opts(ctx, discrete, options_position, &opt.delay, nullptr, nullptr,
                                   discrete ? nullptr : &opt.t_only, opt.range))
        return st;
    return lsim_sample(ctx, nout, list, system, discrete, ns, t, u, x0, opt, styles, subplot, ts,
                       id, index);
}

int lsim_worker(EngineContext* ctx, bool discrete, int nin, int nout, SubplotRecord* subplot,
                const ListView& list_in, const PlotStyle* default_style) {
    int n = nin;
    if (int st = args_check(ctx, n, nullptr)) return st;
    ResponseTrailing trailing;
    if (int st = take_named_id(ctx, &n, &trailing.id)) return st;
    // Input k lies at position n - k.
    const bool ss = n > 5 && input_is_plain(ctx, n - 5) && input_is_plain(ctx, n - 6);
    const bool with_x0 = ss && n > 6 && input_is_plain(ctx, n - 7);
    // Expected input count: 7 or 6 for state space, 4 for num, den, u, t; the trailing options
    // must bring n exactly to it.
    int e = ss ? (with_x0 ? 7 : 6) : 4;
    if (n < e) return ST_BAD_ARGUMENT;
    if (int st = take_response_trailing(ctx, &n, &e, true, default_style, &trailing)) return st;
    if (e != n) return ST_BAD_ARGUMENT;

    // t, or the sampling period, comes right after u.
    const int u_input = ss ? 5 : 3;
    double ts = 1;
    RealValues t;
    if (discrete) {
        if (int st = read_sampling_period(ctx, n - (u_input + 1), &ts)) return st;
    } else {
        if (int st = get_real_values(ctx, n - (u_input + 1), &t)) return st;
        // A time that runs back, stands still or is not a number has no grid.
        for (int64_t k = 0; k < t.count; ++k)
            if (!std::isfinite(t.v[k]) || (k > 0 && t.v[k] < t.v[k - 1])) return ST_OUT_OF_RANGE;
        // Equal times are allowed between neighbours but not across the whole vector.
        if (t.count > 1 && t.v[t.count - 1] == t.v[0]) return ST_OUT_OF_RANGE;
    }

    RealMatrix num, den, a, b, c, d, um;
    RealValues uv, x0;
    int64_t ns = 0, systems = 0, curves = 0;
    if (ss) {
        if (int st = get_real_matrix(ctx, n - 1, &a)) return st;
        if (int st = get_real_matrix(ctx, n - 2, &b)) return st;
        if (int st = get_real_matrix(ctx, n - 3, &c)) return st;
        if (int st = get_real_matrix(ctx, n - 4, &d)) return st;
        if (int st = get_real_matrix(ctx, n - u_input, &um)) return st;
        if (with_x0)
            if (int st = get_real_values(ctx, n - 7, &x0)) return st;
        const int32_t nx = a.rows, nu = d.cols, ny = d.rows;
        ns = um.rows;
        int64_t ucols = um.cols;
        // A single row as long as t is read as one input column.
        if (!discrete && um.rows == 1 && um.cols == t.count) ns = um.cols, ucols = 1;
        // Zero states or zero outputs leave the dimension that depends on them unchecked.
        const bool fits = a.cols == nx && b.rows == nx && (b.cols == nu || nx == 0) &&
                          c.rows == ny && (c.cols == nx || ny == 0) && ucols == nu &&
                          (!with_x0 || x0.count == nx) && (discrete || t.count == ns);
        if (!fits) return ST_INCOMPATIBLE_SIZE;
        for (const RealMatrix* m : {&a, &b, &c, &d})
            if (!all_finite(m->re, m->count())) return ST_NON_FINITE_COEFFICIENT;
        systems = 1;
        curves = ny;
    } else {
        if (int st = get_real_matrix(ctx, n - 1, &num)) return st;
        if (int st = get_real_matrix(ctx, n - 2, &den)) return st;
        if (int st = get_real_values(ctx, n - u_input, &uv)) return st;
        ns = uv.count;
        if (!discrete && t.count != ns) return ST_INCOMPATIBLE_SIZE;
        const bool empty = num.count() == 0 || den.count() == 0;
        if (!empty) {
            // A single-row num or den is paired with every row of the other.
            if (num.rows != den.rows && num.rows != 1 && den.rows != 1) return ST_INCOMPATIBLE_SIZE;
            systems = std::max(num.rows, den.rows);
            // Returning values is limited to one system.
            if (nout >= 1 && systems > 1) return ST_BAD_SIZE;
            for (int64_t i = 0; i < systems; ++i) {
                const double* nr = num.row(num.rows > 1 ? i : 0);
                const double* dr = den.row(den.rows > 1 ? i : 0);
                if (int st = check_transfer_function(nr, num.cols, dr, den.cols, 1)) return st;
            }
        }
        curves = systems;
    }

    // One style per curve at the top of the free data stack; without a
    // subplot, a list lent from the upper half of the room below them.
    const int64_t style_bytes = (curves * int64_t(sizeof(PlotStyle)) + 7) / 8 * 8;
    void* area = nullptr;
    if (int st = stack_scratch(ctx, style_bytes, &area)) return st;
    auto* styles = static_cast<PlotStyle*>(area);
    for (int64_t j = 0; j < curves; ++j)
        styles[j] = trailing.styles.of(j);
    LentList lent;
    // May point subplot elsewhere; lent_from records where a lent list came from.
    lend_list(ctx, list_in, &subplot, area, style_bytes, &lent);
    const ListView& list = lent.list;
    const bool plotting = nout < 1;
    // The first write to an empty list starts it, and resets the scale limits when it is fresh.
    if (plotting && systems > 0 && *list.write_index == 0) {
        bool fresh = false;
        if (int st = list_begin_write(list, 0, &fresh)) return st;
        if (fresh) scale_reset_limits(subplot, false);
    }

    // Results pushed by the samplers are counted by the growth of this mark, three steps per
    // result.
    const int32_t mark = stack_mark(ctx);
    for (int64_t i = 0; i < systems; ++i) {
        LtiSystemDesc sys{};
        const double* u = nullptr;
        const double* x0v = nullptr;
        if (ss) {
            sys.kind = 1;
            sys.a = a.re, sys.b = b.re, sys.c = c.re, sys.d = d.re;
            sys.nx = a.rows, sys.nu = d.cols, sys.ny = d.rows;
            u = um.re;
            x0v = with_x0 ? x0.v : nullptr;
        } else {
            double* nr = num.row(num.rows > 1 ? i : 0);
            double* dr = den.row(den.rows > 1 ? i : 0);
            // Leading zero coefficients are skipped, so the degrees count from the first nonzero
            // one.
            const int32_t zn = leading_zeros(nr, num.cols), zd = leading_zeros(dr, den.cols);
            sys.kind = 0;
            sys.num = nr + zn;
            sys.den = dr + zd;
            sys.num_degree = num.cols - 1 - zn;
            sys.den_degree = den.cols - 1 - zd;
            u = uv.v;
        }
        // A transfer function takes the style of its row; state space takes one style per output,
        // starting at the first.
        int st =
            lsim_plot(ctx, nout, list, &sys, discrete, ns, t.v, u, x0v, trailing.options_position,
                      styles + (ss ? 0 : i), subplot, ts, trailing.id, 1);
        // An overflow in a lent list is reported as a data shortage of a quarter of lent_from.
        if (st == kPlotOverflow && lent.lent_from > 0) st = data_short_of(ctx, lent.lent_from / 4);
        if (st) return st;
    }
    const int pushed = (stack_mark(ctx) - mark) / 3;
    if (!plotting) {
        // Without systems, nout empty values are returned.
        if (systems == 0) {
            for (int k = 0; k < nout; ++k)
                if (int st = push_empty(ctx)) return st;
            return stack_drop_below(ctx, nout, n);
        }
        return stack_drop_below(ctx, pushed, n);
    }
    // A negative nout leaves a null result.
    if (nout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, n);
    }
    return stack_drop_below(ctx, 0, n);
}
