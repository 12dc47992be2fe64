// The view of an instance: its reset to one subplot showing no figure,
// and the selection frame drawn around a subplot.
#pragma once

#include <cstdint>

#include "graphics/render/drawing/drawing_ops.h"
#include "runtime/block/instance_block.h"

// One 1 x 1 grid in fixed layout, its subplot showing no figure, and the
// block's figure settings; with reset_extent also the whole figure area.
void reset_instance_view(InstanceBlockHeader* block, int32_t id, bool reset_extent);

void draw_selection_frame(int32_t instance, InstanceBlockHeader* block, int32_t subplot);
void draw_frame_rect(const DrawingOps* ops, double x0, double x1, double y0, double y1,
                     void* context);
