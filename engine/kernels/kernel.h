// Conventions shared by the dense matrix kernels.
//
// Matrices are row-major with a row stride: element (i, j) of a matrix with
// stride s lies at a[i * s + j]; index arithmetic is done in ptrdiff_t.
// Kernels allocate nothing, take no engine context (the FFT only polls a break
// callback), print nothing and raise nothing. Those that can fail say so in
// their result; the calling library function maps a failure to its status
// (9 "Algorithm does not converge", 108 or 3). Pivot and maximum searches
// replace the candidate only on a strictly greater magnitude.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kern {

// The machine epsilon of every convergence test.
constexpr double kEps = 0x1p-52;

// A complex matrix as two separate arrays of real and imaginary parts with
// one row stride.
struct SplitComplex {
    double* re;
    double* im;
};
struct ConstSplitComplex {
    const double* re;
    const double* im;
};

// A complex matrix as one block: the real parts, then the imaginary parts
// `count` doubles after them (the layout of values on the engine's stacks).
struct BlockComplex {
    double* data;
    ptrdiff_t count;
    double* re() const { return data; }
    double* im() const { return data + count; }
};

// Integer scratch carved from double scratch: n int32 values take
// (n + 1) / 2 doubles. Callers compute scratch sizes with the kernels' own
// *_scratch functions and pass the one buffer.
inline ptrdiff_t doubles_for_ints(ptrdiff_t n) {
    return (n + 1) / 2;
}
inline int32_t* ints_in(double* scratch) {
    return reinterpret_cast<int32_t*>(scratch);
}

// Records of a kernel's own (level stacks and the like) carved from double
// scratch the same way: n records of T take doubles_for<T>(n) doubles.
template <class T> inline ptrdiff_t doubles_for(ptrdiff_t n) {
    static_assert(alignof(T) <= alignof(double), "scratch is aligned for doubles only");
    return (n * static_cast<ptrdiff_t>(sizeof(T)) + 7) / 8;
}
template <class T> inline T* scratch_as(double* scratch) {
    static_assert(alignof(T) <= alignof(double), "scratch is aligned for doubles only");
    return reinterpret_cast<T*>(scratch);
}

// Permutation vectors start as the identity 0, 1, 2, ...; kernels then only
// exchange entries.
inline void perm_identity(int32_t* perm, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
        perm[i] = static_cast<int32_t>(i);
    }
}

// The break poll the FFT calls during long transforms: a true result stops it.
struct BreakPoll {
    int (*fn)(uintptr_t arg);
    uintptr_t arg;
    bool poll() const { return fn != nullptr && fn(arg) != 0; }
};

} // namespace kern
