// Element-wise arithmetic of real doubles whose result takes the place of
// its operands: element k is written at the k-th unit of the lower operand's
// payload, which lies at or before every element still to be read, so one
// forward pass needs neither a push nor a move of the stack.
#include "engine/core/indexing/real_in_place.h"

#include "engine/core/indexing/borrowed.h"

namespace {

struct RealOperand {
    const double* at;
    int32_t rows, cols;
    int64_t count() const { return int64_t(rows) * cols; }
};

bool real_operand(EngineContext* ctx, int position, RealOperand* o) {
    if (value_is_borrowed(ctx, position))
        return borrowed_matrix(ctx, position, &o->at, &o->rows, &o->cols);
    const ValueDescriptor* d = value_desc(ctx, position);
    if ((d->flags & kClassBits) != 0 || d->size < 1 || d->kind < 1 || d->size % d->kind != 0)
        return false;
    o->at = reinterpret_cast<const double*>(value_payload(ctx, position));
    o->rows = d->size / d->kind;
    o->cols = d->kind;
    return true;
}

bool read_operands(EngineContext* ctx, RealOperand* a, RealOperand* b) {
    return ctx->desc_top >= 6 && real_operand(ctx, 1, a) && real_operand(ctx, 0, b);
}

int compute(EngineContext* ctx, kern::RealOp op, const RealOperand& a, const RealOperand& b,
            bool* done) {
    const bool a_one = a.count() == 1, b_one = b.count() == 1;
    if (!a_one && !b_one && (a.rows != b.rows || a.cols != b.cols)) return 0;
    const RealOperand& shape = a_one ? b : a;
    const int64_t n = shape.count();
    *done = true;
    const int64_t units = int64_t(value_desc(ctx, 0)->size) + value_desc(ctx, 1)->size;
    const int64_t start = int64_t(ctx->data_top) - units;
    // Borrowed operands take less room on the stack than the result needs.
    if (start + n >= ctx->data_cap) return data_short_of(ctx, start + n - ctx->data_top);
    kern::real_elementwise(op, a.at, a_one ? 0 : 1, b.at, b_one ? 0 : 1,
                           reinterpret_cast<double*>(ctx->data_base + start), n);
    ctx->desc_top -= 3;
    ValueDescriptor* d = value_desc(ctx, 0);
    *d = ValueDescriptor{0, int32_t(n), shape.cols};
    ctx->data_top = int32_t(start + n);
    return 0;
}

} // namespace

int real_binary_in_place(EngineContext* ctx, kern::RealOp op, bool* done) {
    *done = false;
    RealOperand a, b;
    if (!read_operands(ctx, &a, &b)) return 0;
    return compute(ctx, op, a, b, done);
}

int real_matrix_op_in_place(EngineContext* ctx, bool divide, bool* done) {
    *done = false;
    RealOperand a, b;
    if (!read_operands(ctx, &a, &b)) return 0;
    if (b.count() == 1)
        return compute(ctx, divide ? kern::REAL_RDIVIDE : kern::REAL_TIMES, a, b, done);
    if (a.count() == 1 && !divide) return compute(ctx, kern::REAL_TIMES, a, b, done);
    return 0;
}
