// delaunayn and delaunay: the triangulation and, as a second output, the
// hull flags. The inputs stay below the results until the end.
#include "numlib/geometry/geometry.h"
#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

int builtin_delaunayn(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    if (int st = geom::triangulate(ctx, 0, nout >= 2)) return st;
    return stack_drop_below(ctx, nout, 1);
}

int builtin_delaunay(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    if (int st = geom::push_xy_points(ctx, 1, 0)) return st;
    if (int st = geom::triangulate(ctx, 0, nout >= 2)) return geom::drop_pushed(ctx, 1, st);
    return stack_drop_below(ctx, nout, 3);
}
