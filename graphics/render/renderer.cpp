// The display-list renderer. (stand-in bodies until built)
#include "graphics/render/renderer.h"

bool render_display_list(const RenderInput&, int32_t*, int* status) {
    *status = 0;
    return false;
}

void relayout_subplot(SubplotRecord*, const FigureSettings*, const DrawingOps*, void*) {}

void draw_rect_outline(double, double, double, double, const DrawingOps*, const PlotStyle&, void*) {
}

int64_t display_list_scratch_need(const double*, int32_t) {
    return 0;
}
