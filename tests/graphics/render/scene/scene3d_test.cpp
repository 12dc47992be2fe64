// The 3-D scene: room, what the add functions keep, vertex order, the
// depth sort, the plane of a triangle, the overlap tests, splitting, and
// the drawing order checked against a z-buffer.
#include "graphics/render/scene/scene3d.h"
#include "tests/graphics/stop_at.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const int32_t kTags[3] = {7, -1, 3};

struct Block {
    std::vector<double> words;
    Scene3D* scene;
    explicit Block(size_t doubles, int orientation = 1, int clip = 0) : words(doubles + 4, 0.0) {
        // The renderer lends the second half of its scratch area.
        scene = scene3d_init(words.data(), doubles * 8 / 2, orientation, clip, 0, 100, 0, 100);
    }
};

TEST(Scene3D, RoomFollowsTheSlotSize) {
    EXPECT_EQ(Block(11).scene, nullptr);
    ASSERT_NE(Block(12).scene, nullptr);
    EXPECT_EQ(Block(12).scene->capacity, 0);
    EXPECT_EQ(Block(96).scene->capacity, 3);
    EXPECT_EQ(scene3d_add_point(nullptr, kTags, 1, 1, 1), 1);
}

TEST(Scene3D, TakesCapacityAdditionsThenReportsFullWithCanaryIntact) {
    const size_t n = 5;
    std::vector<unsigned char> memory(sizeof(Scene3D) + n * kScene3DSlotBytes + 16, 0xa5);
    Scene3D* s = scene3d_init(memory.data(), memory.size() - 16, 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(s->capacity, int(n));
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {1, 2, 3};
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_segment(s, kTags, 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(scene3d_add_triangle(s, kTags, x, y, z, true, true, 7), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 0);
    EXPECT_EQ(scene3d_add_point(s, kTags, 1, 2, 3), 2);
    EXPECT_EQ(scene3d_add_triangle(s, kTags, x, y, z, true, true, 7), 2);
    EXPECT_EQ(s->count, int(n));
    for (size_t i = memory.size() - 16; i < memory.size(); i++)
        EXPECT_EQ(memory[i], 0xa5);
}

TEST(Scene3D, SkipsNaNAndClippedPrimitives) {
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
                bool facing = orientation == 1; // U = 1 for this winding
                bool kept = facing ? draw_front : draw_back;
                ASSERT_EQ(b.scene->count, kept ? 1 : 0);
                if (!kept) continue;
                const Scene3DPrimitive& p = scene3d_primitives(b.scene)[0];
                EXPECT_EQ(p.kind, facing ? 4 : 3);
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
    EXPECT_EQ(q.x[0], 5);
    EXPECT_EQ(q.marks[0], 1);
    EXPECT_EQ(q.marks[1], 0);
}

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
    float x[3] = {0, 0, 10}, y[3] = {0, 10, 0}, z[3] = {5, 5, 5};
    scene3d_add_triangle(b.scene, kTags, x, y, z, true, true, 0);
    Scene3DPlane q = scene3d_plane(scene3d_primitives(b.scene)[0]);
    EXPECT_EQ(q.a, 0);
    EXPECT_EQ(q.b, 0);
    EXPECT_EQ(q.c, 100);
    EXPECT_EQ(q.e, -500);
    EXPECT_FLOAT_EQ(q.tolerance, 0.06f);
    EXPECT_GT(scene3d_plane_value(q, 3, 3, 6), q.tolerance); // nearer: in front
    EXPECT_LT(scene3d_plane_value(q, 3, 3, 4), -q.tolerance);
}

// A primitive from vertex triples (x, y, z), oriented as the scene keeps
// them; a triangle faces the viewer.
Scene3DPrimitive make(std::initializer_list<float> xyz) {
    Scene3DPrimitive p = {};
    p.vertex_count = int32_t(xyz.size() / 3);
    p.kind = p.vertex_count == 3 ? 4 : p.vertex_count;
    const float* v = xyz.begin();
    for (int i = 0; i < p.vertex_count; i++) {
        p.x[i] = v[3 * i];
        p.y[i] = v[3 * i + 1];
        p.z[i] = v[3 * i + 2];
        p.marks[i] = p.vertex_count == 3 ? 2 : i;
    }
    p.box_x_min = std::fmin(p.x[0], std::fmin(p.x[1], p.vertex_count > 2 ? p.x[2] : p.x[0]));
    p.box_x_max = std::fmax(p.x[0], std::fmax(p.x[1], p.vertex_count > 2 ? p.x[2] : p.x[0]));
    p.box_y_min = std::fmin(p.y[0], std::fmin(p.y[1], p.vertex_count > 2 ? p.y[2] : p.y[0]));
    p.box_y_max = std::fmax(p.y[0], std::fmax(p.y[1], p.vertex_count > 2 ? p.y[2] : p.y[0]));
    if (p.vertex_count == 1) p.x[1] = p.x[2] = p.y[1] = p.y[2] = 0;
    scene3d_orient_vertices(&p);
    return p;
}

TEST(Scene3D, SegmentsCrossOnlyAwayFromTheirEnds) {
    struct Case {
        float px0, py0, px1, py1, qx0, qy0, qx1, qy1;
        bool cross;
        float s, t;
    } cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, true, 0.5f, 0.5f},
        {0, 0, 10, 0, 2, -5, 2, 15, true, 0.2f, 0.25f},
        {0, 0, 10, 10, 10, 10, 20, 0, false, 0, 0},    // ends touch
        {0, 0, 10, 0, 5, 0.0005f, 5, 10, false, 0, 0}, // q's end within 0.0001 of p
        {0, 0, 10, 0, 0, 1, 10, 1, false, 0, 0},       // parallel
        {0, 0, 10, 0, 20, -5, 20, 5, false, 0, 0},     // lines cross beyond p
        {0, 0, 10, 0, 0.002f, -5, 0.002f, 5, true, 0.0002f, 0.5f},
    };
    for (const Case& c : cases) {
        Scene3DPrimitive p = make({c.px0, c.py0, 1, c.px1, c.py1, 0});
        Scene3DPrimitive q = make({c.qx0, c.qy0, 1, c.qx1, c.qy1, 0});
        float s = -1, t = -1;
        EXPECT_EQ(scene3d_segments_cross(p, q, &s, &t), c.cross) << c.qx0 << " " << c.qy0;
        if (!c.cross) continue;
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(t, c.t, 1e-6);
    }
}

