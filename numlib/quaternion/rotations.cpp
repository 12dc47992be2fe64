// Quaternions as rotations: roll, pitch and yaw, rotation matrices and
// spherical interpolation. Only a zero (or non-finite) quaternion counts as
// no rotation: any other is normalised, by a norm taken with the components
// scaled by the largest, so that neither 1e-9 nor 1e200 loses its axis.
#include <cmath>
#include <cstring>

#include "numlib/quaternion/quaternion.h"

namespace {

// The shapes of element-wise operands: one-element operands are expanded,
// the others must agree; *shape receives the common one.
int common_shape(const QuaternionView* const* v, int n, const QuaternionView** shape) {
    *shape = v[0];
    for (int k = 0; k < n; ++k)
        if (v[k]->n != 1) *shape = v[k];
    for (int k = 0; k < n; ++k) {
        if (v[k]->n == 1) continue;
        const QuaternionView& s = **shape;
        if (v[k]->ndims != s.ndims || std::memcmp(v[k]->dims, s.dims, size_t(s.ndims) * 4) != 0)
            return ST_INCOMPATIBLE_SIZE;
    }
    return 0;
}

void element(const QuaternionView& v, int64_t k, double out[4]) {
    if (v.n == 1) k = 0;
    out[0] = v.w[k];
    out[1] = v.x ? v.x[k] : 0;
    out[2] = v.y ? v.y[k] : 0;
    out[3] = v.z ? v.z[k] : 0;
}

// The unit quaternion of q; false for no rotation.
bool unit(const double q[4], double u[4]) {
    const double s = quaternion_abs_scalar(q[0], q[1], q[2], q[3]);
    if (!(s > 0) || !std::isfinite(s)) return false;
    for (int c = 0; c < 4; ++c)
        u[c] = q[c] / s;
    return true;
}

// The rotation matrix of a unit quaternion, row by row.
void unit_matrix(const double* u, double m[9]) {
    const double w = u[0], x = u[1], y = u[2], z = u[3];
    const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z),
                         2 * (x * z + w * y),           2 * (x * y + w * z),
                         w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                         2 * (x * z - w * y),           2 * (y * z + w * x),
                         w * w - x * x - y * y + z * z};
    std::memcpy(m, r, sizeof r);
}

void normalise(double q[4]) {
    const double s = quaternion_abs_scalar(q[0], q[1], q[2], q[3]);
    for (int c = 0; c < 4; ++c)
        q[c] /= s;
}

int read_doubles(EngineContext* ctx, int nargin, QuaternionView* v) {
    for (int k = 0; k < nargin; ++k) {
        QuaternionView& a = v[k];
        double* im;
        if (arg_get_ndarray(ctx, nargin - 1 - k, &a.ndims, a.dims, &a.n, &a.w, &im))
            return ST_WRONG_ARG_TYPE;
        a.x = a.y = a.z = nullptr;
    }
    return 0;
}

void slerp(const double* a, const double* b, double t, double r[4]) {
    double q1[4] = {a[0], a[1], a[2], a[3]}, q2[4] = {b[0], b[1], b[2], b[3]};
    normalise(q1);
    normalise(q2);
    double d = q1[1] * q2[1] + q1[0] * q2[0] + q1[2] * q2[2] + q1[3] * q2[3];
    // q2 and -q2 are the same rotation: the short arc runs to the one
    // nearer q1.
    if (d < 0) {
        for (double& c : q2)
            c = -c;
        d = -d;
    }
    if (d > 0.9995) {
        for (int c = 0; c < 4; ++c)
            r[c] = (1 - t) * q1[c] + t * q2[c];
        return;
    }
    // 0 <= d <= 0.9995: u, the part of q2 orthogonal to q1, is not small.
    const double alpha = t * std::acos(d);
    double u[4];
    for (int c = 0; c < 4; ++c)
        u[c] = q2[c] - d * q1[c];
    const double m = quaternion_abs_scalar(u[0], u[1], u[2], u[3]);
    const double f = std::sin(alpha) / m, g = std::cos(alpha);
    for (int c = 0; c < 4; ++c)
        r[c] = q1[c] * g + u[c] * f;
}

} // namespace

void rpy_to_quaternion(double roll, double pitch, double yaw, double out[4]) {
    const double ca = std::cos(roll / 2), sa = std::sin(roll / 2);
    const double cb = std::cos(pitch / 2), sb = std::sin(pitch / 2);
    const double cc = std::cos(yaw / 2), sc = std::sin(yaw / 2);
    out[0] = ca * cb * cc + sa * sb * sc;
    out[1] = sa * cb * cc - ca * sb * sc;
    out[2] = ca * sb * cc + sa * cb * sc;
    out[3] = ca * cb * sc - sa * sb * cc;
}

