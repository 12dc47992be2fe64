// The entries of the matrix operators *, /, \ and ^, and their cases where
// a scalar makes them element-wise or scalar arithmetic. Two plain double
// scalars are computed directly; one scalar operand hands the work to
// core_elementwise_binary; the other cases of plain matrices go to the
// products, solutions and powers of the other matops files.
//
// Operands that are not both plain double matrices (N-d, single, integer,
// character, logical) take the element-wise route only where a scalar
// allows it; an unreadable operand or two non-scalar shapes that differ give
// 47, so that the interpreter can convert to double and try again.
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/matops.h"

namespace {

enum MatrixOp { MAT_TIMES, MAT_RDIVIDE, MAT_LDIVIDE, MAT_POWER };

struct Scalar {
    double re, im;
    bool complex;
};

// A plain double scalar: one unit, or two when complex.
bool plain_scalar(EngineContext* ctx, int position, Scalar* s) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!desc_is_plain(d)) return false;
    s->complex = (d->flags & VALUE_COMPLEX) != 0;
    if (d->kind != 1 || d->size != (s->complex ? 2 : 1)) return false;
    const auto* p = reinterpret_cast<const double*>(value_payload(ctx, position));
    s->re = p[0];
    s->im = s->complex ? p[1] : 0.0;
    return true;
}

// Replaces the two operands by a scalar: complex when asked, even with a zero
// imaginary part. The room the operands free is always enough.
int replace_operands(EngineContext* ctx, double re, double im, bool complex) {
    pop_top(ctx);
    pop_top(ctx);
    if (!complex) return push_real(ctx, re);
    double *r, *i;
    if (int st = push_matrix(ctx, 1, 1, &r, &i)) return st;
    *r = re;
    *i = im;
    return 0;
}

// a * b and a / b of scalars; a real operand scales the other's parts.
void scalar_times(const Scalar& a, const Scalar& b, double* re, double* im) {
    if (!b.complex) {
        *re = a.re * b.re;
        *im = a.im * b.re;
    } else if (!a.complex) {
        *re = a.re * b.re;
        *im = a.re * b.im;
    } else {
        *re = a.re * b.re - a.im * b.im;
        *im = a.re * b.im + a.im * b.re;
    }
}

void scalar_divide(const Scalar& a, const Scalar& b, double* re, double* im) {
    if (!b.complex) {
        *re = a.re / b.re;
        *im = a.im / b.re;
    } else {
        complex_divide(a.re, a.im, b.re, b.im, re, im);
    }
}

// a ^ b of scalars. Two real ones follow the element-wise rule (a real
// result in place of a); a complex operand gives the complex power, real
// when its imaginary part is zero.
int scalar_power(EngineContext* ctx, const Scalar& a, const Scalar& b) {
    if (!a.complex && !b.complex) return core_elementwise_binary(ctx, ARITH_POWER);
    double re, im;
    complex_power(a.re, a.im, b.re, b.im, &re, &im);
    return replace_operands(ctx, re, im, im != 0);
}

int scalars(EngineContext* ctx, MatrixOp op, const Scalar& a, const Scalar& b) {
    double re, im;
    const bool complex = a.complex || b.complex;
    switch (op) {
    case MAT_TIMES:
        scalar_times(a, b, &re, &im);
        break;
    case MAT_RDIVIDE:
        scalar_divide(a, b, &re, &im);
        break;
    case MAT_LDIVIDE:
        scalar_divide(b, a, &re, &im);
        break;
    case MAT_POWER:
        return scalar_power(ctx, a, b);
    }
    return replace_operands(ctx, re, im, complex);
}

// The element-wise form of an operator where a scalar operand allows it
// (either for *, b for /, a for \, both for ^); 0 where none does.
int scalar_route(MatrixOp op, bool a_scalar, bool b_scalar) {
    switch (op) {
    case MAT_TIMES:
        return a_scalar || b_scalar ? ARITH_TIMES : 0;
    case MAT_RDIVIDE:
        return b_scalar ? ARITH_RDIVIDE : 0;
    case MAT_LDIVIDE:
        return a_scalar ? ARITH_LDIVIDE : 0;
    case MAT_POWER:
        return a_scalar && b_scalar ? ARITH_POWER : 0;
    }
    return 0;
}

// Operands that are not both plain: element-wise where a scalar allows it.
int non_plain(EngineContext* ctx, MatrixOp op) {
    double* re[2];
    float* sre[2];
    void* idata[2];
    uint8_t non_scalar[2];
    if (args_binary_operands(ctx, 2, nullptr, nullptr, nullptr, re, nullptr, sre, nullptr, idata,
                             nullptr, nullptr, non_scalar)) {
        return ST_WRONG_ARG_TYPE;
    }
    const int sel = scalar_route(op, !non_scalar[1], !non_scalar[0]);
    return sel ? core_elementwise_binary(ctx, sel) : ST_BAD_SIZE;
}

int matrix_operator(EngineContext* ctx, MatrixOp op) {
    if (!desc_is_plain(value_desc(ctx, 1)) || !desc_is_plain(value_desc(ctx, 0)))
        return non_plain(ctx, op);
    Scalar a, b;
    const bool a_scalar = plain_scalar(ctx, 1, &a), b_scalar = plain_scalar(ctx, 0, &b);
    if (a_scalar && b_scalar) return scalars(ctx, op, a, b);
    if (const int sel = scalar_route(op, a_scalar, b_scalar))
        return core_elementwise_binary(ctx, sel);
    switch (op) {
    case MAT_TIMES:
        return mtimes_matrices(ctx);
    case MAT_RDIVIDE:
        return mrdivide_matrices(ctx);
    case MAT_LDIVIDE:
        return mldivide_matrices(ctx);
    case MAT_POWER:
        return mpower_matrices(ctx);
    }
    return ST_BAD_ARGUMENT;
}

} // namespace

int core_mtimes(EngineContext* ctx) {
    return matrix_operator(ctx, MAT_TIMES);
}

int core_mrdivide(EngineContext* ctx) {
    return matrix_operator(ctx, MAT_RDIVIDE);
}

int core_mldivide(EngineContext* ctx) {
    return matrix_operator(ctx, MAT_LDIVIDE);
}

int core_mpower(EngineContext* ctx) {
    return matrix_operator(ctx, MAT_POWER);
}
