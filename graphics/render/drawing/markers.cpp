// Packed styles, markers and arrow heads. Style bytes and colours are read
// from the raw bytes of their slots (little-endian lists), never through
// double arithmetic. Each marker is built in a fixed local array and drawn
// with one call per segment or polygon.
#include "graphics/render/drawing/markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/model/display_list.h"

namespace {

// Stored sizes are integer counts of kSizeUnit, so a stored 8000000 means 8.0; a marker without a
// positive size gets 8 and an arrow 6, both before scaling by drawing_line_unit.
constexpr double kDefaultMarkerSize = 8.0;
constexpr double kDefaultArrowSize = 6.0;
constexpr double kSizeUnit = 1e-6;
// Mitred joins and flat caps for the sharp corners of markers and heads.
constexpr uint8_t kMarkerDrawFlags = kDrawMitreJoins | kDrawFlatCaps;

// Truncation toward zero that saturates, so that a restored list with NaN
// or huge sizes still gives a defined value.
int32_t saturate_i32(double v) {
    // Only NaN compares unequal to itself, and it becomes 0.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Reads byte k (0 to 7) of the slot as it lies in memory; the memcpy gives the slot's raw bytes
// without reading the double as another type.
uint8_t slot_byte(const double* slot, int k) {
    uint8_t bytes[8];
    std::memcpy(bytes, slot, sizeof bytes);
    return bytes[k];
}

// The first four bytes form the word with b[0] lowest: bytes 11 22 33 44 give 0x44332211.
ColorWord slot_color(const double* slot) {
    uint8_t b[8];
    std::memcpy(b, slot, sizeof b);
    return ColorWord(b[0]) | ColorWord(b[1]) << 8 | ColorWord(b[2]) << 16 | ColorWord(b[3]) << 24;
}

// Zero or negative stored sizes take the fallback; a stored 4000000 gives 4.0.
double size_or(int32_t stored, double fallback) {
    return stored > 0 ? stored * kSizeUnit : fallback;
}

void segment(double x0, double y0, double x1, double y1, const PlotStyle& style,
             DrawPolylineFn draw, void* context) {
    const double xs[2] = {x0, x1};
    const double ys[2] = {y0, y1};
    draw(xs, ys, 2, &style, context);
}

// One marker at (x, y); g is the marker size and h its half.
void draw_marker(char marker, double x, double y, double g, double h, const PlotStyle& style,
                 const DrawingOps* ops, void* context) {
    const DrawPolylineFn draw = ops->draw_polyline;
    // A third of the size, used for the star's slant and for the short side of each triangle.
    const double t = g / 3;
    switch (marker) {
    // draw_markers turns 'o' into 'd' when there is no draw_ellipse, so an ellipse slot is present
    // whenever this case runs.
    case 'o':
        ops->draw_ellipse(x, y, h, h, &style, context);
        return;
    case 'x':
        segment(x - h, y - h, x + h, y + h, style, draw, context);
        segment(x - h, y + h, x + h, y - h, style, draw, context);
        return;
    case '+':
        segment(x - h, y, x + h, y, style, draw, context);
        segment(x, y - h, x, y + h, style, draw, context);
        return;
    case '*':
        segment(x - t, y + h, x + t, y - h, style, draw, context);
        segment(x + t, y + h, x - t, y - h, style, draw, context);
        segment(x - h, y, x + h, y, style, draw, context);
        return;
    default:
        break;
    }
    // Four corners at most plus the repeated first point.
    double xs[5], ys[5];
    int32_t n = 0;
    auto put = [&](double px, double py) {
        xs[n] = px;
        ys[n] = py;
        ++n;
    };
    switch (marker) {
    case '[':
        put(x - h, y - h), put(x - h, y + h), put(x + h, y + h), put(x + h, y - h);
        break;
    case 'd':
        put(x + h, y), put(x, y + h), put(x - h, y), put(x, y - h);
        break;
    // The apex lies h above on a y-down surface and the base t below, so a triangle spans h + t =
    // 5g/6 in height.
    case '^':
        put(x, y - h), put(x - h, y + t), put(x + h, y + t);
        break;
    case 'v':
        put(x, y + h), put(x - h, y - t), put(x + h, y - t);
        break;
    case '<':
        put(x - h, y), put(x + t, y - h), put(x + t, y + h);
        break;
    case '>':
        put(x + h, y), put(x - t, y - h), put(x - t, y + h);
        break;
    default:
        return; // no shape: only the polyline shows
    }
    // Triangles end with n = 4 and the square and diamond with n = 5.
    put(xs[0], ys[0]); // closed
    draw(xs, ys, n, &style, context);
}

} // namespace

// Line width, line style (byte 0 of the line slot) and flags (byte 1) always overwrite the copy;
// the colours overwrite it only when kStyleDefaultColor is clear, so a default-coloured record
// keeps the base's colours.
void plot_style_unpack(const PlotStyle* base, const double* payload, bool short_form,
                       PlotStyle* style) {
    if (base != nullptr)
        *style = *base;
    else
        init_plot_style(style);
    namespace slot = dl::Style;
    style->line_width = saturate_i32(payload[slot::line_width]);
    style->line_style = char(slot_byte(&payload[slot::line], 0));
    style->flags = slot_byte(&payload[slot::line], 1);
    const bool default_color = (style->flags & kStyleDefaultColor) != 0;
    if (!default_color) {
        style->line_color = slot_color(&payload[slot::line_colour]);
        style->fill_color = slot_color(&payload[slot::fill_colour]);
    }
    // The short form leaves the marker fields as the base had them.
    if (short_form) return;
    style->marker_size = saturate_i32(payload[slot::marker_size]);
    style->marker = char(slot_byte(&payload[slot::marker], 0));
    if (!default_color) {
        style->marker_edge_color = slot_color(&payload[slot::edge_colour]);
        style->marker_face_color = slot_color(&payload[slot::face_colour]);
    } else if (style->marker != 0) {
        style->marker_edge_color = 0xff000000u;
        style->marker_face_color = 0xffffffffu;
    }
}

void draw_markers(const double* x, const double* y, int32_t n, const PlotStyle& style,
                  const DrawingOps* ops, void* context, PaintBreak* halt) {
    // Without a polyline slot, or with no points, neither the line nor any marker is drawn.
    if (ops == nullptr || ops->draw_polyline == nullptr || n <= 0) return;
    // A filled shape stays one call, since pieces would each be filled as separate polygons.
    if (n <= kLinePiecePoints || (style.flags & kStyleFill)) {
        if (paint_halted(halt, n)) return;
        ops->draw_polyline(x, y, n, &style, context);
    } else {
        // Pieces advance by 8191 so that each starts on the previous one's last point: n = 10000
        // gives points 0 to 8191, then 8191 to 9999; n = 8193 gives a second piece of 2 points.
        for (int32_t from = 0; from + 1 < n; from += kLinePiecePoints - 1) {
            const int32_t count = std::min(kLinePiecePoints, n - from);
            if (paint_halted(halt, count)) return;
            ops->draw_polyline(x + from, y + from, count, &style, context);
        }
    }
    // Only the line is drawn here; the host places the markers.
    if (ops->host_draws_markers) return;

    char marker = style.marker;
    double g = size_or(style.marker_size, kDefaultMarkerSize) * drawing_line_unit(ops);
    PlotStyle mark = style;
    mark.line_color = style.marker_edge_color;
    mark.line_style = '_';
    mark.flags |= kStyleFill;
    mark.draw_flags |= kMarkerDrawFlags;
    // A '.' is a filled circle in the edge colour, a fifth of the size: 1.6 by default.
    mark.fill_color = marker == '.' ? style.marker_edge_color : style.marker_face_color;
    if (marker == '.') {
        marker = 'o';
        g /= 5;
    }
    if (marker == 'o' && ops->draw_ellipse == nullptr) marker = 'd';
    // '^' keeps pointing to the top of the figure on a y-up surface.
    if (ops->y_axis_up) {
        if (marker == '^')
            marker = 'v';
        else if (marker == 'v')
            marker = '^';
    }
    const double h = g / 2;
    for (int32_t i = 0; i < n; ++i) {
        // Each marker costs one unit, so a break can land between any two markers.
        if (paint_halted(halt, 1)) return;
        draw_marker(marker, x[i], y[i], g, h, mark, ops, context);
    }
}

void draw_arrow_head(const PlotStyle& style, double tip_x, double tip_y, double from_x,
                     double from_y, const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    const double s = size_or(style.marker_size, kDefaultArrowSize) * drawing_line_unit(ops);
    const double dx = tip_x - from_x, dy = tip_y - from_y;
    const double length = std::hypot(dx, dy);
    // k turns the shaft vector into lengths of s; barbs sit 2s back along the shaft and s to
    // either side. For dx = 10, dy = 0, s = 6: k = 0.6, barbs at (tip_x - 12, tip_y + 6) and
    // (tip_x - 12, tip_y - 6).
    const double k = s / length;
    // A shaft of no length, or with an end at infinity, has no direction:
    // no head rather than barbs at NaN.
    if (!(length > 0 && std::isfinite(length) && std::isfinite(k))) return;

    PlotStyle head = style;
    head.draw_flags |= kMarkerDrawFlags;
    head.line_color = style.marker_edge_color;
    head.line_style = '_';
    head.marker = 0;
    const double xs[4] = {tip_x + k * (-2 * dx - dy), tip_x, tip_x + k * (dy - 2 * dx),
                          tip_x + k * (-2 * dx - dy)};
    const double ys[4] = {tip_y + k * (dx - 2 * dy), tip_y, tip_y + k * (-dx - 2 * dy),
                          tip_y + k * (dx - 2 * dy)};
    // Without a face colour the head is an open V: the three points, with fill cleared.
    if (style.flags & kStyleNoFaceColor) {
        head.flags &= uint8_t(~kStyleFill);
        ops->draw_polyline(xs, ys, 3, &head, context);
        return;
    }
    head.flags |= kStyleFill;
    head.fill_color = style.marker_face_color;
    // The filled head is the closed triangle, with its first point repeated.
    ops->draw_polyline(xs, ys, 4, &head, context);
}
