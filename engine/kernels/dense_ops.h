// The two storage forms of a dense matrix, real (double*) and complex
// (SplitComplex), behind one set of overloads, so that the reductions and
// sweeps are written once as templates. Internal to the kernels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/householder.h"
#include "engine/kernels/kernel.h"

namespace kern::ops {

// A reflection vector in scratch: one array, or a real and an imaginary one.
struct RealVec {
    double* p;
};
struct CxVec {
    SplitComplex p;
};

inline bool present(const double* a) {
    return a != nullptr;
}
inline bool present(SplitComplex a) {
    return a.re != nullptr;
}

inline double elem(const double* a, ptrdiff_t k) {
    return a[k];
}
inline Cx elem(SplitComplex a, ptrdiff_t k) {
    return load(a, k);
}
inline void put(double* a, ptrdiff_t k, double v) {
    a[k] = v;
}
inline void put(SplitComplex a, ptrdiff_t k, Cx v) {
    store(a, k, v);
}
inline void set_zero(double* a, ptrdiff_t k) {
    a[k] = 0;
}
inline void set_zero(SplitComplex a, ptrdiff_t k) {
    store(a, k, {0, 0});
}

inline double* shifted(double* a, ptrdiff_t k) {
    return a + k;
}
inline SplitComplex shifted(SplitComplex a, ptrdiff_t k) {
    return {a.re + k, a.im + k};
}

// Squared magnitude, for column norms.
inline double abs2(const double* a, ptrdiff_t k) {
    return a[k] * a[k];
}
inline double abs2(SplitComplex a, ptrdiff_t k) {
    return norm2(load(a, k));
}

inline void set_identity(double* a, ptrdiff_t n) {
    std::fill(a, a + n * n, 0.0);
    for (ptrdiff_t i = 0; i < n; ++i) {
        a[i * n + i] = 1;
    }
}
inline void set_identity(SplitComplex a, ptrdiff_t n) {
    set_identity(a.re, n);
    std::fill(a.im, a.im + n * n, 0.0);
}

inline void swap_columns(double* a, ptrdiff_t m, ptrdiff_t n, ptrdiff_t j, ptrdiff_t o) {
    for (ptrdiff_t i = 0; i < m; ++i) {
        std::swap(a[i * n + j], a[i * n + o]);
    }
}
inline void swap_columns(SplitComplex a, ptrdiff_t m, ptrdiff_t n, ptrdiff_t j, ptrdiff_t o) {
    swap_columns(a.re, m, n, j, o);
    swap_columns(a.im, m, n, j, o);
}

// Doubles that a reflection vector of len entries takes, and the vector
// carved from the start of a buffer.
inline ptrdiff_t vector_doubles(const double*, ptrdiff_t len) {
    return len;
}
inline ptrdiff_t vector_doubles(SplitComplex, ptrdiff_t len) {
    return 2 * len;
}
inline RealVec vector_in(const double*, double* buffer, ptrdiff_t) {
    return {buffer};
}
inline CxVec vector_in(SplitComplex, double* buffer, ptrdiff_t len) {
    return {{buffer, buffer + len}};
}

// The reflection for len entries of a, stride apart, into v; returns tau.
inline double make_reflection(const double* a, ptrdiff_t stride, ptrdiff_t len, RealVec v) {
    return householder_vector(a, stride, len, v.p);
}
inline double make_reflection(SplitComplex a, ptrdiff_t stride, ptrdiff_t len, CxVec v) {
    return householder_vector_complex({a.re, a.im}, stride, len, v.p);
}

inline void apply_left(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols, ptrdiff_t first,
                       ptrdiff_t end, RealVec v, double tau) {
    householder_apply_left(a, stride, rows, cols, first, end, v.p, tau);
}
inline void apply_left(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                       ptrdiff_t first, ptrdiff_t end, CxVec v, double tau) {
    householder_apply_left_complex(a, stride, rows, cols, first, end, {v.p.re, v.p.im}, tau);
}
inline void apply_right(double* a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                        ptrdiff_t first, ptrdiff_t end, RealVec v, double tau) {
    householder_apply_right(a, stride, rows, cols, first, end, v.p, tau);
}
inline void apply_right(SplitComplex a, ptrdiff_t stride, ptrdiff_t rows, ptrdiff_t cols,
                        ptrdiff_t first, ptrdiff_t end, CxVec v, double tau) {
    householder_apply_right_complex(a, stride, rows, cols, first, end, {v.p.re, v.p.im}, tau);
}

} // namespace kern::ops
