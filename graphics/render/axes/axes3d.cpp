// The 3-D box: far and near corners per axis from the camera, the
// silhouette, and ticks measured in drawing units per data unit at the far
// corner. A tick length or label offset in drawing units becomes data units
// along an axis through that axis' scale. Every walk over ticks is bounded
// by the axis' length on the drawing.
#include "graphics/render/axes/axes3d.h"

#include <cmath>

#include "graphics/model/scales.h"
#include "graphics/render/axes/axes.h"
#include "graphics/render/axes/ticks.h"
#include "graphics/render/text/text_draw.h"

namespace {

// Per axis x, y, z.
constexpr uint32_t kTickBits[3] = {0x2, 0x40, 0x800};
constexpr uint32_t kGridBits[3] = {0x4, 0x80, 0x1000};
constexpr uint32_t kLabelBits[3] = {0x8, 0x100, 0x2000};

// The share of the box' side the drawing scale is measured over: small, so
// that a perspective view is measured at the corner itself.
constexpr double kScaleStep = 1e-6;

// The silhouette's six corners: per axis whether it takes the far value.
constexpr bool kSilhouetteFar[6][3] = {
    {false, true, true},  {false, false, true}, {true, false, true},
    {true, false, false}, {true, true, false},  {false, true, false},
};

struct Point {
    double X, Y;
};

bool finite(Point p) {
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

// What both painters know of the box.
struct Box {
    double lo[3], hi[3], far[3], near[3];
    double X[7], Y[7];
    double d[3]; // drawing units per data unit at the far corner; NaN unknown
};

// A scale that can turn drawing units into data units: an axis seen
// end-on (0), with equal limits or behind the eye (NaN) has none.
bool measured(double d) {
    return std::isfinite(d) && d > 0;
}

Point project(const SubplotRecord* s, const double p[3]) {
    Point out{0, 0};
    transform_points(s, &p[0], &p[1], &p[2], 1, &out.X, &out.Y, nullptr);
    return out;
}

// The point with coordinate u on axis a, q on the axis after it and r on
// the one after that.
Point at(const SubplotRecord* s, int a, double u, double q, double r) {
    double p[3];
    p[a] = u;
    p[(a + 1) % 3] = q;
    p[(a + 2) % 3] = r;
    return project(s, p);
}

double drawing_scale(const SubplotRecord* s, const Box& box, int a) {
    const double step = kScaleStep * (box.near[a] - box.far[a]);
    double moved[3] = {box.far[0], box.far[1], box.far[2]};
    moved[a] += step;
    const Point p0 = project(s, box.far), p1 = project(s, moved);
    return std::hypot(p1.X - p0.X, p1.Y - p0.Y) / std::fabs(step);
}

void outline(const SubplotRecord* s, Box* box) {
    box_outline(s, box->lo, box->hi, box->far, box->near, box->X, box->Y);
    for (int a = 0; a < 3; ++a)
        box->d[a] = drawing_scale(s, *box, a);
}

void segment(const PlotStyle& style, const DrawingOps* ops, void* context, Point p, Point q) {
    if (!finite(p) || !finite(q)) return;
    const double x[2] = {p.X, q.X}, y[2] = {p.Y, q.Y};
    ops->draw_polyline(x, y, 2, &style, context);
}

int64_t axis_budget(const Box& box, int a) {
    return tick_budget(box.d[a] * (box.hi[a] - box.lo[a]));
}

// Grid lines across both back faces of axis a on its major ticks, then its
// tick marks pointing from the silhouette into them, minor ones first.
void draw_axis_lines(const SubplotRecord* s, const Box& box, int a, const PlotStyle& grid,
                     const PlotStyle& frame, const DrawingOps* ops, void* context) {
    const uint32_t o = s->options;
    const bool ticks = (o & kTickBits[a]) != 0, grids = (o & kGridBits[a]) != 0;
    const double f = s->tick_factor[a];
    if (!(ticks || grids) || !measured(box.d[a]) || !usable_tick_factor(f)) return;
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const double *lo = box.lo, *hi = box.hi, *far = box.far, *near = box.near, *d = box.d;
    TickChoice t{};
    if (!choose_ticks(f * lo[a], f * hi[a], f * hi[a], f * s->tick_min_spacing / d[a],
                      f * 6 * s->tick_char_width / d[a], false, &t))
        return;
    const int64_t budget = axis_budget(box, a);
    if (grids)
        walk_linear_ticks(t.first_major, t.major_step, f * hi[a], budget, [&](double v) {
            const double u = v / f;
            const Point corner = at(s, a, u, far[b], far[c]);
            segment(grid, ops, context, at(s, a, u, near[b], far[c]), corner);
            segment(grid, ops, context, at(s, a, u, far[b], near[c]), corner);
        });
    if (!ticks) return;
    const double sb = far[b] >= near[b] ? 1 : -1, sc = far[c] >= near[c] ? 1 : -1;
    const auto marks = [&](double first, double step, double length) {
        walk_linear_ticks(first, step, f * hi[a], budget, [&](double v) {
            const double u = v / f;
            segment(frame, ops, context, at(s, a, u, near[b], far[c]),
                    at(s, a, u, near[b] + sb * length / d[b], far[c]));
            segment(frame, ops, context, at(s, a, u, far[b], near[c]),
                    at(s, a, u, far[b], near[c] + sc * length / d[c]));
        });
    };
    marks(t.first_minor, t.minor_step, s->minor_tick_length);
    marks(t.first_major, t.major_step, s->major_tick_length);
}

// The alignment that puts the labels of axis a on the far side of their
// anchors, away from the box: the anchors have side_b on axis b and side_c
// on axis c.
uint32_t label_alignment(const SubplotRecord* s, const Box& box, int a, double f,
                         const TickChoice& t, double side_b, double side_c) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const double u = t.first_label / f, next = (t.first_label + t.label_step) / f;
    const Point anchor = at(s, a, u, side_b, side_c);
    const Point on_edge = at(s, a, u, box.near[b], box.far[c]);
    const Point along = at(s, a, next, box.near[b], box.far[c]);
    const double ex = along.X - on_edge.X, ey = along.Y - on_edge.Y;
    const double qx = anchor.X - on_edge.X, qy = anchor.Y - on_edge.Y;
    const bool k = ex * qy - ey * qx > 0;
    if (!(std::fabs(ey) > std::fabs(ex))) {
        const int odd = (k ? 1 : 0) + (ex > 0 ? 1 : 0) + (s->tick_line_height > 0 ? 1 : 0);
        return odd % 2 == 1 ? kAlignTop : kAlignBottom;
    }
    return k != (ey < 0) ? kAlignEnd : kAlignStart;
}

// What the labels of one box share: fonts, the drawing table, and the ink
// when they are measured instead of drawn.
struct LabelPen {
    const SubplotRecord* s;
    const FontSpec* tickfont;
    const FontSpec* labelfont;
    const DrawingOps* ops;
    void* context;
    AxisInk* ink;
};

void label(const LabelPen& pen, const char* text, int32_t length, uint32_t align,
           const FontSpec* font, bool name, Point p) {
    if (!finite(p)) return;
    if (pen.ink != nullptr) {
        TextBox box{};
        if (measure_text_box(nullptr, 0, text, length, align, font, false, pen.ops, pen.context,
                             p.X, p.Y, &box, pen.s))
            (name ? pen.ink->names : pen.ink->ticks).add(box);
        return;
    }
    draw_rich_text(nullptr, 0, text, length, align, font, false, pen.ops, pen.context, p.X, p.Y);
}

// Width and height of a text in a font.
Point text_size(const LabelPen& pen, const char* text, int32_t length, const FontSpec* font) {
    TextBox box{};
    if (!measure_text_box(nullptr, 0, text, length, kAlignStart, font, false, pen.ops, pen.context,
                          0, 0, &box, pen.s))
        return Point{0, 0};
    return Point{box.x1 - box.x0, box.y1 - box.y0};
}

// Tick labels and the axis label of axis a beside the silhouette edge
// (b near, c far), moved outwards along b by a character width. The labels
// reach both ends of the edge; the axis label stands beyond its high end,
// clear of the last tick label.
void draw_axis_labels(const SubplotRecord* s, const Box& box, int a, const SubplotLabels& labels,
                      const LabelPen& pen) {
    const double f = s->tick_factor[a];
    if (!(s->options & kLabelBits[a]) || !measured(box.d[a]) || !usable_tick_factor(f)) return;
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const double *lo = box.lo, *hi = box.hi, *far = box.far, *near = box.near, *d = box.d;
    const double tcw = s->tick_char_width, line = std::fabs(s->tick_line_height);
    const char* name = labels.text[a];
    const int32_t name_length = labels.length[a];
    // The distance along the edge at which two labels part across or
    // down the page, whichever comes first, for labels as wide as those
    // of the ends, and at least four characters.
    const Point e0 = at(s, a, lo[a], near[b], far[c]), e1 = at(s, a, hi[a], near[b], far[c]);
    const double length = std::hypot(e1.X - e0.X, e1.Y - e0.Y);
    char end_text[kTickLabelBuffer];
    Point widest{4 * tcw, line};
    const auto widen = [&](const char* text, int32_t n) {
        const Point size = text_size(pen, text, n, pen.tickfont);
        const bool wider = size.X > widest.X || size.Y > widest.Y;
        widest = Point{std::fmax(widest.X, size.X), std::fmax(widest.Y, size.Y)};
        return wider;
    };
    const double ends[2] = {f * lo[a], f * hi[a]};
    for (double v : ends)
        widen(end_text, format_tick_label(v, 3, end_text));
    // Labels run while below the limit: just past hi, so that hi has one.
    const double limit = hi[a] + 1e-9 * std::fabs(hi[a] - lo[a]);
    const int64_t budget = axis_budget(box, a);
    TickChoice t{};
    AxisLabels form(3, 0);
    // Labels wider than those of the ends (the digits a fine step needs)
    // take the step their width asks for.
    for (int tries = 0; tries < 2; ++tries) {
        const double spacing = std::fmin((widest.X + tcw) * length / std::fabs(e1.X - e0.X),
                                         (widest.Y + line) * length / std::fabs(e1.Y - e0.Y));
        if (!choose_ticks(f * lo[a], f * hi[a], f * limit, f * s->tick_min_spacing / d[a],
                          f * spacing / d[a], true, &t))
            return;
        form = AxisLabels(3, t.label_step);
        const auto each = [&](auto fn) {
            walk_linear_ticks(t.first_label, t.label_step, f * limit, budget,
                              [&](double v) { fn(snap_label_to_zero(v, t.label_step)); });
        };
        each([&](double v) { form.see(v); });
        bool wider = false;
        each([&](double v) {
            char text[kTickLabelBuffer];
            if (form.widened(v)) wider = widen(text, form.text(v, text)) || wider;
        });
        if (!wider) break;
    }
    // Without a scale along b (a flat box, or b seen end-on) the labels
    // move out across the edge along c instead, or stay on it.
    double side_b = near[b], side_c = far[c];
    if (measured(d[b]))
        side_b += far[b] < near[b] ? tcw / d[b] : -tcw / d[b];
    else if (measured(d[c]))
        side_c += far[c] < near[c] ? -tcw / d[c] : tcw / d[c];
    const uint32_t align = label_alignment(s, box, a, f, t, side_b, side_c);
    double last = std::nan("");
    Point last_size{0, 0};
    walk_linear_ticks(t.first_label, t.label_step, f * limit, budget, [&](double v) {
        const double shown = snap_label_to_zero(v, t.label_step);
        char text[kTickLabelBuffer];
        const int32_t n = form.text(shown, text);
        label(pen, text, n, align, pen.tickfont, false, at(s, a, shown / f, side_b, side_c));
        last = shown / f;
        last_size = text_size(pen, text, n, pen.tickfont);
    });
    if (name_length == 0) return;
    double u = hi[a];
    if (std::isfinite(last)) {
        // Far enough along the edge that the two texts part across or down
        // the page, whichever takes less.
        const Point size = text_size(pen, name, name_length, pen.labelfont);
        const Point q0 = at(s, a, hi[a], side_b, side_c);
        const Point q1 = at(s, a, hi[a] - 1 / d[a], side_b, side_c);
        const double ux = std::fabs(q0.X - q1.X), uy = std::fabs(q0.Y - q1.Y);
        const double across = (std::fmax(size.X, last_size.X) + tcw) / ux;
        const double down = (std::fmax(size.Y, last_size.Y) + 0.25 * line) / uy;
        const double apart = std::fmin(across, down);
        if (std::isfinite(apart)) u = std::fmax(u, last + apart / d[a]);
    }
    label(pen, name, name_length, align, pen.labelfont, true, at(s, a, u, side_b, side_c));
}

} // namespace

