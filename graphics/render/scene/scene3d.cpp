#include "graphics/render/scene/scene3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void set_box(Scene3DPrimitive* p) {
    p->box_x_min = p->box_x_max = p->x[0];
    p->box_y_min = p->box_y_max = p->y[0];
    for (int i = 1; i < p->vertex_count; i++) {
        p->box_x_min = std::fmin(p->box_x_min, p->x[i]);
        p->box_x_max = std::fmax(p->box_x_max, p->x[i]);
        p->box_y_min = std::fmin(p->box_y_min, p->y[i]);
        p->box_y_max = std::fmax(p->box_y_max, p->y[i]);
    }
}

// Bits 1 left, 2 right, 4 above y_min, 8 beyond y_max of the clip rectangle.
int outside(const Scene3D* s, float x, float y) {
    return (x < s->clip_x_min ? 1 : 0) | (x > s->clip_x_max ? 2 : 0) | (y < s->clip_y_min ? 4 : 0) |
           (y > s->clip_y_max ? 8 : 0);
}

// The next free slot with its tags set, or null when full.
Scene3DPrimitive* take_slot(Scene3D* s, const int32_t tags[3], int kind, int vertex_count) {
    if (s->count >= s->capacity) return nullptr;
    Scene3DPrimitive* p = scene3d_primitives(s) + s->count++;
    p->kind = kind;
    p->vertex_count = vertex_count;
    for (int i = 0; i < 3; i++) {
        p->x[i] = p->y[i] = p->z[i] = 0;
        p->marks[i] = 0;
        p->tag[i] = tags[i];
    }
    p->moved = 0;
    return p;
}

void swap_vertices(Scene3DPrimitive* p, int i, int j) {
    float t = p->x[i];
    p->x[i] = p->x[j];
    p->x[j] = t;
    t = p->y[i];
    p->y[i] = p->y[j];
    p->y[j] = t;
    t = p->z[i];
    p->z[i] = p->z[j];
    p->z[j] = t;
}

void swap_marks(Scene3DPrimitive* p, int i, int j) {
    int32_t t = p->marks[i];
    p->marks[i] = p->marks[j];
    p->marks[j] = t;
}

// Swaps vertices i and i + 1 when the later one is strictly nearer.
void order_pair(Scene3DPrimitive* p, int i) {
    if (!(p->z[i + 1] > p->z[i])) return;
    swap_vertices(p, i, i + 1);
    if (p->vertex_count == 2)
        swap_marks(p, 0, 1);
    else if (i == 0)
        swap_marks(p, 1, 2);
    else
        swap_marks(p, 0, 2);
}

// Sorts order[first, end) by key, largest first, with the gaps 1, 4, 13,
// 40, ... below the number of entries; an entry passes earlier ones of the
// same or a lower key. The keys lie beside the entries (keys[i] that of
// order[i]) and move with them, so the passes read memory in order rather
// than a primitive apiece. Gives the comparisons it made.
int64_t shell_sort(int32_t* order, float* keys, int first, int end) {
    int n = end - first;
    int gap = 1;
    while (3 * gap + 1 < n)
        gap = 3 * gap + 1;
    int64_t compares = 0;
    for (; n > 1 && gap > 0; gap /= 3) {
        for (int i = first + gap; i < end; i++) {
            int32_t entry = order[i];
            float k = keys[i];
            int j = i;
            for (; j - gap >= first; j -= gap) {
                compares++;
                if (!(keys[j - gap] <= k)) break;
                order[j] = order[j - gap];
                keys[j] = keys[j - gap];
            }
            order[j] = entry;
            keys[j] = k;
        }
    }
    return compares;
}

// The float array beside the order (the header's scratch ints): sort keys
// while a sort runs, the ordering's reach between sorts.
float* scene_keys(Scene3D* s) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(s) + s->scratch_offset);
}

// The key of a float that sorts as an unsigned number the other way round:
// the largest float first (-0 after +0, a NaN at one end).
uint32_t descending_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x80000000u) ? u : ~(u | 0x80000000u);
}

// Sorts the whole order (entries 0 to order_count) by key(primitive),
// largest first, ties by primitive number; the work done. The order array
// and the key array beside it lie end to end: while the sort runs they
// hold one word per entry, key and number, which a sort of n log n
// comparisons at worst puts in order without memory of its own. The key
// array is left as scratch.
template <class Key> int64_t sort_whole(Scene3D* s, Key key) {
    const int n = s->order_count;
    Scene3DPrimitive* prim = scene3d_primitives(s);
    int32_t* order = scene3d_order(s);
    uint64_t* words = reinterpret_cast<uint64_t*>(order);
    // Word i covers entries 2i and 2i + 1, which the way down has read.
    for (int i = n - 1; i >= 0; i--) {
        const int32_t k = order[i];
        words[i] = uint64_t(descending_bits(key(prim[k]))) << 32 | ~uint32_t(k);
    }
    std::sort(words, words + n);
    // Entry i covers half of word i / 2, which the way up has read.
    for (int i = 0; i < n; i++)
        order[i] = int32_t(~uint32_t(words[i]));
    int64_t levels = 1;
    while (levels < 62 && (int64_t(1) << levels) <= n)
        levels++;
    return 2 * int64_t(n) + int64_t(n) * levels;
}

