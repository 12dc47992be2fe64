// The interpreter: runs code words from the context's code location until
// the code ends, an uncaught error ends it, the user halts it, or, time
// sliced, it suspends itself for the host to resume later.
//
// Calls never recurse through the host's stack: a call pushes a frame and
// moves the location, a return pops it. The location is kept as an offset
// (kind-1 offsets count from the code origin), so the block and the code may
// move between two runs; the running loop converts to a raw pointer only
// while it runs.
#pragma once

#include "engine/code/code_operands.h"
#include "engine/engine.h"

// A deferred call queued by library code: called as fn(ctx, argument)
// between two instructions.
using DeferredFn = void (*)(EngineContext* ctx, uintptr_t argument);

// run_by_name is declared in the host face (engine/engine.h).

// The code word at the location; null for kind 0.
const CodeWord* code_pointer(EngineContext* ctx);
// Stores ip as the location's offset in its kind's area and returns it (kind
// 0: stores nothing, returns 0).
int32_t code_offset(EngineContext* ctx, const CodeWord* ip);
// The location (kind 1 or 3) of a code word in the code area or on the data
// stack; false elsewhere.
bool code_location_of(EngineContext* ctx, const CodeWord* at, CodeLocation* out);
// Stores ip as the location and offers the processor to another task; true
// when nothing is left to run, else ip is the code to run next.
bool save_code_location(EngineContext* ctx, const CodeWord** ip);
// Runs the oldest deferred call, if any; ip (may be null) is stored as the
// location around it and reloaded after.
void run_deferred_callback(EngineContext* ctx, const CodeWord** ip);
// 500 when no break is requested, else 501 (after the "+onabort" hooks).
int poll_at_backward_jump(EngineContext* ctx);

// Compiled code kept in the program's constant data (location kind 5)
// counts its offsets from this origin; null until a library sets it.
void code_set_constant_origin(const CodeWord* origin);
