// Named arguments beyond the builtin face (engine/builtin.h declares the
// signatures and the getters of named arguments). (engine/core/args.cpp)
#pragma once

#include "engine/builtin.h"

// Moves every named pair among the top n values above the positional ones,
// keeping both orders; returns the number of pairs then on top.
int named_args_to_end(EngineContext* ctx, int n);
