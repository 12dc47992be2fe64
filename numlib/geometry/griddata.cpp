// tsearchn, tsearch, griddatan and griddata: point location in a
// triangulation and interpolation of values at scattered points, linear
// through barycentric coordinates or from the nearest vertex of the simplex
// found. Points outside the triangulation get NaN.
#include <algorithm>
#include <limits>

#include "numlib/geometry/geometry.h"
#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The method string on top, removed: empty or 'l'/'1' linear, 'n'/'0'
// nearest, anything else 109.
int pop_method(EngineContext* ctx, bool* nearest) {
    uint16_t* units;
    int32_t n;
    // An unknown option returns before anything is popped, so the string stays on the stack as
    // found.
    if (int st = as_overload(arg_get_string16(ctx, 0, &units, &n))) return st;
    const uint16_t c = n > 0 ? units[0] : 'l';
    if (c == 'l' || c == '1')
        *nearest = false;
    else if (c == 'n' || c == '0')
        *nearest = true;
    else
        return ST_UNKNOWN_OPTION;
    // Callers pop the method first, so the other arguments sit at the same positions whatever
    // nargin is.
    pop_top(ctx);
    return 0;
}

// A failed dims read counts as not a matrix.
bool is_matrix(EngineContext* ctx, int position) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    return arg_get_dims(ctx, position, &nd, dims, &count) == 0 && nd == 2;
}

// Pushes the q-by-1 interpolated values above the points P, the values z
// and the queries X at the given positions.
int interpolate(EngineContext* ctx, int p_pos, int z_pos, int x_pos, bool nearest) {
    linalg::Mat p, z, x;
    if (!is_matrix(ctx, p_pos) || !is_matrix(ctx, z_pos) || !is_matrix(ctx, x_pos))
        return ST_BAD_SIZE;
    if (int st = linalg::get_mat_retry(ctx, p_pos, &p)) return st;
    if (int st = linalg::get_mat_retry(ctx, z_pos, &z)) return st;
    if (int st = linalg::get_mat_retry(ctx, x_pos, &x)) return st;
    // z must give one value per point of P: a column of p.rows entries, or empty.
    if (z.rows != p.rows || (z.cols != 1 && !z.empty())) return ST_BAD_SIZE;
    if (!x.empty() && x.cols != p.cols) return ST_INCOMPATIBLE_SIZE;
    const int64_t q = x.rows, d = p.cols;
    const bool complex = z.im != nullptr;
    // The result's room is checked before triangulating, so a shortage returns before anything is
    // pushed.
    if (int st = linalg::check_room(ctx, 0, linalg::mat_units(q, 1, complex), 0)) return st;
    if (int st = geom::triangulate(ctx, p_pos, false)) return st;
    // T is on top, so P and X each sit one deeper; locate pushes B and then the int32 idx, and on
    // failure only T is dropped.
    if (int st = geom::locate(ctx, p_pos + 1, 0, x_pos + 1, true))
        return geom::drop_pushed(ctx, 1, st);
    linalg::Mat out;
    // From the top the stack is now out, idx, B, T, with the inputs four deeper, hence z is read
    // again at z_pos + 4.
    if (int st = linalg::push_mat(ctx, q, 1, complex, &out)) return geom::drop_pushed(ctx, 3, st);
    linalg::Mat t, b;
    linalg::get_mat(ctx, 3, &t);
    linalg::get_mat(ctx, 2, &b);
    linalg::get_mat(ctx, z_pos + 4, &z);
    int nd;
    int32_t dims[kMaxDims];
    int64_t size;
    void* data;
    int elem;
    uint8_t is_unsigned;
    arg_get_int_array(ctx, 1, &nd, dims, &size, &elem, &is_unsigned, &data);
    const auto* idx = static_cast<const int32_t*>(data);
    // Queries outside every simplex keep NaN and a zero imaginary part.
    std::fill_n(out.re, out.count(), kNaN);
    if (out.im) std::fill_n(out.im, out.count(), 0.0);
    const int64_t n = d + 1;
    for (int64_t i = 0; i < q; ++i) {
        // idx is 1-based; 0 means not located.
        if (idx[i] == 0) continue;
        const double* row = t.re + int64_t(idx[i] - 1) * n;
        const double* lambda = b.re + i * n;
        if (nearest) {
            // Nearest takes the vertex with the largest barycentric coordinate, ties to the first:
            // λ = (0.2, 0.7, 0.1) takes the row's second vertex.
            const int64_t j = std::max_element(lambda, lambda + n) - lambda;
            const int32_t v = geom::point_index(row[j]);
            out.re[i] = z.re[v];
            if (out.im) out.im[i] = z.im[v];
            continue;
        }
        double re = 0, im = 0;
        // Linear: the sum of z(v_j)·λ_j, so a query on vertex j, with λ_j = 1 and the others 0,
        // gets z there.
        for (int64_t j = 0; j < n; ++j) {
            const int32_t v = geom::point_index(row[j]);
            re += z.re[v] * lambda[j];
            if (out.im) im += z.im[v] * lambda[j];
        }
        out.re[i] = re;
        if (out.im) out.im[i] = im;
    }
    // Keeps out and drops idx, B and T beneath it.
    return stack_drop_below(ctx, 1, 3);
}