TEST(Scene3D, PointInTriangleMarginIsInSquaredDrawingUnits) {
    // Twice the sub-areas must exceed 0.0001 * (|x2| + |y2|) = 0.01 here;
    // as fractions of the area the point at y = 0.5 would be outside.
    for (int winding = 0; winding < 2; winding++) {
        Scene3DPrimitive t =
            winding ? make({0, 0, 3, 100, 0, 2, 0, 100, 1}) : make({100, 0, 3, 0, 0, 2, 0, 100, 1});
        struct Case {
            float x, y;
            bool inside;
        } cases[] = {{20, 20, true},        {50, 0.5f, true}, {50, 0.001f, true},
                     {50, 0.00005f, false}, {50, 0, false},   {50, -1, false},
                     {0, 0, false},         {60, 60, false},  {49, 50.99f, true}};
        for (const Case& c : cases)
            EXPECT_EQ(scene3d_point_in_triangle(t, c.x, c.y), c.inside) << c.x << " " << c.y;
    }
    Scene3DPrimitive flat = make({0, 0, 0, 10, 10, 0, 20, 20.000001f, 0});
    EXPECT_FALSE(scene3d_point_in_triangle(flat, 10, 10));
}

TEST(Scene3D, ClipsGiveInsideLengthAndOverlapArea) {
    Scene3DPrimitive t = make({0, 0, 0, 10, 0, 0, 0, 10, 0});
    Scene3DPrimitive cw = make({0, 0, 0, 0, 10, 0, 10, 0, 0});
    for (const Scene3DPrimitive* tri : {&t, &cw}) {
        Scene3DClip c = scene3d_clip_segment(make({-5, 2, 0, 15, 2, 0}), *tri);
        EXPECT_NEAR(c.size, 64, 1e-4); // from x 0 to 8
        EXPECT_NEAR(c.x, 4, 1e-5);
        EXPECT_NEAR(c.y, 2, 1e-5);
        EXPECT_EQ(scene3d_clip_segment(make({-5, 20, 0, 15, 20, 0}), *tri).size, 0);
        // The square corner of 5 x 5 inside.
        Scene3DClip a = scene3d_clip_triangle(make({0, 0, 0, 20, 0, 0, 0, 20, 0}), *tri);
        EXPECT_NEAR(a.size, 50, 1e-4);
        a = scene3d_clip_triangle(make({5, 5, 0, 5, -5, 0, -5, 5, 0}), *tri);
        EXPECT_NEAR(a.size, 25, 1e-4);
        EXPECT_NEAR(a.x, 2.5, 1e-5);
        EXPECT_NEAR(a.y, 2.5, 1e-5);
        EXPECT_EQ(scene3d_clip_triangle(make({20, 20, 0, 30, 20, 0, 20, 30, 0}), *tri).size, 0);
    }
    // Nothing lies inside a degenerate triangle.
    Scene3DPrimitive line = make({0, 0, 0, 5, 5, 0, 10, 10, 0});
    EXPECT_EQ(scene3d_clip_triangle(t, line).size, 0);
    EXPECT_EQ(scene3d_clip_segment(make({0, 10, 0, 10, 0, 0}), line).size, 0);
}

