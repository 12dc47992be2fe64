// The axes of a 3-D subplot, drawn on the box its x, y and z limits span as
// the camera sees it: the back faces, grids and tick marks behind the data,
// the silhouette with tick labels and axis labels along its edges. Tick
// values are in tick units (data value times the axis' tick factor). No
// point that is not finite reaches the host: a line or label with an end
// behind a perspective eye, or on an axis without extent, is left out.
#pragma once

#include "graphics/model/figure_settings.h"
#include "graphics/model/plot_style.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/axes/axes.h"
#include "graphics/render/drawing/drawing_ops.h"

// The box (lo and hi per axis x, y, z), its far corner (the one farthest
// from the eye) and near corner, and its silhouette in drawing units: six
// corners and the first again. A corner behind a perspective eye takes the
// place of the corner before it (the first that of the sixth, else 0, 0).
void box_outline(const SubplotRecord* s, double lo[3], double hi[3], double far[3], double near[3],
                 double X[7], double Y[7]);

// Silhouette filled with the background, the three back edges, back-face
// grids and tick marks. Nothing without draw_polyline.
void draw_3d_axes(const SubplotRecord* s, const PlotStyle& grid, const PlotStyle& frame,
                  const PlotStyle& background, const DrawingOps* ops, void* context);

// The silhouette outlined, tick labels (in the tick font) and axis labels
// (in the label font; a font may be null: the current one) along its
// edges. With ink the labels are measured instead, and nothing is drawn.
// The caller makes sure draw_polyline exists.
void draw_3d_box(const SubplotRecord* s, const PlotStyle& frame, const FontSpec* tickfont,
                 const FontSpec* labelfont, const DrawingOps* ops, void* context,
                 AxisInk* ink = nullptr);
