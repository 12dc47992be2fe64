// Delaunay triangulation by Bowyer-Watson insertion inside an enclosing
// simplex. The whole work area lies in the free data stack above the
// inputs, which stay untouched, so that a growth code leaves the stacks as
// they were. Each simplex lists its vertices in insertion order, the newest
// last: two simplices that share a face list it identically, so faces
// compare as ordered index lists. The order of the simplex list (survivors
// in order, new simplices appended in face-list order) is the order of T.
// Deleted simplices stay in the list as holes (a radius of -1, which no
// distance is below) until holes outnumber the living or the list is full:
// appending after holes keeps the same order as removing them at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "numlib/geometry/geometry_util.h"
#include "numlib/linalg/linalg_util.h"

namespace geom {

namespace {

int64_t round8(int64_t bytes) {
    return (bytes + 7) & ~int64_t(7);
}

// The work area, carved from the free data stack in this order; the hull
// flags lie at its end, so that the results pushed at its start never meet
// a part still to be read (T fits in the points and centres before verts).
struct Work {
    int64_t m = 0, d = 0, cap = 0;
    double* pts = nullptr;     // (m + d + 1)-by-d: the points, then the enclosing simplex
    double* centre = nullptr;  // cap-by-d
    double* radius = nullptr;  // cap squared radii
    double* scratch = nullptr; // the circumsphere's
    int32_t* verts = nullptr;  // cap-by-(d + 1), 0-based into pts
    int32_t* faces = nullptr;  // cap-by-d
    int32_t* cavity = nullptr; // the simplices deleted by the current point
    uint8_t* flags = nullptr;  // m hull flags
    int64_t k = 0;             // simplices in the list, holes included
    int64_t holes = 0;
    int64_t nf = 0; // faces in the list
    int64_t nc = 0; // simplices in the cavity
};

constexpr double kHole = -1;

int64_t slot_bytes(int64_t d) {
    return 16 * d + 16;
}

// Bytes of the parts that do not grow with the capacity.
int64_t fixed_bytes(int64_t m, int64_t d, int64_t cs) {
    return 8 * (m + d + 1) * d + 8 * cs + round8(m) + 64;
}

// Asks for room for twice the simplices, so that one growth likely suffices.
int short_of(EngineContext* ctx, int64_t fixed, int64_t slots, int64_t d) {
    const int64_t bytes = fixed + slot_bytes(d) * slots;
    if (bytes > kMaxWorkBytes) return ST_TOO_LARGE;
    return data_short_of(ctx, bytes / 8 + 1);
}

void carve(Work* w, uint8_t* at, int64_t cs) {
    const int64_t m = w->m, d = w->d, cap = w->cap;
    auto take = [&](int64_t bytes) {
        uint8_t* p = at;
        at += round8(bytes);
        return p;
    };
    w->pts = reinterpret_cast<double*>(take(8 * (m + d + 1) * d));
    w->centre = reinterpret_cast<double*>(take(8 * cap * d));
    w->radius = reinterpret_cast<double*>(take(8 * cap));
    w->scratch = reinterpret_cast<double*>(take(8 * cs));
    w->verts = reinterpret_cast<int32_t*>(take(4 * cap * (d + 1)));
    w->faces = reinterpret_cast<int32_t*>(take(4 * cap * d));
    w->cavity = reinterpret_cast<int32_t*>(take(4 * cap));
    w->flags = take(m);
}

// The enclosing simplex: vertex j (j < d) reaches far along axis j, the
// last one is the low corner; every point lies well inside.
void enclose(Work* w) {
    const int64_t m = w->m, d = w->d;
    double* extra = w->pts + m * d;
    for (int64_t j = 0; j < d; ++j) {
        double lo = w->pts[j], hi = w->pts[j];
        for (int64_t i = 1; i < m; ++i) {
            lo = std::min(lo, w->pts[i * d + j]);
            hi = std::max(hi, w->pts[i * d + j]);
        }
        lo = lo - 100000 * (hi - lo);
        hi = hi + 3 * (hi - lo);
        for (int64_t e = 0; e <= d; ++e)
            extra[e * d + j] = lo;
        extra[j * d + j] = lo + double(d) * (hi - lo);
    }
    for (int64_t e = 0; e <= d; ++e)
        w->verts[e] = int32_t(m + e);
    std::fill_n(w->centre, d, 0.0);
    w->radius[0] = std::numeric_limits<double>::infinity();
    w->k = 1;
}

bool same_point(const Work& w, int64_t a, int64_t b) {
    return std::equal(w.pts + a * w.d, w.pts + (a + 1) * w.d, w.pts + b * w.d);
}

// Removes the face from the list when it is there, else appends it.
int toggle_face(Work* w, const int32_t* face) {
    const int64_t d = w->d;
    for (int64_t f = 0; f < w->nf; ++f) {
        int32_t* at = w->faces + f * d;
        if (!std::equal(face, face + d, at)) continue;
        std::memmove(at, at + d, size_t((w->nf - f - 1) * d) * 4);
        --w->nf;
        return 0;
    }
    if (w->nf >= w->cap) return ST_DATA_OVERFLOW;
    std::copy(face, face + d, w->faces + w->nf * d);
    ++w->nf;
    return 0;
}

// Drops the holes, keeping the order of the living.
void compact(Work* w) {
    const int64_t d = w->d;
    int64_t kept = 0;
    for (int64_t s = 0; s < w->k; ++s) {
        if (w->radius[s] == kHole) continue;
        if (kept != s) {
            std::copy_n(w->centre + s * d, d, w->centre + kept * d);
            w->radius[kept] = w->radius[s];
            std::copy_n(w->verts + s * (d + 1), d + 1, w->verts + kept * (d + 1));
        }
        ++kept;
    }
    w->k = kept;
    w->holes = 0;
}

// The first simplex from `from` on whose circumsphere holds x strictly, or
// the list's end: the scan every insertion makes, unrolled for the plane
// and space (D = 0 takes w.d).
template <int D> int64_t next_in_sphere(const Work& w, const double* x, int64_t from) {
    const int64_t d = D > 0 ? D : w.d;
    for (int64_t s = from; s < w.k; ++s) {
        const double* c = w.centre + s * d;
        double dist = 0;
        for (int64_t j = 0; j < d; ++j)
            dist += (c[j] - x[j]) * (c[j] - x[j]);
        if (dist < w.radius[s]) return s;
    }
    return w.k;
}

int64_t next_cavity_simplex(const Work& w, const double* x, int64_t from) {
    switch (w.d) {
    case 2:
        return next_in_sphere<2>(w, x, from);
    case 3:
        return next_in_sphere<3>(w, x, from);
    default:
        return next_in_sphere<0>(w, x, from);
    }
}

// Collects every simplex whose circumsphere holds point i strictly and
// toggles its faces. *skip is set when the point repeats a vertex of such a
// simplex: rounding would otherwise make flat simplices of it.
int cavity(Work* w, int64_t i, bool* skip, int32_t* face) {
    const int64_t d = w->d;
    const double* x = w->pts + i * d;
    *skip = false;
    w->nf = 0;
    w->nc = 0;
    for (int64_t s = next_cavity_simplex(*w, x, 0); s < w->k;
         s = next_cavity_simplex(*w, x, s + 1)) {
        const int32_t* v = w->verts + s * (d + 1);
        for (int64_t q = 0; q <= d; ++q) {
            if (same_point(*w, v[q], i)) {
                *skip = true;
                return 0;
            }
        }
        for (int64_t q = 0; q <= d; ++q) {
            std::copy_n(v, q, face);
            std::copy(v + q + 1, v + d + 1, face + q);
            if (int st = toggle_face(w, face)) return st;
        }
        w->cavity[w->nc++] = int32_t(s);
    }
    return 0;
}

int insert(Work* w, int64_t i, int32_t* face) {
    bool skip;
    if (int st = cavity(w, i, &skip, face)) return st;
    if (skip) return 0;
    for (int64_t c = 0; c < w->nc; ++c)
        w->radius[w->cavity[c]] = kHole;
    w->holes += w->nc;
    // A quarter of holes at most keeps the scan short; compaction is
    // linear, and rare.
    if (4 * w->holes > w->k || w->k + w->nf > w->cap) compact(w);
    const int64_t d = w->d;
    for (int64_t f = 0; f < w->nf; ++f) {
        if (w->k >= w->cap) return ST_DATA_OVERFLOW;
        int32_t* v = w->verts + w->k * (d + 1);
        std::copy_n(w->faces + f * d, d, v);
        v[d] = int32_t(i);
        if (!circumsphere(w->pts, d, v, w->centre + w->k * d, w->radius + w->k, w->scratch))
            return ST_NO_CONVERGENCE;
        ++w->k;
    }
    return 0;
}

// Deletes the simplices that touch the enclosing simplex and flags their
// other vertices as hull points.
void strip_enclosure(Work* w) {
    const int64_t m = w->m, d = w->d;
    for (int64_t s = 0; s < w->k; ++s) {
        int32_t* v = w->verts + s * (d + 1);
        if (w->radius[s] == kHole || std::all_of(v, v + d + 1, [&](int32_t x) { return x < m; }))
            continue;
        for (int64_t q = 0; q <= d; ++q)
            if (v[q] < m) w->flags[v[q]] = 1;
        w->radius[s] = kHole;
    }
    compact(w);
}

// Pushes the flags (when asked) and T from the finished work area.
int push_results(EngineContext* ctx, const Work& w, bool flags) {
    return push_triangulation(ctx, w.m, flags ? w.flags : nullptr, w.verts, w.k, w.d + 1);
}

// An empty point set, or points without coordinates: no simplex.
int push_trivial(EngineContext* ctx, int64_t m, bool flags) {
    if (flags) {
        const int32_t dims[2] = {m > 0 ? 1 : 0, int32_t(m)};
        uint8_t* f;
        if (int st = push_logical_array(ctx, 2, dims, &f)) return st;
        std::fill_n(f, m, 0);
    }
    if (int st = push_empty(ctx)) return drop_pushed(ctx, flags ? 1 : 0, st);
    return 0;
}

} // namespace

int push_triangulation(EngineContext* ctx, int64_t m, const uint8_t* flags, const int32_t* verts,
                       int64_t k, int64_t n) {
    int pushed = 0;
    if (flags) {
        const int32_t dims[2] = {m > 0 ? 1 : 0, int32_t(m)};
        uint8_t* f;
        if (int st = push_logical_array(ctx, 2, dims, &f)) return st;
        ++pushed;
        if (f + m > flags && f < flags + m) return drop_pushed(ctx, pushed, data_short_of(ctx, m));
        std::copy_n(flags, m, f);
    }
    linalg::Mat t;
    if (int st = linalg::push_mat(ctx, k, k > 0 ? n : 0, false, &t))
        return drop_pushed(ctx, pushed, st);
    if (k > 0 && reinterpret_cast<uint8_t*>(t.re + k * n) > reinterpret_cast<const uint8_t*>(verts))
        return drop_pushed(ctx, pushed + 1, data_short_of(ctx, k * n));
    for (int64_t e = 0; e < k * n; ++e)
        t.re[e] = double(verts[e]) + 1;
    return 0;
}

int drop_pushed(EngineContext* ctx, int n, int st) {
    stack_drop_below(ctx, 0, n);
    return st;
}

int triangulate(EngineContext* ctx, int p_pos, bool flags) {
    linalg::Mat p;
    if (int st = linalg::get_mat_retry(ctx, p_pos, &p)) return st;
    const int64_t m = p.rows, d = p.cols;
    if (m == 0 || d == 0) return push_trivial(ctx, m, flags);
    for (int64_t e = 0; e < m * d; ++e)
        if (!std::isfinite(p.re[e])) return ST_OUT_OF_RANGE;
    if (d == 2) return triangulate_plane(ctx, p.re, m, flags);
    const int64_t cs = circumsphere_scratch(d);
    if (cs < 0) return ST_TOO_LARGE;
    const int64_t fixed = fixed_bytes(m, d, cs);
    const int64_t slot = slot_bytes(d);
    if (fixed + slot * (m + d + 1) > kMaxWorkBytes) return ST_TOO_LARGE;
    int64_t free_bytes;
    void* start;
    data_free_space(ctx, &free_bytes, &start);
    Work w;
    w.m = m;
    w.d = d;
    w.cap = free_bytes > fixed ? (free_bytes - fixed) / slot : 0;
    if (m + d >= w.cap) return short_of(ctx, fixed, 4 * (m + d + 1), d);
    carve(&w, static_cast<uint8_t*>(start), cs);
    std::copy_n(p.re, m * d, w.pts);
    std::fill_n(w.flags, m, 0);
    enclose(&w);
    // One face of scratch for the toggles, behind the face list.
    int32_t face_buf[64];
    int32_t* face = d <= 64 ? face_buf : w.faces + (w.cap - 1) * d;
    if (d > 64) --w.cap;
    for (int64_t i = 0; i < m; ++i) {
        if (int st = insert(&w, i, face)) {
            if (st == ST_DATA_OVERFLOW) return short_of(ctx, fixed, 2 * w.cap + 16, d);
            return st;
        }
        if (poll_break(ctx)) return ST_HALTED;
    }
    strip_enclosure(&w);
    return push_results(ctx, w, flags);
}

} // namespace geom
