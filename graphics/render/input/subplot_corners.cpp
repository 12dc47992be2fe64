#include "graphics/render/input/subplot_corners.h"

#include <cmath>

SubplotCorner selected_corner_at(double x, double y, const SubplotRecord* subplots, int32_t count,
                                 uint32_t selection, int32_t* subplot) {
    *subplot = -1;
    for (int32_t k = count - 1; k >= 0; --k) {
        if ((selection >> k & 1) == 0) continue;
        const double* o = subplots[k].outer_rect;
        const int side_x = std::fabs(x - o[0]) <= kCornerReach   ? 0
                           : std::fabs(x - o[1]) <= kCornerReach ? 1
                                                                 : -1;
        const int side_y = std::fabs(y - o[2]) <= kCornerReach   ? 0
                           : std::fabs(y - o[3]) <= kCornerReach ? 1
                                                                 : -1;
        if (side_x < 0 || side_y < 0) continue;
        *subplot = k;
        return SubplotCorner(1 + side_x + 2 * side_y);
    }
    return kCornerNone;
}
