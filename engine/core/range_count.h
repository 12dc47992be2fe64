// Range arithmetic: a range has a count fixed by its bounds and elements
// first + k * step, never sums of repeated additions. colon, the literal
// range instruction (engine/corefun/ranges.h) and the range loops
// (engine/core/loops.cpp) all count and step with these.
#pragma once

#include <cstdint>

#include "engine/base/intops.h"
#include "engine/engine.h"

// Counts at or above this are "no end in sight" (an infinite bound).
constexpr int64_t kRangeCountMax = int64_t(1) << 62;

// The number of elements of first:step:last: 0 for a zero or NaN step, a NaN
// bound or a range that runs away from last; kRangeCountMax at most.
int64_t range_count(double first, double step, double last);

// The same for complex bounds ({real, imaginary} each); equal bounds count 1.
int64_t range_count_complex(const double first[2], const double step[2], const double last[2]);

inline double range_element(double first, double step, int64_t k) {
    return first + double(k) * step;
}

// An element of a single-precision range: rounded to single, beyond its
// range to an infinity.
float range_single(double x);

// Integer ranges of the class of element code `code`: first, step and last
// as the class's 64-bit patterns (signed classes sign-extended). A signed
// class steps down by a negative step; an unsigned class steps down by
// 2^bits - step when `down` is set (a step that was negative in a signed
// class before the bounds took an unsigned class). A zero step counts 0;
// UINT64_MAX stands for every larger count.
uint64_t int_range_count(uint32_t code, uint64_t first, uint64_t step, uint64_t last, bool down);

// Whether the value at a position is a step of a signed integer class with
// a negative value: such a step counts down even when the bounds take an
// unsigned class.
bool colon_step_counts_down(EngineContext* ctx, int position);

// Element k as a 64-bit pattern whose low bytes are the class's value.
inline uint64_t int_range_element(uint64_t first, uint64_t step, uint64_t k) {
    return wrap_add(first, wrap_mul(k, step));
}
