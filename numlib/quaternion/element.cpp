// The element functions of the quaternion class: norms and parts, the
// algebraic unary functions and the transcendental ones. Norms and
// inverses are scaled by the largest component, as hypot is, so that they
// neither overflow nor underflow where the result is representable.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "numlib/quaternion/quaternion.h"

namespace {

// The largest magnitude among the components; NaN when one is NaN and none
// is infinite (as hypot answers).
double largest(double w, double x, double y, double z) {
    // Computes element functions of quaternions. Each scalar kernel takes four component values
    // and writes four results, and the builtins run a kernel over a view's runs.
    // builtin_quaternion_norms pushes a new double array; builtin_quaternion_unary and
    // builtin_quaternion_uminus overwrite the argument's own block in place. The kernels for sqrt,
    // exp, log, sin and cos split q into w and a vector of norm nv, and they scale that vector by
    // one common factor f. An infinite component is returned at once, even after a NaN:
    // largest(NaN, inf, 0, 0) is inf.
    const double a[4] = {std::fabs(w), std::fabs(x), std::fabs(y), std::fabs(z)};
    double m = 0;
    bool nan = false;
    for (double v : a) {
        if (std::isinf(v)) return v;
        if (std::isnan(v)) nan = true;
        m = std::max(m, v);
    }
    // std::max(m, NaN) keeps m, so a NaN has to be tracked on its own.
    return nan ? std::nan("") : m;
}

double vector_norm(double x, double y, double z) {
    return quaternion_abs_scalar(0, x, y, z);
}

} // namespace

double quaternion_abs_scalar(double w, double x, double y, double z) {
    const double m = largest(w, x, y, z);
    // Zero, infinite and NaN maxima are returned as they are. Dividing by m keeps the squares
    // small: for (3e200, 4e200, 0, 0), m is 4e200, the sum is 0.5625 + 1 = 1.5625, and the result
    // is 1.25 * 4e200 = 5e200.
    if (m == 0 || !std::isfinite(m)) return m;
    const double a = w / m, b = x / m, c = y / m, d = z / m;
    return m * std::sqrt(a * a + b * b + c * c + d * d);
}

void quaternion_inverse_scalar(double w, double x, double y, double z, double out[4]) {
    const double m = largest(w, x, y, z);
    // A zero element gives 0/0 in every component.
    const double a = w / m, b = x / m, c = y / m, d = z / m;
    // The inverse is the conjugate over |q|^2, from scaled parts: for (0, 2, 0, 0), m is 2, s is 1
    // and out[1] is -1 / 1 / 2 = -0.5.
    const double s = a * a + b * b + c * c + d * d;
    out[0] = a / s / m;
    out[1] = -b / s / m;
    out[2] = -c / s / m;
    out[3] = -d / s / m;
}

void quaternion_sqrt_scalar(double w, double x, double y, double z, double out[4]) {
    const double nv = vector_norm(x, y, z);
    // A real negative w gives its root on the i axis, so -4 gives (0, 2, 0, 0).
    if (nv == 0) {
        const double r = std::sqrt(std::fabs(w));
        out[0] = w >= 0 ? r : 0;
        out[1] = w >= 0 ? 0 : r;
        out[2] = out[3] = 0;
        return;
    }
    const double nq = quaternion_abs_scalar(w, x, y, z);
    double r, f;
    // Each branch adds two non-negative values, so nothing cancels. With w=3 and x=4: r=2, f=1/4,
    // giving 2 + i. With w=-3 and x=4: r=2, out[0]=4/4=1, f=0.5, giving 1 + 2i.
    if (w >= 0) {
        r = std::sqrt((nq + w) * 0.5);
        out[0] = r;
        f = nv / (2 * r) / nv;
    } else {
        r = std::sqrt((nq - w) * 0.5);
        out[0] = nv / (2 * r);
        f = r / nv;
    }
    out[1] = x * f;
    out[2] = y * f;
    out[3] = z * f;
}

void quaternion_exp_scalar(double w, double x, double y, double z, double out[4]) {
    const double e = std::exp(w);
    const double nv = vector_norm(x, y, z);
    if (nv == 0) {
        out[0] = e;
        out[1] = out[2] = out[3] = 0;
        return;
    }
    // e^w times the unit vector's sin(nv): exp(w + v) = e^w (cos nv + sin nv * v/nv).
    const double f = std::sin(nv) * e / nv;
    out[0] = std::cos(nv) * e;
    out[1] = x * f;
    out[2] = y * f;
    out[3] = z * f;
}

