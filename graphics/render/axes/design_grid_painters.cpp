// The control-design grids. Curves are at most 16 points: they are
// transformed into local arrays, and a zoom that puts their points far off
// the plot (or at infinity) never hands the host huge coordinates.
#include "graphics/render/axes/design_grid_painters.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/axes/grids.h"
#include "graphics/render/drawing/markers.h"

namespace {

constexpr uint32_t kGridBasic = 0x20000;
constexpr uint32_t kGridFull = 0x40000;
constexpr uint32_t kLogAxes = 0x3;   // scale_flags: logarithmic x or y
constexpr uint32_t kLogXFlags = 0x9; // scale_flags: x read as a logarithm
constexpr double kTwoPi = 2 * M_PI;

constexpr int kCurvePoints = 16;
// The spiral turns 0.05 rad a step and stops past pi: 63 steps at most.
constexpr int kSpiralSteps = 64;
constexpr double kSpiralTurn = 0.05;

// The Hall chart's closed-loop gains, 10^e: -20 to -2 dB, then 2 to 20 dB.
constexpr double kLowGainExponents[5] = {-1, -0.5, -0.3, -0.2, -0.1};
constexpr double kHighGainExponents[5] = {0.1, 0.2, 0.3, 0.5, 1};
// Its closed-loop phases in degrees, besides 90.
constexpr double kPhaseDegrees[6] = {75, 60, 45, 30, 20, 10};
// The Nichols chart's closed-loop gains: 12, 6, 3, 0, -3, -6, -12 dB.
constexpr double kNicholsGains[7] = {4, 2, 1.4142135623731, 1, 0.70710678118655, 0.5, 0.25};

bool finite2(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// A box around the plot rectangle, one plot size and more beyond each edge:
// what the host clips away anyway, so cutting lines to it changes nothing
// visible.
struct Box {
    double x0, x1, y0, y1;
};

Box clip_box(const SubplotRecord* s) {
    const double* r = s->plot_rect;
    const double margin = std::fabs(r[1] - r[0]) + std::fabs(r[3] - r[2]) + 16;
    return {std::min(r[0], r[1]) - margin, std::max(r[0], r[1]) + margin,
            std::min(r[2], r[3]) - margin, std::max(r[2], r[3]) + margin};
}

// Cuts the segment a-b to the box (Liang-Barsky); false when none of it is
// inside. *entered and *left tell whether an end moved; an end that stays
// keeps its exact value.
bool clip_segment(const Box& b, double* xa, double* ya, double* xb, double* yb, bool* entered,
                  bool* left) {
    const double dx = *xb - *xa, dy = *yb - *ya;
    if (!finite2(dx, dy)) return false;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*xa - b.x0, b.x1 - *xa, *ya - b.y0, b.y1 - *ya};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    *entered = t0 > 0;
    *left = t1 < 1;
    const double x = *xa, y = *ya;
    if (*left) *xb = x + t1 * dx, *yb = y + t1 * dy;
    if (*entered) *xa = x + t0 * dx, *ya = y + t0 * dy;
    return true;
}

// What every line of one painter call shares.
struct Painter {
    const SubplotRecord* s;
    const PlotStyle& style;
    const DrawingOps* ops;
    void* context;

