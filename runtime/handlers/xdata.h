// Exchange texts ("%VK xdata"): what export handlers write for other
// programs and import handlers read back. A text is an optional type line
// "%VK xdata \"TYPE\"", an optional link line "%VK link ID INDEX" (decimal,
// at least two digits each), then the data: a string's bytes, a real
// matrix as tab-separated rows, or, with a type line, source text that
// rebuilds the value. Line ends follow the header's line_end_mode.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Where an export handler's text goes: `capacity` bytes at `text`, of which
// *length are produced so far.
struct XdataBuffer {
    char* text;
    int32_t capacity;
    int32_t* length;
};

// Appends the top value (left on the stack) as data; as source text when
// `as_source`. 10000 when the buffer is too small, else the conversion's
// error.
int xdata_write_value(InstanceBlockHeader* block, const XdataBuffer& out, bool as_source);
// Puts the type line of the top value (a string; left on the stack) and,
// with link_index >= 0, the link line in front of the text produced.
int xdata_put_type(InstanceBlockHeader* block, const XdataBuffer& out, int32_t instance,
                   int32_t link_index);

// Pushes the data (code 38) or the type (39) of an exchange text of
// `length` bytes: the empty string without text, "text" and the whole text
// without a type line; the data must compile to exactly one value (124)
// built from data alone (108).
int read_xdata(InstanceBlockHeader* block, int32_t code, const char* text, int32_t length);
