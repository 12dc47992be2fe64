// Step, impulse and initial-state responses, and hstep. A continuous system
// runs as a balanced state space held at the plot step and checked against
// its dual (numlib/lti/step_response.h); a discrete one through its own
// recursion. The curves are built in
// place at the write index and the scratch (held state, discretised
// matrices, polynomial products) lies at the end of the list's capacity;
// one room check covers both before anything is written. Every count that
// a view or a sampling period decides is bounded before it becomes an
// integer, so a pan or a zoom never runs away.
#include "graphics/commands/lti/time_responses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"
#include "numlib/lti/lti_convert.h"
#include "numlib/lti/lti_eval.h"
#include "numlib/lti/step_response.h"

namespace {

// Offset from a curve record's start to its times: the record header plus the polyline's fixed
// fields. The p times follow, then the p values, so record j begins at the write index plus j
// record sizes.
constexpr int64_t kCurveHead = kRecordHeader + dl::Polyline::fixed; // up to the times
// A continuous curve takes this many steps, which gives 201 samples.
constexpr int64_t kContinuousSteps = 200;
// Bounds hstep's fine step indices, both the last one and the clamped first one, before they
// become integers.
constexpr double kMaxFineSteps = 100000; // hstep
constexpr double kDefaultSpan = 10;

// A line style of 0 or a space draws no line, so a discrete curve is then drawn as markers.
bool no_line(const PlotStyle& s) {
    return s.line_style == 0 || s.line_style == ' ';
}

// A span of 0 (every pole at the origin) or worse gives no range at all.
double usable_span(double span) {
    // NaN fails the comparison, so NaN, infinite, zero and negative spans all fall back to the
    // default of 10.
    return span > 0 && std::isfinite(span) ? span : kDefaultSpan;
}

// The default final time of the system (scratch at the write index).
int default_span(const ListView& list, const LtiSystemDesc& s, bool discrete, double ts,
                 double* t1) {
    // Nothing has been written yet, so the span estimator borrows the room at the write index. The
    // records written later overwrite it.
    const bool ss = s.kind == 1;
    const int64_t need = ss ? lti_ss_scratch(s.nx) : lti_tf_scratch(s.den_degree);
    // On overflow t1 is left unchanged and the caller returns the status.
    if (!list_has_room(list, need)) return kPlotOverflow;
    double* w = list.data + *list.write_index;
    double span;
    if (ss)
        span = discrete ? lti_time_span_dss(s.a, s.nx, ts, w) : lti_time_span_ss(s.a, s.nx, w);
    else
        span = discrete ? lti_time_span_dtf(s.den, s.den_degree, ts, w)
                        : lti_time_span_tf(s.den, s.den_degree, w);
    *t1 = usable_span(span);
    return 0;
}

// The discrete curve's shape: samples k0 ... n_last (k0 < 0 only for
// markers), prefix points before them, stairs doubling; `points` is the
// exact count the room check and the writer share.
struct DiscreteShape {
    int64_t n_last = 0;
    int64_t k0 = 0;
    int64_t prefix = 0;
    bool stairs = false;
    bool markers = false;
    int64_t points = 0;
};

int discrete_shape(double t0, double t1, double ts, const PlotStyle& style, DiscreteShape* out) {
    DiscreteShape s;
    // Example: t1 = 3 and ts = 1 give last = 3. The negated test also rejects NaN, because NaN
    // fails every comparison.
    const double last = std::ceil(t1 / ts);
    if (!(last <= kMaxSamples)) return ST_TOO_LARGE;
    // A view panned left of 0 still has the sample at 0.
    if (last > 0 && !double_to_i64(last, &s.n_last)) return ST_TOO_LARGE;
    s.stairs = (style.flags & kStyleStairs) != 0;
    // Stairs take precedence. Otherwise a curve without a line, or one with stems, is drawn as
    // bare samples.
    s.markers = !s.stairs && (no_line(style) || (style.flags & kStyleStems) != 0);
    if (s.stairs) {
        // Example for stairs: t0 = 0, t1 = 3, ts = 1 give n_last = 3, prefix 2 and points 2 + 6 +
        // 1 = 9. Each sample after the first becomes two points.
        s.prefix = t0 <= 0 ? 2 : 0;
        s.points = s.prefix + 2 * s.n_last + 1;
    } else if (s.markers) {
        if (t0 <= 0) {
            // Markers left of 0 start at a whole sample. For example, t0 = -2.5 with ts = 1 gives
            // k0 = -3, and with n_last = 3 that makes 7 points. A t0 above 0 keeps k0 = 0.
            const double first = std::floor(t0 / ts);
            if (!(first >= -kMaxSamples)) return ST_TOO_LARGE;
            if (!double_to_i64(first, &s.k0)) return ST_TOO_LARGE;
        }
        // k0 is negative, so the span n_last - k0 can exceed either bound alone. It is checked
        // again here.
        if (s.n_last - s.k0 > int64_t(kMaxSamples)) return ST_TOO_LARGE;
        s.points = s.n_last - s.k0 + 1;
    } else {
        // For a line, one prefix point sits at t0 when the view starts at or before 0, and a
        // second sits at -ts when t0 lies more than one period left of 0. Both points hold the
        // offset.
        s.prefix = (t0 <= 0 ? 1 : 0) + (t0 < -ts ? 1 : 0);
        s.points = s.prefix + s.n_last + 1;
    }
    *out = s;
    return 0;
}

// The samples 0 ... n_last of one output of a discrete state space: u is
// 1 throughout (step) or at sample 0 only (impulse). x and xn hold nx
// doubles each.
void ss_discrete_samples(const LtiSystemDesc& s, int64_t j, bool impulse, int64_t n_last,
                         double* out, double* x, double* xn) {
    // Only column 0 of B and D is used (stride nu), so a system with several inputs responds to
    // its first input. The state starts at zero.
    const int64_t n = s.nx;
    std::fill(x, x + n, 0.0);
    const double* c = s.c + j * n;
    const double dj = s.d ? s.d[j * s.nu] : 0;
    for (int64_t k = 0; k <= n_last; ++k) {
        const double u = impulse && k > 0 ? 0 : 1;
        double y = u * dj;
        for (int64_t i = 0; i < n; ++i)
            y += c[i] * x[i];
        // The output uses the state before the update: y(k) = C x(k) + D u(k), then x(k+1) = A
        // x(k) + B u(k).
        out[k] = y;
        for (int64_t r = 0; r < n; ++r) {
            double v = u * s.b[r * s.nu];
            for (int64_t i = 0; i < n; ++i)
                v += s.a[r * n + i] * x[i];
            xn[r] = v;
        }
        // Swapping the local pointers avoids copying the new state. Both buffers are scratch, so
        // it does not matter which one ends up holding the last state.
        std::swap(x, xn);
    }
}

int discrete_response(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* s,
                      const TimeOptions& opt, const PlotStyle* styles, SubplotRecord* subplot,
                      int kind, double ts, double id, double index, double t0, double t1) {
    const bool ss = s->kind == 1;
    // A transfer function yields one curve. A state space yields one curve for each output row.
    const int64_t q = ss ? s->ny : 1;
    DiscreteShape shape;
    if (int st = discrete_shape(t0, t1, ts, styles[0], &shape)) return st;
    const int64_t p = shape.points, n_last = shape.n_last;
    // Scratch holds two state vectors for a state space, or den_degree history values for the
    // recursion.
    const int64_t scratch = ss ? 2 * int64_t(s->nx) : s->den_degree;
    // One check covers the q records at the write index and the scratch at the end of capacity, so
    // the two never overlap.
    if (!list_has_room(list, q * curve_record_size(p) + scratch)) return kPlotOverflow;
    double* work = list.data + list.capacity - scratch;
    const bool impulse = kind == kImpulseResponse;

    for (int64_t j = 0; j < q; ++j) {
        double* t = curve_times(list, p, j);
        double* v = curve_values(list, p, j);
        // The samples go at the tail of the values. Prefix points, or marker values left of 0,
        // fill the slots in front of them without moving anything.
        double* samples = v + (p - n_last - 1);
        if (ss)
            ss_discrete_samples(*s, j, impulse, n_last, samples, work, work + s->nx);
        else
            tf_step_samples(s->num, s->num_degree, s->den, s->den_degree, impulse, 0, n_last,
                            samples, 1, work);
        for (int64_t k = 0; k <= n_last; ++k)
            samples[k] += opt.offset;
        if (shape.stairs) {
            // Each sample holds until the next sampling time; the samples
            // move forward over the room they leave.
            const int64_t b = shape.prefix;
            // Prefix points at t0 and at 0 hold the offset, so the curve jumps vertically at 0 to
            // the first sample.
            if (b) t[0] = t0, t[1] = 0, v[0] = v[1] = opt.offset;
            v[b] = samples[0];
            t[b] = 0;
            // The loop must run forward. The writes for step k land at or before the slot of
            // samples[k], and cur and prev are read into locals first, so no sample is overwritten
            // before it is read.
            for (int64_t k = 1; k <= n_last; ++k) {
                const double prev = samples[k - 1], cur = samples[k];
                v[b + 2 * k - 1] = prev;
                v[b + 2 * k] = cur;
                t[b + 2 * k - 1] = t[b + 2 * k] = double(k) * ts;
            }
        } else if (shape.markers) {
            for (int64_t k = shape.k0; k <= n_last; ++k)
                t[k - shape.k0] = double(k) * ts;
            // Marker positions before sample 0 (k < 0) show the offset alone.
            std::fill(v, samples, opt.offset);
        } else {
            if (shape.prefix >= 1) t[0] = t0, v[0] = opt.offset;
            if (shape.prefix == 2) t[1] = -ts, v[1] = opt.offset;
            for (int64_t k = 0; k <= n_last; ++k)
                t[shape.prefix + k] = double(k) * ts;
        }
    }
    // Index step 0: every output's curve gets the same index.
    return finish_curves(ctx, nout, list, p, q, styles, id, index, 0, subplot);
}

// Continuous systems: the 201 samples k0 ... k0 + 200 at the step h of
// the discretised system, after two prefix points when the range starts
// at or before the delayed input.
int continuous_response(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* s,
                        const TimeOptions& opt, const PlotStyle* styles, SubplotRecord* subplot,
                        int kind, double id, double index, double t0, double t1) {
    // The range is shifted by the delay, so sample time 0 is the moment the delayed input arrives.
    const double t0d = t0 - opt.delay, t1d = t1 - opt.delay;
    double h = (t1d - t0d) / double(kContinuousSteps);
    if (!(h > 0) || !std::isfinite(h)) return ST_TOO_LARGE;
    // When the range starts at least one step after the delayed input, h is recomputed so that
    // sample k0 falls exactly on t0d. Example: t0d = 5 and t1d = 15 give h = 0.05, first = 100 and
    // k0 = 100, so the samples cover 5 to 15. A smaller or negative first keeps k0 = 0.
    const double first = t0d / h;
    if (!(first <= kMaxSamples)) return ST_TOO_LARGE;
    int64_t k0 = 0;
    if (first >= 1) {
        double_to_i64(first, &k0);
        h = t0d / double(k0);
    }
    // The prefix holds two points at the offset, at t0 and at the delay, when the view starts at
    // or before the delayed input.
    const int64_t prefix = t0d <= 0 ? 2 : 0;
    const int64_t p = prefix + kContinuousSteps + 1;
    const bool ss = s->kind == 1;
    const int64_t q = ss ? s->ny : 1;
    const bool impulse = kind == kImpulseResponse;

    // Scratch: the model as a state space, which an impulse turns into the
    // step of (A, B, C A, C B), then what the response needs.
    const int64_t n = ss ? s->nx : s->den_degree;
    // A transfer function's denominator is checked for rounding over the horizon t1d before any
    // work. If the bound exceeds the trusted level, the call returns accuracy lost.
    if (!ss && tf_rounding_bound(s->den, n, t1d) > kCoefficientTrust) return ST_ACCURACY_LOST;
    // Layout in this order: A (n*n), B (n), the impulse-adjusted C (q*n), the given C (q*n), D
    // (q), and then the forced-response work area.
    const int64_t scratch = n * n + n + 2 * q * n + q + ss_forced_scratch(n, q, Hold::zero);
    if (!list_has_room(list, q * curve_record_size(p) + scratch)) return kPlotOverflow;
    double* a = list.data + list.capacity - scratch;
    double* b = a + n * n;
    double* c = b + n;
    double* given_c = c + q * n;
    double* d = given_c + q * n;
    double* work = d + q;
    if (ss) {
        std::copy(s->a, s->a + n * n, a);
        for (int64_t r = 0; r < n; ++r)
            b[r] = s->b[r * s->nu];
        std::copy(s->c, s->c + q * n, given_c);
        for (int64_t j = 0; j < q; ++j)
            d[j] = s->d ? s->d[j * s->nu] : 0;
    } else {
        // A transfer function becomes a one-input, one-output state space, written straight into
        // the scratch matrices.
        tf_to_ss(s->den, n, s->num, s->num_degree, 1, a, b, given_c, d);
    }
    for (int64_t j = 0; j < q; ++j) {
        const double* cj = given_c + j * n;
        for (int64_t i = 0; i < n; ++i) {
            double v = cj[i];
            // The step response of (A, B, C A, C B) is C (e^{At} - I) B + C B = C e^{At} B, which
            // is the impulse response. The given D contributes no term to it.
            if (impulse) {
                v = 0;
                for (int64_t r = 0; r < n; ++r)
                    v += cj[r] * a[r * n + i];
            }
            c[j * n + i] = v;
        }
        if (impulse) {
            double v = 0;
            for (int64_t r = 0; r < n; ++r)
                v += cj[r] * b[r];
            d[j] = v;
        }
    }
    // The response writes output j into record j's values after the prefix: its stride is one
    // whole record.
    if (int st = response_status(ss_forced_response(
            a, b, c, d, n, q, h, Hold::zero, nullptr, 0, k0, k0 + kContinuousSteps,
            curve_values(list, p, 0) + prefix, curve_record_size(p), work)))
        return st;

    for (int64_t j = 0; j < q; ++j) {
        double* t = curve_times(list, p, j);
        double* v = curve_values(list, p, j);
        if (prefix) {
            t[0] = t0d + opt.delay, t[1] = opt.delay;
            v[0] = v[1] = opt.offset;
        }
        for (int64_t k = 0; k <= kContinuousSteps; ++k) {
            // Times are rebuilt from k0 and the possibly adjusted h, then shifted back by the
            // delay. The offset is added in place to what the solver wrote.
            t[prefix + k] = double(k0 + k) * h + opt.delay;
            v[prefix + k] += opt.offset;
        }
    }
    return finish_curves(ctx, nout, list, p, q, styles, id, index, 0, subplot);
}

int push_columns(EngineContext* ctx, int64_t rows, int64_t cols, const ListView& list, bool times) {
    // The product is bounded in 64 bits before the counts become int32. A zero-column request is
    // counted as one column.
    if (rows * std::max<int64_t>(cols, 1) > INT32_MAX) return ST_DATA_OVERFLOW;
    double* re = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), int32_t(cols), &re, nullptr)) return st;
    for (int64_t c = 0; c < cols; ++c) {
        // Times come from record 0 only. Values take column c from record c. The buffer is filled
        // row by row, at k * cols + c.
        const double* v = times ? curve_times(list, rows, c) : curve_values(list, rows, c);
        for (int64_t k = 0; k < rows; ++k)
            re[k * cols + c] = v[k];
    }
    return 0;
}

} // namespace

