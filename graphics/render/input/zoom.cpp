// Zoom, pan, synchronisation and the overview drag. The zooms and the
// overview change the main y axis, so they read its mapping whatever
// alt_current a draw left behind; the alternate axis follows a pan alone.
#include "graphics/render/input/zoom.h"

#include <cmath>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"

namespace {

constexpr int kX = 0, kY = 1, kAlt = 3;

constexpr uint32_t kLogXFlags = 0x09;
constexpr uint32_t kLogYFlags = 0x12;
constexpr uint32_t kLogAltFlags = 0x180;
constexpr uint32_t kEqualAspect = 0x40;
constexpr uint32_t kOneToOne = 0x200;

// The zoom range a first zoom records, as shares of the span then shown,
// and the margins by which a zoom must stay inside it.
constexpr double kMinSpanShare = 0.05;
constexpr double kMaxSpanShare = 20;
constexpr double kZoomInMargin = 0.99;
constexpr double kZoomOutMargin = 1.01;
// A box this many times smaller than the plot counts as a click.
constexpr double kClickShare = 50;

// Edges of the overview rectangle, bits of a drag part.
constexpr int kLeft = 1, kRight = 2, kEdgeY0 = 4, kEdgeY1 = 8;

struct Range {
    double lo, hi;
};

bool log_x(const SubplotRecord* s) {
    return (s->scale_flags & kLogXFlags) != 0;
}

bool log_y(const SubplotRecord* s) {
    return (s->scale_flags & kLogYFlags) != 0;
}

double to_data(double offset, double scale, bool log, double d) {
    const double u = (d - offset) / scale;
    return log ? std::exp(u) : u;
}

double to_drawing(double offset, double scale, bool log, double v) {
    return offset + scale * (log ? std::log(v) : v);
}

double data_x(const SubplotRecord* s, double X) {
    return to_data(s->offset_x, s->scale_x, log_x(s), X);
}

double data_y(const SubplotRecord* s, double Y) {
    return to_data(s->offset_y, s->scale_y, log_y(s), Y);
}

// The data shown between the plot rectangle's edges: x left to right, y
// bottom to top.
Range visible_x(const SubplotRecord* s) {
    return {data_x(s, s->plot_rect[0]), data_x(s, s->plot_rect[1])};
}

Range visible_y(const SubplotRecord* s) {
    return {data_y(s, s->plot_rect[3]), data_y(s, s->plot_rect[2])};
}

Range limits(const SubplotRecord* s, int axis) {
    return {s->limit_min[axis], s->limit_max[axis]};
}

// The range a click zoom or a logarithmic zoom out starts from: the
// limits, unless they are no range to scale (a single value, empty limits,
// or a limit <= 0 on a logarithmic axis, which the square root and the
// division would turn into NaN or 0); then what is shown.
Range zoom_base(Range lim, bool log, Range shown) {
    const bool usable = lim.lo < lim.hi && (!log || lim.lo > 0);
    return usable ? lim : shown;
}

void store(SubplotRecord* s, int axis, double a, double b) {
    s->limit_min[axis] = a < b ? a : b;
    s->limit_max[axis] = a < b ? b : a;
}

// Halves the range around c: the arithmetic mean on a linear axis, the
// geometric one on a logarithmic axis.
void halve_about(SubplotRecord* s, int axis, Range r, double c, bool log) {
    if (log)
        store(s, axis, std::sqrt(r.lo * c), std::sqrt(r.hi * c));
    else
        store(s, axis, (r.lo + c) / 2, (r.hi + c) / 2);
}

// Doubles what is shown about c; a logarithmic axis squares its ratios to
// c instead.
void double_about(SubplotRecord* s, int axis, Range base, Range shown, double c, bool log) {
    if (log)
        store(s, axis, base.lo * base.lo / c, base.hi * base.hi / c);
    else
        store(s, axis, 2 * shown.lo - c, 2 * shown.hi - c);
}

// Shows the chosen axes exactly at their new limits and keeps them there.
void fix_limits(SubplotRecord* s, bool x, bool y) {
    if (x) s->limit_state[kX] = kLimitExplicit;
    if (y) s->limit_state[kY] = kLimitExplicit;
    scale_autorange(s, 0, false);
    if (x) s->limit_state[kX] = kLimitFixed;
    if (y) s->limit_state[kY] = kLimitFixed;
}

// Records an axis' zoom range at its first zoom.
void record_zoom_range(uint8_t* set, double* min_span, double* max_span, int32_t state, Range r) {
    if (*set || state < kLimitAuto) return;
    const double span = r.hi - r.lo;
    *min_span = kMinSpanShare * span;
    *max_span = kMaxSpanShare * span;
    *set = 1;
}

bool within_zoom_range(uint8_t set, double min_span, double max_span, Range r, bool zoom_in) {
    if (!set) return true;
    const double span = r.hi - r.lo;
    return zoom_in ? kZoomInMargin * span > min_span : kZoomOutMargin * span < max_span;
}

bool x_allowed(SubplotRecord* s, Range r, bool zoom_in) {
    record_zoom_range(&s->zoom_range_set_x, &s->zoom_min_span_x, &s->zoom_max_span_x,
                      s->limit_state[kX], r);
    return within_zoom_range(s->zoom_range_set_x, s->zoom_min_span_x, s->zoom_max_span_x, r,
                             zoom_in);
}

bool is_click(double d0, double d1, double plot0, double plot1) {
    return kClickShare * std::fabs(d1 - d0) < std::fabs(plot1 - plot0);
}

// One axis of a pan: the mapping moves by d drawing units and the limits
// follow. An axis without limits or without a mapping keeps its limits and
// state, so that it still grows from the next data.
void pan_axis(SubplotRecord* s, int axis, double* offset, double scale, bool log, double d) {
    *offset += d;
    const double e = d / scale;
    double& lo = s->limit_min[axis];
    double& hi = s->limit_max[axis];
    if (!(lo <= hi) || !std::isfinite(e)) return;
    if (log) {
        lo *= std::exp(-e);
        hi *= std::exp(-e);
    } else {
        lo -= e;
        hi -= e;
    }
    s->limit_state[axis] = kLimitFixed;
}

void pan_x(SubplotRecord* s, double dX) {
    pan_axis(s, kX, &s->offset_x, s->scale_x, log_x(s), dX);
}

// One axis of a synchronisation copy; false when the source has nothing
// set by a builtin or the user to give.
bool sync_axis(const SubplotRecord* from, SubplotRecord* to, int axis, const double* from_interval,
               double* to_interval, Range shown) {
    const bool overview = from->overview_on && from_interval[0] != from_interval[1];
    const Range r = overview ? Range{from_interval[0], from_interval[1]} : shown;
    const int32_t state =
        (overview ? from->overview_state : from->limit_state[axis]) & ~kLimitPressBit;
    if (state < kLimitExplicit) return false;
    if (to->overview_on) {
        to_interval[0] = r.lo;
        to_interval[1] = r.hi;
        to->overview_state = state;
    } else {
        to->limit_min[axis] = r.lo;
        to->limit_max[axis] = r.hi;
        to->limit_state[axis] = state;
    }
    return true;
}

// The displacements of the overview's four edges (left, right, y0, y1) in
// drawing units, and the displacement of the point that the drag applied.
struct EdgeMoves {
    double edge[4];
    double applied_x, applied_y;
};

// Without equal aspect each dragged edge follows the point, a single edge
// stopping min_size short of the opposite one. Lengths are measured along
// the axes: dir is +1 where drawing and data grow the same way.
EdgeMoves free_moves(int part, double dX, double dY, double w, double h, double dir_x, double dir_y,
                     double min_size) {
    double ux = dX * dir_x, uy = dY * dir_y;
    const bool left = part == 1 || part == 5 || part == 9;
    const bool right = part == 2 || part == 6 || part == 10;
    const bool y0 = part == 4 || part == 5 || part == 6;
    const bool y1 = part == 8 || part == 9 || part == 10;
    if (left && ux > w - min_size) ux = w - min_size;
    if (right && ux < min_size - w) ux = min_size - w;
    if (y0 && uy > h - min_size) uy = h - min_size;
    if (y1 && uy < min_size - h) uy = min_size - h;
    const double mx = (part & (kLeft | kRight)) ? ux * dir_x : 0;
    const double my = (part & (kEdgeY0 | kEdgeY1)) ? uy * dir_y : 0;
    return {{part & kLeft ? mx : 0, part & kRight ? mx : 0, part & kEdgeY0 ? my : 0,
             part & kEdgeY1 ? my : 0},
            mx,
            my};
}

// Changes the length of one axis' pair of edges by d (along the axis):
// through the held edge (the lower one or the upper), or through both,
// about the centre.
void resize(double* pair, bool held, bool lower_held, double d, double dir, double* applied) {
    if (held) {
        const double move = (lower_held ? -d : d) * dir;
        pair[lower_held ? 0 : 1] = move;
        *applied = move;
        return;
    }
    pair[0] = -d / 2 * dir;
    pair[1] = d / 2 * dir;
}

// With equal aspect an edge drag resizes the rectangle about its centre
// line across the drag, and a corner moves along the diagonal, so that the
// height stays g times the width (both along the axes, positive).
EdgeMoves aspect_moves(int part, double dX, double dY, double w, double h, double dir_x,
                       double dir_y, double min_size) {
    const double g = h / w;
    const double ux = dX * dir_x, uy = dY * dir_y;
    const int x_edge = part & (kLeft | kRight), y_edge = part & (kEdgeY0 | kEdgeY1);
    const bool corner =
        x_edge != 0 && x_edge != (kLeft | kRight) && y_edge != 0 && y_edge != (kEdgeY0 | kEdgeY1);
    const bool x_only = y_edge == 0 && (x_edge == kLeft || x_edge == kRight);
    const bool y_only = x_edge == 0 && (y_edge == kEdgeY0 || y_edge == kEdgeY1);
    if (!corner && !x_only && !y_only)
        return free_moves(part, dX, dY, w, h, dir_x, dir_y, min_size);
    const double sx = (part & kLeft) ? -1 : 1;   // width change per move of the x edge
    const double sy = (part & kEdgeY0) ? -1 : 1; // height change per move of the y edge
    double dw = 0;                               // the change of the width
    if (x_only) dw = sx * ux;
    if (y_only) dw = sy * uy / g;
    if (corner) dw = sx * (ux + uy / (sx * sy * g)) / 2;
    // The smaller dimension stays at least min_size.
    const double w_min = g > 1 ? min_size : min_size / g;
    if (w + dw < w_min) dw = w_min - w;
    const double dh = g * dw;
    EdgeMoves m{};
    resize(m.edge, x_only || corner, (part & kLeft) != 0, dw, dir_x, &m.applied_x);
    resize(m.edge + 2, y_only || corner, (part & kEdgeY0) != 0, dh, dir_y, &m.applied_y);
    return m;
}

// Moves one overview value by d drawing units along a mapping.
void move_value(double* v, double d, double scale, bool log) {
    if (d == 0) return;
    const double u = d / scale;
    if (log)
        *v *= std::exp(u);
    else
        *v += u;
}

} // namespace

