/*
 * Builds and paints one depth scene inside memory the caller lends. scene3d_init lays out the
 * header, the primitive slots, the order array and the scratch array, all reached through byte
 * offsets stored in the header. The add functions drop NaN, clipped and unwanted-face input, then
 * fill the slot take_slot hands out and record its bounding box. scene3d_orient_vertices and
 * scene3d_sort arrange vertices and order entries by z, where larger is nearer, and scene3d_plane
 * gives a triangle's plane. scene3d_render walks the slots and calls the painters, and count and
 * capacity in the header are the state every call shares.
 */
#include "graphics/render/scene3d.h"

#include <cmath>

namespace {

// The box covers only the first vertex_count vertices, so it must be rebuilt after any vertex
// changes.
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
    // With a clip rectangle of [0, 10] by [0, 10], the point (-1, 12) gives 1 | 8 = 9.
    return (x < s->clip_x_min ? 1 : 0) | (x > s->clip_x_max ? 2 : 0) | (y < s->clip_y_min ? 4 : 0) |
           (y > s->clip_y_max ? 8 : 0);
}

// The next free slot with its tags set, or null when full.
Scene3DPrimitive* take_slot(Scene3D* s, const int32_t tags[3], int kind, int vertex_count) {
    // When the scene is full, count is left unchanged and nothing is written.
    if (s->count >= s->capacity) return nullptr;
    Scene3DPrimitive* p = scene3d_primitives(s) + s->count++;
    p->kind = kind;
    p->vertex_count = vertex_count;
    for (int i = 0; i < 3; i++) {
        // Unused vertices and marks are zeroed so that a point or segment carries defined values
        // in x[2], y[2], z[2] and marks[2].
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
    // Equal depths, or a NaN depth, keep the current order.
    if (!(p->z[i + 1] > p->z[i])) return;
    swap_vertices(p, i, i + 1);
    // A segment's marks belong to its ends. A triangle's mark i belongs to edge i -> i + 1, so
    // swapping vertices 0 and 1 exchanges the marks of edges 1 and 2, and swapping vertices 1 and
    // 2 exchanges the marks of edges 0 and 2.
    if (p->vertex_count == 2)
        swap_marks(p, 0, 1);
    else if (i == 0)
        swap_marks(p, 1, 2);
    else
        swap_marks(p, 0, 2);
}

} // namespace

Scene3D* scene3d_init(void* memory, size_t bytes, int orientation, int clip, float x_min,
                      float x_max, float y_min, float y_max) {
    if (memory == nullptr || bytes < sizeof(Scene3D)) return nullptr;
    // A 96-byte slot holds one primitive plus one order int and one scratch int. For example, 48 +
    // 960 bytes give 10 slots.
    size_t slots = (bytes - sizeof(Scene3D)) / kScene3DSlotBytes;
    // Offsets stay within int32.
    size_t most = (INT32_MAX - sizeof(Scene3D)) / kScene3DSlotBytes;
    if (slots > most) slots = most;
    Scene3D* s = static_cast<Scene3D*>(memory);
    s->capacity = static_cast<int32_t>(slots);
    s->primitives_offset = sizeof(Scene3D);
    // The order array follows all capacity slots and the scratch array follows it. With capacity
    // 10, order starts at 48 + 880 = 928 and scratch at 968.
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
    // A skipped point returns 0, just like an added one.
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
    // A segment is dropped only when both ends lie beyond the same side, so one that crosses the
    // rectangle is kept.
    if (scene->clip && (outside(scene, x0, y0) & outside(scene, x1, y1))) return 0;
    Scene3DPrimitive* p = take_slot(scene, tags, 2, 2);
    if (p == nullptr) return 2;
    p->x[0] = x0;
    p->y[0] = y0;
    p->z[0] = z0;
    p->x[1] = x1;
    p->y[1] = y1;
    p->z[1] = z1;
    // Both ends carry the mark for "as added" (0 and 1).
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
    // This is the sign of the 2-D cross product, and zero area counts as 1. For (0,0), (1,0),
    // (0,1): 1*1 >= 0*0, so wound is 1.
    int wound = (x[1] - x[0]) * (y[2] - y[0]) >= (x[2] - x[0]) * (y[1] - y[0]) ? 1 : 0;
    bool front = wound == scene->orientation;
    if (front ? !draw_front : !draw_back) return 0;
    Scene3DPrimitive* p = take_slot(scene, tags, front ? 4 : 3, 3);
    if (p == nullptr) return 2;
    for (int i = 0; i < 3; i++) {
        p->x[i] = x[i];
        p->y[i] = y[i];
        p->z[i] = z[i];
        // For example, edge_mask 5 outlines edges 0 and 2.
        p->marks[i] = (edge_mask >> i) & 1 ? 2 : 3;
    }
    set_box(p);
    return 0;
}

