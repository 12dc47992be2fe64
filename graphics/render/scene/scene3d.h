// The depth-sorted scene of one 3-D subplot: points, segments and triangles
// in drawing coordinates with depth (larger is nearer), kept in scratch
// memory the renderer lends for one drawing. Offsets instead of pointers
// and 32-bit tags keep a slot at 96 bytes, so that a block holds as many
// primitives on every machine. All primitive arithmetic is single
// precision: the tolerances decide which primitives are split.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/render/drawing/paint_break.h"

struct Scene3DPrimitive {
    int32_t kind; // 0 removed, 1 point, 2 segment, 3 triangle facing away, 4 facing the viewer
    int32_t vertex_count;
    float x[3], y[3], z[3];
    // Segment: end marks (0, 1 as added, 3 made by a cut); triangle: edge
    // i -> i + 1 is 2 outlined, 3 not.
    int32_t marks[3];
    float box_x_min, box_x_max, box_y_min, box_y_max;
    int32_t moved;
    int32_t tag[3]; // record position, material position or -1, number
};

struct Scene3D {
    // Byte offsets from the header to the primitives, the drawing order
    // and the scratch array of the same length.
    int32_t primitives_offset, order_offset, scratch_offset;
    int32_t capacity, count, order_count;
    int32_t orientation; // 1 when the drawing's y axis points down
    int32_t clip;
    float clip_x_min, clip_x_max, clip_y_min, clip_y_max;
};

static_assert(sizeof(Scene3D) == 48, "scene header");
static_assert(sizeof(Scene3DPrimitive) == 88, "scene primitive");
constexpr size_t kScene3DSlotBytes = sizeof(Scene3DPrimitive) + 2 * sizeof(int32_t);
static_assert(kScene3DSlotBytes == 96, "scene slot");

// Sets a scene up in bytes of scratch memory (aligned to 8): header, slots,
// then the two int arrays. Null when the header does not fit.
Scene3D* scene3d_init(void* memory, size_t bytes, int orientation, int clip, float x_min,
                      float x_max, float y_min, float y_max);
Scene3DPrimitive* scene3d_primitives(Scene3D* scene);
int32_t* scene3d_order(Scene3D* scene);

// 0 added or skipped (NaN, clipped, unwanted face), 1 no scene, 2 full.
int scene3d_add_point(Scene3D* scene, const int32_t tags[3], float x, float y, float z);
int scene3d_add_segment(Scene3D* scene, const int32_t tags[3], float x0, float y0, float z0,
                        float x1, float y1, float z1);
int scene3d_add_triangle(Scene3D* scene, const int32_t tags[3], const float x[3], const float y[3],
                         const float z[3], bool draw_back, bool draw_front, int edge_mask);

// Nearest vertex first, marks carried along.
void scene3d_orient_vertices(Scene3DPrimitive* p);
// Sorts the order entries from first on by nearest depth, nearest first.
void scene3d_sort(Scene3D* scene, int first);

struct Scene3DPlane {
    float a, b, c, e, tolerance;
};
// The plane of a triangle with its normal towards the viewer.
Scene3DPlane scene3d_plane(const Scene3DPrimitive& p);
inline float scene3d_plane_value(const Scene3DPlane& q, float x, float y, float z) {
    return q.a * x + q.b * y + q.c * z + q.e;
}

// Where segments p and q cross in the drawing plane, ends excluded: the
// parameters s along p and t along q, each 0 at vertex 0 and 1 at vertex 1.
bool scene3d_segments_cross(const Scene3DPrimitive& p, const Scene3DPrimitive& q, float* s,
                            float* t);
// Size of what one primitive leaves inside a triangle (squared length of a
// segment, area of a triangle) and its midpoint or mean; 0 when it misses.
struct Scene3DClip {
    float size, x, y;
};
Scene3DClip scene3d_clip_segment(const Scene3DPrimitive& segment, const Scene3DPrimitive& triangle);
Scene3DClip scene3d_clip_triangle(const Scene3DPrimitive& subject, const Scene3DPrimitive& clipper);
// Strictly inside, with a margin; a degenerate triangle holds no points.
bool scene3d_point_in_triangle(const Scene3DPrimitive& triangle, float x, float y);
// Whether p and q cover enough of each other in the drawing plane to matter,
// and a point where they do.
bool scene3d_overlap(const Scene3DPrimitive& p, const Scene3DPrimitive& q, float* x, float* y);
// Cuts primitive b by the plane of a (a segment by a triangle's plane, the
// roles exchanged when needed), appending the new fragments to the order.
// Forced: cut wherever the plane crosses, else only along a line inside a.
// 1 when split, 0 when not (also when the scene is full).
int scene3d_split(Scene3D* scene, int32_t a, int32_t b, bool forced);

// The renderer's painters, called farthest primitive first with the tags
// given when the primitive was added.
struct Scene3DPainters {
    void (*point)(void* context, const int32_t tags[3], float x, float y, float z);
    void (*segment)(void* context, const int32_t tags[3], const float x[2], const float y[2],
                    const float z[2], const int32_t marks[2]);
    void (*triangle)(void* context, const int32_t tags[3], const float x[3], const float y[3],
                     const float z[3], const int32_t marks[3], bool facing_away);
    void* context;
    PaintBreak* halt = nullptr; // polled while ordering and painting; null never stops
    // Memory the ordering may use before the first primitive is painted
    // (the painters' own work area, free until then); none: not used.
    void* work = nullptr;
    size_t work_bytes = 0;
};

// Orders everything back to front and hands it to the painters; the scene
// is spent afterwards. The ordering's work is bounded (see
// scene3d_order_budget): past it, what is left is painted in order of
// centroid depth, and an outlined edge that several of those triangles
// share (neighbours in a rough mesh) is outlined by the nearest alone, when
// the painters' work memory holds a table of the edges. A break asked
// through the painters' halt ends it where it is, what was painted kept.
void scene3d_render(Scene3D* scene, const Scene3DPainters& painters);

// The ordering's work per paint of `count` primitives: this many units per
// primitive and doubling of the count, at least the floor, so that small
// scenes are always ordered in full. A unit is an order entry looked at or
// shifted, or a sort comparison; a pair of primitives tested costs eight.
constexpr int64_t kScene3DOrderWorkPerLevel = 32;
constexpr int64_t kScene3DOrderWorkFloor = int64_t(1) << 16;
int64_t scene3d_order_budget(int32_t count);

// How scene3d_render orders, for tests: the full conflict scan instead of
// the one that stops where depths can no longer reach, another budget
// (-1: scene3d_order_budget), and counts.
struct Scene3DOrdering {
    bool early_stop = true;
    int64_t work_budget = -1;
    int64_t work = 0;            // units spent, the sorts' included
    int64_t pair_tests = 0;      // pairs tested (conflict tests and forced split tries)
    int64_t entries_visited = 0; // order entries the conflict scans looked at
    int32_t splits = 0, forced_splits = 0;
    bool budget_spent = false;
    bool halted = false; // the break was asked: the rest is not painted
};
void scene3d_render_ordered(Scene3D* scene, const Scene3DPainters& painters,
                            Scene3DOrdering* ordering);
