// Sizes and array constructors: helpers shared with other core functions.
// The bodies are declared in engine/corefun/corefun.h.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// A class name that zeros, ones and eye accept as their last argument.
struct ClassOptionRecord {
    const char* name;
    int32_t elem_kind; // 0 double, -1 single, else the bytes of an integer
    int32_t is_unsigned;
};
// Ended by a record with a null name.
extern const ClassOptionRecord kClassOptions[];

// The record named exactly by the character array at a position; 109 when
// none is, 46 when the value is no character array.
int class_option_find(EngineContext* ctx, int position, const ClassOptionRecord** found);

// Turns the cell on top into a list of its elements in storage order (its
// dimension record dropped); a list is left as it is, anything else is 46.
int cell_to_list(EngineContext* ctx);
