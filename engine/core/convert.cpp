// Numeric class conversion of values on the stack, in place: to double or
// single, to an integer class (the language's wrapping cast, or a strict
// mode that refuses values that would change), and to logical.
//
// A converted value keeps its position and its dimensions. Widening happens
// in the value's own payload from the last element to the first, so wider
// results never overwrite unread input; other conversions push the new value
// and put it in the old one's place. A failure changes nothing.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"

namespace {

constexpr double kTwo128 = 340282366920938463463374607431768211456.0;
constexpr double kTwo103 = 10141204801825835211973625643008.0;

// double to float, rounded to nearest; beyond the float range the value
// rounds to the largest float or to infinity, never through an undefined cast.
float round_to_single(double x) {
    if (std::isnan(x) || std::fabs(x) <= double(FLT_MAX)) return float(x);
    float big = std::fabs(x) >= kTwo128 - kTwo103 ? INFINITY : FLT_MAX;
    return x < 0 ? -big : big;
}

template <class T> T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Sets the class bits of a descriptor, keeping the loop bits above them.
void set_class(ValueDescriptor* d, uint32_t cls, int32_t kind) {
    d->flags = (d->flags & ~kClassBits) | cls;
    d->kind = kind;
}

// Rewrites the top value's payload in place. `work` units must be free above
// the present payload's start for the conversion, and the final size must
// keep one unit spare; both are checked before anything is written.
int check_in_place(EngineContext* ctx, int64_t count, int64_t work_units, int64_t final_units) {
    int64_t free_units = int64_t(ctx->data_cap) - ctx->data_top;
    int64_t size = value_desc(ctx, 0)->size;
    if (free_units < count) return ST_DATA_OVERFLOW;
    if (work_units - size > free_units) return ST_DATA_OVERFLOW;
    if (final_units > size && final_units - size + 1 > free_units) return ST_DATA_OVERFLOW;
    return 0;
}

// Finishes a double result in place: two dimensions make a plain matrix
// (the doubles moved down over the header), more keep the ArrayBlock.
void finish_double(EngineContext* ctx, const ArrayView& v, bool complex) {
    ValueDescriptor* d = value_desc(ctx, 0);
    uint64_t* payload = value_payload(ctx, 0);
    int64_t parts = complex ? 2 : 1;
    int64_t units;
    if (v.ndims == 2 || v.count == 0) {
        bool keep_complex = complex && v.count > 0;
        std::memmove(payload, v.data, size_t(v.count * parts) * 8);
        units = v.count * (keep_complex ? 2 : 1);
        set_class(d, keep_complex ? uint32_t(VALUE_COMPLEX) : 0u, v.count == 0 ? 0 : v.dims[1]);
    } else {
        uint32_t code = complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
        reinterpret_cast<uint32_t*>(payload)[0] = code;
        units = array_payload_units(v.ndims, code, v.count);
        set_class(d, VALUE_TYPED, BLOCK_NUMERIC_ARRAY);
    }
    ctx->data_top += int32_t(units - d->size);
    d->size = int32_t(units);
}

// Integer, character or logical array on top to double or single.
int int_to_float(EngineContext* ctx, bool to_single) {
    ArrayView v;
    array_view(ctx, 0, &v);
    int in = elem_bytes(v.code);
    int out = to_single ? 4 : 8;
    int64_t work = v.header_units + (v.count * out + 7) / 8;
    int64_t final_units = to_single || v.ndims > 2 ? work : v.count;
    if (int st = check_in_place(ctx, v.count, work, final_units)) return st;
    if (out >= in) {
        for (int64_t i = v.count - 1; i >= 0; --i) {
            double x = int_elem_double(v.data + i * in, v.code);
            if (to_single)
                store(v.data + 4 * i, round_to_single(x));
            else
                store(v.data + 8 * i, x);
        }
    } else {
        // 64-bit elements to single narrow: the first to the last.
        for (int64_t i = 0; i < v.count; ++i) {
            uint64_t bits = int_elem_bits(v.data + i * in, v.code);
            float f = (v.code & ELEM_UNSIGNED) ? float(bits) : float(int64_t(bits));
            store(v.data + 4 * i, f);
        }
    }
    if (!to_single) {
        finish_double(ctx, v, false);
        return 0;
    }
    // An odd count of singles leaves half a unit of the old elements behind.
    if (v.count % 2) std::memset(v.data + 4 * v.count, 0, 4);
    ValueDescriptor* d = value_desc(ctx, 0);
    reinterpret_cast<uint32_t*>(value_payload(ctx, 0))[0] = ELEM_SINGLE;
    set_class(d, VALUE_TYPED, BLOCK_NUMERIC_ARRAY);
    ctx->data_top += int32_t(final_units - d->size);
    d->size = int32_t(final_units);
    return 0;
}

// Single array on top to double, widened from the end.
int single_to_double(EngineContext* ctx) {
    ArrayView v;
    array_view(ctx, 0, &v);
    bool complex = elem_is_complex(v.code);
    int64_t parts = complex ? 2 : 1;
    int64_t work = v.header_units + v.count * parts;
    int64_t final_units = v.ndims > 2 ? work : v.count * parts;
    if (int st = check_in_place(ctx, v.count, work, final_units)) return st;
    if (complex) {
        const uint8_t* im_in = v.data + 4 * v.count;
        uint8_t* im_out = v.data + 8 * v.count;
        for (int64_t i = v.count - 1; i >= 0; --i)
            store(im_out + 8 * i, double(load<float>(im_in + 4 * i)));
    }
    for (int64_t i = v.count - 1; i >= 0; --i)
        store(v.data + 8 * i, double(load<float>(v.data + 4 * i)));
    finish_double(ctx, v, complex);
    return 0;
}

// Pushes a new value for the source on top, fills it, and removes the source
// under it. push(view) pushes and returns the new data; fill(view, data).
template <class Push, class Fill> int replace_top(EngineContext* ctx, Push push, Fill fill) {
    ArrayView v;
    array_view(ctx, 0, &v);
    uint8_t* data;
    if (int st = push(v, &data)) return st;
    fill(v, data);
    return stack_drop_below(ctx, 1, 1);
}

// Runs op on the value at a position brought to the top, and puts the value
// back whatever the outcome.
template <class Op> int at_top(EngineContext* ctx, int position, Op op) {
    roll_to_top(ctx, position);
    int st = op();
    roll_back_to(ctx, position);
    return st;
}

// Replaces the value at a position by an integer array of its dimensions,
// filled by fill(source view, new data).
template <class Fill>
int replace_with_int_array(EngineContext* ctx, int position, int size, bool is_unsigned,
                           Fill fill) {
    return at_top(ctx, position, [&] {
        auto push = [&](const ArrayView& v, uint8_t** data) {
            return push_int_array(ctx, v.ndims, v.dims, size, is_unsigned,
                                  reinterpret_cast<void**>(data));
        };
        return replace_top(ctx, push, fill);
    });
}

int double_to_single(EngineContext* ctx) {
    auto push = [&](const ArrayView& v, uint8_t** data) {
        float *re, *im = nullptr;
        bool complex = elem_is_complex(v.code);
        int st = push_single_ndarray(ctx, v.ndims, v.dims, &re, complex ? &im : nullptr);
        *data = reinterpret_cast<uint8_t*>(re);
        return st;
    };
    auto fill = [](const ArrayView& v, uint8_t* data) {
        int64_t n = v.count * (elem_is_complex(v.code) ? 2 : 1);
        for (int64_t i = 0; i < n; ++i)
            store(data + 4 * i, round_to_single(load<double>(v.data + 8 * i)));
    };
    return replace_top(ctx, push, fill);
}

int convert_one_float(EngineContext* ctx, int position, bool to_single, bool* changed) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    int want = to_single ? 4 : 8;
    if (elem_is_float(v.code) && elem_bytes(v.code) == want) return 0;
    int st = at_top(ctx, position, [&] {
        if (!elem_is_float(v.code)) return int_to_float(ctx, to_single);
        return to_single ? double_to_single(ctx) : single_to_double(ctx);
    });
    if (st == 0) *changed = true;
    return st;
}