TEST(Scene3D, OverlapByKindsAndThresholds) {
    Scene3DPrimitive point = make({2, 2, 0});
    Scene3DPrimitive outside = make({20, 2, 0});
    Scene3DPrimitive segment = make({-5, 2, 0, 15, 2, 1});
    Scene3DPrimitive crossing = make({2, -5, 0, 2, 15, 1});
    Scene3DPrimitive tri = make({0, 0, 0, 10, 0, 0, 0, 10, 0});
    Scene3DPrimitive big = make({-100, -100, 0, 200, -100, 0, -100, 200, 0});
    // An overlap of 0.001 * 45050 is needed; a sliver of 5.25 is not enough.
    Scene3DPrimitive corner = make({9, 0.5f, 0, 12, 0.5f, 0, 9, -3, 0});
    Scene3DPrimitive grazing = make({9.99f, -1, 0, 9.99f, 1, 0});
    struct Case {
        const Scene3DPrimitive *p, *q;
        bool overlap;
        float x, y;
    } cases[] = {
        {&point, &point, false, 0, 0},     {&point, &segment, false, 0, 0},
        {&segment, &point, false, 0, 0},   {&point, &tri, true, 2, 2},
        {&tri, &point, true, 2, 2},        {&outside, &tri, false, 0, 0},
        {&segment, &crossing, true, 2, 2}, {&segment, &tri, true, 4, 2},
        {&tri, &segment, true, 4, 2},      {&tri, &big, true, 10 / 3.0f, 10 / 3.0f},
        {&corner, &big, false, 0, 0},      {&grazing, &tri, false, 0, 0},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        EXPECT_EQ(scene3d_overlap(*c.p, *c.q, &x, &y), c.overlap) << (&c - cases);
        if (!c.overlap) continue;
        EXPECT_NEAR(x, c.x, 1e-4) << (&c - cases);
        EXPECT_NEAR(y, c.y, 1e-4) << (&c - cases);
    }
}

// A scene from primitives given as vertex triples; triangles take tag 2 =
// their number, so that rasters tell them apart.
struct TestScene {
    std::vector<double> words;
    Scene3D* scene;
    explicit TestScene(int capacity, int orientation = 1)
        : words((sizeof(Scene3D) + size_t(capacity) * kScene3DSlotBytes) / 8 + 1) {
        scene = scene3d_init(words.data(), sizeof(Scene3D) + size_t(capacity) * kScene3DSlotBytes,
                             orientation, 0, 0, 0, 0, 0);
    }
    int add(std::initializer_list<float> xyz, int id = 0, int edges = 7) {
        int32_t tags[3] = {1, -1, id};
        const float* v = xyz.begin();
        if (xyz.size() == 3) return scene3d_add_point(scene, tags, v[0], v[1], v[2]);
        if (xyz.size() == 6)
            return scene3d_add_segment(scene, tags, v[0], v[1], v[2], v[3], v[4], v[5]);
        float x[3] = {v[0], v[3], v[6]}, y[3] = {v[1], v[4], v[7]}, z[3] = {v[2], v[5], v[8]};
        return scene3d_add_triangle(scene, tags, x, y, z, true, true, edges);
    }
    Scene3DPrimitive& at(int i) { return scene3d_primitives(scene)[i]; }
    // The order as scene3d_render starts it.
    void prepare() {
        for (int i = 0; i < scene->count; i++) {
            scene3d_orient_vertices(&at(i));
            scene3d_order(scene)[i] = i;
        }
        scene->order_count = scene->count;
    }
};

struct Call {
    int kind; // vertex count
    int32_t tags[3];
    float x[3], y[3], z[3];
    int32_t marks[3];
    bool facing_away;
    bool operator==(const Call& o) const { return std::memcmp(this, &o, sizeof(Call)) == 0; }
};

struct Recorder {
    std::vector<Call> calls;
    static Call& next(void* c, int kind, const int32_t tags[3], const float x[], const float y[],
                      const float z[], const int32_t marks[]) {
        Call call;
        std::memset(&call, 0, sizeof call);
        call.kind = kind;
        std::memcpy(call.tags, tags, sizeof call.tags);
        for (int i = 0; i < kind; i++) {
            call.x[i] = x[i];
            call.y[i] = y[i];
            call.z[i] = z[i];
            if (marks) call.marks[i] = marks[i];
        }
        static_cast<Recorder*>(c)->calls.push_back(call);
        return static_cast<Recorder*>(c)->calls.back();
    }
    static void point(void* c, const int32_t tags[3], float x, float y, float z) {
        next(c, 1, tags, &x, &y, &z, nullptr);
    }
    static void segment(void* c, const int32_t tags[3], const float x[2], const float y[2],
                        const float z[2], const int32_t marks[2]) {
        next(c, 2, tags, x, y, z, marks);
    }
    static void triangle(void* c, const int32_t tags[3], const float x[3], const float y[3],
                         const float z[3], const int32_t marks[3], bool facing_away) {
        next(c, 3, tags, x, y, z, marks).facing_away = facing_away;
    }
    Scene3DPainters painters() { return {point, segment, triangle, this}; }
    int count(int kind) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.kind == kind;
        return n;
    }
};

