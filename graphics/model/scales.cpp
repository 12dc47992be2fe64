// The subplot's limits, the mapping computed from them, the layout of the
// plot rectangle and the transforms. The transforms run on every point of
// every repaint: they choose the axis kind once per array and allocate
// nothing. A state of 3 or more counts as fixed (the press bit 0x40 on any
// state freezes the axis too).
#include "graphics/model/scales.h"

#include <cmath>

#include "graphics/model/camera.h"

namespace {

constexpr int kX = 0, kY = 1, kZ = 2, kAlt = 3;

constexpr uint32_t kLogXFlags = 0x09;
constexpr uint32_t kLogYFlags = 0x12;
constexpr uint32_t kLogAltFlags = 0x180;
constexpr uint32_t kEqualAspect = 0x40;
constexpr uint32_t kOneToOne = 0x200;
constexpr uint32_t kKeepableFlags = 0x13;
constexpr uint32_t kTitleDoesNotFit = 1;
constexpr uint32_t kNoPlotRoom = 2;

// How an autorange floors a range too small to map. Loose (limits grown
// from data): a linear span below a ten-billionth of the limits' magnitude
// is rounding noise; a logarithmic range reaching 0 or below, with no
// positive value to start from, shows 6 decades below its maximum. Tight
// (limits set exactly): a linear span stands down to where doubles can
// still tell its points apart on the plot; so do limits given explicitly.
// No span is ever below the least one that keeps the scale finite.
struct Floors {
    double relative_span;
    double log_ratio;
};
constexpr Floors kLoose{1e-10, 1e-6};
constexpr Floors kTight{1e-12, 1e-24};
constexpr double kLeastSpan = 1e-300;

bool is_fixed(int32_t state) {
    return state >= kLimitFixed;
}

bool grows(int32_t state) {
    return state <= kLimitAuto;
}

// The y axis the limit builtins address.
int chosen_y(const SubplotRecord* s) {
    return s->alt_selected ? kAlt : kY;
}

bool log_x(const SubplotRecord* s) {
    return (s->scale_flags & kLogXFlags) != 0;
}

// One axis' mapping, by reference into the record.
struct Axis {
    double* offset;
    double* scale;
    bool log;
};

Axis x_axis(SubplotRecord* s) {
    return {&s->offset_x, &s->scale_x, log_x(s)};
}

// The y mapping of the records being drawn (alt_current) or of the limit
// builtins (alt_selected).
Axis y_axis(SubplotRecord* s, bool alt) {
    if (alt) return {&s->offset_alt, &s->scale_alt, (s->scale_flags & kLogAltFlags) != 0};
    return {&s->offset_y, &s->scale_y, (s->scale_flags & kLogYFlags) != 0};
}

// Read-only views of the same.
struct Map {
    double offset;
    double scale;
    bool log;
};

Map x_map(const SubplotRecord* s) {
    return {s->offset_x, s->scale_x, log_x(s)};
}

Map y_map(const SubplotRecord* s, bool alt) {
    if (alt) return {s->offset_alt, s->scale_alt, (s->scale_flags & kLogAltFlags) != 0};
    return {s->offset_y, s->scale_y, (s->scale_flags & kLogYFlags) != 0};
}

double to_drawing(const Map& m, double v) {
    return m.offset + m.scale * (m.log ? std::log(v) : v);
}

double to_data(const Map& m, double d) {
    const double u = (d - m.offset) / m.scale;
    return m.log ? std::exp(u) : u;
}

// The field that keeps an axis' least positive value (none for z).
float SubplotRecord::*least_positive_field(int axis) {
    switch (axis) {
    case kX:
        return &SubplotRecord::ln_least_positive_x;
    case kY:
        return &SubplotRecord::ln_least_positive_y;
    case kAlt:
        return &SubplotRecord::ln_least_positive_alt;
    default:
        return nullptr;
    }
}

// The axis' least positive value so far, or NaN when none is known.
double least_positive(const SubplotRecord* s, int axis) {
    float SubplotRecord::*field = least_positive_field(axis);
    if (field == nullptr || !(s->least_positive_known & (1u << axis))) return NAN;
    return std::exp(double(s->*field));
}

// Takes v > 0 (finite) into the axis' least positive value. The field is a
// float, rounded down so that no value is left below it.
void note_positive(SubplotRecord* s, int axis, double v) {
    float SubplotRecord::*field = least_positive_field(axis);
    if (field == nullptr || !(v > 0) || !std::isfinite(v)) return;
    const double ln = std::log(v);
    float low = float(ln);
    if (double(low) > ln) low = std::nextafter(low, -INFINITY);
    const uint8_t bit = uint8_t(1u << axis);
    if ((s->least_positive_known & bit) && !(low < s->*field)) return;
    s->*field = low;
    s->least_positive_known |= bit;
}

// The limits and least positive value a run of values grows an axis to.
struct Growth {
    double lo = INFINITY, hi = -INFINITY, least_positive = INFINITY;

