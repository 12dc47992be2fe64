// Narrow stand-ins for the figure-layout functions that instance creation
// calls; the figure layout replaces this file with the real ones.
#pragma once

#include <cstdint>

#include "runtime/instance_block.h"

// Shows figure entry `entry` in the target subplots (row or column < 0:
// the single subplot of a 1 x 1 grid, else the selected ones): subplot_init,
// the entry, no handlers, the title ("" for -3, "???" for -2, else empty)
// and sync group 0 with mode 1. 10042 for an unknown instance.
int set_subplot_figure(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column,
                       int32_t entry, bool force);

// The subplot that is the only one selected (subplot 0 of a 1 x 1 grid);
// -1 for none, several, or an unknown instance.
int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id);

// Stands in for the layout builtins that a data block's values go to
// (`subplots` to `vkwindowsize`) until the graphics registers them: takes
// the nargin values on top, which must all be empty (1000 otherwise).
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin);
