// 3-D polygon sets: plotpoly (triangle strips, triangle fans, or polygons
// given by vertex numbers), mesh and surf (the quadrilaterals of a grid,
// as a wire frame or filled). Each call writes one polygon-set record
// (opcode 17), sets the subplot's 3-D flag and grows its automatic limits
// by every vertex; a failure leaves the list and the limits as they were.
// Both workers take their nin inputs off the stack.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// Payload of a polygon-set record after its long style: the flags word,
// the vertices per polygon p, the vertex count m, then x[m], y[m], z[m];
// the colour data (see polygon_color_count) or, with kPolyNoColor, the
// smallest and largest finite z; the polygon count P; then the P * p
// vertex numbers (from 0) as int32, two per double, little-endian, in
// floor(P * p / 2) + 1 doubles whose spare int is 0.
constexpr int32_t kPolyFlags = kLongStyleSize;
constexpr int32_t kPolyPerPolygon = kLongStyleSize + 1;
constexpr int32_t kPolyVertexCount = kLongStyleSize + 2;
constexpr int32_t kPolyCoordinates = kLongStyleSize + 3;

// Bits of the flags word.
constexpr uint32_t kPolyFront = 0x1;       // face letter 'f'
constexpr uint32_t kPolyBack = 0x2;        // face letter 'b'
constexpr uint32_t kPolyNonConvex = 0x4;   // "*": polygons may be non-convex
constexpr uint32_t kPolyNoColor = 0x10;    // no colour data; the z range follows
constexpr uint32_t kPolyValues = 0x20;     // colour data are single values
constexpr uint32_t kPolyRgb = 0x40;        // colour data are RGB triples
constexpr uint32_t kPolyOneColor = 0x80;   // one colour for every vertex
constexpr uint32_t kPolyEdgesFace = 0x100; // edges coloured like the faces
constexpr uint32_t kPolyEdgesLine = 0x200; // edges in the style's line colour
constexpr uint32_t kPolyFaceColor = 0x400; // faces from the colour data or z
constexpr uint32_t kPolyFaceFill = 0x800;  // faces in the style's fill colour

// The doubles of colour data a record of m vertices holds: 1 or 3 with
// kPolyOneColor, else m or 3 m (all red, all green, then all blue); none
// with kPolyNoColor.
int64_t polygon_color_count(uint32_t flags, int64_t m);

// The payload doubles of a polygon set of m vertices and `polygons`
// polygons of `per` vertices, with `colors` colour doubles or the z range.
// 110 when m leaves int32 (the vertex numbers are int32); 10001 when no
// list can hold the record. Sums and products are in 64 bits.
int polygon_set_payload(int64_t m, int64_t polygons, int64_t per, int64_t colors, bool z_range,
                        int32_t* n);

// Vertex number k of the packed numbers that start at `numbers`.
inline int32_t polygon_vertex(const double* numbers, int64_t k) {
    const auto* b = reinterpret_cast<const uint8_t*>(numbers) + 4 * k;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}

// plotpoly(x, y, z, kind) or plotpoly(x, y, z, colour, indices), each
// optionally followed by a face string, then further inputs, the id and a
// style structure. kind is "strip" or "fan" (max(0, m - 2) triangles) or a
// matrix of vertex numbers from 1, one polygon per row. A colour array of
// 3 m elements holds all the reds, then the greens, then the blues, in
// storage order (a 3 x m matrix, one row per component).
int plotpoly_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
// mesh (surf false) and surf: (z) or (x, y, z), each optionally followed by
// a colour array, a face string, a style and an id. A grid of one row or
// one column writes nothing.
int surface_worker(EngineContext* ctx, bool surf, int nin, SubplotRecord* subplot,
                   const ListView& list);
