// Base64 and base32 text (RFC 4648 alphabets) on plain byte buffers; no
// engine state. The encoders break lines: before a group of output
// characters an LF is written when the output position, LFs counted, is 60
// modulo 61, which gives base64 lines of 60 characters and base32 lines of
// 304. The decoders are lenient: they skip characters outside their
// alphabet and stop after the first group that is short of a full one.
//
// Every function returns false, with *out_len the bytes written so far, when
// the next group would not fit into `capacity`.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

bool base64_encode(const uint8_t* in, int64_t n, char* out, int64_t capacity, int64_t* out_len);
bool base32_encode(const uint8_t* in, int64_t n, char* out, int64_t capacity, int64_t* out_len);

bool base64_decode(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len);
bool base32_decode(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len);

// The codec `kind` ('e' and 'd' base64, 'E' and 'D' base32) with a break
// check every few thousand groups: 0, ST_DATA_OVERFLOW when the next group
// would not fit, ST_HALTED when the check said stop; *out_len as above.
int base_codec(int kind, const uint8_t* in, int64_t n, uint8_t* out, int64_t capacity,
               int64_t* out_len, BreakCheck& check);

// base64_decode_quantum, the decoder of one group, is on the builtin face.