// The language's cast of a double to the integer class `code`, as bits.
uint64_t cast_double(double x, uint32_t code) {
    switch (code) {
    case ELEM_INT8:
        return uint64_t(int64_t(double_to_int_wrap<int8_t>(x)));
    case ELEM_UINT8:
        return double_to_int_wrap<uint8_t>(x);
    case ELEM_INT16:
        return uint64_t(int64_t(double_to_int_wrap<int16_t>(x)));
    case ELEM_UINT16:
        return double_to_int_wrap<uint16_t>(x);
    case ELEM_INT32:
        return uint64_t(int64_t(double_to_int_wrap<int32_t>(x)));
    case ELEM_UINT32:
        return double_to_int_wrap<uint32_t>(x);
    case ELEM_INT64:
        return uint64_t(double_to_int_wrap<int64_t>(x));
    default:
        return double_to_int_wrap<uint64_t>(x);
    }
}

// Strict mode for a double: integral (102) and inside the range (104).
int strict_check_double(double x, int size, bool is_unsigned) {
    if (std::floor(x) != x) return ST_NON_INTEGER; // NaN too
    double span = std::ldexp(1.0, 8 * size);
    double lo = is_unsigned ? 0.0 : -span / 2;
    double hi = is_unsigned ? span : span / 2; // exclusive
    return x >= lo && x < hi ? 0 : ST_OUT_OF_RANGE;
}

