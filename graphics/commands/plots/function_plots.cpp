// fplot. The first call checks the inputs, settles the range and posts
// f(xmin); each later call takes f's result, keeps or rejects the sample and
// posts the next abscissa, until the range is done and the record written.
//
// The samples wait in the list's free tail, where the record will stand:
// the x values already in place, the y values K slots further on, moved
// down at the end. Nothing is written into the list proper before the end,
// so a failure, f's own errors included, leaves no record. A list whose
// cursor moved while f ran (f plotted, or opened a figure) ends the call
// with 400, since the samples may be gone.
#include "graphics/commands/plots/function_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

// The sampling state, a real row kept on the stack under the pending call.
enum StateSlot {
    S_ROOM,     // K, the samples the free tail holds
    S_COUNT,    // samples accepted
    S_XMAX,     //
    S_X,        // the abscissa f was asked for
    S_MIN_STEP, // range / 1000
    S_MAX_STEP, // range / 100
    S_STEP,     // the current step
    S_NIN,      // inputs of the first call
    S_NAMED,    // 1 when a named argument was among them
    S_INSTANCE, // the cursor the first call found: the list's instance,
    S_BASE,     // its base
    S_WRITE,    // and the write index
    kStateSize,
};

// Header, packed style and the sample count.
constexpr int32_t kFixedPart = kRecordHeader + dl::Polyline::fixed;
// A list that cannot take the fixed part and five samples is full.
constexpr int64_t kLeastRoom = kFixedPart + 10;
// Extra inputs follow f, the range, the style and the id.
constexpr int kFirstExtra = 4;

bool finite_pair(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// The subplot-start record is written with the record, on an empty list;
// the samples lie behind the room it takes.
int32_t start_room(int32_t write_index) {
    return write_index == 0 ? kSubplotMarkerSize : 0;
}

// The first sample's x within the list.
int64_t samples_at(const double* s) {
    const int32_t wi = int32_t(s[S_WRITE]);
    return int64_t(wi) + start_room(wi) + kFixedPart;
}

// The range: the subplot's x limits while they are explicit or fixed (the
// range asked for, without the margin the view adds), intersected with
// the one given; [-5, 5] when neither exists.
// The given range must have 2 finite elements (21): an infinite or NaN end
// would never be reached.
int sampling_range(EngineContext* ctx, int nin, const SubplotRecord* subplot, double* xmin,
                   double* xmax) {
    double lo = -5, hi = 5;
    bool visible = false;
    if ((subplot->limit_state[0] & ~kLimitPressBit) >= kLimitExplicit) {
        lo = subplot->limit_min[0];
        hi = subplot->limit_max[0];
        visible = finite_pair(lo, hi) && lo < hi;
        if (!visible) lo = -5, hi = 5;
    }
    *xmin = lo;
    *xmax = hi;
    if (nin < 2 || value_is_named_marker(ctx, nin - 2)) return 0;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, nin - 2, &nd, dims, &count, &re, &im)) return st;
    if (count == 0) return 0;
    if (count != 2 || !finite_pair(re[0], re[1])) return ST_BAD_SIZE;
    *xmin = visible ? std::max(lo, re[0]) : re[0];
    *xmax = visible ? std::min(hi, re[1]) : re[1];
    return 0;
}

// Payload units of the values at positions from..from+n-1.
int64_t units_of(EngineContext* ctx, int from, int n) {
    int64_t units = 0;
    for (int p = from; p < from + n; ++p)
        units += value_descriptor(ctx, p)->size;
    return units;
}

// Posts f(x) with x on top and the state under it, the inputs under both;
// the extra inputs follow x when no named argument was given.
int post_call(EngineContext* ctx, int nin, bool named) {
    const int r = !named && nin > kFirstExtra ? nin - kFirstExtra : 0;
    if (int st = stack_dup(ctx, 2, r)) return st;
    return call_function_value(ctx, nin - 1 + 2 + r, 1 + r, 1, true);
}