// Normalised barycentric coordinates of the pixel centre (px, py); inside
// or on the triangle when none is negative.
bool covers(const float x[3], const float y[3], float px, float py, float w[3]) {
    float d = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (d == 0) return false;
    for (int i = 0; i < 3; i++) {
        int k = (i + 1) % 3, l = (i + 2) % 3;
        w[i] = ((x[k] - px) * (y[l] - py) - (x[l] - px) * (y[k] - py)) / d;
        if (w[i] < 0) return false;
    }
    return true;
}

constexpr int kSide = 64;

// Calls fill(pixel, w) for the pixel centres the triangle covers.
template <class Fill> void rasterize(const float x[3], const float y[3], Fill fill) {
    int x0 = std::max(0, int(std::floor(std::fmin(x[0], std::fmin(x[1], x[2])))));
    int x1 = std::min(kSide - 1, int(std::ceil(std::fmax(x[0], std::fmax(x[1], x[2])))));
    int y0 = std::max(0, int(std::floor(std::fmin(y[0], std::fmin(y[1], y[2])))));
    int y1 = std::min(kSide - 1, int(std::ceil(std::fmax(y[0], std::fmax(y[1], y[2])))));
    float w[3];
    for (int py = y0; py <= y1; py++)
        for (int px = x0; px <= x1; px++)
            if (covers(x, y, px + 0.5f, py + 0.5f, w)) fill(py * kSide + px, w);
}

// Triangles filled in call order, each pixel taking the last one's id.
std::vector<int> painted(const std::vector<Call>& calls) {
    std::vector<int> raster(kSide * kSide, 0);
    for (const Call& c : calls)
        if (c.kind == 3) rasterize(c.x, c.y, [&](int i, const float*) { raster[i] = c.tags[2]; });
    return raster;
}

struct Face {
    float x[3], y[3], z[3];
    int id;
};

// The nearest face at each pixel centre.
std::vector<int> z_buffered(const std::vector<Face>& faces) {
    std::vector<int> raster(kSide * kSide, 0);
    std::vector<float> depth(kSide * kSide, -INFINITY);
    for (const Face& f : faces) {
        rasterize(f.x, f.y, [&](int i, const float* w) {
            float d = w[0] * f.z[0] + w[1] * f.z[1] + w[2] * f.z[2];
            if (d > depth[i]) {
                depth[i] = d;
                raster[i] = f.id;
            }
        });
    }
    return raster;
}

// Adds the faces to a scene with room to spare, draws it and counts the
// pixels where the painted raster differs from the z-buffered one.
Recorder draw_against_z_buffer(const std::vector<Face>& faces, Scene3DOrdering* how, int* differ) {
    TestScene t(int(faces.size()) * 40);
    for (const Face& f : faces)
        t.add({f.x[0], f.y[0], f.z[0], f.x[1], f.y[1], f.z[1], f.x[2], f.y[2], f.z[2]}, f.id);
    Recorder r;
    scene3d_render_ordered(t.scene, r.painters(), how);
    std::vector<int> expected = z_buffered(faces), got = painted(r.calls);
    *differ = 0;
    for (int i = 0; i < kSide * kSide; i++)
        *differ += expected[i] != got[i];
    EXPECT_EQ(t.scene->count, 0); // spent
    return r;
}

Face planar(float x0, float y0, float x1, float y1, float x2, float y2, float zx, float zy,
            int id) {
    Face f = {{x0, x1, x2}, {y0, y1, y2}, {}, id};
    for (int i = 0; i < 3; i++)
        f.z[i] = zx * (f.x[i] - 32) + zy * (f.y[i] - 32);
    return f;
}

TEST(Scene3D, IntersectingTrianglesArePaintedAsAZBufferWould) {
    // The planes meet along x = 32: left of it b is nearer, right of it a.
    std::vector<Face> faces = {planar(4.3f, 4.1f, 60.7f, 12.2f, 28.1f, 60.6f, 0.5f, 0.1f, 1),
                               planar(6.2f, 50.3f, 58.9f, 54.4f, 36.3f, 3.2f, -0.5f, 0.1f, 2)};
    for (int swapped = 0; swapped < 2; swapped++) {
        if (swapped) std::swap(faces[0], faces[1]);
        Scene3DOrdering how;
        int differ;
        Recorder r = draw_against_z_buffer(faces, &how, &differ);
        EXPECT_EQ(differ, 0);
        EXPECT_GE(how.splits, 1);
        EXPECT_GT(r.count(3), 2);
        EXPECT_FALSE(how.budget_spent);
    }
}