    void take(double v) {
        // Only finite values count: NaN and the infinities are gaps, and
        // one overflowed sample must not take the rest of a plot out of
        // view.
        if (!std::isfinite(v)) return;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        if (v > 0 && v < least_positive) least_positive = v;
    }
};

bool within(const SubplotRecord* s, int axis, double v) {
    return v >= s->limit_min[axis] && v <= s->limit_max[axis];
}

// Grows one axis by v[], counting only the points whose other coordinate
// lies within that other axis' limits when filter is set.
void grow_by(SubplotRecord* s, int axis, const double* v, const double* other, int other_axis,
             bool filter, int64_t n) {
    Growth g;
    if (!filter) {
        for (int64_t i = 0; i < n; ++i)
            g.take(v[i]);
    } else {
        for (int64_t i = 0; i < n; ++i)
            if (within(s, other_axis, other[i])) g.take(v[i]);
    }
    if (g.lo < s->limit_min[axis]) s->limit_min[axis] = g.lo;
    if (g.hi > s->limit_max[axis]) s->limit_max[axis] = g.hi;
    note_positive(s, axis, g.least_positive);
}

void include_base(SubplotRecord* s, int axis, double base) {
    if (base < s->limit_min[axis]) s->limit_min[axis] = base;
    if (base > s->limit_max[axis]) s->limit_max[axis] = base;
    note_positive(s, axis, base);
    s->limit_state[axis] = kLimitAuto;
}

// One axis of the autorange: limits [a, b] over the edges low .. high,
// leaving the share m free. positive is the least positive value the data
// brought (NaN when none).
void autorange_axis(Axis axis, double a, double b, double positive, double low, double high,
                    double m, const Floors& floors) {
    const double width = (1 - m) * (high - low);
    const double base = (1 - m / 2) * low + (m / 2) * high;
    double scale = 0, offset = 0;
    if (axis.log) {
        // Positive values set the low end, however many decades they
        // span, with values at 0 or below among them too; only a range
        // without a positive value to start from takes the floor below
        // its maximum.
        double f = a;
        if (!(a > 0)) f = positive > 0 && positive <= b ? positive : b * floors.log_ratio;
        if (!(f > a)) f = a;
        double g = 1.000001 * f;
        if (g < b) g = b;
        scale = width / std::log(g / f);
        offset = base - std::log(f) * scale;
    } else if (a < b) {
        // A span below the floor is widened upwards from a.
        const double magnitude = std::fmax(std::fabs(a), std::fabs(b));
        double f = a + std::fmax(floors.relative_span * magnitude, kLeastSpan);
        if (!(f > b)) f = b;
        scale = width / (f - a);
        offset = base - a * scale;
    } else {
        // A single value shows [a - 1, a + 1]; an empty axis [-1, 1].
        scale = width / 2;
        offset = base - (a == b ? a - 1 : -1) * scale;
    }
    // Infinite or non-positive logarithmic limits leave nothing to show:
    // the near-zero scale of step 4 rather than a NaN mapping.
    if (!std::isfinite(scale) || !std::isfinite(offset)) {
        scale = 0;
        offset = base;
    }
    *axis.offset = offset;
    *axis.scale = scale;
}

// The axis with the larger |scale| takes the other's magnitude, re-centred
// on the plot rectangle; on a tie y changes.
void scale_equalize(SubplotRecord* s) {
    if (is_fixed(s->limit_state[kX]) || is_fixed(s->limit_state[kY])) return;
    const bool change_x = std::fabs(s->scale_x) > std::fabs(s->scale_y);
    double* offset = change_x ? &s->offset_x : &s->offset_y;
    double* scale = change_x ? &s->scale_x : &s->scale_y;
    const double magnitude = std::fabs(change_x ? s->scale_y : s->scale_x);
    const double c = change_x ? (s->plot_rect[0] + s->plot_rect[1]) / 2
                              : (s->plot_rect[2] + s->plot_rect[3]) / 2;
    const double next = std::copysign(magnitude, *scale);
    *offset = c - (c - *offset) * (next / *scale);
    *scale = next;
}

void scale_one_to_one(SubplotRecord* s) {
    if (is_fixed(s->limit_state[kX]) || is_fixed(s->limit_state[kY])) return;
    const double cx = (s->plot_rect[0] + s->plot_rect[1]) / 2;
    const double cy = (s->plot_rect[2] + s->plot_rect[3]) / 2;
    const double sx = s->scale_x > 0 ? 1.0 : -1.0;
    const double sy = s->scale_y > 0 ? 1.0 : -1.0;
    s->offset_x = cx - (cx - s->offset_x) * (sx / s->scale_x);
    s->offset_y = cy - (cy - s->offset_y) * (sy / s->scale_y);
    s->scale_x = sx;
    s->scale_y = sy;
}

// A pair that can be shown: lo < hi, both finite. Any other pair is no
// limit at all, as an empty one is.
bool is_range(double lo, double hi) {
    return lo < hi && std::isfinite(lo) && std::isfinite(hi);
}

// Stores the pair (lo, hi) with state 2 when it is a range; tells whether
// it did.
bool store_explicit(SubplotRecord* s, int axis, double lo, double hi) {
    if (!is_range(lo, hi)) return false;
    s->limit_min[axis] = lo;
    s->limit_max[axis] = hi;
    s->limit_state[axis] = kLimitExplicit;
    return true;
}

// Fixes the axes whose pairs were stored, showing exactly their limits.
void fix_exactly(SubplotRecord* s, const bool* stored, const int* axes, int count) {
    scale_autorange(s, 0, false);
    for (int k = 0; k < count; ++k)
        if (stored[k]) s->limit_state[axes[k]] = kLimitFixed;
}

// The plot rectangle inside the outer one O; false when nothing fits.
bool lay_out(SubplotRecord* s, const double* o, double* p) {
    for (int k = 0; k < 4; ++k)
        p[k] = o[k];
    if ((s->options & kOptionMargins) == 0) return true;
    const double title = s->title_line_height * s->margin_top;
    if (std::fabs(o[2] - o[3]) < std::fabs(title)) {
        s->layout_flags = kTitleDoesNotFit;
        return false;
    }
    p[2] = o[2] + title;
    if (s->centered_label_height != 0) {
        p[3] = o[3] - s->margin_bottom * s->tick_line_height -
               s->centered_label_height * s->label_line_height;
    } else {
        const bool label = std::fabs(s->label_line_height) >= std::fabs(s->tick_line_height);
        p[3] = o[3] - s->margin_bottom * (label ? s->label_line_height : s->tick_line_height);
    }
    double left = 0;
    if (s->centered_label_width != 0) {
        left = s->centered_label_width * s->label_char_width + s->margin_left * s->tick_char_width;
    } else {
        const bool label = std::fabs(s->label_char_width) >= std::fabs(s->tick_char_width);
        left = s->margin_left * (label ? s->label_char_width : s->tick_char_width);
    }
    const double right = s->alt_axis_shown ? left : s->margin_right * s->tick_char_width;
    p[0] = o[0] + left;
    p[1] = o[1] - right;
    // Written so that a NaN edge counts as no room.
    const bool y_fits = o[2] <= o[3] ? p[3] > p[2] : p[2] > p[3];
    return p[1] > p[0] && y_fits;
}

// Moves one fixed axis' mapping along with the rectangle: the data at the
// old centre lands on the new centre. False when the factor or the old
// mapping cannot carry the axis over (an old rectangle without room).
bool follow(double* offset, double* scale, double k, double c_new, double c_old) {
    if (!std::isfinite(k) || *scale == 0 || !std::isfinite(*scale) || !std::isfinite(*offset))
        return false;
    *offset = c_new - k * (c_old - *offset);
    return true;
}

// 2-D point loops, one per axis kind: the kind is a template argument so
// that the loop body carries no test of it.
template <bool Log> void map_axis(const Map& m, const double* v, int64_t n, double* out) {
    if (!Log) {
        for (int64_t i = 0; i < n; ++i)
            out[i] = m.offset + m.scale * v[i];
        return;
    }
    // A value <= 0 after the first repeats the previous output, so a line
    // stays connected; the first is mapped as it is.
    out[0] = m.offset + m.scale * std::log(v[0]);
    for (int64_t i = 1; i < n; ++i)
        out[i] = v[i] <= 0 ? out[i - 1] : m.offset + m.scale * std::log(v[i]);
}

void map_points(const Map& m, const double* v, int64_t n, double* out) {
    if (m.log)
        map_axis<true>(m, v, n, out);
    else
        map_axis<false>(m, v, n, out);
}

template <bool Log> void map_lengths(double scale, const double* v, int64_t n, double* out) {
    for (int64_t i = 0; i < n; ++i)
        out[i] = scale * (Log ? std::log(v[i]) : v[i]);
}

template <bool Perspective>
void project(const SubplotRecord* s, const double* x, const double* y, const double* z, int64_t n,
             double* out_x, double* out_y, double* out_depth) {
    const double* r0 = s->view_row0;
    const double* r1 = s->view_row1;
    const double* r2 = s->view_row2;
    const double ax = s->inv_aspect[0], ay = s->inv_aspect[1], az = s->inv_aspect[2];
    // Without z every point reads the one zero.
    const double zero = 0;
    const double* zs = z ? z : &zero;
    const int64_t z_step = z ? 1 : 0;
    for (int64_t i = 0; i < n; ++i) {
        const double sx = x[i] * ax, sy = y[i] * ay, sz = zs[i * z_step] * az;
        const double px = r0[0] * sx + r0[1] * sy + r0[2] * sz + r0[3];
        const double py = r1[0] * sx + r1[1] * sy + r1[2] * sz + r1[3];
        const double d = r2[0] * sx + r2[1] * sy + r2[2] * sz + r2[3];
        double X = 0, Y = 0, depth = d;
        if (Perspective && !(d < 0)) {
            // At or behind the eye: a break in the line.
            X = Y = depth = NAN;
        } else {
            const double w = Perspective ? d : r2[3];
            X = s->offset_x - px * s->scale_x / w;
            Y = s->offset_y - py * s->scale_y / w;
        }
        if (out_x) out_x[i] = X;
        if (out_y) out_y[i] = Y;
        if (out_depth) out_depth[i] = depth;
    }
}

// The data value at one edge; a huge scale gives the limit itself, and so
// does an edge that maps back to NaN.
double visible(const Map& m, double edge, double limit) {
    if (std::fabs(m.scale) > 1e9) return limit;
    const double v = to_data(m, edge);
    return std::isnan(v) ? limit : v;
}

} // namespace

