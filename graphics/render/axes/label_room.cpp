// Room for the labels. The labels are anchored to the plot rectangle, so
// that a margin widened by the ink that sticks out moves them in by as
// much; a few passes settle the small changes of the ticks a new length
// brings. The last pass only widens, so that nothing is left cut.
#include "graphics/render/axes/label_room.h"

#include <cmath>

#include "graphics/model/scales.h"

namespace {

constexpr int kPasses = 4;
// Margins closer than this to the wanted ones are left as they are.
constexpr double kSettled = 0.5;
// The share of the outer rectangle the plot keeps at least, on each axis.
constexpr double kPlotShare = 0.3;

// The margin fields in their character units.
struct Margins {
    double left, right, top, bottom, label_width, label_height;
};

Margins margins_of(const SubplotRecord* s) {
    return {s->margin_left,   s->margin_right,         s->margin_top,
            s->margin_bottom, s->centered_label_width, s->centered_label_height};
}

// Stores the margins and lays the plot rectangle out again.
void set_margins(SubplotRecord* s, const Margins& m) {
    s->margin_left = m.left;
    s->margin_right = m.right;
    s->margin_top = m.top;
    s->margin_bottom = m.bottom;
    s->centered_label_width = m.label_width;
    s->centered_label_height = m.label_height;
    const double* o = s->outer_rect;
    scale_set_rect(s, o[0], o[1], o[2], o[3]);
}

// Drawing units of one unit of each margin field, as the layout takes them.
struct Units {
    double left, right, top, bottom, label_width, label_height;
};

Units units_of(const SubplotRecord* s) {
    const double tcw = std::fabs(s->tick_char_width), lcw = std::fabs(s->label_char_width);
    const double tlh = std::fabs(s->tick_line_height), llh = std::fabs(s->label_line_height);
    const bool centred_x = s->centered_label_width != 0, centred_y = s->centered_label_height != 0;
    return {centred_x ? tcw : (lcw >= tcw ? lcw : tcw), tcw, std::fabs(s->title_line_height),
            centred_y ? tlh : (llh >= tlh ? llh : tlh), lcw, llh};
}

// How far ink sticks out of the bounds on each side, less the pad it
// should keep from them (negative: room to spare); y measured down the
// page. Empty ink needs nothing.
struct Overhang {
    double left, right, top, bottom;
};

Overhang overhang(const InkExtent& ink, const double* bounds, double pad_x, double pad_y) {
    if (ink.empty()) return {-1e300, -1e300, -1e300, -1e300};
    const double down = bounds[3] >= bounds[2] ? 1.0 : -1.0;
    const double a = (ink.y0 - bounds[2]) * down, b = (ink.y1 - bounds[2]) * down;
    const double top = std::fmin(a, b), bottom = std::fmax(a, b);
    const double height = std::fabs(bounds[3] - bounds[2]);
    return {pad_x - (ink.x0 - bounds[0]), ink.x1 - bounds[1] + pad_x, pad_y - top,
            bottom - height + pad_y};
}

double more(double a, double b) {
    return a > b ? a : b;
}

// Scales what the margins of one axis grew beyond their floors so that,
// together (in drawing units), they leave the plot its share of `length`.
struct Grown {
    double* field;
    double floor;
    double unit; // drawing units of the field on this axis
};

void hold_share(Grown* g, int n, double length) {
    double at = 0, floor = 0;
    for (int i = 0; i < n; ++i) {
        at += *g[i].field * g[i].unit;
        floor += g[i].floor * g[i].unit;
    }
    const double room = (1 - kPlotShare) * length;
    if (at <= room || at <= floor) return;
    const double k = more(room - floor, 0) / (at - floor);
    for (int i = 0; i < n; ++i)
        *g[i].field = g[i].floor + k * (*g[i].field - g[i].floor);
}

// The margins the ink asks for, from the margins it was measured with.
Margins wanted(const SubplotRecord* s, const AxisInk& ink, const double* base, bool only_widen) {
    const Margins m = margins_of(s);
    const Units u = units_of(s);
    const double* bounds = s->is_3d ? s->plot_rect : s->outer_rect;
    const double pad_x = 0.25 * u.label_width, pad_y = 0.1 * u.label_height;
    InkExtent all = ink.ticks;
    all.add(ink.names);
    Overhang out = overhang(all, bounds, pad_x, pad_y);
    // The title sits half-way down its row: the row grows by twice what
    // it lacks.
    out.top = more(out.top, 2 * overhang(ink.title, bounds, pad_x, pad_y).top);
    const bool centred_x = s->centered_label_width != 0 && !s->is_3d;
    const bool centred_y = s->centered_label_height != 0 && !s->is_3d;

    // With centred labels the tick labels keep to their own column beside
    // the plot, and the axis labels to theirs at the outer edges.
    double left = out.left, label_left = -1e300, bottom = out.bottom, label_bottom = -1e300;
    if (centred_x || centred_y) {
        const double* p = s->plot_rect;
        const double columns[4] = {p[0] - m.left * u.left, bounds[1], bounds[2],
                                   p[3] + (p[3] >= p[2] ? 1 : -1) * m.bottom * u.bottom};
        const Overhang ticks = overhang(ink.ticks, columns, pad_x, pad_y);
        const Overhang names = overhang(ink.names, bounds, pad_x, pad_y);
        if (centred_x) {
            left = ticks.left;
            label_left = names.left;
        }
        if (centred_y) {
            bottom = ticks.bottom;
            label_bottom = names.bottom;
        }
    }
    const double floor_by = only_widen ? 0 : -1e300;
    const auto grow = [&](double margin, double unit, double by) {
        return margin + more(by, floor_by) / unit;
    };
    // The centred labels' room (0 when they are off) narrows only down to
    // that of the settings.
    const double label_floor[2] = {m.label_width != 0 && base[4] > 0 ? base[4] : m.label_width,
                                   m.label_height != 0 && base[5] > 0 ? base[5] : m.label_height};
    Margins w{grow(m.left, u.left, left),
              grow(m.right, u.right, out.right),
              grow(m.top, u.top, out.top),
              grow(m.bottom, u.bottom, bottom),
              more(grow(m.label_width, u.label_width, label_left), label_floor[0]),
              more(grow(m.label_height, u.label_height, label_bottom), label_floor[1])};
    // An alternate axis takes a right margin as wide as the left one.
    if (s->alt_axis_shown) w.left = more(w.left, grow(m.left, u.left, out.right));
    w.left = more(w.left, base[0]);
    w.right = more(w.right, base[1]);
    w.top = more(w.top, base[2]);
    w.bottom = more(w.bottom, base[3]);

    // The plot keeps its share of the outer rectangle; an alternate
    // axis' right margin is the left one.
    const double* o = s->outer_rect;
    const double sides = s->alt_axis_shown ? 2 : 1;
    Grown across[3] = {{&w.left, base[0], sides * u.left},
                       {&w.label_width, label_floor[0], centred_x ? sides * u.label_width : 0},
                       {&w.right, base[1], s->alt_axis_shown ? 0 : u.right}};
    Grown down[3] = {{&w.top, base[2], u.top},
                     {&w.bottom, base[3], u.bottom},
                     {&w.label_height, label_floor[1], centred_y ? u.label_height : 0}};
    hold_share(across, 3, std::fabs(o[1] - o[0]));
    hold_share(down, 3, std::fabs(o[3] - o[2]));
    return w;
}

bool settled(const SubplotRecord* s, const Margins& w) {
    const Margins m = margins_of(s);
    const Units u = units_of(s);
    return std::fabs(w.left - m.left) * u.left < kSettled &&
           std::fabs(w.right - m.right) * u.right < kSettled &&
           std::fabs(w.top - m.top) * u.top < kSettled &&
           std::fabs(w.bottom - m.bottom) * u.bottom < kSettled &&
           std::fabs(w.label_width - m.label_width) * u.label_width < kSettled &&
           std::fabs(w.label_height - m.label_height) * u.label_height < kSettled;
}

bool finite(const Margins& w) {
    return std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.top) &&
           std::isfinite(w.bottom) && std::isfinite(w.label_width) && std::isfinite(w.label_height);
}

} // namespace

