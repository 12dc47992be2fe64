// What a 3-D subplot hands its scene, and how the scene's primitives are
// painted: line runs become segments and points, and the scene calls back
// the point, segment and triangle painters farthest first. The painters
// find their record again from the tags (record position, material
// position or -1, number), so they read the list the primitives came from.
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/scene/scene3d.h"

// A polygon-set record read within its own length: the long style, flags,
// p vertices per polygon, m vertices, x, y and z, the colour data (null
// without), the z range (null without), P polygons and their vertex
// numbers, 32-bit little-endian two per double.
struct PolygonSetView {
    const double* style;
    uint32_t flags;
    int32_t p;
    int32_t m;
    const double* x;
    const double* y;
    const double* z;
    const double* colour;
    const double* z_range;
    int32_t count;
    const unsigned char* numbers;
};

// False for a record whose counts do not fit it.
bool read_polygon_set(const ListRecord& r, PolygonSetView* v);
// Vertex number k (0 <= k < count x p) of the set.
int32_t polygon_vertex(const PolygonSetView& v, int64_t k);

// Adds the segments of a run when its line shows and its points when it has
// a marker, tagged (record, material, index): 0, or 2 when the scene is
// full (what fitted stays).
int scene_add_polyline(Scene3D* scene, int32_t record, int32_t material, const double* x,
                       const double* y, const double* z, int32_t count, const PlotStyle& style);

// What the painters read: the drawing table, the colour map, the lights
// (6 doubles each, the direction first), the records' scratch and the list
// the tags point into. status becomes 10001 when a formula lacked room.
struct ScenePaintContext {
    const DrawingOps* ops;
    void* context;
    const double* colormap;
    int32_t colormap_count;
    const double* lights;
    int32_t light_count;
    double* scratch;
    int32_t scratch_length; // doubles
    const double* list;
    int32_t length;
    int status;
    // The polygon set of the last triangle painted, read once for all of
    // its triangles: its list position (-1 none), view and style.
    int32_t set_position = -1;
    PolygonSetView set;
    PlotStyle set_style;
};

// The three painters over a context, for scene3d_render.
Scene3DPainters scene_painters(ScenePaintContext* c);

// The text of a record 58 or 60 at a drawing point (draw_text with the
// record's alignment; colour null: the current font's), and the formula of
// a record 59 or 61 with the work area: 0, or 10001 when the area is short.
void draw_record_text_at(const ListRecord& r, double x, double y, const ColorWord* colour,
                         const DrawingOps* ops, void* context);
int draw_record_formula_at(const ListRecord& r, double x, double y, double* work, int32_t work_size,
                           const DrawingOps* ops, void* context);
