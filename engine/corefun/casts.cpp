// Class conversions: cast (values converted by the language's rules:
// integers truncate and wrap), typecast (bytes reinterpreted) and char
// (values to 16-bit units, several arguments stacked as padded rows).
//
// Every conversion to an integer class goes through convert_to_int_class,
// which owns the wrapping rule.
#include <cstring>
#include <utility>

#include "engine/core/args.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "engine/corefun/compare.h"

namespace {

enum class Target { Double, Single, Char, Logical, Int };

struct ClassName {
    const char* name;
    Target target;
    int size; // bytes of one element
    bool is_unsigned;
};

constexpr ClassName kClassNames[] = {
    {"double", Target::Double, 8, false}, {"single", Target::Single, 4, false},
    {"char", Target::Char, 2, true},      {"logical", Target::Logical, 1, true},
    {"int8", Target::Int, 1, false},      {"int16", Target::Int, 2, false},
    {"int32", Target::Int, 4, false},     {"int64", Target::Int, 8, false},
    {"uint8", Target::Int, 1, true},      {"uint16", Target::Int, 2, true},
    {"uint32", Target::Int, 4, true},     {"uint64", Target::Int, 8, true},
};

// The class named by the char array on top, matched exactly; 109 otherwise.
int class_by_name(EngineContext* ctx, const ClassName** out) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    for (const ClassName& c : kClassNames) {
        int32_t len = int32_t(std::strlen(c.name));
        if (len != n) continue;
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i)
            same = units[i] == uint16_t(c.name[i]);
        if (same) {
            *out = &c;
            return 0;
        }
    }
    return ST_UNKNOWN_OPTION;
}

// Converts the value under the class name in place.
int cast_values(EngineContext* ctx, const ClassName& c) {
    switch (c.target) {
    case Target::Double:
    case Target::Single:
        return convert_to_float_class(ctx, 1, c.target == Target::Single, nullptr);
    case Target::Logical: {
        // value_to_logical takes no single arrays; their truth is the same in double.
        ArrayView v;
        array_view(ctx, 1, &v);
        if (elem_is_float(v.code) && elem_bytes(v.code) == 4) {
            if (int st = convert_to_float_class(ctx, 1, false, nullptr)) return st;
        }
        return value_to_logical(ctx, 1);
    }
    default:
        if (int st = convert_to_int_class(ctx, 1, c.size, c.is_unsigned, false)) return st;
        if (c.target == Target::Char) value_desc(ctx, 1)->kind = BLOCK_CHAR_ARRAY;
        return 0;
    }
}

// Pushes an array of the target class with n elements of the given shape
// and returns its first byte.
int push_target(EngineContext* ctx, const ClassName& c, const int32_t* dims, uint8_t** data) {
    switch (c.target) {
    case Target::Double: {
        double* re;
        int st = push_ndarray(ctx, 2, dims, &re, nullptr);
        *data = reinterpret_cast<uint8_t*>(re);
        return st;
    }
    case Target::Single: {
        float* re;
        int st = push_single_ndarray(ctx, 2, dims, &re, nullptr);
        *data = reinterpret_cast<uint8_t*>(re);
        return st;
    }
    case Target::Char: {
        uint16_t* p;
        int st = push_char_array(ctx, 2, dims, &p);
        *data = reinterpret_cast<uint8_t*>(p);
        return st;
    }
    case Target::Logical:
        return push_logical_array(ctx, 2, dims, data);
    default: {
        void* p;
        int st = push_int_array(ctx, 2, dims, c.size, c.is_unsigned, &p);
        *data = static_cast<uint8_t*>(p);
        return st;
    }
    }
}

// Pushes the bytes of the value under the class name as the target class.
int typecast_bytes(EngineContext* ctx, const ClassName& c) {
    ArrayView v;
    array_view(ctx, 1, &v);
    // The real parts only: imaginary parts follow them in storage.
    int64_t bytes = v.count * elem_bytes(v.code);
    if (bytes % c.size != 0) return ST_BAD_SIZE;
    int64_t k = bytes / c.size;
    if (k > INT32_MAX) return ST_TOO_LARGE;
    int32_t dims[2] = {int32_t(k), 1};
    if (v.ndims == 2 && v.dims[0] == 1) std::swap(dims[0], dims[1]);
    if (v.dims[0] == 0) dims[0] = dims[1] = 0;
    uint8_t* out;
    if (int st = push_target(ctx, c, dims, &out)) return st;
    if (bytes > 0) std::memcpy(out, v.data, size_t(bytes));
    if (c.target == Target::Logical) {
        // A logical holds 0 or 1 in every byte.
        for (int64_t i = 0; i < k; ++i)
            out[i] = out[i] != 0;
    }
    return 0;
}

// Stacks the rows of the n char matrices on top into one, each row padded
// with blanks to the widest argument.
int stack_char_rows(EngineContext* ctx, int n) {
    int64_t rows = 0, cols = 0;
    for (int p = 0; p < n; ++p) {
        ArrayView v;
        array_view(ctx, p, &v);
        if (v.ndims != 2) return ST_BAD_SIZE;
        rows += v.dims[0];
        if (v.dims[1] > cols) cols = v.dims[1];
    }
    if (rows * cols > INT32_MAX) return ST_TOO_LARGE;
    int32_t dims[2] = {int32_t(rows), int32_t(cols)};
    uint16_t* out;
    if (int st = push_char_array(ctx, 2, dims, &out)) return st;
    int64_t at = 0;
    for (int p = n; p >= 1; --p) {
        ArrayView v;
        array_view(ctx, p, &v);
        const auto* src = reinterpret_cast<const uint16_t*>(v.data);
        for (int64_t r = 0; r < v.dims[0]; ++r, at += cols) {
            std::memcpy(out + at, src + r * v.dims[1], size_t(v.dims[1]) * 2);
            for (int64_t j = v.dims[1]; j < cols; ++j)
                out[at + j] = ' ';
        }
    }
    return stack_drop_below(ctx, 1, n);
}

} // namespace

int core_cast(EngineContext* ctx, int selector) {
    if (args_check(ctx, 2, "AS") && args_check(ctx, 2, "BS") && args_check(ctx, 2, "jS"))
        return ST_WRONG_ARG_TYPE;
    const ClassName* c;
    if (int st = class_by_name(ctx, &c)) return st;
    // The name goes last, so that a full stack leaves both arguments for the
    // retry after growth.
    if (selector == 0) {
        if (int st = cast_values(ctx, *c)) return st;
        pop_top(ctx);
        return 0;
    }
    if (int st = typecast_bytes(ctx, *c)) return st;
    return stack_drop_below(ctx, 1, 2);
}

int core_char(EngineContext* ctx, int n) {
    if (n <= 0) {
        int32_t dims[2] = {0, 0};
        return push_char_array(ctx, 2, dims, nullptr);
    }
    if (args_check(ctx, n, nullptr)) return ST_WRONG_ARG_TYPE;
    for (int p = 0; p < n; ++p) {
        int st = convert_to_int_class(ctx, p, 2, true, false);
        if (st == ST_WRONG_TYPE && p == 0) return ST_WRONG_ARG_TYPE;
        if (st) return st;
    }
    if (n == 1) {
        value_desc(ctx, 0)->kind = BLOCK_CHAR_ARRAY;
        return 0;
    }
    return stack_char_rows(ctx, n);
}
