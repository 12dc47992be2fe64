// plotpoly, mesh and surf: the polygon-set records they write (vertex
// numbers read back from their little-endian int pairs, the spare int
// zero), the flags of colour data, faces and styles, and what they refuse,
// over a list with canaries past its capacity.
#include "graphics/commands/plots/surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/plots/line_plots.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Every slot of a Canvas list starts as this value, so canaries_from can tell slots a worker wrote
// from slots it left alone.
constexpr double kCanary = -777.25;
constexpr int32_t kSlack = 16; // canary slots past the capacity

// Selects the worker that Canvas::run calls: PLOTPOLY goes to plotpoly_worker, while MESH and SURF
// both go to surface_worker with a flag that is true only for SURF.
enum Builtin { PLOTPOLY, MESH, SURF };

// A matrix given row by row.
Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    // The lambda captures rows, cols and v by value, so the same Push can run again on each new
    // Canvas and several times in one call, as the v, v, v arguments do.
    return [=](EngineContext* c) {
        double* re = nullptr;
        // A nonzero status from push_matrix is returned unchanged; Canvas::run then negates it, so
        // that a failed push can't pass for a worker status.
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        // The values are copied in the order given, so v is expected to hold rows * cols values.
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}
// The row 1 ... n.
Push count_row(int32_t n) {
    // count_row(4) gives [1 2 3 4]. When one row serves as x, y and z, vertex i lies at (i+1, i+1,
    // i+1). n = 0 gives a 1 x 0 matrix.
    std::vector<double> v;
    for (int32_t i = 0; i < n; ++i)
        v.push_back(i + 1);
    return mat(1, n, v);
}
// A named argument: its marker, then its value.
Push named(std::string name, Push value) {
    // The name and the value are captured by value, so the Push still works after the caller's
    // string has gone.
    return [=](EngineContext* c) {
        int32_t sym = 0;
        const int len = int(name.size());
        // The symbol id interned from the name is what the marker carries, so the worker sees the
        // option by its symbol.
        if (int st = sym_intern(c, name.c_str(), len, len, &sym)) return st;
        // The marker is pushed before its value, so the worker finds the name directly ahead of
        // the value it names.
        if (int st = push_named_arg_marker(c, sym)) return st;
        return value(c);
    };
}

// A polygon-set record as read back from the list.
struct PolygonSet {
    // n is the payload length from header slot 3; record() checks that the counts read from the
    // payload add up to exactly n.
    int32_t n = 0;
    uint32_t flags = 0;
    // per is the number of vertices in each polygon (3 for plotpoly's triangles, 4 for a grid's
    // quadrilaterals), and m is the number of vertices.
    int64_t per = 0, m = 0, polygons = 0;
    std::vector<double> x, y, z, colors;
    // These are set only when the height flag is on; otherwise they stay 0.
    double z_lo = 0, z_hi = 0;
    // Zero-based vertex numbers decoded from packed, polygons * per of them.
    std::vector<int32_t> numbers;
    const double* packed = nullptr; // the doubles of the numbers
};