void quaternion_log_scalar(double w, double x, double y, double z, double out[4]) {
    const double nv = vector_norm(x, y, z);
    // A zero element gives log(0), which is -inf. A negative real gets pi on the i axis.
    out[0] = std::log(quaternion_abs_scalar(w, x, y, z));
    if (nv == 0) {
        out[1] = w < 0 ? M_PI : 0;
        out[2] = out[3] = 0;
        return;
    }
    // atan2 keeps the angle in [0, pi] for every sign of w.
    const double f = std::atan2(nv, w) / nv;
    out[1] = x * f;
    out[2] = y * f;
    out[3] = z * f;
}

void quaternion_sin_scalar(double w, double x, double y, double z, double out[4]) {
    const double nv = vector_norm(x, y, z);
    if (nv == 0) {
        out[0] = std::sin(w);
        out[1] = out[2] = out[3] = 0;
        return;
    }
    // sin(w + v) = sin w cosh nv + cos w sinh nv * v/nv.
    const double f = std::cos(w) * std::sinh(nv) / nv;
    out[0] = std::sin(w) * std::cosh(nv);
    out[1] = x * f;
    out[2] = y * f;
    out[3] = z * f;
}

void quaternion_cos_scalar(double w, double x, double y, double z, double out[4]) {
    const double nv = vector_norm(x, y, z);
    if (nv == 0) {
        out[0] = std::cos(w);
        out[1] = out[2] = out[3] = 0;
        return;
    }
    // cos(w + v) = cos w cosh nv - sin w sinh nv * v/nv.
    const double f = -std::sin(w) * std::sinh(nv) / nv;
    out[0] = std::cos(w) * std::cosh(nv);
    out[1] = x * f;
    out[2] = y * f;
    out[3] = z * f;
}

int builtin_quaternion_norms(EngineContext* ctx, int, int, uintptr_t selector) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    if (selector != 'a' && selector != 'n' && selector != 'r') return ST_ILLEGAL;
    double* re;
    if (int st = push_ndarray(ctx, q.ndims, q.dims, &re, nullptr)) return st;
    if (re != nullptr) {
        // The push moved the argument one deeper, so it is read again at position 1.
        quaternion_get(ctx, 1, &q);
        for (int64_t k = 0; k < q.n; ++k) {
            const double w = q.w[k], x = q.x[k], y = q.y[k], z = q.z[k];
            // 'a' is the scaled norm, 'n' is the sum of squares without scaling, and 'r' is the
            // real part.
            re[k] = selector == 'a'   ? quaternion_abs_scalar(w, x, y, z)
                    : selector == 'n' ? w * w + x * x + y * y + z * z
                                      : w;
        }
    }
    return stack_drop_below(ctx, 1, 1);
}

int builtin_quaternion_unary(EngineContext* ctx, int, int, uintptr_t selector) {
    using Kernel = void (*)(double, double, double, double, double*);
    Kernel kernel = nullptr;
    switch (selector) {
    case 'q':
        kernel = quaternion_sqrt_scalar;
        break;
    case 'e':
        kernel = quaternion_exp_scalar;
        break;
    case 'l':
        kernel = quaternion_log_scalar;
        break;
    case 'S':
        kernel = quaternion_sin_scalar;
        break;
    case 'C':
        kernel = quaternion_cos_scalar;
        break;
    case 'v':
        kernel = quaternion_inverse_scalar;
        break;
    // These have no kernel: 'c' keeps the conjugate that r starts as.
    case 'c':
    case 'i':
    case 's':
        break;
    default:
        return ST_ILLEGAL;
    }
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    // Each element's values are copied out before its results are written over it.
    for (int64_t k = 0; k < q.n; ++k) {
        const double w = q.w[k], x = q.x[k], y = q.y[k], z = q.z[k];
        double r[4] = {w, -x, -y, -z};
        if (selector == 'i') {
            r[0] = 0;
            r[1] = x;
            r[2] = y;
            r[3] = z;
        } else if (selector == 's') {
            const double nq = quaternion_abs_scalar(w, x, y, z);
            r[0] = w / nq;
            r[1] = x / nq;
            r[2] = y / nq;
            r[3] = z / nq;
            // A zero element gives NaN in every component.
            if (nq == 0) r[0] = r[1] = r[2] = r[3] = std::nan("");
        } else if (kernel != nullptr) {
            kernel(w, x, y, z, r);
        }
        q.w[k] = r[0];
        q.x[k] = r[1];
        q.y[k] = r[2];
        q.z[k] = r[3];
    }
    return 0;
}

int builtin_quaternion_uminus(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    // The four runs are contiguous from w, so one loop over 4n doubles negates all of them.
    for (int64_t k = 0; k < 4 * q.n; ++k)
        q.w[k] = -q.w[k];
    return 0;
}

int builtin_quaternion_uplus(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    // Only checks that the argument is a quaternion and leaves it as it is.
    return quaternion_get(ctx, 0, &q);
}
