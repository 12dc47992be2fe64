// The figure entries that subplots show: a figure record of the VK file and
// the handler records after it, up to the next figure record. Positions
// count words from the instance's header record; an entry is -3 before one
// is chosen, -2 unknown, -1 no plot.
#pragma once

#include <cstdint>

#include "runtime/block/instance_record.h"

// The handler positions of a subplot, in this order.
enum FigureHandler : int32_t {
    kDrawHandler,
    kMouseDownHandler,
    kMouseDragHandler,
    kMouseDragContHandler,
    kMouseUpHandler,
    kMouseDoubleClickHandler,
    kMouseOverHandler,
    kMouseOutHandler,
    kMouseScrollHandler,
    kDragInHandler,
    kDragOutHandler,
    kFigureHandlerCount,
};

// The handler positions of the entry at `entry` (-2 where there is none; a
// record filtered on another element than element_id is not taken; a
// later record overrides an earlier one, a fighandler record all eleven).
// *filtered tells whether the mouseover record taken has a filter, and
// *outputs whether a fighandler has outputs (1 without one). 10042 for an
// unknown instance.
int find_figure_handlers(int32_t entry, InstanceBlockHeader* block, int32_t id, int32_t element_id,
                         int32_t positions[kFigureHandlerCount], uint8_t* filtered,
                         uint8_t* outputs);
// The entry has a mousedown, mousedrag, mousedragcont, mouseup,
// mousedoubleclick or mousescroll record.
bool figure_has_mouse_handlers(InstanceBlockHeader* block, int32_t entry, int32_t id);

// The entry shown in subplot row x columns + column, or in the single
// selected subplot when row or column < 0: -1 outside the grid (or no
// single selection), -2 for an unknown instance.
int32_t subplot_figure_entry(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column);
// The title text of that entry when it has a draw handler, NUL-terminated
// inside region 2 (read it at once: the block moves); null otherwise.
const char* subplot_draw_record(InstanceBlockHeader* block, int32_t id, int32_t row,
                                int32_t column);

// Gives every subplot of the grid its rectangle in the figure extent, or
// in a free layout its own rectangle again.
void layout_subplot_rects(InstanceRecord* r);

// Shows entry `entry` in subplot (row, column), or with row or column < 0
// in the single subplot of a 1 x 1 grid, else in the selected ones; a
// subplot that shows it already changes only with force. Each starts
// afresh with the entry's handlers and title (at most 127 characters; ""
// for -3, "???" for -2), the grid is laid out, and sync is off. 10042 for
// an unknown instance.
int set_subplot_figure(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column,
                       int32_t entry, bool force);