// Three thin wedges along the sides of a triangle, each sinking from its
// base to its tip, so each lies over the next at one corner and under the
// previous at the other.
std::vector<Face> pinwheel() {
    const float cx[3] = {32, 57, 7}, cy[3] = {5, 52, 52};
    std::vector<Face> faces;
    for (int k = 0; k < 3; k++) {
        int n = (k + 1) % 3;
        float dx = cx[n] - cx[k], dy = cy[n] - cy[k], len = std::hypot(dx, dy);
        float ux = dx / len, uy = dy / len;
        float bx = cx[k] - 0.15f * dx, by = cy[k] - 0.15f * dy;
        Face f = {{bx - 4 * uy, bx + 4 * uy, cx[n] + 0.25f * dx},
                  {by + 4 * ux, by - 4 * ux, cy[n] + 0.25f * dy},
                  {10, 10, -2},
                  k + 1};
        faces.push_back(f);
    }
    return faces;
}

TEST(Scene3D, CyclicTrianglesFinishAfterAForcedSplit) {
    Scene3DOrdering how;
    int differ;
    Recorder r = draw_against_z_buffer(pinwheel(), &how, &differ);
    EXPECT_EQ(differ, 0);
    EXPECT_GE(how.forced_splits, 1);
    EXPECT_GE(r.count(3), 4);
    EXPECT_EQ(how.budget_spent, false);
}

TEST(Scene3D, RandomIntersectingFacesPaintAsAZBufferWould) {
    // Overlaps below a thousandth of the faces' areas are let be, so a
    // pixel here and there along a sliver may differ.
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(0, 64), unit(-1, 1);
        std::vector<Face> faces;
        for (int i = 0; i < 12; i++) {
            float x = pos(rng), y = pos(rng), z = 12 * unit(rng);
            Face f;
            for (int k = 0; k < 3; k++) {
                f.x[k] = x + 25 * unit(rng);
                f.y[k] = y + 25 * unit(rng);
                f.z[k] = z + 15 * unit(rng);
            }
            f.id = i + 1;
            faces.push_back(f);
        }
        Scene3DOrdering how;
        int differ;
        draw_against_z_buffer(faces, &how, &differ);
        EXPECT_LE(differ, 2) << seed;
        EXPECT_FALSE(how.budget_spent);
    }
}

TEST(Scene3D, SpentBudgetDrawsTheRestByCentroidDepth) {
    TestScene t(64);
    for (const Face& f : pinwheel())
        t.add({f.x[0], f.y[0], f.z[0], f.x[1], f.y[1], f.z[1], f.x[2], f.y[2], f.z[2]}, f.id);
    t.add({30, 30, -50, 34, 34, 50}); // pierces all three planes somewhere
    t.add({32, 32, 0});
    Recorder r;
    Scene3DOrdering how;
    how.work_budget = 0;
    scene3d_render_ordered(t.scene, r.painters(), &how);
    EXPECT_TRUE(how.budget_spent);
    EXPECT_EQ(how.pair_tests, 0);
    ASSERT_EQ(r.calls.size(), 5u);
    float last = -INFINITY;
    for (const Call& c : r.calls) {
        float sum = 0;
        for (int i = 0; i < c.kind; i++)
            sum += c.z[i];
        EXPECT_LE(last, sum / c.kind);
        last = sum / c.kind;
    }
}

// Past the budget an edge that faces share is outlined once, by the
// nearest face, when the painters lend memory for a table of the edges;
// without it (or with too little) every copy keeps its outline.
TEST(Scene3D, SpentBudgetOutlinesASharedEdgeOnce) {
    struct Case {
        size_t work_bytes;
        bool shared_once;
    };
    const Case cases[] = {{4096, true}, {0, false}, {16, false}};
    for (const Case& c : cases) {
        TestScene t(8);
        // Three faces around the edge (10, 10)-(20, 10), farthest first
        // by their centroids, whose depths overlap, and one apart; every
        // edge outlined.
        t.add({10, 10, -10, 20, 10, -10, 15, 20, 6}, 1);
        t.add({20, 10, 0, 10, 10, 0, 15, 0, -6}, 2);
        t.add({10, 10, 10, 20, 10, 10, 15, 30, -6}, 3);
        t.add({40, 40, 5, 50, 40, 5, 45, 50, 5}, 4);
        std::vector<double> work(c.work_bytes / sizeof(double) + 1);
        Recorder r;
        Scene3DPainters painters = r.painters();
        painters.work = c.work_bytes > 0 ? work.data() : nullptr;
        painters.work_bytes = c.work_bytes;
        Scene3DOrdering how;
        how.work_budget = 0;
        scene3d_render_ordered(t.scene, painters, &how);
        ASSERT_TRUE(how.budget_spent);
        ASSERT_EQ(r.calls.size(), 4u);
        int shared = 0, others = 0, nearest = 0;
        for (const Call& call : r.calls) {
            for (int e = 0; e < 3; e++) {
                const int f = (e + 1) % 3;
                const bool on_edge = call.y[e] == 10 && call.y[f] == 10;
                if (call.marks[e] != 2) continue;
                if (on_edge) {
                    shared++;
                    nearest = call.tags[2];
                } else {
                    others++;
                }
            }
        }
        EXPECT_EQ(shared, c.shared_once ? 1 : 3) << c.work_bytes;
        EXPECT_EQ(nearest, 3) << c.work_bytes;
        EXPECT_EQ(others, 9) << c.work_bytes;
    }
}

