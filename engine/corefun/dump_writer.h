// The text sink the dump's walker and array writer share: a buffer of
// units that either is the result (buffer mode) or is flushed to a
// descriptor whenever room runs short and at every line end.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/core/numeric.h"

struct DumpWriter {
    EngineContext* ctx;
    uint16_t* buf;
    int32_t cap;
    int32_t pos;
    int fd;       // < 0: buffer mode
    bool dry;     // writes nothing: the depth check before the dump
    bool compact; // ", " and "; " instead of line ends, no wrapping
    int precision;
    bool round_trip;
    int column = 0; // units on the current line

    int flush();
    // Room for n more units: a flush in descriptor mode, 3 in buffer mode.
    int room(int n);
    int put(uint16_t u);
    int ascii(const char* text, int n);
    int ascii(const char* text);
    int number(int64_t n);
    int newline();
    // "," and a line end, or ", " when compact; polls the break in
    // descriptor mode.
    int separator();
    // Between the rows of a matrix: "; " when compact, else a line end
    // and the same poll.
    int row_end();
    int line_break();
};

// The array of the view as source text.
int dump_array_text(DumpWriter& w, const ArrayView& v, bool complex);
// The most brackets that text opens one inside another (not fewer).
int dump_array_brackets(const ArrayView& v, bool complex);
