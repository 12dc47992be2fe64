// interpn: V on the grid of the coordinate vectors x1..xn, read at the
// points (y1(i), ..., yn(i)). Dimension 1 of V (rows) goes with x1,
// dimension 2 (columns) with x2; V is addressed in the engine's storage
// order, the column subscript fastest.
#include <algorithm>
#include <cmath>

#include "numlib/interp/interp.h"
#include "numlib/interp/interp_args.h"
#include "numlib/interp/interval_search.h"

namespace {

// Bounds the arrays of Grid and the inputs builtin_interpn accepts; linear interpolation visits
// 2^n corners, so at most 65536.
constexpr int kMaxGridDims = 16;

struct Grid {
    int n = 0;
    InterpArray x[kMaxGridDims];
    InterpArray v;
    InterpArray y[kMaxGridDims];
    int64_t stride[kMaxGridDims];
};

// Input i of the rest lies at position top + rest - 1 - i.
int read_grid(EngineContext* ctx, int top, int rest, Grid* g) {
    // With n = 2 and rest = 5 at top 0: x1 lies at 4, x2 at 3, V at 2, y1 at 1 and y2 at 0.
    auto at = [&](int i) { return top + rest - 1 - i; };
    for (int d = 0; d < g->n; ++d) {
        if (int st = interp_get_array(ctx, at(d), &g->x[d])) return st;
        if (int st = interp_get_array(ctx, at(g->n + 1 + d), &g->y[d])) return st;
    }
    return interp_get_array(ctx, at(g->n), &g->v);
}

int check_sizes(const Grid& g) {
    const InterpArray& v = g.v;
    if (v.nd > 2 && v.nd > g.n) return ST_BAD_DIMENSION;
    // With one dimension only total counts are compared, so V may be a row or a column.
    if (g.n == 1) return v.count == g.x[0].count ? 0 : ST_BAD_SIZE;
    for (int d = 0; d < g.n; ++d) {
        // Dimensions past V's own count as extent 1: with n = 3 and a 4-by-5 V, x3 must hold
        // exactly one point.
        const int64_t extent = d < v.nd ? v.dims[d] : 1;
        if (g.x[d].count != extent) return ST_BAD_SIZE;
    }
    return 0;
}

// Equal neighbours are allowed, and an array with fewer than two points passes.
bool monotonic(const InterpArray& x) {
    bool rises = false, falls = false;
    for (int64_t k = 1; k < x.count; ++k) {
        rises |= x.re[k] > x.re[k - 1];
        falls |= x.re[k] < x.re[k - 1];
    }
    return !(rises && falls);
}

int check_queries(const Grid& g) {
    const InterpArray& y1 = g.y[0];
    for (int d = 1; d < g.n; ++d) {
        const InterpArray& y = g.y[d];
        // Every query array must have y1's shape, which the result takes.
        if (y.nd != y1.nd || !std::equal(y1.dims, y1.dims + y1.nd, y.dims)) return ST_BAD_SIZE;
    }
    return 0;
}

// The step between neighbours of V along dimension d.
void set_strides(Grid* g) {
    const InterpArray& v = g->v;
    if (g->n == 1) {
        g->stride[0] = 1;
        return;
    }
    auto extent = [&](int k) { return k < v.nd ? int64_t(v.dims[k]) : 1; };
    // The column subscript runs fastest, then the rows, then the pages: a 3-by-4-by-2 V has
    // strides 4, 1 and 12 for dimensions 0, 1 and 2.
    g->stride[1] = 1;
    g->stride[0] = extent(1);
    int64_t s = extent(0) * extent(1);
    for (int d = 2; d < g->n; ++d) {
        g->stride[d] = s;
        s *= extent(d);
    }
}

// The value at point i, or false when the point lies outside the grid.
bool value_at(const Grid& g, int method, int64_t i, double* re, double* im) {
    int64_t k[kMaxGridDims];
    double lower[kMaxGridDims], upper[kMaxGridDims];
    int64_t base = 0;
    for (int d = 0; d < g.n; ++d) {
        const double q = g.y[d].re[i];
        const double* x = g.x[d].re;
        k[d] = interval_search(g.x[d].count, q, x);
        // A point outside the grid writes nothing, so the caller's extrapolation value stays.
        if (k[d] < 0) return false;
        const double lo = x[k[d]], hi = x[k[d] + 1];
        int64_t sub = k[d];
        switch (method) {
        case INTERP_NEAREST:
            // A tie goes to the lower index.
            sub += std::fabs(hi - q) < std::fabs(q - lo);
            break;
        case INTERP_NEXT:
            // Moves up once q has left lo toward hi, on rising and falling grids alike; q == lo
            // stays at k. Previous takes the default branch and keeps k.
            sub += hi >= lo ? q > lo : q < lo;
            break;
        case INTERP_LINEAR:
            // A zero-width cell takes its upper point.
            upper[d] = hi == lo ? 1.0 : (q - lo) / (hi - lo);
            lower[d] = hi == lo ? 0.0 : (hi - q) / (hi - lo);
            break;
        default:
            break;
        }
        base += sub * g.stride[d];
    }
    if (method != INTERP_LINEAR) {
        *re = g.v.re[base];
        *im = g.v.im ? g.v.im[base] : 0.0;
        return true;
    }
    double sr = 0, si = 0;
    // Bit d of c picks the upper or lower end along dimension d; with n = 2, c = 3 adds the value
    // at base + stride[0] + stride[1], weighted by upper[0] * upper[1].
    for (int64_t c = 0; c < (int64_t(1) << g.n); ++c) {
        double w = 1;
        int64_t at = base;
        for (int d = 0; d < g.n; ++d) {
            const bool up = (c >> d) & 1;
            w *= up ? upper[d] : lower[d];
            if (up) at += g.stride[d];
        }
        sr += w * g.v.re[at];
        if (g.v.im) si += w * g.v.im[at];
    }
    *re = sr;
    *im = si;
    return true;
}

} // namespace

