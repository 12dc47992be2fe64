// voronoin and voronoi: the circumcentres of the Delaunay simplices, after
// a first vertex at infinity, and for every point the cell of the vertices
// of its simplices (led by the vertex at infinity for hull points). voronoi
// orders each cell by angle around its point and puts the vertex at
// infinity where the cell opens.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/kernels/sort.h"
#include "numlib/geometry/geometry.h"
#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;
constexpr double kInfinityKey = 10;

int32_t* int_area(double* at) {
    return reinterpret_cast<int32_t*>(at);
}

// Pushes V, (k+1)-by-d; T's entries are point numbers from the
// triangulation, so they need no check.
int push_vertices(EngineContext* ctx, const linalg::Mat& p, const linalg::Mat& t) {
    const int64_t d = p.cols, k = t.empty() ? 0 : t.rows;
    const int64_t cs = geom::circumsphere_scratch(d);
    if (cs < 0) return ST_TOO_LARGE;
    const int64_t scratch = cs + (d + 2) / 2;
    if (int st = linalg::check_room(ctx, 1, (k + 1) * d, scratch + 1)) return st;
    linalg::Mat v;
    if (int st = linalg::push_mat(ctx, k + 1, d, false, &v)) return st;
    void* at = nullptr;
    if (int st = data_reserve_top(ctx, int32_t(scratch), &at)) return geom::drop_pushed(ctx, 1, st);
    double* work = static_cast<double*>(at);
    int32_t* vert = int_area(work + cs);
    std::fill_n(v.re, d, kInf);
    for (int64_t s = 0; s < k; ++s) {
        for (int64_t j = 0; j <= d; ++j)
            vert[j] = geom::point_index(t.re[s * (d + 1) + j]);
        if (!geom::circumsphere(p.re, d, vert, v.re + (s + 1) * d, nullptr, work))
            return geom::drop_pushed(ctx, 1, ST_NO_CONVERGENCE);
    }
    return 0;
}

// Sorts a cell's entries by angle around (px, py); the vertex at infinity
// (entry 1, key 10) goes to the first gap of at least pi, or stays last.
void order_cell(double* cell, int64_t n, const double* v, double px, double py, double* keys,
                double* index) {
    for (int64_t e = 0; e < n; ++e) {
        const int64_t r = geom::point_index(cell[e]);
        double key = kInfinityKey;
        if (r > 0) {
            key = std::atan2(v[2 * r + 1] - py, v[2 * r] - px);
            if (key < 0) key += 2 * kPi;
            // A tiny negative angle rounds to 2 pi, which is not in [0, 2 pi).
            if (key >= 2 * kPi) key = 0;
        }
        keys[e] = key;
        index[e] = double(e + 1);
    }
    kern::sort_values_with_index(n, keys, index, 1, false);
    for (int64_t e = 0; e < n; ++e)
        index[e] = cell[geom::point_index(index[e])];
    std::copy_n(index, n, cell);
    if (n < 2 || keys[n - 1] != kInfinityKey) return;
    for (int64_t e = 1; e + 1 < n; ++e) {
        if (keys[e] - keys[e - 1] >= kPi) {
            std::copy_backward(cell + e, cell + n - 1, cell + n);
            cell[e] = 1;
            return;
        }
    }
}