// Up to this many entries a whole order is Shell sorted, as every re-sort
// of a part is, which orders equal depths as pictures of such scenes have
// always shown them; a larger one goes through sort_whole, so that a paint
// of many primitives sorts in n log n.
constexpr int kShellSortMost = 1 << 16;

// Sorts the order from `first` on by nearest depth; the work done.
int64_t sort_by_nearest(Scene3D* scene, int first) {
    Scene3DPrimitive* prim = scene3d_primitives(scene);
    int32_t* order = scene3d_order(scene);
    float* keys = scene_keys(scene);
    int64_t compares = 0;
    if (first == 0 && scene->order_count > kShellSortMost) {
        compares = sort_whole(scene, [](const Scene3DPrimitive& p) { return p.z[0]; });
    } else {
        for (int i = first; i < scene->order_count; i++)
            keys[i] = prim[order[i]].z[0];
        compares = shell_sort(order, keys, first, scene->order_count);
    }
    for (int i = first; i < scene->order_count; i++)
        prim[order[i]].moved = 0;
    return compares + (scene->order_count - first);
}

} // namespace

Scene3D* scene3d_init(void* memory, size_t bytes, int orientation, int clip, float x_min,
                      float x_max, float y_min, float y_max) {
    if (memory == nullptr || bytes < sizeof(Scene3D)) return nullptr;
    size_t slots = (bytes - sizeof(Scene3D)) / kScene3DSlotBytes;
    // Offsets stay within int32.
    size_t most = (INT32_MAX - sizeof(Scene3D)) / kScene3DSlotBytes;
    if (slots > most) slots = most;
    Scene3D* s = static_cast<Scene3D*>(memory);
    s->capacity = static_cast<int32_t>(slots);
    s->primitives_offset = sizeof(Scene3D);
    s->order_offset = s->primitives_offset + s->capacity * int32_t(sizeof(Scene3DPrimitive));
    s->scratch_offset = s->order_offset + s->capacity * int32_t(sizeof(int32_t));
    s->count = s->order_count = 0;
    s->orientation = orientation;
    s->clip = clip;
    s->clip_x_min = x_min;
    s->clip_x_max = x_max;
    s->clip_y_min = y_min;
    s->clip_y_max = y_max;
    return s;
}

Scene3DPrimitive* scene3d_primitives(Scene3D* scene) {
    return reinterpret_cast<Scene3DPrimitive*>(reinterpret_cast<char*>(scene) +
                                               scene->primitives_offset);
}

int32_t* scene3d_order(Scene3D* scene) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(scene) + scene->order_offset);
}

int scene3d_add_point(Scene3D* scene, const int32_t tags[3], float x, float y, float z) {
    if (scene == nullptr) return 1;
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return 0;
    if (scene->clip && outside(scene, x, y)) return 0;
    Scene3DPrimitive* p = take_slot(scene, tags, 1, 1);
    if (p == nullptr) return 2;
    p->x[0] = x;
    p->y[0] = y;
    p->z[0] = z;
    set_box(p);
    return 0;
}

int scene3d_add_segment(Scene3D* scene, const int32_t tags[3], float x0, float y0, float z0,
                        float x1, float y1, float z1) {
    if (scene == nullptr) return 1;
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(z0) || std::isnan(x1) || std::isnan(y1) ||
        std::isnan(z1))
        return 0;
    if (scene->clip && (outside(scene, x0, y0) & outside(scene, x1, y1))) return 0;
    Scene3DPrimitive* p = take_slot(scene, tags, 2, 2);
    if (p == nullptr) return 2;
    p->x[0] = x0;
    p->y[0] = y0;
    p->z[0] = z0;
    p->x[1] = x1;
    p->y[1] = y1;
    p->z[1] = z1;
    p->marks[1] = 1;
    set_box(p);
    return 0;
}

int scene3d_add_triangle(Scene3D* scene, const int32_t tags[3], const float x[3], const float y[3],
                         const float z[3], bool draw_back, bool draw_front, int edge_mask) {
    if (scene == nullptr) return 1;
    for (int i = 0; i < 3; i++)
        if (std::isnan(x[i]) || std::isnan(y[i]) || std::isnan(z[i])) return 0;
    if (scene->clip &&
        (outside(scene, x[0], y[0]) & outside(scene, x[1], y[1]) & outside(scene, x[2], y[2])))
        return 0;
    int wound = (x[1] - x[0]) * (y[2] - y[0]) >= (x[2] - x[0]) * (y[1] - y[0]) ? 1 : 0;
    bool front = wound == scene->orientation;
    if (front ? !draw_front : !draw_back) return 0;
    Scene3DPrimitive* p = take_slot(scene, tags, front ? 4 : 3, 3);
    if (p == nullptr) return 2;
    for (int i = 0; i < 3; i++) {
        p->x[i] = x[i];
        p->y[i] = y[i];
        p->z[i] = z[i];
        p->marks[i] = (edge_mask >> i) & 1 ? 2 : 3;
    }
    set_box(p);
    return 0;
}