int builtin_interpn(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    InterpOptions opt;
    if (int st = interp_read_options(ctx, nargin, 3, false, &opt)) return st;
    const int top = opt.count, rest = nargin - opt.count;
    Grid g;
    g.n = rest / 2;
    if (g.n > kMaxGridDims) return ST_BAD_DIMENSION;
    // rest must be 2n + 1: rest 4 gives n 2 and fails, while rest 5 passes.
    if (rest != 2 * g.n + 1) return ST_TOO_FEW_INPUTS;
    for (int p = top; p < nargin; ++p) {
        if (int st = convert_to_float_class(ctx, p, false, nullptr)) return st;
    }
    if (int st = read_grid(ctx, top, rest, &g)) return st;
    if (int st = check_sizes(g)) return st;
    for (int d = 0; d < g.n; ++d) {
        if (!monotonic(g.x[d])) return interp_unsorted(ctx);
    }
    if (int st = check_queries(g)) return st;

    // The result is complex when V is, or when the extrapolation value has an imaginary part.
    const bool complex = g.v.im != nullptr || opt.ext_im != 0;
    double *rr = nullptr, *ri = nullptr;
    if (int st = push_ndarray(ctx, g.y[0].nd, g.y[0].dims, &rr, complex ? &ri : nullptr)) return st;
    // Pushing the result moved every input one position deeper, so the arrays are read again from
    // top + 1.
    read_grid(ctx, top + 1, rest, &g);
    set_strides(&g);
    for (int64_t i = 0; i < g.y[0].count; ++i) {
        double re = opt.ext_re, im = opt.ext_im;
        value_at(g, opt.method, i, &re, &im);
        rr[i] = re;
        if (ri) ri[i] = im;
    }
    return stack_drop_below(ctx, 1, nargin);
}
