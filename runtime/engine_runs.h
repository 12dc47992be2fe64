// Runs of the engine that the runtime starts itself (`_menuFlags`, the data
// function): a run the engine hands back for room is resumed after the
// block grew, as the host kit does for texts.
#pragma once

#include "runtime/instance_block.h"

// Carries a run that returned `status` to its end: growth codes with the
// instruction still pending grow the block (*block_ref may move) and resume
// it; when the block cannot grow, the instruction fails as an ordinary
// error. A failed run leaves no frames. The final status.
int finish_engine_run(InstanceBlockHeader** block_ref, int status);