// One engine, one subplot and one list of capacity doubles, shared by each worker call through
// view() and wi.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    // The tests read sp's is_3d flag and its limits, and some compare the whole struct byte by
    // byte.
    SubplotRecord sp;
    int32_t capacity;
    std::vector<double> mem;
    // wi starts at 0 and no start record is written ahead of time, so the worker writes the start
    // record itself, and a refusal must leave wi at 0.
    int32_t wi = 0;

    // The list gets kSlack extra slots past the capacity; those slots stay canaries unless
    // something writes beyond the space that view() hands out.
    explicit Canvas(int32_t cap = 4096) : capacity(cap), mem(size_t(cap) + kSlack, kCanary) {
        // Zeroing first gives every byte a known value, padding included, which the whole-struct
        // memcmp checks in Refusals and RoomAtTheCapacity rely on.
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
    }
    // Only capacity doubles are visible to the worker; the slack behind them is there only for the
    // canary check.
    ListView view() { return {mem.data(), capacity, &wi}; }

    int run(Builtin b, const std::vector<Push>& args) {
        // The descriptor top is recorded before any input is pushed, so the inputs can be counted
        // afterwards and dropped on failure.
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // Each pushed value takes three descriptor slots, so nin counts the inputs as the worker
        // will see them.
        const int nin = (ctx->desc_top - mark) / 3;
        const int st = b == PLOTPOLY ? plotpoly_worker(ctx, nin, &sp, view())
                                     : surface_worker(ctx, b == SURF, nin, &sp, view());
        // A success takes every input; a failure leaves them to the caller.
        if (st == 0)
            EXPECT_EQ(ctx->desc_top, mark) << "inputs left on the stack";
        else
            stack_drop_to(ctx, mark);
        // The worker's status is returned unchanged: 0, or the positive code that the Refusals
        // cases compare against.
        return st;
    }
    // Reports true only if every slot from at to the end of mem, the slack included, still holds
    // kCanary.
    bool canaries_from(int32_t at) const {
        for (size_t i = size_t(at); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }

    // The one record after the start record, checked to fill the list
    // exactly as its counts say.
    PolygonSet record() const {
        PolygonSet s;
        // The polygon-set record starts right after the start record of kSubplotMarkerSize
        // doubles.
        const double* r = mem.data() + kSubplotMarkerSize;
        EXPECT_EQ(r[0], 17);
        EXPECT_EQ(r[2], 1) << "index";
        // Header slot 3 holds the payload length n, which the consistency check at the end of
        // record() uses.
        s.n = int32_t(r[3]);
        const double* p = r + kRecordHeader;
        s.flags = uint32_t(p[dl::Polygons3::flags]);
        s.per = int64_t(p[dl::Polygons3::per]);
        s.m = int64_t(p[dl::Polygons3::vertices]);
        // After the fixed fields come m x values, then m y values, then m z values.
        const double* v = p + dl::Polygons3::fixed;
        s.x.assign(v, v + s.m);
        s.y.assign(v + s.m, v + 2 * s.m);
        s.z.assign(v + 2 * s.m, v + 3 * s.m);
        v += 3 * s.m;
        // The colour count depends on the flags and on m. In ColourBits, for example, "3m values"
        // with m = 3 gives 9 doubles and "one value" gives 1.
        const int64_t colors = polygon_color_count(s.flags, s.m);
        s.colors.assign(v, v + colors);
        v += colors;
        // The height flag adds two doubles, the low and the high end of the z range.
        if (s.flags & dl::Polygons3::height) {
            s.z_lo = v[0];
            s.z_hi = v[1];
            v += 2;
        }
        // One double holds the polygon count; the packed vertex numbers follow it, two int32 to a
        // double.
        s.polygons = int64_t(v[0]);
        s.packed = v + 1;
        for (int64_t k = 0; k < s.polygons * s.per; ++k)
            s.numbers.push_back(polygon_vertex(s.packed, k));
        // Packed numbers take count / 2 + 1 doubles: 3 numbers take 1 + 1 = 2 doubles and 4
        // numbers take 2 + 1 = 3, as in the two VertexNumbers cases.
        const int64_t end = (s.packed - r) + s.polygons * s.per / 2 + 1;
        EXPECT_EQ(end, kRecordHeader + s.n) << "counts and n disagree";
        // The polygon set must be the last thing written, so wi stops exactly at its end.
        EXPECT_EQ(wi, kSubplotMarkerSize + kRecordHeader + s.n);
        return s;
    }
};

// Flattens the triangles into one list of vertex numbers in the order they are packed.
std::vector<int32_t> triangles_of(std::vector<std::vector<int32_t>> t) {
    std::vector<int32_t> out;
    for (const auto& tri : t)
        out.insert(out.end(), tri.begin(), tri.end());
    return out;
}

