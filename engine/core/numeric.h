// Numeric values and arrays: pushing double, single, integer, character and
// logical arrays of up to 16 dimensions, reading them back with their
// dimensions and element pointers, scalars, sizes and truth values, the
// operands of element-wise operations, and the in-place changes of the top
// value (imaginary parts, transposition). Numeric class conversion is here
// too (convert.cpp).
//
// Getters return pointers into the stacks: they stay valid until the stacks
// change shape or the block moves.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/intops.h"
#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Pushing arrays (elements not initialised).

int push_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, double** re, double** im);
int push_single_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, float** re, float** im);
int push_int_array(EngineContext* ctx, int ndims, const int32_t* dims, int elem_size,
                   bool is_unsigned, void** data);
int push_char_array(EngineContext* ctx, int ndims, const int32_t* dims, uint16_t** data);
int push_logical_array(EngineContext* ctx, int ndims, const int32_t* dims, uint8_t** data);
int push_string(EngineContext* ctx, int32_t n, uint16_t** data);

// ---------------------------------------------------------------------------
// Reading arrays. dims arrays hold kMaxDims entries.

int arg_get_dims(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count);
int arg_get_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                    double** re, double** im);
int arg_get_single_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims,
                           int64_t* count, float** re, float** im);
int arg_get_int_array(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                      int* elem_size, uint8_t* is_unsigned, void** data);
int arg_get_matrix(EngineContext* ctx, int position, int32_t* rows, int32_t* columns, double** re,
                   double** im);
int top_get_matrix(EngineContext* ctx, int32_t* rows, int32_t* columns, double** re, double** im);
bool value_is_char(EngineContext* ctx, int position);
bool value_is_logical(EngineContext* ctx, int position);

// ---------------------------------------------------------------------------
// Scalars and truth values.

int arg_get_real_scalar(EngineContext* ctx, int position, double* x);
int pop_real_scalar(EngineContext* ctx, double* x);
int arg_get_complex_scalar(EngineContext* ctx, int position, double* re, double* im);
int pop_complex_scalar(EngineContext* ctx, double* re, double* im);
// With the unsigned flag the value must lie in 0..2^32-1 (else 103) and comes
// back as the same 32 bits; without it in the int32 range (else 102). Values
// of every numeric class are judged by the same rule.
int arg_get_int_scalar(EngineContext* ctx, int position, bool is_unsigned, int32_t* n);
int pop_int_scalar(EngineContext* ctx, bool is_unsigned, int32_t* n);
int arg_get_bool(EngineContext* ctx, int position, bool* b);
int pop_bool(EngineContext* ctx, bool* b);
int arg_get_truth(EngineContext* ctx, int position, bool* b);
int pop_truth(EngineContext* ctx, bool* b);

// ---------------------------------------------------------------------------
// Sizes and operands.

// The `count` size arguments lie at positions first, first - 1, ... (the
// first one deepest). dims holds kMaxDims entries.
int args_get_size(EngineContext* ctx, int count, int first, int* ndims, int32_t* dims,
                  int64_t* total);
int args_common_class(EngineContext* ctx, int n);
// Per-operand arrays have n entries, operand i being the value at position i;
// every array is optional, and the classes accepted follow from which element
// pointer arrays are given. A caller reads operand i at index k * non_scalar[i].
int args_binary_operands(EngineContext* ctx, int n, int* ndims, int32_t* dims, int64_t* count,
                         double** re, double** im, float** sre, float** sim, void** idata,
                         int* elem_size, uint8_t* is_unsigned, uint8_t* non_scalar);

// ---------------------------------------------------------------------------
// In-place changes of the top value.

int top_make_real(EngineContext* ctx);
// im receives double* or float* by the value's class.
int top_make_complex(EngineContext* ctx, void** im);
int top_transpose(EngineContext* ctx);

// ---------------------------------------------------------------------------
// Numeric class conversion (convert.cpp).

// position >= 0 converts that value; -n converts the top n values.
int convert_to_float_class(EngineContext* ctx, int position, bool to_single, bool* changed);
int convert_to_int_class(EngineContext* ctx, int position, int elem_size, bool is_unsigned,
                         bool strict);
int value_to_logical(EngineContext* ctx, int position);

// ---------------------------------------------------------------------------
// Layout helpers shared by the value areas.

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

// A plain double matrix: none of the class bits 1-6 set.
inline bool desc_is_plain(const ValueDescriptor* d) {
    return (d->flags & kClassBits & ~uint32_t(VALUE_COMPLEX)) == 0;
}
inline uint32_t desc_class(const ValueDescriptor* d) {
    return d->flags & kClassBits;
}
// A container of kind a or b.
inline bool desc_is_container(const ValueDescriptor* d, int32_t a, int32_t b) {
    return desc_class(d) == VALUE_CONTAINER && (d->kind == a || d->kind == b);
}
inline bool desc_is_container(const ValueDescriptor* d, int32_t kind) {
    return desc_is_container(d, kind, kind);
}
// A named-argument marker at a position.
inline bool value_is_named_marker(EngineContext* ctx, int position) {
    return value_descriptor(ctx, position)->flags == VALUE_NAMED_ARG;
}
// Getters answer 46 for another kind of value; a body that passes it on as
// 47 lets the interpreter retry the operation as a method of an object (or
// on doubles).
inline int as_overload(int st) {
    return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
}

// Pushes a value of `units` payload units with the given descriptor words;
// keeps one descriptor word and one data unit free unless may_fill is set.
int push_raw_value(EngineContext* ctx, uint32_t flags, int64_t units, int32_t kind,
                   uint64_t** payload, bool may_fill = false);

// Sets the payload size of the top value (growing keeps one unit free).
int top_resize(EngineContext* ctx, int64_t units);

// Pops the top value.
inline void pop_top(EngineContext* ctx) {
    stack_drop_below(ctx, 0, 1);
}

// Brings the value at a position to the top, and puts the top value back.
inline void roll_to_top(EngineContext* ctx, int position) {
    stack_roll(ctx, position + 1, 1);
}
inline void roll_back_to(EngineContext* ctx, int position) {
    stack_roll(ctx, position + 1, position);
}

// Normalises dimensions for a push: trailing 1s dropped while more than two
// remain, none meaning 1-by-1 and one d meaning d-by-1. Returns the count of
// normalised dimensions written to out (kMaxDims entries), or -1 when more
// than kMaxDims remain.
int normalise_dims(int ndims, const int32_t* dims, int32_t* out);
