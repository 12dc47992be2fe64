// The bytes that the encoders and digests take from a data argument.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// The bytes of the argument at `position`. An integer or logical array gives
// its own elements, all their bytes in storage order (*pushed false). A
// character array gives its units narrowed to bytes in a uint8 row pushed on
// top (*pushed true), so that the argument is left as it was for a retry
// after growth; a unit above 0xFF has no byte and gives 108. Any other value
// gives 47.
int arg_get_data_bytes(EngineContext* ctx, int position, const uint8_t** bytes, int64_t* n,
                       bool* pushed);