// --- Limits ---------------------------------------------------------------

SubplotRecord* scale_reset_limits(SubplotRecord* s, bool clear_alt) {
    for (int k = 0; k < 4; ++k) {
        if (is_fixed(s->limit_state[k])) continue;
        s->limit_min[k] = s->default_min[k];
        s->limit_max[k] = s->default_max[k];
        s->limit_state[k] = kLimitAuto;
        s->least_positive_known &= uint8_t(~(1u << k));
    }
    if (clear_alt) s->alt_selected = s->alt_current = s->alt_axis_shown = 0;
    return s;
}

void scale_extend(SubplotRecord* s, const double* x, const double* y, const double* z, int64_t n) {
    if (n < 0) n = 0;
    const int ya = chosen_y(s);
    if (x && grows(s->limit_state[kX])) {
        grow_by(s, kX, x, y, ya, y && s->limit_state[ya] > kLimitAuto, n);
        s->limit_state[kX] = kLimitAuto;
    }
    if (y && grows(s->limit_state[ya])) {
        grow_by(s, ya, y, x, kX, x && s->limit_state[kX] > kLimitAuto, n);
        s->limit_state[ya] = kLimitAuto;
    }
    if (grows(s->limit_state[kZ])) {
        if (z) {
            grow_by(s, kZ, z, nullptr, kZ, false, n);
        } else {
            if (s->limit_min[kZ] > 0) s->limit_min[kZ] = 0;
            if (s->limit_max[kZ] < 0) s->limit_max[kZ] = 0;
        }
        s->limit_state[kZ] = kLimitAuto;
    }
    scale_autorange(s, kAutoMargin, true);
}