void scene3d_orient_vertices(Scene3DPrimitive* p) {
    if (p->vertex_count < 2) return;
    order_pair(p, 0);
    if (p->vertex_count < 3) return;
    order_pair(p, 1);
    order_pair(p, 0);
}

void scene3d_sort(Scene3D* scene, int first) {
    sort_by_nearest(scene, first);
}

Scene3DPlane scene3d_plane(const Scene3DPrimitive& p) {
    float ux = p.x[1] - p.x[0], uy = p.y[1] - p.y[0], uz = p.z[1] - p.z[0];
    float vx = p.x[2] - p.x[0], vy = p.y[2] - p.y[0], vz = p.z[2] - p.z[0];
    Scene3DPlane q;
    q.a = uy * vz - uz * vy;
    q.b = uz * vx - ux * vz;
    q.c = ux * vy - uy * vx;
    if (q.c < 0) {
        q.a = -q.a;
        q.b = -q.b;
        q.c = -q.c;
    }
    q.e = -(q.a * p.x[0] + q.b * p.y[0] + q.c * p.z[0]);
    q.tolerance = 0.0001f * (std::fabs(q.a) + std::fabs(q.b) + std::fabs(q.c) + std::fabs(q.e));
    return q;
}

namespace {

// Degenerate triangles (twice the area below this) hold no points.
constexpr float kDegenerate = 0.0001f;
// Parameters within this of a segment's ends do not count as inside it.
constexpr float kEnd = 0.0001f;

struct Vertex {
    float x, y, z;
};

Vertex vertex(const Scene3DPrimitive& p, int i) {
    return {p.x[i], p.y[i], p.z[i]};
}

void set_vertex(Scene3DPrimitive* p, int i, Vertex v) {
    p->x[i] = v.x;
    p->y[i] = v.y;
    p->z[i] = v.z;
}

// The point at t from p to q. Its depth stays between the ends', so a
// fragment is never nearer nor deeper than what it was cut from.
Vertex between(Vertex p, Vertex q, float t) {
    Vertex r;
    r.x = p.x + t * (q.x - p.x);
    r.y = p.y + t * (q.y - p.y);
    r.z = p.z + t * (q.z - p.z);
    r.z = std::fmin(std::fmax(r.z, std::fmin(p.z, q.z)), std::fmax(p.z, q.z));
    return r;
}

float twice_area(const Scene3DPrimitive& t) {
    return (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
}

float area(const Scene3DPrimitive& t) {
    return 0.5f * std::fabs(twice_area(t));
}

// Twice the signed area of (x, y) with the triangle's edge i, positive on
// the inner side once multiplied by the sign of the triangle's area.
float edge_side(const Scene3DPrimitive& t, int i, float x, float y) {
    int k = i == 2 ? 0 : i + 1;
    return (t.x[k] - t.x[i]) * (y - t.y[i]) - (t.y[k] - t.y[i]) * (x - t.x[i]);
}

// The part of the segment from (ax, ay) to (bx, by) inside the triangle.
Scene3DClip clip_segment(float ax, float ay, float bx, float by, const Scene3DPrimitive& t) {
    Scene3DClip miss = {0, 0, 0};
    float d = twice_area(t);
    if (!(std::fabs(d) >= kDegenerate)) return miss;
    float sign = d > 0 ? 1.0f : -1.0f;
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; i++) {
        float ea = sign * edge_side(t, i, ax, ay), eb = sign * edge_side(t, i, bx, by);
        if (ea < 0 && eb < 0) return miss;
        if (ea < 0)
            t0 = std::fmax(t0, ea / (ea - eb));
        else if (eb < 0)
            t1 = std::fmin(t1, ea / (ea - eb));
    }
    if (!(t1 > t0)) return miss;
    float dx = bx - ax, dy = by - ay, dt = t1 - t0, mid = 0.5f * (t0 + t1);
    return {dt * dt * (dx * dx + dy * dy), ax + mid * dx, ay + mid * dy};
}

// Depth of a triangle's plane at (x, y); NaN for a plane seen edge-on.
float plane_depth(const Scene3DPlane& q, float x, float y) {
    if (q.c == 0) return std::nanf("");
    return -(q.a * x + q.b * y + q.e) / q.c;
}

// Whether all vertices of p lie in front of (side 1) or behind (side -1)
// the plane.
bool all_on_side(const Scene3DPlane& q, const Scene3DPrimitive& p, int side) {
    for (int i = 0; i < p.vertex_count; i++) {
        float v = scene3d_plane_value(q, p.x[i], p.y[i], p.z[i]);
        if (side > 0 ? v < -q.tolerance : v > q.tolerance) return false;
    }
    return true;
}

// A fragment of a cut primitive: box, vertex order and moved flag made whole.
void finish_fragment(Scene3DPrimitive* p) {
    set_box(p);
    scene3d_orient_vertices(p);
    p->moved = 0;
}

// A new primitive like b (kind, tags) at the end of the order.
Scene3DPrimitive* append_fragment(Scene3D* s, const Scene3DPrimitive& b) {
    Scene3DPrimitive* p = take_slot(s, b.tag, b.kind, b.vertex_count);
    scene3d_order(s)[s->order_count++] = int32_t(p - scene3d_primitives(s));
    return p;
}

void set_triangle(Scene3DPrimitive* p, Vertex v0, Vertex v1, Vertex v2, int32_t m0, int32_t m1,
                  int32_t m2) {
    set_vertex(p, 0, v0);
    set_vertex(p, 1, v1);
    set_vertex(p, 2, v2);
    p->marks[0] = m0;
    p->marks[1] = m1;
    p->marks[2] = m2;
    finish_fragment(p);
}

// Segment b cut where it crosses the plane of triangle a.
int cut_segment(Scene3D* s, const Scene3DPrimitive& a, Scene3DPrimitive* b, bool forced) {
    Scene3DPlane q = scene3d_plane(a);
    float v0 = scene3d_plane_value(q, b->x[0], b->y[0], b->z[0]);
    float v1 = scene3d_plane_value(q, b->x[1], b->y[1], b->z[1]);
    if (v0 == v1) return 0;
    float t = v0 / (v0 - v1);
    if (!(t > kEnd && t < 1 - kEnd)) return 0;
    Vertex cut = between(vertex(*b, 0), vertex(*b, 1), t);
    if (!forced && !scene3d_point_in_triangle(a, cut.x, cut.y)) return 0;
    Scene3DPrimitive* n = append_fragment(s, *b);
    set_vertex(n, 0, cut);
    set_vertex(n, 1, vertex(*b, 1));
    n->marks[0] = 3;
    n->marks[1] = b->marks[1];
    set_vertex(b, 1, cut);
    b->marks[1] = 3;
    finish_fragment(n);
    finish_fragment(b);
    return 1;
}

// Triangle b cut by the plane of triangle a: -1 when no two of its vertices
// lie on opposite sides, else 1 when cut, 0 when not.
int cut_triangle(Scene3D* s, const Scene3DPrimitive& a, Scene3DPrimitive* b, bool forced) {
    Scene3DPlane q = scene3d_plane(a);
    float v[3];
    int side[3], zero = -1, plus = 0, minus = 0;
    for (int i = 0; i < 3; i++) {
        v[i] = scene3d_plane_value(q, b->x[i], b->y[i], b->z[i]);
        side[i] = v[i] > q.tolerance ? 1 : v[i] < -q.tolerance ? -1 : 0;
        if (side[i] == 0) zero = i;
        plus += side[i] > 0;
        minus += side[i] < 0;
    }
    if (plus == 0 || minus == 0) return -1;
    Scene3DPrimitive old = *b;
    if (zero >= 0) {
        // Through the vertex on the plane and across the opposite edge.
        int u = (zero + 1) % 3, w = (zero + 2) % 3;
        Vertex z = vertex(old, zero),
               x = between(vertex(old, u), vertex(old, w), v[u] / (v[u] - v[w]));
        if (!forced && clip_segment(z.x, z.y, x.x, x.y, a).size < 0.001f * area(a)) return 0;
        if (s->count >= s->capacity) return 0;
        set_triangle(b, z, vertex(old, u), x, old.marks[zero], old.marks[u], 3);
        set_triangle(append_fragment(s, old), z, x, vertex(old, w), 3, old.marks[u], old.marks[w]);
        return 1;
    }
    // The vertex alone on its side, then the other two in winding order.
    int l = 0;
    while (side[l] != (plus == 1 ? 1 : -1))
        l++;
    int m = (l + 1) % 3, n = (l + 2) % 3;
    Vertex lv = vertex(old, l), mv = vertex(old, m), nv = vertex(old, n);
    Vertex x = between(lv, mv, v[l] / (v[l] - v[m]));
    Vertex y = between(lv, nv, v[l] / (v[l] - v[n]));
    if (!forced && clip_segment(x.x, x.y, y.x, y.y, a).size < 0.001f * area(a)) return 0;
    if (s->capacity - s->count < 2) return 0;
    // The lone corner, then the quadrilateral left over along the diagonal
    // from x to the far corner n.
    set_triangle(b, lv, x, y, old.marks[l], 3, old.marks[n]);
    set_triangle(append_fragment(s, old), x, mv, nv, old.marks[l], old.marks[m], 3);
    set_triangle(append_fragment(s, old), x, nv, y, 3, old.marks[n], 3);
    return 1;
}

} // namespace

