/*
 * Finds which corner of a selected subplot's outer rectangle lies near a point, and draws
 * selection frames. selected_corner_at scans the selection bits from the last subplot down.
 * paint_selection_frame draws the frame and its corner handles through draw_frame_rect, which
 * prefers the host's draw_rectangle and falls back to a closed polyline.
 */
#include "graphics/render/input/subplot_corners.h"

#include <cmath>

SubplotCorner selected_corner_at(double x, double y, const SubplotRecord* subplots, int32_t count,
                                 uint32_t selection, int32_t* subplot) {
    *subplot = -1;
    // Scanning from the last subplot down gives a later subplot priority where corners overlap.
    for (int32_t k = count - 1; k >= 0; --k) {
        if ((selection >> k & 1) == 0) continue;
        const double* o = subplots[k].outer_rect;
        // x0 is tested first, so on a rectangle narrower than twice kCornerReach a point near both
        // edges picks x0.
        const int side_x = std::fabs(x - o[0]) <= kCornerReach   ? 0
                           : std::fabs(x - o[1]) <= kCornerReach ? 1
                                                                 : -1;
        const int side_y = std::fabs(y - o[2]) <= kCornerReach   ? 0
                           : std::fabs(y - o[3]) <= kCornerReach ? 1
                                                                 : -1;
        if (side_x < 0 || side_y < 0) continue;
        *subplot = k;
        // Example: near x1 and y0 gives side_x 1 and side_y 0, so 1 + 1 + 0 = 2, which is
        // kCornerX1Y0.
        return SubplotCorner(1 + side_x + 2 * side_y);
    }
    return kCornerNone;
}

void paint_selection_frame(const DrawingOps* ops, void* context, double x0, double x1, double y0,
                           double y1, bool handles) {
    draw_frame_rect(ops, x0, x1, y0, y1, context);
    if (!handles) return;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    // Each handle is a square 2 * kCornerReach wide, the same area selected_corner_at accepts.
    for (const auto& c : corners)
        draw_frame_rect(ops, c[0] - kCornerReach, c[0] + kCornerReach, c[1] - kCornerReach,
                        c[1] + kCornerReach, context);
}

void draw_frame_rect(const DrawingOps* ops, double x0, double x1, double y0, double y1,
                     void* context) {
    if (ops == nullptr) return;
    if (ops->draw_rectangle) {
        ops->draw_rectangle(x0, y0, x1, y1, context);
        return;
    }
    if (ops->draw_polyline == nullptr) return;
    // Five points close the outline by returning to (x0, y0).
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    PlotStyle style{};
    style.line_style = '-';
    style.line_color = 0xff000000;
    ops->draw_polyline(x, y, 5, &style, context);
}
