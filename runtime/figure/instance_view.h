// The view of an instance: its reset to one subplot showing no figure,
// and the selection frame around a subplot, which graphics/render paints
// (subplot_corners.h) from the state the runtime keeps.
#pragma once

#include <cstdint>

#include "graphics/render/input/subplot_corners.h"
#include "runtime/block/instance_block.h"

// One 1 x 1 grid in fixed layout, its subplot showing no figure, and the
// block's figure settings; with reset_extent also the whole figure area.
void reset_instance_view(InstanceBlockHeader* block, int32_t id, bool reset_extent);

// The frame of a selected subplot through the block's drawing table: its
// outer rectangle, moved by the outline of a move in progress, with corner
// handles in a free layout.
void draw_selection_frame(InstanceBlockHeader* block, int32_t instance, int32_t subplot);
