// The built-in manipulations of a subplot's scale: zoom in to a box or by
// 2 around a click, zoom out, the same along x alone, pan by a drawing
// displacement, drag the scale-overview rectangle, and the copy of one
// subplot's shown range to a synchronised one. Coordinates are drawing
// coordinates; every change ends in fixed limits (state 3) so that the
// next draw keeps the view. Nothing here allocates or fails.
#pragma once

#include "graphics/model/subplot_record.h"

// Records the zoom range at the first zoom and tells whether a zoom in (or
// out) stays within it; the x form looks at x alone.
bool zoom_allowed(SubplotRecord* s, bool zoom_in);
bool zoom_x_allowed(SubplotRecord* s, bool zoom_in);
void zoom_to_rect(SubplotRecord* s, double x0, double x1, double y0, double y1);
void zoom_x_to_interval(SubplotRecord* s, double x0, double x1);
void zoom_out(SubplotRecord* s, double x, double y);
void zoom_x_out(SubplotRecord* s, double x);
void scale_drag(SubplotRecord* s, double dx, double dy);
void scale_drag_x(SubplotRecord* s, double dx);
void scale_sync_copy(SubplotRecord* from, SubplotRecord* to, bool copy_x, bool copy_y);
// part: 1 left, 2 right, 4 the y0 edge, 8 the y1 edge; corners are sums of
// two, 3, 12 and 15 move the whole rectangle. The previous point follows
// the displacement applied, so that a clamped drag does not drift.
void overview_drag(SubplotRecord* s, double* previous_x, double* previous_y, int part, double x,
                   double y, double min_size);