bool scene3d_segments_cross(const Scene3DPrimitive& p, const Scene3DPrimitive& q, float* s,
                            float* t) {
    float dx1 = p.x[1] - p.x[0], dy1 = p.y[1] - p.y[0];
    float dx2 = q.x[1] - q.x[0], dy2 = q.y[1] - q.y[0];
    float den = dx1 * dy2 - dy1 * dx2;
    if (den == 0) return false;
    float ex = q.x[0] - p.x[0], ey = q.y[0] - p.y[0];
    float sp = (ex * dy2 - ey * dx2) / den, tq = (ex * dy1 - ey * dx1) / den;
    *s = sp;
    *t = tq;
    return sp > kEnd && sp < 1 - kEnd && tq > kEnd && tq < 1 - kEnd;
}

Scene3DClip scene3d_clip_segment(const Scene3DPrimitive& segment,
                                 const Scene3DPrimitive& triangle) {
    return clip_segment(segment.x[0], segment.y[0], segment.x[1], segment.y[1], triangle);
}

Scene3DClip scene3d_clip_triangle(const Scene3DPrimitive& subject,
                                  const Scene3DPrimitive& clipper) {
    Scene3DClip miss = {0, 0, 0};
    float d = twice_area(clipper);
    if (!(std::fabs(d) >= kDegenerate)) return miss;
    float sign = d > 0 ? 1.0f : -1.0f;
    // Each of the three edges adds at most one corner.
    float px[8], py[8], nx[8], ny[8];
    int n = 3;
    for (int i = 0; i < 3; i++) {
        px[i] = subject.x[i];
        py[i] = subject.y[i];
    }
    for (int e = 0; e < 3 && n > 0; e++) {
        int m = 0;
        for (int i = 0; i < n; i++) {
            int k = i + 1 == n ? 0 : i + 1;
            float si = sign * edge_side(clipper, e, px[i], py[i]);
            float sk = sign * edge_side(clipper, e, px[k], py[k]);
            if (si >= 0) {
                nx[m] = px[i];
                ny[m++] = py[i];
            }
            // A corner on the edge is kept once, not again as a crossing.
            if ((si > 0 && sk < 0) || (si < 0 && sk > 0)) {
                float t = si / (si - sk);
                nx[m] = px[i] + t * (px[k] - px[i]);
                ny[m++] = py[i] + t * (py[k] - py[i]);
            }
        }
        n = m;
        for (int i = 0; i < n; i++) {
            px[i] = nx[i];
            py[i] = ny[i];
        }
    }
    if (n < 3) return miss;
    float sum = 0, mx = 0, my = 0;
    for (int i = 0; i < n; i++) {
        int k = i + 1 == n ? 0 : i + 1;
        sum += px[i] * py[k] - px[k] * py[i];
        mx += px[i];
        my += py[i];
    }
    return {0.5f * std::fabs(sum), mx / float(n), my / float(n)};
}

