// Select mode (kind 5): selecting subplots with the mouse and moving them
// in the grid or the free layout.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The corner 1 to 4 (top left, top right, bottom left, bottom right) of a
// selected subplot of a free layout under (x, y), its subplot in *k; 0 none.
int32_t selected_corner_at(InstanceBlockHeader* block, int32_t id, double x, double y, int32_t* k);
// The press, move and release of kind 5 in subplot k: 0, or 10200.
int select_press(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift, double x,
                 double y);
int select_drag(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift, double x, double y);
int select_release(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift);
