// The 3-D scene's painters and the renderer's 3-D steps: runs into
// points and segments, lit and coloured faces, outlined edges, texts at
// their projected anchors, fans and ear clipping of polygon sets, and the
// room of a full scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/camera.h"
#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/line_records.h"
#include "graphics/render/renderer.h"
#include "graphics/render/scene/scene_painters.h"
#include "tests/graphics/list_fixture.h"
#include "tests/graphics/stop_at.h"

namespace {

// What the painters drew: each polyline's points and style.
struct Polyline {
    // Copies of the points the painter passed in, so each Polyline owns its data after the
    // callback returns.
    std::vector<double> x, y;
    PlotStyle style;
};

// Collects every polyline and text drawn through ops. The callbacks find the Capture through their
// void* context, so whoever uses ops must pass this object's address as that context, as both
// fixtures do.
struct Capture {
    std::vector<Polyline> lines;
    std::vector<std::string> texts;
    DrawingOps ops{};

    Capture() {
        // Each call appends one Polyline with n points from x and y and a copy of the style; n = 0
        // gives empty vectors.
        ops.draw_polyline = [](const double* x, const double* y, int32_t n, const PlotStyle* s,
                               void* c) {
            static_cast<Capture*>(c)->lines.push_back(
                Polyline{std::vector<double>(x, x + n), std::vector<double>(y, y + n), *s});
        };
        ops.draw_text = [](double x, double y, const char* t, int32_t n, uint32_t,
                           const ColorWord* colour, void* c) {
            // Texts are kept as "text@X,Y colour", with " -" in place of the colour when the
            // pointer is null. The unnamed uint32_t argument is ignored.
            std::string text(t, size_t(n));
            text += '@';
            text += transcript_number(x);
            text += ',';
            text += transcript_number(y);
            text += colour ? " " : " -";
            if (colour) text += std::to_string(*colour);
            static_cast<Capture*>(c)->texts.push_back(text);
        };
    }
};

// Starts from init_plot_style's defaults and overrides only the line style, marker and flags. A
// zero line or marker character, as in style_of(0, 0), asks for neither, which the runs test shows
// by adding nothing.
PlotStyle style_of(char line, char marker, uint8_t flags = kStyleDefaultColor) {
    PlotStyle s;
    init_plot_style(&s);
    s.line_style = line;
    s.marker = marker;
    s.flags = flags;
    return s;
}

// A polygon-set payload: style, flags, p, m, x y z, the colour data and z
// range as given, P and the vertex numbers two to a double.
std::vector<double> polygon_set(const PlotStyle& style, uint32_t flags, int32_t p,
                                const std::vector<double>& xyz, const std::vector<double>& tail,
                                const std::vector<int32_t>& numbers) {
    // The style is packed into a full record buffer and the header is then cut off, so the payload
    // starts with the style words alone.
    std::vector<double> record(kRecordHeader + kLongStyleSize, 0.0);
    pack_plot_style(style, 0, record.data(), false);
    std::vector<double> v(record.begin() + kRecordHeader, record.end());
    v.push_back(flags);
    v.push_back(p);
    // m, the vertex count, is xyz.size() / 3 because xyz holds all x, then all y, then all z.
    v.push_back(double(xyz.size() / 3));
    v.insert(v.end(), xyz.begin(), xyz.end());
    v.insert(v.end(), tail.begin(), tail.end());
    // P is numbers.size() / p, so a number list that is not a multiple of p loses its trailing
    // numbers.
    v.push_back(double(numbers.size() / size_t(p)));
    // Two int32 numbers share one double, and the extra double leaves room for an odd count. For
    // example, three numbers take 12 bytes of a two-double, 16-byte block, and the unused bytes
    // stay zero.
    std::vector<double> packed(numbers.size() / 2 + 1, 0.0);
    std::memcpy(packed.data(), numbers.data(), numbers.size() * sizeof(int32_t));
    v.insert(v.end(), packed.begin(), packed.end());
    return v;
}

// X = x, Y = y, depth z - 1 on a plot rectangle of 0..100 with y down.
SubplotRecord flat_view() {
    // With unit scale and zero offset, a polygon-set vertex (10, 0, 0) lands at scene x 10. The
    // fanning test relies on this when it compares primitive x values with the input.
    SubplotRecord s{};
    subplot_reset(&s);
    s.is_3d = 1;
    s.orthographic = 1;
    s.relayout = 0;
    s.options = 0;
    s.inv_aspect[0] = s.inv_aspect[1] = s.inv_aspect[2] = 1;
    const double rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}};
    std::memcpy(s.view_row0, rows[0], sizeof rows[0]);
    std::memcpy(s.view_row1, rows[1], sizeof rows[1]);
    std::memcpy(s.view_row2, rows[2], sizeof rows[2]);
    s.offset_x = s.offset_y = 0;
    s.scale_x = s.scale_y = 1;
    const double rect[4] = {0, 100, 0, 100};
    std::memcpy(s.plot_rect, rect, sizeof rect);
    return s;
}

