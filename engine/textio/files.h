// The core functions on descriptors: line reads, binary reads and writes,
// closing, positioning and redirection. Descriptors belong to back-ends
// (the file back-end's fopen, the host's standard streams); these bodies
// reach them only through the stream layer.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Lines (engine/textio/line_input.cpp). The line read so far survives a 502
// on the stacks: a buffer and a marker above the inputs.
int core_fgetl(EngineContext* ctx, int nargin);
int core_fgets(EngineContext* ctx, int nargin);
// Reads one line from fd into a byte buffer that this call pushes (at most
// max bytes, max < 0: the buffer's half), or that a marker on top says a
// previous call left with the bytes read so far. On 0 the line, decoded
// through the input character set, replaces the buffer (strip removes a
// final line feed); on 502 the buffer and a marker stay; otherwise nothing
// stays. `reserve` is the part of the free data stack the buffer may take,
// as a divisor.
int read_line_fd(EngineContext* ctx, int fd, bool strip, int64_t max, int reserve);
// The descriptor argument of fgetl, fgets, fscanf, fread and fwrite: any
// real scalar, truncated toward zero.
int arg_get_descriptor(EngineContext* ctx, int position, int* fd);

// Binary data (engine/textio/binary_io.cpp).
int core_fread(EngineContext* ctx, int nargin, int nargout);
int core_sread(EngineContext* ctx, int nargin, int nargout);
int core_fwrite(EngineContext* ctx, int nargin);
int core_swrite(EngineContext* ctx, int nargin);
int core_bwrite(EngineContext* ctx, int nargin);

// Closing, positions and redirection (engine/textio/file_control.cpp).
int core_fclose(EngineContext* ctx);
int core_frewind(EngineContext* ctx);
int core_fseek(EngineContext* ctx, int nargin, int nargout);
int core_ftell(EngineContext* ctx);
int core_feof(EngineContext* ctx);
int core_redirect(EngineContext* ctx, int nargin, int nargout);
// The builtin fionread of the engine's table.
int builtin_fionread(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
