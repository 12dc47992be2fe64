// A grid of freshly reset subplots for the tests of the presentation
// commands.
#pragma once

#include "graphics/model/subplot_record.h"
#include "runtime/block/instance_record.h"

// A grid of freshly reset, unsynchronised subplots with the given selection
// and no instance flags.
inline void reset_grid(InstanceRecord* r, int32_t rows, int32_t columns, uint32_t selection) {
    r->grid_rows = rows;
    r->grid_columns = columns;
    r->selection = int32_t(selection);
    for (int k = 0; k < rows * columns; ++k) {
        SubplotRecord& s = r->subplots[k];
        subplot_reset(&s);
        s.sync_group = 0;
        s.sync_mode = 1;
        s.handler_pos[0] = -2;
    }
    r->flags = 0;
}
