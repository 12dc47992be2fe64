// Runners of the init, terminate, draw and watch handlers and of the
// language init. The block may move in each; they take the address of the
// block pointer.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Initialises an instance (terminate handlers first when it was, then its
// variables reset, the first figure shown, the init handlers, a redraw).
// RESET is cleared first, so a reset request is served once. 10042, 10062
// after an earlier failed initialisation, or a handler's status.
int run_init_handlers(InstanceBlockHeader** block, int32_t id);
// The terminate handlers of an initialised instance: 0, 10042, or the
// first failing handler's status.
int run_terminate_handlers(InstanceBlockHeader** block, int32_t id);
// Closes an instance: its terminate handlers, then its records, variables
// and display list go, even when a handler failed. The handlers' status, or
// 10042.
int close_instance(InstanceBlockHeader** block, int32_t id);
// The figure takes the extent (x0, x1, y0, y1): a free layout follows it
// with its springs, a grid is laid out again, and an initialised instance's
// resize handlers run.
void run_resize_handler(InstanceBlockHeader** block, int32_t id, double x0, double x1, double y0,
                        double y1);
// The full redraw: nothing for a NEW instance; a script figure runs its
// script into a fresh display list (ST_VK_NOT_NOW while it runs already); an
// instance not yet initialised is initialised (which draws it). Otherwise
// each subplot of the grid gets its start record, its limits reset and its
// draw handler, into a fresh list; a list that overflows grows the block
// and is drawn again (10001 when the block cannot grow). A failing handler
// ends the walk and its status is returned; what was written stays.
// REDRAW is cleared and DISPLAY_CHANGED set (and VARS_CHANGED for a handler
// figure) in every case.
int run_draw_handlers(InstanceBlockHeader** block, int32_t id);
// The same walk during a drag or after an idle step: no initialisation, no
// flags, no drawn marks.
int run_draw_handlers_quick(InstanceBlockHeader** block, int32_t id);
// The watch handlers whose variables hold a value (all of a watch on
// _all), in file order; a failing one ends the walk.
int run_watch_handlers(InstanceBlockHeader** block, int32_t id);

// Copies the single selected subplot into (x0, x1, y0, y1) through the
// block's drawing table, without background; the whole figure without
// background when no single subplot with a draw handler is selected. The
// window's layout and list are restored after. 0, 10042, or the status of
// the subplot's drawing.
int render_figure_to_rect(InstanceBlockHeader** block, int32_t id, double x0, double x1, double y0,
                          double y1);

// The language init: after a change of language, the init handlers of the
// active language section, a redraw when one ran, and TEXTS_CHANGED in
// place of LANGUAGE_CHANGED.
void run_language_init(InstanceBlockHeader** block, int32_t id);
