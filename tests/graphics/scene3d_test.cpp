// The 3-D scene: room, what the add functions keep, vertex order, the
// depth sort and the plane of a triangle.
#include "graphics/render/scene3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tags passed to every add call; a kept primitive carries them as given, so tag[0] is 7 and tag[1]
// is -1.
const int32_t kTags[3] = {7, -1, 3};

// A scene set up in a vector of doubles, with the clip rectangle 0..100 in x and y.
struct Block {
    std::vector<double> words;
    Scene3D* scene;
    // Only half the bytes of `doubles` are lent, so Block(11) offers 44 bytes and Block(12) offers
    // 48.
    explicit Block(size_t doubles, int orientation = 1, int clip = 0) : words(doubles + 4, 0.0) {
        // The renderer lends the second half of its scratch area.
        scene = scene3d_init(words.data(), doubles * 8 / 2, orientation, clip, 0, 100, 0, 100);
    }
};

// Init answers null when 44 bytes are lent and gives capacity 0 at 48 bytes; 384 bytes (Block(96))
// hold 3 primitives.
TEST(Scene3D, RoomFollowsTheSlotSize) {
    EXPECT_EQ(Block(11).scene, nullptr);
    ASSERT_NE(Block(12).scene, nullptr);
    EXPECT_EQ(Block(12).scene->capacity, 0);
    EXPECT_EQ(Block(96).scene->capacity, 3);
    // Adding to a null scene returns 1. A full scene returns 2 instead, so callers can tell the
    // two apart.
    EXPECT_EQ(scene3d_add_point(nullptr, kTags, 1, 1, 1), 1);
}