// A scene over a buffer for n primitives.
struct SceneBuffer {
    // Doubles sized to hold the Scene3D header and n primitive slots; scene3d_init is given the
    // size in bytes.
    std::vector<double> memory;
    Scene3D* scene;
    explicit SceneBuffer(int n)
        : memory((sizeof(Scene3D) + kScene3DSlotBytes * size_t(n)) / sizeof(double), 0.0) {
        scene = scene3d_init(memory.data(), memory.size() * sizeof(double), 1, 0, 0, 0, 0, 0);
    }
    // Primitives in the order they were added, read through scene3d_primitives.
    const Scene3DPrimitive& at(int i) { return scene3d_primitives(scene)[i]; }
};

// One digit per primitive kind, in order. A scene with two kind-2 primitives followed by three
// kind-1 primitives reads "22111".
std::string kinds(SceneBuffer& b) {
    std::string out;
    for (int i = 0; i < b.scene->count; ++i)
        out += char('0' + b.at(i).kind);
    return out;
}

// For three points, a marker alone adds three kind-1 primitives and a line alone adds two kind-2
// segments. With both, the segments come first and then the points; with neither, nothing is
// added. The first primitive carries the tag 40 in tag[0].
TEST(ScenePainters, RunsAddPointsForMarkersAndSegmentsForLines) {
    const double x[3] = {1, 2, 3}, y[3] = {1, 2, 3}, z[3] = {0, 0, 0};
    const struct {
        char line, marker;
        const char* kinds;
    } cases[] = {{' ', 'o', "111"}, {'_', 0, "22"}, {'_', 'o', "22111"}, {0, 0, ""}};
    for (const auto& c : cases) {
        SceneBuffer b(8);
        EXPECT_EQ(scene_add_polyline(b.scene, 40, -1, x, y, z, 3, style_of(c.line, c.marker)), 0);
        EXPECT_EQ(kinds(b), c.kinds) << c.line << c.marker;
        if (b.scene->count > 0) {
            EXPECT_EQ(b.at(0).tag[0], 40);
        }
    }
    // A scene with room for two says it is full at the third.
    SceneBuffer small(2);
    // The third point finds no slot: the call returns 2 and keeps the two primitives already
    // added.
    EXPECT_EQ(scene_add_polyline(small.scene, 0, -1, x, y, z, 3, style_of(' ', 'o')), 2);
    EXPECT_EQ(small.scene->count, 2);
}

// The painters straight from their tags, over one list.
class Painters : public ::testing::Test {
protected:
    // Routes the painters' drawing to the capture, which also serves as its own context.
    void SetUp() override {
        c.ops = &cap.ops;
        c.context = &cap;
    }
    // Call this once the list is complete, because inserting into list.data may move its storage
    // and leave c.list pointing at the old buffer.
    void bind() {
        c.list = list.data.data();
        c.length = list.used();
    }
    ScenePaintContext c{};
    Capture cap;
    ListFixture list;
};

