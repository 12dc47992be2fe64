// Argument signatures and named arguments of builtins.
//
// A signature holds one letter per argument, the first letter for the
// deepest argument; a mismatch is 47. A named argument reaches a builtin as
// a marker {32, 0, name} with its value directly above it.
#pragma once

#include "engine/engine.h"

// Checks the top n values against the signature; 0 or 47. A null signature
// only refuses objects (of native classes or of classes of the language).
int args_check(EngineContext* ctx, int n, const char* signature);

// Markers among positions 1 to n - 1 (a marker on top has no value).
int count_named_args(EngineContext* ctx, int n);
// The position of the value of the deepest named argument called `name`
// among the top n values; -1 when there is none.
int find_named_arg(EngineContext* ctx, int n, int32_t name);
// Reads a named argument as a real scalar or a 32-bit integer and removes the
// pair; 130 when it is absent, the getter's code (the pair stays) when its
// value does not fit.
int named_arg_get_real(EngineContext* ctx, int n, int32_t name, double* x);
int named_arg_get_int(EngineContext* ctx, int n, int32_t name, bool is_unsigned, int32_t* i);
// Moves every named pair among the top n values above the positional ones,
// keeping both orders; returns the number of pairs then on top.
int named_args_to_end(EngineContext* ctx, int n);
