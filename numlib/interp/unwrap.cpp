// unwrap: along one dimension, every step larger than the tolerance is
// brought back by a multiple of 2*pi, in the real part of p's own buffer.
#include <cmath>

#include "numlib/interp/interp.h"
#include "numlib/interp/interp_args.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tolerance at a position: [] keeps pi; smaller values are raised to pi.
int read_tolerance(EngineContext* ctx, int position, double* tol) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = arg_get_dims(ctx, position, &nd, dims, &count)) return st;
    if (count == 0) return 0;
    double im = 0;
    if (int st = interp_read_scalar(ctx, position, tol, &im)) return st;
    if (im != 0) return ST_WRONG_TYPE;
    if (*tol < kPi) *tol = kPi;
    return 0;
}

void unwrap_run(double* p, int64_t length, int64_t stride, double tol) {
    for (int64_t j = 1; j < length; ++j) {
        double& cur = p[j * stride];
        const double prev = p[(j - 1) * stride];
        if (std::fabs(cur - prev) > tol)
            cur += 2 * kPi * std::floor((prev - cur) / (2 * kPi) + 0.5);
    }
}

} // namespace

int builtin_unwrap(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int dim = -1;
    if (nargin == 3) {
        int32_t d = 0;
        if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
        if (d < 1) return ST_BAD_DIMENSION;
        dim = d - 1;
    }
    double tol = kPi;
    if (nargin >= 2) {
        if (int st = read_tolerance(ctx, nargin - 2, &tol)) return st;
    }
    InterpArray p;
    if (int st = interp_get_array(ctx, nargin - 1, &p)) return st;
    if (nargin > 1) stack_drop_below(ctx, 0, nargin - 1);
    interp_get_array(ctx, 0, &p);
    if (dim < 0) {
        dim = 0;
        while (dim < p.nd && p.dims[dim] == 1)
            ++dim;
        if (dim == p.nd) dim = 0;
    }
    if (dim >= p.nd || p.count == 0) return 0;
    // Storage runs along the columns, then the rows, then the pages.
    auto extent = [&](int k) { return int64_t(p.dims[k]); };
    int64_t stride = 1;
    if (dim == 0) stride = extent(1);
    for (int k = 2; k <= dim; ++k)
        stride *= k == 2 ? extent(0) * extent(1) : extent(k - 1);
    const int64_t length = extent(dim), block = length * stride;
    for (int64_t b = 0; b < p.count; b += block) {
        for (int64_t inner = 0; inner < stride; ++inner)
            unwrap_run(p.re + b + inner, length, stride, tol);
    }
    return 0;
}
