// Test helpers: push arrays of every numeric class from plain numbers and
// read any array back as numbers, so tables can state values, not bytes.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

enum class Cls {
    Double,
    Single,
    Int8,
    Uint8,
    Int16,
    Uint16,
    Int32,
    Uint32,
    Int64,
    Uint64,
    Char,
    Logical
};

inline const char* cls_name(Cls c) {
    static const char* names[] = {"double", "single", "int8",  "uint8",  "int16", "uint16",
                                  "int32",  "uint32", "int64", "uint64", "char",  "logical"};
    return names[int(c)];
}

inline bool cls_is_int(Cls c) {
    return c >= Cls::Int8 && c <= Cls::Uint64;
}

// Element size and signedness of an integer, character or logical class.
inline int cls_size(Cls c) {
    switch (c) {
    case Cls::Int8:
    case Cls::Uint8:
    case Cls::Logical:
        return 1;
    case Cls::Int16:
    case Cls::Uint16:
    case Cls::Char:
        return 2;
    case Cls::Int32:
    case Cls::Uint32:
    case Cls::Single:
        return 4;
    default:
        return 8;
    }
}
inline bool cls_unsigned(Cls c) {
    return c == Cls::Uint8 || c == Cls::Uint16 || c == Cls::Uint32 || c == Cls::Uint64 ||
           c == Cls::Char || c == Cls::Logical;
}

// The number of elements of the given dimensions.
inline int64_t dims_count(const std::vector<int32_t>& dims) {
    int64_t n = 1;
    for (int32_t d : dims)
        n *= d;
    return n;
}

// Stores an exact integer value (as a long double, which holds 64 bits) in
// the low bytes of an element.
inline void store_int(uint8_t* p, long double v, int size) {
    uint64_t bits = v < 0 ? uint64_t(int64_t(v)) : uint64_t(v);
    std::memcpy(p, &bits, size_t(size));
}

// Pushes a real array of class c holding values (row-major), with dims
// (default: a 1-by-n row).
inline int push_values(EngineContext* ctx, Cls c, const std::vector<long double>& values,
                       std::vector<int32_t> dims = {}) {
    if (dims.empty()) dims = {1, int32_t(values.size())};
    int nd = int(dims.size());
    switch (c) {
    case Cls::Double: {
        double* re;
        if (int st = push_ndarray(ctx, nd, dims.data(), &re, nullptr)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            re[i] = double(values[i]);
        return 0;
    }
    case Cls::Single: {
        float* re;
        if (int st = push_single_ndarray(ctx, nd, dims.data(), &re, nullptr)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            re[i] = float(values[i]);
        return 0;
    }
    case Cls::Char: {
        uint16_t* p;
        if (int st = push_char_array(ctx, nd, dims.data(), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = uint16_t(values[i]);
        return 0;
    }
    case Cls::Logical: {
        uint8_t* p;
        if (int st = push_logical_array(ctx, nd, dims.data(), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = values[i] != 0;
        return 0;
    }
    default: {
        void* p;
        int size = cls_size(c);
        if (int st = push_int_array(ctx, nd, dims.data(), size, cls_unsigned(c), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            store_int(static_cast<uint8_t*>(p) + i * size, values[i], size);
        return 0;
    }
    }
}

// The class of an array value; false for other values.
inline bool class_of(EngineContext* ctx, int pos, Cls* c) {
    ArrayView v;
    if (!array_view(ctx, pos, &v)) return false;
    if (v.kind == BLOCK_CHAR_ARRAY)
        *c = Cls::Char;
    else if (v.kind == BLOCK_LOGICAL_ARRAY)
        *c = Cls::Logical;
    else if (elem_is_float(v.code))
        *c = elem_bytes(v.code) == 8 ? Cls::Double : Cls::Single;
    else {
        static const Cls ints[2][4] = {{Cls::Int8, Cls::Int16, Cls::Int32, Cls::Int64},
                                       {Cls::Uint8, Cls::Uint16, Cls::Uint32, Cls::Uint64}};
        int size = elem_bytes(v.code);
        int k = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
        *c = ints[(v.code & ELEM_UNSIGNED) ? 1 : 0][k];
    }
    return true;
}

// The real parts of an array value as numbers.
inline std::vector<long double> read_values(EngineContext* ctx, int pos) {
    ArrayView v;
    std::vector<long double> out;
    if (!array_view(ctx, pos, &v)) return out;
    int size = elem_bytes(v.code);
    for (int64_t i = 0; i < v.count; ++i) {
        const uint8_t* p = v.data + i * size;
        if (elem_is_float(v.code)) {
            if (size == 8) {
                double x;
                std::memcpy(&x, p, 8);
                out.push_back(x);
            } else {
                float x;
                std::memcpy(&x, p, 4);
                out.push_back(x);
            }
        } else {
            uint64_t bits = int_elem_bits(p, v.code);
            out.push_back((v.code & ELEM_UNSIGNED) ? (long double)bits
                                                   : (long double)int64_t(bits));
        }
    }
    return out;
}

// Both NaN, or equal (a zero's sign is ignored).
inline bool same_number(long double a, long double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A copy of the top n values' descriptors and payloads, for "nothing
// changed" checks.
struct StackImage {
    std::vector<int32_t> desc;
    std::vector<uint64_t> data;
    bool operator==(const StackImage&) const = default;
};
inline StackImage stack_image(EngineContext* ctx) {
    StackImage s;
    s.desc.assign(ctx->desc_base, ctx->desc_base + ctx->desc_top);
    s.data.assign(ctx->data_base, ctx->data_base + ctx->data_top);
    return s;
}

// Descriptor words of the value at a position.
inline std::vector<int32_t> desc_words(EngineContext* ctx, int pos) {
    const ValueDescriptor* d = value_descriptor(ctx, pos);
    return {int32_t(d->flags), d->size, d->kind};
}

// Pushes a struct with fields "a", "b", ... holding the given numbers.
inline int push_struct(EngineContext* ctx, const std::vector<std::pair<std::string, double>>& f) {
    if (int st = push_empty_struct(ctx)) return st;
    for (const auto& [name, x] : f) {
        if (int st = push_real(ctx, x)) return st;
        if (int st = push_list_or_struct(ctx, 1, true, name.c_str(), int(name.size()))) return st;
    }
    return 0;
}
