// The figure layout: the grid of subplots, the free layout with its
// springs, scale synchronisation groups. The entries subplots show are
// figure_entries.h's.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"
#include "runtime/figure/figure_entries.h"

// The grid; 0, 0 for an unknown instance.
void subplot_grid_size(InstanceBlockHeader* block, int32_t id, int32_t* rows, int32_t* columns);
// A grid of rows x columns (each at least 1, the product at most 25 by
// taking columns, or rows when they are not fewer, away). A grid that is
// already that changes nothing. The selected subplots, or all of a free
// layout, move to the first places when the grid shrinks with a selection
// or leaves a free layout; otherwise every subplot keeps its row and
// column. The places that go are reset, the selection is cleared, and
// REPAINT and REDRAW set. 10042 for an unknown instance.
int set_subplot_grid(InstanceBlockHeader* block, int32_t id, int32_t rows, int32_t columns);
// The "layout/free" and "layout/fixed" commands: one undo step that makes
// the grid a free layout with its rectangles, every spring 0.5 (free) or
// the rectangles kept with the room after them taking the changes (fixed).
int reset_layout(InstanceBlockHeader* block, int32_t id, bool fixed);
// One column of rows x columns subplots in free layout.
void fold_free_layout(InstanceBlockHeader* block, int32_t id);
// Removes the selected subplots of a free layout (the last one stays,
// showing no figure, when none would remain).
void delete_selected_subplots(InstanceBlockHeader* block, int32_t id);
// Moves the selected subplots of a free layout last, in their order, so
// that they are drawn last; *index (may be null) follows the subplot it
// named.
void reorder_free_layout(InstanceBlockHeader* block, int32_t id, int32_t* index);

// One axis of one subplot of a free layout whose figure extent along the
// axis changes from `extent` to `new_extent`: a and b its near and far
// edges measured from the figure's reference edge, springs those of the
// near gap, the size and the far gap (1 rigid, 0 infinitely compliant).
// Each part takes the change in proportion to its length times its
// compliance (1 - s) / s. The new edges, measured from the same edge.
struct SpringEdges {
    double near_edge;
    double far_edge;
};
SpringEdges spring_rescale(double a, double b, double extent, double new_extent,
                           const double springs[3]);
// Rescales a free layout made for width x height to the figure extent with
// the springs (a figure not sized yet waits for its first size); stores
// width and height as the layout's size.
void set_subplot_sizes(InstanceBlockHeader* block, int32_t id, double width, double height);
// The rectangles of a free layout follow the figure extent going from the
// record's to (x0, x1, y0, y1) with their springs; the extent and the
// subplots' layout inside the rectangles are the caller's to change. From
// the unit extent of a figure not sized yet: a grid folded into a free
// layout there scales in proportion; rectangles given in drawing units are
// rescaled from the layout's size, or stay where they are without one.
void rescale_free_layout(InstanceBlockHeader* block, int32_t id, double x0, double x1, double y0,
                         double y1);
// Subplot k's rectangle in a free layout, given in drawing units.
void place_free_subplot(InstanceRecord* r, int32_t k, double x0, double x1, double y0, double y1);
// The window size the application asks for: true with the layout's size
// when both are > 0, else false with 1, 1.
bool instance_window_size(InstanceBlockHeader* block, int32_t id, double* width, double* height);
// Every subplot of the grid is laid out again at the next paint.
void mark_subplots_pending(InstanceBlockHeader* block, int32_t id);
// Every one of the 25 subplots without entry or draw handler, initialised.
void reset_subplots(InstanceBlockHeader* block, int32_t id);
// Adds a subplot after the last of a free layout without a selection,
// one character cell of the drawing table right of and below subplot 0,
// as the only selected one and showing no figure yet. Its springs are all
// 0.5 on an axis where every subplot has them, else the fixed ones. False
// (nothing added) in a grid, with a selection, or with 25 subplots.
bool add_free_subplot(InstanceBlockHeader* block, int32_t id);

// Scale synchronisation and layout queries.

// 1 + the largest group among the grid's subplots whose mode is not 0.
int32_t next_sync_group(InstanceBlockHeader* block, int32_t id);
// Stores the mode, and the group when the mode is not 0 (else group 0).
void set_subplot_sync(InstanceBlockHeader* block, int32_t id, int32_t subplot, int32_t group,
                      int32_t mode);
// Copies the scale of subplot `from` to `to` along the mode's axes (x for
// 0xa, y for 0xc) and sets REPAINT and REDRAW; nothing for mode 1 or from < 0.
void sync_subplot_scales(InstanceBlockHeader* block, int32_t id, int32_t from, int32_t to,
                         int32_t mode);
// ui_options bit 0x2 clear and at least one figure record.
bool figure_layout_enabled(InstanceBlockHeader* block, int32_t id);
// False unless in free layout; then whether every subplot has the fixed
// spring pattern (1, 1, any on both axes) and whether all six are 0.5, and
// whether one of the two holds.
bool layout_is_default(InstanceBlockHeader* block, int32_t id, bool* fixed, bool* free);

// The subplot that is the only one selected (subplot 0 of a 1 x 1 grid);
// -1 for none, several, or an unknown instance.
int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id);