bool zoom_allowed(SubplotRecord* s, bool zoom_in) {
    Range x = limits(s, kX);
    if (x.lo == x.hi) {
        drawing_to_data(s, s->plot_rect[0], 0, &x.lo, nullptr);
        drawing_to_data(s, s->plot_rect[1], 0, &x.hi, nullptr);
    }
    Range y = limits(s, kY);
    if (y.lo == y.hi) {
        drawing_to_data(s, 0, s->plot_rect[3], nullptr, &y.lo);
        drawing_to_data(s, 0, s->plot_rect[2], nullptr, &y.hi);
    }
    // Both axes record their range before either may refuse.
    const bool x_ok = x_allowed(s, x, zoom_in);
    record_zoom_range(&s->zoom_range_set_y, &s->zoom_min_span_y, &s->zoom_max_span_y,
                      s->limit_state[kY], y);
    const bool y_ok =
        within_zoom_range(s->zoom_range_set_y, s->zoom_min_span_y, s->zoom_max_span_y, y, zoom_in);
    return x_ok && y_ok;
}

bool zoom_x_allowed(SubplotRecord* s, bool zoom_in) {
    return x_allowed(s, limits(s, kX), zoom_in);
}

void zoom_to_rect(SubplotRecord* s, double x0, double x1, double y0, double y1) {
    if (!s->scale_valid || !zoom_allowed(s, true)) return;
    const double* p = s->plot_rect;
    const bool click = is_click(x0, x1, p[0], p[1]) || is_click(y0, y1, p[2], p[3]);
    if (s->is_3d) {
        // Only a click zooms a 3-D view, by narrowing the camera's view.
        if (!click) return;
        compute_subplot_scale(s);
        s->camera_flags &= ~kCameraViewScaleAuto;
        s->view_scale *= 2;
        compute_subplot_scale(s);
        // Fixed x and y keep the data box, and with it the view, through
        // redraws; the camera is the whole mapping here.
        s->limit_state[kX] = s->limit_state[kY] = kLimitFixed;
        return;
    }
    if (click) {
        const double cx = data_x(s, (x0 + x1) / 2), cy = data_y(s, (y0 + y1) / 2);
        const bool lx = log_x(s), ly = log_y(s);
        halve_about(s, kX, zoom_base(limits(s, kX), lx, visible_x(s)), cx, lx);
        halve_about(s, kY, zoom_base(limits(s, kY), ly, visible_y(s)), cy, ly);
    } else {
        store(s, kX, data_x(s, x0), data_x(s, x1));
        store(s, kY, data_y(s, y0), data_y(s, y1));
    }
    fix_limits(s, true, true);
}

