#include "graphics/render/input/hit_testing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/model/display_list.h"
#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/controls/control_rows.h"
#include "graphics/render/input/drag_track.h"
#include "numlib/lti/lti_eval.h"

bool find_subplot_section(const double* data, int32_t used, int32_t k, int32_t* position) {
    ListReader reader(data, used);
    ListRecord r;
    if (k < 0) {
        int32_t after = 0;
        while (reader.next(&r))
            if (r.opcode == kOpSubplotStart) after = r.position + kRecordHeader + r.n;
        *position = after;
        return true;
    }
    int32_t section = 0;
    bool first = true;
    while (reader.next(&r)) {
        if (first && r.opcode != kOpSubplotStart) {
            if (k == 0) {
                *position = 0;
                return true;
            }
            ++section;
        }
        first = false;
        if (r.opcode != kOpSubplotStart) continue;
        if (section == k) {
            *position = r.position;
            return true;
        }
        ++section;
    }
    return false;
}

void hit_event_reset(HitEvent* e, int32_t k, double x, double y) {
    std::memset(e, 0, sizeof *e);
    e->subplot = k;
    e->draw_x = x;
    e->draw_y = y;
    e->element_id = -1;
    e->element_number = -1;
    e->point_index = -1;
}

int32_t control_column_at(int32_t columns, double left, double right, double u, const double* tabs,
                          int32_t tab_count) {
    if (!(u >= left) || columns <= 0) return -1;
    // Column i ends where column i + 1 starts. Up to the last tab stop the
    // ends are read one by one; past it (or without stops) the columns
    // have one width, so the column is found by division and not by a
    // walk over a count that a restored record may make huge.
    const auto end_of = [&](int64_t i) {
        return column_x(columns, int32_t(i + 1), left, right, tab_count, tabs);
    };
    const int32_t first_even = tab_count >= 2 ? tab_count - 1 : 0;
    for (int32_t i = 0; i < first_even && i < columns; ++i)
        if (u < end_of(i)) return i;
    if (first_even >= columns) return -1;
    const double e0 = end_of(first_even);
    if (u < e0) return first_even;
    if (int64_t(first_even) + 1 >= columns) return -1;
    const double width = end_of(first_even + 1) - e0;
    if (!(width > 0)) return -1;
    const double steps = std::floor((u - e0) / width);
    if (!(steps < double(columns))) return -1;
    int64_t i = first_even + int64_t(steps);
    // Rounding may leave the estimate a column off either way.
    for (int k = 0; k < 2 && i > first_even && u < end_of(i - 1); ++k)
        --i;
    for (int k = 0; k < 3 && i < columns && !(u < end_of(i)); ++k)
        ++i;
    return i < columns && u < end_of(i) ? int32_t(i) : -1;
}

bool slider_value_at(int32_t id, int32_t index, const double* values, int32_t count, int hit,
                     double u, double v, double a0, double a1, double centre, double half,
                     double vmin, double vmax, bool logarithmic, HitEvent* e) {
    if (!hit) return slider_track_value(u, a0, a1, vmin, vmax, logarithmic, e);
    if (count < 1 || !(a0 != a1)) return false;
    const double lo = a0 < a1 ? a0 : a1;
    const double hi = a0 < a1 ? a1 : a0;
    if (!(std::fabs(v - centre) <= half) || !(u >= lo - half && u <= hi + half)) return false;
    // A range that maps no value to the track leaves every knob
    // undefined; the first then stands for them all.
    const bool mapped = logarithmic ? vmin > 0 && vmax > 0 && vmin != vmax : vmin != vmax;
    int32_t best = 0;
    if (mapped) {
        double nearest = INFINITY;
        for (int32_t k = 0; k < count; ++k) {
            const double t = logarithmic ? std::log(values[k] / vmin) / std::log(vmax / vmin)
                                         : (values[k] - vmin) / (vmax - vmin);
            const double d = std::fabs(u - (a0 + t * (a1 - a0)));
            if (d < nearest) {
                nearest = d;
                best = k;
            }
        }
    }
    e->valid = kHitValidX | kHitValidX0 | kHitValidId | kHitValidNumber | kHitValidIndex;
    e->point_index = best + 1;
    e->x0 = values[best];
    e->element_id = id;
    e->element_number = index;
    if (logarithmic && mapped)
        e->x = vmin * std::pow(vmax / vmin, (u - a0) / (a1 - a0));
    else
        e->x = values[best];
    return true;
}

