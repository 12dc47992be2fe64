// What lies under the data of a framed 2-D subplot: grid lines on the
// minor tick positions (the tick rules of ticks.h with the axes painter's
// inputs, so that lines fall on the drawn ticks), the polar frame and grid,
// the grid lines of custom ticks and the scale-overview rectangle; and the
// line helpers the control-design grids share. Every painter tests the
// drawing operation it calls, draws nothing that is not finite and walks
// its ticks with the bounded iterator.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// x and y grid lines, or a polar subplot's twelve lines through the origin
// and circles about it. Draws on the primary y scale: alt_selected and
// alt_current are 0 while it runs and have their entry values again after.
void draw_grid(SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops, void* context);

// A polar subplot's axes through the origin and its outer circle at the
// largest labelled radius; nothing for other subplots.
void draw_polar_frame(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                      void* context);

// The grid lines of one ticks record (axis 0 x, else y on the scale
// alt_current selects) at the positions strictly inside the visible range.
void draw_custom_tick_grid(const SubplotRecord* s, const PlotStyle& style, int32_t axis,
                           int32_t count, const double* positions, const DrawingOps* ops,
                           void* context);

// The overview interval as a closed outline; an interval of no width (or
// height) spans the plot rectangle that way.
void draw_scale_overview(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                         void* context);

// The horizontal line at data y, or the vertical one at data x, across the
// plot rectangle.
void draw_hline(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                void* context, double y);
void draw_vline(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                void* context, double x);
// The circle of data radius r about the data point (cx, cy), as an ellipse
// in drawing units.
void draw_circle(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                 void* context, double cx, double cy, double r);
// The line a x + b y = c across the visible ranges; nothing on a
// logarithmic or decibel axis.
void draw_infinite_line(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                        void* context, double a, double b, double c);
