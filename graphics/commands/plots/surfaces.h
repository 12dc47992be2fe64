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

// A polygon-set record (dl::Polygons3) holds after its fixed fields x[m],
// y[m], z[m]; the colour data (see polygon_color_count) or, with the
// height flag, the smallest and largest finite z; the polygon count P;
// then the P * p vertex numbers (from 0) as int32, two per double,
// little-endian, in floor(P * p / 2) + 1 doubles whose spare int is 0.

// The doubles of colour data a record of m vertices holds: 1 or 3 with one
// colour, else m or 3 m (all red, all green, then all blue); none with the
// height flag.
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
