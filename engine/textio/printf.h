// The printf engine of the language: sprintf returns the formatted text,
// fprintf writes it to a descriptor, and error and warning format their
// messages with it. The format is walked together with the elements of all
// data arguments, and used again while elements remain.
//
// Conversions: "%" [flags - + space # 0] [width: digits or *] ["." precision:
// digits or *] letter, the letter being the first ASCII letter or "_" after
// the "%". Integral values print exactly through d i x X o (x and o of
// negative values in 64-bit two's complement) up to 2^63; other values and
// non-finite ones print as g. The default precision is 4.
#pragma once

#include <cstdint>

#include "engine/core/numeric.h"
#include "engine/engine.h"

// Where the element fetch stands: data arguments lie at positions from
// `next` down to `last`; `view` is the argument being read.
struct PrintfCursor {
    EngineContext* ctx;
    int next;
    int last;
    bool open;
    ArrayView view;
    int64_t index;
};

// One element: its value, and for 64-bit integer elements its exact bits.
struct PrintfElement {
    double x;
    bool exact64;
    bool is_unsigned;
    uint64_t bits;
};

// Opens the next data argument that has elements. *found is false when none
// remains, or when a container is met (which ends the output). 47 for an
// argument that is neither an array nor a container.
int printf_next_argument(PrintfCursor* c, bool* found);
// Takes the next element, skipping arguments without elements.
int printf_next_element(PrintfCursor* c, PrintfElement* e, bool* found);

// Formats the top nargin values (the format deepest) and replaces them by
// the text, a 1-by-n character array (0-by-0 when empty). With bytes, the
// text is encoded through the output character set and removed as well; the
// bytes stay readable until the next push. translate_newlines writes each
// line feed as the line end of the back-end of descriptor 1. 125 without a
// format; 3 when the text does not fit the free data stack. With
// literal_when_cut, a format given no data whose first pass stops at a
// conversion gives the format as written.
int printf_format(EngineContext* ctx, int nargin, bool translate_newlines, const uint8_t** bytes,
                  int32_t* count, bool literal_when_cut = false);

// s = sprintf(format, args...).
int core_sprintf(EngineContext* ctx, int nargin);
// fprintf([fd,] format, args...) and n = fprintf(...): fd 1 when the first
// argument is text, else that real scalar truncated.
int core_fprintf(EngineContext* ctx, int nargin, int nargout);