void fit_label_room(SubplotRecord* s, const double base[6], LabelMeasure measure, void* data) {
    if (!(s->options & kOptionMargins) || s->layout_flags != 0) return;
    for (int pass = 0; pass < kPasses; ++pass) {
        AxisInk ink;
        measure(data, &ink);
        const Margins w = wanted(s, ink, base, pass == kPasses - 1);
        if (!finite(w) || settled(s, w)) return;
        const Margins was = margins_of(s);
        set_margins(s, w);
        // No room left for a plot: the margins as they were.
        if (s->layout_flags != 0) return set_margins(s, was);
    }
}

namespace {

// Subplots whose labels take their room from the margins.
bool fits_labels(const SubplotRecord& s) {
    return s.scale_valid != 0 && (s.options & kOptionFrame) && (s.options & kOptionMargins) &&
           !s.is_3d && s.layout_flags == 0;
}

// The four margins of a subplot in drawing units: left, right, top, bottom.
struct Sides {
    double v[4];
};

Sides sides_of(const SubplotRecord& s) {
    const Units u = units_of(&s);
    const double left = s.margin_left * u.left + s.centered_label_width * u.label_width *
                                                     (s.centered_label_width != 0 ? 1 : 0);
    const double bottom = s.margin_bottom * u.bottom + s.centered_label_height * u.label_height *
                                                           (s.centered_label_height != 0 ? 1 : 0);
    return {
        {left, s.alt_axis_shown ? left : s.margin_right * u.right, s.margin_top * u.top, bottom}};
}

bool near(double a, double b) {
    return std::fabs(a - b) < 0.5;
}

} // namespace

void align_label_room(SubplotRecord* subplots, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        SubplotRecord& s = subplots[i];
        if (!fits_labels(s)) continue;
        // The widest margins of the subplots in its column and its row.
        Sides want = sides_of(s);
        for (int32_t j = 0; j < count; ++j) {
            const SubplotRecord& t = subplots[j];
            if (j == i || !fits_labels(t)) continue;
            const Sides other = sides_of(t);
            const double* a = s.outer_rect;
            const double* b = t.outer_rect;
            const bool column = near(a[0], b[0]) && near(a[1], b[1]);
            const bool row = near(a[2], b[2]) && near(a[3], b[3]);
            for (int k = 0; k < 4; ++k)
                if (k < 2 ? column : row) want.v[k] = more(want.v[k], other.v[k]);
        }
        const Sides has = sides_of(s);
        bool changed = false;
        for (int k = 0; k < 4; ++k)
            changed = changed || !near(want.v[k], has.v[k]);
        if (!changed) continue;
        const Units u = units_of(&s);
        // An alternate axis' right margin is its left one.
        if (s.alt_axis_shown) want.v[0] = want.v[1] = more(want.v[0], want.v[1]);
        s.margin_left += (want.v[0] - has.v[0]) / u.left;
        s.margin_right += (want.v[1] - has.v[1]) / u.right;
        s.margin_top += (want.v[2] - has.v[2]) / u.top;
        s.margin_bottom += (want.v[3] - has.v[3]) / u.bottom;
        const double* o = s.outer_rect;
        scale_set_rect(&s, o[0], o[1], o[2], o[3]);
    }
}