void scene3d_orient_vertices(Scene3DPrimitive* p) {
    // These three compare-swaps form a sorting network, leaving z[0] >= z[1] >= z[2] when no depth
    // is NaN.
    if (p->vertex_count < 2) return;
    order_pair(p, 0);
    if (p->vertex_count < 3) return;
    order_pair(p, 1);
    order_pair(p, 0);
}

void scene3d_sort(Scene3D* scene, int first) {
    int32_t* order = scene3d_order(scene);
    Scene3DPrimitive* prim = scene3d_primitives(scene);
    // Only the entries from first to order_count are sorted, and the key is z[0], so vertices must
    // already be oriented.
    int n = scene->order_count - first;
    // Shell sort with gaps 1, 4, 13, and so on, starting from the largest gap below n; for n = 20
    // the gaps are 13, 4, 1.
    int gap = 1;
    while (3 * gap + 1 < n)
        gap = 3 * gap + 1;
    for (; n > 1 && gap > 0; gap /= 3) {
        for (int i = first + gap; i < scene->order_count; i++) {
            int32_t entry = order[i];
            float key = prim[entry].z[0];
            int j = i;
            // Nearer first; an entry passes earlier ones of the same or lower key.
            while (j - gap >= first && prim[order[j - gap]].z[0] <= key) {
                order[j] = order[j - gap];
                j -= gap;
            }
            order[j] = entry;
        }
    }
    for (int i = first; i < scene->order_count; i++)
        prim[order[i]].moved = 0;
}

Scene3DPlane scene3d_plane(const Scene3DPrimitive& p) {
    float ux = p.x[1] - p.x[0], uy = p.y[1] - p.y[0], uz = p.z[1] - p.z[0];
    float vx = p.x[2] - p.x[0], vy = p.y[2] - p.y[0], vz = p.z[2] - p.z[0];
    Scene3DPlane q;
    q.a = uy * vz - uz * vy;
    q.b = uz * vx - ux * vz;
    q.c = ux * vy - uy * vx;
    // Making c non-negative points the normal towards larger z, which is the viewer.
    if (q.c < 0) {
        q.a = -q.a;
        q.b = -q.b;
        q.c = -q.c;
    }
    q.e = -(q.a * p.x[0] + q.b * p.y[0] + q.c * p.z[0]);
    // The tolerance scales with the coefficients: a = b = 0, c = 2, e = -4 gives 0.0006.
    q.tolerance = 0.0001f * (std::fabs(q.a) + std::fabs(q.b) + std::fabs(q.c) + std::fabs(q.e));
    return q;
}

// Stand-in until the depth ordering lands: draws in the order added.
void scene3d_render(Scene3D* scene, const Scene3DPainters& painters) {
    if (!scene) return;
    Scene3DPrimitive* p = scene3d_primitives(scene);
    // Slots are visited in slot order, not through the order array, and kind 0 matches no branch,
    // so it is skipped.
    for (int i = 0; i < scene->count; i++) {
        const Scene3DPrimitive& q = p[i];
        if (q.kind == 1) {
            if (painters.point) painters.point(painters.context, q.tag, q.x[0], q.y[0], q.z[0]);
        } else if (q.kind == 2) {
            if (painters.segment) painters.segment(painters.context, q.tag, q.x, q.y, q.z, q.marks);
        } else if (q.kind == 3 || q.kind == 4) {
            if (painters.triangle)
                painters.triangle(painters.context, q.tag, q.x, q.y, q.z, q.marks, q.kind == 3);
        }
    }
    // Zeroing the counts empties the scene, so later adds reuse slots from the start.
    scene->count = 0;
    scene->order_count = 0;
}
