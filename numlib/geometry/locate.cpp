// Point location: every query point goes to the first simplex of T whose
// barycentric coordinates for it all lie in [0, 1], up to a margin that
// keeps points on faces and vertices from falling between simplices.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/kernels/lu.h"
#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

namespace geom {

namespace {

constexpr double kMargin = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// T's entries must name points 1..m; checked as doubles, before any
// truncation.
bool valid_vertices(const linalg::Mat& t, int64_t m) {
    for (int64_t e = 0; e < t.count(); ++e)
        if (!(t.re[e] >= 1 && t.re[e] < double(m) + 1)) return false;
    return true;
}

struct Outputs {
    double* idx = nullptr;    // one output: NaN when not found
    int32_t* idx32 = nullptr; // two outputs: 0 when not found
    double* b = nullptr;
    void set(int64_t i, int64_t s) {
        if (idx)
            idx[i] = double(s + 1);
        else
            idx32[i] = int32_t(s + 1);
    }
};

// The room for both outputs and the scratch, checked before any push.
int push_outputs(EngineContext* ctx, int64_t q, int64_t d, bool two, Outputs* out) {
    linalg::Mat m;
    if (!two) {
        if (int st = linalg::push_mat(ctx, q, 1, false, &m)) return st;
        std::fill_n(m.re, q, kNaN);
        out->idx = m.re;
        return 0;
    }
    if (int st = linalg::push_mat(ctx, q, d + 1, false, &m)) return st;
    std::fill_n(m.re, q * (d + 1), kNaN);
    out->b = m.re;
    const int32_t dims[2] = {int32_t(q), q > 0 ? 1 : 0};
    void* data;
    if (int st = push_int_array(ctx, 2, dims, 4, false, &data)) return drop_pushed(ctx, 1, st);
    out->idx32 = static_cast<int32_t*>(data);
    std::fill_n(out->idx32, q, 0);
    return 0;
}

} // namespace

int locate(EngineContext* ctx, int p_pos, int t_pos, int x_pos, bool two) {
    linalg::Mat p, t, x;
    if (int st = linalg::get_mat_retry(ctx, p_pos, &p)) return st;
    if (int st = linalg::get_mat_retry(ctx, t_pos, &t)) return st;
    if (int st = linalg::get_mat_retry(ctx, x_pos, &x)) return st;
    const int64_t m = p.rows, d = p.cols, k = t.rows, q = x.rows;
    // An empty T (too few or flat points) locates nothing.
    if ((!t.empty() && t.cols != d + 1) || (!x.empty() && x.cols != d)) return ST_INCOMPATIBLE_SIZE;
    if (!valid_vertices(t, m)) return ST_INDEX_OUT_OF_RANGE;
    const int64_t n = d + 1;
    // M and its inverse, the coordinates, the pivots, the vertices and the
    // queries not located yet.
    const int64_t scratch = 2 * n * n + n + (n + 1) / 2 + (n + 1) / 2 + (q + 1) / 2;
    if (n > (int64_t(1) << 15) || 8 * scratch > kMaxWorkBytes) return ST_TOO_LARGE;
    const int64_t out_units = two ? q * (n + 1) + 4 : q;
    if (int st = linalg::check_room(ctx, two ? 2 : 1, out_units, scratch + 8)) return st;
    Outputs out;
    if (int st = push_outputs(ctx, x.empty() ? 0 : q, d, two, &out)) return st;
    if (x.empty() || t.empty()) return 0;
    void* at = nullptr;
    if (int st = data_reserve_top(ctx, int32_t(scratch), &at))
        return drop_pushed(ctx, two ? 2 : 1, st);
    double* a = static_cast<double*>(at);
    double* inv = a + n * n;
    double* lambda = inv + n * n;
    auto* perm = reinterpret_cast<int32_t*>(lambda + n);
    auto* vert = perm + ((n + 1) / 2) * 2;
    auto* pending = vert + ((n + 1) / 2) * 2;
    int64_t left = q;
    for (int64_t i = 0; i < q; ++i)
        pending[i] = int32_t(i);
    for (int64_t s = 0; s < k; ++s) {
        for (int64_t j = 0; j < n; ++j)
            vert[j] = point_index(t.re[s * n + j]);
        for (int64_t r = 0; r < n; ++r)
            for (int64_t j = 0; j < n; ++j)
                a[r * n + j] = r < d ? p.re[int64_t(vert[j]) * d + r] : 1.0;
        linalg::set_identity(linalg::Mat{inv, nullptr, n, n});
        kern::gauss_solve(a, inv, n, n, perm);
        for (int64_t e = 0; e < left;) {
            const int64_t i = pending[e];
            const double* xi = x.re + i * d;
            bool inside = true;
            for (int64_t r = 0; r < n && inside; ++r) {
                double l = 0;
                for (int64_t c = 0; c < d; ++c)
                    l += inv[r * n + c] * xi[c];
                l += inv[r * n + d];
                lambda[r] = l;
                inside = l >= -kMargin && l <= 1 + kMargin;
            }
            if (!inside) {
                ++e;
                continue;
            }
            out.set(i, s);
            if (out.b) std::copy_n(lambda, n, out.b + i * n);
            pending[e] = pending[--left];
        }
        if ((s & 63) == 63 && poll_break(ctx)) return drop_pushed(ctx, two ? 2 : 1, ST_HALTED);
    }
    return 0;
}

} // namespace geom