void scale_include_zero(SubplotRecord* s, bool on_x, bool on_y, bool on_z) {
    if (on_x && grows(s->limit_state[kX])) include_base(s, kX, log_x(s) ? 1 : 0);
    const int ya = chosen_y(s);
    if (on_y && grows(s->limit_state[ya])) include_base(s, ya, y_map(s, ya == kAlt).log ? 1 : 0);
    if (on_z && grows(s->limit_state[kZ])) include_base(s, kZ, 0);
    scale_autorange(s, kAutoMargin, true);
}

void scale_set_auto_limits(SubplotRecord* s, double x0, double x1, double y0, double y1, double z0,
                           double z1) {
    const int ya = chosen_y(s);
    if (!is_fixed(s->limit_state[kX]) && store_explicit(s, kX, x0, x1)) s->zoom_range_set_x = 0;
    if (!is_fixed(s->limit_state[ya]) && store_explicit(s, ya, y0, y1)) s->zoom_range_set_y = 0;
    if (!is_fixed(s->limit_state[kZ])) store_explicit(s, kZ, z0, z1);
    // An axis given no pair keeps its mapping through the autorange.
    const int axes[3] = {kX, ya, kZ};
    const bool empty[3] = {!is_range(x0, x1), !is_range(y0, y1), !is_range(z0, z1)};
    int32_t saved[3];
    for (int k = 0; k < 3; ++k) {
        saved[k] = s->limit_state[axes[k]];
        if (empty[k]) s->limit_state[axes[k]] = kLimitFixed;
    }
    scale_autorange(s, kAutoMargin, true);
    for (int k = 0; k < 3; ++k)
        s->limit_state[axes[k]] = saved[k];
}