// Strips turn every other triangle; fans share vertex 0; fewer than three
// vertices make no triangle and still a whole record.
TEST(Surfaces, StripsAndFans) {
    struct Case {
        const char* kind;
        int32_t m;
        std::vector<int32_t> numbers;
    };
    // A strip or a fan of m vertices gives m - 2 triangles; with m = 3 there is one, and with m
    // below 3 there are none.
    const std::vector<Case> cases = {
        {"strip", 5, triangles_of({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}})},
        {"fan", 5, triangles_of({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}})},
        {"strip", 3, {0, 1, 2}},
        {"strip", 2, {}},
        {"fan", 2, {}},
        {"strip", 1, {}},
        {"fan", 1, {}},
        {"strip", 0, {}},
        {"fan", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " of " + std::to_string(c.m));
        Canvas cv;
        // The same row serves as x, y and z, so only the kind string chosen sets the vertex
        // numbers.
        const Push v = count_row(c.m);
        ASSERT_EQ(cv.run(PLOTPOLY, {v, v, v, text(c.kind)}), 0);
        const PolygonSet s = cv.record();
        EXPECT_EQ(s.per, 3);
        EXPECT_EQ(s.m, c.m);
        EXPECT_EQ(s.polygons, int64_t(c.numbers.size() / 3));
        EXPECT_EQ(s.numbers, c.numbers);
        // Nothing lands past wi, not even in the spare int or the slack.
        EXPECT_TRUE(cv.canaries_from(cv.wi));
        ListReader reader(cv.mem.data(), cv.wi);
        ListRecord rec;
        int records = 0;
        while (reader.next(&rec))
            ++records;
        EXPECT_FALSE(reader.corrupt());
        // Two records, the start record and the polygon set, even when the set holds no polygons.
        EXPECT_EQ(records, 2);
        // Any plotpoly call that succeeds marks the subplot as 3-D, even one with no polygons.
        EXPECT_EQ(cv.sp.is_3d, 1);
    }
}

