// The data instructions that call bodies: display and streams, lists,
// variables, globals and persistents, clear, and the core functions. The
// interpreter runs the literals, stack shuffles and plain variable reads
// and writes itself and hands every other data instruction here.
#pragma once

#include <cstdint>

#include "engine/core/upcalls.h"
#include "engine/engine.h"

// global x (owner -1) and persistent x (owner: the declaring function's
// entry): local `slot` becomes a link to the variable of the
// user-function-table entry {1, name, cell, owner}, which starts as []
// when first declared. 12 when the slot or the entry does not exist, 5
// when the variable area is full; on failure the local is unchanged.
int declare_global(EngineContext* ctx, int32_t slot, int32_t owner);

// clear, clear(name, ...) and clear -f, with the n names on top.
int clear_locals(EngineContext* ctx, int n);

// var2struct: a struct of the defined locals of the nearest frame that has
// locals or runs a function.
int variables(EngineContext* ctx);