void box_outline(const SubplotRecord* s, double lo[3], double hi[3], double far[3], double near[3],
                 double X[7], double Y[7]) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = s->limit_min[a];
        hi[a] = s->limit_max[a];
        const double target = s->camera_target[a], eye = s->camera_position[a];
        // In orthographic projection the position is a direction.
        const bool far_high =
            s->orthographic ? !(eye >= 0) : target > eye || std::isnan(target) || std::isnan(eye);
        far[a] = far_high ? hi[a] : lo[a];
        near[a] = far_high ? lo[a] : hi[a];
    }
    double corner[3][7];
    for (int i = 0; i < 7; ++i)
        for (int a = 0; a < 3; ++a)
            corner[a][i] = kSilhouetteFar[i % 6][a] ? far[a] : near[a];
    transform_points(s, corner[0], corner[1], corner[2], 7, X, Y, nullptr);
    // Points behind a perspective eye take a neighbour's place.
    for (int i = 0; i < 7; ++i) {
        if (finite(Point{X[i], Y[i]})) continue;
        Point p{0, 0};
        if (i > 0)
            p = Point{X[i - 1], Y[i - 1]};
        else if (finite(Point{X[5], Y[5]}))
            p = Point{X[5], Y[5]};
        X[i] = p.X;
        Y[i] = p.Y;
    }
}

void draw_3d_axes(const SubplotRecord* s, const PlotStyle& grid, const PlotStyle& frame,
                  const PlotStyle& background, const DrawingOps* ops, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    Box box;
    outline(s, &box);
    ops->draw_polyline(box.X, box.Y, 7, &background, context);
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        segment(grid, ops, context, at(s, a, box.lo[a], box.far[b], box.far[c]),
                at(s, a, box.hi[a], box.far[b], box.far[c]));
    }
    for (int a = 0; a < 3; ++a)
        draw_axis_lines(s, box, a, grid, frame, ops, context);
}

void draw_3d_box(const SubplotRecord* s, const PlotStyle& frame, const FontSpec* tickfont,
                 const FontSpec* labelfont, const DrawingOps* ops, void* context, AxisInk* ink) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    Box box;
    outline(s, &box);
    if (ink == nullptr) ops->draw_polyline(box.X, box.Y, 7, &frame, context);
    if (ops->draw_text == nullptr) return;
    const SubplotLabels labels = subplot_get_labels(s);
    const LabelPen pen{s, tickfont, labelfont, ops, context, ink};
    for (int a = 0; a < 3; ++a)
        draw_axis_labels(s, box, a, labels, pen);
}
