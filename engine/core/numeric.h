// The layout of numeric, character and logical arrays inside the engine:
// element codes, array headers and views, integer elements, and the raw
// pushes the value areas build on. The pushes, getters and conversions of
// arrays that builtins use are declared in engine/builtin.h (defined in
// numeric.cpp and convert.cpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/base/intops.h"
#include "engine/builtin.h"

// Element codes of typed blocks and what they hold.
inline bool elem_is_float(uint32_t code) {
    return code >= ELEM_DOUBLE && code <= ELEM_SINGLE_COMPLEX;
}
inline bool elem_is_int(uint32_t code) {
    switch (code) {
    case ELEM_INT8:
    case ELEM_INT16:
    case ELEM_INT32:
    case ELEM_INT64:
    case ELEM_UINT8:
    case ELEM_UINT16:
    case ELEM_UINT32:
    case ELEM_UINT64:
        return true;
    default:
        return false;
    }
}
// Bytes of one part of one element.
inline int elem_bytes(uint32_t code) {
    if (elem_is_float(code)) return (code & 2) ? 4 : 8;
    return int(code & 0x0f);
}
inline bool elem_is_complex(uint32_t code) {
    return elem_is_float(code) && (code & 1);
}

// Units of an ArrayBlock header of d dimensions: 2 + d words, padded even.
inline int array_header_units(int ndims) {
    return (ndims + 3) / 2;
}

// Units of an ArrayBlock payload: header and the parts of count elements.
inline int64_t array_payload_units(int ndims, uint32_t code, int64_t count) {
    int64_t bytes = count * elem_bytes(code) * (elem_is_complex(code) ? 2 : 1);
    return array_header_units(ndims) + (bytes + 7) / 8;
}

// Writes an ArrayBlock header; returns the address of the first element.
uint8_t* array_write_header(uint64_t* payload, uint32_t code, int ndims, const int32_t* dims);

// What an array value is: a plain double matrix (kind 0) or an ArrayBlock of
// typed kind 5, 6 or 7, with its dimensions and the address of its elements.
struct ArrayView {
    int32_t kind;  // 0 plain matrix, else the typed kind
    uint32_t code; // element code; a plain matrix gives 0x40 or 0x41
    int ndims;     // at most kMaxDims are kept
    int32_t dims[kMaxDims];
    int64_t count; // elements
    uint8_t* data; // first element (real parts first when complex)
    int header_units;
};

// False for values that are not numeric, character or logical arrays.
bool array_view(EngineContext* ctx, int position, ArrayView* v);
// The same for a value given by its descriptor (or the first three words of
// a value record) and its payload.
bool array_view_of(const ValueDescriptor* d, uint64_t* payload, ArrayView* v);

// The imaginary parts of a complex view (count elements after the real parts).
inline uint8_t* array_imag(const ArrayView& v) {
    return v.data + v.count * elem_bytes(v.code);
}

// An integer element (codes 1, 2, 4, 8, +128) widened to 64 bits: signed
// codes sign-extended, unsigned ones zero-extended.
inline uint64_t int_elem_bits(const uint8_t* p, uint32_t code) {
    switch (code) {
    case ELEM_INT8:
        return uint64_t(int64_t(int8_t(p[0])));
    case ELEM_UINT8:
        return p[0];
    case ELEM_INT16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return uint64_t(int64_t(v));
    }
    case ELEM_UINT16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case ELEM_INT32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return uint64_t(int64_t(v));
    }
    case ELEM_UINT32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

// The value of an integer element as a double (rounded to nearest beyond 2^53).
inline double int_elem_double(const uint8_t* p, uint32_t code) {
    uint64_t bits = int_elem_bits(p, code);
    return (code & ELEM_UNSIGNED) ? double(bits) : double(int64_t(bits));
}

// True when an integer element lies in the range of the integer class of
// size `size` and the given signedness.
bool int_elem_fits(uint64_t bits, bool src_unsigned, int size, bool dst_unsigned);

// Stores the low `size` bytes of bits.
inline void int_elem_store(uint8_t* p, uint64_t bits, int size) {
    std::memcpy(p, &bits, size_t(size)); // little-endian: the low bytes come first
}

// Pushes a value of `units` payload units with the given descriptor words;
// keeps one descriptor word and one data unit free unless may_fill is set.
int push_raw_value(EngineContext* ctx, uint32_t flags, int64_t units, int32_t kind,
                   uint64_t** payload, bool may_fill = false);

// Replaces the top n values by a 1-by-1 logical (a predicate's result); the
// inputs stay when the push finds no room, so that the call can run again.
inline int replace_by_bool(EngineContext* ctx, int n, bool b) {
    if (int st = push_bool(ctx, b)) return st;
    return stack_drop_below(ctx, 1, n);
}

// Sets the payload size of the top value (growing keeps one unit free).
int top_resize(EngineContext* ctx, int64_t units);

// Normalises dimensions for a push: trailing 1s dropped while more than two
// remain, none meaning 1-by-1 and one d meaning d-by-1. Returns the count of
// normalised dimensions written to out (kMaxDims entries), or -1 when more
// than kMaxDims remain.
int normalise_dims(int ndims, const int32_t* dims, int32_t* out);