bool scene3d_point_in_triangle(const Scene3DPrimitive& t, float x, float y) {
    float d = twice_area(t);
    if (!(std::fabs(d) >= kDegenerate)) return false;
    // Unnormalised coordinates (twice the sub-areas), so the margin is in
    // drawing units squared.
    float sign = d > 0 ? 1.0f : -1.0f;
    float margin = 0.0001f * (std::fabs(t.x[2]) + std::fabs(t.y[2]));
    for (int i = 0; i < 3; i++)
        if (!(sign * edge_side(t, i, x, y) > margin)) return false;
    return true;
}

bool scene3d_overlap(const Scene3DPrimitive& p, const Scene3DPrimitive& q, float* x, float* y) {
    int np = p.vertex_count, nq = q.vertex_count;
    if (np == 1 || nq == 1) {
        if (np + nq != 4) return false; // a point with a point or a segment
        const Scene3DPrimitive& point = np == 1 ? p : q;
        *x = point.x[0];
        *y = point.y[0];
        return scene3d_point_in_triangle(np == 1 ? q : p, *x, *y);
    }
    if (np == 2 && nq == 2) {
        float s, t;
        if (!scene3d_segments_cross(p, q, &s, &t)) return false;
        *x = p.x[0] + s * (p.x[1] - p.x[0]);
        *y = p.y[0] + s * (p.y[1] - p.y[0]);
        return true;
    }
    Scene3DClip c;
    float least;
    if (np == 2 || nq == 2) {
        const Scene3DPrimitive& triangle = np == 3 ? p : q;
        c = scene3d_clip_segment(np == 2 ? p : q, triangle);
        least = 0.001f * area(triangle);
    } else {
        c = scene3d_clip_triangle(p, q);
        least = 0.001f * (area(p) + area(q));
    }
    *x = c.x;
    *y = c.y;
    return c.size > least;
}