// --- Shared pieces --------------------------------------------------------

bool time_range(const SubplotRecord* subplot, const double range[2], double* t0, double* t1) {
    // An explicit range wins only when its end lies after its start.
    if (range[1] > range[0]) {
        *t0 = range[0];
        *t1 = range[1];
        return true;
    }
    // Otherwise the subplot's x limits are used, with the press bit masked off, if they are
    // explicit. Returning false leaves the caller to pick a default span from 0.
    if (subplot && (subplot->limit_state[0] & ~kLimitPressBit) >= kLimitExplicit) {
        scale_visible_x(subplot, t0, t1);
        return true;
    }
    return false;
}

bool sample_index(double x, bool up, int64_t* k) {
    // Rounds up or down, rejects magnitudes beyond kMaxSamples (and NaN), then converts.
    const double r = up ? std::ceil(x) : std::floor(x);
    if (!(std::fabs(r) <= kMaxSamples)) return false;
    return double_to_i64(r, k);
}

void lend_list(EngineContext* ctx, const ListView& list, SubplotRecord** subplot, void* scratch,
               int64_t bytes, LentList* out) {
    out->list = list;
    out->index = 0;
    out->lent_from = 0;
    // A figure with a list keeps its own list. Otherwise a list is lent out of the free data
    // stack.
    if (*subplot != nullptr && list.data != nullptr) return;
    int64_t free_bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &free_bytes, &start);
    // The lent list gets half of the bytes left after the reserve and the caller's scratch,
    // counted as 8-byte doubles. Its data ends just below the scratch.
    const int64_t half = (free_bytes - kDataReserve - bytes) / 16;
    const int32_t doubles = int32_t(std::clamp<int64_t>(half, 0, INT32_MAX));
    // lent_from records the free bytes, which the caller uses to report a shortage. The subplot is
    // cleared so that no limits are touched.
    out->lent_from = free_bytes;
    out->list = ListView{static_cast<double*>(scratch) - doubles, doubles, &out->index};
    *subplot = nullptr;
}