void scale_set_limits(SubplotRecord* s, double x0, double x1, double y0, double y1) {
    const int axes[2] = {kX, chosen_y(s)};
    const bool stored[2] = {store_explicit(s, kX, x0, x1), store_explicit(s, axes[1], y0, y1)};
    fix_exactly(s, stored, axes, 2);
}

void scale_set_fixed_limits(SubplotRecord* s, double x0, double x1, double y0, double y1, double z0,
                            double z1) {
    const int axes[3] = {kX, kY, kZ};
    const bool stored[3] = {store_explicit(s, kX, x0, x1), store_explicit(s, kY, y0, y1),
                            store_explicit(s, kZ, z0, z1)};
    fix_exactly(s, stored, axes, 3);
}

void scale_get_limits(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1,
                      double* z0, double* z1) {
    double* out[6] = {x0, x1, y0, y1, z0, z1};
    for (int k = 0; k < 3; ++k) {
        if (out[2 * k]) *out[2 * k] = s->limit_min[k];
        if (out[2 * k + 1]) *out[2 * k + 1] = s->limit_max[k];
    }
}

void scale_set_flags(SubplotRecord* s, uint32_t flags, int32_t keep) {
    s->scale_kind = keep;
    const uint32_t old = s->scale_flags;
    if (!s->scale_flags_set) {
        s->scale_flags = flags;
        scale_autorange(s, kAutoMargin, true);
        s->scale_flags_set = 1;
    } else {
        const uint32_t kept = uint32_t(keep) & kKeepableFlags;
        s->scale_flags = (flags & ~kept) | (old & kept);
    }
    // Equal aspect asked for while an axis is fixed still applies once.
    const bool newly_equal = (s->scale_flags & ~old & kEqualAspect) != 0;
    if (!newly_equal || !(is_fixed(s->limit_state[kX]) || is_fixed(s->limit_state[kY]))) return;
    const int32_t sx = s->limit_state[kX], sy = s->limit_state[kY];
    s->limit_state[kX] = s->limit_state[kY] = kLimitExplicit;
    scale_equalize(s);
    s->limit_state[kX] = sx;
    s->limit_state[kY] = sy;
}

