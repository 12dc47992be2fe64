// Grids, the polar frame, the scale overview and the line helpers. A tick
// factor that is not finite and positive leaves its axis without grid
// lines, as it leaves it without ticks.
#include "graphics/render/axes/grids.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/scales.h"
#include "graphics/render/axes/ticks.h"

namespace {

// Bits of the subplot's options word: per-axis tick, grid and custom-tick flags;
// draw_custom_tick_grid picks one of the three grid bits by axis number.
constexpr uint32_t kXTicks = 0x2;
constexpr uint32_t kXGrid = 0x4;
constexpr uint32_t kXCustom = 0x10;
constexpr uint32_t kYTicks = 0x40;
constexpr uint32_t kYGrid = 0x80;
constexpr uint32_t kYCustom = 0x200;
constexpr uint32_t kZGrid = 0x1000;

// Bits of scale_flags. Any bit of kCurvedAxes makes draw_infinite_line draw nothing, because a
// straight data line would not be straight in drawing units.
constexpr uint32_t kLogX = 0x1;
constexpr uint32_t kLogY = 0x2;
constexpr uint32_t kDecibelY = 0x10;
constexpr uint32_t kCurvedAxes = 0x1b; // a logarithmic or decibel axis

// Each line through the origin runs both ways, so 12 lines at k pi / 12 cover the full turn at
// 15-degree steps.
constexpr int32_t kPolarLines = 12; // every 15 degrees

bool finite2(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// Drops the segment when either end is not finite, so no NaN or infinity reaches the host.
void segment(const PlotStyle& style, const DrawingOps* ops, void* context, double xa, double ya,
             double xb, double yb) {
    if (!finite2(xa, ya) || !finite2(xb, yb)) return;
    const double x[2] = {xa, xb}, y[2] = {ya, yb};
    ops->draw_polyline(x, y, 2, &style, context);
}

// Data x, or data y on the scale alt_current selects, in drawing units.
double drawing_x(const SubplotRecord* s, double u) {
    // Passing null for the other axis transforms one coordinate alone; the result stays 0 if the
    // transform writes nothing.
    double v = 0;
    transform_points(s, &u, nullptr, nullptr, 1, &v, nullptr, nullptr);
    return v;
}

double drawing_y(const SubplotRecord* s, double u) {
    double v = 0;
    transform_points(s, nullptr, &u, nullptr, 1, nullptr, &v, nullptr);
    return v;
}

// What every line of one painter call shares.
struct Lines {
    const SubplotRecord* s;
    const PlotStyle& style;
    const DrawingOps* ops;
    void* context;

    // Spans the plot rectangle's full height at drawing x X; horizontal spans its full width at
    // drawing y Y.
    void vertical(double X) const {
        segment(style, ops, context, X, s->plot_rect[3], X, s->plot_rect[2]);
    }
    void horizontal(double Y) const {
        segment(style, ops, context, s->plot_rect[0], Y, s->plot_rect[1], Y);
    }
};

// The minor positions of a logarithmic axis over the visible range [lo,
// hi] in data values, with the ratios of the axes painter; line(u) for
// each.
template <typename Line>
void log_minor_ticks(double f, double lo, double hi, double r, double t, int64_t budget,
                     Line line) {
    // The table is chosen in tick units (f times data). Each walked value is divided by f back to
    // data, and only those inside [lo, hi] are drawn.
    LogTicks table;
    choose_log_ticks(f * lo, f * hi, r, t, &table);
    walk_log_ticks(table.minor, table.base, f * hi, budget, [&](double v) {
        const double u = v / f;
        if (!(lo <= u && u <= hi)) return false;
        line(u);
        return true;
    });
}

void draw_x_grid(const Lines& p) {
    const SubplotRecord* s = p.s;
    // Every value below is in tick units: visible limits times f. Lines are drawn at v / f in
    // data.
    const double f = s->tick_factor[0];
    if (!usable_tick_factor(f)) return;
    double xmin = 0, xmax = 0;
    scale_visible_x(s, &xmin, &xmax);
    const double sx = std::fabs(s->scale_x);
    const int64_t budget = tick_budget(s->plot_rect[1] - s->plot_rect[0]);
    const auto line = [&](double u) { p.vertical(drawing_x(s, u)); };
    if (s->scale_flags & kLogX) {
        // The minimum spacing in drawing units divided by the scale gives a spacing in log units,
        // and exp turns it into a value ratio; the second ratio is six character widths, as for
        // labels.
        log_minor_ticks(f, xmin, xmax, std::exp(s->tick_min_spacing / sx),
                        std::exp(6 * s->label_char_width / sx), budget, line);
        return;
    }
    TickChoice c;
    // Example: f = 1, scale 100 drawing units a unit and minimum spacing 5 give a smallest step of
    // 0.05.
    if (!choose_ticks(f * xmin, f * xmax, f * xmax, f * s->tick_min_spacing / sx, 0, false, &c))
        return;
    walk_linear_ticks(c.first_minor, c.minor_step, f * xmax, budget,
                      [&](double v) { line(v / f); });
}

// The primary y axis, as logarithmic, decibel or linear as its ticks.
void draw_y_grid(const Lines& p) {
    const SubplotRecord* s = p.s;
    const double g = s->tick_factor[1];
    if (!usable_tick_factor(g)) return;
    double ymin = 0, ymax = 0;
    scale_visible_y(s, &ymin, &ymax);
    const double sy = s->scale_y, ay = std::fabs(sy);
    const double llh = s->label_line_height;
    const int64_t budget = tick_budget(s->plot_rect[3] - s->plot_rect[2]);
    const auto line = [&](double u) { p.horizontal(drawing_y(s, u)); };
    TickChoice c;
    if (s->scale_flags & kLogY) {
        log_minor_ticks(g, ymin, ymax, std::exp(s->tick_min_spacing / ay),
                        std::exp(2 * std::fabs(llh / sy)), budget, line);
    } else if (s->scale_flags & kDecibelY) {
        // The decibel range takes log10 of the limits, so an axis with no positive values gets no
        // grid.
        if (!(ymax > 0)) return;
        const double a = 20 * std::log10(g);
        // a shifts data decibels into tick-unit decibels: 20 log10(g y) = 20 log10 y + a.
        const double lo = 20 * std::log10(ymin) + a, hi = 20 * std::log10(ymax) + a;
        const double k = sy * std::log(10.0) / 20; // drawing units a decibel
        if (!choose_ticks(lo, hi, hi, s->tick_min_spacing / std::fabs(k), 0, false, &c)) return;
        // Drawing y is (v - a) k + offset, which equals scale_y ln y + offset. Example: g = 1 and
        // y = 10 give v = 20 dB and drawing y = scale_y ln 10 + offset.
        walk_linear_ticks(c.first_minor, c.minor_step, hi, budget,
                          [&](double v) { p.horizontal((v - a) * k + s->offset_y); });
    } else {
        if (!choose_ticks(g * ymin, g * ymax, g * ymax, g * s->tick_min_spacing / ay, 0, false, &c))
            return;
        walk_linear_ticks(c.first_minor, c.minor_step, g * ymax, budget,
                          [&](double v) { line(v / g); });
    }
}

// The distance from the origin to the nearest point of [lo, hi].
double distance_to_range(double lo, double hi) {
    // Example: [2, 5] gives 2, [-5, -2] gives 2, and [-3, 5] gives 0 because the range holds the
    // origin.
    if (lo > hi) std::swap(lo, hi);
    return lo > 0 ? lo : hi < 0 ? -hi : 0;
}

// Twelve lines through the origin, and circles at the minor ticks of the
// radius (in x tick units) up to the farthest visible corner. Circles that
// pass wholly outside the visible area are skipped, so that the bounded
// walk spends itself on the ones that show.
void draw_polar_grid(const Lines& p) {
    const SubplotRecord* s = p.s;
    if (s->options & kXGrid) {
        for (int32_t k = 0; k < kPolarLines; ++k) {
            const double theta = k * M_PI / kPolarLines;
            draw_infinite_line(s, p.style, p.ops, p.context, std::cos(theta), std::sin(theta), 0);
        }
    }
    const double f = s->tick_factor[0];
    if (!(s->options & kYGrid) || p.ops->draw_ellipse == nullptr || !usable_tick_factor(f)) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    scale_visible_x(s, &xmin, &xmax);
    scale_visible_y(s, &ymin, &ymax);
    // u and w are the limits of larger magnitude, so far is the distance to the visible corner
    // farthest from the origin.
    const double u = std::fabs(xmin) > std::fabs(xmax) ? xmin : xmax;
    const double w = std::fabs(ymin) > std::fabs(ymax) ? ymin : ymax;
    const double far = std::sqrt(u * u + w * w);
    const double sx = std::fabs(s->scale_x);
    TickChoice c;
    if (!choose_ticks(0, f * far, 0, f * s->tick_min_spacing / sx, f * 6 * s->label_char_width / sx,
                      false, &c))
        return;
    const double m = c.minor_step;
    const double near =
        f * std::hypot(distance_to_range(xmin, xmax), distance_to_range(ymin, ymax));
    // The first circle is the first minor multiple not inside the nearest visible point and never
    // radius 0. Example: step 0.5 and near 1.2 give ceil(2.4) = 3, so the first radius is 1.5.
    const double first = std::max(1.0, std::ceil(near / m)) * m;
    // The budget grows with the rectangle's width plus height, bounding how many circles the walk
    // draws.
    const int64_t budget = tick_budget(std::fabs(s->plot_rect[1] - s->plot_rect[0]) +
                                       std::fabs(s->plot_rect[3] - s->plot_rect[2]));
    walk_linear_ticks(first, m, f * far, budget,
                      [&](double v) { draw_circle(s, p.style, p.ops, p.context, 0, 0, v / f); });
}

} // namespace

void draw_grid(SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    // drawing_y follows alt_current; zeroing both puts grid lines on the primary y scale. Both are
    // restored before returning, so callers see them unchanged.
    const uint8_t selected = s->alt_selected, current = s->alt_current;
    s->alt_selected = s->alt_current = 0;
    const Lines p{s, style, ops, context};
    const uint32_t o = s->options;
    if (s->polar) {
        draw_polar_grid(p);
    } else {
        // An axis with custom ticks gets its grid from draw_custom_tick_grid instead.
        if ((o & kXGrid) && !(o & kXCustom)) draw_x_grid(p);
        if ((o & kYGrid) && !(o & kYCustom)) draw_y_grid(p);
    }
    s->alt_selected = selected;
    s->alt_current = current;
}

void draw_polar_frame(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                      void* context) {
    if (ops == nullptr || !s->polar) return;
    const uint32_t o = s->options;
    if ((o & kXTicks) && ops->draw_polyline != nullptr) {
        draw_hline(s, style, ops, context, 0);
        draw_vline(s, style, ops, context, 0);
    }
    // With the y grid on, draw_polar_grid already draws the circles, so the outer circle is drawn
    // only with y ticks and no y grid.
    if (!(o & kYTicks) || (o & kYGrid) || ops->draw_ellipse == nullptr) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    scale_visible_x(s, &xmin, &xmax);
    scale_visible_y(s, &ymin, &ymax);
    const double r = std::max(std::fabs(xmax), std::fabs(ymax));
    // The largest radius the labels show, on the axis they are drawn along.
    const bool along_x = ymax < xmax;
    const double f = s->tick_factor[along_x ? 0 : 1];
    const double scale = std::fabs(along_x ? s->scale_x : s->scale_y);
    const double spacing = s->tick_min_spacing / scale;
    const double label = along_x ? 6 * s->label_char_width / scale
                                 : 2 * std::fabs(s->label_line_height / s->scale_y);
    double radius = r;
    TickChoice c;
    if (usable_tick_factor(f) && choose_ticks(0, f * r, f * r, f * spacing, f * label, true, &c))
        radius = std::floor(f * r / c.label_step) * c.label_step / f;
    draw_circle(s, style, ops, context, 0, 0, radius);
}

void draw_custom_tick_grid(const SubplotRecord* s, const PlotStyle& style, int32_t axis,
                           int32_t count, const double* positions, const DrawingOps* ops,
                           void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr || positions == nullptr) return;
    const uint32_t grid = axis == 0 ? kXGrid : axis == 1 ? kYGrid : kZGrid;
    // Nothing is drawn while an alternate axis is shown and the current y scale is the alternate
    // one.
    if (!(s->options & grid) || (s->alt_axis_shown && s->alt_current)) return;
    const Lines p{s, style, ops, context};
    double lo = 0, hi = 0;
    if (axis == 0)
        scale_visible_x(s, &lo, &hi);
    else
        scale_visible_y_current(s, &lo, &hi);
    if (lo > hi) std::swap(lo, hi);
    for (int32_t i = 0; i < count; ++i) {
        const double v = positions[i];
        // Only positions strictly inside the visible range are drawn; one exactly on a limit is
        // skipped. A count of zero or less draws nothing.
        if (!(lo < v && v < hi)) continue;
        if (axis == 0)
            p.vertical(drawing_x(s, v));
        else
            p.horizontal(drawing_y(s, v));
    }
}