// n tall, thin triangles of random depths scattered over the plot: nearly
// every pair overlaps and conflicts, as in a mesh of random heights.
TestScene rough_scene(int n, unsigned seed) {
    TestScene t(n + n / 4);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(0, 100), depth(-50, 50), wide(-1, 1), tall(-40, 40);
    for (int i = 0; i < n; i++) {
        const float x = at(rng), y = at(rng);
        t.add({x + wide(rng), y + tall(rng), depth(rng), x + wide(rng), y + tall(rng), depth(rng),
               x + wide(rng), y + tall(rng), depth(rng)},
              i);
    }
    return t;
}

TEST(Scene3D, RoughScenesKeepToTheirBudgetAndPaintEverything) {
    for (int n : {300, 3000, 30000}) {
        TestScene t = rough_scene(n, unsigned(n));
        ASSERT_EQ(t.scene->count, n);
        Recorder r;
        Scene3DOrdering how;
        scene3d_render_ordered(t.scene, r.painters(), &how);
        // Past the budget only the last re-sort and the sort by centroid
        // add work; the budget grows as n log n.
        EXPECT_LE(how.work, 2 * scene3d_order_budget(n)) << n;
        EXPECT_LE(scene3d_order_budget(n), kScene3DOrderWorkPerLevel * n * 16) << n;
        EXPECT_TRUE(how.budget_spent) << n;
        EXPECT_FALSE(how.halted);
        // Every face is painted, whole or in pieces.
        std::vector<int> seen(size_t(n), 0);
        for (const Call& c : r.calls)
            seen[size_t(c.tags[2])]++;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << n;
    }
}

TEST(Scene3D, ABreakStopsTheOrderWhereItIs) {
    // Asked once per 16384 units of ordering work and once per 4096
    // primitives painted: the first question comes while the scans run,
    // later ones while the rest is painted by centroid depth.
    for (int from : {1, 2, 3}) {
        TestScene t = rough_scene(20000, 9);
        Recorder r;
        Scene3DOrdering how;
        StopAt stop{0, from};
        PaintBreak halt;
        halt.test = StopAt::test;
        halt.context = &stop;
        Scene3DPainters painters = r.painters();
        painters.halt = &halt;
        scene3d_render_ordered(t.scene, painters, &how);
        EXPECT_TRUE(how.halted) << from;
        EXPECT_EQ(stop.asked, from);
        EXPECT_LT(r.calls.size(), size_t(20000)) << from;
        EXPECT_EQ(t.scene->count, 0); // spent
    }
}

TEST(Scene3D, SegmentThroughATriangleIsCutAtItsPlane) {
    TestScene t(8);
    t.add({0, 0, 0, 40, 0, 0, 0, 40, 0}, 5, 1);
    t.add({5, 5, -10, 15, 15, 10});
    Recorder r;
    scene3d_render(t.scene, r.painters());
    ASSERT_EQ(r.calls.size(), 3u);
    // Far half, face, near half; the cut ends carry mark 3.
    EXPECT_EQ(r.calls[0].kind, 2);
    EXPECT_EQ(r.calls[0].z[0], 0);
    EXPECT_EQ(r.calls[0].z[1], -10);
    EXPECT_EQ(r.calls[0].marks[0], 3);
    EXPECT_EQ(r.calls[0].marks[1], 0);
    EXPECT_EQ(r.calls[0].x[0], 10);
    EXPECT_EQ(r.calls[1].kind, 3);
    EXPECT_EQ(r.calls[1].tags[2], 5);
    EXPECT_EQ(r.calls[2].kind, 2);
    EXPECT_EQ(r.calls[2].z[0], 10);
    EXPECT_EQ(r.calls[2].marks[0], 1);
    EXPECT_EQ(r.calls[2].marks[1], 3);
}

