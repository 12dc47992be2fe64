// The saved engine image: the engine's areas and a few context fields as a
// saved application carries them, and the loader that restores them into the
// current block. Writing images is not part of the system.
//
// An image is a sequence of chunks: an 84-byte header of 21 little-endian
// int32, the descriptor stack (D words), the data stack (A units), the
// variable area (V cells), the function table (F entries of 16 bytes), the
// code behind it (K units), the symbols (S bytes) and a 4-byte trailer.
//
// Images are outside input: the loader checks every count, offset, link and
// builtin number it takes from one before the engine uses it. Code positions
// in an image count from the code origin behind the function table, as in
// memory, so an image loads into a table of another size unchanged.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/engine.h"
#include "engine/runtime_face.h"

// Header words.
enum ImageHeaderWord : int {
    IMG_DESC_WORDS = 0,
    IMG_DATA_UNITS = 1,
    IMG_VAR_CELLS = 2,
    IMG_FUN_COUNT = 3,
    IMG_CODE_UNITS = 4,
    IMG_SYM_BYTES = 5,
    IMG_FRAME = 6,
    IMG_LOCATION_KIND = 7,
    IMG_LOCATION_FLAG = 8,
    IMG_LOCATION_OFFSET = 9,
    IMG_TASK_LIST = 10,
    IMG_RESERVED_B = 11,
    IMG_RESERVED_C = 12, // three words
    IMG_FORMAT_DIGITS = 15,
    IMG_FORMAT_LETTER = 16,
    IMG_FORMAT_IMAG = 17,
    IMG_FORMAT_LOOSE = 18,
    IMG_FORMAT_WORD = 19,
    IMG_FORMAT_SWITCH = 20,
    IMG_HEADER_WORDS = 21,
};
constexpr int kImageHeaderBytes = 4 * IMG_HEADER_WORDS;
constexpr int kImageTrailerBytes = 4;

// read_chunk and load_engine_state are on the builtin face (engine/builtin.h),
// where the runtime's restore of saved applications reaches them.
