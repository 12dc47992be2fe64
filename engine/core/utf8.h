// UTF-8 to and from the UTF-16 units of character arrays, one character at a
// time. The engine's own character-set converters built on them (which hosts
// install in the context) are declared in the host face, engine/engine.h.
//
// The decoder refuses overlong forms and values above U+10FFFF, so text
// checked as bytes cannot gain a '/' or a NUL by decoding; encoded surrogates
// still decode, so that every unit sequence survives encoding and decoding.
#pragma once

#include <cstdint>

// Decodes the sequence at bytes[*pos] (pos may be null, meaning 0) within
// `count` bytes into out (room for 2 units): returns the units written (1, or
// 2 for a surrogate pair) and advances the position past the sequence; an
// invalid or truncated sequence writes nothing, advances by one byte and
// returns 0.
int utf8_to_utf16(const uint8_t* bytes, int* pos, int count, uint16_t* out);

// Encodes one character of src (n units left) at buf[*pos] (size bytes):
// returns the units consumed (a surrogate pair is one 4-byte sequence and
// consumes 2; a high surrogate without its low one is consumed and writes
// nothing), or 0 when n < 1 or fewer than 4 bytes of room remain.
int utf8_put_char(int* pos, uint8_t* buf, const uint16_t* src, int n, int size);