int scene3d_split(Scene3D* scene, int32_t a, int32_t b, bool forced) {
    Scene3DPrimitive* prim = scene3d_primitives(scene);
    Scene3DPrimitive* pa = prim + a;
    Scene3DPrimitive* pb = prim + b;
    if (pa->kind == 0 || pb->kind == 0 || pa->vertex_count == 1 || pb->vertex_count == 1) return 0;
    if (pa->vertex_count == 2 && pb->vertex_count == 2) return 0;
    if (scene->count >= scene->capacity) return 0;
    bool exchanged = false;
    if (pa->vertex_count == 2) {
        Scene3DPrimitive* t = pa;
        pa = pb;
        pb = t;
        exchanged = true;
    }
    if (pb->vertex_count == 2) return cut_segment(scene, *pa, pb, forced);
    int r = cut_triangle(scene, *pa, pb, forced);
    if (r < 0 && forced && !exchanged) r = cut_triangle(scene, *pb, pa, forced);
    return r > 0 ? 1 : 0;
}

int64_t scene3d_order_budget(int32_t count) {
    int64_t levels = 1;
    while (levels < 62 && (int64_t(1) << levels) <= count)
        levels++;
    return std::max(kScene3DOrderWorkFloor, kScene3DOrderWorkPerLevel * int64_t(count) * levels);
}

