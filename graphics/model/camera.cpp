// The camera computation and the camera manipulations. Each manipulation
// runs the computation before it reads the view rows, so that it turns
// about the frame of the current camera, and again after it moves
// something. The view rows always form an orthonormal frame: a camera that
// gives none (the eye on the target) keeps the previous one.
#include "graphics/model/camera.h"

#include <cmath>

#include "graphics/model/scales.h"

namespace {

constexpr uint32_t kEqualAspect = 0x40;
// 1/|up x v| above this: up and the view direction are parallel.
constexpr double kParallel = 450359962737049.6;
// An axis shorter than this is no axis (ten times the double epsilon).
constexpr double kShortestAxis = 2.220446049250313e-15;
// View angles up to the square root of the double epsilon mean orthographic.
constexpr double kOrthographicAngle = 1.4901161193847656e-08;
// 2 x 180 / pi: twice the arc tangent, in degrees.
constexpr double kDegreesOfTwoAtan = 114.59155902616465;
constexpr double kPi = 3.14159265358979323846;
// The automatic eye of a perspective camera: the default direction at this
// many scaled box diagonals.
constexpr double kEyeDistance = 2.6;
constexpr double kDefaultPosition[3] = {-3, -2, 1};

constexpr double kSnapRatios[] = {1, 1.2,  1.25, 4.0 / 3, 1.5, 5.0 / 3, 1.75,
                                  2, 2.25, 2.5,  3,       3.5, 4,       4.5};

double dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double length(const double* a) {
    return std::sqrt(dot(a, a));
}

void cross(const double* a, const double* b, double* out) {
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
}

void scale_by(double* a, double k) {
    a[0] *= k;
    a[1] *= k;
    a[2] *= k;
}

void apply(const double* m, double* v) {
    const double r[3] = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2],
                         m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                         m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
    v[0] = r[0];
    v[1] = r[1];
    v[2] = r[2];
}

// Turns point about centre by angle around axis.
void turn_about(double* point, const double* centre, const double* axis, double angle) {
    double m[9];
    rotation_about_axis(angle, axis, m);
    double d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
    apply(m, d);
    for (int k = 0; k < 3; ++k)
        point[k] = centre[k] + d[k];
}

// The eye's distance from the target, whatever the projection.
double eye_distance(const SubplotRecord* s) {
    const double d[3] = {s->camera_target[0] - s->camera_position[0],
                         s->camera_target[1] - s->camera_position[1],
                         s->camera_target[2] - s->camera_position[2]};
    return length(d);
}

void set_row(double* row, const double* axis, const double* eye) {
    row[0] = axis[0];
    row[1] = axis[1];
    row[2] = axis[2];
    row[3] = -dot(axis, eye);
}

// The view rows from position, target and up; false, leaving them, when
// the view direction is no direction.
bool frame_view(SubplotRecord* s) {
    const bool ortho = s->orthographic != 0;
    const double* pos = s->camera_position;
    const double* target = s->camera_target;
    double v[3] = {pos[0], pos[1], pos[2]};
    if (!ortho)
        for (int k = 0; k < 3; ++k)
            v[k] -= target[k];
    const double v_len = length(v);
    if (!(v_len > 0) || !std::isfinite(v_len)) return false;
    scale_by(v, 1 / v_len);
    const double* up = s->camera_up;
    double r[3];
    cross(up, v, r);
    if (1 / length(r) > kParallel) {
        // Up along the view: any right vector across it will do.
        const bool up_mostly_z = std::fabs(up[0]) + std::fabs(up[1]) < std::fabs(up[2]);
        const double across_y[3] = {v[2], 0, -v[0]}, across_z[3] = {-v[1], v[0], 0};
        const double* pick = up_mostly_z ? across_y : across_z;
        if (length(pick) == 0) pick = up_mostly_z ? across_z : across_y;
        r[0] = pick[0];
        r[1] = pick[1];
        r[2] = pick[2];
    }
    scale_by(r, 1 / length(r));
    double u[3];
    cross(v, r, u);
    const double* eye = ortho ? target : pos;
    set_row(s->view_row0, r, eye);
    set_row(s->view_row1, u, eye);
    set_row(s->view_row2, v, eye);
    if (ortho) s->view_row2[3] = -1;
    return true;
}