int stack_scratch(EngineContext* ctx, int64_t bytes, void** at) {
    int64_t free_bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &free_bytes, &start);
    if (free_bytes < kDataMinimum) return data_short_of(ctx, kDataReserve / 8);
    const int64_t usable = free_bytes - kDataReserve; // negative for 505 to 511
    // The size is rounded up to whole doubles, for example 13 bytes to 16. The block is placed at
    // the top of the free space.
    const int64_t rounded = (bytes + 7) / 8 * 8;
    if (usable < rounded) return kPlotOverflow;
    *at = static_cast<char*>(start) + free_bytes - rounded;
    return 0;
}

double* curve_times(const ListView& list, int64_t p, int64_t j) {
    return list.data + *list.write_index + j * curve_record_size(p) + kCurveHead;
}

double* curve_values(const ListView& list, int64_t p, int64_t j) {
    return curve_times(list, p, j) + p;
}

int finish_curves(EngineContext* ctx, int nout, const ListView& list, int64_t p, int64_t q,
                  const PlotStyle* styles, double id, double first_index, double index_step,
                  SubplotRecord* subplot) {
    // When values are requested, no record is written: the curves at the write index serve only as
    // the source of the returned matrices. Times are pushed first when there are two outputs.
    if (nout >= 1) {
        if (nout >= 2)
            if (int st = push_columns(ctx, p, 1, list, true)) return st;
        return push_columns(ctx, p, q, list, false);
    }
    for (int64_t j = 0; j < q; ++j) {
        const PlotStyle& style = styles[j];
        // Curve j gets index first_index + j * index_step and a payload of one record size less
        // the header.
        double* payload =
            begin_plot_record(list, kOpPolyline, id, first_index + double(j) * index_step,
                              int32_t(curve_record_size(p) - kRecordHeader), style, false);
        payload[dl::Polyline::count] = double(p);
        if (!subplot) continue;
        const double* times = payload + dl::Polyline::fixed;
        // Times and values, p of each, extend the subplot limits. Stem curves also go through
        // scale_include_zero.
        scale_extend(subplot, times, times + p, nullptr, p);
        if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    }
    return 0;
}

