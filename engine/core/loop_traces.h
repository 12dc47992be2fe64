// Loop traces: a loop made only of scalar statements, decoded once into
// steps that run with the values in registers (engine/core/loop_traces.cpp).
// The interpreter loop (engine/core/interp.cpp) enters them at loop heads.
#pragma once

#include "engine/core/interp_ops.h"

// The head of the loop last found to have no trace, which the interpreter
// loop passes by without a call: a loop that gets a trace in its place
// later is only slower until another loop is looked up.
extern thread_local constinit const CodeWord* t_no_trace_head;

// At the head of a loop: runs the loop's trace when it has one, and gives
// where the run goes on; null when the head runs as usual. The stack tops
// are the context's; the caller keeps no copies of them across.
const CodeWord* run_loop_trace(Interp& r, const CodeWord* head);
