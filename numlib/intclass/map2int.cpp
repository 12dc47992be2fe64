// map2int: doubles mapped linearly onto the whole range of an integer class,
// in extended precision so that 64-bit results are exact.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "numlib/intclass/intclass.h"

static_assert(LDBL_MANT_DIG >= 64, "64-bit results need a 64-bit mantissa");
static_assert(std::endian::native == std::endian::little);

namespace {

// floor((x - lo) * s) clamped to 0 .. 2^bits - 1. A NaN (x NaN, or 0 * Inf
// when hi = lo) counts as below the range.
uint64_t map_unsigned(double x, long double lo, long double s, int bits) {
    const long double w = floorl((x - lo) * s);
    const long double top = ldexpl(1.0L, bits) - 1.0L;
    if (!(w > 0)) return 0;
    if (w >= top) return bits == 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
    return uint64_t(w);
}

// Elements are little-endian: the low bytes of v are the element.
void store(void* data, int64_t k, int size, uint64_t v) {
    std::memcpy(static_cast<uint8_t*>(data) + k * size, &v, size_t(size));
}

} // namespace

int builtin_map2int(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin == 2) return ST_TOO_FEW_INPUTS;
    if (int st = args_check(ctx, nargin, "a[rrS")) return st;
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double *x, *xi;
    if (int st = arg_get_ndarray(ctx, nargin - 1, &ndims, dims, &count, &x, &xi)) return st;
    if (xi) return ST_WRONG_ARG_TYPE;
    double lo = 0, hi = 1;
    if (nargin >= 3) {
        arg_get_real_scalar(ctx, nargin - 2, &lo);
        arg_get_real_scalar(ctx, nargin - 3, &hi);
    }
    int size = 1;
    bool is_unsigned = true;
    if (nargin == 4) {
        if (int st = intclass::arg_int_class(ctx, 0, &size, &is_unsigned)) return st;
    }
    void* data = nullptr;
    if (int st = push_int_array(ctx, ndims, dims, size, is_unsigned, &data)) return st;
    arg_get_ndarray(ctx, nargin, &ndims, dims, &count, &x, &xi);
    const int bits = 8 * size;
    const long double s = ldexpl(1.0L, bits) / ((long double)hi - lo);
    // A signed class is the unsigned value shifted down by 2^(bits - 1):
    // the top bit flipped.
    const uint64_t flip = is_unsigned ? 0 : uint64_t(1) << (bits - 1);
    for (int64_t k = 0; k < count; ++k)
        store(data, k, size, map_unsigned(x[k], lo, s, bits) ^ flip);
    return stack_drop_below(ctx, 1, nargin);
}