void stairs_in_place(const ListView& list, int64_t p, int64_t q, double h) {
    for (int64_t j = 0; j < q; ++j) {
        // The records are laid out for 2p points while the first p entries hold the original
        // points.
        double* t = curve_times(list, 2 * p, j);
        double* v = curve_values(list, 2 * p, j);
        // The loop runs backward because point k moves to 2k and 2k+1, at or after k, so lower
        // points are still unread when higher ones land. Example: times [0, 1] with step h become
        // [0, h, 1, 1 + h].
        for (int64_t k = p - 1; k >= 0; --k) {
            const double x = t[k], y = v[k];
            t[2 * k] = x;
            t[2 * k + 1] = x + h;
            v[2 * k] = v[2 * k + 1] = y;
        }
    }
}

int response_status(StepResult result) {
    switch (result) {
    case StepResult::ok:
        break;
    case StepResult::no_convergence:
        return ST_NO_CONVERGENCE;
    case StepResult::accuracy_lost:
        return ST_ACCURACY_LOST;
    }
    return 0;
}

void tf_step_samples(const double* num, int64_t m, const double* den, int64_t n, bool impulse,
                     int64_t kstart, int64_t kend, double* out, int64_t stride, double* hist) {
    // r is the relative degree. Numerator coefficient i first acts at sample i + r, so a strictly
    // proper system starts at 0.
    const int64_t r = n - m;
    const double a0 = den[0];
    std::fill(hist, hist + n, 0.0); // y(k - 1), y(k - 2), ...
    double sum = 0;
    for (int64_t k = 0; k <= kend; ++k) {
        const int64_t i = k - r;
        double s = 0;
        if (impulse) {
            if (i >= 0 && i <= m) s = num[i] / a0;
        } else {
            if (i >= 0 && i <= m) sum += num[i];
            // For a step, the accumulated numerator sum is the input seen through the numerator.
            // Example: num {1}, den {1, -0.5} gives 0, 1, 1.5, 1.75, ...
            s = sum / a0;
        }
        double y = s;
        for (int64_t j = 1; j <= n; ++j)
            y -= den[j] / a0 * hist[j - 1];
        if (n > 0) {
            // The history shifts by one, so hist[j - 1] holds y(k - j) at the next sample.
            std::memmove(hist + 1, hist, size_t(n - 1) * sizeof(double));
            hist[0] = y;
        }
        // The recursion always starts at 0 to build its history. Only samples from kstart through
        // kend are stored, at the given stride.
        if (k >= kstart) out[(k - kstart) * stride] = y;
    }
}

