/*
 * Carries a picked element through a drag. track_drag walks subplot k's section of the display
 * list, picking up tab stops and the vertical-controls flag as it passes them, and hands each
 * record whose id matches the event to the slider, button, pop-up, 3-D sensor or root-locus step.
 * Each step writes its result fields (x1, and for sensors y1, z1, q0 and q1) and sets or clears
 * the matching valid bits. Buttons and pop-ups also write their pressed look or open item back
 * into their own records and flag a redraw. Sensor steps turn the mouse into a line of sight
 * through the subplot's camera rows and meet it with a plane, via solve3, or a sphere, via
 * ray_sphere_angles.
 */
#include "graphics/render/input/drag_track.h"

#include <cmath>

#include "engine/kernels/lu.h"
#include "graphics/model/display_list.h"
#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "numlib/lti/lti_eval.h"

namespace {

// A check box or radio button sets these bits together while the mouse is over its pressed item
// and clears them together otherwise.
constexpr uint32_t kControlBits =
    kHitValidX | kHitValidX0 | kHitValidX1 | kHitValidId | kHitValidNumber;    // 0x1807
// Push buttons report an item index rather than values, so they use their own set of bits.
constexpr uint32_t kPushBits = kHitValidId | kHitValidNumber | kHitValidIndex; // 0x3800
// Every plane or sphere drag sets all of these, even when the point is held where it was picked.
constexpr uint32_t kSensorBits =
    kHitValidX1 | kHitValidY1 | kHitValidZ1 | kHitValidQ | kHitValidQPair; // 0x3a4

// A determinant below this share of the product of the column lengths is
// taken for zero: the columns are parallel up to rounding.
constexpr double kSingular = 1e-13;

double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A payload double as an integer; NaN and values past int64 give 0.
int64_t payload_integer(double v) {
    int64_t i = 0;
    return double_to_i64(v, &i) ? i : 0;
}

// Clamps into 0 .. INT32_MAX: -3 gives 0, 1e12 gives INT32_MAX, and NaN gives 0.
int32_t saturate_count(double v) {
    const int64_t i = payload_integer(v);
    return i < 0 ? 0 : i > INT32_MAX ? INT32_MAX : static_cast<int32_t>(i);
}

// The value with bit c - 1 toggled; bits past 52 are not exact in a
// double and toggle nothing.
double toggle_bit(double value, int32_t c) {
    int64_t bits = payload_integer(value);
    // c below 1 also toggles nothing; value 6 with c = 1 gives 7.
    if (c >= 1 && c - 1 <= 52) bits ^= int64_t{1} << (c - 1);
    return static_cast<double>(bits);
}

// The camera's view of a subplot: view = rows * (inv_aspect o data) + t.
struct View {
    const double* rows[3];
    double t[3];
    const double* s; // inv_aspect
};

// A View points into the subplot's row arrays, so it must not outlive the subplot.
View view_of(const SubplotRecord* sp) {
    View v;
    v.rows[0] = sp->view_row0;
    v.rows[1] = sp->view_row1;
    v.rows[2] = sp->view_row2;
    for (int i = 0; i < 3; ++i)
        v.t[i] = v.rows[i][3];
    v.s = sp->inv_aspect;
    return v;
}

// A data vector in view axes (no translation).
void to_view(const View& v, const double* d, double* out) {
    // The aspect scaling is applied per axis before the rotation, matching the order that
    // from_view undoes.
    const double scaled[3] = {v.s[0] * d[0], v.s[1] * d[1], v.s[2] * d[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = dot3(v.rows[i], scaled);
}

// A view vector in data axes: the rows are orthonormal, so their
// transpose turns back; then the aspect scaling is undone.
void from_view(const View& v, const double* p, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = (v.rows[0][k] * p[0] + v.rows[1][k] * p[1] + v.rows[2][k] * p[2]) / v.s[k];
}

// The mouse on the view plane: where a view point lands under the camera's
// projection (for a perspective camera at view depth -1).
void mouse_on_view(const SubplotRecord* sp, double x, double y, double* mx, double* my) {
    *mx = (x - sp->offset_x) / sp->scale_x;
    *my = (y - sp->offset_y) / sp->scale_y;
}

// The bits are still set, so the caller sees a valid point that has not moved, with q = (0, 0).
void hold_picked_point(HitEvent* e, DragFields* out) {
    e->q0 = 0;
    e->q1 = 0;
    e->x1 = e->x0;
    e->y1 = e->y0;
    out->z1 = e->z0;
    e->valid |= kSensorBits;
}

// The root locus's K(z) = Re(D(z) / N(z)).
double locus_gain(const double* num, int32_t p, const double* den, int32_t q, double re,
                  double im) {
    double g_re = 0, g_im = 0;
    // The arguments are passed denominator first, and only the real part of the result is kept.
    tf_eval_complex(den, q, num, p, re, im, &g_re, &g_im);
    return g_re;
}

// Tab stops of a tabs record: the stops alone need to lie inside it.
void read_tabs(const ListRecord& r, const double** tabs, int32_t* count) {
    int32_t n = 0;
    // An unreadable count, or more stops than the record holds, leaves no tabs (null, 0).
    if (payload_count(r, dl::Tabs::count, &n) && n <= doubles_after(r, dl::Tabs::count)) {
        *tabs = r.payload + dl::Tabs::fixed;
        *count = n;
    } else {
        *tabs = nullptr;
        *count = 0;
    }
}

// A plane's values are its vectors U and V, a sphere's its centre.
void drag_sensor(const ListRecord& r, bool modifier, const SubplotRecord* sp, double x, double y,
                 HitEvent* e, DragFields* out) {
    namespace sensor = dl::Sensor3;
    if (!payload_fits(r)) return;
    const int64_t flags = payload_integer(r.payload[sensor::drag]);
    // The drag flags say whether the sensor follows drags made with the modifier down or up.
    if (!(flags & (modifier ? sensor::shift_down : sensor::shift_up))) return;
    const double* values = r.payload + sensor::fixed;
    const double kind = r.payload[sensor::kind];
    // U is at values and V at values + 3; a record too short for its kind leaves the event
    // untouched.
    if (kind == sensor::plane && r.n >= sensor::fixed + sensor::plane_values)
        plane_drag(values, values + 3, x, y, sp, e, out);
    else if (kind == sensor::sphere && r.n >= sensor::fixed + sensor::sphere_values)
        sphere_drag(x, y, e, sp, values, out);
}

void drag_root_locus(const ListRecord& r, HitEvent* e) {
    if (!payload_fits(r)) return;
    const int32_t p = payload_i32(r.payload[dl::Tf::num_degree]);
    const int32_t q = payload_i32(r.payload[dl::Tf::den_degree]);
    // The denominator's coefficients follow right after the numerator's p + 1.
    const double* num = r.payload + dl::Tf::fixed;
    double ratio = 0;
    if (root_locus_gain_ratio(num, p, num + p + 1, q, e->x0, e->y0, e->x1, e->y1, &ratio)) {
        e->q0 = ratio;
        e->valid |= kHitValidQ;
    } else {
        // Clearing the bit stops a ratio from an earlier move being reported when this one has
        // none.
        e->valid &= ~kHitValidQ;
    }
}

} // namespace

bool slider_track_value(double u, double a0, double a1, double vmin, double vmax, bool logarithmic,
                        HitEvent* e) {
    // Written with < and > so that a NaN limit counts as not spanning.
    const bool spans = vmin < vmax || vmin > vmax;
    const bool mapped = logarithmic ? spans && vmin > 0 && vmax > 0 : spans;
    if (mapped && (a0 < a1 || a0 > a1)) {
        // With track 100..300, range 1..100 and u = 200, t is 0.5; a logarithmic slider gives 10
        // and a linear one 50.5. A u past either end is clamped to the range.
        const double t = (u - a0) / (a1 - a0);
        double value = logarithmic ? vmin * std::pow(vmax / vmin, t) : vmin + (vmax - vmin) * t;
        // A reversed range (vmin > vmax) is clamped to the same interval.
        const double lo = vmin < vmax ? vmin : vmax;
        const double hi = vmin < vmax ? vmax : vmin;
        if (value > hi)
            value = hi;
        else if (value < lo)
            value = lo;
        e->x1 = value;
    } else {
        // Nothing maps the track to values: the knob stays where it was.
        e->x1 = e->x0;
    }
    // x1 is valid in both branches, so each drag step reports a slider value.
    e->valid |= kHitValidX1;
    return true;
}

bool button_track(char kind, double x, double y, double left, double right, double y_top,
                  double y_bottom, int32_t columns, const double* tabs, int32_t tab_count,
                  HitEvent* e) {
    const int32_t c = control_column_at(columns, left, right, x, tabs, tab_count);
    const bool inside = y >= y_top && y <= y_bottom && c >= 1 && c <= columns - 1;
    if (kind == 'b') {
        // point_index holds the column pressed in button_hit, so the button looks pressed only
        // over that same column.
        if (inside && c == e->point_index) {
            e->x = c;
            e->valid |= kPushBits;
        } else {
            e->x = 0;
            e->valid &= ~kPushBits;
        }
        return inside;
    }
    if (!inside) {
        e->x1 = e->x0;
        e->valid &= ~kControlBits;
        return false;
    }
    // Recomputes what a press here would report and compares it with x, which was set at the
    // press. The two agree only over the pressed item.
    e->x1 = kind == 'r' ? c : toggle_bit(e->x0, c);
    if (e->x1 != e->x) {
        e->valid &= ~kControlBits;
        return false;
    }
    e->valid |= kControlBits;
    return true;
}

void popup_track(int32_t count, double y, double y_top, double y_bottom, HitEvent* e) {
    if (y_top == y_bottom || count < 1) {
        e->x1 = e->x0;
    } else {
        // With the list spanning 0..100, 4 items and y = 60, this gives floor(2.4) + 1 = 3.
        double item = std::floor((y - y_top) * count / (y_bottom - y_top)) + 1;
        // Clamps to 1 .. count; a NaN y also ends up as item 1.
        if (!(item >= 1)) item = 1;
        if (item > count) item = count;
        e->x1 = item;
    }
    e->valid |= kHitValidX1;
}

// The result points into list itself, so writes through it change the record's payload.
double* find_popup_record(double* list, int32_t used, int32_t k, int32_t id) {
    int32_t position = 0;
    if (list == nullptr || id < 0 || !find_subplot_section(list, used, k, &position))
        return nullptr;
    ListReader reader(list, used, position);
    ListRecord r;
    for (bool first = true; reader.next(&r); first = false) {
        if (r.opcode == kOpSubplotStart) {
            // The start record that opens the section is skipped, and the next one ends it.
            if (first) continue;
            break;
        }
        if (r.opcode == kOpPopupMenu && r.id == id && r.n > dl::PopupMenu::list_bottom)
            return list + r.position + kRecordHeader;
    }
    return nullptr;
}

bool solve3(const double m[9], double b[3]) {
    // c0, c1 and c2 are the columns of m.
    const double c0[3] = {m[0], m[3], m[6]}, c1[3] = {m[1], m[4], m[7]}, c2[3] = {m[2], m[5], m[8]};
    const double cross[3] = {c1[1] * c2[2] - c1[2] * c2[1], c1[2] * c2[0] - c1[0] * c2[2],
                             c1[0] * c2[1] - c1[1] * c2[0]};
    const double det = dot3(c0, cross);
    const double bound =
        std::sqrt(dot3(c0, c0)) * std::sqrt(dot3(c1, c1)) * std::sqrt(dot3(c2, c2));
    // Hadamard's bound says |det| never exceeds the product of the column lengths, so this test
    // does not depend on scale. The columns (1,0,0), (0,1,0) and (1,1,1e-14) give det 1e-14
    // against a limit of about 1.4e-13, so they are rejected.
    if (!(std::fabs(det) > kSingular * bound)) return false;
    // The solve works on copies, and b is overwritten only after every entry is finite.
    double a[9], x[3] = {b[0], b[1], b[2]};
    for (int i = 0; i < 9; ++i)
        a[i] = m[i];
    int32_t perm[3];
    kern::gauss_solve(a, x, 3, 1, perm);
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) return false;
    b[0] = x[0];
    b[1] = x[1];
    b[2] = x[2];
    return true;
}

void plane_drag(const double U[3], const double V[3], double x, double y,
                const SubplotRecord* subplot, HitEvent* e, DragFields* out) {
    const View v = view_of(subplot);
    const double p0[3] = {e->x0, e->y0, e->z0};
    double c[3], u[3], w[3];
    to_view(v, p0, c);
    // c is the picked point in view coordinates with the translation included; u and w are
    // directions and take none.
    for (int i = 0; i < 3; ++i)
        c[i] += v.t[i];
    to_view(v, U, u);
    to_view(v, V, w);
    double mx = 0, my = 0;
    mouse_on_view(subplot, x, y, &mx, &my);
    // The point c + alpha u + beta w on the mouse's line of sight: along
    // the view axis (orthographic) or through the eye (perspective).
    const bool ortho = subplot->orthographic != 0;
    // The third unknown is the distance along the line of sight, and it is discarded.
    const double sight[3] = {ortho ? 0 : mx, ortho ? 0 : my, ortho ? 1.0 : -1.0};
    const double m[9] = {u[0], w[0], sight[0], u[1], w[1], sight[1], u[2], w[2], sight[2]};
    // In perspective the eye is the view origin, so the solved point c + alpha u + beta w lies on
    // the ray from it through (mx, my, -1).
    double b[3] = {ortho ? mx - c[0] : -c[0], ortho ? my - c[1] : -c[1], -c[2]};
    if (!solve3(m, b)) {
        hold_picked_point(e, out);
        return;
    }
    // alpha and beta scale the data-space U and V, so the new point is built in data coordinates
    // from p0.
    const double alpha = b[0], beta = b[1];
    e->q0 = alpha;
    e->q1 = beta;
    e->x1 = p0[0] + alpha * U[0] + beta * V[0];
    e->y1 = p0[1] + alpha * U[1] + beta * V[1];
    out->z1 = p0[2] + alpha * U[2] + beta * V[2];
    e->valid |= kSensorBits;
}

void sphere_drag(double x, double y, HitEvent* e, const SubplotRecord* subplot, const double C[3],
                 DragFields* out) {
    const View v = view_of(subplot);
    const double p0[3] = {e->x0, e->y0, e->z0};
    const double r[3] = {p0[0] - C[0], p0[1] - C[1], p0[2] - C[2]};
    // The distance from C to the picked point stays fixed for the whole drag.
    const double radius = std::sqrt(dot3(r, r));
    double mx = 0, my = 0;
    mouse_on_view(subplot, x, y, &mx, &my);
    // The mouse's line of sight in data space, started where its first
    // meeting with the sphere is the side that faces the viewer: at the
    // eye, or (orthographic) in front of the whole sphere, running
    // towards the viewer. The aspect scaling is undone on both the point
    // and the direction, so that the line meets the sphere of the data.
    double start[3], direction[3];
    if (subplot->orthographic) {
        double centre[3];
        to_view(v, C, centre);
        double widest = 0;
        for (int k = 0; k < 3; ++k)
            widest = std::fmax(widest, std::fabs(v.s[k]));
        // The start lies in front of the sphere's largest possible view extent, so no part of the
        // sphere lies between it and the viewer.
        const double front = centre[2] + v.t[2] + 2 * radius * widest;
        const double toward_viewer[3] = {0, 0, 1};
        const double p[3] = {mx - v.t[0], my - v.t[1], front - v.t[2]};
        from_view(v, p, start);
        from_view(v, toward_viewer, direction);
    } else {
        // The eye sits at the view origin; removing the translation and passing it through
        // from_view puts it in data space.
        const double eye[3] = {-v.t[0], -v.t[1], -v.t[2]};
        const double sight[3] = {mx, my, -1};
        from_view(v, eye, start);
        from_view(v, sight, direction);
    }
    const double origin[3] = {start[0] - C[0], start[1] - C[1], start[2] - C[2]};
    double azimuth = 0, elevation = 0;
    ray_sphere_angles(origin, direction, radius, &azimuth, &elevation);
    e->q0 = azimuth;
    e->q1 = elevation;
    // Rebuilding the point from the angles puts it on the sphere even when the ray misses, so the
    // miss case yields the sphere point nearest the ray.
    e->x1 = C[0] + radius * std::cos(azimuth) * std::cos(elevation);
    e->y1 = C[1] + radius * std::sin(azimuth) * std::cos(elevation);
    out->z1 = C[2] + radius * std::sin(elevation);
    e->valid |= kSensorBits;
}

void ray_sphere_angles(const double origin[3], const double direction[3], double radius,
                       double* azimuth, double* elevation) {
    // Solves |origin + t direction|^2 = radius^2 as a t^2 + b t + c = 0, with origin taken
    // relative to the centre.
    const double a = dot3(direction, direction);
    const double b = 2 * dot3(origin, direction);
    const double c = dot3(origin, origin) - radius * radius;
    const double disc = b * b - 4 * a * c;
    double t = 0;
    if (!(a > 0)) {
        t = 0; // no direction: the origin itself
    } else if (disc < 0) {
        t = -b / (2 * a); // the closest approach
    } else {
        const double root = std::sqrt(disc);
        // Takes the nearer root when it lies at or ahead of the origin, and the farther one
        // otherwise. For origin (0,0,5), direction (0,0,-1) and radius 1, the roots are 4 and 6; t
        // = 4 meets the sphere at (0,0,1), giving elevation pi/2 and azimuth 0.
        t = a * (-b - root) >= 0 ? (-b - root) / (2 * a) : (root - b) / (2 * a);
    }
    const double q[3] = {origin[0] + t * direction[0], origin[1] + t * direction[1],
                         origin[2] + t * direction[2]};
    *azimuth = std::atan2(q[1], q[0]);
    *elevation = std::atan2(q[2], std::sqrt(q[0] * q[0] + q[1] * q[1]));
}

bool root_locus_gain_ratio(const double* num, int32_t p, const double* den, int32_t q, double x0,
                           double y0, double x1, double y1, double* ratio) {
    const double picked = locus_gain(num, p, den, q, x0, y0);
    *ratio = locus_gain(num, p, den, q, x1, y1) / picked;
    return std::isfinite(*ratio);
}

void track_drag(double* list, int32_t used, int32_t k, SubplotRecord* subplot, bool modifier,
                HitEvent* e, double x, double y, DragFields* out) {
    // The modifier bit follows the modifier's current state at every move.
    if (modifier)
        e->valid |= kHitValidModifier;
    else
        e->valid &= ~kHitValidModifier;
    // Whether a control consumes the drag is decided anew at every move: a
    // button released after the mouse left it must not count as pressed.
    e->valid &= ~kHitValidControlDrag;
    out->moved_out = false;
    out->display_changed = false;
    if (!list) return;
    if (subplot->scale_valid) {
        // The mouse is clamped into the plot before conversion, and moved_out records that it was
        // clamped.
        out->moved_out = clamp_to_plot_rect(subplot, &x, &y);
        out->draw_x = x;
        out->draw_y = y;
        // alt_current is set only for the inverse transform and is reset to 0 just after it.
        subplot->alt_current = e->alt_hit;
        drawing_to_data(subplot, x, y, &e->x1, &e->y1);
        subplot->alt_current = 0;
        e->valid |= kHitValidX1 | kHitValidY1;
    }
    // Records never picked carry id -1, so nothing picked drags nothing.
    if (e->element_id < 0) return;
    int32_t position = 0;
    if (!find_subplot_section(list, used, k, &position)) return;
    ListReader reader(list, used, position);
    ListRecord r;
    const double* tabs = nullptr;
    int32_t tab_count = 0;
    bool vertical = false;
    // Tab and vertical-controls records affect only the controls that come after them in the
    // section.
    for (bool first = true; reader.next(&r); first = false) {
        if (r.opcode == kOpSubplotStart) {
            if (first) continue;
            break;
        }
        if (r.opcode == kOpTabs) {
            read_tabs(r, &tabs, &tab_count);
            continue;
        }
        if (r.opcode == kOpVertControls) {
            vertical = payload_fits(r) && r.payload[dl::VertControls::vertical] != 0;
            continue;
        }
        if (!(r.id == e->element_id)) continue;
        // Sliders and buttons must match the picked index too; sensors, root loci and pop-ups
        // match on id alone.
        const bool ours = r.index == e->element_number;
        double* payload = list + r.position + kRecordHeader;
        switch (r.opcode) {
        case kOpSensor3:
            drag_sensor(r, modifier, subplot, x, y, e, out);
            break;
        case kOpRlocusSystem:
            drag_root_locus(r, e);
            break;
        case kOpSlider:
        case kOpLogSlider:
            // Passing hit 0 sends this straight to slider_track_value. Vertical controls swap the
            // along-track and across-track axes, and the rectangle is the one saved at the press.
            if (ours)
                slider_value_at(e->element_id, e->element_number, nullptr, 0, 0, vertical ? y : x,
                                vertical ? x : y, e->control_rect[0], e->control_rect[1],
                                e->control_rect[2], e->control_rect[3], subplot->hit_control_min,
                                subplot->hit_control_max, r.opcode == kOpLogSlider, e);
            break;
        case kOpPushButton:
        case kOpCheckBox:
        case kOpRadioButton: {
            namespace button = dl::Button;
            if (!ours || r.n <= button::columns) break;
            const char kind = r.opcode == kOpPushButton ? 'b' : r.opcode == kOpCheckBox ? 'c' : 'r';
            const bool pressed = button_track(
                kind, x, y, subplot->plot_rect[0], subplot->plot_rect[1], e->control_rect[0],
                e->control_rect[1], saturate_count(payload[button::columns]), tabs, tab_count, e);
            // A check box's look is the single toggled bit: value 5 pressed at item 2 gives x = 7
            // and look 2. A push or radio button's look is its column, and an unpressed button's
            // look is 0.
            double look = 0;
            if (pressed)
                look = kind == 'c' ? static_cast<double>(payload_integer(payload[button::value]) ^
                                                         payload_integer(e->x))
                                   : e->x;
            // Writing only on a change means display_changed asks for a redraw only when the look
            // really changed.
            if (!(payload[button::look] == look)) {
                payload[button::look] = look;
                out->display_changed = true;
            }
            // Once a button reports pressed, its id bit is set and the scan stops here; an
            // unpressed button lets the scan go on.
            if (e->valid & kHitValidId) {
                e->valid |= kHitValidControlDrag;
                return;
            }
            break;
        }
        case kOpPopupMenu: {
            namespace popup = dl::PopupMenu;
            if (r.n <= popup::list_bottom) break;
            popup_track(saturate_count(payload[popup::items]), y, payload[popup::list_top],
                        payload[popup::list_bottom], e);
            if (!(payload[popup::open] == e->x1)) {
                payload[popup::open] = e->x1;
                out->display_changed = true;
            }
            // An open pop-up takes the drag on every move, even when y lies outside its list.
            e->valid |= kHitValidControlDrag;
            break;
        }
        default:
            break;
        }
    }
}