// A 3-D view has no x axis on the screen to zoom along: the x zooms leave
// it, rather than read data x from the camera's mapping.
void zoom_x_to_interval(SubplotRecord* s, double x0, double x1) {
    if (!s->scale_valid || s->is_3d || !zoom_x_allowed(s, true)) return;
    if (is_click(x0, x1, s->plot_rect[0], s->plot_rect[1])) {
        const bool lx = log_x(s);
        halve_about(s, kX, zoom_base(limits(s, kX), lx, visible_x(s)), data_x(s, (x0 + x1) / 2),
                    lx);
    } else {
        store(s, kX, data_x(s, x0), data_x(s, x1));
    }
    fix_limits(s, true, false);
}

void zoom_out(SubplotRecord* s, double x, double y) {
    if (!s->scale_valid || !zoom_allowed(s, false)) return;
    if (s->is_3d) {
        compute_subplot_scale(s);
        s->view_scale /= 2;
        s->camera_flags &= ~kCameraViewScaleAuto;
        compute_subplot_scale(s);
        return;
    }
    const Range vx = visible_x(s), vy = visible_y(s);
    const bool lx = log_x(s), ly = log_y(s);
    double_about(s, kX, zoom_base(limits(s, kX), lx, vx), vx, data_x(s, x), lx);
    double_about(s, kY, zoom_base(limits(s, kY), ly, vy), vy, data_y(s, y), ly);
    fix_limits(s, true, true);
}

