// The figure layout: the grid of subplots, the free layout with its
// springs, scale synchronisation groups. The entries subplots show are
// figure_entries.h's.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"
#include "runtime/figure/figure_entries.h"

// The grid; 0, 0 for an unknown instance.
void subplot_grid_size(int32_t id, InstanceBlockHeader* block, int32_t* rows, int32_t* columns);
// One column of rows x columns subplots in free layout.
void fold_free_layout(int32_t id, InstanceBlockHeader* block);
// Removes the selected subplots of a free layout (the last one stays when
// none would remain).
void delete_selected_subplots(InstanceBlockHeader* block, int32_t id);
// Moves the selected subplots of a free layout last, in their order;
// *index (may be null) follows the subplot it named.
void reorder_free_layout(int32_t id, InstanceBlockHeader* block, int32_t* index);
// Rescales a free layout made for width x height to the figure extent with
// the springs; stores width and height as the layout's size.
void set_subplot_sizes(InstanceBlockHeader* block, int32_t id, double width, double height);
// The window size the application asks for: true with the layout's size
// when both are > 0, else false with 1, 1.
bool instance_window_size(int32_t id, InstanceBlockHeader* block, double* width, double* height);
// Every subplot of the grid is laid out again at the next paint.
void mark_subplots_pending(int32_t id, InstanceBlockHeader* block);
// Every one of the 25 subplots without entry or draw handler, initialised.
void reset_subplots(int32_t id, InstanceBlockHeader* block);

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
