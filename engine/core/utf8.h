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

// The code point of the sequence at bytes[*pos] within `length` bytes: 1
// and the position past it, or 0 with code point 0 and the position one byte
// further for an invalid or truncated sequence (the same rules as above).
int utf8_decode_code_point(int length, const uint8_t* bytes, int* pos, uint32_t* code_point);

// Writes the UTF-8 form of a code point (below 0x110000) to out, or only
// counts when out is null: the number of bytes, 1 to 4 (four from U+10000).
int utf8_encode_code_point(uint32_t code_point, uint8_t* out);

// The code point of the unit at units[0], or of the surrogate pair there; a
// high surrogate followed by anything else gives U+FFFD. units[1] must be
// readable.
uint32_t combine_surrogates(const uint16_t* units);

// The UTF-8 form of a file name followed by a NUL (dest holds 4 x count + 1
// bytes): the bytes before the NUL, or -1 for a NUL unit or a high
// surrogate without its low one, which could only name another file. A lone
// low surrogate takes three bytes.
int utf16_to_utf8_file_name(const uint16_t* units, int count, uint8_t* dest);

// Encodes one character of src (n units left) at buf[*pos] (size bytes):
// returns the units consumed (a surrogate pair is one 4-byte sequence and
// consumes 2; a high surrogate without its low one is consumed and writes
// nothing), or 0 when n < 1 or fewer than 4 bytes of room remain.
int utf8_put_char(int* pos, uint8_t* buf, const uint16_t* src, int n, int size);
