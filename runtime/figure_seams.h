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

// ---------------------------------------------------------------------------
// Runners of the init, terminate, draw and watch handlers and the layout
// of an undo level. The block may move in each; they take the address of
// the block pointer.

// Initialises an instance (terminate handlers first when it was, then its
// variables reset, the first figure shown, the init handlers, a redraw).
// RESET is cleared first, so a reset request is served once. 10042, 10062
// after an earlier failed initialisation, or a handler's status.
int run_init_handlers(InstanceBlockHeader** block, int32_t id);
// The terminate handlers of an initialised instance: 0, 10042, or the
// first failing handler's status.
int run_terminate_handlers(InstanceBlockHeader** block, int32_t id);
// The full redraw: nothing for a NEW instance; a script figure runs its
// script into a fresh display list (10201 while it runs already); an
// instance not yet initialised is initialised. REDRAW is cleared and
// DISPLAY_CHANGED set (and VARS_CHANGED for a handler figure). The draw
// handlers run once the renderer is there.
int run_draw_handlers(InstanceBlockHeader** block, int32_t id);
int run_draw_handlers_quick(InstanceBlockHeader** block, int32_t id);
// The watch handlers whose variables hold a value (all of a watch on
// _all), in file order; a failing one ends the walk.
int run_watch_handlers(InstanceBlockHeader** block, int32_t id);
// Restores the layout stored at the current history level.
int apply_layout_variables(InstanceBlockHeader* block, int32_t id);

// The subplot that is the only one selected (subplot 0 of a 1 x 1 grid);
// -1 for none, several, or an unknown instance.
int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id);

// Stands in for the layout builtins that a data block's values go to
// (`subplots` to `vkwindowsize`) until the graphics registers them: takes
// the nargin values on top, which must all be empty (1000 otherwise).
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin);