// The numbers go low byte first, two to a double; the int after an odd
// count, and the whole double after an even one, are 0.
TEST(Surfaces, VertexNumbersLittleEndianSpareZero) {
    struct Case {
        const char* name;
        Push indices;
        int32_t doubles;
        std::vector<uint8_t> bytes;
    };
    // The indices are one-based. {3, 1, 2} packs as 2, 0 | 1, spare 0, and {1, 2, 4, 3} packs as
    // 0, 1 | 3, 2 | a whole zero double.
    const std::vector<Case> cases = {
        {"odd count", mat(1, 3, {3, 1, 2}), 2, {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"even count", mat(1, 4, {1, 2, 4, 3}), 3, {0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0,
                                                    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        const Push v = count_row(4);
        // A 1 x n index matrix in the fourth place takes the place of the kind string, with one
        // triangle per row.
        ASSERT_EQ(cv.run(PLOTPOLY, {v, v, v, c.indices}), 0);
        const PolygonSet s = cv.record();
        std::vector<uint8_t> bytes(size_t(c.doubles) * 8);
        std::memcpy(bytes.data(), s.packed, bytes.size());
        EXPECT_EQ(bytes, c.bytes);
    }
    // Numbers beyond one byte keep their order of bytes.
    Canvas cv;
    const Push v = count_row(300);
    // 300 and 257 become 299 = 0x12b and 256 = 0x100, so the low byte comes first: 2b 01 00 00,
    // then 00 01 00 00.
    ASSERT_EQ(cv.run(PLOTPOLY, {v, v, v, mat(1, 3, {300, 257, 1})}), 0);
    const PolygonSet s = cv.record();
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), s.packed, 16);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x2b, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// surf([1 2; 3 4]): the whole record, style and all.
TEST(Surfaces, SurfOfTwoByTwo) {
    Canvas cv;
    ASSERT_EQ(cv.run(SURF, {mat(2, 2, {1, 2, 3, 4})}), 0);
    // The expected record is a header followed by a payload of 29 doubles, with unset slots left
    // at zero.
    std::vector<double> expected(size_t(kRecordHeader) + 29, 0.0);
    expected[0] = 17;
    expected[1] = -1;
    expected[2] = 1;
    expected[3] = 29;
    PlotStyle style;
    init_plot_style(&style);
    // A surf record is expected to carry line style 0 unless a style asks for a line.
    style.line_style = 0;
    pack_plot_style(style, 0, expected.data(), false);
    // The flags, per 4, m 4, then x {1,2,1,2} and y {1,1,2,2} taken from the column and row
    // numbers, z {1,2,3,4}, no colour doubles, the z range 1..4, and one polygon.
    const std::vector<double> rest = {0x413, 4, 4, 1, 2, 1, 2, 1, 1, 2, 2, 1, 2, 3, 4, 1, 4, 1};
    std::copy(rest.begin(), rest.end(), expected.begin() + kRecordHeader + kLongStyleSize);
    // The one quadrilateral is 0, 1, 3, 2, which walks around the cell instead of crossing it.
    const std::vector<uint8_t> quad = {0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    std::memcpy(expected.data() + kRecordHeader + kLongStyleSize + rest.size(), quad.data(), 16);
    // The comparison is by bytes, so the packed ints inside the last two doubles are checked
    // exactly.
    EXPECT_EQ(std::memcmp(cv.mem.data() + kSubplotMarkerSize, expected.data(),
                          expected.size() * sizeof(double)),
              0);
    EXPECT_EQ(cv.wi, kSubplotMarkerSize + int32_t(expected.size()));
    EXPECT_TRUE(cv.canaries_from(cv.wi));
    EXPECT_EQ(cv.sp.is_3d, 1);
    double x0, x1, y0, y1, z0, z1;
    scale_get_limits(&cv.sp, &x0, &x1, &y0, &y1, &z0, &z1);
    EXPECT_LE(z0, 1);
    EXPECT_GE(z1, 4);
    EXPECT_LE(x0, 1);
    EXPECT_GE(x1, 2);
}

// The grid's vertices by rows, x and y from vectors or whole matrices,
// and the quadrilaterals of a 2 x 3 grid.
TEST(Surfaces, GridVerticesAndQuadrilaterals) {
    struct Case {
        const char* name;
        Push x, y;
    };
    // Vectors give x by column (length 3) and y by row (length 2) and are spread over the grid;
    // the whole matrices give the same vertices directly.
    const std::vector<Case> cases = {
        {"vectors", mat(1, 3, {10, 20, 30}), mat(2, 1, {5, 6})},
        {"matrices", mat(2, 3, {10, 20, 30, 10, 20, 30}), mat(2, 3, {5, 5, 5, 6, 6, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        ASSERT_EQ(cv.run(MESH, {c.x, c.y, mat(2, 3, {1, 2, 3, 4, 5, 6})}), 0);
        const PolygonSet s = cv.record();
        EXPECT_EQ(s.x, (std::vector<double>{10, 20, 30, 10, 20, 30}));
        EXPECT_EQ(s.y, (std::vector<double>{5, 5, 5, 6, 6, 6}));
        EXPECT_EQ(s.z, (std::vector<double>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(s.per, 4);
        // Vertex number = row * 3 + column, so cell (0,0) is 0, 1, 4, 3 and cell (0,1) is 1, 2, 5,
        // 4.
        EXPECT_EQ(s.numbers, (std::vector<int32_t>{0, 1, 4, 3, 1, 2, 5, 4}));
        EXPECT_EQ(s.flags, dl::Polygons3::letter_f | dl::Polygons3::letter_b |
                               dl::Polygons3::height | dl::Polygons3::edges_coloured);
    }
}

// Which colour data a call gives, and the bits that say so.
TEST(Surfaces, ColourBits) {
    const Push v3 = count_row(3);
    const Push v4 = count_row(4);
    const Push tri = mat(1, 3, {1, 2, 3});
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<Push> args;
        uint32_t bits;
        std::vector<double> colors;
    };
    // With m = 3 the shape alone decides: a 1 x 3 row is read as one triple (0xc0), but a 3 x 1
    // column is read as m values (0x20).
    const std::vector<Case> cases = {
        {"m values", PLOTPOLY, {v4, v4, v4, mat(1, 4, {5, 6, 7, 8}), tri}, 0x20, {5, 6, 7, 8}},
        {"3m values", PLOTPOLY, {v3, v3, v3, count_row(9), tri}, 0x40, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"one value", PLOTPOLY, {v4, v4, v4, real(0.5), tri}, 0xa0, {0.5}},
        {"one triple", PLOTPOLY, {v4, v4, v4, mat(3, 1, {1, 0, 0}), tri}, 0xc0, {1, 0, 0}},
        {"1 x 3 with m = 3", PLOTPOLY, {v3, v3, v3, mat(1, 3, {0, 1, 0}), tri}, 0xc0, {0, 1, 0}},
        {"3 x 1 with m = 3", PLOTPOLY, {v3, v3, v3, mat(3, 1, {0, 1, 0}), tri}, 0x20, {0, 1, 0}},
        {"empty", PLOTPOLY, {v3, v3, v3, mat(0, 0, {}), tri}, 0x10, {}},
        {"surf values",
         SURF,
         {mat(2, 2, {1, 2, 3, 4}), mat(2, 2, {4, 3, 2, 1})},
         0x20,
         {4, 3, 2, 1}},
        {"surf one value", SURF, {mat(2, 2, {1, 2, 3, 4}), real(7)}, 0xa0, {7}},
        {"surf RGB pages",
         SURF,
         {mat(1, 2, {1, 2}), mat(2, 1, {1, 2}), mat(2, 2, {1, 2, 3, 4}),
          dbl({1, 1, 1, 1, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5}, {2, 2, 3})},
         0x40,
         {1, 1, 1, 1, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5}},
        {"surf one triple",
         SURF,
         {mat(2, 2, {1, 2, 3, 4}), dbl({0, 0, 1}, {1, 1, 3})},
         0xc0,
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        ASSERT_EQ(cv.run(c.builtin, c.args), 0);
        const PolygonSet s = cv.record();
        // Only the bits under 0xf0 are compared, so the face and edge bits can vary between cases.
        EXPECT_EQ(s.flags & 0xf0, c.bits);
        EXPECT_EQ(s.colors, c.colors);
        // Every case here, the empty colour included, keeps this bit set.
        EXPECT_TRUE(s.flags & dl::Polygons3::faces_coloured);
    }
}

// Faces, fill and edges by face string and style.
TEST(Surfaces, FaceAndEdgeFlags) {
    const Push v3 = count_row(3);
    const Push z = mat(2, 2, {1, 2, 3, 4});
    const Push red = strct({{"Color", text("red")}});
    const Push filled = strct({{"Fill", real(1)}, {"FillColor", text("green")}});
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<Push> args;
        uint32_t flags;
        char line; // the record's line style
    };
    const std::vector<Case> cases = {
        {"plotpoly", PLOTPOLY, {v3, v3, v3, text("fan")}, 0x411, 0},
        {"plotpoly back", PLOTPOLY, {v3, v3, v3, text("fan"), text("b")}, 0x412, 0},
        {"plotpoly star", PLOTPOLY, {v3, v3, v3, text("fan"), text("*")}, 0x417, 0},
        {"plotpoly f star", PLOTPOLY, {v3, v3, v3, text("fan"), text("f*")}, 0x415, 0},
        {"plotpoly empty faces", PLOTPOLY, {v3, v3, v3, text("fan"), text("")}, 0x411, 0},
        {"plotpoly style", PLOTPOLY, {v3, v3, v3, text("fan"), red}, 0x611, '_'},
        // A fill without Color outlines in the fill colour: plotpoly's
        // edges then take the line, surf's do not.
        {"plotpoly filled", PLOTPOLY, {v3, v3, v3, text("fan"), filled}, 0xa11, '_'},
        {"plotpoly named style",
         PLOTPOLY,
         {v3, v3, v3, text("fan"), named("Color", text("red"))},
         0x611,
         '_'},
        {"plotpoly id",
         PLOTPOLY,
         {v3, v3, v3, text("fan"), text("f"), real(0), real(9), red},
         0x611,
         '_'},
        {"mesh", MESH, {z}, 0x113, 0},
        {"mesh front", MESH, {z, text("f")}, 0x111, 0},
        {"mesh style", MESH, {z, text("fb"), red}, 0x213, '_'},
        {"mesh colour and style", MESH, {z, real(1), text("fb"), red}, 0x1a3, 0},
        {"surf style", SURF, {z, text("b"), red}, 0x612, '_'},
        {"surf filled", SURF, {z, text("fb"), filled}, 0x813, '_'},
        {"surf colour and face string", SURF, {z, z, text("f")}, 0x421, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        ASSERT_EQ(cv.run(c.builtin, c.args), 0);
        const PolygonSet s = cv.record();
        EXPECT_EQ(s.flags, c.flags);
        // The line style is checked at the first byte of payload slot 1, inside the packed style.
        const double* line = cv.mem.data() + kSubplotMarkerSize + kRecordHeader + 1;
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(line)[0], uint8_t(c.line));
    }
    // The id, at 7 inputs (8 with a style structure).
    Canvas cv;
    // With a style structure the id is the eighth input, after the face string and the value 0.
    ASSERT_EQ(cv.run(PLOTPOLY, {v3, v3, v3, text("fan"), text("f"), real(0), real(9), red}), 0);
    // Header slot 1 holds the id given, 9 here.
    EXPECT_EQ(cv.mem[kSubplotMarkerSize + 1], 9);
    const int32_t second = cv.wi;
    // The second call appends its record straight at wi, so slot 1 of the record that starts at
    // second holds its id 4.
    ASSERT_EQ(cv.run(SURF, {z, real(1), text("f"), red, real(4)}), 0);
    EXPECT_EQ(cv.mem[size_t(second) + 1], 4);
}

// What the builtins refuse; the list and the limits stay as they were.
TEST(Surfaces, Refusals) {
    const Push v4 = count_row(4);
    const Push z = mat(2, 2, {1, 2, 3, 4});
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<Push> args;
        int status;
    };
    const std::vector<Case> cases = {
        {"index above m", PLOTPOLY, {v4, v4, v4, mat(2, 3, {1, 2, 3, 2, 3, 5})}, 29},
        {"index 0", PLOTPOLY, {v4, v4, v4, mat(1, 3, {0, 2, 3})}, 29},
        {"non-integer index", PLOTPOLY, {v4, v4, v4, mat(1, 3, {1, 2.5, 3})}, 28},
        {"NaN index", PLOTPOLY, {v4, v4, v4, mat(1, 3, {1, NAN, 3})}, 28},
        {"two columns", PLOTPOLY, {v4, v4, v4, mat(1, 2, {1, 2})}, 21},
        {"unknown kind", PLOTPOLY, {v4, v4, v4, text("cube")}, 109},
        {"unknown face", PLOTPOLY, {v4, v4, v4, text("fan"), text("fx")}, 109},
        {"x, y, z of different sizes", PLOTPOLY, {v4, v4, count_row(3), text("fan")}, 20},
        {"colour of 2 values", PLOTPOLY, {v4, v4, v4, mat(1, 2, {1, 2}), mat(1, 3, {1, 2, 3})}, 20},
        {"complex x", PLOTPOLY, {cplx({1}, {1}), real(1), real(1), text("fan")}, 47},
        {"text x", PLOTPOLY, {text("a"), real(1), real(1), text("fan")}, 47},
        {"unknown named", PLOTPOLY, {v4, v4, v4, text("fan"), named("Bogus", real(1))}, 130},
        {"c of R x C x 2", SURF, {z, dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2})}, 21},
        {"c of 4 dimensions", SURF, {z, dbl({1, 2, 3, 4, 5, 6}, {1, 1, 3, 2})}, 21},
        {"c of another size", SURF, {z, mat(2, 3, {1, 2, 3, 4, 5, 6})}, 20},
        {"x of another size", MESH, {count_row(3), mat(2, 1, {1, 2}), z}, 20},
        {"y of another size", MESH, {mat(1, 2, {1, 2}), mat(3, 1, {1, 2, 3}), z}, 20},
        {"star for surf", SURF, {z, text("*")}, 109},
        {"style that is no style", SURF, {z, text("f"), real(3)}, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv;
        SubplotRecord before = cv.sp;
        const int st = cv.run(c.builtin, c.args);
        EXPECT_EQ(st, c.status);
        // A refusal writes nothing at all, not even the start record.
        EXPECT_EQ(cv.wi, 0);
        EXPECT_TRUE(cv.canaries_from(0));
        // The subplot record is compared whole, limits and is_3d included, to prove the refusal
        // left it untouched.
        EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0) << "limits changed";
    }
}

// A grid of one row or one column writes nothing, not even the start.
TEST(Surfaces, SingleRowOrColumnWritesNothing) {
    for (Builtin b : {MESH, SURF}) {
        // A row, a column or an empty z gives a grid with no cell, which counts as success yet
        // leaves list, canaries and is_3d untouched.
        for (const Push& z : {count_row(5), mat(3, 1, {1, 2, 3}), mat(0, 0, {})}) {
            Canvas cv;
            ASSERT_EQ(cv.run(b, {z}), 0);
            EXPECT_EQ(cv.wi, 0);
            EXPECT_TRUE(cv.canaries_from(0));
            EXPECT_EQ(cv.sp.is_3d, 0);
        }
    }
}

// One double short of the record (and of the start record before it)
// gives 10001 and writes nothing; the exact room writes all of it.
TEST(Surfaces, RoomAtTheCapacity) {
    const Push v5 = count_row(5);
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<Push> args;
    };
    const std::vector<Case> cases = {
        {"strip", PLOTPOLY, {v5, v5, v5, text("strip")}},
        {"indices with colour", PLOTPOLY, {v5, v5, v5, v5, mat(2, 3, {1, 2, 3, 3, 4, 5})}},
        {"surf", SURF, {mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A roomy canvas measures how many doubles the call needs, start record included.
        Canvas probe;
        ASSERT_EQ(probe.run(c.builtin, c.args), 0);
        const int32_t need = probe.wi;
        Canvas exact(need);
        ASSERT_EQ(exact.run(c.builtin, c.args), 0);
        EXPECT_EQ(exact.wi, need);
        EXPECT_TRUE(exact.canaries_from(need));
        // With one double fewer the call fails with kPlotOverflow before anything is written, so
        // no partial record remains.
        Canvas short_one(need - 1);
        SubplotRecord before = short_one.sp;
        ASSERT_EQ(short_one.run(c.builtin, c.args), kPlotOverflow);
        EXPECT_EQ(short_one.wi, 0);
        EXPECT_TRUE(short_one.canaries_from(0));
        EXPECT_EQ(std::memcmp(&before, &short_one.sp, sizeof before), 0);
    }
}

// Sizes no int32 vertex number or list can hold are refused before any
// product wraps.
TEST(Surfaces, PayloadBounds) {
    int32_t n = 0;
    // Five vertices, three triangles, height on: 15 coordinates, 2 for the z range, 1 count, and 9
    // numbers in 9 / 2 + 1 = 5 doubles.
    ASSERT_EQ(polygon_set_payload(5, 3, 3, 0, true, &n), 0);
    EXPECT_EQ(n, dl::Polygons3::fixed + 15 + 2 + 1 + 5);
    // A vertex count past INT32_MAX can't be given an int32 vertex number, so it is refused as
    // ST_TOO_LARGE.
    EXPECT_EQ(polygon_set_payload(int64_t(INT32_MAX) + 1, 0, 3, 0, true, &n), ST_TOO_LARGE);
    EXPECT_EQ(polygon_set_payload(INT32_MAX, INT32_MAX - 2, 3, 0, true, &n), kPlotOverflow);
    // 2^40 polygons of 2^40 vertices each would wrap the product, so the call must fail before
    // that product is formed.
    EXPECT_EQ(polygon_set_payload(100, int64_t(1) << 40, int64_t(1) << 40, 0, true, &n),
              kPlotOverflow);
    EXPECT_EQ(polygon_set_payload(1000, 998, 3, 3000, false, &n), 0);
    // 3000 coordinates, 3000 colour values, no z range, 1 count, and 2994 numbers in 1497 + 1
    // doubles.
    EXPECT_EQ(n, dl::Polygons3::fixed + 3000 + 3000 + 1 + 998 * 3 / 2 + 1);
}

// The z range ignores values that are not finite; plotpoly's limits hold
// every vertex.
TEST(Surfaces, ZRangeAndLimits) {
    Canvas cv;
    // The NaN and infinite z values stay among the vertices but must be left out of the z range.
    ASSERT_EQ(cv.run(PLOTPOLY, {mat(1, 4, {0, 1, 0, 1}), mat(1, 4, {0, 0, 1, 1}),
                                mat(1, 4, {NAN, -2, INFINITY, 3}), text("strip")}),
              0);
    const PolygonSet s = cv.record();
    EXPECT_EQ(s.z_lo, -2);
    EXPECT_EQ(s.z_hi, 3);
    double x0, x1, y0, y1, z0, z1;
    scale_get_limits(&cv.sp, &x0, &x1, &y0, &y1, &z0, &z1);
    EXPECT_LE(z0, -2);
    EXPECT_GE(z1, 3);
    // The x and y limits grow to cover every vertex, even those whose z is not finite.
    EXPECT_LE(x0, 0);
    EXPECT_GE(x1, 1);
}

} // namespace
