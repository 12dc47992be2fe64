// The source dump: any value written as source text that rebuilds it when
// evaluated (dumpvar, the listing of a frame's variables, and the runtime's
// conversions of values to text). Text is made of 16-bit units, either into
// a caller's buffer or, through io_write_wide, to a descriptor.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/parts_face.h"
#include "engine/runtime_face.h"

// The precision that asks for the shortest text that reads back: 15 digits
// after the point, or 16 or 17 significant digits when 15 would change the
// double (7, else 8 or 9 for singles). Any other precision is used as given.
constexpr int kDumpRoundTrip = 0;

// Deepest level of a dump: the value itself is level 1.
constexpr int kDumpMaxLevels = 30;
// Brackets one inside another that the compiler reads back in a statement.
constexpr int kDumpMaxBrackets = 30;

// The same for the value at a position, which stays where it is; at is
// the position in the buffer.
int dump_value_at(EngineContext* ctx, int position, int32_t capacity, int32_t* at, uint16_t* buffer,
                  int fd, const char* name, int name_len, bool compact, int precision);

// Writes n units to descriptor fd through the output character set (UTF-8
// when the host installed none), chunk by chunk; the status of the first
// failing write.
int io_write_wide(EngineContext* ctx, int fd, const uint16_t* text, int n);

// Appends the NUL-terminated bytes of text as units while *position is
// below capacity.
void text16_append_ascii(uint16_t* buffer, int32_t capacity, int32_t* position, const char* text);
// The n bytes written at the byte offset of unit *position become n units,
// widened in place from the last; the position advances by n.
void text16_widen_in_place(uint16_t* buffer, int32_t* position, int32_t n);

// Writes one variable to descriptor 2: kind 'g' and 'p' first write a line
// "global name" or "persistant name"; a cell other than -1 is dumped with
// its name.
int dump_variables(int kind, EngineContext* ctx, int32_t cell, const char* name, int name_len,
                   int precision);

// dumpvar(value), dumpvar(name, value), dumpvar(fd, name, value), with the
// named arguments fd (without an output) and NPrec.
int builtin_dumpvar(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
