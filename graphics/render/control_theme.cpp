// The control theme's scale and metrics.
#include "graphics/render/control_theme.h"

#include <cmath>

namespace {

bool positive_size(double v) {
    return std::isfinite(v) && v > 0;
}

} // namespace

ControlScale control_bitmap_scale(const DrawingOps* ops, void* context, double em) {
    ControlScale scale{1.0, 1.0, 2};
    double ratio = em;
    if (ops != nullptr && ops->query_scale != nullptr) {
        double sx = 1.0, sy = 1.0;
        ops->query_scale(&sx, &sy, context);
        // A host that answers no usable size is taken as one unit a pixel.
        if (positive_size(sx) && positive_size(sy)) {
            scale.sx = sx;
            scale.sy = sy;
        }
        ratio = em / std::fmin(scale.sx, scale.sy);
    }
    if (ratio >= 2)
        scale.divisor = 1;
    else if (ratio <= 0.5)
        scale.divisor = 4;
    return scale;
}

ControlMetrics compute_control_metrics(double line_height, const ControlScale& scale) {
    ControlMetrics m{};
    // Whole units, as the theme's bitmaps are laid out in whole pixels.
    const double h = std::isfinite(line_height) && line_height > 0 ? std::trunc(line_height) : 0;
    const double half = std::trunc(h / 2);
    const double inset = double(4 / scale.divisor);
    m.row[kTextLineRow] = {inset, half + inset, half + inset};
    return m;
}
