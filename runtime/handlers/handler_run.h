// What handler calls, figure scripts, the runtime's own runs (`_menuFlags`,
// the data function) and the handler-variable builtins share: the run of
// the engine in time slices, the header's clock, and the status message and
// idle schedule that outputs and builtins set.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Runs the code at the engine's location until it stops suspending; with
// `status`, a run that returned it is carried on. With `grow`, a growth
// code is answered in place (the block grows and the instruction runs
// again; when it cannot grow, the instruction fails as an ordinary error).
// Between slices: the cancel test (a run it stops shows "Execution halted"
// and gives 500) and, with `progress`, the progress callback. The block
// may have moved on return.
int run_in_slices(InstanceBlockHeader** block, bool grow, bool progress, int32_t instance,
                  int status = ST_SUSPENDED);
// Carries a run the runtime started itself (by name) that returned
// `status` to its end, growing the block as it asks; a failed run leaves
// no frames. The final status.
int finish_engine_run(InstanceBlockHeader** block_ref, int status);

// Seconds on the header's clock (its origin reset first with `reset`); 0
// without a clock.
double host_clock_now(InstanceBlockHeader* block, bool reset);

// The instance's message: shown through status_message cut at its first
// line end; the record's status_shown is set.
void show_status_message(InstanceBlockHeader* block, int32_t instance, char* text);
// idle_mode and idle_parameter of the instance record.
void set_idle_schedule(InstanceBlockHeader* block, int32_t instance, int32_t mode, double value);
