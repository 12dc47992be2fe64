// The interpreter's own state while a run is in progress, shared by the loop
// (interp.cpp) and the instructions (interp_control.cpp, interp_data.cpp).
#pragma once

#include "engine/code/opcodes.h"
#include "engine/core/interp.h"

struct Interp {
    EngineContext* ctx;
    const CodeWord* ip; // the next word to read
    const CodeWord* at; // the opcode word of the instruction being run
    int opcode;         // its opcode
    bool sliced;        // suspend at a backward jump once the time slice is over
    bool passed_head;   // the loop head ran since the last backward jump
    int32_t desc_at;    // the stack tops when the instruction began
    int32_t data_at;
    const CodeWord* back_to = nullptr; // where the last backward jump went
};

// An instruction reads its operands at ip, leaves ip at the next instruction
// (or reloads it from the location when it moved control) and returns a
// status. A status of 500 leaves ip where the run resumes.
int run_control_op(Interp& r);
int run_data_op(Interp& r);
int run_builtin_op(Interp& r);
// The instructions call and ret (expression false) or retexpr (true), which
// the interpreter loop also runs without the dispatch of run_control_op.
int call_named(Interp& r);
int leave_frame(Interp& r, bool expression);
// horzcat 2 over a reference to a local and a value, which s = [s, x]
// compiles to when x does not name s: appends in place when it can, else
// reads s and concatenates (engine/core/indexing/self_append.cpp).
int run_self_append(Interp& r, const CodeWord* ip);

// Counts one pass of a loop head or backward jump; every 503rd pass, and
// every pass while the break signal is raised, asks the host's break
// callback, giving 501 when it says stop.
int count_break_pass(EngineContext* ctx);
// The passes counted before the next one asks the host.
constexpr int kBreakPollPasses = 501;

// Time slices: a sliced run suspends at the first backward jump at which the
// slice has lasted kSliceSeconds on the engine's clock. The clock is read at
// the 1st, 2nd, 4th ... backward jump of a slice, the jumps between two
// reads doubling up to kSliceMaxInterval, so that a loop of short passes
// reads it rarely and one of long passes soon; a clock that stands still
// ends the slice after kSliceMaxJumps. Without a clock every backward jump
// ends the slice.
constexpr double kSliceSeconds = 0.01;
constexpr int32_t kSliceMaxInterval = 1 << 16;
constexpr int32_t kSliceMaxJumps = 1 << 22;
// At a backward jump of a sliced run: counts it, and tells whether the
// slice is over. The quiet ways of a backward jump (the fast paths, the
// loop traces) count it themselves while slice_countdown is above 1.
bool slice_over(EngineContext* ctx);

// Whether the running frame may call builtin number `number`: a sandboxed
// frame runs only the records of '!' libraries.
bool builtin_allowed_in_frame(EngineContext* ctx, int32_t number);
