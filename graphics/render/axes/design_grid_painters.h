// The grids of control design as drawn: the z-plane grid (unit circle,
// spirals of constant damping, curves of constant natural frequency), the
// s-plane grid (imaginary axis, damping rays, natural-frequency circles),
// the Hall chart of the Nyquist plane and the Nichols chart. Every painter
// tests the drawing operations it calls, works in fixed local arrays of at
// most 16 points, and hands the host only finite points near the plot
// rectangle: lines are broken where a point is not finite and clipped to a
// box around the rectangle.
#pragma once

#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// A grid record (49-52, at least the short style: n >= 4) or a grid-line
// record (53-56, the style and the value: n >= 5) of a 2-D subplot, its
// style unpacked over `grid`. The whole grids are drawn only at a grid
// level (options 0x20000 or 0x40000), their families of curves only at the
// full level 0x40000; the single lines whatever the level. Short records
// are skipped.
void draw_design_grid_record(const SubplotRecord* s, const ListRecord& record,
                             const PlotStyle& grid, const DrawingOps* ops, void* context);

// The circle of radius 1 about the origin; nothing without draw_ellipse or
// on a logarithmic axis.
void draw_unit_circle(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                      void* context);

// The whole grids; `fine` adds their families of curves.
void draw_zgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context);
void draw_sgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context);
void draw_hgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context);
void draw_ngrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context);

// The z-plane curve of natural frequency w (radians per sample) from
// e^{jw} to e^{-w} on the real axis, and its mirror below the axis.
void draw_z_frequency_curve(const SubplotRecord* s, const PlotStyle& style, double w,
                            const DrawingOps* ops, void* context);
// The z-plane spiral of damping zeta in [0, 1] from 1 to its first crossing
// of the negative real axis, and its mirror; zeta 1 is the segment [0, 1].
void draw_z_damping_curve(const SubplotRecord* s, const PlotStyle& style, double zeta,
                          const DrawingOps* ops, void* context);
// The two s-plane rays of damping zeta from the origin to the plot's left
// edge; zeta 0 is the imaginary axis.
void draw_s_damping_rays(const SubplotRecord* s, const PlotStyle& style, double zeta,
                         const DrawingOps* ops, void* context);
// The Nichols contour of closed-loop gain m (phase in radians along x,
// magnitude along y) over at most five periods of 2 pi that the visible
// phase range reaches.
void draw_nichols_contour(const SubplotRecord* s, const PlotStyle& style, double m,
                          const DrawingOps* ops, void* context);

// The left data edge the s-plane painters reach to.
double s_plane_left_edge(const SubplotRecord* s);
