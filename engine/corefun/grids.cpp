// Grids and spaced rows: ndgrid, meshgrid, linspace and logspace.
//
// linspace computes its interior points in long double (80-bit extended
// precision on x86-64) and sets the last point to b exactly.
#include <algorithm>
#include <cmath>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/rearrange.h"

namespace {

// Element e of a grid takes element (e / stride) % extent of its input.
struct GridPlan {
    int64_t stride, extent;
};
int64_t grid_source(int64_t e, const void* user) {
    const auto* p = static_cast<const GridPlan*>(user);
    return (e / p->stride) % p->extent;
}

} // namespace

int core_grid(EngineContext* ctx, int nargin, int nargout, int selector) {
    const int nout = std::max(nargout, 1);
    if (nargin > kMaxDims || nout > kMaxDims) return ST_OUT_OF_RANGE;
    const bool mesh = selector == 1;
    // Coordinates: one per input, or the one input repeated for every output
    // (two for meshgrid).
    const int coords = nargin == 1 ? (mesh ? 2 : nout) : nargin;
    if (nargin > 1 && nout > coords) return ST_TOO_MANY_OUTPUTS;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int input[kMaxDims]; // coordinate -> input number (0 = the first argument)
    int32_t dims[kMaxDims];
    for (int c = 0; c < coords; ++c) {
        input[c] = nargin == 1 ? 0 : c;
        if (mesh && nargin == 2) input[c] = 1 - c; // y gives the rows, x the columns
        int64_t count;
        if (int st = arg_get_dims(ctx, nargin - 1 - input[c], nullptr, nullptr, &count))
            return as_overload(st);
        if (count > INT32_MAX) return ST_TOO_LARGE;
        dims[c] = int32_t(count);
    }
    const int nd = std::max(coords, 2);
    if (coords == 1) dims[1] = 1;
    int64_t total;
    if (int st = extents_product(dims, nd, INT32_MAX, &total)) return st;
    // Output i varies along coordinate i; meshgrid's first output X along
    // the columns. The outputs are pushed from the last, so the first ends
    // on top.
    const int outputs = mesh ? std::min(nout, 2) : nout;
    for (int i = outputs - 1; i >= 0; --i) {
        const int c = mesh ? 1 - i : i;
        const GridPlan plan{storage_stride(nd, dims, c), dims[c]};
        const int position = nargin - 1 - input[c] + (outputs - 1 - i);
        if (int st = rearrange_push(ctx, position, nd, dims, grid_source, &plan)) {
            stack_drop_below(ctx, 0, outputs - 1 - i);
            return st;
        }
    }
    return stack_drop_below(ctx, outputs, nargin);
}

// ---------------------------------------------------------------------------
// linspace(a, b, n) and logspace(a, b, n).

int core_linspace(EngineContext* ctx, int nargin, int selector) {
    if (int st = args_check(ctx, nargin, "cc[r")) return st;
    int32_t n = 50;
    if (nargin == 3) {
        if (int st = arg_get_int_scalar(ctx, 0, false, &n)) return st;
        n = std::max(n, 0);
    }
    double ar, ai, br, bi;
    if (int st = arg_get_complex_scalar(ctx, nargin - 1, &ar, &ai)) return st;
    if (int st = arg_get_complex_scalar(ctx, nargin - 2, &br, &bi)) return st;
    const bool complex = ai != 0 || bi != 0;
    const int32_t dims[2] = {1, n};
    int64_t total;
    if (int st = extents_product(dims, 2, INT32_MAX, &total)) return st;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, 1, n, &re, complex ? &im : nullptr)) return st;
    const long double steps = n - 1;
    for (int64_t i = 0; i < n; ++i) {
        if (i == 0) {
            re[i] = ar;
            if (im) im[i] = ai;
        } else if (i == n - 1) {
            re[i] = br;
            if (im) im[i] = bi;
        } else {
            re[i] = double(ar + (static_cast<long double>(br) - ar) * i / steps);
            if (im) im[i] = double(ai + i * (static_cast<long double>(bi) - ai) / steps);
        }
    }
    if (selector == 1) {
        const double ln10 = std::log(10.0);
        for (int64_t i = 0; i < n; ++i) {
            if (im == nullptr) {
                re[i] = std::pow(10.0, re[i]);
                continue;
            }
            const double m = std::pow(10.0, re[i]), t = im[i] * ln10;
            re[i] = m * std::cos(t);
            im[i] = m * std::sin(t);
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}
