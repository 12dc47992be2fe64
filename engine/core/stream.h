// The stream layer: every byte the engine writes or reads passes through
// here. The engine owns no files or consoles; it knows descriptors and hands
// each request to the hook records of the registered libraries, newest first,
// until one owns the descriptor (an answer other than 302). Standard output
// and standard error follow the context's RedirectTable; descriptor 6 is the
// host's capture buffer.
//
// Descriptors: 0 standard input (no owner: end of file), 1 standard output,
// 2 standard error, 3 the console's third stream, 6 the capture buffer, from
// 1024 ranges reserved by back-ends with io_reserve_fds.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// The requests of io_control.
enum IoControlOp : int {
    IOC_END_OF_FILE = 0,
    IOC_SEEK_FROM_START = 1,
    IOC_SEEK_FROM_CURRENT = 2,
    IOC_SEEK_FROM_END = 3,
    IOC_TELL = 4,
    IOC_FLUSH = 5,
    IOC_FFLUSH = 6,
    IOC_BEFORE_BINARY_READ = 7,
    IOC_BYTES_AVAILABLE = 8,
};

// Newline styles of "+write" records (their min_in byte).
enum NewlineStyle : int { NEWLINE_CR = 0, NEWLINE_LF = 1, NEWLINE_CRLF = 2 };

constexpr int kCaptureFd = 6;
constexpr int kFirstReservedFd = 1024;

// Writes length bytes (length < 0: up to the terminating 0). With no "+write"
// record registered at all, writes to 1, 2 and 3 succeed and are discarded.
int io_write(EngineContext* ctx, int fd, const char* bytes, int length);
// Writes n 16-bit units (n < 0: up to a 0 unit), encoded through the output
// character set (API slot 118, also known as io_write_text16).
int io_write_value(EngineContext* ctx, int fd, const uint16_t* text16, int n);
inline int io_write_text16(EngineContext* ctx, int fd, const uint16_t* text16, int n) {
    return io_write_value(ctx, fd, text16, n);
}
// Writes x with the digits of the number format and conversion 'g'.
void io_write_number(EngineContext* ctx, int fd, double x);
// Ends a line: each "+write" record receives the line end of its own style.
int io_write_newline(EngineContext* ctx, int fd);
// Tells the back-end that a block of output begins (1) or ends (0).
int io_set_buffering(EngineContext* ctx, int fd, int mode);
// Passes a control request; int_result receives the value word of TELL and
// BYTES_AVAILABLE, bool_result the end-of-file answer (either may be null).
int io_control(EngineContext* ctx, int fd, int request, int32_t value, int32_t* int_result,
               bool* bool_result);
// Reads at most length bytes; line_mode asks for one line, whose end (CR or
// LF) is stored as LF. 502: no data yet (the caller retries later); 306: end
// of file; for 502 and partial lines count holds the bytes read so far.
int io_read(EngineContext* ctx, int fd, char* buffer, int length, bool line_mode, int* count);
// Returns the first of n new descriptor numbers.
int32_t io_reserve_fds(EngineContext* ctx, int n);

// Closes fd; fd -1 closes every descriptor of every back-end.
int io_close(EngineContext* ctx, int fd);
// 0 when fd can be written (checked before a value is displayed).
int io_probe_descriptor(EngineContext* ctx, int fd);
// The line end of the back-end that owns descriptor 1, NUL-terminated.
void hook_line_ending(EngineContext* ctx, char out[3]);
// Converts n units of 16-bit text to bytes for a back-end of the given
// newline style, a line feed becoming that style's line end; count receives
// the bytes written, always followed by a 0 byte. dst may be the buffer of
// src16 itself. False when not all of the text fits in size bytes.
bool text16_to_output_bytes(int* count, char* dst, EngineContext* ctx, int newline_style,
                            const uint16_t* src16, int n, int size);