void scale_autorange(SubplotRecord* s, double m, bool loose) {
    if (!(s->limit_min[kX] <= s->limit_max[kX])) {
        s->offset_x = 0;
        s->scale_x = 1e-9;
        s->offset_y = 0;
        s->scale_y = 1e-9;
        s->offset_alt = 0;
        s->scale_alt = 0;
        return;
    }
    if (s->is_3d && !is_fixed(s->limit_state[kZ])) {
        compute_subplot_scale(s);
        s->scale_valid = 1;
        return;
    }
    const Floors& floors = loose ? kLoose : kTight;
    const double* p = s->plot_rect;
    // y runs from the bottom edge (y1) up to the top (y0).
    const auto range = [&](Axis axis, int k, double low, double high) {
        if (is_fixed(s->limit_state[k])) return;
        // Limits the user gave stand as given, however narrow.
        Floors f = floors;
        if (s->limit_state[k] == kLimitExplicit) f.relative_span = kTight.relative_span;
        autorange_axis(axis, s->limit_min[k], s->limit_max[k], least_positive(s, k), low, high, m,
                       f);
    };
    range(x_axis(s), kX, p[0], p[1]);
    range(y_axis(s, false), kY, p[3], p[2]);
    range(y_axis(s, true), kAlt, p[3], p[2]);
    double* scales[3] = {&s->scale_x, &s->scale_y, &s->scale_alt};
    for (double* scale : scales)
        if (*scale == 0) *scale = 1e-30;
    s->scale_valid = 1;
    if (s->scale_flags & kEqualAspect) scale_equalize(s);
    if (s->scale_flags & kOneToOne) scale_one_to_one(s);
}

// --- Rectangles -----------------------------------------------------------

