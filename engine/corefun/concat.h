// Concatenation and list literals: helpers that other core functions share.
// The bodies themselves are declared in engine/corefun/corefun.h, and
// core_concat, which the engine core calls too, in engine/core/upcalls.h.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Rewrites the struct or struct array on top so that every element has
// exactly the `count` fields `ids`, in that order: a missing field becomes
// [], another field is dropped. Left untouched when it already has them.
// 46 when the top value is no struct; 1 or 3 without room.
int struct_conform_fields(EngineContext* ctx, const int32_t* ids, int count);

// Replaces every value sequence among the top n values by its elements, in
// place, and gives the number of values that then stand for the n.
int expand_value_sequences(EngineContext* ctx, int n, int* count);