namespace {

enum class Step { draw, move, cycle, split, budget, halt };

// A pair of primitives tested (planes, overlap, perhaps a cut) costs about
// as much as this many entries looked at.
constexpr int64_t kPairTestWork = 8;
// Work between two polls of the break request.
constexpr int64_t kWorkPerPoll = int64_t(1) << 14;

// One ordering of a scene: the order array is live up to order_count; the
// entries below `low` are sorted and none after them is nearer by the key.
struct Ordering {
    Scene3D* scene;
    Scene3DPrimitive* prim;
    int32_t* order;
    // reach[j], for j below low: the farthest depth any of the entries 0
    // to j reaches. Where it lies in front of P's nearest vertex, nothing
    // from there on can be behind P, and a scan stops.
    float* reach;
    Scene3DOrdering* how;
    PaintBreak* halt;
    int64_t budget;
    int64_t next_poll;
    int low;
    // The pace: the work when the scans began, the primitives to draw then
    // and those drawn since.
    int64_t start_work;
    int32_t total, drawn;
};

// Takes `units` of work from the budget; false, taking none, when they are
// not there.
bool spend(Ordering* o, int64_t units) {
    if (o->how->work + units > o->budget) return false;
    o->how->work += units;
    return true;
}

// reach[] for the entries from `from` to `to`, those before `from` valid.
void extend_reach(Ordering* o, int from, int to) {
    float far = from > 0 ? o->reach[from - 1] : INFINITY;
    for (int i = from; i < to; i++) {
        const Scene3DPrimitive& q = o->prim[o->order[i]];
        if (q.kind != 0) far = std::fmin(far, q.z[q.vertex_count - 1]);
        o->reach[i] = far;
    }
    o->how->work += to - from;
}

// Sorts from `first` on (the sort leaves its keys where reach[] was),
// making the entries sorted up to order_count when first <= low.
void sort_from(Ordering* o, int first) {
    o->how->work += sort_by_nearest(o->scene, first);
    if (first > o->low) return;
    o->low = o->scene->order_count;
    extend_reach(o, first, o->low);
}

// Looks for a primitive that must be drawn after P = order[f] but lies
// behind it somewhere; *at is its position (or the split's lowest one).
Step scan(Ordering* o, int f, int* at) {
    const Scene3DPrimitive& p = o->prim[o->order[f]];
    bool p_triangle = p.vertex_count == 3;
    Scene3DPlane pp = {};
    if (p_triangle) pp = scene3d_plane(p);
    Step step = Step::draw;
    int64_t visited = 0;
    for (int j = f - 1; j >= 0; j--) {
        if (o->how->early_stop && j < o->low && !(o->reach[j] < p.z[0])) break;
        if (!spend(o, 1)) {
            step = Step::budget;
            break;
        }
        visited++;
        const Scene3DPrimitive& q = o->prim[o->order[j]];
        if (q.kind == 0) continue;
        if (!(q.z[q.vertex_count - 1] < p.z[0])) continue;
        if (!(p.box_x_min < q.box_x_max && q.box_x_min < p.box_x_max && p.box_y_min < q.box_y_max &&
              q.box_y_min < p.box_y_max))
            continue;
        if (!spend(o, kPairTestWork)) {
            step = Step::budget;
            break;
        }
        o->how->pair_tests++;
        if (p_triangle && all_on_side(pp, q, 1)) continue;
        bool q_triangle = q.vertex_count == 3;
        Scene3DPlane qp = {};
        if (q_triangle) {
            qp = scene3d_plane(q);
            if (all_on_side(qp, p, -1)) continue;
        }
        float s, t;
        if (p.vertex_count == 2 && q.vertex_count == 2 && scene3d_segments_cross(p, q, &s, &t) &&
            q.z[0] + t * (q.z[1] - q.z[0]) > p.z[0] + s * (p.z[1] - p.z[0]))
            continue;
        float x, y;
        if (!scene3d_overlap(p, q, &x, &y)) continue;
        *at = j;
        if (scene3d_split(o->scene, o->order[f], o->order[j], false)) {
            step = Step::split;
            break;
        }
        if (p_triangle && q_triangle && plane_depth(qp, x, y) >= plane_depth(pp, x, y)) continue;
        step = q.moved ? Step::cycle : Step::move;
        break;
    }
    o->how->entries_visited += visited;
    return step;
}

// A forced split of b by a, paid for; Step::budget when there is no more.
Step try_forced_split(Ordering* o, int32_t a, int32_t b, Step* step) {
    if (!spend(o, kPairTestWork)) return *step = Step::budget;
    o->how->pair_tests++;
    return *step = scene3d_split(o->scene, a, b, true) ? Step::split : Step::draw;
}

// A cycle through P and the moved Q at j: some forced split, first of Q,
// then of the other moved primitives in front of P, then of any pair
// behind P. Draw when nothing can be split.
Step break_cycle(Ordering* o, int f, int j, int* at) {
    int32_t p = o->order[f];
    Step step = Step::draw;
    *at = j;
    if (try_forced_split(o, p, o->order[j], &step) != Step::draw) return step;
    for (int m = j - 1; m >= 0; m--) {
        if (!o->prim[o->order[m]].moved) continue;
        *at = m;
        if (try_forced_split(o, p, o->order[m], &step) != Step::draw) return step;
    }
    for (int i = f - 1; i > 0; i--) {
        for (int k = i - 1; k >= 0; k--) {
            *at = k;
            if (try_forced_split(o, o->order[i], o->order[k], &step) != Step::draw) return step;
        }
    }
    return Step::draw;
}

void paint(const Scene3DPainters& painters, const Scene3DPrimitive& q) {
    if (q.kind == 1) {
        if (painters.point) painters.point(painters.context, q.tag, q.x[0], q.y[0], q.z[0]);
    } else if (q.kind == 2) {
        if (painters.segment) painters.segment(painters.context, q.tag, q.x, q.y, q.z, q.marks);
    } else if (q.kind == 3 || q.kind == 4) {
        if (painters.triangle)
            painters.triangle(painters.context, q.tag, q.x, q.y, q.z, q.marks, q.kind == 3);
    }
}

float centroid_depth(const Scene3DPrimitive& p) {
    float sum = 0;
    for (int i = 0; i < p.vertex_count; i++)
        sum += p.z[i];
    return sum / float(p.vertex_count);
}

// Moves the primitives into the order's sequence (order[i] becomes i),
// following each cycle of the permutation once: the scans then read
// memory in order rather than a primitive apiece.
void gather(Ordering* o) {
    for (int i = 0; i < o->scene->order_count; i++) {
        if (o->order[i] == i) continue;
        Scene3DPrimitive first = o->prim[i];
        for (int j = i;;) {
            int k = o->order[j];
            o->order[j] = j;
            if (k == i) {
                o->prim[j] = first;
                break;
            }
            o->prim[j] = o->prim[k];
            j = k;
        }
    }
    o->how->work += o->scene->order_count;
}

// Whether the scans, at the pace they went once a 64th of the budget
// is spent, would overrun it four times before everything is drawn: a
// rough mesh, in which nearly every pair conflicts, then goes by centroid
// depth at once rather than after the whole budget.
bool out_of_pace(const Ordering* o) {
    const double spent = double(o->how->work - o->start_work);
    const double left = double(o->budget - o->start_work);
    if (64 * spent < left) return false;
    return spent * o->total > 4 * left * o->drawn;
}

// The next step for P = order[f], or halt when the break was asked.
Step next_step(Ordering* o, int f, int* at) {
    if (o->how->work >= o->next_poll) {
        o->next_poll = o->how->work + kWorkPerPoll;
        if (paint_poll(o->halt)) return Step::halt;
        if (out_of_pace(o)) return Step::budget;
    }
    const Scene3DPrimitive& p = o->prim[o->order[f]];
    *at = f;
    Step step = p.kind == 0 ? Step::draw : scan(o, f, at);
    if (step == Step::cycle) {
        step = break_cycle(o, f, *at, at);
        if (step == Step::split) o->how->forced_splits++;
    }
    return step;
}

// An outlined edge by its ends, the lesser end first (as bits: both copies
// of a shared edge come from the same transformed vertices).
struct EdgeKey {
    uint32_t v[4];
    bool operator==(const EdgeKey& k) const { return std::memcmp(v, k.v, sizeof v) == 0; }
};
constexpr uint32_t kEmptyEdge = 0x7fc00000; // a NaN: no stored vertex has one

EdgeKey edge_key(const Scene3DPrimitive& p, int e) {
    const int f = (e + 1) % 3;
    const bool swap = p.x[f] < p.x[e] || (p.x[f] == p.x[e] && p.y[f] < p.y[e]);
    const float k[4] = {p.x[swap ? f : e], p.y[swap ? f : e], p.x[swap ? e : f], p.y[swap ? e : f]};
    EdgeKey key;
    std::memcpy(key.v, k, sizeof key.v);
    return key;
}

uint64_t edge_hash(const EdgeKey& k) {
    uint64_t h = 0x9e3779b97f4a7c15u;
    for (uint32_t w : k.v)
        h = (h ^ w) * 0xff51afd7ed558ccdu;
    return h ^ (h >> 29);
}

constexpr int32_t kOutlinedEdge = 2;
constexpr int32_t kPlainEdge = 3;

// In a rough mesh each outlined edge belongs to two faces, and the farther
// one's stroke is covered by the nearer one's, drawn later over it: the
// farther copies lose their outline. The order runs nearest first; the
// table takes two slots an edge, or nothing is changed.
void keep_nearest_edges(Ordering* o, void* work, size_t bytes) {
    Scene3D* scene = o->scene;
    int64_t edges = 0;
    for (int i = 0; i < scene->order_count; i++) {
        const Scene3DPrimitive& p = o->prim[o->order[i]];
        if (p.kind == 3 || p.kind == 4)
            for (int e = 0; e < 3; e++)
                edges += p.marks[e] == kOutlinedEdge;
    }
    if (edges == 0 || work == nullptr) return;
    uint64_t size = 1;
    while (size < uint64_t(2 * edges))
        size <<= 1;
    if (size > bytes / sizeof(EdgeKey)) return;
    EdgeKey* table = static_cast<EdgeKey*>(work);
    for (uint64_t k = 0; k < size; k++)
        table[k].v[0] = kEmptyEdge;
    for (int i = 0; i < scene->order_count; i++) {
        Scene3DPrimitive& p = o->prim[o->order[i]];
        if (p.kind != 3 && p.kind != 4) continue;
        for (int e = 0; e < 3; e++) {
            if (p.marks[e] != kOutlinedEdge) continue;
            const EdgeKey key = edge_key(p, e);
            for (uint64_t k = edge_hash(key) & (size - 1);; k = (k + 1) & (size - 1)) {
                if (table[k].v[0] == kEmptyEdge) {
                    table[k] = key;
                    break;
                }
                if (table[k] == key) {
                    p.marks[e] = kPlainEdge;
                    break;
                }
            }
        }
    }
    o->how->work += scene->order_count + edges;
}

// What the budget left: in order of centroid depth, farthest first.
void paint_by_centroid(Ordering* o, const Scene3DPainters& painters) {
    Scene3D* scene = o->scene;
    o->how->work += sort_whole(scene, centroid_depth);
    keep_nearest_edges(o, painters.work, painters.work_bytes);
    // The primitives now come in no order of memory: ask for each a few
    // ahead of its turn.
    constexpr int kAhead = 8;
    for (int i = scene->order_count - 1; i >= 0; i--) {
        if (i >= kAhead) __builtin_prefetch(o->prim + o->order[i - kAhead]);
        if (paint_halted(o->halt, 1)) {
            o->how->halted = true;
            return;
        }
        paint(painters, o->prim[o->order[i]]);
    }
}

} // namespace

