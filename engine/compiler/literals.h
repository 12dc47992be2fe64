// Literals of gathered expressions and the code words they compile to:
// numbers, integer-class literals, strings with their escapes, base64 inline
// data and verbatim text.
//
// Every function reads the literal at text[*pos], moves *pos past it, and
// appends its instruction to the code unit `unit` at word *code_pos,
// advancing *code_pos; `room` is the unit's size in words, so no word is
// written at or beyond unit[room]. Positions in the unit count from its
// start: the nop padding before a double operand depends on them, never on
// the address, so a unit compiles to the same words wherever it lies. On
// failure nothing is appended (*code_pos is unchanged, though words beyond it
// may have been written) and *pos is left where the problem was found, so
// that the caller can name the character in its message.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"

struct EngineContext;

// A numeric literal: text[*pos] is a digit, or '.' followed by a digit.
//
// Decimal literals are converted with correct rounding; 0x (hexadecimal), 0b
// (binary) and a leading 0 followed by a digit (octal) give whole numbers,
// rounded to the nearest double when they are too long. A '.' is part of a
// decimal literal unless '*', '/', '\' or '^' follows (`2./x`). Suffixes: 'i'
// or 'j' for imaginary, then "single". Code: -pushsinglereal/-pushsingleimag
// for single; push0 for 0; push1 or pushj for 1; pushrealint or pushintimag
// for a whole number up to 32767 written without '.' or negative exponent;
// else -pushreal or -pushimag with the double.
//
// When the identifier run at the literal holds "int" followed by more text it
// is an integer-class literal (`12int8`, `0xffuint16`, `017uint64`): digits
// in any base modulo 2^64, then "int" or "uint" (179 otherwise, *pos on the
// offending character), then the size 8, 16, 32 or 64 (178 otherwise).
// Sizes 32 and 64 use the one-word form when the value is the sign extension
// of its low 16 bits, else the long form.
//
// Statuses: 6 the unit has no room; 178, 179 as above.
int lex_numeric_literal(const char* text, int length, int* pos, CodeWord* unit, int64_t room,
                        int64_t* code_pos);

// A string literal: text[*pos] is its opening quote. '' stands for a quote;
// a '\' starts an escape (\" \' \\ \a \b \f \n \r \t \v, \x with up to 2
// hexadecimal digits, \u with up to 4, \U with up to 8 naming a code point,
// \ with 1 to 3 octal digits). Bytes of 128 or more go through the context's
// charset_decode_fn (taken as they are without one). The literal is 8-bit
// (-pushstring) until a unit above 255 makes it 16-bit (pushwstring); with
// the context's wide_strings it is 16-bit from the start.
//
// Statuses: 6 the unit has no room; 110 more than 65535 units; 169 no closing
// quote; 170 an unknown escape or a \U code point beyond U+10FFFF (*pos on
// the '\').
int lex_string_literal(const EngineContext* ctx, const char* text, int length, int* pos,
                       CodeWord* unit, int64_t room, int64_t* code_pos);

// Inline data: text[*pos] is the '@' of "@/", followed (after optional blanks
// and line ends) by the word "base64" and base64 text (RFC 4648 alphabet;
// blanks and line ends between characters are ignored; the data stops at the
// first other character or '='). Code: pushbytes with a 32-bit byte count
// and the bytes. Statuses: 6 no room; 161 not "base64", or fewer than seven
// characters after "@/"; 162 a group cut short or a partial group without its
// '=' padding.
int lex_inline_data(const char* text, int length, int* pos, CodeWord* unit, int64_t room,
                    int64_t* code_pos);

// Verbatim text: text[*pos] starts the context's verbatim opening text (see
// lex_verbatim_at). Everything up to the closing text (skipped) or the end is
// compiled as -pushstring, or -dispstring with the context's verbatim_flag.
// Statuses: 6 no room; 110 more than 65535 bytes.
int lex_verbatim_literal(const EngineContext* ctx, const char* text, int length, int* pos,
                         CodeWord* unit, int64_t room, int64_t* code_pos);

// Appends n bytes as a string literal with the given opcode: -pushstring,
// -dispstring, or (with `wide`) the 16-bit pushwstring/-dispwstring with each
// byte widened. Statuses: 6 no room; 110 more than 65535 bytes.
int lex_emit_string(CodeWord* unit, int64_t room, int64_t* code_pos, CodeWord opcode,
                    const char* bytes, int n, bool wide);
