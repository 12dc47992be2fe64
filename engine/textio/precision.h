// Precision names of the binary readers and writers (fread, sread, fwrite,
// swrite, bwrite): element size, signedness, byte order and kind.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct PrecisionEntry {
    char name[12];
    int32_t size;
    uint8_t is_unsigned;
    uint8_t big_endian;
    uint8_t is_char;
    uint8_t is_float;
};

// The 36 names, ended by an entry with an empty name.
extern const PrecisionEntry kPrecisionTable[];

// Reads the precision at `position` (8-bit text of at most 11 characters,
// else 110). With keep given, a leading "*" is removed and sets it. The
// name must equal a table name exactly, else 109.
int parse_precision(EngineContext* ctx, int position, PrecisionEntry* out, bool* keep);

// The default precision: one unsigned byte.
PrecisionEntry default_precision();