// Roll from the matrix's last row, pitch from its first column, yaw from
// roll and the matrix (the sine and cosine of yaw are exact combinations):
// no angle is taken where it is ill-conditioned, so near 90 degrees of
// pitch the angles still give the matrix, and at exactly 90 degrees roll is
// atan2(0, 0) = 0.
void quaternion_to_rpy(const double q[4], double* roll, double* pitch, double* yaw) {
    double u[4], m[9];
    if (!unit(q, u)) {
        *roll = *pitch = *yaw = 0;
        return;
    }
    unit_matrix(u, m);
    const double phi = std::atan2(m[7], m[8] + 0.0);
    const double sp = std::sin(phi), cp = std::cos(phi);
    *roll = phi;
    *pitch = std::atan2(-m[6], std::hypot(m[7], m[8]));
    *yaw = std::atan2(sp * m[2] - cp * m[1], cp * m[4] - sp * m[5]);
}

void quaternion_to_matrix(const double q[4], double m[9]) {
    double u[4];
    if (!unit(q, u)) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, identity, sizeof identity);
        return;
    }
    unit_matrix(u, m);
}

int builtin_rpy2q(EngineContext* ctx, int nargin, int, uintptr_t) {
    QuaternionView v[3];
    if (nargin != 3) return ST_WRONG_NARGIN;
    if (int st = read_doubles(ctx, 3, v)) return st;
    const QuaternionView* ops[3] = {&v[0], &v[1], &v[2]};
    const QuaternionView* shape;
    if (int st = common_shape(ops, 3, &shape)) return st;
    QuaternionView r;
    if (int st = quaternion_alloc(ctx, shape->ndims, shape->dims, &r)) return st;
    // The inputs lie one deeper now.
    for (int k = 0; k < 3; ++k) {
        double* im;
        arg_get_ndarray(ctx, 3 - k, &v[k].ndims, v[k].dims, &v[k].n, &v[k].w, &im);
    }
    for (int64_t k = 0; k < r.n; ++k) {
        double e[3][4], q[4];
        for (int a = 0; a < 3; ++a)
            element(v[a], k, e[a]);
        rpy_to_quaternion(e[0][0], e[1][0], e[2][0], q);
        r.w[k] = q[0];
        r.x[k] = q[1];
        r.y[k] = q[2];
        r.z[k] = q[3];
    }
    return stack_drop_below(ctx, 1, 3);
}

int builtin_q2rpy(EngineContext* ctx, int, int nargout, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    const int outputs = nargout < 1 ? 1 : nargout > 3 ? 3 : nargout;
    if (int st = quaternion_check_room(ctx, outputs, int64_t(outputs) * q.n)) return st;
    double* out[3] = {};
    // The last output first, so that roll ends on top.
    for (int k = outputs - 1; k >= 0; --k)
        push_ndarray(ctx, q.ndims, q.dims, &out[k], nullptr);
    quaternion_get(ctx, outputs, &q);
    for (int64_t k = 0; k < q.n; ++k) {
        double e[4], a[3];
        element(q, k, e);
        quaternion_to_rpy(e, &a[0], &a[1], &a[2]);
        for (int o = 0; o < outputs; ++o)
            if (out[o]) out[o][k] = a[o];
    }
    return stack_drop_below(ctx, outputs, 1);
}

int builtin_q2mat(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    if (q.n != 1) return ST_BAD_SIZE;
    double* re;
    if (int st = push_matrix(ctx, 3, 3, &re, nullptr)) return st;
    quaternion_get(ctx, 1, &q);
    double e[4];
    element(q, 0, e);
    quaternion_to_matrix(e, re);
    return stack_drop_below(ctx, 1, 1);
}

int builtin_qslerp(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView v[3];
    bool is_quaternion;
    for (int k = 0; k < 2; ++k)
        if (quaternion_operand(ctx, 2 - k, &v[k], &is_quaternion)) return ST_WRONG_ARG_TYPE;
    double* im;
    if (arg_get_ndarray(ctx, 0, &v[2].ndims, v[2].dims, &v[2].n, &v[2].w, &im))
        return ST_WRONG_ARG_TYPE;
    // The shape is t's, or with a one-element t that of the first q with more.
    const QuaternionView* shape = &v[2];
    if (v[2].n == 1) shape = v[0].n != 1 ? &v[0] : v[1].n != 1 ? &v[1] : &v[2];
    for (const QuaternionView& a : v) {
        if (a.n == 1) continue;
        if (a.ndims != shape->ndims || std::memcmp(a.dims, shape->dims, size_t(a.ndims) * 4) != 0)
            return ST_INCOMPATIBLE_SIZE;
    }
    QuaternionView r;
    if (int st = quaternion_alloc(ctx, shape->ndims, shape->dims, &r)) return st;
    for (int k = 0; k < 2; ++k)
        quaternion_operand(ctx, 3 - k, &v[k], &is_quaternion);
    arg_get_ndarray(ctx, 1, &v[2].ndims, v[2].dims, &v[2].n, &v[2].w, &im);
    for (int64_t k = 0; k < r.n; ++k) {
        double a[4], b[4], e[4];
        element(v[0], k, a);
        element(v[1], k, b);
        slerp(a, b, v[2].w[v[2].n == 1 ? 0 : k], e);
        r.w[k] = e[0];
        r.x[k] = e[1];
        r.y[k] = e[2];
        r.z[k] = e[3];
    }
    return stack_drop_below(ctx, 1, 3);
}