TEST(Scene3D, SplitCutsAcrossThePlaneInsideUnlessForced) {
    struct Case {
        std::initializer_list<float> b;
        bool forced;
        int split;
    } cases[] = {
        {{10, 10, 0, 20, 20, 10}, false, 0},       // ends on the plane, inside
        {{10, 10, 0.0005f, 20, 20, 10}, false, 0}, // t within 0.0001 of its end
        {{10, 10, -1, 20, 20, 10}, false, 1},      // pierces it
        {{50, 50, -1, 60, 60, 10}, false, 0},      // crosses the plane outside it
        {{50, 50, -1, 60, 60, 10}, true, 1},       // forced: anywhere
        {{5, 5, 0.00005f, 30, 5, -0.00005f, 5, 30, 0.00004f}, false, 0}, // within tolerance
        {{5, 5, 0.00005f, 30, 5, -0.00005f, 5, 30, 0.00004f}, true, 0},
        {{5, 5, 1, 30, 5, -1, 5, 30, 1}, false, 1},
        {{50, 50, 1, 90, 50, -1, 70, 90, 1}, false, 0}, // the cut line misses a
        {{50, 50, 1, 90, 50, -1, 70, 90, 1}, true, 1},
        // b lies in front of a, but a crosses b's plane: a is cut when forced.
        {{10, 10, 1, 30, 10, 1, 10, 30, 5}, false, 0},
        {{10, 10, 1, 30, 10, 1, 10, 30, 5}, true, 1},
    };
    for (const Case& c : cases) {
        TestScene t(8);
        t.add({0, 0, 0, 40, 0, 0, 0, 40, 0});
        t.add(c.b);
        t.prepare();
        EXPECT_EQ(scene3d_split(t.scene, 0, 1, c.forced), c.split) << (&c - cases);
        EXPECT_EQ(t.scene->count, c.split == 0 ? 2 : c.b.size() == 6 ? 3 : 4) << (&c - cases);
        EXPECT_EQ(t.scene->order_count, t.scene->count);
        // Which primitive cuts which does not matter for a segment.
        if (c.b.size() != 6) continue;
        TestScene u(8);
        u.add(c.b);
        u.add({0, 0, 0, 40, 0, 0, 0, 40, 0});
        u.prepare();
        EXPECT_EQ(scene3d_split(u.scene, 0, 1, c.forced), c.split) << (&c - cases);
    }
}

