// The table of drawing operations a host hands the renderer and the
// runtime: twelve operation slots, the surface's scales and character size,
// the pick distance and two flag bytes. It lives in host memory, never in
// the instance block. Every slot may be empty and is tested before a call;
// the last argument of every operation is the host's context, passed along
// unchanged.
#pragma once

#include <cstdint>

#include "graphics/model/plot_style.h"

// Alignment bits of draw_text: 1 (x, y) at the text's start, 2 at its end,
// neither centred on x; 4 y the top, 8 the bottom, neither centred on y.
constexpr uint32_t kAlignStart = 1;
constexpr uint32_t kAlignEnd = 2;
constexpr uint32_t kAlignTop = 4;
constexpr uint32_t kAlignBottom = 8;

// Bits of PlotStyle::draw_flags, which the renderer sets and records never
// store: mitred joins, flat caps, and a fill that shares its edges with
// the fills beside it (colour cells, the faces of a surface), which the
// host draws so that no seam shows between them.
constexpr uint8_t kDrawMitreJoins = 0x01;
constexpr uint8_t kDrawFlatCaps = 0x02;
constexpr uint8_t kDrawAbutting = 0x04;

// Both x edges first, then both y edges: (left, right, top, bottom) of a
// subplot record's rectangle.
using DrawClipFn = void (*)(double x0, double x1, double y0, double y1, void* context);
using DrawUnclipFn = void (*)(void* context);
// Filled with the fill colour when the style's fill flag is set, joined
// when its line style is visible; closed when the first point equals the
// last.
using DrawPolylineFn = void (*)(const double* x, const double* y, int32_t n, const PlotStyle* style,
                                void* context);
using DrawEllipseFn = void (*)(double cx, double cy, double rx, double ry, const PlotStyle* style,
                               void* context);
// colour null: the current font colour.
using DrawTextFn = void (*)(double x, double y, const char* text, int32_t length, uint32_t align,
                            const ColorWord* colour, void* context);
// Any output may be null. The descent is negative; ascent_part is 0.4 times
// the ascent. length 0 gives zeros.
using MeasureTextFn = void (*)(const char* text, int32_t length, double* width, double* line_height,
                               double* descent, double* ascent_part, void* context);
// name null or empty: the default family; size <= 0: 12 points; style bits
// 1 bold, 2 italic, 4 underline; colour null keeps the default colour. Name
// null, size <= 0 and colour null restore the figure's default font.
using SelectFontFn = void (*)(const char* name, double size, int32_t style, const ColorWord* colour,
                              void* context);
// Corner first, then the opposite corner: (left, top, right, bottom).
using DrawRectangleFn = void (*)(double x0, double y0, double x1, double y1, void* context);
// width x height pixels from three planes row by row from the top; green
// or blue null: grey from red; a zoom <= 0 draws nothing.
using DrawRgbImageFn = void (*)(double x, double y, int32_t width, int32_t height, int32_t xzoom,
                                int32_t yzoom, const uint8_t* red, const uint8_t* green,
                                const uint8_t* blue, void* context);
// The size of one device pixel in drawing units.
using QueryScaleFn = void (*)(double* sx, double* sy, void* context);
using DrawingSlot = void (*)();

struct DrawingOps {
    DrawClipFn clip;
    DrawUnclipFn unclip;
    DrawPolylineFn draw_polyline;
    DrawEllipseFn draw_ellipse;
    DrawingSlot unused_4; // never called
    DrawTextFn draw_text;
    MeasureTextFn measure_text;
    SelectFontFn select_font;
    DrawRectangleFn draw_rectangle;
    DrawRgbImageFn draw_rgb_image;
    QueryScaleFn query_scale;
    DrawingSlot unused_11; // never called
    double scale_x;        // drawing units to the units _width reports
    double scale_y;
    double char_width; // a character unit of the layout builtins
    double char_height;
    double pick_distance;
    uint8_t y_axis_up;
    uint8_t host_draws_markers;
    // The drawing units a pixel of the screen spans, for line widths and
    // marker sizes, which styles give in the screen's pixels: 1 where the
    // drawing units are the screen's (the window, pictures at any scale),
    // the printer's dots to a screen pixel when printing.
    double line_unit;
};

// The table's line unit; 1 for a table that leaves it 0 or makes no sense.
inline double drawing_line_unit(const DrawingOps* ops) {
    const double u = ops != nullptr ? ops->line_unit : 1.0;
    return u > 0 && u < 1e6 ? u : 1.0;
}

// The start-up table: no operation, the screen's numbers, so that layout
// code can read them before a host installs its own.
extern const DrawingOps kNullDrawingOps;

// The numbers a host writes each time it installs its screen table (also
// used to copy a figure), and those of a printing table: the same but for
// the character size.
void set_screen_table_numbers(DrawingOps* ops);
void set_printing_table_numbers(DrawingOps* ops);

// The table that measures as `ops` does and draws nothing: each drawing
// slot that ops fills does nothing, an empty one stays empty, so that code
// that tests the slots lays out as it would when drawing through ops.
DrawingOps measuring_only(const DrawingOps& ops);
