#include "graphics/render/axes3d.h"

// Stand-ins until the 3-D axes land.
void draw_3d_axes(const SubplotRecord*, const PlotStyle&, const PlotStyle&, const PlotStyle&,
                  const DrawingOps*, void*) {}

void draw_3d_box(const SubplotRecord*, const PlotStyle&, const DrawingOps*, void*) {}
