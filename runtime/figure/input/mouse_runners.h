// The mouse runners: a figure window's mouse events turned into calls of
// the VK file's mouse handlers, or into the built-in manipulation of the
// mouse action mode. Each takes the address of the block pointer, since a
// handler may grow and move the block. Positions are drawing units of the
// figure; shift is set while the Shift key is down.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "runtime/block/host_contract.h"
#include "runtime/block/instance_block.h"

// The runners answer besides 0, 10042 and a handler's failure with the
// silent answers of the host contract (host_contract.def).

// 0: the press is handled (the view captures the mouse); kMouseNothingToDo;
// 10042: no such instance; a handler's failure code.
int on_mouse_down(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y);
// 0: go on; kMouseTooEarly: nothing done; kMouseNothingToDo or a failure:
// the press is over.
int on_mouse_drag(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y);
// 0; kMouseNothingToDo without a press; 10042; a handler's failure code.
int on_mouse_up(InstanceBlockHeader** block, int32_t id, bool shift);
int on_mouse_double_click(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y);
// 0; kMouseEditing while a text field is edited; kMouseTooEarly; 10042; a
// failure.
int on_mouse_over(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y);
// dy is -(wheel delta)/120.
int on_mouse_scroll(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y,
                    double dx, double dy);
// Closes first a pop-up list that a click left open.
void select_for_context_menu(double x, double y, InstanceBlockHeader** block, int32_t id);
// A pop-up list a click left open (a press there chooses) closed without a
// choice: true when one was open.
bool close_popup_list(InstanceBlockHeader* block, int32_t id);
// The CursorKind of the situation at (x, y).
int query_cursor_kind(InstanceBlockHeader** block, int32_t id, bool shift, double x, double y);

// The ActionKind at (x, y) in subplot k.
int32_t action_kind_at(InstanceBlockHeader* block, int32_t id, double x, double y, int32_t k,
                       bool shift, SubplotRecord* subplot);
// Runs the hovered subplot's mouseout handler: 0, 10042 or its failure;
// without redraw *need_redraw says whether a redraw is owed.
int run_mouseout(InstanceBlockHeader** block, int32_t id, bool redraw, bool* need_redraw);
// Every other subplot of the grid synchronised with k takes k's scale.
void sync_after_manipulation(InstanceBlockHeader* block, int32_t id, int32_t k);
