// Reading the elements of an array of any class in loops: a visitor that
// hands over the C++ type of an integer class, and one that hands over the
// element's truth (nonzero; NaN counts as nonzero, a complex element is true
// when either part is). Data lies on 8-byte boundaries, so typed pointers
// into it are aligned.
#pragma once

#include <cstdint>

#include "engine/core/numeric.h"

// Calls f with a value of the integer type of the given size and signedness.
template <class F> decltype(auto) with_int_type(int size, bool is_unsigned, F&& f) {
    switch (size) {
    case 1:
        return is_unsigned ? f(uint8_t{}) : f(int8_t{});
    case 2:
        return is_unsigned ? f(uint16_t{}) : f(int16_t{});
    case 4:
        return is_unsigned ? f(uint32_t{}) : f(int32_t{});
    default:
        return is_unsigned ? f(uint64_t{}) : f(int64_t{});
    }
}

// Calls f with a function that gives the truth of element k of v.
template <class F> void with_truth(const ArrayView& v, F&& f) {
    if (elem_is_float(v.code)) {
        auto parts = [&](auto t) {
            using T = decltype(t);
            const T* re = reinterpret_cast<const T*>(v.data);
            if (elem_is_complex(v.code)) {
                const T* im = reinterpret_cast<const T*>(array_imag(v));
                f([=](int64_t k) { return re[k] != 0 || im[k] != 0; });
            } else {
                f([=](int64_t k) { return re[k] != 0; });
            }
        };
        if (elem_bytes(v.code) == 8)
            parts(double{});
        else
            parts(float{});
        return;
    }
    with_int_type(elem_bytes(v.code), true, [&](auto t) {
        using T = decltype(t);
        const T* p = reinterpret_cast<const T*>(v.data);
        f([=](int64_t k) { return p[k] != 0; });
    });
}

// The two operands of an element-wise operation on the top values, operand
// i at position i (the first operand is 1); a one-element operand steps by
// non_scalar[i] = 0. Without floats only integer, char and logical operands
// are taken.
struct BinaryOperands {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re[2];
    double* im[2]; // null when real
    float* sre[2];
    float* sim[2];
    void* idata[2];
    int size[2];
    uint8_t is_unsigned[2];
    uint8_t non_scalar[2];
};

inline int read_binary_operands(EngineContext* ctx, BinaryOperands* o, bool floats) {
    return args_binary_operands(ctx, 2, &o->ndims, o->dims, &o->count, floats ? o->re : nullptr,
                                floats ? o->im : nullptr, floats ? o->sre : nullptr,
                                floats ? o->sim : nullptr, o->idata, o->size, o->is_unsigned,
                                o->non_scalar);
}
