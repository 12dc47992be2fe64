// The frame, the automatic ticks, tick labels and axis labels of a 2-D
// subplot, custom ticks from ticks records, and the title. They draw only
// through the table and allocate nothing: labels are formatted into a
// 20-byte buffer.
#pragma once

#include <cstdint>

#include "graphics/commands/figure_settings.h"
#include "graphics/render/drawing_ops.h"
#include "graphics/render/subplot_record.h"

// The tick formats of tickformat records for x, y and z; a null or empty
// text is the default format. The x format serves the x labels, the y
// format the labels of both y axes (linear, logarithmic and decibel);
// polar radius labels always take the default.
struct TickFormats {
    const char* text[3];
    int32_t length[3];
};

// A tick value in the default label format (precision digits, the
// shortest of the number forms) at the start of buffer, which holds
// kTickLabelBuffer bytes; its length.
constexpr int kTickLabelBuffer = 20;
int32_t format_tick_label(double v, int precision, char* buffer);

// Frame lines, x ticks and labels, the primary and alternate y axes, or a
// polar subplot's radius labels. alt_selected and alt_current change while
// it draws and have their entry values again when it returns.
void draw_axes(SubplotRecord* s, const PlotStyle& frame, const FontSpec* tickfont,
               const FontSpec* labelfont, const TickFormats& formats, double* scratch,
               int32_t scratch_size, const DrawingOps* ops, void* context);

// One ticks record: axis 0 x, 1 y; the first list the labelled ticks, the
// second the unlabelled ones; one label line per labelled tick, wrapping.
void draw_custom_ticks(const SubplotRecord* s, const PlotStyle& style, const FontSpec* tickfont,
                       const FontSpec* labelfont, int32_t axis, int32_t first_count,
                       const double* first, int32_t second_count, const double* second,
                       int32_t text_length, const char* text, double* scratch, int32_t scratch_size,
                       const DrawingOps* ops, void* context);

// The title (at most the field's 128 bytes) at the plot rectangle's left
// edge, half-way up the top margin; with settings, in the title font and
// the figure font after.
void draw_title(const SubplotRecord* s, const FigureSettings* settings, double* scratch,
                int32_t scratch_size, const DrawingOps* ops, void* context);
