// In-place sorts of the kernels, the engine's index handling and the library:
// one Shell sort (gaps ..., 40, 13, 4, 1) over different element kinds.
//
// Results that are not stable depend on that exact gap sequence, so callers
// that must reproduce an order may rely on it. NaN goes last in both
// directions where values are doubles, except in sort_values_int_index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel.h"

namespace kern {

// n doubles at values[k * stride] (the stride may be negative; 0 moves
// nothing), ascending or descending, NaN last.
void sort_values(ptrdiff_t n, double* values, ptrdiff_t stride, bool descending);

// n ints ascending.
void sort_ints(int32_t* values, ptrdiff_t n);

// n ints ascending by key; data[k] travels with keys[k].
void sort_int_pairs(int32_t* keys, int32_t* data, ptrdiff_t n);

// Like sort_values; index (same stride) travels along, and equal values (NaN
// counting as equal to NaN) are ordered by increasing index, so an index of
// 1, 2, 3, ... makes it stable.
void sort_values_with_index(ptrdiff_t n, double* values, double* index, ptrdiff_t stride,
                            bool descending);

// n complex values by modulus, then by abs(re), then by im (all reversed when
// descending); index (or null) travels along. A stride <= 0 moves nothing.
// Comparisons with NaN are false, so a NaN stops where it meets others.
void sort_complex_values(ptrdiff_t n, double* index, SplitComplex values, ptrdiff_t stride,
                         bool descending);

// Sorts the permutation perm (set to 0, 1, ..., n-1 first) by the comparator
// (negative: a before b), reversed when asked; ties keep increasing index, so
// the permutation is stable.
using SortCompare = int (*)(int32_t a, int32_t b, void* user);
void sort_index_by_callback(ptrdiff_t n, SortCompare compare, int32_t* perm, void* user,
                            bool reverse);

// n keys ascending (NaN compares like any value) with an int index alongside,
// both at k * stride (negative strides allowed). Not stable.
void sort_values_int_index(ptrdiff_t n, int32_t* index, double* keys, ptrdiff_t stride);

} // namespace kern
