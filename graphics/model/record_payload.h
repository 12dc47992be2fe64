// Bounded reads of a record's payload. Lists come back from saved states,
// so a count or a text length read from inside a payload is trusted only
// once it is checked against the record's own n.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"

// A payload double as an integer: truncated toward zero, clamped to the
// int32 range, NaN as 0, so that any restored value gives a defined one.
inline int32_t payload_i32(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// A whole count >= 0 at payload position `at` of the record.
inline bool payload_count(const ListRecord& r, int32_t at, int32_t* count) {
    return at >= 0 && at < r.n && double_is_i32(r.payload[at], count) && *count >= 0;
}

// The doubles of the record after payload position `at`.
inline int64_t doubles_after(const ListRecord& r, int32_t at) {
    return int64_t(r.n) - at - 1;
}

// Bytes packed 8 per double from payload position `at`.
inline const char* payload_text(const ListRecord& r, int32_t at) {
    return reinterpret_cast<const char*>(r.payload + at);
}

// A text length at `at` whose bytes fit in the doubles after it.
inline bool payload_text_length(const ListRecord& r, int32_t at, int32_t* length) {
    return payload_count(r, at, length) && int64_t(*length) <= 8 * doubles_after(r, at);
}
