// intmax and intmin: the extremes of an integer class, written byte by byte.
#include <bit>
#include <cstring>

#include "numlib/intclass/intclass.h"

static_assert(std::endian::native == std::endian::little);

int builtin_intlimit(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    int size = 4;
    bool is_unsigned = false;
    if (nargin == 1) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
        int32_t n = 0;
        uint16_t* units = nullptr;
        arg_get_string16(ctx, 0, &units, &n);
        if (n > 0) {
            if (int st = intclass::arg_int_class(ctx, 0, &size, &is_unsigned)) return st;
        }
    }
    const bool max = selector == 'a';
    const int32_t one[2] = {1, 1};
    void* data = nullptr;
    if (int st = push_int_array(ctx, 2, one, size, is_unsigned, &data)) return st;
    auto* bytes = static_cast<uint8_t*>(data);
    std::memset(bytes, max ? 0xFF : 0, size_t(size));
    // Elements are little-endian: the last byte is the most significant.
    if (!is_unsigned) bytes[size - 1] = max ? 0x7F : 0x80;
    return nargin ? stack_drop_below(ctx, 1, nargin) : 0;
}
