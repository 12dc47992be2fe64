// Bounded byte-string helpers shared by every text producer of the engine.
//
// Writers take a buffer, an in/out position (the index of the next byte to
// write) and a bound `size` (an index); they never write at or past `size`
// and write no terminating NUL unless they say so. A length below zero means
// a NUL-terminated text.
#pragma once

#include <cstdint>

// Copies min(n, size) bytes of src to dst (n < 0: up to src's terminator),
// correctly when the two overlap in either direction, and writes a NUL after
// them when fewer than size bytes were copied (so a full copy is unterminated).
void text_copy_bounded(int n, const char* src, char* dst, int size);

// True when the two names are equal over their whole lengths; two given
// lengths that differ are unequal at once. ignore_case folds ASCII A-Z only.
bool names_equal(int len1, const char* s1, const char* s2, int len2, bool ignore_case);

int text_length(const char* s);

// Appends the NUL-terminated src while pos + 1 < size (one byte stays free for
// the caller's terminator); returns the first byte of src not copied.
const char* buf_append_text(const char* src, int* pos, int size, char* dst);

// Appends n bytes while pos + 1 < size; returns the bytes appended.
int buf_append_bytes(int n, int* pos, char* dst, const char* src, int size);

// Padding: the i-th copy (from 0) is written only while pos + i < size, pos
// having advanced by the i copies already written, so a fill takes at most
// half the room left and a fill that fits in that half is never cut. Returns
// the copies written.
int buf_append_repeat(int* pos, int64_t count, char* dst, char byte, int size);
void buf_append_repeat16(int* pos, int64_t count, uint16_t* dst16, uint16_t unit, int size);
