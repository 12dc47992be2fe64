// inthist: counts of the small non-negative integers in an integer, char
// or logical array, each element read as unsigned of its own width.
#include <algorithm>
#include <bit>
#include <cstring>

#include "numlib/intclass/intclass.h"

static_assert(std::endian::native == std::endian::little);

namespace {

// An element as the unsigned integer of its width (elements are
// little-endian: its bytes are the low bytes of the value).
uint64_t element(const void* data, int64_t k, int size) {
    uint64_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + k * size, size_t(size));
    return v;
}

} // namespace

int builtin_inthist(EngineContext* ctx, int, int, uintptr_t) {
    const bool text = value_is_char(ctx, 1), logical = value_is_logical(ctx, 1);
    int ndims, size;
    int32_t dims[kMaxDims];
    int64_t count;
    uint8_t is_unsigned;
    void* data;
    if (!text && !logical &&
        arg_get_int_array(ctx, 1, &ndims, dims, &count, &size, &is_unsigned, &data) != 0)
        return ST_WRONG_TYPE;
    int32_t n = 0;
    if (int st = arg_get_int_scalar(ctx, 0, false, &n)) return st;
    n = std::max(n, 0);
    // Code units and truth values are read as the unsigned integers they
    // hold; the converted argument counts alike when the call runs again.
    if (text || logical) {
        if (int st = convert_to_int_class(ctx, 1, text ? 2 : 1, true, false)) return st;
    }
    double* h = nullptr;
    if (int st = push_matrix(ctx, n > 0 ? 1 : 0, n, &h, nullptr)) return st;
    arg_get_int_array(ctx, 2, &ndims, dims, &count, &size, &is_unsigned, &data);
    std::fill(h, h + n, 0.0);
    for (int64_t k = 0; k < count; ++k) {
        const uint64_t v = element(data, k, size);
        if (v < uint64_t(n)) h[v] += 1;
    }
    return stack_drop_below(ctx, 1, 2);
}
