// The table of drawing operations a host hands the renderer and the
// runtime: twelve operation slots, the surface's scales and character size,
// the pick distance and two flag bytes. It lives in host memory, never in
// the instance block. Slots whose signatures come with the renderer are
// untyped until then; every slot may be empty and is tested before a call.
#pragma once

#include <cstdint>

#include "graphics/commands/plot_style.h"

using DrawingSlot = void (*)();
// (x0, x1, y0, y1, context): drawing clipped to the rectangle begins.
using DrawClipFn = void (*)(double x0, double x1, double y0, double y1, void* context);
using DrawUnclipFn = void (*)(void* context);
using DrawPolylineFn = void (*)(const double* x, const double* y, int32_t n, const PlotStyle* style,
                                void* context);
// (x0, y0, x1, y1, context).
using DrawRectangleFn = void (*)(double x0, double y0, double x1, double y1, void* context);

struct DrawingOps {
    DrawClipFn clip;
    DrawUnclipFn unclip;
    DrawPolylineFn draw_polyline;
    DrawingSlot draw_ellipse;
    DrawingSlot unused_4;
    DrawingSlot draw_text;
    DrawingSlot measure_text;
    DrawingSlot select_font;
    DrawRectangleFn draw_rectangle;
    DrawingSlot draw_rgb_image;
    DrawingSlot query_scale;
    DrawingSlot unused_11;
    double scale_x;
    double scale_y;
    double char_width;
    double char_height;
    double pick_distance;
    uint8_t y_axis_up;
    uint8_t host_draws_markers;
};

// No operation at all, the screen's defaults otherwise: what a block
// points at until a host paints.
extern const DrawingOps kNullDrawingOps;
