// polyval: Horner's rule over every element of x, in x's own storage.
#include <algorithm>

#include "numlib/linalg/linalg_util.h"
#include "numlib/poly/poly.h"

// x (argument 0) is evaluated in place and p (argument 1) holds the coefficients, highest power
// first. Each x is folded through p by Horner's rule: for p = [1 2 3] and x = 2, v goes 0 → 1 →
// 1·2+2 = 4 → 4·2+3 = 11.
int builtin_polyval(EngineContext* ctx, int, int, uintptr_t) {
    linalg::Mat p;
    if (int st = linalg::get_mat_retry(ctx, 1, &p)) return st;
    // p must be a row, a column or empty; any other matrix is refused.
    if (p.rows != 1 && p.cols != 1 && !p.empty()) return ST_NON_VECTOR;
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double *xr, *xi;
    if (int st = as_overload(arg_get_ndarray(ctx, 0, &ndims, dims, &count, &xr, &xi))) return st;
    // A complex p with a real, non-empty x gives x a zeroed imaginary part. x and p are then
    // fetched again, so that xi points at the new part.
    if (p.im && !xi && count > 0) {
        void* im = nullptr;
        if (int st = top_make_complex(ctx, &im)) return st;
        std::fill_n(static_cast<double*>(im), count, 0.0);
        arg_get_ndarray(ctx, 0, &ndims, dims, &count, &xr, &xi);
        linalg::get_mat(ctx, 1, &p);
    }
    const int64_t n = p.count();
    // An empty p gives 0 at every x, and a complex x is made real.
    if (n == 0) {
        std::fill_n(xr, count, 0.0);
        if (xi) top_make_real(ctx);
        return stack_drop_below(ctx, 1, 1);
    }
    for (int64_t k = 0; k < count; ++k) {
        const double x = xr[k];
        if (!xi) {
            double v = 0;
            for (int64_t j = 0; j < n; ++j)
                v = v * x + p.re[j];
            xr[k] = v;
            continue;
        }
        const double y = xi[k];
        double vr = 0, vi = 0;
        for (int64_t j = 0; j < n; ++j) {
            // t holds the new real part of v·x + p[j], so that vi below still uses the old vr.
            const double t = vr * x - vi * y + p.re[j];
            vi = vr * y + vi * x + (p.im ? p.im[j] : 0.0);
            vr = t;
        }
        xr[k] = vr;
        xi[k] = vi;
    }
    // The result in x's storage stays on top, and p beneath it is dropped.
    return stack_drop_below(ctx, 1, 1);
}