// Gives the result on top the shape of the query array at a position.
int shape_like(EngineContext* ctx, int position) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    arg_get_dims(ctx, position, &nd, dims, &count);
    // An empty query or a column keeps the q-by-1 result; otherwise it takes the query's dims, so
    // a 3-by-4 xi gives 3-by-4 values.
    if (count == 0 || (nd == 2 && dims[1] <= 1)) return 0;
    return top_reshape(ctx, nd, dims);
}

} // namespace

int builtin_tsearchn(EngineContext* ctx, int, int nargout, uintptr_t) {
    // P, T and X sit at positions 2, 1 and 0.
    if (int st = args_check(ctx, 3, "RRR")) return st;
    const int nout = linalg::output_count(nargout);
    if (int st = geom::locate(ctx, 2, 1, 0, nout >= 2)) return st;
    // Keeps one or two results and drops the three inputs below them.
    return stack_drop_below(ctx, nout >= 2 ? 2 : 1, 3);
}

int builtin_griddatan(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "aAa[S")) return st;
    bool nearest = false;
    if (nargin == 4)
        if (int st = pop_method(ctx, &nearest)) return st;
    if (int st = interpolate(ctx, 2, 1, 0, nearest)) return st;
    return stack_drop_below(ctx, 1, 3);
}

int builtin_griddata(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const bool grid = selector == 'g';
    // griddata takes x, y, z, xi, yi and an optional method; tsearch takes x, y, a real tri, xi
    // and yi.
    if (int st = args_check(ctx, nargin, grid ? "aaAaa[S" : "aaRaa")) return st;
    bool nearest = false;
    if (nargin == 6)
        if (int st = pop_method(ctx, &nearest)) return st;
    // x, y, z or tri, xi, yi from position 4 down.
    int nd[2];
    int32_t dims[2][kMaxDims];
    int64_t count[2];
    arg_get_dims(ctx, 1, &nd[0], dims[0], &count[0]);
    arg_get_dims(ctx, 0, &nd[1], dims[1], &count[1]);
    // xi and yi must match in dims, since each pair of entries forms one query point.
    if (nd[0] != nd[1] || !std::equal(dims[0], dims[0] + nd[0], dims[1]))
        return ST_INCOMPATIBLE_SIZE;
    // P is built from x and y; this push moves xi and yi one deeper, to 2 and 1.
    if (int st = geom::push_xy_points(ctx, 4, 3)) return st;
    if (int st = geom::push_xy_points(ctx, 2, 1)) return geom::drop_pushed(ctx, 1, st);
    // X is now at 0, P at 1, and z or tri at 4.
    const int st = grid ? interpolate(ctx, 1, 4, 0, nearest) : geom::locate(ctx, 1, 4, 0, false);
    if (st) return geom::drop_pushed(ctx, 2, st);
    // With the result on top, position 4 holds xi.
    if (int st2 = shape_like(ctx, 4)) return geom::drop_pushed(ctx, 3, st2);
    // Drops X, P and the five inputs below the result.
    return stack_drop_below(ctx, 1, 7);
}
