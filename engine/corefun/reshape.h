// Reshaping and permutation: helpers shared with other core functions. The
// bodies are declared in engine/corefun/corefun.h.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Replaces the array, list, cell, struct or struct array on top by the same
// elements with the dimensions permuted: result dimension i is the value's
// dimension order[i] (1 beyond its own), for i < ndims. A list becomes a
// cell. 47 for other values.
int top_permute(EngineContext* ctx, int ndims, const int32_t* order);
