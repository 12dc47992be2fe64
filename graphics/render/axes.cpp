// Axes, ticks, labels and titles. (stand-in bodies until built)
#include "graphics/render/axes.h"

void draw_axes(SubplotRecord*, const PlotStyle&, const FontSpec*, const FontSpec*,
               const TickFormats&, double*, int32_t, const DrawingOps*, void*) {}

void draw_custom_ticks(const SubplotRecord*, const PlotStyle&, const FontSpec*, const FontSpec*,
                       int32_t, int32_t, const double*, int32_t, const double*, int32_t,
                       const char*, double*, int32_t, const DrawingOps*, void*) {}

void draw_title(const SubplotRecord*, const FigureSettings*, double*, int32_t, const DrawingOps*,
                void*) {}
