// interp1: every series of y (the whole of a vector, else each column of
// each page) interpolated at its query points. The cubic slopes are
// computed per interval from the neighbouring data, so no scratch is needed.
#include <algorithm>
#include <cmath>

#include "numlib/interp/interp.h"
#include "numlib/interp/interp_args.h"
#include "numlib/interp/interval_search.h"

namespace {

// One part (real or imaginary) of one series over its coordinates; x null
// means the implicit coordinates 1..n.
struct Series {
    const double* x;
    const double* y;
    int64_t n;
    int64_t stride;
    double at(int64_t j) const { return y[j * stride]; }
    double coord(int64_t j) const { return x ? x[j] : double(j + 1); }
    double delta(int64_t j) const { return (at(j + 1) - at(j)) / (x ? x[j + 1] - x[j] : 1.0); }
};

// The slope at an inner point: the mean of the adjacent interval slopes;
// the monotone method flattens it at an extremum of the data.
double inner_slope(const Series& s, int64_t j, bool monotone) {
    const double before = s.delta(j - 1), after = s.delta(j);
    if (monotone && !(before * after > 0)) return 0;
    return (before + after) / 2;
}

// The slope at point j. The ends make the second derivative 0. The
// monotone method then keeps every slope between 0 and 3 times the slope of
// each adjacent interval, so that no interval overshoots its data.
double slope(const Series& s, int64_t j, bool monotone) {
    const int64_t last = s.n - 1;
    double v;
    if (s.n == 2)
        v = s.delta(0);
    else if (j == 0)
        v = (3 * s.delta(0) - inner_slope(s, 1, monotone)) / 2;
    else if (j == last)
        v = (3 * s.delta(last - 1) - inner_slope(s, last - 1, monotone)) / 2;
    else
        v = inner_slope(s, j, monotone);
    if (!monotone) return v;
    for (int64_t i = std::max<int64_t>(j - 1, 0); i <= std::min(j, last - 1); ++i) {
        const double d3 = 3 * s.delta(i);
        v = std::min(std::max(v, std::min(0.0, d3)), std::max(0.0, d3));
    }
    return v;
}

// The value in interval k at q.
double evaluate(const Series& s, int method, int64_t k, double q) {
    const double t = q - s.coord(k);
    const double h = s.coord(k + 1) - s.coord(k);
    switch (method) {
    case INTERP_NEAREST:
        return std::fabs(s.coord(k + 1) - q) < std::fabs(t) ? s.at(k + 1) : s.at(k);
    case INTERP_PREVIOUS:
        return s.at(k);
    case INTERP_NEXT:
        return q < s.coord(k + 1) ? s.at(k + 1) : s.at(k);
    case INTERP_LINEAR: {
        // A zero-width interval (a repeated coordinate) takes its upper point.
        if (h == 0) return s.at(k + 1);
        const double lambda = t / h;
        return (1 - lambda) * s.at(k) + lambda * s.at(k + 1);
    }
    default: {
        const bool monotone = method == INTERP_MONOTONE;
        const double delta = (s.at(k + 1) - s.at(k)) / h;
        const double a = slope(s, k, monotone) - delta;
        const double b = delta - slope(s, k + 1, monotone);
        return s.at(k) + t * (delta + a + t * ((b - 2 * a) / h + t * (a - b) / (h * h)));
    }
    }
}

struct Inputs {
    InterpArray x, y, xi;
    bool has_x = false;
};

int read_inputs(EngineContext* ctx, int first, int rest, Inputs* in) {
    if (int st = interp_get_array(ctx, first, &in->xi)) return st;
    if (int st = interp_get_array(ctx, first + 1, &in->y)) return st;
    in->has_x = rest == 3;
    return in->has_x ? interp_get_array(ctx, first + 2, &in->x) : 0;
}

bool is_vector(const InterpArray& a) {
    return a.nd == 2 && (a.dims[0] == 1 || a.dims[1] == 1 || a.count == 0);
}

// How the series and their queries lie: series s starts at
// (s / cols) * rows * cols + s % cols in y, and likewise in the result and
// in a per-series xi with their own row counts.
struct Layout {
    int64_t n = 0;      // points per series
    int64_t series = 1; // number of series
    int64_t cols = 1;   // stride along a series
    int64_t nq = 0;     // queries per series
    bool shared_q = true;
    int nd = 2;
    int32_t dims[kMaxDims];
};

int plan_layout(const Inputs& in, Layout* l) {
    const InterpArray &y = in.y, &xi = in.xi;
    const bool single =
        (!in.has_x || in.x.count == y.count) && y.nd == 2 && (y.dims[0] == 1 || y.dims[1] == 1);
    if (single) {
        if (!is_vector(xi)) return ST_BAD_DIMENSION;
        l->n = y.count;
        l->nq = xi.count;
        l->nd = 2;
        l->dims[0] = xi.dims[0];
        l->dims[1] = xi.dims[1];
        return 0;
    }
    l->n = y.dims[0];
    if (in.has_x && in.x.count != l->n) return ST_BAD_DIMENSION;
    l->cols = y.dims[1];
    l->series = 1;
    for (int k = 1; k < y.nd; ++k)
        l->series *= y.dims[k];
    l->nd = y.nd;
    std::copy(y.dims, y.dims + y.nd, l->dims);
    if (is_vector(xi)) {
        l->nq = xi.count;
    } else {
        if (xi.nd != y.nd || !std::equal(y.dims + 1, y.dims + y.nd, xi.dims + 1))
            return ST_BAD_DIMENSION;
        l->nq = xi.dims[0];
        l->shared_q = false;
    }
    if (l->nq > INT32_MAX) return ST_TOO_LARGE;
    l->dims[0] = int32_t(l->nq);
    return 0;
}

// x must not fall; the cubic methods need strictly rising coordinates, as
// a zero-width interval would give infinite slopes to its neighbours.
int check_coordinates(EngineContext* ctx, const Inputs& in, int64_t n, bool cubic) {
    if (!in.has_x) return 0;
    const double* x = in.x.re;
    for (int64_t k = 1; k < n; ++k) {
        if (x[k] < x[k - 1] || (cubic && x[k] == x[k - 1])) return interp_unsorted(ctx);
    }
    return 0;
}

} // namespace