void scene3d_render_ordered(Scene3D* scene, const Scene3DPainters& painters, Scene3DOrdering* how) {
    if (!scene) return;
    Ordering o;
    o.scene = scene;
    o.prim = scene3d_primitives(scene);
    o.order = scene3d_order(scene);
    o.reach = scene_keys(scene);
    o.how = how;
    o.halt = painters.halt;
    o.budget = how->work_budget >= 0 ? how->work_budget : scene3d_order_budget(scene->count);
    o.next_poll = kWorkPerPoll;
    o.low = 0;
    for (int i = 0; i < scene->count; i++) {
        scene3d_orient_vertices(o.prim + i);
        o.order[i] = i;
    }
    scene->order_count = scene->count;
    sort_from(&o, 0);
    gather(&o);
    o.start_work = how->work;
    o.total = scene->count;
    o.drawn = 0;
    while (scene->order_count > 0) {
        int f = scene->order_count - 1;
        int at = f;
        Step step = next_step(&o, f, &at);
        if (step == Step::halt) {
            how->halted = true;
            break;
        }
        if (step == Step::budget) {
            // Out of work: what is left goes by centroid depth, so that a
            // paint of a large rough mesh costs no more than its sort.
            how->budget_spent = true;
            paint_by_centroid(&o, painters);
            break;
        }
        if (step == Step::split) {
            how->splits++;
            sort_from(&o, at);
        } else if (step == Step::move) {
            o.prim[o.order[f]].moved = 1;
            int32_t q = o.order[at];
            for (int i = at; i < f; i++)
                o.order[i] = o.order[i + 1];
            o.order[f] = q;
            how->work += f - at;
            if (at < o.low) o.low = at;
        } else {
            if (paint_halted(o.halt, 1)) {
                how->halted = true;
                break;
            }
            paint(painters, o.prim[o.order[f]]);
            o.drawn++;
            scene->order_count = f;
            if (o.low < f) {
                sort_from(&o, o.low);
            } else {
                o.low = f;
            }
        }
    }
    scene->count = 0;
    scene->order_count = 0;
}

void scene3d_render(Scene3D* scene, const Scene3DPainters& painters) {
    Scene3DOrdering how;
    scene3d_render_ordered(scene, painters, &how);
}