// Room on the stacks for the next x, the copies of the extra inputs and of
// f, and the state when `state` (the first call), before anything changes.
int check_post_room(EngineContext* ctx, int nin, bool named, bool state) {
    const int r = !named && nin > kFirstExtra ? nin - kFirstExtra : 0;
    const int depth = state ? 0 : 1; // of the last input
    const int64_t units =
        (state ? kStateSize : 0) + 1 + units_of(ctx, depth, r) + units_of(ctx, depth + nin - 1, 1);
    return stack_check_room(ctx, (state ? 3 : 2) + r, units);
}

int first_call(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
               ListPlace place) {
    if (int st = args_check(ctx, nin, "$f*")) return st;
    double xmin, xmax;
    if (int st = sampling_range(ctx, nin, subplot, &xmin, &xmax)) return st;
    if (xmin > xmax) return stack_drop_below(ctx, 0, nin);
    const int32_t wi = *list.write_index;
    const int32_t start = start_room(wi);
    if (!list_has_room(list, start + kLeastRoom)) return kPlotOverflow;
    const bool named = count_named_args(ctx, nin) > 0;
    if (int st = check_post_room(ctx, nin, named, true)) return st;

    const int32_t desc_mark = stack_mark(ctx);
    double* s = nullptr;
    int st = push_matrix(ctx, 1, kStateSize, &s, nullptr);
    if (st == 0) {
        const double range = xmax - xmin;
        s[S_ROOM] = double((int64_t(list.capacity) - wi - start - kFixedPart) / 2);
        s[S_COUNT] = 0;
        s[S_XMAX] = xmax;
        s[S_X] = xmin;
        s[S_MIN_STEP] = range / 1000;
        s[S_MAX_STEP] = s[S_STEP] = range / 100;
        s[S_NIN] = nin;
        s[S_NAMED] = named ? 1 : 0;
        s[S_INSTANCE] = place.instance;
        s[S_BASE] = place.base;
        s[S_WRITE] = wi;
        st = push_real(ctx, xmin);
    }
    if (st == 0) st = post_call(ctx, nin, named);
    // A refused post leaves the inputs as they came, so the call can run
    // again once the stacks have grown.
    if (st) stack_drop_to(ctx, desc_mark);
    return st;
}

// f's one result, popped: a real scalar (46 for another type, 105 for more
// elements).
int pop_result(EngineContext* ctx, int results, double* y) {
    if (results < 1) return ST_TOO_MANY_OUTPUTS;
    if (results > 1)
        if (int st = stack_drop_below(ctx, 1, results - 1)) return st;
    int32_t rows, cols;
    double *re, *im;
    if (int st = top_get_matrix(ctx, &rows, &cols, &re, &im)) return st;
    if (im != nullptr) return ST_WRONG_TYPE;
    if (int64_t(rows) * cols != 1) return ST_NON_SCALAR;
    *y = re[0];
    return 0;
}