int builtin_interp1(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    InterpOptions opt;
    if (int st = interp_read_options(ctx, nargin, 2, true, &opt)) return st;
    const int first = opt.count, rest = nargin - opt.count;
    if (rest > 3) return ST_TOO_MANY_INPUTS;
    for (int p = first; p < nargin; ++p) {
        if (int st = convert_to_float_class(ctx, p, false, nullptr)) return st;
    }
    Inputs in;
    if (int st = read_inputs(ctx, first, rest, &in)) return st;
    Layout l;
    if (int st = plan_layout(in, &l)) return st;
    const bool cubic = opt.method == INTERP_CUBIC || opt.method == INTERP_MONOTONE;
    if (int st = check_coordinates(ctx, in, l.n, cubic)) return st;

    const bool complex = in.y.im != nullptr || opt.ext_im != 0;
    double *rr = nullptr, *ri = nullptr;
    if (int st = push_ndarray(ctx, l.nd, l.dims, &rr, complex ? &ri : nullptr)) return st;
    read_inputs(ctx, first + 1, rest, &in);
    const double* x = in.has_x ? in.x.re : nullptr;
    for (int64_t s = 0; s < l.series; ++s) {
        const int64_t page = s / l.cols, col = s % l.cols;
        const int64_t y_at = page * l.n * l.cols + col;
        const int64_t r_at = page * l.nq * l.cols + col;
        const Series part_re{x, in.y.re + y_at, l.n, l.cols};
        const Series part_im{x, in.y.im ? in.y.im + y_at : nullptr, l.n, l.cols};
        for (int64_t i = 0; i < l.nq; ++i) {
            const double q = l.shared_q ? in.xi.re[i] : in.xi.re[r_at + i * l.cols];
            const int64_t k = interval_search(l.n, q, x);
            const int64_t at = r_at + i * l.cols;
            if (k < 0) {
                rr[at] = opt.ext_re;
                if (ri) ri[at] = opt.ext_im;
                continue;
            }
            rr[at] = evaluate(part_re, opt.method, k, q);
            if (ri) ri[at] = part_im.y ? evaluate(part_im, opt.method, k, q) : 0.0;
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}
