// The engine's one number-to-text formatter, its front ends, the integer
// formatters and the decimal parser.
//
// Every writer puts 8-bit ASCII at dst[*pos], advances *pos and never writes
// at or past `size` (an index into dst); nothing is NUL-terminated. A writer
// returns 0 when its whole text was written and ST_DATA_OVERFLOW (3) when the
// text was cut for lack of room, so that a caller writing into a growable
// area can grow it and format again. Digits come from a correctly rounded,
// locale-independent decimal conversion: at most 17 significant digits, zeros
// beyond; exact ties round away from zero.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// A complex number as real part, sign, imaginary part and 'i' or 'j'.
int format_complex_pair(char* dst, int* pos, int precision, char conversion, int width,
                        char imaginary_letter, int size, double re, double im, bool left);

// Integer formatters: sign or prefix, then at least min_digits digits, padded
// with spaces to width on the left (or on the right with the left flag). The
// number itself is written whole, keeping one byte free, or not at all. The
// decimal ones read value as two's complement unless is_unsigned.
int format_int_decimal(char* dst, int* pos, uint32_t value, bool is_unsigned, NumberStyle style,
                       int min_digits, int size);
int format_int64_decimal(char* dst, int* pos, uint64_t value, bool is_unsigned, NumberStyle style,
                         int min_digits, int size);
int format_int_hex(char* dst, int* pos, uint32_t value, int min_digits, NumberStyle style,
                   int size);
int format_int64_hex(char* dst, int* pos, uint64_t value, int min_digits, NumberStyle style,
                     int size);
int format_int_octal(char* dst, int* pos, uint32_t value, int min_digits, NumberStyle style,
                     int size);
int format_int64_octal(char* dst, int* pos, uint64_t value, int min_digits, NumberStyle style,
                       int size);
int format_int64_binary(char* dst, int* pos, uint64_t value, int width, int size);

// The converter behind parse_double, for callers that scan their own number
// texts (the compiler's literals): digits with an optional point, then
// optionally 'e' or 'E', a sign and digits. Correctly rounded; out of range,
// infinity or 0; without any digit, 0.
double decimal_to_double(const char* text, int length);