int float_to_int(EngineContext* ctx, int position, const ArrayView& src, uint32_t code,
                 bool strict) {
    int size = elem_bytes(code);
    bool is_unsigned = code & ELEM_UNSIGNED;
    int in = elem_bytes(src.code);
    auto real_part = [&](const ArrayView& v, int64_t i) {
        return in == 4 ? double(load<float>(v.data + 4 * i)) : load<double>(v.data + 8 * i);
    };
    if (strict) {
        for (int64_t i = 0; i < src.count; ++i)
            if (int st = strict_check_double(real_part(src, i), size, is_unsigned)) return st;
    }
    return replace_with_int_array(
        ctx, position, size, is_unsigned, [&](const ArrayView& v, uint8_t* data) {
            for (int64_t i = 0; i < v.count; ++i)
                int_elem_store(data + i * size, cast_double(real_part(v, i), code), size);
        });
}

int int_to_int(EngineContext* ctx, int position, const ArrayView& src, uint32_t code, bool strict) {
    int size = elem_bytes(code);
    bool is_unsigned = code & ELEM_UNSIGNED;
    int in = elem_bytes(src.code);
    if (in == size) {
        // Same size: relabelled, the bits kept (also in strict mode).
        reinterpret_cast<uint32_t*>(value_payload(ctx, position))[0] = code;
        value_desc(ctx, position)->kind = BLOCK_NUMERIC_ARRAY;
        return 0;
    }
    if (strict) {
        bool src_unsigned = src.code & ELEM_UNSIGNED;
        for (int64_t i = 0; i < src.count; ++i) {
            uint64_t bits = int_elem_bits(src.data + i * in, src.code);
            if (!int_elem_fits(bits, src_unsigned, size, is_unsigned)) return ST_OUT_OF_RANGE;
        }
    }
    // Narrower targets keep the low bytes; wider ones get the source's sign
    // or zero extension.
    return replace_with_int_array(
        ctx, position, size, is_unsigned, [&](const ArrayView& v, uint8_t* data) {
            for (int64_t i = 0; i < v.count; ++i)
                int_elem_store(data + i * size, int_elem_bits(v.data + i * in, v.code), size);
        });
}

} // namespace

int convert_to_float_class(EngineContext* ctx, int position, bool to_single, bool* changed) {
    if (changed) *changed = false;
    int deepest = position >= 0 ? position : -position - 1;
    int last = position >= 0 ? position : 0;
    for (int p = deepest; p >= last; --p) {
        bool c = false;
        int st = convert_one_float(ctx, p, to_single, &c);
        if (c && changed) *changed = true;
        if (st) return st;
    }
    return 0;
}

int convert_to_int_class(EngineContext* ctx, int position, int elem_size, bool is_unsigned,
                         bool strict) {
    if (elem_size != 1 && elem_size != 2 && elem_size != 4 && elem_size != 8) return ST_WRONG_TYPE;
    uint32_t code = uint32_t(elem_size) | (is_unsigned ? ELEM_UNSIGNED : 0u);
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    if (elem_is_float(v.code)) return float_to_int(ctx, position, v, code, strict);
    return int_to_int(ctx, position, v, code, strict);
}

int value_to_logical(EngineContext* ctx, int position) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    if (elem_is_float(v.code) && elem_bytes(v.code) == 4) return ST_WRONG_TYPE;
    if (elem_is_int(v.code) && elem_bytes(v.code) == 1) {
        for (int64_t i = 0; i < v.count; ++i)
            v.data[i] = v.data[i] != 0;
        reinterpret_cast<uint32_t*>(value_payload(ctx, position))[0] = ELEM_UINT8;
        value_desc(ctx, position)->kind = BLOCK_LOGICAL_ARRAY;
        return 0;
    }
    return at_top(ctx, position, [&] {
        auto push = [&](const ArrayView& s, uint8_t** data) {
            return push_logical_array(ctx, s.ndims, s.dims, data);
        };
        auto fill = [](const ArrayView& s, uint8_t* data) {
            int in = elem_bytes(s.code);
            for (int64_t i = 0; i < s.count; ++i) {
                if (elem_is_float(s.code)) {
                    double re = load<double>(s.data + 8 * i);
                    double im = elem_is_complex(s.code) ? load<double>(array_imag(s) + 8 * i) : 0;
                    data[i] = re != 0 || im != 0; // NaN counts as not 0
                } else {
                    data[i] = int_elem_bits(s.data + i * in, s.code) != 0;
                }
            }
        };
        return replace_top(ctx, push, fill);
    });
}
