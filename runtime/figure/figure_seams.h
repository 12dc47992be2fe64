// Narrow stand-ins for the figure-layout functions still to come, and the
// layout queries written so far; the entries subplots show are
// figure_entries.h's.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"
#include "runtime/figure/figure_entries.h"

// Restores the layout stored at the current history level.
int apply_layout_variables(InstanceBlockHeader* block, int32_t id);

// Scale synchronisation and layout queries, and the stand-ins of the layout
// changes that the presentation commands and figure keys call.

// 1 + the largest group among the grid's subplots whose mode is not 0.
int32_t next_sync_group(int32_t id, InstanceBlockHeader* block);
// Stores the mode, and the group when the mode is not 0 (else group 0).
void set_subplot_sync(int32_t id, InstanceBlockHeader* block, int32_t subplot, int32_t group,
                      int32_t mode);
// Copies the scale of subplot `from` to `to` along the mode's axes (x for
// 0xa, y for 0xc) and sets REPAINT and REDRAW; nothing for mode 1 or from < 0.
void sync_subplot_scales(int32_t id, InstanceBlockHeader* block, int32_t from, int32_t to,
                         int32_t mode);
// ui_options bit 0x2 clear and at least one figure record.
bool figure_layout_enabled(InstanceBlockHeader* block, int32_t id);
// False unless in free layout; then whether every subplot has the fixed
// spring pattern (1, 1, any on both axes) and whether all six are 0.5, and
// whether one of the two holds.
bool layout_is_default(int32_t id, InstanceBlockHeader* block, bool* fixed, bool* free);
int store_layout_variables(int32_t id, InstanceBlockHeader* block);

// The layout changes are recorded, not made: each gives 1000.
enum class LayoutRequestKind { None, ChoosePlot, ChangeGrid, SetGrid, ResetLayout };
struct LayoutRequest {
    LayoutRequestKind kind;
    int32_t id;
    int32_t a;     // the entry, the rows or the fixed flag
    int32_t b;     // the columns
    int32_t count; // requests since the last clear
};
const LayoutRequest& last_layout_request();
void clear_layout_request();
int choose_plot(InstanceBlockHeader** block_ref, int32_t id, int32_t entry);
int change_subplot_grid(int32_t id, InstanceBlockHeader** block_ref, int32_t rows, int32_t columns);
int set_subplot_grid(int32_t id, InstanceBlockHeader* block, int32_t rows, int32_t columns);
int reset_layout(InstanceBlockHeader* block, int32_t id, bool fixed);

// The subplot that is the only one selected (subplot 0 of a 1 x 1 grid);
// -1 for none, several, or an unknown instance.
int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id);

// Stands in for the layout builtins that a data block's values go to
// (`subplots` to `vkwindowsize`) until the graphics registers them: takes
// the nargin values on top, which must all be empty (1000 otherwise).
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin);
