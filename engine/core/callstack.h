// The call stack as the user sees it: the display of an uncaught error with
// one line per calling function, and the names of the locals of the nearest
// frame that has locals.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// The local names of the nearest frame that has locals (the base frame at
// the command level): their number and the first of their 32-byte names
// (not terminated at 32), which follow each other. count 0 and names null
// when no frame has named locals. The names lie in the block: they are
// valid until the next push, pop or growth.
void frame_local_names(EngineContext* ctx, int32_t* count, const char** names);

// Writes the error `status` with its location to descriptor 2, then one
// line per calling function ("-> lib/fn;line"), folding runs of identical
// recursive frames into "n recursive calls". Functions that hide their
// implementation do not appear: the error is shown at the call of the
// outermost of them, whose name becomes the location's where text.
void print_call_stack(EngineContext* ctx, int status);
