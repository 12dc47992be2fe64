// Delaunay triangulation of points in the plane by incremental insertion
// with exact predicates, so that cocircular and nearly collinear points
// triangulate as exact arithmetic would: a convex n-gon gives n - 2
// triangles, every distinct point is a vertex, and the triangles cover the
// hull. The hull is closed by ghost triangles, each joining a hull edge to
// a vertex at infinity (number m), so that a point outside the hull finds
// its place as a point inside does: the triangles whose circumcircle holds
// it strictly (for a ghost: the point sees its edge from outside, or lies
// on the edge between its ends) form a cavity, star-shaped around the
// point, which is replaced by the fan from the point to its boundary. A
// cavity of c triangles has c + 2 boundary edges, so the new triangles take
// the cavity's slots and two more: the list never has holes.
//
// Triangles keep their vertices counterclockwise; neighbour k lies across
// the edge opposite vertex k.
//
// The points go in along a Hilbert curve, in rounds of growing size (a
// biased randomised order, the rounds drawn from a hash of each point's
// coordinates), and each is located by a walk from the triangle made last,
// so that walks and cavities stay short: O(m log m) for points spread in
// the plane. The result does not depend on that order. Four or more
// cocircular points are triangulated as if each point were lifted above
// the paraboloid by an infinitesimal that grows with its rank, the
// starting triangle's points first and then the others by number (the
// triangulation that inserting them in that rank order gives); of repeated
// points the lowest-numbered is the vertex.
#include <algorithm>
#include <bit>
#include <cstring>

#include "numlib/geometry/geometry_util.h"
#include "numlib/geometry/predicates.h"