void scale_set_rect(SubplotRecord* s, double x0, double x1, double y0, double y1) {
    const double o[4] = {x0, x1, y0, y1};
    const bool heights_negative = y0 > y1;
    if ((s->tick_line_height < 0) != heights_negative) {
        s->tick_line_height = -s->tick_line_height;
        s->label_line_height = -s->label_line_height;
        s->title_line_height = -s->title_line_height;
    }
    s->layout_flags = 0;
    double p[4];
    if (!lay_out(s, o, p)) {
        s->layout_flags |= kNoPlotRoom;
        s->plot_rect[0] = s->plot_rect[1] = x0;
        s->plot_rect[2] = s->plot_rect[3] = y0;
        s->offset_x = s->scale_x = s->offset_y = s->scale_y = 0;
    } else {
        const double* old = s->plot_rect;
        const double old_w = old[1] - old[0], old_h = old[3] - old[2];
        const double new_w = p[1] - p[0], new_h = p[3] - p[2];
        double kx = new_w / old_w, ky = new_h / old_h;
        if (s->scale_flags & kEqualAspect) {
            const double k =
                (std::fabs(new_w) + std::fabs(new_h)) / (std::fabs(old_w) + std::fabs(old_h));
            kx = (new_w > 0) == (old_w > 0) ? k : -k;
            ky = (new_h > 0) == (old_h > 0) ? k : -k;
        }
        const double cx_new = (p[0] + p[1]) / 2, cx_old = (old[0] + old[1]) / 2;
        const double cy_new = (p[2] + p[3]) / 2, cy_old = (old[2] + old[3]) / 2;
        // A fixed axis that cannot follow (the old rectangle had no room,
        // so its scale is 0) is computed again from its limits, exactly.
        Axis axes[3] = {x_axis(s), y_axis(s, false), y_axis(s, true)};
        const int index[3] = {kX, kY, kAlt};
        const double k[3] = {kx, ky, ky};
        const double c_new[3] = {cx_new, cy_new, cy_new};
        const double c_old[3] = {cx_old, cy_old, cy_old};
        bool recompute[3] = {};
        for (int a = 0; a < 3; ++a) {
            if (is_fixed(s->limit_state[index[a]]))
                recompute[a] = !follow(axes[a].offset, axes[a].scale, k[a], c_new[a], c_old[a]);
            if (!recompute[a] && std::isfinite(k[a])) *axes[a].scale *= k[a];
        }
        for (int q = 0; q < 4; ++q)
            s->plot_rect[q] = p[q];
        if (recompute[0] || recompute[1] || recompute[2]) {
            int32_t saved[3];
            for (int a = 0; a < 3; ++a) {
                saved[a] = s->limit_state[index[a]];
                if (recompute[a]) s->limit_state[index[a]] = kLimitExplicit;
            }
            scale_autorange(s, 0, false);
            for (int a = 0; a < 3; ++a)
                s->limit_state[index[a]] = saved[a];
        }
        scale_autorange(s, kAutoMargin, true);
    }
    for (int q = 0; q < 4; ++q)
        s->outer_rect[q] = o[q];
}

void scale_get_rect(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1) {
    double* out[4] = {x0, x1, y0, y1};
    for (int k = 0; k < 4; ++k)
        if (out[k]) *out[k] = s->outer_rect[k];
}

bool scale_y_down(const SubplotRecord* s) {
    return s->outer_rect[3] >= s->outer_rect[2];
}

bool clamp_to_plot_rect(const SubplotRecord* s, double* x, double* y) {
    bool changed = false;
    for (int axis = 0; axis < 2; ++axis) {
        double* v = axis == 0 ? x : y;
        if (!v) continue;
        const double a = s->plot_rect[2 * axis], b = s->plot_rect[2 * axis + 1];
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        if (*v < lo) {
            *v = lo;
            changed = true;
        } else if (*v > hi) {
            *v = hi;
            changed = true;
        }
    }
    return changed;
}

void subplot_translate_point(const SubplotRecord* from, const SubplotRecord* to, double* x,
                             double* y) {
    if (x) *x += to->plot_rect[0] - from->plot_rect[0];
    if (y) *y += to->plot_rect[2] - from->plot_rect[2];
}

bool scale_same_mapping(const SubplotRecord* a, const SubplotRecord* b, bool x_only) {
    const uint32_t differ = a->scale_flags ^ b->scale_flags;
    if (differ & (kLogXFlags | kEqualAspect | kOneToOne)) return false;
    if (std::fabs(b->scale_x / a->scale_x - 1) > 0.001) return false;
    if (std::fabs((a->offset_x - a->plot_rect[0]) - (b->offset_x - b->plot_rect[0])) > 0.1)
        return false;
    if (x_only) return true;
    if (differ & kLogYFlags) return false;
    if (std::fabs(b->scale_y / a->scale_y - 1) > 0.001) return false;
    return std::fabs((a->offset_y - a->plot_rect[2]) - (b->offset_y - b->plot_rect[2])) <= 0.1;
}