// Pushes the list of cells. The incidence of points and simplices lies at
// the far end of the free data stack, the rows below it.
int push_cells(EngineContext* ctx, const linalg::Mat& p, const linalg::Mat& t, const uint8_t* flags,
               bool angular) {
    const int64_t m = p.rows, d = p.cols, k = t.empty() ? 0 : t.rows;
    if (m == 0) return push_empty_list(ctx);
    // Counts and starts per point, the simplex numbers, and two key rows.
    const int64_t entries = k * (d + 1);
    int64_t longest = 0;
    const int64_t head = (m + 2) / 2 + (entries + 1) / 2;
    if (head > INT32_MAX) return ST_TOO_LARGE;
    if (int st = stack_check_room(ctx, m + 1, 0)) return st;
    if (int st = linalg::check_room(ctx, 0, 0, head + 1)) return st;
    void* at = nullptr;
    data_reserve_top(ctx, int32_t(head), &at);
    int32_t* start = int_area(static_cast<double*>(at));
    int32_t* list = start + ((m + 2) / 2) * 2;
    std::fill_n(start, m + 1, 0);
    for (int64_t e = 0; e < entries; ++e)
        ++start[geom::point_index(t.re[e]) + 1];
    for (int64_t i = 0; i < m; ++i) {
        longest = std::max<int64_t>(longest, start[i + 1] + flags[i]);
        start[i + 1] += start[i];
    }
    // The fill pass moves each start to the end of its run; shifting them
    // one place back gives the starts again.
    for (int64_t s = 0; s < k; ++s)
        for (int64_t j = 0; j <= d; ++j) {
            const int64_t i = geom::point_index(t.re[s * (d + 1) + j]);
            list[start[i]++] = int32_t(s);
        }
    std::copy_backward(start, start + m, start + m + 1);
    start[0] = 0;
    const int64_t rows_units = entries + m + (angular ? 2 * longest : 0);
    if (int st = stack_check_room(ctx, 0, rows_units + 2 * m + 2 + head)) return st;
    double* keys = static_cast<double*>(at) - 2 * longest;
    linalg::Mat v;
    linalg::get_mat(ctx, 0, &v);
    for (int64_t i = 0; i < m; ++i) {
        const int64_t n = start[i + 1] - start[i] + flags[i];
        linalg::Mat row;
        if (int st = linalg::push_mat(ctx, n > 0 ? 1 : 0, n, false, &row))
            return geom::drop_pushed(ctx, int(i), st);
        int64_t e = 0;
        if (flags[i]) row.re[e++] = 1;
        for (int64_t r = start[i]; r < start[i + 1]; ++r)
            row.re[e++] = double(list[r]) + 2;
        if (angular)
            order_cell(row.re, n, v.re, p.re[2 * i], p.re[2 * i + 1], keys, keys + longest);
        if (poll_break(ctx)) return geom::drop_pushed(ctx, int(i + 1), ST_HALTED);
    }
    if (int st = push_list_or_struct(ctx, int(m), false, nullptr, 0))
        return geom::drop_pushed(ctx, int(m), st);
    return 0;
}

// Pushes V and, with two outputs, the cells under it, above the points at
// position 0.
int voronoi_of(EngineContext* ctx, int nout, bool angular) {
    if (int st = geom::triangulate(ctx, 0, true)) return st;
    linalg::Mat p, t;
    linalg::get_mat(ctx, 2, &p);
    linalg::get_mat(ctx, 0, &t);
    if (int st = push_vertices(ctx, p, t)) return geom::drop_pushed(ctx, 2, st);
    if (nout >= 2) {
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        void* data;
        int size;
        uint8_t is_unsigned;
        arg_get_int_array(ctx, 2, &nd, dims, &count, &size, &is_unsigned, &data);
        linalg::get_mat(ctx, 1, &t);
        if (int st = push_cells(ctx, p, t, static_cast<uint8_t*>(data), angular))
            return geom::drop_pushed(ctx, 3, st);
        stack_roll(ctx, 2, 1);
    }
    // The flags and T go.
    return stack_drop_below(ctx, nout >= 2 ? 2 : 1, 2);
}

} // namespace

int builtin_voronoin(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    if (int st = voronoi_of(ctx, nout, false)) return st;
    return stack_drop_below(ctx, nout >= 2 ? 2 : 1, 1);
}

int builtin_voronoi(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int nout = linalg::output_count(nargout);
    if (int st = geom::push_xy_points(ctx, 1, 0)) return st;
    if (int st = voronoi_of(ctx, nout, true)) return geom::drop_pushed(ctx, 1, st);
    return stack_drop_below(ctx, nout >= 2 ? 2 : 1, 3);
}
