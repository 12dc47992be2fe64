// Figure painting. (stand-in bodies until built)
#include "runtime/figure/figure_render.h"

bool render_subplot(InstanceBlockHeader*, int32_t, int32_t*, const DrawingOps*, void*,
                    int* status) {
    *status = 0;
    return false;
}

int render_figure(InstanceBlockHeader**, int32_t, bool) {
    return 0;
}

void figure_copy_rect(InstanceBlockHeader*, int32_t, double*, double*, double*, double*) {}

void subplots_bounding_rect(int32_t, InstanceBlockHeader*, double*, double*, double*, double*) {}
