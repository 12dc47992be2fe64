// The bytes of data arguments: text narrowed without loss, integer arrays
// whole.
#include "engine/textio/byte_args.h"

#include "engine/core/numeric.h"

// Every unit is checked before anything is pushed, so a character above 0xFF returns with the
// stack unchanged. Each accepted unit becomes one byte in a fresh row. An integer array instead
// lends its own storage, and n counts bytes rather than elements: for example, 3 elements of 4
// bytes give 12.
int arg_get_data_bytes(EngineContext* ctx, int position, const uint8_t** bytes, int64_t* n,
                       bool* pushed) {
    *pushed = false;
    if (value_is_char(ctx, position)) {
        uint16_t* units;
        int32_t count;
        if (int st = arg_get_string16(ctx, position, &units, &count)) return st;
        for (int32_t i = 0; i < count; ++i)
            if (units[i] > 0xff) return ST_BAD_ARGUMENT;
        const int32_t dims[2] = {1, count};
        void* data;
        if (int st = push_int_array(ctx, 2, dims, 1, true, &data)) return st;
        auto* out = static_cast<uint8_t*>(data);
        for (int32_t i = 0; i < count; ++i)
            out[i] = uint8_t(units[i]);
        *bytes = out;
        *n = count;
        *pushed = true;
        return 0;
    }
    ArrayView v;
    if (!array_view(ctx, position, &v) || !elem_is_int(v.code)) return ST_WRONG_ARG_TYPE;
    *bytes = v.data;
    *n = v.count * elem_bytes(v.code);
    return 0;
}
