// Text in values: character arrays of 16-bit units made from 8-bit, 16-bit,
// UTF-8 and host-encoded text; string buffers that a builtin fills in the
// data stack and then turns into its result without a copy; and reading
// character arrays as 16-bit or 8-bit text, in place, copied or encoded.
//
// A length n below 0 means the text ends at its first 0 byte or unit.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Pushing strings.
int push_string_bytes(EngineContext* ctx, int32_t n, const char* text);
int push_string16(EngineContext* ctx, int32_t n, const uint16_t* units);
int push_string_utf8(EngineContext* ctx, int32_t n, const char* text);
int push_string_charset(EngineContext* ctx, int32_t n, const char* text);

// String buffers: n units, -1 for the largest the free data stack allows
// (4 x free units - 24), -2 for 2 x free units; the length used is written
// back (in bytes, twice the units, for push_byte_buffer when n was negative).
// 3 when a buffer of at least one unit does not fit.
int push_string_buffer(EngineContext* ctx, int32_t* n, uint16_t** data);
int push_byte_buffer(EngineContext* ctx, int32_t* n, uint8_t** data);
// The buffer on top becomes a 1-by-n character array of its first n units,
// of its first n bytes widened, or of its first n bytes decoded.
int top_finish_string16(EngineContext* ctx, int32_t n);
int top_finish_string8(EngineContext* ctx, int32_t n);
int top_utf8_to_string(EngineContext* ctx, int32_t n);
int top_bytes_to_string(EngineContext* ctx, int32_t n);

// Reading character arrays (46 for other values).
// Without a length pointer the argument is rewritten as a row ending in a 0
// unit, and the units returned are terminated.
int arg_get_string16(EngineContext* ctx, int position, uint16_t** units, int32_t* n);
// Narrows the argument in place to bytes followed by a 0 byte; the argument
// must not be read as a character array afterwards.
int arg_get_string8(EngineContext* ctx, int position, char** text, int32_t* n);
// Copies the low bytes into buffer; without a length pointer a 0 byte
// follows. 110 when the text does not fit.
int arg_get_string8_copy(EngineContext* ctx, int position, char* buffer, int32_t capacity,
                         int32_t* n);
int pop_string8_copy(EngineContext* ctx, char* buffer, int32_t capacity, int32_t* n);
// Replaces the argument by a uint8 row of its text encoded through the host's
// output converter (with a counted 0 byte when terminated).
int arg_get_string_encoded(EngineContext* ctx, int position, bool terminate, uint8_t** bytes,
                           int32_t* n);
bool string16_to_bytes(EngineContext* ctx, int32_t n, const uint16_t* units, bool terminate,
                       uint8_t* dest, int64_t capacity, int64_t* count);
