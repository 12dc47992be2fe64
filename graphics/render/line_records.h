// The drawing steps of the records of points and lines, infinite lines and
// bars in a 2-D subplot. Each reads only the payload its record holds
// (restored lists are outside input): a count that does not fit the record
// draws nothing of it. They transform into the scratch and draw through
// the table: 0, or 10001 when the scratch is too short for the record
// (nothing of it is drawn then).
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/drawing/paint_break.h"
#include "graphics/render/scene/scene3d.h"

struct RecordPainter {
    const DrawingOps* ops;
    void* context;
    const SubplotRecord* subplot;
    double* scratch;
    int32_t scratch_length; // doubles
    double pull_in;         // R = 100 x (|width| + |height|) of the plot rectangle
    PaintBreak* halt = nullptr;
};

// Opcodes 1, 2 and 4 in 2-D: runs broken at non-finite points, far points
// pulled in to R, stems, markers and arrow heads. Needs 3 m doubles.
int render_line_record(const RecordPainter& p, const ListRecord& record);
// Opcode 5: a x + b y = c over the visible range, the half plane with the
// fill flag.
int render_infinite_line(const RecordPainter& p, const ListRecord& record);
// Opcode 8: grouped, stacked or interval bars, upright or sideways.
int render_bars(const RecordPainter& p, const ListRecord& record);
// The 3-D steps add to the scene, their primitives tagged with the record,
// the material position (or -1) and a number; a full scene answers 10001
// (what fitted stays, the rest is left out).
//
// Opcodes 1, 2, 4 and 15 in 3-D: runs broken at non-finite points, stems
// from the base level to every point. Needs 3 m doubles.
int render_line_record_3d(const RecordPainter& p, Scene3D* scene, int32_t material,
                          const ListRecord& record);
// Opcode 16: the line where two planes meet, over the limits of the axis
// it runs along most; into the scene, or drawn when scene is null (2-D).
int render_infinite_line_3d(const RecordPainter& p, Scene3D* scene, int32_t material,
                            const ListRecord& record);
// Opcode 17: every polygon as triangles, fanned, or cut ear by ear when
// the record says its polygons may be non-convex. A polygon with a vertex
// number outside the set is left out. Needs 3 m doubles, and 6 p more for
// non-convex polygons.
int render_polygon_set(const RecordPainter& p, Scene3D* scene, int32_t material,
                       const ListRecord& record);
// The scratch doubles a polygon-set record needs (0 for a corrupt one).
int64_t polygon_set_scratch_need(const ListRecord& record);
// The scene primitives a record adds before any split: the triangles of a
// polygon set, a line's segments, points and stems, one for a text.
int64_t scene_primitives_of(const ListRecord& record);
// The scratch doubles a line record needs (0 for a record too short to
// hold its count).
int64_t line_record_scratch_need(const ListRecord& record);