void zoom_x_out(SubplotRecord* s, double x) {
    if (!s->scale_valid || s->is_3d || !zoom_x_allowed(s, false)) return;
    const Range vx = visible_x(s);
    const bool lx = log_x(s);
    double_about(s, kX, zoom_base(limits(s, kX), lx, vx), vx, data_x(s, x), lx);
    fix_limits(s, true, false);
}

// No autorange follows a pan: the mapping itself was shifted.
void scale_drag(SubplotRecord* s, double dx, double dy) {
    if (!s->scale_valid) return;
    pan_x(s, dx);
    pan_axis(s, kY, &s->offset_y, s->scale_y, log_y(s), dy);
    pan_axis(s, kAlt, &s->offset_alt, s->scale_alt, (s->scale_flags & kLogAltFlags) != 0, dy);
}

void scale_drag_x(SubplotRecord* s, double dx) {
    if (s->scale_flags & (kEqualAspect | kOneToOne)) {
        scale_drag(s, dx, 0);
        return;
    }
    if (s->scale_valid) pan_x(s, dx);
}

void scale_sync_copy(SubplotRecord* from, SubplotRecord* to, bool copy_x, bool copy_y) {
    if (from->is_3d) return;
    double lo = 0, hi = 0;
    scale_visible_x(from, &lo, &hi);
    const bool x = copy_x && sync_axis(from, to, kX, from->overview_x, to->overview_x, {lo, hi});
    scale_visible_y(from, &lo, &hi);
    const bool y = copy_y && sync_axis(from, to, kY, from->overview_y, to->overview_y, {lo, hi});
    if (!x && !y) return;
    if (to->overview_on) {
        to->overview_state = kLimitFixed;
        return;
    }
    fix_limits(to, x, y);
}

