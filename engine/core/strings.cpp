// Character arrays from and to text. Text is written straight into the data
// stack: a string buffer is a 1-by-n character array that is popped and
// pushed again over the same place, so whatever was written into it becomes
// the new value's elements without a copy. Every array pushed here has a
// two-dimensional header, so the elements of a buffer and of the value that
// replaces it start at the same address.
#include "engine/core/strings.h"

#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/utf8.h"

namespace {

constexpr int64_t kMaxUnits = 0x0fffffff;

int32_t text_length(const char* text, int32_t n) {
    return n < 0 ? int32_t(std::strlen(text)) : n;
}

// The units of the character array on top, and their number.
int top_buffer(EngineContext* ctx, uint16_t** units, int64_t* count) {
    ArrayView v;
    if (!value_is_char(ctx, 0) || !array_view(ctx, 0, &v)) return ST_WRONG_TYPE;
    *units = reinterpret_cast<uint16_t*>(v.data);
    *count = v.count;
    return 0;
}

// Pops the buffer on top and pushes over it a 1-by-n row of its first n units.
int refinish(EngineContext* ctx, int32_t n, uint16_t** units) {
    uint16_t* old;
    int64_t count;
    if (int st = top_buffer(ctx, &old, &count)) return st;
    if (n > count) return ST_TOO_LARGE;
    pop_top(ctx);
    return push_string(ctx, n, units);
}

// Pops the buffer on top, labels its first n bytes as a uint8 row and pushes
// the largest string buffer above it for decoding.
int label_and_buffer(EngineContext* ctx, int32_t n, uint8_t** bytes, uint16_t** out,
                     int32_t* room) {
    uint16_t* units;
    int64_t count;
    if (int st = top_buffer(ctx, &units, &count)) return st;
    if (n > 2 * count) return ST_TOO_LARGE;
    pop_top(ctx);
    int32_t dims[2] = {1, n};
    void* label;
    if (int st = push_int_array(ctx, 2, dims, 1, true, &label)) return st;
    *bytes = static_cast<uint8_t*>(label);
    *room = -1;
    return push_string_buffer(ctx, room, out);
}

// Turns the decoding buffer on top into the d units decoded and removes the
// byte label under it; on failure only the label stays.
int finish_decoded(EngineContext* ctx, int st, int32_t d) {
    if (st) {
        pop_top(ctx);
        return st;
    }
    if (int s = refinish(ctx, d, nullptr)) return s;
    return stack_drop_below(ctx, 1, 1);
}

int push_buffer(EngineContext* ctx, int32_t* n, uint16_t** data, bool in_bytes) {
    int64_t want = *n;
    int64_t free_units = int64_t(ctx->data_cap) - ctx->data_top;
    bool largest = want < 0;
    if (want == -1)
        want = 4 * free_units - 24;
    else if (want == -2)
        want = 2 * free_units;
    else if (want < 0)
        return ST_BAD_ARGUMENT;
    if (largest) {
        if (want < 1) return ST_DATA_OVERFLOW;
        if (want > kMaxUnits) want = kMaxUnits;
    }
    if (int st = push_string(ctx, int32_t(want), data)) return st;
    *n = int32_t(largest && in_bytes ? 2 * want : want);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Pushing strings.

int push_string_bytes(EngineContext* ctx, int32_t n, const char* text) {
    n = text_length(text, n);
    uint16_t* units;
    if (int st = push_string(ctx, n, &units)) return st;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < n; ++i)
        units[i] = bytes[i];
    return 0;
}

int push_string16(EngineContext* ctx, int32_t n, const uint16_t* units) {
    if (n < 0)
        for (n = 0; units[n] != 0; ++n) {
        }
    uint16_t* data;
    if (int st = push_string(ctx, n, &data)) return st;
    if (n > 0) std::memmove(data, units, size_t(n) * 2);
    return 0;
}

namespace {

int push_through_buffer(EngineContext* ctx, int32_t n, const char* text,
                        int (*finish)(EngineContext*, int32_t)) {
    n = text_length(text, n);
    int32_t units = n;
    uint16_t* data;
    if (int st = push_string_buffer(ctx, &units, &data)) return st;
    if (n > 0) std::memmove(data, text, size_t(n));
    return finish(ctx, n);
}

} // namespace

int push_string_utf8(EngineContext* ctx, int32_t n, const char* text) {
    return push_through_buffer(ctx, n, text, top_utf8_to_string);
}

int push_string_charset(EngineContext* ctx, int32_t n, const char* text) {
    return push_through_buffer(ctx, n, text, top_bytes_to_string);
}

// ---------------------------------------------------------------------------
// String buffers.

int push_string_buffer(EngineContext* ctx, int32_t* n, uint16_t** data) {
    return push_buffer(ctx, n, data, false);
}

int push_byte_buffer(EngineContext* ctx, int32_t* n, uint8_t** data) {
    uint16_t* units;
    if (int st = push_buffer(ctx, n, &units, true)) return st;
    if (data) *data = reinterpret_cast<uint8_t*>(units);
    return 0;
}

int top_finish_string16(EngineContext* ctx, int32_t n) {
    return refinish(ctx, n, nullptr);
}

int top_finish_string8(EngineContext* ctx, int32_t n) {
    uint16_t* units;
    if (int st = refinish(ctx, n, &units)) return st;
    // Widened from the last byte to the first: unit i lies at or above byte i.
    const auto* bytes = reinterpret_cast<const uint8_t*>(units);
    for (int32_t i = n - 1; i >= 0; --i)
        units[i] = bytes[i];
    return 0;
}

namespace {

// The n bytes in the buffer on top decoded into a string: by the converter,
// or without one each byte widened to a unit. The decoding buffer must keep
// room for a surrogate pair before every call.
int decode_top(EngineContext* ctx, int32_t n, CharsetDecodeFn decode) {
    if (n < 0) n = 0;
    uint8_t* bytes;
    uint16_t* out;
    int32_t room;
    if (int st = label_and_buffer(ctx, n, &bytes, &out, &room)) return st;
    int p = 0;
    int32_t d = 0;
    int st = 0;
    if (decode == nullptr) {
        if (n > room) st = ST_DATA_OVERFLOW;
        for (; st == 0 && d < n; ++d)
            out[d] = bytes[d];
    }
    while (decode != nullptr && p < n && st == 0) {
        if (room - d < 2) {
            st = ST_DATA_OVERFLOW;
        } else {
            int before = p;
            d += decode(bytes, &p, n, out + d);
            if (p <= before) p = before + 1; // a converter that stalls skips the byte
        }
    }
    return finish_decoded(ctx, st, d);
}

} // namespace

int top_utf8_to_string(EngineContext* ctx, int32_t n) {
    return decode_top(ctx, n, utf8_to_utf16);
}

int top_bytes_to_string(EngineContext* ctx, int32_t n) {
    return decode_top(ctx, n, ctx->charset_decode_fn);
}

// ---------------------------------------------------------------------------
// Reading character arrays.

int arg_get_string16(EngineContext* ctx, int position, uint16_t** units, int32_t* n) {
    if (!value_is_char(ctx, position)) return ST_WRONG_TYPE;
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    if (n != nullptr) {
        *units = reinterpret_cast<uint16_t*>(v.data);
        *n = int32_t(v.count);
        return 0;
    }
    // Terminating: the array becomes a 1-by-(count + 1) row in place. A header
    // of more than two dimensions is longer than the row's, so the units move
    // down to follow the new header.
    roll_to_top(ctx, position);
    array_view(ctx, 0, &v);
    int32_t len = int32_t(v.count) + 1;
    int64_t units_needed = 2 + (int64_t(len) * 2 + 7) / 8;
    int st = top_resize(ctx, units_needed > value_desc(ctx, 0)->size ? units_needed
                                                                     : value_desc(ctx, 0)->size);
    if (st == 0) {
        uint64_t* p = value_payload(ctx, 0);
        int32_t dims[2] = {1, len};
        std::memmove(p + 2, v.data, size_t(v.count) * 2);
        auto* row = reinterpret_cast<uint16_t*>(array_write_header(p, ELEM_UINT16, 2, dims));
        row[v.count] = 0;
        uint8_t* end = reinterpret_cast<uint8_t*>(p + units_needed);
        uint8_t* used = reinterpret_cast<uint8_t*>(row + len);
        std::memset(used, 0, size_t(end - used));
        top_resize(ctx, units_needed);
    }
    roll_back_to(ctx, position);
    if (st) return st;
    *units = reinterpret_cast<uint16_t*>(value_payload(ctx, position) + 2);
    return 0;
}

int arg_get_string8(EngineContext* ctx, int position, char** text, int32_t* n) {
    static char empty[1] = {0};
    uint16_t* units;
    int32_t count;
    if (int st = arg_get_string16(ctx, position, &units, &count)) return st;
    if (n) *n = count;
    if (count == 0) {
        *text = empty;
        return 0;
    }
    // Byte i lies at or below unit i, which is read before it is overwritten.
    auto* bytes = reinterpret_cast<char*>(units);
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = char(units[i] & 0xff);
    bytes[count] = 0;
    *text = bytes;
    return 0;
}

int arg_get_string8_copy(EngineContext* ctx, int position, char* buffer, int32_t capacity,
                         int32_t* n) {
    uint16_t* units;
    int32_t count;
    if (int st = arg_get_string16(ctx, position, &units, &count)) return st;
    int64_t room = n ? capacity : int64_t(capacity) - 1;
    if (count > room) return ST_TOO_LARGE;
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = char(units[i] & 0xff);
    if (n)
        *n = count;
    else
        buffer[count] = 0;
    return 0;
}

int pop_string8_copy(EngineContext* ctx, char* buffer, int32_t capacity, int32_t* n) {
    int st = arg_get_string8_copy(ctx, 0, buffer, capacity, n);
    if (st == 0) pop_top(ctx);
    return st;
}

bool string16_to_bytes(EngineContext* ctx, int32_t n, const uint16_t* units, bool terminate,
                       uint8_t* dest, int64_t capacity, int64_t* count) {
    CharsetEncodeFn encode = ctx->charset_encode_fn;
    int64_t written = 0;
    if (encode == nullptr) {
        if (n > capacity) return false;
        for (int32_t i = 0; i < n; ++i)
            dest[i] = uint8_t(units[i]);
        written = n > 0 ? n : 0;
    } else {
        int size = capacity > INT32_MAX ? INT32_MAX : int(capacity);
        int pos = 0;
        for (int32_t i = 0; i < n;) {
            int used = encode(&pos, dest, units + i, n - i, size);
            if (used <= 0) return false;
            i += used;
        }
        written = pos;
    }
    if (terminate) {
        if (written >= capacity) return false;
        dest[written] = 0;
    }
    if (count) *count = written;
    return true;
}

int arg_get_string_encoded(EngineContext* ctx, int position, bool terminate, uint8_t** bytes,
                           int32_t* n) {
    uint16_t* units;
    int32_t count;
    if (int st = arg_get_string16(ctx, position, &units, &count)) return st;
    // A 1-by-1 uint8 place holder; the text is encoded into its data and the
    // free space above, as far as a row of that length could still be pushed.
    int32_t one[2] = {1, 1};
    void* hold;
    if (int st = push_int_array(ctx, 2, one, 1, true, &hold)) return st;
    int64_t first_unit = static_cast<uint64_t*>(hold) - ctx->data_base;
    int64_t capacity = (int64_t(ctx->data_cap) - 1 - first_unit) * 8;
    int64_t m;
    bool ok =
        string16_to_bytes(ctx, count, units, terminate, static_cast<uint8_t*>(hold), capacity, &m);
    pop_top(ctx);
    if (!ok) return ST_DATA_OVERFLOW;
    int64_t row = m + (terminate ? 1 : 0);
    if (row > kMaxUnits) return ST_TOO_LARGE;
    int32_t dims[2] = {1, int32_t(row)};
    void* data;
    if (int st = push_int_array(ctx, 2, dims, 1, true, &data)) return st;
    // The row takes the argument's place.
    stack_move_top_under(ctx, position + 1);
    stack_drop_below(ctx, position + 1, 1);
    if (bytes) *bytes = reinterpret_cast<uint8_t*>(value_payload(ctx, position) + 2);
    if (n) *n = int32_t(m);
    return 0;
}