// One unit-square face in the x-y plane, coloured white (RGB, one colour).
std::vector<double> white_square(uint32_t more_flags = 0) {
    // A single polygon with vertices (0,0,0), (1,0,0), (1,1,0) and (0,1,0), and colour data 1, 1,
    // 1.
    return polygon_set(style_of('_', 0), 0x3 | 0x40 | 0x80 | 0x400 | more_flags, 4,
                       {0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {1, 1, 1}, {0, 1, 2, 3});
}

// The fill colour's lowest byte, which holds red in these colour words (red is 0xff0000ff). For a
// white face all three channels are equal, so this byte stands for the grey.
int grey_of(const Polyline& l) {
    return int(l.style.fill_color & 0xff);
}

// The record starts at the list's current end, so set is its offset and goes into tags[0]; tags[1]
// = -1 means no material, and tags[2] picks polygon 0. Marks of 3 leave every edge unoutlined, so
// only the filled face is drawn. The expected greys fit an ambient of 0.2 plus 0.8 times the
// clamped cosine for each light. Turned from the light gives floor(0.2 x 255.9999) = 51, and half
// lit gives floor(0.68 x 255.9999) = 174.
TEST_F(Painters, FacesAreLitByTheirLightsUpToOne) {
    const int32_t set = list.used();
    const std::vector<double> payload = white_square();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());
    bind();
    const int32_t tags[3] = {set, -1, 0};
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    const int32_t marks[3] = {3, 3, 3};
    // The face's normal (0, 0, 1) when it faces away, (0, 0, -1) else.
    const double c60 = 0.75; // each of two lights gives 0.6 x diffuse
    // s60 = sqrt(1 - 0.5625), about 0.661, making each light a unit vector tilted towards +x or
    // -x. Together the two lights would give 0.2 + 1.2 = 1.4 before the cap.
    const double s60 = std::sqrt(1 - c60 * c60);
    const struct {
        const char* what;
        std::vector<double> lights;
        bool away;
        int grey;
    } cases[] = {
        {"no light", {}, false, 255},
        {"turned from the only light", {0, 0, 1, 1, 1, 1}, false, 51},
        {"towards the only light", {0, 0, 1, 1, 1, 1}, true, 255},
        {"half lit", {0, 0.8, -0.6, 1, 1, 1}, false, int(std::floor((0.2 + 0.8 * 0.6) * 255.9999))},
        {"two lights cap at 1", {s60, 0, -c60, 1, 1, 1, -s60, 0, -c60, 1, 1, 1}, false, 255},
    };
    for (const auto& k : cases) {
        cap.lines.clear();
        // Six doubles per light. An empty case passes a null pointer with a count of 0.
        c.lights = k.lights.empty() ? nullptr : k.lights.data();
        c.light_count = int32_t(k.lights.size() / 6);
        scene_painters(&c).triangle(&c, tags, x, y, z, marks, k.away);
        ASSERT_EQ(cap.lines.size(), 1u) << k.what;
        EXPECT_EQ(grey_of(cap.lines[0]), k.grey) << k.what;
        EXPECT_EQ(cap.lines[0].x.size(), 4u) << k.what; // closed
        // Line style 0: the face is filled without an outline.
        EXPECT_EQ(cap.lines[0].style.line_style, 0) << k.what;
    }
}

// The material's first two values act as ambient and diffuse. With the light straight along the
// face's normal, 0.5 + 0.25 x 1 = 0.75, and floor(0.75 x 255.9999) = 191.
TEST_F(Painters, MaterialSetsAmbientAndDiffuse) {
    const int32_t material = list.add(kOpMaterial, -1, -1, {0.5, 0.25, 1, 3, 1});
    const std::vector<double> payload = white_square();
    const int32_t set = list.used();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());
    bind();
    const double light[6] = {0, 0, -1, 1, 1, 1};
    c.lights = light;
    c.light_count = 1;
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    const int32_t marks[3] = {3, 3, 3};
    // tags[1] points past the material record's header, at its values.
    const int32_t tags[3] = {set, material + kRecordHeader, 0};
    scene_painters(&c).triangle(&c, tags, x, y, z, marks, false);
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(grey_of(cap.lines[0]), int(std::floor(0.75 * 255.9999)));
}

// Three quads of a strip at heights 0, 1 and 2 (and a flat one): by
// height the lowest takes the map's first entry, the highest its last.
TEST_F(Painters, HeightColoursRunThroughTheMap) {
    // Colormap values: a count of 3, then red, green and blue as RGB triples.
    const int32_t map = list.add(kOpColormap, -1, -1, {3, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    (void)map;
    // Columns at heights 0, 0, 2, 2: quads of mean height 0, 1 and 2.
    const std::vector<double> xyz = {0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 0, 1,
                                     0, 1, 0, 1, 0, 0, 0, 0, 2, 2, 2, 2};
    const std::vector<int32_t> quads = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6};
    // The tail {0, 2} is the z range that the mean heights 0, 1 and 2 are placed in, from the
    // map's first entry to its last.
    const std::vector<double> sloped =
        polygon_set(style_of(0, 0), 0x3 | 0x10 | 0x400, 4, xyz, {0, 2}, quads);
    const int32_t set = list.used();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(sloped.size())});
    list.data.insert(list.data.end(), sloped.begin(), sloped.end());
    std::vector<double> flat_xyz = xyz;
    // Indices 16 to 23 are the z block, so the flat copy has every height at 0.
    for (int j = 16; j < 24; ++j)
        flat_xyz[size_t(j)] = 0;
    // A z range of {0, 0} over all-zero heights must still give a colour: every polygon takes the
    // first entry.
    const std::vector<double> flat =
        polygon_set(style_of(0, 0), 0x3 | 0x10 | 0x400, 4, flat_xyz, {0, 0}, quads);
    const int32_t flat_set = list.used();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(flat.size())});
    list.data.insert(list.data.end(), flat.begin(), flat.end());
    bind();
    // Skips the record header and the count, leaving the nine colour values.
    c.colormap = list.data.data() + map + kRecordHeader + 1;
    c.colormap_count = 3;
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    const int32_t marks[3] = {3, 3, 3};
    // Colour words hold red in the low byte and alpha in the high byte; alpha is full here.
    const ColorWord red = 0xff0000ffu, green = 0xff00ff00u, blue = 0xffff0000u;
    const struct {
        int32_t record, polygon;
        ColorWord colour;
    } cases[] = {
        {set, 0, red}, {set, 1, green}, {set, 2, blue}, {flat_set, 0, red}, {flat_set, 2, red}};
    for (const auto& k : cases) {
        cap.lines.clear();
        const int32_t tags[3] = {k.record, -1, k.polygon};
        scene_painters(&c).triangle(&c, tags, x, y, z, marks, false);
        ASSERT_EQ(cap.lines.size(), 1u);
        EXPECT_EQ(cap.lines[0].style.fill_color, k.colour) << k.record << " " << k.polygon;
    }
}

