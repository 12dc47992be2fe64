// Bounded reads of a record's payload, and the check of a payload against
// its row of the table (display_list_opcodes.def). Lists come back from
// saved states, so a count or a text length read from inside a payload is
// trusted only once it is checked against the record's own n.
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

// A payload double that counts from 1 (a menu's item) as an index from 0:
// the least value stays the least instead of wrapping below it.
inline int32_t payload_index(double x) {
    const int32_t k = payload_i32(x);
    return k == INT32_MIN ? k : k - 1;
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

// Whether the payload holds what its row of the table describes: n covers
// the fixed fields, and every count and length the variable part is read
// by is a whole number whose doubles lie inside n (spare doubles after
// them are allowed). Values are not judged, only the room they take. A
// record whose opcode has no row fits.
bool payload_fits(const ListRecord& r);

// The position of the first record from `position` on whose payload does
// not fit, or where the walk finds the list corrupt; -1 when every record
// fits.
int32_t first_unfit_record(const double* data, int32_t used, int32_t position = 0);

// The checks of the layouts whose variable part has a shape of its own.
#define DL_CHECK_Nothing(layout)
#define DL_CHECK_Arrays(layout)
#define DL_CHECK_Text(layout)
#define DL_CHECK_ArraysText(layout)
#define DL_CHECK_Doubles(layout)
#define DL_CHECK_Checked(layout)                                                                   \
    namespace dl::layout {                                                                         \
    bool fits(const ListRecord& r);                                                                \
    }
#define DL_OPCODE(name, value, what, layout, rest, by, per) DL_CHECK_##rest(layout)
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
#undef DL_CHECK_Nothing
#undef DL_CHECK_Arrays
#undef DL_CHECK_Text
#undef DL_CHECK_ArraysText
#undef DL_CHECK_Doubles
#undef DL_CHECK_Checked

namespace dl::Image {
// The doubles of an image's sample planes (packed 8 bytes to a double),
// and of its mask (64 bits to a double), for `samples` samples a plane.
int64_t sample_doubles(int64_t samples, bool rgb_planes, bool wide);
int64_t mask_doubles(int64_t samples);
} // namespace dl::Image