bool button_hit(int32_t id, int32_t index, char kind, double x, double y, double left, double right,
                double y_top, double y_bottom, double value, const double* tabs, int32_t tab_count,
                int32_t columns, HitEvent* e) {
    if (!(y >= y_top && y <= y_bottom)) return false;
    const int32_t c = control_column_at(columns, left, right, x, tabs, tab_count);
    if (c < 1 || c > columns - 1) return false;
    if (kind == 'b') {
        e->valid = kHitValidId | kHitValidNumber | kHitValidIndex;
        e->point_index = c;
        e->x = c;
    } else {
        double x_value = c;
        if (kind == 'c') {
            // A value that is no 64-bit integer (a restored list) counts as 0.
            const double t = std::trunc(value);
            const int64_t bits0 = t >= -0x1p63 && t < 0x1p63 ? static_cast<int64_t>(t) : 0;
            int64_t bits = bits0;
            // Bits past 52 are not exact in a double.
            if (c - 1 <= 52) bits ^= int64_t{1} << (c - 1);
            x_value = static_cast<double>(bits);
        }
        e->x = x_value;
        e->x0 = value;
        e->valid = kHitValidX | kHitValidX0 | kHitValidId | kHitValidNumber;
    }
    e->element_id = id;
    e->element_number = index;
    return true;
}

bool popup_hit(int32_t id, double current, int32_t count, double x, double y, double x_from,
               double x_to, double y_top, double y_bottom, HitEvent* e) {
    if (count < 1 || !(x >= x_from && x < x_to) || !(y >= y_top && y <= y_bottom)) return false;
    e->x = 1;
    e->x0 = current;
    e->element_id = id;
    e->valid = kHitValidX | kHitValidX0 | kHitValidId;
    return true;
}

bool even_odd_inside(const double* xs, const double* ys, int32_t n, double x, double y) {
    bool inside = false;
    for (int32_t a = 0; a < n; ++a) {
        const int32_t b = a + 1 < n ? a + 1 : 0;
        const double ya = ys[a], yb = ys[b];
        if (ya == yb) continue;
        const double lo = ya < yb ? ya : yb;
        const double hi = ya < yb ? yb : ya;
        if (!(y >= lo && y < hi)) continue;
        if (xs[a] + (xs[b] - xs[a]) * (y - ya) / (yb - ya) < x) inside = !inside;
    }
    return inside;
}

int32_t subplot_at(const SubplotRecord* subplots, int32_t count, double x, double y, bool outer) {
    const auto within = [](double a, double b, double v) {
        return a <= b ? a <= v && v < b : b <= v && v < a;
    };
    for (int32_t k = count - 1; k >= 0; --k) {
        const double* r = outer ? subplots[k].outer_rect : subplots[k].plot_rect;
        if (within(r[0], r[1], x) && within(r[2], r[3], y)) return k;
    }
    return -1;
}

