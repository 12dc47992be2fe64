// Until the value getters exist: truth of plain double matrices and 2-D
// logical arrays, and the text of 2-D character arrays. Replaced by
// engine/core/numeric.cpp and engine/core/strings.cpp.
#include <cstring>

#include "engine/core/values_standin.h"

namespace {

// The elements of a 2-D typed array at a position: their number and first
// byte; false for any other value.
bool array_2d(EngineContext* ctx, int position, int32_t kind, int64_t* count, const uint8_t** at) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    if ((d->flags & kClassBits) != VALUE_TYPED || d->kind != kind || d->size < 2) return false;
    const auto* h = reinterpret_cast<const uint32_t*>(value_payload(ctx, position));
    if (h[1] != 2) return false;
    *count = int64_t(h[2]) * h[3];
    *at = reinterpret_cast<const uint8_t*>(h + 4);
    return true;
}

} // namespace

int arg_get_truth(EngineContext* ctx, int position, bool* b) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    int64_t count;
    const uint8_t* at;
    if ((d->flags & kClassBits) == 0) {
        const auto* x = reinterpret_cast<const double*>(value_payload(ctx, position));
        *b = d->size > 0;
        for (int32_t i = 0; i < d->size; ++i)
            *b = *b && x[i] != 0;
        return 0;
    }
    if (!array_2d(ctx, position, BLOCK_LOGICAL_ARRAY, &count, &at)) return 45;
    *b = count > 0;
    for (int64_t i = 0; i < count; ++i)
        *b = *b && at[i] != 0;
    return 0;
}

int arg_get_string8_copy(EngineContext* ctx, int position, char* buffer, int32_t capacity,
                         int32_t* n) {
    int64_t count;
    const uint8_t* at;
    if (!array_2d(ctx, position, BLOCK_CHAR_ARRAY, &count, &at)) return ST_WRONG_TYPE;
    if (count > (n ? capacity : int64_t(capacity) - 1)) return ST_TOO_LARGE;
    for (int64_t i = 0; i < count; ++i) {
        uint16_t u;
        std::memcpy(&u, at + 2 * i, 2);
        buffer[i] = char(u & 0xff);
    }
    if (n)
        *n = int32_t(count);
    else
        buffer[count] = 0;
    return 0;
}
