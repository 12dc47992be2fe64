// Packed styles, markers and arrow heads. (stand-in bodies until built)
#include "graphics/render/markers.h"

// The packed doubles and the flag go unread: the style becomes a copy of base, or the default
// style when base is null.
void plot_style_unpack(const PlotStyle* base, const double*, bool, PlotStyle* style) {
    if (base != nullptr)
        *style = *base;
    else
        init_plot_style(style);
}

// Hands the points and style to the table's polyline; without a table or polyline, nothing is
// drawn.
void draw_markers(const double* x, const double* y, int32_t n, const PlotStyle& style,
                  const DrawingOps* ops, void* context) {
    if (ops != nullptr && ops->draw_polyline != nullptr)
        ops->draw_polyline(x, y, n, &style, context);
}

// Draws nothing and reads no argument.
void draw_arrow_head(const PlotStyle&, double, double, double, double, const DrawingOps*, void*) {}