void draw_scale_overview(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                         void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr || !s->overview_on || s->is_3d) return;
    double X[2], Y[2];
    transform_points(s, s->overview_x, s->overview_y, nullptr, 2, X, Y, nullptr);
    // An overview range of zero width on an axis spans the whole plot rectangle on that axis.
    if (s->overview_x[0] == s->overview_x[1]) {
        X[0] = s->plot_rect[0];
        X[1] = s->plot_rect[1];
    }
    if (s->overview_y[0] == s->overview_y[1]) {
        Y[0] = s->plot_rect[2];
        Y[1] = s->plot_rect[3];
    }
    if (!finite2(X[0], X[1]) || !finite2(Y[0], Y[1])) return;
    // Five points close the rectangle by repeating the first corner.
    const double x[5] = {X[0], X[1], X[1], X[0], X[0]};
    const double y[5] = {Y[0], Y[0], Y[1], Y[1], Y[0]};
    ops->draw_polyline(x, y, 5, &style, context);
}

void draw_hline(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                void* context, double y) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    Lines{s, style, ops, context}.horizontal(drawing_y(s, y));
}

void draw_vline(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                void* context, double x) {
    // Unlike draw_hline, this draws nothing on a 3-D subplot.
    if (ops == nullptr || ops->draw_polyline == nullptr || s->is_3d) return;
    Lines{s, style, ops, context}.vertical(drawing_x(s, x));
}

