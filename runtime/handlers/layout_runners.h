// The layout changes that draw the figure again: the grid keys and the
// Choose Plot action, each one undo step.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// set_subplot_grid as one undo step, then the redraw; the redraw's status,
// or 10042.
int change_subplot_grid(InstanceBlockHeader** block_ref, int32_t id, int32_t rows, int32_t columns);
// The Choose Plot action: a negative entry in a free layout deletes the
// selected subplots; in a free layout without a selection a new subplot
// (add_free_subplot) shows the entry; otherwise the selected subplots, or
// the only one, show it. One undo step, then drawn, unless a single
// subplot shows nothing to draw, which leaves no display list. 10042,
// set_subplot_figure's error or the redraw's status.
int choose_plot(InstanceBlockHeader** block_ref, int32_t id, int32_t entry);
