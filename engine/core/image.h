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
#include <cstdio>

#include "engine/engine.h"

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

// Reads one chunk of n bytes into dest: n bytes as they are when n is 8 or
// less, else an unsigned 32-bit little-endian length z and z bytes of a zlib
// stream that must inflate to exactly n bytes. False on a short read or a bad
// stream. Inflates with a bounded buffer and no allocation.
bool read_chunk(void* dest, int64_t n, std::FILE* stream);

// Restores an image from the stream into the current areas. 0 when loaded;
// 306 when the header cannot be read; 1, 3, 5 or 6 when an area is too small
// (grow it and load again from the start); 504 during a run; 600 for an image
// that is malformed or was written for other libraries. 306, 504, the growth
// codes and a refused header leave the context untouched; a failure after
// that resets the engine to an empty state. reason (optional) receives a
// short text naming the check that refused the image.
int load_engine_state(std::FILE* stream, EngineContext* ctx, const char** reason = nullptr);
