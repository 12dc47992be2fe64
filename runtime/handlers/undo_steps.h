// Undo and Redo of an instance: one history level of its variables back
// or forward, then its layout, a redraw and the watch handlers.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Always 0: at the oldest or newest level, or for an instance without a
// header record, nothing happens.
int undo_step(InstanceBlockHeader** block, int32_t instance);
int redo_step(InstanceBlockHeader** block, int32_t instance);
bool can_undo(InstanceBlockHeader* block, int32_t instance);
bool can_redo(InstanceBlockHeader* block, int32_t instance);