// --- Step and impulse -----------------------------------------------------

int time_response_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                         bool discrete, const TimeOptions& opt, const PlotStyle* styles,
                         SubplotRecord* subplot, int kind, double ts, double id, double index) {
    // Without styles, every curve uses the one initialised style.
    PlotStyle fallback;
    if (!styles) {
        init_plot_style(&fallback);
        styles = &fallback;
    }
    double t0 = 0, t1 = 0;
    // Without a range, the time span starts at 0 and ends at the system's default span.
    if (!time_range(subplot, opt.range, &t0, &t1))
        if (int st = default_span(list, *system, discrete, ts, &t1)) return st;
    if (discrete)
        return discrete_response(ctx, nout, list, system, opt, styles, subplot, kind, ts, id, index,
                                 t0, t1);
    return continuous_response(ctx, nout, list, system, opt, styles, subplot, kind, id, index, t0,
                               t1);
}

int time_response_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                       bool discrete, int options_position, const PlotStyle* styles,
                       SubplotRecord* subplot, int kind, double ts, double id, double index) {
    TimeOptions opt;
    if (int st = ctl_response_opts(ctx, discrete, options_position, &opt.delay, &opt.offset,
                                   nullptr, nullptr, opt.range))
        return st;
    // A discrete response ignores any delay.
    if (discrete) opt.delay = 0; // the reader has warned
    return time_response_sample(ctx, nout, list, system, discrete, opt, styles, subplot, kind, ts,
                                id, index);
}

OZM_RESPONSE_SAMPLER(step_response_callback) {
    (void)freq, (void)freq_count;
    return time_response_plot(ctx, nout, list, system, discrete, options_position, styles, subplot,
                              kStepResponse, ts, id, double(index));
}

OZM_RESPONSE_SAMPLER(impulse_response_callback) {
    (void)freq, (void)freq_count;
    return time_response_plot(ctx, nout, list, system, discrete, options_position, styles, subplot,
                              kImpulseResponse, ts, id, double(index));
}

// --- initial and dinitial -------------------------------------------------

