// The legend of a subplot: a box in a corner of the plot rectangle (or
// where the user dragged it) with one symbol and one line of text per
// entry. The painter writes the box it drew back into the legend record,
// where the hit test finds it; a legend that is not drawn leaves an empty
// box there, so that nothing invisible can be picked.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// Bits of `options`: the legend is shown, in a left corner, in a bottom
// corner.
constexpr uint32_t kOptionLegend = 0x200000;
constexpr uint32_t kOptionLegendLeft = 0x400000;
constexpr uint32_t kOptionLegendBottom = 0x800000;

// Not dragged: the legend sits in its corner.
constexpr double kLegendNotMoved = -1e9;

struct LegendLayout {
    double centre_x, centre_y, half_width, half_height;
    double symbol_x, text_x;
    double first_y, line_step; // the step is negative on a y-up rectangle
    double symbol_size;
};

// Measures the n lines of the text in the font (the current one when null)
// and places the box in the corner the options choose. False when it does
// not fit in the plot rectangle, when there is no entry, and without
// measure_text (no line height to lay out with).
bool legend_layout(const SubplotRecord* s, int32_t n, const char* text, int32_t text_length,
                   bool framed, const FontSpec* font, double* scratch, int32_t scratch_size,
                   const DrawingOps* ops, void* context, LegendLayout* out);

// Lays the legend out in the legend font and draws it from the payload of
// a legend record; stores the box in its fields (zeros when nothing is
// drawn). The caller has checked that the payload holds the n styles and
// the text. settings null: the default font and styles.
void draw_legend(const SubplotRecord* s, double* payload, int32_t n, const char* text,
                 int32_t text_length, bool framed, const FigureSettings* settings, double* scratch,
                 int32_t scratch_size, const DrawingOps* ops, void* context);
