// The orders of sort, unique and the set functions: one comparator per
// element class, and the keys of a whole array or list of strings.
//
// A comparator takes two element indices and its record and answers -1, 0
// or 1 (first less, equal, greater); element k lies at data[k * stride].
// Floating values with a NaN part sort last when the record's nan_last is
// set, first otherwise (a descending sort reverses the comparison and clears
// it, so NaN ends last both ways). Complex values are ordered by squared
// modulus, then by the absolute (single: squared) real part, then by the
// imaginary part; with `total` set (unique and the set functions) then by
// the real part, so that only equal values compare equal.
#pragma once

#include <cstdint>

#include "engine/core/context_fields.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/kernels/sort.h"

struct CompareRecord {
    const uint8_t* data;
    const uint8_t* imag; // null when real
    bool nan_last;
    bool total;
    int64_t stride; // in elements
};

// The comparator of an element code (char arrays are uint16, logical uint8).
kern::SortCompare element_comparator(uint32_t code);

// A string of a list, for the string comparator, whose record is the table
// of the strings.
struct StringKey {
    const uint16_t* units;
    int64_t length;
};
int compare_strings(int32_t a, int32_t b, void* table);

// The elements of an array, or the strings of a list or cell, as keys in
// the order of unique and the set functions. Pointers into the value stay
// valid until the stacks change shape below it.
struct SetKeys {
    bool strings;
    ArrayView view;
    CompareRecord record;
    StringKey* table; // strings only, in scratch
    int64_t count;
};

// 46 for a container with an element that is not a char array (or a struct),
// 47 for values that are neither arrays nor lists or cells.
int set_keys(EngineContext* ctx, int position, DataScratch& scratch, SetKeys* keys);

// 0 when the free data stack holds `units` more, else 3 with the shortage
// noted, so that the host grows the block once for all the scratch a call
// takes.
inline int scratch_room(EngineContext* ctx, int64_t units) {
    if (units + 1 <= int64_t(ctx->data_cap) - ctx->data_top) return 0;
    return data_short_of(ctx, units);
}

// The stable ascending permutation of the keys (count entries, from scratch);
// for real doubles `sorted` (when given) receives the values in that order,
// else null.
int set_keys_order(const SetKeys& keys, DataScratch& scratch, int32_t** perm,
                   const double** sorted = nullptr);

// Whether two keys are the same value (NaN never is).
bool set_keys_equal(const SetKeys& keys, int32_t a, int32_t b);