// Colour data outside [0, 1] stay within a byte.
TEST_F(Painters, RgbColourDataAreClamped) {
    const std::vector<double> payload =
        polygon_set(style_of('_', 0), 0x3 | 0x40 | 0x80 | 0x400, 3, {0, 1, 0, 0, 0, 1, 0, 0, 0},
                    {2, -1, 0.5}, {0, 1, 2});
    const int32_t set = list.used();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());
    bind();
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    const int32_t marks[3] = {3, 3, 3};
    const int32_t tags[3] = {set, -1, 0};
    scene_painters(&c).triangle(&c, tags, x, y, z, marks, false);
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0].style.fill_color, 0xff7f00ffu);
}

// The outlined edges as one polyline from the end of the first edge that
// is not outlined.
TEST_F(Painters, EdgesStartAfterTheFirstEdgeNotOutlined) {
    const std::vector<double> payload = polygon_set(style_of('_', 0), 0x3 | 0x10 | 0x200, 3,
                                                    {0, 1, 0, 0, 0, 1, 0, 0, 0}, {0, 0}, {0, 1, 2});
    const int32_t set = list.used();
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());
    bind();
    // Vertices sit at x 0, 10 and 20. marks[i] is 2 when the edge from vertex i to the next is
    // outlined and 3 when it is not.
    const float x[3] = {0, 10, 20}, y[3] = {0, 0, 0}, z[3] = {0, 0, 0};
    const int32_t tags[3] = {set, -1, 0};
    // With marks {2, 3, 3}, edges 1 and 2 are skipped and the run begins at vertex 0, giving x 0,
    // 10. With every mark 2 the polyline closes back to 0, and with none outlined nothing is
    // drawn.
    const struct {
        int32_t marks[3];
        std::vector<double> xs;
    } cases[] = {
        {{3, 2, 2}, {10, 20, 0}}, {{2, 3, 2}, {20, 0, 10}}, {{2, 2, 3}, {0, 10, 20}},
        {{2, 3, 3}, {0, 10}},     {{3, 3, 2}, {20, 0}},     {{2, 2, 2}, {0, 10, 20, 0}},
        {{3, 3, 3}, {}},
    };
    for (const auto& k : cases) {
        cap.lines.clear();
        scene_painters(&c).triangle(&c, tags, x, y, z, k.marks, false);
        if (k.xs.empty()) {
            EXPECT_TRUE(cap.lines.empty());
            continue;
        }
        ASSERT_EQ(cap.lines.size(), 1u);
        EXPECT_EQ(cap.lines[0].x, k.xs) << k.marks[0] << k.marks[1] << k.marks[2];
        // The edge polyline keeps the set's '_' line style.
        EXPECT_EQ(cap.lines[0].style.line_style, '_');
    }
}

// --- Polygon sets into the scene ----------------------------------------