    // Points in drawing units: runs broken where a point is not finite,
    // each segment cut to the box around the plot.
    void drawn(const double* X, const double* Y, int n) const {
        const Box box = clip_box(s);
        double rx[kCurvePoints], ry[kCurvePoints];
        int m = 0;
        auto flush = [&] {
            if (m >= 2) ops->draw_polyline(rx, ry, m, &style, context);
            m = 0;
        };
        for (int i = 0; i + 1 < std::min(n, kCurvePoints); ++i) {
            double xa = X[i], ya = Y[i], xb = X[i + 1], yb = Y[i + 1];
            bool entered = false, left = false;
            if (!finite2(xa, ya) || !finite2(xb, yb) ||
                !clip_segment(box, &xa, &ya, &xb, &yb, &entered, &left)) {
                flush();
                continue;
            }
            if (m == 0 || entered) {
                flush();
                rx[m] = xa, ry[m] = ya, ++m;
            }
            rx[m] = xb, ry[m] = yb, ++m;
            if (left) flush();
        }
        flush();
    }
    // Data points, transformed.
    void polyline(const double* x, const double* y, int n) const {
        double X[kCurvePoints], Y[kCurvePoints];
        n = std::min(n, kCurvePoints);
        transform_points(s, x, y, nullptr, n, X, Y, nullptr);
        drawn(X, Y, n);
    }
    // Data points, and again with every y negated.
    void mirrored(const double* x, const double* y, int n) const {
        polyline(x, y, n);
        double below[kCurvePoints];
        n = std::min(n, kCurvePoints);
        for (int i = 0; i < n; ++i)
            below[i] = -y[i];
        polyline(x, below, n);
    }
    // Data points drawn `count` times, shifted left by k0 w, then by w
    // more each time (w in drawing units).
    void periods(const double* x, const double* y, double k0, int count, double w) const {
        double X[kCurvePoints], Y[kCurvePoints];
        transform_points(s, x, y, nullptr, kCurvePoints, X, Y, nullptr);
        for (double& v : X)
            v -= k0 * w;
        for (int k = 0; k < count; ++k) {
            drawn(X, Y, kCurvePoints);
            for (double& v : X)
                v -= w;
        }
    }
};

// The smallest pi 10^k not below a, by steps of 10 from pi; 0 when a is
// not a positive finite size.
double frequency_circle_scale(double a) {
    if (!(a > 0 && a <= 1e300)) return 0;
    double r = M_PI;
    for (int k = 0; k < 700 && r > a; ++k)
        r /= 10;
    for (int k = 0; k < 700 && r < a; ++k)
        r *= 10;
    return r > 0 && std::isfinite(r) ? r : 0;
}

// The half contour of closed-loop gain m as phases and magnitudes, its
// phases in [-2 pi, 0]; false when the view has no room for it.
bool nichols_half_contour(double m, double ymax, double* phase, double* magnitude) {
    if (m == 1) {
        // G = -0.5 + jt, t growing quadratically up to the top of the view.
        if (!(ymax >= 0.5)) return false;
        const double top = std::sqrt(ymax * ymax - 0.25);
        for (int i = 0; i < kCurvePoints; ++i) {
            const double reach = top > 10 && i < kCurvePoints - 1 ? 10 : top;
            const double t = reach * double(i * i) / 225;
            phase[i] = std::atan2(t, -0.5) - kTwoPi;
            magnitude[i] = std::sqrt(0.25 + t * t);
        }
        return true;
    }
    // The circle G = c + rho e^{j theta}, theta from 0 to pi: it ends on
    // the real axis at phase -pi, where the mirror half takes over.
    const double rho = m / (1 - m * m);
    const double c = rho * m;
    phase[0] = m < 1 ? -kTwoPi : -M_PI;
    magnitude[0] = std::fabs(rho * (1 + m));
    for (int i = 1; i < kCurvePoints; ++i) {
        const double theta = double(i) * M_PI / 15;
        const double re = c + rho * std::cos(theta);
        const double im = rho * std::sin(theta);
        const double a = std::atan2(im, re);
        phase[i] = m < 1 ? a - kTwoPi : a;
        magnitude[i] = std::sqrt(re * re + im * im);
    }
    return true;
}

void draw_whole_grid(const SubplotRecord* s, const ListRecord& r, const PlotStyle& style,
                     const DrawingOps* ops, void* context) {
    if (!(s->options & (kGridBasic | kGridFull))) return;
    const bool fine = (s->options & kGridFull) != 0;
    switch (r.opcode) {
    case kOpZgrid:
        draw_zgrid(s, style, fine, ops, context);
        break;
    case kOpSgrid:
        draw_sgrid(s, style, fine, ops, context);
        break;
    case kOpHgrid:
        draw_hgrid(s, style, fine, ops, context);
        break;
    default:
        draw_ngrid(s, style, fine, ops, context);
        break;
    }
}

void draw_grid_line(const SubplotRecord* s, const ListRecord& r, const PlotStyle& style,
                    const DrawingOps* ops, void* context) {
    const double v = r.payload[dl::GridLine::value];
    switch (r.opcode) {
    case kOpZgridLines:
        draw_z_frequency_curve(s, style, v, ops, context);
        break;
    case kOpZgridLines2:
        draw_z_damping_curve(s, style, v, ops, context);
        break;
    case kOpSgridLines:
        if (ops->draw_ellipse != nullptr) draw_circle(s, style, ops, context, 0, 0, v);
        break;
    default:
        draw_s_damping_rays(s, style, v, ops, context);
        break;
    }
}

} // namespace

