// The axes of a 3-D subplot, drawn on the box its x, y and z limits span as
// the camera sees it: the back faces, grids and tick marks behind the data,
// the silhouette with tick labels and axis labels along its edges.
#pragma once

#include "graphics/commands/plot_style.h"
#include "graphics/render/drawing_ops.h"
#include "graphics/render/subplot_record.h"

// Silhouette filled with the background, the three back edges, back-face
// grids and tick marks. Nothing without draw_polyline.
void draw_3d_axes(const SubplotRecord* s, const PlotStyle& grid, const PlotStyle& frame,
                  const PlotStyle& background, const DrawingOps* ops, void* context);

// The silhouette outlined, tick labels and axis labels along its edges. The
// caller makes sure draw_polyline exists.
void draw_3d_box(const SubplotRecord* s, const PlotStyle& frame, const DrawingOps* ops,
                 void* context);