class PolygonSets : public ::testing::Test {
protected:
    // The triangles a polygon-set payload gives.
    int add(const std::vector<double>& payload, SceneBuffer& b, PaintBreak* halt = nullptr) {
        // Each call replaces the list with this one record and reads it back, so the painter sees
        // a single polygon-set record.
        list.data.clear();
        list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
        list.data.insert(list.data.end(), payload.begin(), payload.end());
        ListReader reader(list.data.data(), list.used());
        ListRecord r;
        EXPECT_TRUE(reader.next(&r));
        // The painter draws through the capture, projects with s, and uses the fixture's scratch
        // at its current size. halt is passed through and is null when not given.
        const RecordPainter painter{&cap.ops, &cap, &s, scratch.data(), int32_t(scratch.size()),
                                    1e9,      halt};
        return render_polygon_set(painter, b.scene, -1, r);
    }
    // flat_view keeps scene coordinates equal to the data x and y, so primitive x values can be
    // compared with the input.
    SubplotRecord s = flat_view();
    Capture cap;
    ListFixture list;
    std::vector<double> scratch = std::vector<double>(256, 0.0);
};

TEST_F(PolygonSets, ConvexPolygonsAreFanned) {
    SceneBuffer b(8);
    const std::vector<double> quad = {0, 10, 10, 0, 0, 0, 10, 10, 0, 0, 0, 0};
    EXPECT_EQ(add(polygon_set(style_of('_', 0), 0x3, 4, quad, {}, {0, 1, 2, 3}), b), 0);
    ASSERT_EQ(b.scene->count, 2);
    // The quad is fanned from vertex 0 into (0, 1, 2) and (0, 2, 3). In both triangles the
    // diagonal between 0 and 2 is the edge left unoutlined (mark 3). The x values 0, 10, 10 and 0,
    // 10, 0 are those vertices.
    const int32_t first[3] = {2, 2, 3}, second[3] = {3, 2, 2};
    const float x0[3] = {0, 10, 10}, x1[3] = {0, 10, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.at(0).marks[i], first[i]);
        EXPECT_EQ(b.at(1).marks[i], second[i]);
        EXPECT_EQ(b.at(0).x[i], x0[i]);
        EXPECT_EQ(b.at(1).x[i], x1[i]);
    }
    // A triangle has all three edges outlined; a pentagon's middle one.
    SceneBuffer five(8);
    // The pentagon's fan gives (0,1,2), (0,2,3) and (0,3,4). The middle triangle has two
    // diagonals, so only its edge from 2 to 3 is outlined.
    const std::vector<double> pentagon = {0, 10, 12, 5, -2, 0, 0, 8, 12, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(add(polygon_set(style_of('_', 0), 0x3, 5, pentagon, {}, {0, 1, 2, 3, 4}), five), 0);
    ASSERT_EQ(five.scene->count, 3);
    EXPECT_EQ(five.at(1).marks[0], 3);
    EXPECT_EQ(five.at(1).marks[1], 2);
    EXPECT_EQ(five.at(1).marks[2], 3);
}

TEST_F(PolygonSets, VertexNumbersOutsideTheSetSkipTheirPolygon) {
    SceneBuffer b(8);
    const std::vector<double> xyz = {0, 10, 0, 0, 0, 10, 0, 0, 0};
    // With three vertices, polygon 1 names vertex 3 and polygon 2 names -1, so both are dropped.
    // Polygons 0 and 3 remain, and tag[2] keeps their indices in the set, not their order in the
    // scene.
    EXPECT_EQ(
        add(polygon_set(style_of('_', 0), 0x3, 3, xyz, {}, {0, 1, 2, 0, 3, 2, -1, 1, 2, 2, 1, 0}),
            b),
        0);
    ASSERT_EQ(b.scene->count, 2);
    EXPECT_EQ(b.at(0).tag[2], 0);
    EXPECT_EQ(b.at(1).tag[2], 3);
}

// Shoelace area of the polygon.
double area(const std::vector<double>& x, const std::vector<double>& y) {
    // For the triangle (0,0), (1,0), (0,1) the sum is 1 and the area 0.5. The absolute value makes
    // either winding positive.
    double a = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t j = (i + 1) % x.size();
        a += x[i] * y[j] - x[j] * y[i];
    }
    return std::fabs(a) / 2;
}

bool inside(const std::vector<double>& x, const std::vector<double>& y, double px, double py) {
    // Even-odd test: a ray from (px, py) towards +x is checked against each edge that straddles
    // py, and each crossing to the right of the point flips the result.
    bool in = false;
    for (size_t i = 0, j = x.size() - 1; i < x.size(); j = i++)
        if ((y[i] > py) != (y[j] > py) && px < (x[j] - x[i]) * (py - y[i]) / (y[j] - y[i]) + x[i])
            in = !in;
    return in;
}

