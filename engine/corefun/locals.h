// The bodies of the instructions on locals: global and persistent
// declarations, clear, var2struct and the displays of assignments.
//
// Slots come from compiled code, which may come from a loaded image: they
// are checked by the local-variable functions they reach.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// global x (owner -1) and persistent x (owner: the declaring function's
// entry): local `slot` becomes a link to the variable of the
// user-function-table entry {1, name, cell, owner}, which starts as []
// when first declared. 12 when the slot or the entry does not exist, 5
// when the variable area is full; on failure the local is unchanged.
int declare_global(EngineContext* ctx, int32_t slot, int32_t owner);

// The instruction {global slot persistent}: refused in a sandboxed frame;
// a persistent belongs to the function of the nearest frame with locals.
int core_global(EngineContext* ctx, int32_t slot, int persistent);

// clear, clear(name, ...) and clear -f, with the n names on top.
int clear_locals(EngineContext* ctx, int n);

// var2struct: a struct of the defined locals of the nearest frame that has
// locals or runs a function.
int variables(EngineContext* ctx);

// showvar: the value of local `slot` under its name.
int show_local(EngineContext* ctx, int32_t slot);

// setshowvar, an assignment without semicolon: the value on top goes to
// local `slot` and is shown; nothing for no value; of a value sequence,
// all values but the last are shown and the last assigned.
int set_and_show(EngineContext* ctx, int32_t slot);