TEST(Scene3D, TriangleCutKeepsItsEdgeMarksAndRoom) {
    // b crosses a's plane z = 0 with its vertex (20, 5) alone in front, or
    // through its vertex (5, 5) on the plane; one edge outlined at a time.
    const float alone[9] = {5, 5, -1, 20, 5, 1, 5, 20, -1};
    const float through[9] = {5, 5, 0, 20, 5, 1, 5, 20, -1};
    for (const float* v : {alone, through}) {
        int fragments = v == alone ? 3 : 2;
        for (int edge = 0; edge < 3; edge++) {
            for (int room = fragments; room >= 2; room--) {
                TestScene t(room + 1);
                t.add({0, 0, 0, 40, 0, 0, 0, 40, 0});
                t.add({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, 2, 1 << edge);
                t.prepare();
                EXPECT_EQ(scene3d_split(t.scene, 0, 1, false), room == fragments ? 1 : 0);
            }
            TestScene t(fragments + 1);
            t.add({0, 0, 0, 40, 0, 0, 0, 40, 0});
            t.add({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, 2, 1 << edge);
            t.prepare();
            ASSERT_EQ(scene3d_split(t.scene, 0, 1, false), 1);
            ASSERT_EQ(t.scene->count, fragments + 1);
            int k = (edge + 1) % 3;
            float ex = v[3 * k] - v[3 * edge], ey = v[3 * k + 1] - v[3 * edge + 1];
            float area = 0, outlined = 0;
            for (int i = 1; i <= fragments; i++) {
                const Scene3DPrimitive& p = t.at(i);
                EXPECT_EQ(p.kind, t.at(1).kind);
                EXPECT_EQ(p.tag[2], 2);
                EXPECT_GE(p.z[0], p.z[1]);
                EXPECT_GE(p.z[1], p.z[2]);
                area += std::fabs((p.x[1] - p.x[0]) * (p.y[2] - p.y[0]) -
                                  (p.x[2] - p.x[0]) * (p.y[1] - p.y[0]));
                for (int e = 0; e < 3; e++) {
                    int n = (e + 1) % 3;
                    bool along_cut = std::fabs(p.z[e]) < 1e-6 && std::fabs(p.z[n]) < 1e-6;
                    if (along_cut) {
                        EXPECT_EQ(p.marks[e], 3);
                    }
                    if (p.marks[e] != 2) continue;
                    // On the outlined edge of b, and together as long as it.
                    for (int end : {e, n})
                        EXPECT_NEAR(ex * (p.y[end] - v[3 * edge + 1]) -
                                        ey * (p.x[end] - v[3 * edge]),
                                    0, 1e-3);
                    outlined += std::hypot(p.x[n] - p.x[e], p.y[n] - p.y[e]);
                }
            }
            EXPECT_NEAR(area, 15 * 15, 1e-3); // the fragments cover b
            EXPECT_NEAR(outlined, std::hypot(ex, ey), 1e-3) << edge;
        }
    }
}

// Two faces crossing as an X, b over a, each cut by the other's plane
// only outside where they overlap.
TEST(Scene3D, OverlappingFacesInOrderAreNotCut) {
    std::vector<Face> faces = {{{0.3f, 0.3f, 63.4f}, {27.6f, 36.2f, 32.1f}, {}, 1},
                               {{27.7f, 36.4f, 32.2f}, {0.2f, 0.4f, 63.3f}, {}, 2}};
    for (int i = 0; i < 3; i++) {
        faces[0].z[i] = 0.5f * (faces[0].x[i] - 32);
        faces[1].z[i] = 5 + 0.5f * (faces[1].y[i] - 32);
    }
    Scene3DOrdering how;
    int differ;
    Recorder r = draw_against_z_buffer(faces, &how, &differ);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(how.splits, 0);
}

TEST(Scene3D, FullSceneDrawsWhatItHoldsWithinItsRoom) {
    // Two intersecting faces need two more slots for a cut into three.
    const float a[9] = {4, 4, -14, 60, 12, 14.8f, 28, 60, 2.8f};
    const float b[9] = {6, 50, 14.8f, 58, 54, -11.2f, 36, 3, -5.1f};
    for (int room = 2; room <= 5; room++) {
        const size_t bytes = sizeof(Scene3D) + size_t(room) * kScene3DSlotBytes;
        std::vector<unsigned char> memory(bytes + 64, 0xa5);
        Scene3D* s = scene3d_init(memory.data(), bytes, 1, 0, 0, 0, 0, 0);
        ASSERT_EQ(s->capacity, room);
        const int32_t tags[3] = {0, 0, 0};
        float x[3], y[3], z[3];
        for (const float* f : {a, b}) {
            for (int i = 0; i < 3; i++) {
                x[i] = f[3 * i];
                y[i] = f[3 * i + 1];
                z[i] = f[3 * i + 2];
            }
            EXPECT_EQ(scene3d_add_triangle(s, tags, x, y, z, true, true, 0), 0);
        }
        for (int k = 2; k < room; k++)
            EXPECT_EQ(scene3d_add_triangle(s, tags, x, y, z, true, true, 0), 0);
        EXPECT_EQ(scene3d_add_triangle(s, tags, x, y, z, true, true, 0), 2);
        // Drop the fillers again: only the pair is drawn, cut when room allows.
        s->count = 2;
        Recorder r;
        Scene3DOrdering how;
        scene3d_render_ordered(s, r.painters(), &how);
        EXPECT_EQ(r.count(3), room >= 4 ? 4 : 2) << room;
        EXPECT_FALSE(how.budget_spent);
        for (size_t i = bytes; i < memory.size(); i++)
            ASSERT_EQ(memory[i], 0xa5) << room;
    }
}

TEST(Scene3D, DrawnFacesKeepTheirFacing) {
    for (int orientation = 0; orientation <= 1; orientation++) {
        TestScene t(8, orientation);
        int32_t tags[3] = {1, 2, 3};
        float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
        float rx[3] = {20, 20, 30}, ry[3] = {0, 10, 0};
        scene3d_add_triangle(t.scene, tags, x, y, z, true, true, 0);
        scene3d_add_triangle(t.scene, tags, rx, ry, z, true, true, 0);
        scene3d_add_triangle(t.scene, tags, rx, ry, z, false, true, 0);
        Recorder r;
        scene3d_render(t.scene, r.painters());
        int away = 0;
        for (const Call& c : r.calls)
            away += c.facing_away;
        EXPECT_EQ(r.calls.size(), orientation == 1 ? 2u : 3u);
        EXPECT_EQ(away, 1);
    }
}

// Random points, segments and faces over a deep range: most small, so
// that the early stop has entries to skip, some wide and steep, so that
// faces intersect, give way and cycle.
void random_scene(TestScene* t, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, 64), depth(-40, 40), unit(-1, 1);
    for (int i = 0; i < 60; i++) {
        float x = pos(rng), y = pos(rng), z = depth(rng);
        float reach = i % 4 == 0 ? 30 : 6, steep = i % 4 == 0 ? 12 : 3;
        float v[9];
        for (int k = 0; k < 9; k += 3) {
            v[k] = x + reach * unit(rng);
            v[k + 1] = y + reach * unit(rng);
            v[k + 2] = z + steep * unit(rng);
        }
        if (i % 7 == 0)
            t->add({x, y, z}, i);
        else if (i % 7 == 1)
            t->add({v[0], v[1], v[2], v[3], v[4], v[5]}, i);
        else
            t->add({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, i, i % 8);
    }
}

TEST(Scene3D, EarlyStopPaintsAsTheFullScan) {
    int64_t visited[2] = {0, 0};
    for (unsigned seed = 1; seed <= 30; seed++) {
        std::vector<Call> calls[2];
        for (int full = 0; full < 2; full++) {
            TestScene t(400);
            random_scene(&t, seed);
            Recorder r;
            Scene3DOrdering how;
            how.early_stop = full == 0;
            scene3d_render_ordered(t.scene, r.painters(), &how);
            EXPECT_FALSE(how.budget_spent);
            calls[full] = r.calls;
            visited[full] += how.entries_visited;
        }
        ASSERT_EQ(calls[0].size(), calls[1].size()) << seed;
        for (size_t i = 0; i < calls[0].size(); i++)
            ASSERT_TRUE(calls[0][i] == calls[1][i]) << seed << " call " << i;
    }
    EXPECT_LT(visited[0] * 2, visited[1]);
}

} // namespace
