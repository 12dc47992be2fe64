// Shapes drawn through the host's lines callback: stretched fences and
// accents, large operators and radicals, made of straight segments and
// cubic curves. Every shape stays inside the box it is given; a shape with
// no span or no width is not drawn, and no coordinate that is not finite
// reaches the host.
#include <algorithm>
#include <cmath>

#include "formats/mathml/layout/layout_internal.h"

namespace {

// A cubic is flattened into 15 chords. At most 7 segments give 1 + 7 * 15 = 106 points.
constexpr int32_t kChords = 15;     // per cubic segment when flattened here
constexpr int32_t kMaxSegments = 7; // the longest outline, an integral sign
constexpr int32_t kMaxPoints = 1 + kMaxSegments * kChords;
// The colour of the origin mark.
const uint8_t kRed[3] = {255, 0, 0};

// One NaN or infinity drops the whole shape; the renderers still return true.
bool all_finite(const double* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Control points gathered in (across, along) coordinates of a shape that
// may be turned: vertical shapes have across = x, horizontal ones across = y.
struct Outline {
    // 24 points per axis; the largest outline here, the integral sign, adds 22.
    double xs[24];
    double ys[24];
    int32_t n = 0;
    bool vertical = true;
    // A horizontal outline swaps the two axes, so one shape routine can draw both orientations.
    void add(double across, double along) {
        xs[n] = vertical ? across : along;
        ys[n] = vertical ? along : across;
        ++n;
    }
    // A straight segment as a cubic: controls at a third and two thirds.
    void line_to(double across, double along) {
        // The previous point is read back in the same across/along frame, so at least one point
        // must have been added first.
        const double a0 = vertical ? xs[n - 1] : ys[n - 1];
        const double s0 = vertical ? ys[n - 1] : xs[n - 1];
        add(a0 + (across - a0) / 3, s0 + (along - s0) / 3);
        add(a0 + 2 * (across - a0) / 3, s0 + 2 * (along - s0) / 3);
        add(across, along);
    }
};

bool draw(const ShapePen& pen, const Outline& o, int32_t fill) {
    return render_curve(pen, o.xs, o.ys, o.n, fill);
}

// The bulge side a, the other side b, along s0 to s1 (10 control points).
bool render_paren_shape(const ShapePen& pen, bool vertical, double a, double b, double s0,
                        double s1, double m) {
    // Because c lies a third of (bo - a) beyond a, the outer cubic from bo through c, c to bo
    // reaches exactly a at its midpoint: (bo + 3c) / 4 = a. The inner curve's controls are m
    // further in, which sets the stroke's thickness. m is capped at half the width.
    const double span = s1 - s0;
    const double dir = b > a ? 1 : -1;
    m = std::min(m, std::fabs(b - a) / 2);
    const double bo = b - 0.05 * m * dir;
    const double c = a - (bo - a) / 3;
    Outline o;
    o.vertical = vertical;
    o.add(bo, s0);
    o.add(c, s0 + span / 4);
    o.add(c, s0 + 3 * span / 4);
    o.add(bo, s1);
    o.line_to(b, s1);
    o.add(c + m * dir, s0 + 3 * span / 4);
    o.add(c + m * dir, s0 + span / 4);
    o.add(b, s0);
    return draw(pen, o, 1);
}

// The beak side a, the back b, along s0 to s1 (16 control points).
bool render_brace_shape(const ShapePen& pen, bool vertical, double a, double b, double s0,
                        double s1, double m) {
    // The points alternate between the beak side and the back, and the middle point reaches a at
    // 0.5 of the length, forming the beak. Stroke thickness m is capped at half the width.
    const double l = s1 - s0;
    const double dir = b > a ? 1 : -1;
    m = std::min(m, std::fabs(b - a) / 2);
    Outline o;
    o.vertical = vertical;
    o.add(b - 0.1 * m * dir, s0);
    o.add(a, s0 + 0.1 * l);
    o.add(b - m * dir, s0 + 0.4 * l);
    o.add(a, s0 + 0.5 * l);
    o.add(b - m * dir, s0 + 0.6 * l);
    o.add(a, s0 + 0.9 * l);
    o.add(b - 0.1 * m * dir, s1);
    o.line_to(b, s1);
    o.add(a + m * dir, s0 + 0.9 * l);
    o.add(b, s0 + 0.6 * l);
    o.add(a + 0.1 * m * dir, s0 + 0.5 * l);
    o.add(b, s0 + 0.4 * l);
    o.add(a + m * dir, s0 + 0.1 * l);
    o.add(b, s0);
    return draw(pen, o, 1);
}

// A wave of thickness m between x0 and x1 that stays within y - k and y + k.
bool render_tilde_shape(const ShapePen& pen, double x0, double x1, double y, double k, double m) {
    // Example: k = 1.5 and m = 0.5 give an amplitude of 1.25 / 0.2887, about 4.33, so each edge
    // rises about 1.25 and the stroke stays within y ± k.
    m = std::min(m, k);
    // A cubic with equal ends and controls at +A and -A rises 0.2887 A at most.
    const double amplitude = std::max(0.0, (k - m / 2) / 0.2887);
    const double w = x1 - x0;
    Outline o;
    o.vertical = false;
    o.add(y + m / 2, x0);
    o.add(y + m / 2 + amplitude, x0 + w / 3);
    o.add(y + m / 2 - amplitude, x0 + 2 * w / 3);
    o.add(y + m / 2, x1);
    o.line_to(y - m / 2, x1);
    o.add(y - m / 2 - amplitude, x0 + 2 * w / 3);
    o.add(y - m / 2 + amplitude, x0 + w / 3);
    o.add(y - m / 2, x0);
    return draw(pen, o, 1);
}

// Apex up (k > 0) or down (k < 0), with the inner apex m nearer the ends.
bool render_chevron(const ShapePen& pen, double x0, double x1, double y, double k, double m) {
    // The outer apex is at y + k; the inner apex sits inner closer to the ends, which is capped at
    // 2|k| so it cannot pass them.
    const double mid = (x0 + x1) / 2;
    const double inner = k > 0 ? std::min(m, 2 * k) : -std::min(m, -2 * k);
    const double xs[] = {x0, mid, x1, mid};
    const double ys[] = {y - k, y + k, y - k, y + k - inner};
    return render_polyline(pen, xs, ys, 4, 1);
}

// n single points spaced e/4 apart, centred on the span; for example, n = 3 gives offsets -e/4, 0
// and e/4.
bool render_dots(const ShapePen& pen, int32_t n, double x0, double x1, double y, double e) {
    const double mid = (x0 + x1) / 2;
    for (int32_t i = 0; i < n; ++i) {
        const double x = mid + (i - (n - 1) / 2.0) * e / 4;
        if (!render_polyline(pen, &x, &y, 1, 0)) return false;
    }
    return true;
}

// The head is 0.3e long, or the whole span if that is shorter. Code 0x2190 gets a head only at x0,
// 0x2192 only at x1, and any other code both.
bool arrow(const ShapePen& pen, uint32_t c, double x0, double x1, double y, double k, double e) {
    const double head = std::min(0.3 * e, x1 - x0);
    if (!render_segment(pen, x0, y, x1, y)) return false;
    if (c != 0x2190) {
        if (!render_corner(pen, x1 - head, y - k, x1, y, x1 - head, y + k)) return false;
    }
    if (c != 0x2192) {
        if (!render_corner(pen, x0 + head, y - k, x0, y, x0 + head, y + k)) return false;
    }
    return true;
}

// One integral sign in [x, x + w] from bottom b to top t (22 control points):
// the outline of a stroke from the top-right hook down the stem to the
// bottom-left hook, the other side being its point reflection.
bool render_integral_shape(const ShapePen& pen, double x, double w, double b, double t, double m) {
    // side holds (u, v) as fractions of the width and height. The reflection (1 - u, 1 - v) traces
    // the other half back up, so the sign has point symmetry about its centre.
    const double s = t - b;
    // The hook's top is m/10 below the top, but never more than 3 percent of the height.
    const double top = 1 - std::min(0.1 * m / s, 0.03); // the hook's top, m/10 below
    const double side[10][2] = {
        {0.85, 0.92}, {0.80, top},  {0.60, top},  {0.45, 0.80}, {0.45, 0.60},
        {0.45, 0.40}, {0.45, 0.20}, {0.45, 0.12}, {0.25, 0.12}, {0.15, 0.12},
    };
    Outline o;
    auto put = [&](double u, double v) { o.add(x + u * w, b + v * s); };
    for (const auto& p : side)
        put(p[0], p[1]);
    // The cap at the bottom hook's tip, then the reflected side back up.
    const double tip_u = 1 - side[0][0];
    const double tip_v = 1 - side[0][1];
    o.line_to(x + tip_u * w, b + tip_v * s);
    for (int i = 1; i < 10; ++i)
        put(1 - side[i][0], 1 - side[i][1]);
    return draw(pen, o, 1);
}

// Four cubics with controls 0.55r out from each quarter point approximate the circle; it is
// stroked, not filled.
bool circle(const ShapePen& pen, double cx, double cy, double r) {
    const double k = 0.55 * r;
    const double xs[] = {cx + r, cx + r, cx + k, cx,     cx - k, cx - r, cx - r,
                         cx - r, cx - k, cx,     cx + k, cx + r, cx + r};
    const double ys[] = {cy,     cy + k, cy + r, cy + r, cy + r, cy + k, cy,
                         cy - k, cy - r, cy - r, cy - r, cy - k, cy};
    return render_curve(pen, xs, ys, 13, 0);
}

// A U from the top down and back up; turned, the cap.
bool render_cup_shape(const ShapePen& pen, double x, double w, double b, double t, bool cap) {
    // The corner radius is half the smaller of width and height. For a cap, v mirrors each y by b
    // + t - y.
    const double r = std::min(w, t - b) / 2;
    Outline o;
    auto v = [&](double y) { return cap ? b + t - y : y; };
    o.add(x, v(t));
    o.line_to(x, v(b + r));
    o.add(x, v(b));
    o.add(x + w, v(b));
    o.add(x + w, v(b + r));
    o.line_to(x + w, v(t));
    return draw(pen, o, 0);
}

// The n signs overlap, each stepping w/(2n). Example: n = 2 and w = 12 give step 3 and each 9, so
// the signs span x..x+9 and x+3..x+12.
bool integrals(const ShapePen& pen, int32_t n, double x, double w, double b, double t, double m) {
    const double step = w / (2 * n);
    const double each = w - (n - 1) * step;
    for (int32_t i = 0; i < n; ++i)
        if (!render_integral_shape(pen, x + i * step, each, b, t, m)) return false;
    return true;
}

// A filled outline of 10 points with stroke thickness m. The term m * w / s slants the lower inner
// edge in proportion to the box.
bool sum_shape(const ShapePen& pen, double x, double w, double b, double t, double m) {
    const double s = t - b;
    const double mid = (b + t) / 2;
    const double xs[] = {x + w, x,    x + w / 2, x, x + w, x + w, x + m * w / s, x + w / 2 + m / 2,
                         x + m, x + w};
    const double ys[] = {t,           t,          mid, b, b, b + m, b + m, mid + (m / 2) * s / w,
                         t - 0.1 * m, t - 0.1 * m};
    return render_polyline(pen, xs, ys, 10, 1);
}

} // namespace

// Example with e = 10: a span of 25 gives 1, a span of 10 gives 0.5, and a span of 0.5 gives 0.05.
double render_thickness(double span, double e) {
    if (span >= 2 * e) return 0.1 * e;
    return span < 0.1 * e ? 0.005 * e : 0.05 * span;
}

// With no lines callback, no points or any non-finite coordinate, nothing is drawn and true is
// returned. Otherwise the host's result is passed back.
bool render_polyline(const ShapePen& pen, const double* xs, const double* ys, int32_t n,
                     int32_t fill) {
    const MathLayout* layout = pen.state->layout;
    if (!layout->lines || n < 1 || !all_finite(xs, n) || !all_finite(ys, n)) return true;
    return layout->lines(xs, ys, n, pen.width_code, pen.rgb, fill, layout->host_data);
}

// Fewer than 4 points make no cubic, so nothing is drawn. A host curve callback gets the raw
// control points; otherwise the curve is flattened here.
bool render_curve(const ShapePen& pen, const double* xs, const double* ys, int32_t n,
                  int32_t fill) {
    const MathLayout* layout = pen.state->layout;
    if (n < 4) return true;
    if (layout->curve) {
        if (!all_finite(xs, n) || !all_finite(ys, n)) return true;
        return layout->curve(xs, ys, n, pen.width_code, pen.rgb, fill, layout->host_data);
    }
    // Control points beyond 7 segments are ignored. Example: 22 points give 7 segments and 106
    // polyline points.
    const int32_t segments = std::min((n - 1) / 3, kMaxSegments);
    double px[kMaxPoints];
    double py[kMaxPoints];
    px[0] = xs[0];
    py[0] = ys[0];
    int32_t w = 1;
    for (int32_t s = 0; s < segments; ++s) {
        const double* x = xs + 3 * s;
        const double* y = ys + 3 * s;
        for (int32_t j = 1; j <= kChords; ++j) {
            const double t = double(j) / kChords;
            const double u = 1 - t;
            // Bernstein weights. At t = 1 only c3 is nonzero, so each chord ends exactly on the
            // segment's end point.
            const double c0 = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, c3 = t * t * t;
            px[w] = c0 * x[0] + c1 * x[1] + c2 * x[2] + c3 * x[3];
            py[w] = c0 * y[0] + c1 * y[1] + c2 * y[2] + c3 * y[3];
            ++w;
        }
    }
    return render_polyline(pen, px, py, w, fill);
}

bool render_segment(const ShapePen& pen, double x0, double y0, double x1, double y1) {
    const double xs[] = {x0, x1};
    const double ys[] = {y0, y1};
    return render_polyline(pen, xs, ys, 2, 0);
}

bool render_corner(const ShapePen& pen, double x0, double y0, double x1, double y1, double x2,
                   double y2) {
    const double xs[] = {x0, x1, x2};
    const double ys[] = {y0, y1, y2};
    return render_polyline(pen, xs, ys, 3, 0);
}

// A cross of half-length em/8, drawn in red with width code 1000.
bool render_origin_mark(LayoutState* state, double x, double y) {
    const double half = state->layout->em / 8;
    const ShapePen red{state, 1000, kRed};
    return render_segment(red, x - half, y, x + half, y) &&
           render_segment(red, x, y - half, x, y + half);
}

bool render_vertical_fence(const ShapePen& pen, int32_t stretchy, uint32_t c, double x, double y,
                           double depth, double height, double e) {
    // Stretchy 1 draws a fence one em tall centred on y, whatever its box.
    if (stretchy == 1) {
        depth = -e / 2;
        height = e / 2;
    }
    const double span = height - depth;
    // This rejects zero, negative and NaN spans alike.
    if (!(span > 0)) return true;
    // 0.15 of the span, the same as layout_fence_width, so the shape fills the width the layout
    // reserved.
    const double d = 0.15 * span;
    const double bottom = y + depth;
    const double top = y + height;
    const double mid = (bottom + top) / 2;
    const double m = render_thickness(span, e);
    switch (c) {
    case '(':
        return render_paren_shape(pen, true, x, x + d, bottom, top, m);
    case ')':
        return render_paren_shape(pen, true, x + d, x, bottom, top, m);
    case '{':
        return render_brace_shape(pen, true, x, x + d, bottom, top, m);
    case '}':
        return render_brace_shape(pen, true, x + d, x, bottom, top, m);
    case '[': {
        const double xs[] = {x + 0.9 * d, x + 0.1 * d, x + 0.1 * d, x + 0.9 * d};
        const double ys[] = {top, top, bottom, bottom};
        return render_polyline(pen, xs, ys, 4, 0);
    }
    case ']': {
        const double xs[] = {x + 0.1 * d, x + 0.9 * d, x + 0.9 * d, x + 0.1 * d};
        const double ys[] = {top, top, bottom, bottom};
        return render_polyline(pen, xs, ys, 4, 0);
    }
    case '/':
        return render_segment(pen, x + d, top, x, bottom);
    case '\\':
        return render_segment(pen, x, top, x + d, bottom);
    case '<':
    case 0x27E8:
        return render_corner(pen, x + d, top, x, mid, x + d, bottom);
    case '>':
    case 0x27E9:
        return render_corner(pen, x, top, x + d, mid, x, bottom);
    case '|':
        return render_segment(pen, x + d / 2, bottom, x + d / 2, top);
    case 0x2016:
        return render_segment(pen, x + 0.1 * d, bottom, x + 0.1 * d, top) &&
               render_segment(pen, x + 0.9 * d, bottom, x + 0.9 * d, top);
    case 0x2308:
        return render_corner(pen, x + d, top, x, top, x, bottom);
    case 0x230A:
        return render_corner(pen, x + d, bottom, x, bottom, x, top);
    case 0x2309:
        return render_corner(pen, x, top, x + d, top, x + d, bottom);
    case 0x230B:
        return render_corner(pen, x, bottom, x + d, bottom, x + d, top);
    default:
        return true;
    }
}

bool render_horizontal_stretch(const ShapePen& pen, int32_t stretchy, uint32_t c, double x0,
                               double x1, double y, double e) {
    double k = 0.15 * e;
    // Stretchy 1, or code 0x02D8 unless stretchy is 2, caps the shape at 0.6e wide around its
    // centre, and k drops to at most 0.045e.
    if (stretchy == 1 || (c == 0x02D8 && stretchy != 2)) {
        const double limit = 0.6 * e;
        if (x1 - x0 > limit) {
            const double mid = (x0 + x1) / 2;
            x0 = mid - limit / 2;
            x1 = mid + limit / 2;
        }
        k = std::min(k, 0.075 * limit);
    }
    if (!(x1 - x0 > 0)) return true;
    const double m = render_thickness(x1 - x0, e);
    switch (c) {
    case '^':
        return render_chevron(pen, x0, x1, y, k, m);
    case 0x02C7:
        return render_chevron(pen, x0, x1, y, -k, m);
    case '~':
        return render_tilde_shape(pen, x0, x1, y, k, m);
    case '_':
    case 0x203E:
        return render_segment(pen, x0, y, x1, y);
    case 0x00A8:
        return render_dots(pen, 2, x0, x1, y, e);
    case 0x02D9:
        return render_dots(pen, 1, x0, x1, y, e);
    case 0x20DB:
        return render_dots(pen, 3, x0, x1, y, e);
    case 0x20DC:
        return render_dots(pen, 4, x0, x1, y, e);
    case 0x02D8:
    case 0x23DD:
        return render_paren_shape(pen, false, y - k, y + k, x0, x1, m);
    case 0x23DC:
        return render_paren_shape(pen, false, y + k, y - k, x0, x1, m);
    case 0x23DE:
        return render_brace_shape(pen, false, y + k, y - k, x0, x1, m);
    case 0x23DF:
        return render_brace_shape(pen, false, y - k, y + k, x0, x1, m);
    case 0x23B4: {
        const double xs[] = {x0, x0, x1, x1};
        const double ys[] = {y - 0.8 * k, y + 0.8 * k, y + 0.8 * k, y - 0.8 * k};
        return render_polyline(pen, xs, ys, 4, 0);
    }
    case 0x23B5: {
        const double xs[] = {x0, x0, x1, x1};
        const double ys[] = {y + 0.8 * k, y - 0.8 * k, y - 0.8 * k, y + 0.8 * k};
        return render_polyline(pen, xs, ys, 4, 0);
    }
    case 0x2190:
    case 0x2192:
    case 0x2194:
        return arrow(pen, c, x0, x1, y, k, e);
    default:
        return true;
    }
}

bool render_large_operator(const ShapePen& pen, const TokenText& token, double x, double w,
                           double b, double t, double e) {
    const uint32_t c = token.first;
    const double s = t - b;
    const double mid = (b + t) / 2;
    const bool shaped = (c >= 0x220F && c <= 0x2211) || (c >= 0x222B && c <= 0x222F) ||
                        (c >= 0x22C0 && c <= 0x22C3) || c == 0x2A04 || c == 0x2A06 || c == 0x2A0C ||
                        c == 0x2A3F;
    // Characters without an outline here go to the host's draw_text at the box's middle height.
    if (!shaped) {
        const MathLayout* layout = pen.state->layout;
        if (token.length == 0 || !layout->draw_text || !std::isfinite(x) || !std::isfinite(mid))
            return true;
        return layout->draw_text(token.text, token.length, token.level, 0, 0, pen.rgb, x, mid,
                                 layout->host_data);
    }
    // An empty or NaN width or height draws nothing.
    if (!(w > 0 && s > 0)) return true;
    const double m = render_thickness(s, e);
    switch (c) {
    case 0x220F: {
        const double xs[] = {x, x, x + w, x + w, x + w - m, x + w - m, x + m, x + m};
        const double ys[] = {b, t, t, b, b, t - 0.1 * m, t - 0.1 * m, b};
        return render_polyline(pen, xs, ys, 8, 1);
    }
    case 0x2210:
    case 0x2A3F:
    case 0x2A06: {
        const double xs[] = {x, x, x + w, x + w};
        const double ys[] = {t, b, b, t};
        return render_polyline(pen, xs, ys, 4, 0);
    }
    case 0x2211:
        return sum_shape(pen, x, w, b, t, m);
    case 0x222B:
        return integrals(pen, 1, x, w, b, t, m);
    case 0x222C:
        return integrals(pen, 2, x, w, b, t, m);
    case 0x222D:
        return integrals(pen, 3, x, w, b, t, m);
    case 0x2A0C:
        return integrals(pen, 4, x, w, b, t, m);
    case 0x222E:
    case 0x222F:
        return integrals(pen, c == 0x222E ? 1 : 2, x, w, b, t, m) &&
               circle(pen, x + w / 2, mid, w / 3);
    case 0x22C0:
        return render_corner(pen, x, b, x + w / 2, t, x + w, b);
    case 0x22C1:
        return render_corner(pen, x, t, x + w / 2, b, x + w, t);
    case 0x22C2:
    case 0x22C3:
        return render_cup_shape(pen, x, w, b, t, c == 0x22C2);
    case 0x2A04: {
        // The plus inside the cup is capped by a quarter of the width and half the height.
        const double half = std::min(w / 4, s / 2);
        return render_cup_shape(pen, x, w, b, t, false) &&
               render_segment(pen, x + w / 2 - half, mid, x + w / 2 + half, mid) &&
               render_segment(pen, x + w / 2, mid - half, x + w / 2, mid + half);
    }
    default:
        return true;
    }
}

// A filled 8-point outline runs from a tail at mid-height on the left, down to the bottom vertex,
// up to the top at x, and along the bar to x + width; the inner edge comes back 0.3m inside.
// Example: s = 10, e = 10 and m = 0.5 give q = 0.5 * 12 / 10 = 0.6.
bool render_radical(const ShapePen& pen, double x, double y, double depth, double height,
                    double width, double m, double e) {
    const double s = height - depth;
    if (!(s > 0)) return true;
    const double b0 = y + depth;
    const double top = y + height + 0.2 * e;
    const double q = 0.3 * m * (s + 0.2 * e) / (0.3 * s);
    const double xs[] = {x - s / 2,           x - 0.3 * s, x, x + width, x, x - 0.3 * s + 0.3 * m,
                         x - s / 2 + 0.3 * m, x - s / 2};
    const double ys[] = {b0 + s / 2, b0, top, top, top, b0 + q, b0 + q + s / 2, b0 + s / 2};
    return render_polyline(pen, xs, ys, 8, 1);
}
