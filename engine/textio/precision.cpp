// The precision table: twelve plain names, the same with ";l" (little-endian,
// as the plain ones) and with ";b" (big-endian for sizes above one byte).
#include "engine/textio/precision.h"

#include <cstring>

#include "engine/builtin.h"

// The fields of each row are name, size, is_unsigned, big_endian, is_char and is_float. One-byte
// rows keep big_endian 0 under every suffix.
#define PLAIN_ROWS(suffix, big)                                                                    \
    {"int8" suffix, 1, 0, 0, 0, 0}, {"int16" suffix, 2, 0, big, 0, 0},                             \
        {"int32" suffix, 4, 0, big, 0, 0}, {"int64" suffix, 8, 0, big, 0, 0},                      \
        {"uint8" suffix, 1, 1, 0, 0, 0}, {"uint16" suffix, 2, 1, big, 0, 0},                       \
        {"uint32" suffix, 4, 1, big, 0, 0}, {"uint64" suffix, 8, 1, big, 0, 0},                    \
        {"char" suffix, 1, 0, 0, 1, 0}, {"uchar" suffix, 1, 1, 0, 1, 0},                           \
        {"single" suffix, 4, 0, big, 0, 1}, {                                                      \
        "double" suffix, 8, 0, big, 0, 1                                                           \
    }

// Plain and ";l" rows are equal apart from the name. The empty-name row ends the scan in
// parse_precision.
const PrecisionEntry kPrecisionTable[] = {
    PLAIN_ROWS("", 0),
    PLAIN_ROWS(";l", 0),
    PLAIN_ROWS(";b", 1),
    {"", 0, 0, 0, 0, 0},
};

#undef PLAIN_ROWS

PrecisionEntry default_precision() {
    return {"uint8", 1, 1, 0, 0, 0};
}

int parse_precision(EngineContext* ctx, int position, PrecisionEntry* out, bool* keep) {
    char name[13];
    int32_t n = 0;
    int st = arg_get_string8_copy(ctx, position, name, sizeof name, &n);
    // With n at most 11, name[n] stays inside the 13-byte buffer for the terminator.
    if (st == ST_TOO_LARGE || (st == 0 && n > 11)) return ST_TOO_LARGE;
    if (st) return st;
    name[n] = 0;
    const char* text = name;
    if (keep) {
        *keep = text[0] == '*';
        if (*keep) ++text;
    }
    for (const PrecisionEntry* e = kPrecisionTable; e->name[0]; ++e) {
        // Matching is exact and case-sensitive, so "UINT8" or "uint8 " falls through to
        // ST_UNKNOWN_OPTION.
        if (std::strcmp(e->name, text) == 0) {
            *out = *e;
            return 0;
        }
    }
    return ST_UNKNOWN_OPTION;
}
