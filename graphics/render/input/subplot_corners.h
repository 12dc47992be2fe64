// Which corner of a selected subplot's outer rectangle lies under the
// mouse (select mode resizes a subplot of a free layout by its corners),
// and the frame drawn around a selected subplot.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// Corner codes of an outer rectangle (x0, x1, y0, y1).
enum SubplotCorner : int32_t {
    kCornerNone = 0,
    kCornerX0Y0 = 1,
    kCornerX1Y0 = 2,
    kCornerX0Y1 = 3,
    kCornerX1Y1 = 4,
};

// How near the mouse must be to a corner, in drawing units along x and y.
constexpr double kCornerReach = 3;

// The corner of a subplot selected in `selection` (bit k for subplot k of
// the first `count`) within reach of (x, y): the subplots are examined
// from the last to the first, x0 before x1 and y0 before y1. *subplot is
// the subplot's index, -1 with kCornerNone.
SubplotCorner selected_corner_at(double x, double y, const SubplotRecord* subplots, int32_t count,
                                 uint32_t selection, int32_t* subplot);

// The frame of a selected subplot around the rectangle (x0, x1, y0, y1)
// (its outer rectangle, moved with a move in progress), with a handle over
// each corner's reach where a press resizes it (a free layout).
void paint_selection_frame(const DrawingOps* ops, void* context, double x0, double x1, double y0,
                           double y1, bool handles);
// One rectangle of it: the table's draw_rectangle, else a black outline
// through draw_polyline, else nothing.
void draw_frame_rect(const DrawingOps* ops, double x0, double x1, double y0, double y1,
                     void* context);