namespace {

constexpr uint32_t kLogAxes = 3; // scale_flags: a logarithmic x or y axis
constexpr uint32_t kLegendOption = 0x200000;
constexpr uint32_t kPickedPoint = kHitValidX0 | kHitValidY0 | kHitValidId | kHitValidNumber;

// Priorities of the walk: what has been picked so far.
enum Priority { kPickedPointLike = 0, kPickedLineLike = 1, kPickedNothing = 2 };

struct Walk {
    const HitInput& in;
    SubplotRecord* s;
    HitEvent* e;
    HitPress* press;
    double best;
    int priority = kPickedNothing;
    const double* tabs = nullptr;
    int32_t tab_count = 0;
    bool vertical = false;
    // The mouse in data units (also when the scale is not valid, for the
    // records that compare in data units).
    double data_x = 0, data_y = 0;
};

// A line-like candidate at distance d is taken when it is nearer than
// both the pick distance and the best so far.
bool take(Walk& w, double d) {
    if (!(d < w.in.pick && d < w.best)) return false;
    w.best = d;
    return true;
}

void picked(Walk& w, int32_t id, int32_t number, uint32_t valid) {
    w.e->element_id = id;
    w.e->element_number = number;
    w.e->valid |= valid;
    w.e->alt_hit = w.s->alt_current;
}

// Opcodes 1, 2, 4 and 15: the nearest point by |dx| + |dy|; a point beats
// whatever line-like element was picked before it.
void hit_points(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    if (!payload_fits(r)) return;
    const int32_t m = payload_i32(r.payload[dl::Polyline::count]);
    if (2 * int64_t(m) > w.in.scratch_length) return;
    const double* xs = r.payload + dl::Polyline::fixed;
    const double* ys = xs + m;
    const double* zs = r.opcode == kOpPolyline3 ? ys + m : nullptr;
    const int32_t tested = r.opcode == kOpArea ? m - 2 : m;
    if (tested <= 0) return;
    double* X = w.in.scratch;
    double* Y = X + m;
    transform_points(w.s, xs, ys, zs, m, X, Y, nullptr);
    int32_t found = -1;
    for (int32_t i = 0; i < tested; ++i) {
        const double d = std::fabs(w.in.x - X[i]) + std::fabs(w.in.y - Y[i]);
        if (!(d < w.in.pick) || !(w.priority > kPickedPointLike || d < w.best)) continue;
        w.best = d;
        w.priority = kPickedPointLike;
        found = i;
    }
    if (found < 0) return;
    picked(w, id, index, kPickedPoint | kHitValidIndex);
    w.e->point_index = found + 1;
    w.e->x0 = xs[found];
    w.e->y0 = ys[found];
    if (r.opcode == kOpPolylineQ) {
        w.e->q0 = ys[m + found];
        w.e->valid |= kHitValidQ;
    } else if (zs) {
        w.e->z0 = zs[found];
        w.e->valid |= kHitValidZ0;
    }
}

// Opcode 5: a x + b y = c in data units. The point reported is the foot
// of the perpendicular from the mouse in data units.
void hit_infinite_line(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    if (!payload_fits(r)) return;
    const double a = r.payload[dl::InfiniteLine::a];
    const double b = r.payload[dl::InfiniteLine::b];
    const double c = r.payload[dl::InfiniteLine::c];
    double A = 0, B = 0, C = 0;
    transform_line(w.s, a, b, c, &A, &B, &C);
    if (!take(w, std::fabs(A * w.in.x + B * w.in.y - C) / std::hypot(A, B))) return;
    w.priority = kPickedLineLike;
    picked(w, id, index, kPickedPoint);
    const double t = (a * w.data_x + b * w.data_y - c) / (a * a + b * b);
    w.e->x0 = w.data_x - a * t;
    w.e->y0 = w.data_y - b * t;
}

// Opcode 6: circles, by the distance to the point of the outline on the
// ray from the centre through the mouse. Not drawn on logarithmic axes,
// so not picked there either.
void hit_circles(Walk& w, const ListRecord& r, int32_t id) {
    if ((w.s->scale_flags & kLogAxes) || !payload_fits(r)) return;
    const int32_t m = payload_i32(r.payload[dl::Circles::count]);
    const double* xs = r.payload + dl::Circles::fixed;
    const double* ys = xs + m;
    const double* rs = ys + m;
    for (int32_t i = 0; i < m; ++i) {
        double cx = 0, cy = 0, rx = 0, ry = 0;
        transform_points(w.s, &xs[i], &ys[i], nullptr, 1, &cx, &cy, nullptr);
        transform_lengths(w.s, 1, &rs[i], &rs[i], &rx, &ry);
        const double u = (w.in.x - cx) / rx, v = (w.in.y - cy) / ry;
        // At the centre rho is 0 and the distance NaN: never picked.
        const double rho = std::sqrt(u * u + v * v);
        const double px = (w.in.x - cx) / rho + cx, py = (w.in.y - cy) / rho + cy;
        if (!take(w, std::fabs(w.in.x - px) + std::fabs(w.in.y - py))) continue;
        w.priority = kPickedLineLike;
        picked(w, id, i + 1, kPickedPoint);
        drawing_to_data(w.s, px, py, &w.e->x0, &w.e->y0);
    }
}

// One coordinate along x (or y) in drawing units.
double along(const SubplotRecord* s, bool on_y, double v) {
    double out = NAN;
    if (on_y)
        transform_points(s, nullptr, &v, nullptr, 1, nullptr, &out, nullptr);
    else
        transform_points(s, &v, nullptr, nullptr, 1, &out, nullptr, nullptr);
    return out;
}

// Opcode 8: the mouse inside a bar's thickness, then the nearer of its
// ends along the value axis. The thickness is that of the drawn bar: the
// transformed ends of p - w/2 and p + w/2, on a logarithmic axis too.
void hit_bars(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    if (!dl::Bars::fits(r)) return;
    const uint32_t kind = uint32_t(r.payload[dl::Bars::kind]);
    const bool intervals = (kind & dl::Bars::intervals) != 0;
    const bool horizontal = (kind & dl::Bars::horizontal) != 0;
    const int32_t m = payload_i32(r.payload[dl::Bars::count]);
    const double half = r.payload[dl::Bars::width] / 2;
    const double* positions = r.payload + dl::Bars::fixed;
    const double* values = positions + m;
    const double* seconds = values + m;
    const double p = horizontal ? w.in.y : w.in.x;
    const double v = horizontal ? w.in.x : w.in.y;
    for (int32_t i = 0; i < m; ++i) {
        const double lo = along(w.s, horizontal, positions[i] - half);
        const double hi = along(w.s, horizontal, positions[i] + half);
        if (!(std::fmin(lo, hi) < p && p < std::fmax(lo, hi))) continue;
        const double d1 = std::fabs(v - along(w.s, !horizontal, values[i]));
        const double d2 =
            intervals ? std::fabs(v - along(w.s, !horizontal, seconds[i])) : 2 * w.in.pick;
        const bool first = take(w, d1);
        if (!first && !take(w, d2)) continue;
        w.priority = kPickedPointLike;
        const bool nearer_value = !intervals || d1 < d2;
        picked(w, id, intervals && d1 < d2 ? index + 1 : index, kPickedPoint | kHitValidIndex);
        w.e->point_index = i + 1;
        const double value = nearer_value ? values[i] : seconds[i];
        w.e->x0 = horizontal ? value : positions[i];
        w.e->y0 = horizontal ? positions[i] : value;
    }
}

// Opcodes 10 and 11: the mouse strictly inside the image's rectangle,
// whether or not the record holds its samples.
void hit_image(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    if (r.n < dl::Image::fixed) return;
    const double* p = r.payload;
    const double xs[2] = {p[dl::Image::x0], p[dl::Image::x0] + p[dl::Image::width]};
    const double ys[2] = {p[dl::Image::y0], p[dl::Image::y0] + p[dl::Image::height]};
    double X[2], Y[2];
    transform_points(w.s, xs, ys, nullptr, 2, X, Y, nullptr);
    if (!(std::fmin(X[0], X[1]) < w.in.x && w.in.x < std::fmax(X[0], X[1]))) return;
    if (!(std::fmin(Y[0], Y[1]) < w.in.y && w.in.y < std::fmax(Y[0], Y[1]))) return;
    w.best = 0;
    picked(w, id, index, kPickedPoint);
    w.e->x0 = w.data_x;
    w.e->y0 = w.data_y;
}

// Corners 1 .. count of an axis the cells record leaves out, or the
// record's values, transformed along x or y into `out`.
void cell_axis(const SubplotRecord* s, bool on_y, const double* given, int64_t count, double* out) {
    if (given == nullptr)
        for (int64_t i = 0; i < count; ++i)
            out[i] = double(i + 1);
    const double* from = given ? given : out;
    if (on_y)
        transform_points(s, nullptr, from, nullptr, count, nullptr, out, nullptr);
    else
        transform_points(s, from, nullptr, nullptr, count, out, nullptr, nullptr);
}

// The first i in 1 .. count - 1 whose closed interval (v[i-1], v[i])
// holds u; count when none does.
int32_t interval_of(const double* v, int32_t count, double u) {
    for (int32_t i = 1; i < count; ++i)
        if (std::fmin(v[i - 1], v[i]) <= u && u <= std::fmax(v[i - 1], v[i])) return i;
    return count;
}

// Opcode 12: the pseudo-colour cell under the mouse.
void hit_cells(Walk& w, const ListRecord& r, int32_t id) {
    if (!dl::Pcolor::fits(r)) return;
    const int32_t flags = payload_i32(r.payload[dl::Pcolor::flags]);
    const int32_t rows = payload_i32(r.payload[dl::Pcolor::rows]);
    const int32_t columns = payload_i32(r.payload[dl::Pcolor::columns]);
    const bool x_matrix = (flags & dl::Pcolor::x_matrix) != 0;
    const bool y_matrix = (flags & dl::Pcolor::y_matrix) != 0;
    const int64_t corners = int64_t(rows) * columns;
    const int64_t x_given = x_matrix ? corners : (flags & dl::Pcolor::x_vector) ? columns : 0;
    const int64_t y_given = y_matrix ? corners : (flags & dl::Pcolor::y_vector) ? rows : 0;
    const int64_t x_count = x_matrix ? corners : columns;
    const int64_t y_count = y_matrix ? corners : rows;
    if (x_count + y_count > w.in.scratch_length) return;
    const double* at = r.payload + dl::Pcolor::fixed;
    double* X = w.in.scratch;
    double* Y = X + x_count;
    cell_axis(w.s, false, x_given ? at : nullptr, x_count, X);
    cell_axis(w.s, true, y_given ? at + x_given : nullptr, y_count, Y);
    int32_t cell = -1;
    if (!x_matrix && !y_matrix) {
        if (columns < 1 || rows < 1) return;
        if (!(std::fmin(X[0], X[columns - 1]) <= w.in.x &&
              w.in.x <= std::fmax(X[0], X[columns - 1])) ||
            !(std::fmin(Y[0], Y[rows - 1]) <= w.in.y && w.in.y <= std::fmax(Y[0], Y[rows - 1])))
            return;
        const int32_t i = interval_of(X, columns, w.in.x);
        const int32_t j = interval_of(Y, rows, w.in.y);
        cell = int32_t(std::min<int64_t>(int64_t(j - 1) * columns + i, INT32_MAX));
    } else {
        const auto cx = [&](int32_t j, int32_t i) {
            return x_matrix ? X[int64_t(j) * columns + i] : X[i];
        };
        const auto cy = [&](int32_t j, int32_t i) {
            return y_matrix ? Y[int64_t(j) * columns + i] : Y[j];
        };
        for (int32_t j = 1; j < rows && cell < 0; ++j)
            for (int32_t i = 1; i < columns; ++i) {
                const double qx[4] = {cx(j - 1, i - 1), cx(j - 1, i), cx(j, i), cx(j, i - 1)};
                const double qy[4] = {cy(j - 1, i - 1), cy(j - 1, i), cy(j, i), cy(j, i - 1)};
                if (!even_odd_inside(qx, qy, 4, w.in.x, w.in.y)) continue;
                cell = int32_t(std::min<int64_t>(int64_t(j - 1) * columns + i, INT32_MAX));
                break;
            }
        if (cell < 0) return;
    }
    w.best = 0;
    picked(w, id, w.e->element_number, kHitValidId | kHitValidIndex);
    w.e->point_index = cell;
}

// Opcode 14: a polygon that holds the mouse by the even-odd rule.
void hit_region(Walk& w, const ListRecord& r, int32_t id) {
    if (!payload_fits(r)) return;
    const int32_t m = payload_i32(r.payload[dl::ActiveRegion::count]);
    if (2 * int64_t(m) > w.in.scratch_length) return;
    double* X = w.in.scratch;
    double* Y = X + m;
    const double* xs = r.payload + dl::ActiveRegion::fixed;
    transform_points(w.s, xs, xs + m, nullptr, m, X, Y, nullptr);
    if (!even_odd_inside(X, Y, m, w.in.x, w.in.y)) return;
    w.best = 0;
    picked(w, id, w.e->element_number, kHitValidId);
}

// The Bode plots of transfer functions, continuous and discrete: the
// response curve's value at the mouse's frequency, compared along y.
void hit_response(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    if (!payload_fits(r)) return;
    const bool discrete = r.opcode == kOpDBodeMag || r.opcode == kOpDBodePhase;
    const double* f = r.payload;
    const int32_t p = payload_i32(f[discrete ? dl::TfSampled::num_degree : dl::Tf::num_degree]);
    const int32_t q = payload_i32(f[discrete ? dl::TfSampled::den_degree : dl::Tf::den_degree]);
    const double* num = f + (discrete ? dl::TfSampled::fixed : dl::Tf::fixed);
    const double* den = num + p + 1;
    const double omega = w.data_x;
    double s_re = 0, s_im = omega;
    if (discrete) {
        const double t = r.payload[dl::TfSampled::period];
        s_re = std::cos(omega * t);
        s_im = std::sin(omega * t);
    }
    double re = 0, im = 0;
    tf_eval_complex(num, p, den, q, s_re, s_im, &re, &im);
    const bool magnitude = r.opcode == kOpBodeMag || r.opcode == kOpDBodeMag;
    const double value = magnitude ? std::hypot(re, im) : std::atan2(im, re);
    if (!take(w, std::fabs(w.in.y - along(w.s, true, value)))) return;
    w.priority = kPickedLineLike;
    picked(w, id, index, kPickedPoint);
    w.e->x0 = omega;
    w.e->y0 = value;
}

// A result that ends the walk: a control that was never laid out.
enum class Control { kMissed, kHit, kNotLaidOut };

// Opcodes 66 and 67. Only the values need to lie inside the record: the
// label is not read here.
Control hit_slider(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    namespace slider = dl::Slider;
    int32_t m = 0;
    if (!payload_count(r, slider::count, &m) || m > doubles_after(r, slider::count))
        return Control::kMissed;
    const double* p = r.payload;
    // The track's ends, in either orientation.
    const double a0 = p[slider::track_start], a1 = p[slider::track_end];
    if (a0 == a1) return Control::kNotLaidOut;
    const double centre = p[slider::centre], half = p[slider::half_height];
    const double u = w.vertical ? w.in.y : w.in.x;
    const double v = w.vertical ? w.in.x : w.in.y;
    if (!slider_value_at(id, index, p + slider::fixed, m, 1, u, v, a0, a1, centre, half,
                         p[slider::low], p[slider::high], r.opcode == kOpLogSlider, w.e))
        return Control::kMissed;
    w.s->hit_control_id = id;
    w.s->hit_control_index = index;
    w.s->hit_control_min = p[slider::low];
    w.s->hit_control_max = p[slider::high];
    w.e->control_rect[0] = a0;
    w.e->control_rect[1] = a1;
    w.e->control_rect[2] = centre;
    w.e->control_rect[3] = half;
    return Control::kHit;
}

// What every control press does besides its own state.
void pressed(Walk& w) {
    w.press->display_changed = true;
    w.press->pause_idle = true;
}

// Opcodes 68, 69 and 70: the fields up to the row's edges are read, the
// colours and labels not.
Control hit_buttons(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    int32_t columns = 0;
    if (r.n <= dl::Button::bottom || !payload_count(r, dl::Button::columns, &columns))
        return Control::kMissed;
    double* p = w.in.list + r.position + kRecordHeader;
    const double top = p[dl::Button::top], bottom = p[dl::Button::bottom];
    if (top == bottom) return Control::kNotLaidOut;
    const char kind = r.opcode == kOpPushButton ? 'b' : r.opcode == kOpCheckBox ? 'c' : 'r';
    const double left = w.s->plot_rect[0], right = w.s->plot_rect[1];
    if (!button_hit(id, index, kind, w.in.x, w.in.y, left, right, top, bottom, p[dl::Button::value],
                    w.tabs, w.tab_count, columns, w.e))
        return Control::kMissed;
    w.s->hit_control_id = id;
    w.s->hit_control_index = index;
    w.e->control_rect[0] = top;
    w.e->control_rect[1] = bottom;
    if (w.in.press) {
        double shown = w.e->x;
        if (kind == 'c') {
            // The pressed box alone; a box past bit 52 shows no press.
            const int32_t c = control_column_at(columns, left, right, w.in.x, w.tabs, w.tab_count);
            shown = c - 1 <= 52 ? std::ldexp(1.0, c - 1) : 0;
        }
        p[dl::Button::look] = shown;
        pressed(w);
    }
    return Control::kHit;
}

// Opcode 71: the fields up to the open list's rectangle are read, the
// colour and the texts not.
Control hit_popup(Walk& w, const ListRecord& r, int32_t id) {
    namespace popup = dl::PopupMenu;
    if (r.n <= popup::list_bottom) return Control::kMissed;
    int32_t count = 0;
    if (!payload_count(r, popup::items, &count)) return Control::kMissed;
    double* p = w.in.list + r.position + kRecordHeader;
    const double left = p[popup::box_left], right = p[popup::box_right];
    if (left == right) return Control::kNotLaidOut;
    if (!popup_hit(id, p[popup::selected], count, w.in.x, w.in.y, left, right, p[popup::top],
                   p[popup::bottom], w.e))
        return Control::kMissed;
    w.s->hit_control_id = id;
    if (w.in.press) {
        p[popup::open] = p[popup::selected];
        p[popup::list_left] = p[popup::list_right] = 0;
        p[popup::list_top] = p[popup::list_bottom] = 0;
        pressed(w);
    }
    return Control::kHit;
}

// Opcode 72: the field's rectangle alone is read.
Control hit_text_field(Walk& w, const ListRecord& r, int32_t id, int32_t index) {
    namespace field = dl::TextField;
    if (r.n <= field::bottom) return Control::kMissed;
    const double* p = r.payload;
    if (!(p[field::left] <= w.in.x && w.in.x <= p[field::right] && p[field::top] <= w.in.y &&
          w.in.y < p[field::bottom]))
        return Control::kMissed;
    w.e->element_id = id;
    w.e->element_number = index;
    w.e->valid |= kHitValidId | kHitValidNumber;
    w.e->alt_hit = w.s->alt_current;
    if (w.in.press) {
        w.press->edit_record = r.position;
        w.press->pause_idle = true;
    }
    return Control::kHit;
}

// A legend record under the mouse: true when the walk ends with it. Its
// box is read whether or not its styles and text lie inside it.
bool hit_legend(Walk& w, const ListRecord& r) {
    namespace legend = dl::Legend;
    if (!(w.s->options & kLegendOption) || r.n < legend::fixed) return false;
    const double cx = r.payload[legend::centre_x], cy = r.payload[legend::centre_y];
    const double hx = r.payload[legend::half_width], hy = r.payload[legend::half_height];
    if (!(std::fabs(w.in.x - cx) < hx && std::fabs(w.in.y - cy) < hy)) return false;
    w.e->valid |= kHitValidLegend | kHitValidX0 | kHitValidY0;
    w.e->x0 = cx - hx;
    w.e->y0 = w.s->plot_rect[3] > w.s->plot_rect[2] ? cy - hy : cy + hy;
    w.e->dx = cx - w.in.x;
    w.e->dy = cy - w.in.y;
    return true;
}

// The stops alone need to lie inside the record.
void read_tabs(Walk& w, const ListRecord& r) {
    int32_t count = 0;
    if (!payload_count(r, dl::Tabs::count, &count) || count > doubles_after(r, dl::Tabs::count))
        return;
    w.tabs = r.payload + dl::Tabs::fixed;
    w.tab_count = count;
}

// The records whose tests are drawn in two dimensions only.
bool planar_only(int32_t opcode) {
    return opcode == kOpInfiniteLine || opcode == kOpCircles || opcode == kOpBars ||
           opcode == kOpImage || opcode == kOpImageRgb || opcode == kOpPcolor ||
           opcode == kOpActiveRegion || (opcode >= kOpBodeMag && opcode <= kOpDBodePhase);
}

// One record whose id is 0 or more; false when it ends the walk.
bool hit_record(Walk& w, const ListRecord& r) {
    const int32_t id = payload_i32(r.id);
    const int32_t index = payload_i32(r.index);
    if (w.s->is_3d && planar_only(r.opcode)) return true;
    Control control = Control::kMissed;
    switch (r.opcode) {
    case kOpPolyline:
    case kOpPolylineQ:
    case kOpArea:
    case kOpPolyline3:
        hit_points(w, r, id, index);
        break;
    case kOpInfiniteLine:
        if (w.priority >= kPickedLineLike) hit_infinite_line(w, r, id, index);
        break;
    case kOpCircles:
        if (w.priority >= kPickedLineLike) hit_circles(w, r, id);
        break;
    case kOpBars:
        hit_bars(w, r, id, index);
        break;
    case kOpImage:
    case kOpImageRgb:
        if (w.priority == kPickedNothing) hit_image(w, r, id, index);
        break;
    case kOpPcolor:
        if (w.priority == kPickedNothing) hit_cells(w, r, id);
        break;
    case kOpActiveRegion:
        if (w.priority == kPickedNothing) hit_region(w, r, id);
        break;
    case kOpBodeMag:
    case kOpBodePhase:
    case kOpDBodeMag:
    case kOpDBodePhase:
        if (w.priority >= kPickedLineLike) hit_response(w, r, id, index);
        break;
    case kOpSlider:
    case kOpLogSlider:
        control = hit_slider(w, r, id, index);
        break;
    case kOpPushButton:
    case kOpCheckBox:
    case kOpRadioButton:
        if (!w.vertical) control = hit_buttons(w, r, id, index);
        break;
    case kOpPopupMenu:
        if (!w.vertical) control = hit_popup(w, r, id);
        break;
    case kOpTextField:
        if (!w.vertical) control = hit_text_field(w, r, id, index);
        break;
    default:
        break;
    }
    if (control == Control::kNotLaidOut) return false;
    if (control == Control::kHit) {
        w.priority = kPickedPointLike;
        w.e->alt_hit = w.s->alt_current;
    }
    return true;
}

} // namespace

