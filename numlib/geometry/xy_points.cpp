// Planar points from two coordinate arrays, taken in storage order.
#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

namespace geom {

int push_xy_points(EngineContext* ctx, int x_pos, int y_pos) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t nx, ny;
    double *xr, *yr, *im;
    if (int st = as_overload(arg_get_ndarray(ctx, x_pos, &nd, dims, &nx, &xr, &im))) return st;
    if (int st = as_overload(arg_get_ndarray(ctx, y_pos, &nd, dims, &ny, &yr, &im))) return st;
    if (nx != ny) return ST_INCOMPATIBLE_SIZE;
    linalg::Mat pts;
    if (int st = linalg::push_mat(ctx, nx, 2, false, &pts)) return st;
    // The push does not move the values below it.
    arg_get_ndarray(ctx, x_pos + 1, &nd, dims, &nx, &xr, &im);
    arg_get_ndarray(ctx, y_pos + 1, &nd, dims, &ny, &yr, &im);
    for (int64_t k = 0; k < nx; ++k) {
        pts.re[2 * k] = xr[k];
        pts.re[2 * k + 1] = yr[k];
    }
    return 0;
}

} // namespace geom
