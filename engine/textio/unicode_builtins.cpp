// unicodeclass, lower, upper and the UTF-8 and UTF-32 conversions of
// character arrays. The conversions count their output first and push it
// at its exact size; outputs are rows in storage order, 0-by-0 when empty.
#include "engine/builtin.h"
#include "engine/core/numeric.h"
#include "engine/core/utf8.h"
#include "engine/textio/unicode.h"

namespace {

bool is_high(uint32_t u) {
    return u >= 0xd800 && u <= 0xdbff;
}
bool is_low(uint32_t u) {
    return u >= 0xdc00 && u <= 0xdfff;
}

// The code point of the character at units[i] and the units it takes: a
// pair is one; a high surrogate without its low one is itself for UTF-8
// (three bytes) and U+FFFD for UTF-32.
uint32_t char_at(const uint16_t* units, int64_t i, int64_t n, bool utf32, int* used) {
    *used = 1;
    const uint32_t u = units[i];
    if (!is_high(u)) return u;
    if (i + 1 < n && is_low(units[i + 1])) {
        *used = 2;
        return combine_surrogates(units + i);
    }
    return utf32 ? 0xfffd : u;
}

// Units of a UTF-32 value: 0 for surrogates, the noncharacters ending in
// FFFE or FFFF beyond the first plane, and values beyond U+10FFFF.
int units_of_code_point(uint32_t c, uint16_t* out) {
    if (c > 0x10ffff) return 0;
    if (c < 0x10000) {
        if ((c & 0xf800) == 0xd800) return 0;
        out[0] = uint16_t(c);
        return 1;
    }
    if ((c & 0xfffe) == 0xfffe) return 0;
    out[0] = uint16_t(0xd800 + ((c - 0x10000) >> 10));
    out[1] = uint16_t(0xdc00 + (c & 0x3ff));
    return 2;
}

int push_row_dims(int64_t n, int32_t* dims) {
    if (n > INT32_MAX) return ST_TOO_LARGE;
    dims[0] = n > 0 ? 1 : 0;
    dims[1] = int32_t(n);
    return 0;
}

} // namespace

int builtin_unicodeclass(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 1, "s")) return st;
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    uint16_t unit;
    std::memcpy(&unit, v.data, 2);
    if (int st = push_string_bytes(ctx, 2, unicode_category_name(unicode_category(unit))))
        return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_case_map(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1 || (selector != 'l' && selector != 'u')) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 1, "S")) return st;
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    for (int64_t k = 0; k < v.count; ++k) {
        uint16_t u;
        std::memcpy(&u, v.data + 2 * k, 2);
        u = unicode_case_map(u, selector == 'u');
        std::memcpy(v.data + 2 * k, &u, 2);
    }
    return 0;
}

int builtin_utf_encode(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1 || (selector != '8' && selector != '4')) return ST_BAD_ARGUMENT;
    const bool utf32 = selector == '4';
    ArrayView v;
    if (!value_is_char(ctx, 0) || !array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    const auto* units = reinterpret_cast<const uint16_t*>(v.data);
    int64_t n = 0;
    for (int64_t i = 0; i < v.count;) {
        int used;
        const uint32_t c = char_at(units, i, v.count, utf32, &used);
        n += utf32 ? 1 : utf8_encode_code_point(c, nullptr);
        i += used;
    }
    int32_t dims[2];
    if (int st = push_row_dims(n, dims)) return st;
    void* data;
    if (int st = push_int_array(ctx, 2, dims, utf32 ? 4 : 1, true, &data)) return st;
    array_view(ctx, 1, &v); // the input, read again below the new row
    units = reinterpret_cast<const uint16_t*>(v.data);
    auto* out = static_cast<uint8_t*>(data);
    for (int64_t i = 0, k = 0; i < v.count;) {
        int used;
        const uint32_t c = char_at(units, i, v.count, utf32, &used);
        if (utf32)
            std::memcpy(out + 4 * k++, &c, 4);
        else
            k += utf8_encode_code_point(c, out + k);
        i += used;
    }
    return stack_drop_below(ctx, 1, 1);
}

int builtin_utf_decode(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1 || (selector != '8' && selector != '4')) return ST_BAD_ARGUMENT;
    const bool utf32 = selector == '4';
    ArrayView v;
    if (!array_view(ctx, 0, &v) || v.kind == 0 || value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    const bool ok = utf32 ? v.code == ELEM_INT32 || v.code == ELEM_UINT32
                          : v.code == ELEM_INT8 || v.code == ELEM_UINT8;
    if (!ok) return ST_WRONG_ARG_TYPE;
    if (v.count > INT32_MAX) return ST_TOO_LARGE;
    const int count = int(v.count);
    // One pass counts and the other writes, each through the same decoder.
    auto decode = [&](const uint8_t* in, uint16_t* out) {
        int64_t n = 0;
        uint16_t pair[2];
        for (int p = 0; p < count;) {
            int k;
            if (utf32) {
                uint32_t c;
                std::memcpy(&c, in + 4 * int64_t(p), 4);
                k = units_of_code_point(c, pair);
                ++p;
            } else {
                k = utf8_to_utf16(in, &p, count, pair);
            }
            if (out)
                for (int j = 0; j < k; ++j)
                    out[n + j] = pair[j];
            n += k;
        }
        return n;
    };
    const int64_t n = decode(v.data, nullptr);
    int32_t dims[2];
    if (int st = push_row_dims(n, dims)) return st;
    uint16_t* out;
    if (int st = push_char_array(ctx, 2, dims, &out)) return st;
    array_view(ctx, 1, &v);
    decode(v.data, out);
    return stack_drop_below(ctx, 1, 1);
}
