// Packed styles read back from records, and the painters every element
// drawer shares: a polyline with its markers, and an arrow head. They draw
// through draw_polyline and draw_ellipse only, with private copies of the
// caller's style.
#pragma once

#include <cstdint>

#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/drawing/paint_break.h"

// The packed style (dl::Style; the short form its first four slots) at
// `payload` over a copy of base (the default style when null). The caller has checked that the
// record holds the packed style. Sizes are truncated and saturate, so a
// restored list with NaN or huge sizes gives defined values.
void plot_style_unpack(const PlotStyle* base, const double* payload, bool short_form,
                       PlotStyle* style);

// The n-point polyline with the style, then its marker at every point
// unless the host draws markers itself. A line of more than
// kLinePiecePoints points without fill goes to the host in pieces that
// share their end points, each paid for in the break poll's units (a
// point, a marker), so that a break stops a long one between pieces;
// dashes start again with each piece. Nothing more is drawn once halt
// says stop.
constexpr int32_t kLinePiecePoints = 8192;
void draw_markers(const double* x, const double* y, int32_t n, const PlotStyle& style,
                  const DrawingOps* ops, void* context, PaintBreak* halt = nullptr);

// The head of an arrow whose shaft runs from (from_x, from_y) to the tip:
// 2 s back along the shaft and s to each side; filled unless the style has
// no face colour (0x80). A shaft of no length, or with an end at infinity,
// has no direction and gets no head.
void draw_arrow_head(const PlotStyle& style, double tip_x, double tip_y, double from_x,
                     double from_y, const DrawingOps* ops, void* context);