// Non-convex polygons are cut into triangles inside them: their areas
// add up to the polygon's and every centroid lies inside.
TEST_F(PolygonSets, EarClippingKeepsTrianglesInside) {
    const struct {
        const char* what;
        std::vector<double> x, y;
    } cases[] = {
        {"L", {0, 20, 20, 10, 10, 0}, {0, 0, 10, 10, 30, 30}},
        {"comb",
         {0, 50, 50, 40, 40, 30, 30, 20, 20, 10, 10, 0},
         {0, 0, 30, 30, 10, 10, 30, 30, 10, 10, 30, 30}},
        // A square with a notch: the largest turn alone cuts across it.
        {"arrow", {0, 40, 40, 0, 30, 30, 10, 10}, {0, 0, 40, 40, 30, 10, 10, 30}},
        {"clockwise L", {0, 0, 10, 10, 20, 20}, {0, 30, 30, 10, 10, 0}},
    };
    // Each case sets flags 0x7, where the fanning tests set 0x3, and gives its vertices in order
    // as one polygon. The L, for example, has area 20 x 10 + 10 x 20 = 400 and must give four
    // triangles. The clockwise L repeats the check with the opposite winding.
    for (const auto& k : cases) {
        const size_t n = k.x.size();
        std::vector<double> xyz(k.x);
        xyz.insert(xyz.end(), k.y.begin(), k.y.end());
        xyz.insert(xyz.end(), n, 0.0);
        std::vector<int32_t> numbers;
        for (size_t i = 0; i < n; ++i)
            numbers.push_back(int32_t(i));
        SceneBuffer b(16);
        EXPECT_EQ(add(polygon_set(style_of('_', 0), 0x7, int32_t(n), xyz, {}, numbers), b), 0)
            << k.what;
        ASSERT_EQ(b.scene->count, int(n - 2)) << k.what;
        double sum = 0;
        int outlined = 0;
        for (int t = 0; t < b.scene->count; ++t) {
            const Scene3DPrimitive& q = b.at(t);
            sum += area({q.x[0], q.x[1], q.x[2]}, {q.y[0], q.y[1], q.y[2]});
            EXPECT_TRUE(
                inside(k.x, k.y, (q.x[0] + q.x[1] + q.x[2]) / 3, (q.y[0] + q.y[1] + q.y[2]) / 3))
                << k.what << " triangle " << t;
            for (int e = 0; e < 3; ++e)
                outlined += q.marks[e] == 2;
        }
        EXPECT_NEAR(sum, area(k.x, k.y), 1e-3) << k.what;
        EXPECT_EQ(outlined, int(n)) << k.what; // every polygon edge once
    }
}

TEST_F(PolygonSets, ShortScratchAsksForMore) {
    SceneBuffer b(8);
    const std::vector<double> quad = {0, 10, 10, 0, 0, 0, 10, 10, 0, 0, 0, 0};
    const std::vector<double> payload =
        polygon_set(style_of('_', 0), 0x7, 4, quad, {}, {0, 1, 2, 3});
    // Twelve doubles, three for each of the quad's four vertices, make the call report
    // kPlotOverflow and add nothing, so b can be reused. With 36 doubles the same payload gives
    // the two triangles.
    scratch.assign(12, 0.0); // the points, not the ears
    EXPECT_EQ(add(payload, b), kPlotOverflow);
    EXPECT_EQ(b.scene->count, 0);
    scratch.assign(12 + 24, 0.0);
    EXPECT_EQ(add(payload, b), 0);
    EXPECT_EQ(b.scene->count, 2);
}