// Ends the sampling: the state goes, the id and the style are read, and the
// record of the M samples is written where they lie.
int finish(EngineContext* ctx, const double* s, SubplotRecord* subplot, const ListView& list,
           const PlotStyle* default_style) {
    const int64_t k = int64_t(s[S_ROOM]), m = int64_t(s[S_COUNT]);
    const int64_t at = samples_at(s) - kFixedPart;
    int nin = int(s[S_NIN]);
    const bool named = s[S_NAMED] != 0;
    pop_top(ctx);
    if (!named && nin > kFirstExtra) {
        stack_drop_below(ctx, 0, nin - kFirstExtra);
        nin = kFirstExtra;
    }

    double id = -1;
    bool named_id = false;
    if (int st = take_named_id(ctx, &nin, &id, &named_id)) return st;
    if (!named_id && nin == kFirstExtra && !value_is_named_marker(ctx, 1)) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (int st = parse_style_argument(ctx, &nin)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    PlotStyle style;
    if (default_style)
        style = *default_style;
    else
        init_plot_style(&style);
    if (nin >= 3) {
        PlotStyle* read = nullptr;
        int32_t count = 0;
        if (int st = read_line_options(ctx, 0, &style, &read, &count)) return st;
        if (count > 0) style = read[0];
    }

    const int64_t payload = dl::Polyline::fixed + dl::rest_per<kOpPolyline> * m;
    bool fresh = false;
    if (int st = list_begin_write(list, kRecordHeader + payload, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    double* r = list.data + at;
    r[0] = kOpPolyline;
    r[1] = id;
    r[2] = 1;
    r[3] = double(payload);
    static_assert(dl::Polyline::style == 0); // where pack_plot_style writes
    std::fill(r + kRecordHeader, r + kRecordHeader + kLongStyleSize, 0.0);
    pack_plot_style(style, int32_t(at), list.data, false);
    r[kRecordHeader + dl::Polyline::count] = double(m);
    double* x = r + kFixedPart;
    std::memmove(x + m, x + k, size_t(m) * sizeof(double));
    *list.write_index = int32_t(at + kRecordHeader + payload);
    scale_extend(subplot, x, x + m, nullptr, m);
    if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    return stack_drop_below(ctx, 0, nin);
}

// f has returned y for the abscissa in the state: the sample is kept
// unless the line through the last two kept ones misses it by half a
// drawing unit or more while the step can still shrink.
int next_call(EngineContext* ctx, int results, SubplotRecord* subplot, const ListView& list,
              ListPlace place, const PlotStyle* default_style) {
    double y;
    if (int st = pop_result(ctx, results, &y)) return st;
    double* s = nullptr;
    int32_t rows, cols;
    double* im = nullptr;
    if (arg_get_matrix(ctx, 0, &rows, &cols, &s, &im) || im != nullptr || rows != 1 ||
        cols != kStateSize)
        return ST_WRONG_TYPE;
    const int64_t k = int64_t(s[S_ROOM]);
    const int64_t first = samples_at(s);
    if (list.data == nullptr || s[S_INSTANCE] != place.instance || s[S_BASE] != place.base ||
        s[S_WRITE] != *list.write_index || first + 2 * k > list.capacity)
        return ST_BAD_CONTEXT;
    double* xs = list.data + first;
    double* ys = xs + k;
    int64_t n = int64_t(s[S_COUNT]);
    const double x = s[S_X], xmax = s[S_XMAX];
    double step = s[S_STEP];

    double error = 0;
    bool rejected = false;
    if (n >= 2) {
        const double x0 = xs[n - 2], y0 = ys[n - 2], x1 = xs[n - 1], y1 = ys[n - 1];
        const double miss = std::fabs(y - (y1 + (y1 - y0) / (x1 - x0) * (x - x1)));
        double drawn = 0;
        transform_lengths(subplot, 1, nullptr, &miss, nullptr, &drawn);
        error = std::fabs(drawn);
        rejected = step > s[S_MIN_STEP] && error >= 0.5;
        if (rejected) step = std::max(step / 2, s[S_MIN_STEP]);
    }
    if (!rejected) {
        if (n >= k) return kPlotOverflow;
        xs[n] = x;
        ys[n] = y;
        s[S_COUNT] = double(++n);
        if (x >= xmax) return finish(ctx, s, subplot, list, default_style);
        if (n >= k) return kPlotOverflow;
        if (n >= 3 && step < s[S_MAX_STEP] && error < 0.2) step = std::min(2 * step, s[S_MAX_STEP]);
    }
    s[S_STEP] = step;

    // An abscissa that would not pass the last kept one (a step below the
    // spacing of the doubles there) becomes xmax, so every range ends; so
    // does one that rounding left a sliver short of it.
    const double last = xs[n - 1];
    double next = last + step;
    if (!(next > last) || next > xmax - s[S_MIN_STEP] * 1e-6) next = xmax;
    s[S_X] = next;
    const int nin = int(s[S_NIN]);
    const bool named = s[S_NAMED] != 0;
    if (int st = check_post_room(ctx, nin, named, false)) return st;
    if (int st = push_real(ctx, next)) return st;
    return post_call(ctx, nin, named);
}

} // namespace

int fplot_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 ListPlace place, const PlotStyle* default_style) {
    if (nin < 0) return next_call(ctx, ~nin, subplot, list, place, default_style);
    return first_call(ctx, nin, subplot, list, place);
}