// The memory holds the header and exactly five slots, plus 16 guard bytes that are not lent.
TEST(Scene3D, TakesCapacityAdditionsThenReportsFullWithCanaryIntact) {
    const size_t n = 5;
    std::vector<unsigned char> memory(sizeof(Scene3D) + n * kScene3DSlotBytes + 16, 0xa5);
    Scene3D* s = scene3d_init(memory.data(), memory.size() - 16, 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(s->capacity, int(n));
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {1, 2, 3};
    // Point, segment and triangle each take one slot. The five additions fill the scene, and the
    // sixth of any kind is refused with 2.
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_segment(s, kTags, 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(scene3d_add_triangle(s, kTags, x, y, z, true, true, 7), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 2);
    EXPECT_EQ(scene3d_add_triangle(s, kTags, x, y, z, true, true, 7), 2);
    EXPECT_EQ(s->count, int(n));
    // The guard bytes stay 0xa5, so nothing was written past the lent area.
    for (size_t i = memory.size() - 16; i < memory.size(); i++)
        EXPECT_EQ(memory[i], 0xa5);
}

TEST(Scene3D, SkipsNaNAndClippedPrimitives) {
    // Clip is on. A primitive is dropped only when all its vertices lie beyond one side of the
    // rectangle or any coordinate is NaN; one that spans the rectangle is kept.
    Block b(400, 1, 1);
    Scene3D* s = b.scene;
    float nan = std::nanf("");
    struct Case {
        float x0, y0, x1, y1, x2, y2;
        bool kept; // the triangle, and the segment of its first two vertices
    } cases[] = {
        {50, 50, 60, 60, 50, 60, true},   {-5, 50, -1, 60, -9, 70, false}, // all left
        {-5, 50, 150, 60, -9, 70, true},                                   // spans the rectangle
        {-5, -5, 50, -1, 150, -9, false}, // all above, different sides in x
        {nan, 50, 60, 60, 50, 60, false},
    };
    for (const Case& c : cases) {
        int before = s->count;
        float x[3] = {c.x0, c.x1, c.x2}, y[3] = {c.y0, c.y1, c.y2}, z[3] = {0, 0, 0};
        EXPECT_EQ(scene3d_add_triangle(s, kTags, x, y, z, true, true, 0), 0);
        EXPECT_EQ(s->count - before, c.kept ? 1 : 0) << c.x0 << " " << c.y0;
        before = s->count;
        EXPECT_EQ(scene3d_add_segment(s, kTags, c.x0, c.y0, 0, c.x1, c.y1, 0), 0);
        EXPECT_EQ(s->count - before, c.kept ? 1 : 0) << c.x0 << " " << c.y0;
    }
    // The rectangle's edges count as inside: x = 101 is dropped, while (100, 0) is kept. A NaN
    // depth alone also drops the point.
    int before = s->count;
    EXPECT_EQ(scene3d_add_point(s, kTags, 101, 50, 0), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 50, 50, nan), 0);
    EXPECT_EQ(s->count, before);
    EXPECT_EQ(scene3d_add_point(s, kTags, 100, 0, 0), 0);
    EXPECT_EQ(s->count, before + 1);
}

TEST(Scene3D, BackFacesFollowDrawFlagsAndOrientation) {
    // Counter-clockwise on screen with y up, clockwise with y down.
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    for (int orientation = 0; orientation <= 1; orientation++) {
        for (int draw_back = 0; draw_back <= 1; draw_back++) {
            for (int draw_front = 0; draw_front <= 1; draw_front++) {
                Block b(200, orientation);
                scene3d_add_triangle(b.scene, kTags, x, y, z, draw_back, draw_front, 5);
                // The same winding faces the viewer under orientation 1 and faces away under 0.
                // The draw flag for that side decides whether the triangle is stored, and the kind
                // (4 or 3) records which side it showed.
                bool facing = orientation == 1; // U = 1 for this winding
                bool kept = facing ? draw_front : draw_back;
                ASSERT_EQ(b.scene->count, kept ? 1 : 0);
                if (!kept) continue;
                const Scene3DPrimitive& p = scene3d_primitives(b.scene)[0];
                EXPECT_EQ(p.kind, facing ? 4 : 3);
                // These mark values are the ones outline flag 5 gives on this winding; they are
                // compared again after reordering below.
                EXPECT_EQ(p.marks[0], 2);
                EXPECT_EQ(p.marks[1], 3);
                EXPECT_EQ(p.marks[2], 2);
                EXPECT_EQ(p.tag[0], 7);
                EXPECT_EQ(p.tag[1], -1);
                EXPECT_EQ(p.box_x_max, 10);
            }
        }
    }
}

// Orienting puts the vertex of greatest z first. Each edge's mark moves with the edge, so an
// outlined edge stays outlined between the same two vertices.
TEST(Scene3D, OrientCarriesMarksWithTheirEdges) {
    Block b(200);
    // Edge 0 (v0 -> v1) outlined only; the farthest vertex first.
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {1, 2, 3};
    scene3d_add_triangle(b.scene, kTags, x, y, z, true, true, 1);
    Scene3DPrimitive p = scene3d_primitives(b.scene)[0];
    scene3d_orient_vertices(&p);
    EXPECT_EQ(p.z[0], 3);
    EXPECT_EQ(p.z[1], 2);
    EXPECT_EQ(p.z[2], 1);
    // The outlined edge joins the vertices of depth 1 and 2: now v1 -> v2.
    EXPECT_EQ(p.marks[0], 3);
    EXPECT_EQ(p.marks[1], 2);
    EXPECT_EQ(p.marks[2], 3);
    scene3d_add_segment(b.scene, kTags, 0, 0, 1, 5, 5, 4);
    Scene3DPrimitive q = scene3d_primitives(b.scene)[1];
    scene3d_orient_vertices(&q);
    // For a segment the end of greater z (4, at x = 5) comes first, and the two marks swap places.
    EXPECT_EQ(q.x[0], 5);
    EXPECT_EQ(q.marks[0], 1);
    EXPECT_EQ(q.marks[1], 0);
}

// The first two order entries stay as they are, including their moved flag. The rest are sorted by
// z[0] from largest to smallest, with ties allowed, and have moved cleared.
TEST(Scene3D, SortPutsNearestFirstAndClearsMoved) {
    Block b(4000);
    const float depths[] = {3, -1, 7, 7, 0.5f, 12, -4, 2, 9, 1, 5, 5, 6};
    for (float d : depths)
        scene3d_add_point(b.scene, kTags, 1, 1, d);
    Scene3DPrimitive* prim = scene3d_primitives(b.scene);
    int32_t* order = scene3d_order(b.scene);
    int n = b.scene->count;
    for (int i = 0; i < n; i++) {
        order[i] = i;
        prim[i].moved = 1;
    }
    b.scene->order_count = n;
    scene3d_sort(b.scene, 2);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(prim[0].moved, 1);
    for (int i = 3; i < n; i++)
        EXPECT_GE(prim[order[i - 1]].z[0], prim[order[i]].z[0]);
    for (int i = 2; i < n; i++)
        EXPECT_EQ(prim[order[i]].moved, 0);
}

TEST(Scene3D, PlaneFacesTheViewerWithItsTolerance) {
    Block b(200);
    // The triangle lies flat at z = 5, so the plane has no x or y term.
    float x[3] = {0, 0, 10}, y[3] = {0, 10, 0}, z[3] = {5, 5, 5};
    scene3d_add_triangle(b.scene, kTags, x, y, z, true, true, 0);
    Scene3DPlane q = scene3d_plane(scene3d_primitives(b.scene)[0]);
    EXPECT_EQ(q.a, 0);
    EXPECT_EQ(q.b, 0);
    EXPECT_EQ(q.c, 100);
    EXPECT_EQ(q.e, -500);
    EXPECT_FLOAT_EQ(q.tolerance, 0.06f);
    // The plane value is above the tolerance on the nearer side (z = 6) and below its negative at
    // z = 4.
    EXPECT_GT(scene3d_plane_value(q, 3, 3, 6), q.tolerance); // nearer: in front
    EXPECT_LT(scene3d_plane_value(q, 3, 3, 4), -q.tolerance);
}

} // namespace