void draw_design_grid_record(const SubplotRecord* s, const ListRecord& record,
                             const PlotStyle& grid, const DrawingOps* ops, void* context) {
    if (ops == nullptr || s->is_3d) return;
    const bool whole = record.opcode >= kOpZgrid && record.opcode <= kOpNgrid;
    const bool line = record.opcode >= kOpZgridLines && record.opcode <= kOpSgridLines2;
    if (!whole && !line) return;
    // A restored record may be shorter than its opcode's payload.
    if (!payload_fits(record)) return;
    static_assert(dl::Grid::style == dl::GridLine::style);
    PlotStyle style;
    plot_style_unpack(&grid, record.payload + dl::Grid::style, true, &style);
    if (whole)
        draw_whole_grid(s, record, style, ops, context);
    else
        draw_grid_line(s, record, style, ops, context);
}

double s_plane_left_edge(const SubplotRecord* s) {
    double x = (s->plot_rect[0] - s->offset_x) / s->scale_x;
    if (s->scale_flags & kLogXFlags) x = std::exp(x);
    if (std::fabs(s->scale_x) > 1e9 || std::isnan(x)) x = s->limit_min[0];
    return x;
}

void draw_unit_circle(const SubplotRecord* s, const PlotStyle& style, const DrawingOps* ops,
                      void* context) {
    if (ops == nullptr || ops->draw_ellipse == nullptr || (s->scale_flags & kLogAxes)) return;
    draw_circle(s, style, ops, context, 0, 0, 1);
}

void draw_z_frequency_curve(const SubplotRecord* s, const PlotStyle& style, double w,
                            const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    // z = e^{s}, s = w (-sin phi + j cos phi) for phi from 0 to pi/2.
    double x[kCurvePoints], y[kCurvePoints];
    x[0] = std::cos(w);
    y[0] = std::sin(w);
    for (int k = 1; k < kCurvePoints - 1; ++k) {
        const double phi = double(k) * M_PI / 30;
        const double a = std::exp(-w * std::sin(phi));
        x[k] = a * std::cos(w * std::cos(phi));
        y[k] = a * std::sin(w * std::cos(phi));
    }
    x[kCurvePoints - 1] = std::exp(-w);
    y[kCurvePoints - 1] = 0;
    Painter{s, style, ops, context}.mirrored(x, y, kCurvePoints);
}

void draw_z_damping_curve(const SubplotRecord* s, const PlotStyle& style, double zeta,
                          const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr || !(zeta >= 0 && zeta <= 1)) return;
    const Painter p{s, style, ops, context};
    if (zeta == 1) {
        const double x[2] = {0, 1}, y[2] = {0, 0};
        p.polyline(x, y, 2);
        return;
    }
    // Each step multiplies by e^{c} (cos 0.05 + j sin 0.05).
    const double grow = std::exp(-kSpiralTurn * zeta / std::sqrt(1 - zeta * zeta));
    const double fr = grow * std::cos(kSpiralTurn), fi = grow * std::sin(kSpiralTurn);
    double x[kCurvePoints], y[kCurvePoints];
    x[0] = 1;
    y[0] = 0;
    int n = 1;
    double px = 1, py = 0;
    for (int step = 0; step < kSpiralSteps && (py > 0 || px > 0); ++step) {
        double nx = px * fr - py * fi, ny = px * fi + py * fr;
        if (ny < 0) {
            // The last point is where the step crosses the real axis.
            nx = (py * nx - ny * px) / (py - ny);
            ny = 0;
        }
        x[n] = nx;
        y[n] = ny;
        ++n;
        px = nx;
        py = ny;
        if (n == kCurvePoints || ny == 0) {
            p.mirrored(x, y, n);
            // The next chunk goes on from the true last point, above the axis.
            x[0] = nx;
            y[0] = ny;
            n = 1;
        }
    }
    if (n > 1) p.mirrored(x, y, n);
}

void draw_zgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    draw_unit_circle(s, style, ops, context);
    if (!fine) return;
    // Damping 0.1 to 0.9 and frequencies pi/10 to pi, counted rather than
    // summed, so that no rounding adds or drops a curve.
    for (int i = 1; i <= 9; ++i)
        draw_z_damping_curve(s, style, 0.1 * i, ops, context);
    for (int i = 1; i <= 10; ++i)
        draw_z_frequency_curve(s, style, double(i) * M_PI / 10, ops, context);
}