// --- Transforms -----------------------------------------------------------

void transform_points(const SubplotRecord* s, const double* x, const double* y, const double* z,
                      int64_t n, double* out_x, double* out_y, double* out_depth) {
    if (n <= 0) return;
    if (s->is_3d) {
        if (!x || !y) return;
        if (s->orthographic)
            project<false>(s, x, y, z, n, out_x, out_y, out_depth);
        else
            project<true>(s, x, y, z, n, out_x, out_y, out_depth);
        return;
    }
    if (x && out_x) map_points(x_map(s), x, n, out_x);
    if (y && out_y) map_points(y_map(s, s->alt_current), y, n, out_y);
    if (out_depth)
        for (int64_t i = 0; i < n; ++i)
            out_depth[i] = 0;
}

void transform_lengths(const SubplotRecord* s, int64_t n, const double* x, const double* y,
                       double* out_x, double* out_y) {
    if (s->is_3d || n <= 0) return;
    const Map mx = x_map(s), my = y_map(s, s->alt_current);
    if (x && out_x) {
        if (mx.log)
            map_lengths<true>(mx.scale, x, n, out_x);
        else
            map_lengths<false>(mx.scale, x, n, out_x);
    }
    if (y && out_y) {
        if (my.log)
            map_lengths<true>(my.scale, y, n, out_y);
        else
            map_lengths<false>(my.scale, y, n, out_y);
    }
}

void transform_line(const SubplotRecord* s, double a, double b, double c, double* p, double* q,
                    double* r) {
    const Map my = y_map(s, s->alt_current);
    if (a == 0) {
        *p = 0;
        *q = 1;
        *r = to_drawing(my, c / b);
    } else if (b == 0) {
        *p = 1;
        *q = 0;
        *r = to_drawing(x_map(s), c / a);
    } else {
        *p = a / s->scale_x;
        *q = b / my.scale;
        *r = c + *p * s->offset_x + *q * my.offset;
    }
}

void drawing_to_data(const SubplotRecord* s, double X, double Y, double* x, double* y) {
    if (x) *x = to_data(x_map(s), X);
    if (y) *y = to_data(y_map(s, s->alt_current), Y);
}

void drawing_delta_to_data(const SubplotRecord* s, double dX, double dY, double* dx, double* dy) {
    const Map maps[2] = {x_map(s), y_map(s, s->alt_current)};
    const double d[2] = {dX, dY};
    double* out[2] = {dx, dy};
    for (int k = 0; k < 2; ++k) {
        if (!out[k]) continue;
        const double u = d[k] / maps[k].scale;
        *out[k] = maps[k].log ? std::exp(-u) : u;
    }
}

void scale_visible_x(const SubplotRecord* s, double* lo, double* hi) {
    const Map m = x_map(s);
    if (lo) *lo = visible(m, s->plot_rect[0], s->limit_min[kX]);
    if (hi) *hi = visible(m, s->plot_rect[1], s->limit_max[kX]);
}

namespace {

void visible_y_of(const SubplotRecord* s, int axis, double* lo, double* hi) {
    const Map m = y_map(s, axis == kAlt);
    if (lo) *lo = visible(m, s->plot_rect[3], s->limit_min[axis]);
    if (hi) *hi = visible(m, s->plot_rect[2], s->limit_max[axis]);
}

} // namespace

void scale_visible_y(const SubplotRecord* s, double* lo, double* hi) {
    visible_y_of(s, chosen_y(s), lo, hi);
}

void scale_visible_y_current(const SubplotRecord* s, double* lo, double* hi) {
    visible_y_of(s, s->alt_current ? kAlt : kY, lo, hi);
}
