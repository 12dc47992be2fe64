// Shared steps of the resumable builtins: results, counters, posts, finish.
#include "engine/corefun/resume.h"

#include <cstring>

#include "engine/core/indexing/subscripts.h"

// A single result that is a VALUE_NONE is popped and counted as no output.
void resume_take_results(EngineContext* ctx, int* k) {
    if (*k == 1 && desc_class(value_desc(ctx, 0)) == VALUE_NONE) {
        pop_top(ctx);
        *k = 0;
    }
}

// The counter is kept as a double in a value's payload and truncated to an integer when read.
// memcpy avoids depending on the payload's alignment.
int64_t resume_get_count(EngineContext* ctx, int depth) {
    double x;
    std::memcpy(&x, value_payload(ctx, depth), 8);
    return int64_t(x);
}

void resume_set_count(EngineContext* ctx, int depth, int64_t n) {
    const double x = double(n);
    std::memcpy(value_payload(ctx, depth), &x, 8);
}

// On failure, every value pushed since desc_mark is dropped. The count dropped is the descriptor
// distance divided by 3. On success, nothing is touched.
int resume_unwind(EngineContext* ctx, int32_t desc_mark, int st) {
    if (st && ctx->desc_top > desc_mark) stack_drop_below(ctx, 0, (ctx->desc_top - desc_mark) / 3);
    return st;
}

// The size of a complex double array of n elements at the maximum rank bounds each output. For
// each output, the payload units plus 2 are multiplied by 8, and 4096 bytes of margin are added.
int resume_reserve_outputs(EngineContext* ctx, int outputs, int64_t n) {
    constexpr int64_t kMarginBytes = 4096; // the state values and a call's inputs
    const int64_t need =
        outputs * 8 * (array_payload_units(kMaxDims, ELEM_DOUBLE_COMPLEX, n) + 2) + kMarginBytes;
    int64_t bytes;
    void* start;
    if (int st = data_free_space(ctx, &bytes, &start)) return st;
    return bytes < need ? ST_DATA_OVERFLOW : 0;
}

int resume_container_count(EngineContext* ctx, int position, int64_t* n) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Free lists and objects are refused. A struct counts as one element.
    if (desc_class(d) != VALUE_CONTAINER || d->kind == CONTAINER_FREE_LIST ||
        value_is_object(ctx, position))
        return ST_WRONG_TYPE;
    if (d->kind == CONTAINER_STRUCT) {
        *n = 1;
        return 0;
    }
    int nd;
    int32_t dims[kMaxDims];
    return arg_get_dims(ctx, position, &nd, dims, n);
}

// Values that are not arrays, and real arrays, are left unchanged with status 0. The first nonzero
// imaginary part stops the scan.
int resume_drop_zero_imag(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v) || !elem_is_complex(v.code)) return 0;
    const uint8_t* im = array_imag(v);
    for (int64_t j = 0; j < v.count; ++j) {
        // -0 counts as 0: compared as numbers, not bits.
        if (v.code == ELEM_DOUBLE_COMPLEX) {
            double x;
            std::memcpy(&x, im + 8 * j, 8);
            if (x != 0) return 0;
        } else {
            float x;
            std::memcpy(&x, im + 4 * j, 4);
            if (x != 0) return 0;
        }
    }
    return top_make_real(ctx);
}

bool resume_result_fits(const ArrayView& out, const ArrayView& r) {
    // Floating codes that differ only in their lowest bit match, so a real and a complex result of
    // the same precision both fit.
    if (elem_is_float(out.code)) return (out.code | 1u) == (r.code | 1u);
    return out.kind == r.kind && out.code == r.code;
}

// A real result stored into complex output gets a zero imaginary part.
void resume_store_result(const ArrayView& out, int64_t i, const ArrayView& r) {
    const int size = elem_bytes(out.code);
    std::memcpy(out.data + i * size, r.data, size_t(size));
    if (!elem_is_complex(out.code)) return;
    uint8_t* im = array_imag(out) + i * size;
    if (elem_is_complex(r.code))
        std::memcpy(im, array_imag(r), size_t(size));
    else
        std::memset(im, 0, size_t(size));
}

int resume_shape(EngineContext* ctx, int position, int* nd, int32_t* dims, int64_t* count) {
    if (int st = arg_get_dims(ctx, position, nd, dims, count)) return st;
    // A value reporting fewer than two dimensions reads as 1-by-count, or 0-by-0 when empty.
    if (*nd < 2) {
        dims[0] = *count == 0 ? 0 : 1;
        dims[1] = int32_t(*count);
        *nd = 2;
    }
    return 0;
}

int resume_push_output(EngineContext* ctx, const ArrayView& r, int nd, const int32_t* dims) {
    // A floating result has its lowest bit set, so the output uses the same code that
    // resume_result_fits matches against.
    const uint32_t code = elem_is_float(r.code) ? (r.code | 1u) : r.code;
    uint8_t* data;
    return push_array_like(ctx, r.kind, code, nd, dims, &data);
}