// Scales both mappings so that the projected corners of the data box fill
// the room w x h.
void fit_box(SubplotRecord* s, const bool* has, double w, double h) {
    double xs[8], ys[8], zs[8];
    for (int k = 0; k < 8; ++k) {
        double* c[3] = {&xs[k], &ys[k], &zs[k]};
        for (int axis = 0; axis < 3; ++axis) {
            const double v = (k >> axis) & 1 ? s->limit_max[axis] : s->limit_min[axis];
            *c[axis] = has[axis] ? v : 0;
        }
    }
    transform_points(s, xs, ys, zs, 8, xs, ys, nullptr);
    double dx = 0, dy = 0;
    for (int k = 0; k < 8; ++k) {
        const double ex = std::fabs(xs[k] - s->offset_x), ey = std::fabs(ys[k] - s->offset_y);
        if (ex > dx) dx = ex;
        if (ey > dy) dy = ey;
    }
    const double fx = w / 2 / dx, fy = h / 2 / dy;
    const double f = fx < fy ? fx : fy;
    if (!(f > 0) || !std::isfinite(f)) return;
    s->scale_x *= f;
    s->scale_y *= f;
}

} // namespace

void camera_defaults(SubplotRecord* s) {
    s->camera_flags =
        kCameraTargetAuto | kCameraPositionAuto | kCameraUpAuto | kCameraViewScaleAuto;
    for (int k = 0; k < 3; ++k) {
        s->camera_position[k] = kDefaultPosition[k];
        s->camera_target[k] = 0;
        s->camera_up[k] = k == 2 ? 1 : 0;
        s->data_aspect[k] = 1;
    }
    s->orthographic = 1;
    s->view_scale = 1;
    s->aspect_auto = 1;
}

void compute_subplot_scale(SubplotRecord* s) {
    const double* p = s->plot_rect;
    double w = p[1] - p[0], h = std::fabs(p[3] - p[2]);
    if (s->options & kOptionFrame) {
        w -= 2 * s->margin_left * s->tick_char_width;
        h -= 2 * s->margin_bottom * std::fabs(s->tick_line_height);
    }
    bool has[3];
    double span[3];
    for (int k = 0; k < 3; ++k) {
        has[k] = s->limit_state[k] >= kLimitAuto;
        span[k] = has[k] ? s->limit_max[k] - s->limit_min[k] : 0;
    }
    if (s->aspect_auto) {
        double m = span[0];
        for (double q : span)
            if (q < m) m = q;
        const bool equal = !(m > 0) || (s->scale_flags & kEqualAspect) != 0;
        for (int k = 0; k < 3; ++k)
            s->data_aspect[k] = equal || !has[k] ? 1 : snap_aspect_ratio(span[k] / m);
    }
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        s->inv_aspect[k] = 1 / s->data_aspect[k];
        const double scaled = span[k] * s->inv_aspect[k];
        if (has[k]) sum += scaled * scaled;
    }
    // The diagonal of the scaled data box.
    const double n = sum > 0 ? std::sqrt(sum) : 1;
    const bool ortho = s->orthographic != 0;
    const uint32_t flags = s->camera_flags;
    if (flags & kCameraTargetAuto)
        for (int k = 0; k < 3; ++k)
            s->camera_target[k] =
                has[k] ? (s->limit_min[k] + s->limit_max[k]) / 2 * s->inv_aspect[k] : 0;
    if (flags & kCameraPositionAuto)
        for (int k = 0; k < 3; ++k)
            s->camera_position[k] =
                ortho ? kDefaultPosition[k]
                      : s->camera_target[k] + n * kEyeDistance * kDefaultPosition[k];
    if (flags & kCameraUpAuto)
        for (int k = 0; k < 3; ++k)
            s->camera_up[k] = k == 2 ? 1 : 0;
    const bool framed = frame_view(s);
    for (int k = 0; k < 4; ++k)
        s->view_row3[k] = k == 3 ? 1 : 0;
    s->offset_x = (p[0] + p[1]) / 2;
    s->offset_y = (p[2] + p[3]) / 2;
    if (flags & kCameraViewScaleAuto) s->view_scale = 1;
    // Without a frame the previous projection stands, scales included: the
    // distance the scale would take is 0.
    if (!framed) return;
    double room = (w < h ? w : h) * s->view_scale;
    if (!ortho) room *= eye_distance(s);
    s->scale_x = room / n;
    s->scale_y = p[3] > p[2] ? -s->scale_x : s->scale_x;
    if ((flags & kCameraFitBox) && s->is_3d) fit_box(s, has, w, h);
}

double snap_aspect_ratio(double q) {
    if (q >= 5) return std::floor(q + 0.5);
    for (double r : kSnapRatios)
        if (std::fabs(q - r) < 0.05) return r;
    return q;
}

