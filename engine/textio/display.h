// The display of values: the text shown for a statement without a
// terminating semicolon ("name =" and the value), disp, format and rat, and
// the writers of each class of value.
//
// The layout is plain: one matrix row per line, no column splitting and no
// common scale factor. How numbers look follows the context's NumberFormat
// (digits, type letter, imaginary letter, loose spacing). Text is gathered
// in a line buffer and handed to a sink (the stream layer, or a test's) when
// a line ends or the buffer runs short, so rows of any length are written in
// chunks on one line; nothing is allocated.
#pragma once

#include <cstdint>

#include "engine/core/upcalls.h"
#include "engine/engine.h"

// Where display text goes. Each function returns 0 or a status; stop asks
// the host whether the user wants the display to end (checked after every
// row and every chunk of a line).
struct DisplaySink {
    int (*write)(EngineContext* ctx, int fd, const char* bytes, int n);
    int (*newline)(EngineContext* ctx, int fd);
    int (*buffering)(EngineContext* ctx, int fd, int mode);
    int (*probe)(EngineContext* ctx, int fd);
    bool (*stop)(EngineContext* ctx);
};

constexpr int kDisplayLineBytes = 512;
// A chunk of a line is written out before an element when fewer bytes than
// this remain, so that any one element fits.
constexpr int kDisplayElementRoom = 192;

// A line being written: the bytes gathered so far and the first failure.
struct DisplayOut {
    EngineContext* ctx;
    const DisplaySink* sink;
    int fd;
    int status; // 0, a sink's failure, or 501 after a stop request
    int pos;
    char line[kDisplayLineBytes];
};

void display_out_init(DisplayOut* out, EngineContext* ctx, const DisplaySink* sink, int fd);
// Appends n bytes (n < 0: up to a 0 byte), writing out full chunks.
void display_text(DisplayOut* out, const char* text, int n = -1);
// Makes room for one element (at least kDisplayElementRoom bytes).
void display_room(DisplayOut* out);
// Writes out the gathered bytes; then, with stop_test, asks the sink's stop
// (501 when the user asks to stop).
void display_flush(DisplayOut* out, bool stop_test = true);
// Writes out the line and a line end.
void display_end_line(DisplayOut* out);
// The NumberFormat's digits, within the bounds that every writer can hold.
int display_digits(const EngineContext* ctx);
// A number through the formatter, right-justified in width (left-justified
// with width 0).
void display_number(DisplayOut* out, double x, int precision, char conversion, int width);

// ---------------------------------------------------------------------------
// The display of a value.

// Shows the top value on fd and drops it. The no-value marker is dropped
// silently. 47 for values that have no display of their own (named-argument
// markers, references, objects of native classes), 501 when the user stops
// it; on failure the value stays.
int display_value_to(EngineContext* ctx, const DisplaySink* sink, int fd);
// The header "name =" (cut to 35 characters; "??? =" without a name) and the
// top value on descriptor 1. 47, with only the header written, for an object
// of a class written in the language.
int display_named_to(EngineContext* ctx, const DisplaySink* sink, const char* name, int name_len);

// The same through the stream layer: display_value(ctx, fd)
// (engine/core/upcalls.h), and the automatic display of an unterminated
// statement under the name of local `variable` on descriptor 1.
int display_name_header(EngineContext* ctx, int variable);

// The writers of one 2-D page of rows x columns elements, stored row by row.
// Each returns 0 or the first failure (501 when the user stops it).
int display_double_matrix(DisplayOut* out, int64_t rows, int64_t cols, const double* re,
                          const double* im);
// scalar: a 1-by-1 value shows "single" (or " (single)" when complex) after
// the number. Without width (inside a listing): no leading space, no
// padding and no line end.
int display_single_matrix(DisplayOut* out, int64_t rows, int64_t cols, const float* re,
                          const float* im, bool scalar, bool width);
// How display_int_matrix lays out its numbers.
struct IntMatrixStyle {
    bool suffix = false;    // the class name after each number
    bool width = false;     // as for single: columns and line ends, else as in a listing
    bool sign_mode = false; // one of "+", "-", " " per element
};
// size 1, 2, 4 or 8 bytes.
int display_int_matrix(DisplayOut* out, int size, bool is_unsigned, int64_t rows, int64_t cols,
                       const uint8_t* data, IntMatrixStyle style);
int display_char_matrix(DisplayOut* out, int64_t rows, int64_t cols, const uint16_t* units);
int display_logical_matrix(DisplayOut* out, int64_t rows, int64_t cols, const uint8_t* data,
                           bool sign_mode);

// ---------------------------------------------------------------------------
// Text of sizes and rationals.

// The one-line size and class summary ("2x3 int16 array", "uint8 number",
// "1x2 struct array (3 fields)"). Nothing is written unless 20 bytes are
// free below size.
struct SizeClass {
    char kind; // 'd' double, 's' single, 'i' integer, 'c' char, 'l' logical, 'C' cell, 'S' struct
    int elem_size;
    bool is_unsigned;
    bool complex;
    int ndims;
    const int32_t* dims;
    int32_t fields; // -1: none shown
};
void format_size_class(char* dst, int* pos, int size, const SizeClass& c);

// The continued-fraction approximation of x with at most max_terms terms
// (at most 21), stopping at the first convergent within tol of x or at an
// exact one. The numerator carries the sign of x.
void rational_approx(int max_terms, double x, double tol, double* num, double* den);

// The rational text of a real or complex number ("1/2", "-3/4+1j/3", "2j");
// tol < 0: 1e-6 x (|re| + |im|). sign_space puts a space before a
// non-negative number.
int format_rational_pair(EngineContext* ctx, char* dst, int* pos, bool sign_space, int size,
                         double re, double im, double tol, int max_terms = 9);

// ---------------------------------------------------------------------------
// Core functions.

// disp(x) and disp(x, fd=n) shown through the sink: 130 for another named
// argument, 108 for another number of ordinary arguments.
int core_disp_to(EngineContext* ctx, const DisplaySink* sink, int nargin);
int core_disp(EngineContext* ctx, int nargin);
// format(), format(option), format(option, letter): 109 for what the table
// does not know, 47 for arguments that are not text.
int core_format(EngineContext* ctx, int nargin);
// r = rat(x), rat(x, tol), rat(x, tol=t), [n, d] = rat(...).
int core_rat(EngineContext* ctx, int nargin, int nargout);