void draw_circle(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                 void* context, double cx, double cy, double r) {
    if (ops == nullptr || ops->draw_ellipse == nullptr) return;
    double X = 0, Y = 0, rx = 0, ry = 0;
    transform_points(s, &cx, &cy, nullptr, 1, &X, &Y, nullptr);
    // The radius is transformed on each axis, so unequal x and y scales give an ellipse. fabs
    // keeps the semi-axes positive under a flipped scale.
    transform_lengths(s, 1, &r, &r, &rx, &ry);
    if (!finite2(X, Y) || !finite2(rx, ry)) return;
    ops->draw_ellipse(X, Y, std::fabs(rx), std::fabs(ry), &style, context);
}

void draw_infinite_line(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                        void* context, double a, double b, double c) {
    // Draws the line a x + b y = c across the visible range.
    if (ops == nullptr || ops->draw_polyline == nullptr || (s->scale_flags & kCurvedAxes)) return;
    double x[2], y[2];
    // Solving for the coordinate whose coefficient has the larger magnitude keeps the division
    // well-conditioned. Example: a = 1, b = 0, c = 2 gives x = 2 at both visible y limits. When a
    // and b are both 0, the ends are not finite and segment drops the line.
    if (std::fabs(b) <= std::fabs(a)) {
        scale_visible_y(s, &y[0], &y[1]);
        for (int k = 0; k < 2; ++k)
            x[k] = (c - y[k] * b) / a;
    } else {
        scale_visible_x(s, &x[0], &x[1]);
        for (int k = 0; k < 2; ++k)
            y[k] = (c - x[k] * a) / b;
    }
    double X[2], Y[2];
    transform_points(s, x, y, nullptr, 2, X, Y, nullptr);
    segment(style, ops, context, X[0], Y[0], X[1], Y[1]);
}