void rotation_about_axis(double angle, const double axis[3], double matrix[9]) {
    const double a_len = length(axis);
    double u[3] = {0, 0, 1};
    if (a_len > kShortestAxis)
        for (int k = 0; k < 3; ++k)
            u[k] = axis[k] / a_len;
    // p, q and u are a right-handed orthonormal frame; the rotation turns
    // p towards q.
    double p[3] = {u[2], 0, -u[0]};
    if (std::fabs(u[0]) < std::fabs(u[1])) {
        p[0] = 0;
        p[1] = -u[2];
        p[2] = u[1];
    }
    scale_by(p, 1 / length(p));
    double q[3];
    cross(u, p, q);
    const double c = std::cos(angle), sn = std::sin(angle);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double p_turned = c * p[j] - sn * q[j];
            const double q_turned = c * q[j] + sn * p[j];
            matrix[3 * i + j] = p[i] * p_turned + q[i] * q_turned + u[i] * u[j];
        }
}

void cam_dolly(SubplotRecord* s, const double vector[3], bool keep_target) {
    if (!keep_target) {
        for (int k = 0; k < 3; ++k)
            s->camera_target[k] += vector[k];
        s->camera_flags &= ~kCameraTargetAuto;
    }
    // An orthographic position is a direction: moving it changes nothing.
    if (!s->orthographic) {
        for (int k = 0; k < 3; ++k)
            s->camera_position[k] += vector[k];
        s->camera_flags &= ~kCameraPositionAuto;
    }
    compute_subplot_scale(s);
}

void cam_move_view(SubplotRecord* s, bool keep_target, double a, double b, double c) {
    const double k = (s->orthographic ? 1 : eye_distance(s)) / s->scale_x;
    double vector[3];
    for (int i = 0; i < 3; ++i)
        vector[i] = k * (a * s->view_row0[i] + b * s->view_row1[i] + c * s->view_row2[i]);
    cam_dolly(s, vector, keep_target);
}

void cam_pan(SubplotRecord* s, double a, double b) {
    compute_subplot_scale(s);
    const double right[3] = {s->view_row0[0], s->view_row0[1], s->view_row0[2]};
    if (a != 0) turn_about(s->camera_target, s->camera_position, s->camera_up, a);
    if (b != 0) turn_about(s->camera_target, s->camera_position, right, b);
    s->camera_flags &= ~kCameraTargetAuto;
    compute_subplot_scale(s);
}

void cam_orbit(SubplotRecord* s, double a, double b) {
    compute_subplot_scale(s);
    s->camera_flags &= ~kCameraPositionAuto;
    // An orthographic position is a direction, turned about the origin.
    static const double kOrigin[3] = {0, 0, 0};
    const double* centre = s->orthographic ? kOrigin : s->camera_target;
    if (a != 0) {
        turn_about(s->camera_position, centre, s->camera_up, a);
        compute_subplot_scale(s);
    }
    if (b != 0) {
        const double right[3] = {s->view_row0[0], s->view_row0[1], s->view_row0[2]};
        turn_about(s->camera_position, centre, right, b);
        compute_subplot_scale(s);
    }
}

void cam_roll(SubplotRecord* s, double angle) {
    if (angle != 0) {
        compute_subplot_scale(s);
        // About the line of sight, from the eye to the target; the view
        // direction points the other way.
        const double sight[3] = {-s->view_row2[0], -s->view_row2[1], -s->view_row2[2]};
        double m[9];
        rotation_about_axis(angle, sight, m);
        apply(m, s->camera_up);
    }
    s->camera_flags &= ~kCameraUpAuto;
    compute_subplot_scale(s);
}

double cam_distance(const SubplotRecord* s) {
    if (!s->is_3d || s->orthographic) return INFINITY;
    return eye_distance(s);
}

double cam_view_angle(const SubplotRecord* s) {
    if (!s->is_3d || s->orthographic) return 0;
    const double* p = s->plot_rect;
    const double h =
        std::fabs(p[3] - p[2]) - 2 * s->margin_bottom * std::fabs(s->label_line_height);
    const double w = p[1] - p[0] - 2 * s->margin_left * s->label_char_width;
    const double a = (h < w ? h : w) * 0.5 / s->scale_x;
    if (!(a >= 0)) return 0;
    return std::atan(a) * kDegreesOfTwoAtan;
}

void cam_set_view_angle(SubplotRecord* s, double degrees) {
    if (degrees <= kOrthographicAngle) {
        if (s->orthographic) return;
        compute_subplot_scale(s);
        s->orthographic = 1;
        compute_subplot_scale(s);
        return;
    }
    if (s->orthographic) {
        s->orthographic = 0;
        compute_subplot_scale(s);
        compute_subplot_scale(s);
    }
    const double k = std::tan(cam_view_angle(s) * kPi / 360) / std::tan(degrees * kPi / 360);
    compute_subplot_scale(s);
    // Without a current angle (no room for one) there is nothing to scale
    // from; a factor of 0 would leave no view.
    if (!(k > 0) || !std::isfinite(k)) return;
    s->view_scale *= k;
    s->camera_flags &= ~kCameraViewScaleAuto;
    compute_subplot_scale(s);
}