void draw_s_damping_rays(const SubplotRecord* s, const PlotStyle& style, double zeta,
                         const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    if (zeta == 0) {
        draw_vline(s, style, ops, context, 0);
        return;
    }
    const double xl = s_plane_left_edge(s);
    const double y = xl * std::sqrt(1 - zeta * zeta) / zeta;
    const double x[3] = {xl, 0, xl}, ys[3] = {-y, 0, y};
    Painter{s, style, ops, context}.polyline(x, ys, 3);
}

void draw_sgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    draw_vline(s, style, ops, context, 0);
    if (!fine) return;
    for (int i = 1; i <= 9; ++i)
        draw_s_damping_rays(s, style, 0.1 * i, ops, context);
    if (ops->draw_ellipse == nullptr) return;
    const double r = frequency_circle_scale(std::fabs(s_plane_left_edge(s)));
    if (r == 0) return;
    for (int i = 1; i <= 10; ++i)
        draw_circle(s, style, ops, context, 0, 0, r * i / 10);
}

void draw_hgrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr || ops->draw_ellipse == nullptr) return;
    draw_unit_circle(s, style, ops, context);
    draw_hline(s, style, ops, context, 0);
    if (!fine) return;
    // |G / (1 + G)| = M: the circle about -M^2 / (M^2 - 1) of radius
    // M / (M^2 - 1); M = 1 is the line x = -0.5.
    auto gain_circle = [&](double e) {
        const double m = std::pow(10.0, e);
        const double d = m * m - 1;
        draw_circle(s, style, ops, context, -m * m / d, 0, std::fabs(m / d));
    };
    for (double e : kLowGainExponents)
        gain_circle(e);
    draw_vline(s, style, ops, context, -0.5);
    for (double e : kHighGainExponents)
        gain_circle(e);
    // Closed-loop phases: circles through 0 and -1; only those of a size
    // that shows at the subplot's limits.
    draw_circle(s, style, ops, context, -0.5, 0, 0.5);
    const double q =
        ((s->limit_max[0] - s->limit_min[0]) + (s->limit_max[1] - s->limit_min[1])) / 10;
    for (double degrees : kPhaseDegrees) {
        const double alpha = degrees * M_PI / 180;
        const double r = 0.5 / std::sin(alpha);
        if (!(q < r && r < 25 * q)) continue;
        const double cy = 0.5 / std::tan(alpha);
        draw_circle(s, style, ops, context, -0.5, cy, r);
        draw_circle(s, style, ops, context, -0.5, -cy, r);
    }
}

void draw_ngrid(const SubplotRecord* s, const PlotStyle& style, bool fine, const DrawingOps* ops,
                void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    for (int k = 0; k < 5; ++k)
        draw_vline(s, style, ops, context, -M_PI - kTwoPi * k);
    draw_hline(s, style, ops, context, 1);
    if (!fine) return;
    for (double m : kNicholsGains)
        draw_nichols_contour(s, style, m, ops, context);
}

void draw_nichols_contour(const SubplotRecord* s, const PlotStyle& style, double m,
                          const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    scale_visible_x(s, &xmin, &xmax);
    scale_visible_y(s, &ymin, &ymax);
    if (!(ymax > 0 && xmax > xmin && ymax > ymin)) return;
    // Period k lies at phases -2 pi (k + 1) to -2 pi k: the ones the view
    // reaches, at most five. The bounds stay doubles until the count is
    // known to be 1 to 5, so a view at -1e300 converts nothing huge.
    const double k0 = xmax <= 0 ? std::floor(xmax / -kTwoPi) : 0;
    double k1 = std::ceil(xmin / -kTwoPi);
    if (!(k1 - k0 <= 4)) k1 = k0 + 4;
    const double periods = k1 - k0 + 1;
    if (!(periods >= 1 && periods <= 5)) return;
    const int count = int(periods);
    double w = kTwoPi * s->scale_x;
    if (s->scale_flags & kLogXFlags) w = std::log(kTwoPi) * s->scale_x;
    if (s->is_3d) w = kTwoPi;

    double phase[kCurvePoints], magnitude[kCurvePoints];
    if (!nichols_half_contour(m, ymax, phase, magnitude)) return;
    const Painter p{s, style, ops, context};
    p.periods(phase, magnitude, k0, count, w);
    // The other half, mirrored about -pi.
    for (double& v : phase)
        v = -kTwoPi - v;
    p.periods(phase, magnitude, k0, count, w);
}
