// The presentation of subplots that the user changes without the
// application's help: selection, scale flags, options, locks, zoom, scale
// synchronisation, 3-D camera automation and idle processing, with the
// queries behind the menus' check marks and enabled states.
//
// The targets of every operation are the only subplot of a 1 x 1 grid, else
// the selected subplots of the grid; with no target nothing happens. The
// changes never paint: they set flags. Those that open an undo step open it
// after the change, so the level the next redraw writes holds the new
// layout, except set_selected_subplot_options, which sets no REDRAW and so
// opens the step first and writes the layout variables itself. They return
// the undo step's status (0 when none is opened).
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

void select_all_subplots(InstanceBlockHeader* block, int32_t id, bool flag);
int set_selected_scale_flags(InstanceBlockHeader* block, int32_t id, uint32_t flags);
int set_selected_subplot_options(InstanceBlockHeader* block, int32_t id, uint32_t mask,
                                 uint32_t value);
void set_centered_labels(InstanceBlockHeader* block, int32_t id, bool flag);
int toggle_scale_lock(InstanceBlockHeader* block, int32_t id);
// Mode 1, 2, 4 or 8 (none, x, y, both).
void set_scale_sync_mode(InstanceBlockHeader* block, int32_t id, int32_t mode);
void select_synced_subplots(InstanceBlockHeader* block, int32_t id);
// factor > 1 zooms in, else out; a y factor of 1 zooms along x only.
int zoom_selected(InstanceBlockHeader* block, int32_t id, double factor, double y_factor);
int set_3d_auto_target(InstanceBlockHeader* block, int32_t id, bool flag);
int set_3d_auto_view_point(InstanceBlockHeader* block, int32_t id, bool flag);
int set_3d_auto_up_vector(InstanceBlockHeader* block, int32_t id, bool flag);
int set_3d_perspective(InstanceBlockHeader* block, int32_t id, bool flag);
void set_idle_processing(InstanceBlockHeader* block, int32_t id, bool flag);

// The queries: 0 or false for an unknown instance or without targets; a
// mixed output holds what the targets disagree on. Null outputs are skipped.

// The common scale flags; the available ones and the bits that differ.
uint32_t selected_scale_flags(InstanceBlockHeader* block, int32_t id, uint32_t* available,
                              uint32_t* mixed);
// The common options; the applicable ones and the bits that differ.
uint32_t selected_subplot_options(InstanceBlockHeader* block, int32_t id, uint32_t* applicable,
                                  uint32_t* mixed);
bool centered_labels(InstanceBlockHeader* block, int32_t id);
bool scale_locked(InstanceBlockHeader* block, int32_t id, bool* mixed);
bool zoom_enabled(InstanceBlockHeader* block, int32_t id);
// The OR of the targets' modes (1 without targets); the summary word (1
// when the first target is synchronised, 0xf from two targets on) and the
// modes in which later targets differ from those before them.
int32_t scale_sync_mode(InstanceBlockHeader* block, int32_t id, int32_t* summary, int32_t* changes);
bool scale_sync_select_enabled(InstanceBlockHeader* block, int32_t id);

enum Camera3dOption { kAutoTarget, kAutoViewPoint, kAutoUpVector, kPerspective };
// Whether some target is 3-D; each option ORed over the targets, and
// whether they differ on it (arrays of four, indexed by Camera3dOption).
bool selected_3d_options(InstanceBlockHeader* block, int32_t id, bool* options, bool* mixed);
bool idle_processing_enabled(InstanceBlockHeader* block, int32_t id);
bool has_idle_handler(InstanceBlockHeader* block, int32_t id);
