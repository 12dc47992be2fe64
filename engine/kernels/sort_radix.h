// A stable sort of doubles for large vectors, with room from the caller: a
// radix sort on order-preserving 64-bit keys, an insertion sort when short.
//
// The order is that of sort_values_with_index with the index 1, 2, 3, ...:
// ascending or descending, NaN last both ways, and equal values (-0 and 0
// among them, and any two NaNs) in their input order. Any stable sort gives
// exactly this result, so the two kernels agree element for element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kern {

// Sorts n values in place; when index is given, index[k] travels with
// values[k]. work holds n doubles, and n more int32 when index is given.
void sort_values_stable(ptrdiff_t n, double* values, int32_t* index, bool descending, double* work,
                        int32_t* work_index);

} // namespace kern