namespace geom {

namespace {

struct Tri {
    int32_t v[3];
    int32_t nb[3];
};

struct Edge {
    int32_t a, b;    // counterclockwise as seen from the cavity
    int32_t outside; // the triangle beyond it
};

int64_t round8(int64_t bytes) {
    return (bytes + 7) & ~int64_t(7);
}

// The work area, carved from the free data stack in this order. The rows of
// T are gathered over the marks, the cavity and the edges, which the
// points and triangles before them keep clear of T as it is pushed.
struct Plane {
    int64_t m = 0, cap = 0;
    int32_t ghost = 0;
    double* pts = nullptr;     // m-by-2, scaled by a power of two
    Tri* tri = nullptr;        // cap
    int32_t* mark = nullptr;   // cap: 2i + 1 in the cavity of point i, 2i + 2 tested outside it
    int32_t* cav = nullptr;    // cap
    Edge* edges = nullptr;     // cap + 2
    int32_t* start = nullptr;  // m + 1: the new triangle whose boundary edge starts at a vertex
    uint8_t* flags = nullptr;  // m
    int32_t* number = nullptr; // m: the point's number at each position
    int32_t* rows = nullptr;   // over mark, cav and edges
    int64_t used = 0;
    int32_t last = 0; // where the next walk starts
};

int64_t capacity(int64_t m) {
    return 2 * m + 4;
}

int64_t plane_bytes(int64_t m) {
    const int64_t cap = capacity(m);
    return round8(16 * m) + round8(int64_t(sizeof(Tri)) * cap) + round8(4 * cap) + round8(4 * cap) +
           round8(int64_t(sizeof(Edge)) * (cap + 2)) + round8(4 * (m + 1)) + round8(m) +
           round8(4 * m) + 64;
}

void carve(Plane* w, uint8_t* at) {
    const int64_t m = w->m, cap = w->cap;
    auto take = [&](int64_t bytes) {
        uint8_t* p = at;
        at += round8(bytes);
        return p;
    };
    w->pts = reinterpret_cast<double*>(take(16 * m));
    w->tri = reinterpret_cast<Tri*>(take(int64_t(sizeof(Tri)) * cap));
    w->mark = reinterpret_cast<int32_t*>(take(4 * cap));
    w->cav = reinterpret_cast<int32_t*>(take(4 * cap));
    w->edges = reinterpret_cast<Edge*>(take(int64_t(sizeof(Edge)) * (cap + 2)));
    w->start = reinterpret_cast<int32_t*>(take(4 * (m + 1)));
    w->flags = take(m);
    w->number = reinterpret_cast<int32_t*>(take(4 * m));
    w->rows = w->mark;
}

const double* point(const Plane& w, int32_t v) {
    return w.pts + 2 * int64_t(v);
}

bool same(const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1];
}

int ghost_corner(const Plane& w, const Tri& t) {
    for (int k = 0; k < 3; ++k)
        if (t.v[k] == w.ghost) return k;
    return -1;
}

// p on the line through a and b, strictly between them: compared along an
// axis on which they differ, which is exact.
bool strictly_between(const double* a, const double* b, const double* p) {
    const int j = a[0] != b[0] ? 0 : 1;
    return std::min(a[j], b[j]) < p[j] && p[j] < std::max(a[j], b[j]);
}

// The rank of the point at position v in the tie-break of cocircular
// points: the starting triangle's first, then the others by number.
int64_t rank(const Plane& w, int32_t v) {
    return v < 3 ? v - 3 : w.number[v];
}

// incircle with the lift of the highest-ranked of the four points raised
// by an infinitesimal: p outside when it ranks highest; else the sign
// follows the triangle with p in that vertex's place. Four distinct
// cocircular points have no three on a line, so that sign is never 0.
bool inside_circle(const Plane& w, const Tri& t, int32_t i, const double* p) {
    const double* v[3] = {point(w, t.v[0]), point(w, t.v[1]), point(w, t.v[2])};
    if (int s = incircle(v[0], v[1], v[2], p)) return s > 0;
    int top = -1;
    int64_t best = rank(w, i);
    for (int k = 0; k < 3; ++k)
        if (rank(w, t.v[k]) > best) {
            best = rank(w, t.v[k]);
            top = k;
        }
    if (top < 0) return false;
    v[top] = p;
    return orient2d(v[0], v[1], v[2]) > 0;
}

bool in_conflict(const Plane& w, int32_t s, int32_t i, const double* p) {
    const Tri& t = w.tri[s];
    const int g = ghost_corner(w, t);
    if (g < 0) return inside_circle(w, t, i, p);
    const double* a = point(w, t.v[(g + 1) % 3]);
    const double* b = point(w, t.v[(g + 2) % 3]);
    const int o = orient2d(a, b, p);
    return o > 0 || (o == 0 && strictly_between(a, b, p));
}

// The walk toward p: across any edge that has p strictly on its far side,
// until p lies in the closed triangle reached, or beyond a hull edge (the
// ghost there holds p). In a Delaunay triangulation this walk cannot
// cycle; the bound on its steps only guards against a broken structure.
// -1 when p repeats a vertex, -2 when the walk fails.
int32_t locate(const Plane& w, const double* p) {
    int32_t s = w.last;
    if (int g = ghost_corner(w, w.tri[s]); g >= 0) s = w.tri[s].nb[g];
    for (int64_t steps = 0; steps <= w.used; ++steps) {
        const Tri& t = w.tri[s];
        int k = 0;
        while (k < 3 && orient2d(point(w, t.v[(k + 1) % 3]), point(w, t.v[(k + 2) % 3]), p) >= 0)
            ++k;
        if (k == 3) {
            for (int32_t v : t.v)
                if (same(point(w, v), p)) return -1;
            return s;
        }
        s = t.nb[k];
        if (ghost_corner(w, w.tri[s]) >= 0) return s;
    }
    return -2;
}

// Points the link of s across its edge (b, a) to `to`. Found by the edge's
// ends: s may border several cavity triangles whose slots are being reused.
void relink(Plane* w, int32_t s, int32_t a, int32_t to) {
    Tri& t = w->tri[s];
    const int ka = t.v[0] == a ? 0 : (t.v[1] == a ? 1 : 2);
    t.nb[(ka + 1) % 3] = to;
}

int insert(Plane* w, int32_t i) {
    const double* p = point(*w, i);
    const int32_t first = locate(*w, p);
    if (first == -1) return 0;
    if (first < 0) return ST_NO_CONVERGENCE;
    const int32_t in = 2 * i + 1, out = 2 * i + 2;
    int64_t nc = 0;
    w->cav[nc++] = first;
    w->mark[first] = in;
    for (int64_t c = 0; c < nc; ++c) {
        for (int32_t n : w->tri[w->cav[c]].nb) {
            if (w->mark[n] == in || w->mark[n] == out) continue;
            const bool conflict = in_conflict(*w, n, i, p);
            w->mark[n] = conflict ? in : out;
            if (conflict) w->cav[nc++] = n;
        }
    }
    int64_t ne = 0;
    for (int64_t c = 0; c < nc; ++c) {
        const Tri& t = w->tri[w->cav[c]];
        for (int k = 0; k < 3; ++k)
            if (w->mark[t.nb[k]] != in)
                w->edges[ne++] = {t.v[(k + 1) % 3], t.v[(k + 2) % 3], t.nb[k]};
    }
    if (ne != nc + 2 || w->used + 2 > w->cap) return ST_NO_CONVERGENCE;
    // The cavity's slots, then two fresh ones.
    for (int64_t e = 0; e < ne; ++e) {
        const Edge& edge = w->edges[e];
        int32_t s;
        if (e < nc) {
            s = w->cav[e];
        } else {
            s = int32_t(w->used++);
            w->mark[s] = -1;
        }
        w->tri[s] = {{edge.a, edge.b, i}, {-1, -1, edge.outside}};
        relink(w, edge.outside, edge.a, s);
        w->start[edge.a] = s;
    }
    // The fan's inner edges: (b, p) of the triangle on a-b is (p, b) of the
    // one on b-c.
    for (int64_t e = 0; e < ne; ++e) {
        const int32_t s = e < nc ? w->cav[e] : int32_t(w->used - (ne - e));
        const int32_t next = w->start[w->tri[s].v[1]];
        w->tri[s].nb[0] = next;
        w->tri[next].nb[1] = s;
    }
    w->last = w->cav[0];
    return 0;
}

// The first three points not on one line: a, b the two lowest along the
// line of the leading points, q the first point off it. False when every
// point lies on one line.
bool first_triangle(const Plane& w, int32_t* a, int32_t* b, int32_t* q) {
    const int64_t m = w.m;
    int64_t j = 1;
    while (j < m && same(point(w, int32_t(j)), point(w, 0)))
        ++j;
    if (j == m) return false;
    int64_t k = j + 1;
    while (k < m && orient2d(point(w, 0), point(w, int32_t(j)), point(w, int32_t(k))) == 0)
        ++k;
    if (k == m) return false;
    // Along the line the points before k differ in this coordinate.
    const int axis = point(w, 0)[0] != point(w, int32_t(j))[0] ? 0 : 1;
    int32_t lo = 0;
    for (int32_t i = 1; i < k; ++i)
        if (point(w, i)[axis] < point(w, lo)[axis]) lo = i;
    int32_t next = -1;
    for (int32_t i = 0; i < k; ++i) {
        const double c = point(w, i)[axis];
        if (c > point(w, lo)[axis] && (next < 0 || c < point(w, next)[axis])) next = i;
    }
    *a = lo;
    *b = next;
    *q = int32_t(k);
    if (orient2d(point(w, lo), point(w, next), point(w, int32_t(k))) < 0) std::swap(*a, *b);
    return true;
}

// The index of a point of the 2^32-by-2^32 grid along the Hilbert curve.
uint64_t hilbert_index(uint32_t x, uint32_t y) {
    uint64_t d = 0;
    for (uint32_t s = 1u << 31; s != 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += uint64_t(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx) {
                x = ~x;
                y = ~y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

uint64_t mix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9u;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

uint64_t bits_of(double x) {
    if (x == 0) x = 0; // -0 repeats 0
    uint64_t u;
    std::memcpy(&u, &x, 8);
    return u;
}

// The points are laid out in the order of insertion, the starting
// triangle's three first, so that a walk reads them from nearby memory;
// `number` keeps their numbers. The others go by
// round, the rounds of fewer points first (a point joins round r, counted
// from the last, with probability 2^-(r + 1), by a hash of its coordinates,
// so that repeated points share it), then along the Hilbert curve over the
// points' bounding square, then by number, so that of repeated points the
// lowest-numbered goes in first. The keys are sorted, and the points
// moved, in the triangle area, which is still free.
void spatial_order(Plane* w, int32_t a, int32_t b, int32_t q) {
    struct Key {
        uint64_t h;
        int32_t round;
        int32_t index;
    };
    static_assert(sizeof(Key) <= 2 * sizeof(Tri), "the keys fit the triangle area");
    const int64_t m = w->m;
    double lo[2] = {point(*w, 0)[0], point(*w, 0)[1]};
    double hi[2] = {lo[0], lo[1]};
    for (int32_t i = 1; i < m; ++i)
        for (int j = 0; j < 2; ++j) {
            lo[j] = std::min(lo[j], point(*w, i)[j]);
            hi[j] = std::max(hi[j], point(*w, i)[j]);
        }
    const double span = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    auto grid = [&](double x, int j) {
        uint64_t u = 0;
        double_to_u64(std::min((x - lo[j]) / span, 1.0) * 4294967295.0, &u);
        return uint32_t(u);
    };
    Key* keys = reinterpret_cast<Key*>(w->tri);
    int64_t n = 0;
    for (int32_t i = 0; i < m; ++i) {
        if (i == a || i == b || i == q) continue;
        const double* p = point(*w, i);
        const uint64_t hash = mix(bits_of(p[0]) ^ mix(bits_of(p[1])));
        keys[n++] = {hilbert_index(grid(p[0], 0), grid(p[1], 1)),
                     int32_t(std::countr_zero(hash | (uint64_t(1) << 40))), i};
    }
    std::sort(keys, keys + n, [](const Key& x, const Key& y) {
        if (x.round != y.round) return x.round > y.round;
        if (x.h != y.h) return x.h < y.h;
        return x.index < y.index;
    });
    w->number[0] = a;
    w->number[1] = b;
    w->number[2] = q;
    for (int64_t r = 0; r < n; ++r)
        w->number[3 + r] = keys[r].index;
    double* moved = reinterpret_cast<double*>(w->tri);
    for (int64_t p = 0; p < m; ++p) {
        moved[2 * p] = point(*w, w->number[p])[0];
        moved[2 * p + 1] = point(*w, w->number[p])[1];
    }
    std::copy_n(moved, 2 * m, w->pts);
}

// The triangle a, b, c (counterclockwise) and the ghosts on its edges.
void start_with(Plane* w, int32_t a, int32_t b, int32_t c) {
    const int32_t g = w->ghost;
    w->tri[0] = {{a, b, c}, {2, 3, 1}};
    w->tri[1] = {{b, a, g}, {3, 2, 0}};
    w->tri[2] = {{c, b, g}, {1, 3, 0}};
    w->tri[3] = {{a, c, g}, {2, 1, 0}};
    std::fill_n(w->mark, 4, -1);
    w->used = 4;
    w->last = 0;
}

// Every point on one line: no triangle; the flags mark each point that
// repeats no earlier one. Sorted along the line, ties by number.
void flag_line(Plane* w) {
    const int64_t m = w->m;
    int32_t* order = w->cav;
    for (int64_t i = 0; i < m; ++i)
        order[i] = int32_t(i);
    const Plane& c = *w;
    std::sort(order, order + m, [&](int32_t x, int32_t y) {
        const double* px = point(c, x);
        const double* py = point(c, y);
        if (px[0] != py[0]) return px[0] < py[0];
        if (px[1] != py[1]) return px[1] < py[1];
        return x < y;
    });
    for (int64_t r = 0; r < m; ++r)
        if (r == 0 || !same(point(c, order[r]), point(c, order[r - 1]))) w->flags[order[r]] = 1;
}

// The hull flags and T's rows: each row in increasing point number, the
// rows by their last point, then their first and second.
int64_t gather(Plane* w) {
    int64_t k = 0;
    struct Row {
        int32_t v[3];
    };
    Row* rows = reinterpret_cast<Row*>(w->rows);
    for (int64_t s = 0; s < w->used; ++s) {
        const Tri& t = w->tri[s];
        const int g = ghost_corner(*w, t);
        if (g >= 0) {
            w->flags[w->number[t.v[(g + 1) % 3]]] = 1;
            w->flags[w->number[t.v[(g + 2) % 3]]] = 1;
            continue;
        }
        Row r = {{w->number[t.v[0]], w->number[t.v[1]], w->number[t.v[2]]}};
        std::sort(r.v, r.v + 3);
        rows[k++] = r;
    }
    std::sort(rows, rows + k, [](const Row& x, const Row& y) {
        if (x.v[2] != y.v[2]) return x.v[2] < y.v[2];
        if (x.v[0] != y.v[0]) return x.v[0] < y.v[0];
        return x.v[1] < y.v[1];
    });
    return k;
}

} // namespace

int triangulate_plane(EngineContext* ctx, const double* xy, int64_t m, bool flags) {
    const int64_t bytes = plane_bytes(m);
    if (bytes > kMaxWorkBytes) return ST_TOO_LARGE;
    int64_t free_bytes;
    void* at;
    data_free_space(ctx, &free_bytes, &at);
    if (free_bytes < bytes) return data_short_of(ctx, bytes / 8 + 1);
    Plane w;
    w.m = m;
    w.cap = capacity(m);
    w.ghost = int32_t(m);
    carve(&w, static_cast<uint8_t*>(at));
    const double scale = plane_scale(xy, 2 * m);
    for (int64_t e = 0; e < 2 * m; ++e)
        w.pts[e] = xy[e] * scale;
    std::fill_n(w.flags, m, 0);
    int32_t a, b, q;
    if (!first_triangle(w, &a, &b, &q)) {
        flag_line(&w);
        return push_triangulation(ctx, m, flags ? w.flags : nullptr, nullptr, 0, 3);
    }
    spatial_order(&w, a, b, q);
    start_with(&w, 0, 1, 2);
    for (int32_t p = 3; p < m; ++p) {
        if (int st = insert(&w, p)) return st;
        if (poll_break(ctx)) return ST_HALTED;
    }
    const int64_t k = gather(&w);
    return push_triangulation(ctx, m, flags ? w.flags : nullptr, w.rows, k, 3);
}

} // namespace geom