int initial_response_worker(EngineContext* ctx, bool discrete, int nin, int nout,
                            SubplotRecord* subplot, const ListView& list,
                            const PlotStyle* default_style) {
    // With no output requested, a figure with a list is required.
    const bool plotting = nout < 1;
    // Values need no figure: their list is lent from the data stack below.
    if (plotting && (subplot == nullptr || list.data == nullptr)) return ST_BAD_CONTEXT;
    int n = nin;
    if (int st = args_check(ctx, n, nullptr)) return st;
    ResponseTrailing trailing;
    if (int st = take_named_id(ctx, &n, &trailing.id)) return st;
    // Inputs count from 1 at the bottom: input k lies at position n - k.
    const int f = discrete ? 1 : 0;
    // The long form is chosen when there are enough inputs and input 4 + f is plain. It reads A,
    // B, C, D; the short form reads A and C. Then come the sampling period (discrete only) and x0.
    const bool long_form = n >= 5 + f && input_is_plain(ctx, n - (4 + f));
    int e = long_form ? 5 + f : 3 + f;
    if (n < e) return ST_BAD_ARGUMENT;
    if (int st = take_response_trailing(ctx, &n, &e, true, default_style, &trailing)) return st;
    if (e != n) return ST_BAD_ARGUMENT;

    RealMatrix a, b, c, d, x0;
    if (int st = get_real_matrix(ctx, n - 1, &a)) return st;
    if (long_form) {
        if (int st = get_real_matrix(ctx, n - 2, &b)) return st;
        if (int st = get_real_matrix(ctx, n - 3, &c)) return st;
        if (int st = get_real_matrix(ctx, n - 4, &d)) return st;
    } else {
        if (int st = get_real_matrix(ctx, n - 2, &c)) return st;
    }
    const int x0_input = long_form ? 5 + f : 3 + f;
    if (int st = get_real_matrix(ctx, n - x0_input, &x0)) return st;
    double ts = 1;
    if (discrete)
        if (int st = read_sampling_period(ctx, n - (x0_input - 1), &ts)) return st;
    if (x0.cols > 1) return ST_NON_COLUMN_VECTOR;
    const int32_t nx = x0.rows;
    if (a.rows != nx || a.cols != nx || (c.cols != nx && c.count() > 0))
        return ST_INCOMPATIBLE_SIZE;
    int32_t ny = c.rows;
    if (long_form) {
        // C may be left empty only when it has nothing to read.
        const bool c_fits = c.rows == d.rows || (c.count() == 0 && nx == 0);
        const bool b_fits = (b.rows == nx && b.cols == d.cols) || b.count() == 0;
        if (!c_fits || !b_fits) return ST_INCOMPATIBLE_SIZE;
        ny = d.rows;
    } else if (c.cols != nx) {
        return ST_INCOMPATIBLE_SIZE;
    }

    if (plotting) {
        bool fresh = false;
        if (*list.write_index == 0) {
            if (int st = list_begin_write(list, 0, &fresh)) return st;
            if (fresh) scale_reset_limits(subplot, false);
        }
        // A, C and x0 after the sizes (and the sampling period).
        const int32_t fixed = discrete ? dl::InitialSampled::fixed : dl::Initial::fixed;
        // The record stores A, C and x0 so that the model travels with the plot. Its payload size
        // is the fixed fields plus nx*nx + ny*nx + nx doubles.
        const int64_t size = fixed + int64_t(nx) * nx + int64_t(ny) * nx + nx;
        if (!list_has_room(list, kRecordHeader + size)) return kPlotOverflow;
        double* r = list.data + *list.write_index;
        r[0] = discrete ? kOpDinitial : kOpInitial;
        r[1] = trailing.id;
        // The header holds the opcode, the id, 1, and the payload size.
        r[2] = 1;
        r[3] = double(size);
        double* p = r + kRecordHeader;
        if (discrete) p[dl::InitialSampled::period] = ts;
        p[discrete ? dl::InitialSampled::states : dl::Initial::states] = nx;
        p[discrete ? dl::InitialSampled::outputs : dl::Initial::outputs] = ny;
        p = std::copy(a.re, a.re + a.count(), p + fixed);
        p = std::copy(c.re, c.re + int64_t(ny) * nx, p);
        std::copy(x0.re, x0.re + nx, p);
        *list.write_index += int32_t(kRecordHeader + size);
    }

    // Styles, and for dinitial A x0 and C x0, on the free data stack.
    const int64_t style_bytes = (int64_t(ny) * int64_t(sizeof(PlotStyle)) + 7) / 8 * 8;
    const int64_t vector_bytes = discrete ? 8 * (int64_t(nx) + ny) : 0;
    void* area = nullptr;
    if (int st = stack_scratch(ctx, style_bytes + vector_bytes, &area)) return st;
    auto* styles = static_cast<PlotStyle*>(area);
    for (int32_t j = 0; j < ny; ++j)
        styles[j] = trailing.styles.of(j);
    LentList lent;
    // A lent list ends just below this scratch area, so the two cannot overlap.
    lend_list(ctx, list, &subplot, area, style_bytes + vector_bytes, &lent);

    // The free motion from x0 is the impulse response of (A, x0, C), or in
    // discrete time of (A, A x0, C, C x0).
    LtiSystemDesc sys{};
    sys.kind = 1;
    sys.a = a.re;
    sys.c = c.re;
    sys.nx = nx;
    // With one input, x0 serves as B's single column. D is null, so it counts as zero.
    sys.nu = 1;
    sys.ny = ny;
    sys.b = x0.re;
    // A discrete impulse of (A, A x0, C, C x0) gives y(0) = C x0 and y(k) = C A^{k-1} A x0 = C A^k
    // x0, which is the free motion from x0.
    if (discrete) {
        double* ax0 = reinterpret_cast<double*>(static_cast<char*>(area) + style_bytes);
        double* cx0 = ax0 + nx;
        for (int64_t r = 0; r < nx; ++r) {
            double v = 0;
            for (int64_t i = 0; i < nx; ++i)
                v += a.re[r * nx + i] * x0.re[i];
            ax0[r] = v;
        }
        for (int64_t j = 0; j < ny; ++j) {
            double v = 0;
            for (int64_t i = 0; i < nx; ++i)
                v += c.re[j * nx + i] * x0.re[i];
            cx0[j] = v;
        }
        sys.b = ax0;
        sys.d = cx0;
    }
    const int32_t mark = stack_mark(ctx);
    int st = time_response_plot(ctx, nout, lent.list, &sys, discrete, trailing.options_position,
                                styles, subplot, kImpulseResponse, ts, trailing.id, 1);
    // An overflow in a lent list is reported as a data shortage based on the free bytes at lending
    // time.
    if (st == kPlotOverflow && lent.lent_from > 0) st = data_short_of(ctx, lent.lent_from / 4);
    if (st) return st;
    const int pushed = (stack_mark(ctx) - mark) / 3;
    // Results: the pushed values when values were requested, a null value when nout is negative,
    // and otherwise nothing. In each case the n inputs are dropped.
    if (!plotting) return stack_drop_below(ctx, pushed, n);
    if (nout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, n);
    }
    return stack_drop_below(ctx, 0, n);
}