void overview_drag(SubplotRecord* s, double* previous_x, double* previous_y, int part, double x,
                   double y, double min_size) {
    if (!s->overview_on) return;
    clamp_to_plot_rect(s, &x, &y);
    const bool lx = log_x(s), ly = log_y(s);
    const double X0 = to_drawing(s->offset_x, s->scale_x, lx, s->overview_x[0]);
    const double X1 = to_drawing(s->offset_x, s->scale_x, lx, s->overview_x[1]);
    const double Y0 = to_drawing(s->offset_y, s->scale_y, ly, s->overview_y[0]);
    const double Y1 = to_drawing(s->offset_y, s->scale_y, ly, s->overview_y[1]);
    const bool empty_x = s->overview_x[0] == s->overview_x[1];
    const bool empty_y = s->overview_y[0] == s->overview_y[1];
    if (empty_x) part &= ~(kLeft | kRight);
    if (empty_y) part &= ~(kEdgeY0 | kEdgeY1);
    const double dX = x - *previous_x, dY = y - *previous_y;
    const double* p = s->plot_rect;
    const double dir_x = p[1] >= p[0] ? 1 : -1;
    const double dir_y = p[3] > p[2] ? -1 : 1;
    const double w = (X1 - X0) * dir_x, h = (Y1 - Y0) * dir_y;
    EdgeMoves m{};
    if (s->scale_flags & kEqualAspect) {
        // The aspect of an empty or reversed rectangle is no aspect to keep.
        if (empty_x || empty_y || !(w > 0) || !(h > 0)) return;
        m = aspect_moves(part, dX, dY, w, h, dir_x, dir_y, min_size);
    } else {
        m = free_moves(part, dX, dY, w, h, dir_x, dir_y, min_size);
    }
    move_value(&s->overview_x[0], m.edge[0], s->scale_x, lx);
    move_value(&s->overview_x[1], m.edge[1], s->scale_x, lx);
    move_value(&s->overview_y[0], m.edge[2], s->scale_y, ly);
    move_value(&s->overview_y[1], m.edge[3], s->scale_y, ly);
    s->overview_state = kLimitFixed;
    *previous_x += m.applied_x;
    *previous_y += m.applied_y;
}
