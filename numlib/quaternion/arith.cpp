// The binary operators of the quaternion class. Either operand may be a
// quaternion array or a double array, a complex double counting as
// (re, im, 0, 0); a scalar operand is expanded against the other. The
// result is a new block with the shape of the non-scalar operand, pushed
// before anything else changes and written from both operands as they
// lie, so that a growth status leaves them as they were and a product
// never reads an element it has already written.
#include <cmath>

#include "numlib/quaternion/quaternion.h"

namespace {

struct Operand {
    QuaternionView v;
    bool quaternion;

    // Element k (or the only one), as four components.
    void get(int64_t k, double out[4]) const {
        if (v.n == 1) k = 0;
        out[0] = v.w[k];
        out[1] = v.x ? v.x[k] : 0;
        out[2] = v.y ? v.y[k] : 0;
        out[3] = v.z ? v.z[k] : 0;
    }
};

enum class Kind { Sum, Difference, Product, Power, Compare };

// Reads the operands at depth `base + 1` (left) and `base` (right) and
// checks their sizes; 47 for an operand that is neither kind, or for two
// doubles (the methods are reached only through a quaternion).
int read_operands(EngineContext* ctx, int base, Operand* a, Operand* b) {
    if (quaternion_operand(ctx, base + 1, &a->v, &a->quaternion) != 0) return ST_WRONG_ARG_TYPE;
    if (quaternion_operand(ctx, base, &b->v, &b->quaternion) != 0) return ST_WRONG_ARG_TYPE;
    if (!a->quaternion && !b->quaternion) return ST_WRONG_ARG_TYPE;
    if (a->v.n == 1 || b->v.n == 1) return 0;
    if (a->v.ndims != b->v.ndims || a->v.n != b->v.n) return ST_INCOMPATIBLE_SIZE;
    for (int k = 0; k < a->v.ndims; ++k)
        if (a->v.dims[k] != b->v.dims[k]) return ST_INCOMPATIBLE_SIZE;
    return 0;
}

// The operand whose shape the result takes: the non-scalar one.
const QuaternionView& result_shape(const Operand& a, const Operand& b) {
    return a.v.n != 1 || b.v.n == 1 ? a.v : b.v;
}

void inverse(double q[4], bool is_quaternion) {
    // A real double d becomes 1/d, so that a zero divisor gives infinities.
    if (!is_quaternion && q[1] == 0) {
        q[0] = 1 / q[0];
        return;
    }
    quaternion_inverse_scalar(q[0], q[1], q[2], q[3], q);
}

// The element-wise result of one element pair.
void combine(Kind kind, uintptr_t selector, const Operand& a, const Operand& b, int64_t k,
             double r[4]) {
    double p[4], q[4];
    a.get(k, p);
    b.get(k, q);
    switch (kind) {
    case Kind::Sum:
    case Kind::Difference: {
        const double s = kind == Kind::Sum ? 1 : -1;
        for (int c = 0; c < 4; ++c)
            r[c] = p[c] + s * q[c];
        return;
    }
    case Kind::Product:
        if (selector == 'r' || selector == 'R') inverse(q, b.quaternion);
        if (selector == 'l' || selector == 'L') inverse(p, a.quaternion);
        quaternion_product(p, q, r);
        return;
    case Kind::Power:
        quaternion_power_scalar(p, q, r);
        return;
    case Kind::Compare:
        return;
    }
}

int binary(EngineContext* ctx, Kind kind, uintptr_t selector) {
    Operand a, b;
    if (int st = read_operands(ctx, 0, &a, &b)) return st;
    const bool many_a = a.v.n != 1, many_b = b.v.n != 1;
    switch (selector) {
    case 'T':
        if (many_a && many_b) return ST_INCOMPATIBLE_SIZE;
        break;
    case 'R':
        if (many_b) return ST_INCOMPATIBLE_SIZE;
        break;
    case 'L':
        if (many_a) return ST_INCOMPATIBLE_SIZE;
        break;
    case 'm':
        if (many_a || many_b) return ST_INCOMPATIBLE_SIZE;
        break;
    default:
        break;
    }
    const QuaternionView& shape = result_shape(a, b);
    const int64_t n = shape.n;
    if (kind == Kind::Compare) {
        uint8_t* out;
        if (int st = push_logical_array(ctx, shape.ndims, shape.dims, &out)) return st;
        read_operands(ctx, 1, &a, &b);
        for (int64_t k = 0; k < n; ++k) {
            double p[4], q[4];
            a.get(k, p);
            b.get(k, q);
            const bool equal = p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3];
            out[k] = equal == (selector == 'e');
        }
        return stack_drop_below(ctx, 1, 2);
    }
    QuaternionView r;
    if (int st = quaternion_alloc(ctx, shape.ndims, shape.dims, &r)) return st;
    read_operands(ctx, 1, &a, &b);
    for (int64_t k = 0; k < n; ++k) {
        double e[4];
        combine(kind, selector, a, b, k, e);
        r.w[k] = e[0];
        r.x[k] = e[1];
        r.y[k] = e[2];
        r.z[k] = e[3];
    }
    return stack_drop_below(ctx, 1, 2);
}

} // namespace

void quaternion_product(const double a[4], const double b[4], double out[4]) {
    const double w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    const double x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    const double y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    const double z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void quaternion_power_scalar(const double base[4], const double exponent[4], double out[4]) {
    double l[4], p[4];
    quaternion_log_scalar(base[0], base[1], base[2], base[3], l);
    quaternion_product(exponent, l, p);
    quaternion_exp_scalar(p[0], p[1], p[2], p[3], out);
}

int builtin_quaternion_plus(EngineContext* ctx, int, int, uintptr_t) {
    return binary(ctx, Kind::Sum, 0);
}

int builtin_quaternion_minus(EngineContext* ctx, int, int, uintptr_t) {
    return binary(ctx, Kind::Difference, 0);
}

int builtin_quaternion_products(EngineContext* ctx, int, int, uintptr_t selector) {
    switch (selector) {
    case 't':
    case 'T':
    case 'r':
    case 'R':
    case 'l':
    case 'L':
        return binary(ctx, Kind::Product, selector);
    default:
        return ST_ILLEGAL;
    }
}

int builtin_quaternion_powers(EngineContext* ctx, int, int, uintptr_t selector) {
    if (selector != 'p' && selector != 'm') return ST_ILLEGAL;
    return binary(ctx, Kind::Power, selector);
}

int builtin_quaternion_compare(EngineContext* ctx, int, int, uintptr_t selector) {
    if (selector != 'e' && selector != 'n') return ST_ILLEGAL;
    return binary(ctx, Kind::Compare, selector);
}