// --- hstep ---------------------------------------------------------------

int hstep_plot(const ListView& list, const double* numd, int32_t md, const double* dend, int32_t nd,
               double ts, const double* numc, int32_t mc, const double* denc, int32_t nc,
               const PlotStyle& style, double id, double index, SubplotRecord* subplot) {
    double t0 = 0, t1 = 0;
    const double no_range[2] = {0, 0};
    // Without a view, the default span adds the controller's discrete span to the plant's
    // continuous span. Both estimates borrow the room at the write index.
    if (!time_range(subplot, no_range, &t0, &t1)) {
        const int64_t need = std::max(lti_tf_scratch(nd), lti_tf_scratch(nc));
        if (!list_has_room(list, need)) return kPlotOverflow;
        double* w = list.data + *list.write_index;
        t1 = usable_span(lti_time_span_dtf(dend, nd, ts, w) + lti_time_span_tf(denc, nc, w));
    }
    // v substeps per sampling period, about 200 over the range; an empty
    // range counts one period.
    double periods = std::ceil(t1 / ts) - std::floor(t0 / ts);
    if (!(periods >= 1)) periods = 1;
    const double v_real = std::max(6.0, std::floor(200 / periods));
    const double last = v_real * t1 / ts;
    // The fine index bound also rejects NaN. The first index is clamped to 0 through
    // kMaxFineSteps.
    if (!(std::fabs(last) <= kMaxFineSteps)) return ST_TOO_LARGE;
    double first = std::floor(v_real * t0 / ts);
    if (!(first > 0)) first = 0;
    first = std::min(first, kMaxFineSteps);
    int64_t v = 0, kstart = 0, kend = 0;
    double_to_i64(v_real, &v);
    double_to_i64(first, &kstart);
    double_to_i64(std::ceil(last), &kend);
    // kend never falls below kstart, so the curve has at least one point.
    kend = std::max(kend, kstart);

    // The controller's step response at its own samples, held for v fine
    // steps each, drives the plant's balanced state space: a product of
    // polynomials in z^v would put the plant's poles, clustered near z = 1
    // at the fine step, into coefficients that no longer hold them.
    const double h = ts / double(v);
    // The plant's denominator is checked for rounding over the whole fine horizon.
    if (tf_rounding_bound(denc, nc, double(kend) * h) > kCoefficientTrust) return ST_ACCURACY_LOST;
    // Controller samples 0 through kend / v cover every fine step. Example: kend = 200 and v = 20
    // give 11 samples.
    const int64_t slow = kend / v + 1;
    const int64_t n = nc;
    const int64_t scratch =
        slow + nd + (kend + 1) + n * n + 2 * n + 1 + ss_forced_scratch(n, 1, Hold::zero);
    const int64_t prefix = t0 <= 0 ? 2 : 0;
    const int64_t p = prefix + kend - kstart + 1;
    if (!list_has_room(list, curve_record_size(p) + scratch)) return kPlotOverflow;
    // Scratch layout: controller samples, recursion history (nd values), the held input (kend + 1
    // values), the plant's A, B, C, D, and then the work area.
    double* held = list.data + list.capacity - scratch;
    double* hist = held + slow;
    double* u = hist + nd;
    double* a = u + (kend + 1);
    double* b = a + n * n;
    double* c = b + n;
    double* d = c + n;
    double* work = d + 1;
    tf_step_samples(numd, md, dend, nd, false, 0, slow - 1, held, 1, hist);
    for (int64_t k = 0; k <= kend; ++k)
        u[k] = held[k / v];
    tf_to_ss(denc, n, numc, mc, 1, a, b, c, d);

    double* t = curve_times(list, p, 0);
    double* y = curve_values(list, p, 0);
    // A single output is written straight after the prefix. The stride is 0 because only one
    // output is written.
    if (int st = response_status(ss_forced_response(a, b, c, d, n, 1, h, Hold::zero, u, 0, kstart,
                                                    kend, y + prefix, 0, work)))
        return st;
    if (prefix) {
        // The prefix shows 0, not an offset, from t0 up to the step at 0.
        t[0] = t0, t[1] = 0;
        y[0] = y[1] = 0;
    }
    for (int64_t k = kstart; k <= kend; ++k)
        t[prefix + k - kstart] = double(k) * h;
    return finish_curves(nullptr, 0, list, p, 1, &style, id, index, 0, subplot);
}

