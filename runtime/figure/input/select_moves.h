// Select mode (kind 5): the mouse selects subplots and moves them. In a
// grid the selected subplots move by whole cells and the subplots they
// displace take the cells left; every step is rebuilt from the layout
// variables stored at the press, so that the move is one undo level. In a
// free layout the rectangles move, or a corner of the pressed subplot
// resizes them, in steps of one character cell.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// With shift the selection bit of subplot k toggles; without, subplot k
// becomes the only selected one unless it is selected already. Nothing
// for a k outside the grid.
void toggle_selection(InstanceBlockHeader* block, int32_t id, int32_t k, bool shift);

// Rebuilds the grid from _pl, _3d, _ssync of the current level and _ppl of
// the level below with the subplots of `mask` moved by dc columns and dr
// rows: each takes the cell it moves to, and (without shift) the subplots
// it displaces take the cells it left, in row order; with shift the cells
// left keep their own settings. Nothing changes (0, *moved false) unless
// the variables describe the present grid; a failure to read them is
// returned.
int grid_move_selection(InstanceBlockHeader** block, int32_t id, uint32_t mask, int32_t dc,
                        int32_t dr, bool shift, bool* moved);

// The press, move and release of kActionSelect in subplot k (drag_subplot;
// in a free layout resize_corner tells a corner of it): 0;
// kMouseNothingToDo ends a press that only edited the selection.
int select_press(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift, double x,
                 double y);
int select_drag(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift, double x, double y);
int select_release(InstanceBlockHeader** block, int32_t id, int32_t k, bool shift);