bool hit_test_display_list(const HitInput& in, HitEvent* e, HitPress* press) {
    hit_event_reset(e, in.k, in.x, in.y);
    *press = HitPress{false, false, -1};
    SubplotRecord* s = in.subplot;
    s->alt_current = 0;
    if (in.list == nullptr) return false;
    Walk w{in, s, e, press, 1000 * in.pick};
    drawing_to_data(s, in.x, in.y, &w.data_x, &w.data_y);
    if (s->scale_valid) {
        e->x = e->x1 = w.data_x;
        e->y = e->y1 = w.data_y;
        e->valid = kHitValidX | kHitValidY | kHitValidX1 | kHitValidY1;
    }
    int32_t start = 0;
    if (!find_subplot_section(in.list, in.length, in.k, &start)) return false;
    ListReader reader(in.list, in.length, start);
    ListRecord r;
    if (in.list[start] == double(kOpSubplotStart)) reader.next(&r);
    while (reader.next(&r) && r.opcode != kOpSubplotStart) {
        switch (r.opcode) {
        case kOpLegend:
            if (hit_legend(w, r)) {
                s->alt_current = 0;
                return true;
            }
            continue;
        case kOpAltScale:
            if (payload_fits(r)) s->alt_current = r.payload[dl::AltScale::on] != 0;
            continue;
        case kOpTabs:
            read_tabs(w, r);
            continue;
        case kOpVertControls:
            if (payload_fits(r)) w.vertical = r.payload[dl::VertControls::vertical] != 0;
            continue;
        default:
            break;
        }
        // A NaN id fails the test too.
        if (!(r.id >= 0)) continue;
        if (!hit_record(w, r)) {
            s->alt_current = 0;
            return false;
        }
    }
    if (in.modifier)
        e->valid |= kHitValidModifier;
    else
        e->valid &= ~uint32_t(kHitValidModifier);
    s->alt_current = 0;
    return true;
}