// A set of 30 000 triangles (90 000 points) asks the break test while its
// points are transformed (once, after the first 65 536) and between its
// polygons: a stop at the first question enters none, a later one part of
// them, and the paint stays stopped.
TEST_F(PolygonSets, ABreakStopsTheSetBetweenPolygons) {
    // Triangle k has vertices (0,0), (1,0) and (0,1) at height k / n. The vertex numbers run from
    // 0 to 3n - 1, so every vertex is used exactly once.
    const int32_t n = 30000;
    std::vector<double> xyz(size_t(9) * n);
    std::vector<int32_t> numbers(size_t(3) * n);
    for (int32_t k = 0; k < 3 * n; ++k) {
        xyz[size_t(k)] = k % 3 == 1 ? 1 : 0;         // x
        xyz[size_t(3 * n + k)] = k % 3 == 2 ? 1 : 0; // y
        xyz[size_t(6 * n + k)] = double(k / 3) / n;  // z
        numbers[size_t(k)] = k;
    }
    const std::vector<double> payload = polygon_set(style_of('_', 0), 0x3, 3, xyz, {}, numbers);
    // 9n doubles, three for each of the 3n vertices.
    scratch.assign(size_t(9) * n, 0.0);
    const struct {
        int stop_from; // the question that says stop (0: none)
        bool some, all;
    } cases[] = {{0, true, true}, {1, false, false}, {2, true, false}, {3, true, false}};
    for (const auto& c : cases) {
        SceneBuffer b(n);
        // With stop_from 0 the stop point is 1 << 30, beyond any question this paint asks.
        StopAt stop{0, c.stop_from > 0 ? c.stop_from : 1 << 30};
        PaintBreak halt;
        halt.test = StopAt::test;
        halt.context = &stop;
        // A break is not an error: add returns 0 in every case, and halt.stopped is what tells the
        // cases apart.
        EXPECT_EQ(add(payload, b, &halt), 0);
        EXPECT_EQ(b.scene->count > 0, c.some) << c.stop_from;
        EXPECT_EQ(b.scene->count == n, c.all) << c.stop_from;
        EXPECT_EQ(halt.stopped, c.stop_from > 0) << c.stop_from;
    }
}

// --- The renderer's 3-D steps ---------------------------------------------

class Render3D : public ::testing::Test {
protected:
    // A 640 by 480 subplot with limits 0..1 on all three axes. The recorder is cleared after
    // relayout so that its drawing does not reach the transcripts.
    void SetUp() override {
        subplot_reset(&s);
        s.is_3d = 1;
        scale_set_rect(&s, 0, 640, 0, 480);
        relayout_subplot(&s, &kDefaultFigureSettings, &rec.ops(), rec.context());
        scale_set_auto_limits(&s, 0, 1, 0, 1, 0, 1);
        compute_subplot_scale(&s);
        // Unframed: no 3-D box, so the transcripts hold the scene alone.
        s.options &= ~kOptionFrame;
        rec.clear();
    }
    // Lends the first `length` doubles of the scratch (all when -1).
    std::string render(std::vector<double>& scratch, int32_t length = -1) {
        RenderInput in{};
        in.list = list.data.data();
        in.length = list.used();
        in.scratch = scratch.data();
        // Lending less than the vector's size leaves its tail untouched, which the canary checks
        // rely on.
        in.scratch_length = length < 0 ? int32_t(scratch.size()) : length;
        in.subplot = &s;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        // Each render starts at list position 0 and clears the recorder first, so the transcript
        // holds one paint only; status receives the paint's result.
        int32_t position = 0;
        rec.clear();
        render_display_list(in, &position, &status);
        return rec.transcript();
    }
    SubplotRecord s{};
    DrawingRecorder rec;
    ListFixture list;
    int status = -1;
};

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one past each match, so overlapping matches count: "aaa" holds "aa"
    // twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(Render3D, TextIsDrawnAtItsProjectedAnchorInTheLineColour) {
    list.subplot(0);
    // The payload is x, y, z, a 0, the text length 2, and then the characters packed into one
    // double whose other bytes stay 0.
    double payload[6] = {0.25, 0.5, 0.75, 0, 2, 0};
    std::memcpy(&payload[5], "hi", 2);
    list.add(kOpText3, -1, -1,
             {payload[0], payload[1], payload[2], payload[3], payload[4], payload[5]});
    std::vector<double> scratch(256, 0.0);
    const std::string drawn = render(scratch);
    const double x = 0.25, y = 0.5, z = 0.75;
    double X = 0, Y = 0;
    // The expected position comes from projecting the same point with transform_points, so the
    // check holds for any view the subplot computed.
    transform_points(&s, &x, &y, &z, 1, &X, &Y, nullptr);
    EXPECT_NE(drawn.find("text " + transcript_number(X) + " " + transcript_number(Y) +
                         " 0 #000000ff \"hi\""),
              std::string::npos)
        << drawn;
    EXPECT_EQ(status, 0);
}