int hstep_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 const PlotStyle* default_style) {
    int n = nin;
    if (int st = args_check(ctx, n, nullptr)) return st;
    ResponseTrailing trailing;
    if (int st = take_named_id(ctx, &n, &trailing.id)) return st;
    int e = 5;
    if (n < e) return ST_BAD_ARGUMENT;
    if (int st = take_response_trailing(ctx, &n, &e, false, default_style, &trailing)) return st;
    if (e != n) return ST_BAD_ARGUMENT;

    RealMatrix numd, dend, numc, denc;
    double ts = 1;
    if (int st = get_real_matrix(ctx, n - 5, &denc)) return st;
    if (int st = get_real_matrix(ctx, n - 4, &numc)) return st;
    if (int st = read_sampling_period(ctx, n - 3, &ts)) return st;
    if (int st = get_real_matrix(ctx, n - 2, &dend)) return st;
    if (int st = get_real_matrix(ctx, n - 1, &numd)) return st;
    // An empty row reads as no row.
    const int32_t rows_c = numc.count() == 0 || denc.count() == 0 ? 0 : denc.rows;
    const int32_t rows_d = numd.count() == 0 || dend.count() == 0 ? 0 : dend.rows;
    if ((rows_c && numc.rows != denc.rows) || (rows_d && numd.rows != dend.rows))
        return ST_INCOMPATIBLE_SIZE;
    // A single row pairs with every row of the other side. Two multi-row sides must have equal row
    // counts.
    if (rows_c > 1 && rows_d > 1 && rows_c != rows_d) return ST_INCOMPATIBLE_SIZE;
    if (rows_c == 0 || rows_d == 0) return stack_drop_below(ctx, 0, n);
    if (*list.write_index == 0) {
        bool fresh = false;
        if (int st = list_begin_write(list, 0, &fresh)) return st;
        if (fresh) scale_reset_limits(subplot, false);
    }

    double id = trailing.id;
    for (int32_t l = 0; l < std::max(rows_c, rows_d); ++l) {
        const int32_t ld = rows_d > 1 ? l : 0, lc = rows_c > 1 ? l : 0;
        // Leading zero coefficients are skipped. For example, the row [0 0 1 2] has 2 leading
        // zeros and degree 1.
        const int32_t znd = leading_zeros(numd.row(ld), numd.cols);
        const int32_t zdd = leading_zeros(dend.row(ld), dend.cols);
        const int32_t znc = leading_zeros(numc.row(lc), numc.cols);
        const int32_t zdc = leading_zeros(denc.row(lc), denc.cols);
        const int32_t md = numd.cols - 1 - znd, nd = dend.cols - 1 - zdd;
        const int32_t mc = numc.cols - 1 - znc, nc = denc.cols - 1 - zdc;
        // A controller or plant that is not proper has no causal response.
        if (md > nd || mc > nc) return ST_INCOMPATIBLE_SIZE;
        if (int st = hstep_plot(list, numd.row(ld) + znd, md, dend.row(ld) + zdd, nd, ts,
                                numc.row(lc) + znc, mc, denc.row(lc) + zdc, nc,
                                trailing.styles.of(l), id, double(l + 1), subplot))
            return st;
        // Each row's curve gets index l + 1. A non-negative id grows by one for each row, while a
        // negative id stays unchanged.
        if (id >= 0) id += 1;
    }
    return stack_drop_below(ctx, 0, n);
}