// The scene takes the scratch's second half: 96 doubles hold 3
// primitives, fewer than 12 no scene at all (its primitives are dropped).
TEST_F(Render3D, TheSceneHoldsWhatTheSecondHalfHolds) {
    // Five texts at z 0, 0.1, ..., 0.4. With 132 doubles all five are drawn and the status is 0.
    // With 11 nothing is drawn and the status is 0, while 12 draws nothing yet reports
    // kPlotOverflow.
    list.subplot(0);
    for (int i = 0; i < 5; ++i) {
        double text = 0;
        std::memcpy(&text, "t", 1);
        list.add(kOpText3, -1, -1, {0.5, 0.5, 0.1 * i, 0, 1, text});
    }
    const struct {
        int32_t scratch;
        size_t drawn;
        int status;
    } cases[] = {{96, 3, kPlotOverflow}, {11, 0, 0}, {12, 0, kPlotOverflow}, {132, 5, 0}};
    for (const auto& c : cases) {
        std::vector<double> scratch(size_t(c.scratch), 0.0);
        const std::string drawn = render(scratch);
        EXPECT_EQ(count_of(drawn, "text "), c.drawn) << c.scratch;
        EXPECT_EQ(status, c.status) << c.scratch;
    }
}

// A surface of 2 x 8 x 8 triangles in a scene with room for fewer: the
// paint asks for more, and the room the list asks for draws it whole,
// without touching what lies after the scratch.
TEST_F(Render3D, AFullSceneAsksForRoomAndDrawsWholeAfterGrowth) {
    // A 9 by 9 grid at z 0.5 gives 64 quads, each split into two triangles, for 128 faces. The
    // tail {0.5, 0.5} is the matching z range.
    const int k = 9;
    std::vector<double> xyz;
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < k * k; ++i)
            xyz.push_back(axis == 0 ? (i % k) / 8.0 : axis == 1 ? (i / k) / 8.0 : 0.5);
    std::vector<int32_t> quads;
    for (int r = 0; r + 1 < k; ++r)
        for (int c = 0; c + 1 < k; ++c) {
            const int32_t v = r * k + c;
            quads.insert(quads.end(), {v, v + 1, v + k + 1, v + k});
        }
    const std::vector<double> payload =
        polygon_set(style_of(0, 0), 0x3 | 0x10 | 0x400, 4, xyz, {0.5, 0.5}, quads);
    list.subplot(0);
    list.data.insert(list.data.end(), {kOpPolygons3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());

    // scene_scratch_need sizes the scratch from the list alone: 2 x (6 + 12 x 128) = 3084 doubles.
    const int64_t need = scene_scratch_need(list.data.data(), list.used(), 0, false);
    EXPECT_EQ(need, 2 * (6 + 12 * 128));
    const double canary = 12345.5;
    // Half the room: part of the scene, and a paint that asks for more.
    std::vector<double> half(size_t(need / 2) + 1, 0.0);
    half.back() = canary;
    std::string drawn = render(half, int32_t(need / 2));
    EXPECT_EQ(status, kPlotOverflow);
    EXPECT_EQ(half.back(), canary);
    // Each face is drawn as a closed polyline of 4 points, so counting "polyline 4" counts faces.
    const size_t faces = count_of(drawn, "polyline 4");
    EXPECT_GT(faces, 0u);
    EXPECT_LT(faces, 128u);

    std::vector<double> whole(size_t(need) + 1, 0.0);
    whole.back() = canary;
    drawn = render(whole, int32_t(need));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(whole.back(), canary);
    EXPECT_EQ(count_of(drawn, "polyline 4"), 128u);
}

// Lines in 3-D: stems from z = 0 and markers as points; as in 2-D, the
// stems take the place of the line.
TEST_F(Render3D, LinesAndStemsJoinTheScene) {
    list.subplot(0);
    PlotStyle style = style_of('_', 'o', kStyleDefaultColor | kStyleStems);
    std::vector<double> record(kRecordHeader + kLongStyleSize, 0.0);
    pack_plot_style(style, 0, record.data(), false);
    std::vector<double> payload(record.begin() + kRecordHeader, record.end());
    // A count of 3, then the x block, the y block and the z block, all at height 0.5.
    payload.insert(payload.end(), {3, 0.2, 0.4, 0.6, 0.2, 0.4, 0.6, 0.5, 0.5, 0.5});
    list.data.insert(list.data.end(), {kOpPolyline3, -1, 1, double(payload.size())});
    list.data.insert(list.data.end(), payload.begin(), payload.end());
    std::vector<double> scratch(4096, 0.0);
    const std::string drawn = render(scratch);
    EXPECT_EQ(status, 0);
    // Three two-point stems replace the two line segments. Each 'o' marker shows as a one-point
    // polyline plus an ellipse.
    EXPECT_EQ(count_of(drawn, "polyline 2"), 3u) << drawn;
    EXPECT_EQ(count_of(drawn, "polyline 1"), 3u) << drawn; // the markers' points
    EXPECT_EQ(count_of(drawn, "ellipse"), 3u) << drawn;
}

} // namespace
