// The layout changes that draw the figure again.
#include "runtime/handlers/layout_runners.h"

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/handlers/handler_runners.h"

namespace {

// Nothing happens when instance_flags finds no flags word.
void set_flags(InstanceBlockHeader* block, int32_t id, uint32_t on) {
    if (uint32_t* f = instance_flags(block, id)) *f |= on;
}

} // namespace

int change_subplot_grid(InstanceBlockHeader** block_ref, int32_t id, int32_t rows,
                        int32_t columns) {
    if (find_instance_record(*block_ref, id) == nullptr) return ST_VK_NO_INSTANCE;
    begin_undo_step(block_region(*block_ref, 4), id);
    set_subplot_grid(*block_ref, id, rows, columns);
    return run_draw_handlers(block_ref, id);
}

int choose_plot(InstanceBlockHeader** block_ref, int32_t id, int32_t entry) {
    err_clear_location(block_engine(*block_ref));
    const InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // A negative entry deletes the selection only in a free layout; otherwise it goes on to
    // set_subplot_figure.
    if (entry < 0 && r->free_layout) {
        begin_undo_step(block_region(*block_ref, 4), id);
        delete_selected_subplots(*block_ref, id);
        // The redraw's status is dropped on this path, which always returns 0.
        run_draw_handlers(block_ref, id);
        set_flags(*block_ref, id, REPAINT | VARS_CHANGED);
        return 0;
    }
    // add_free_subplot is called for every non-negative entry.
    if (entry >= 0) add_free_subplot(*block_ref, id);
    int st = set_subplot_figure(*block_ref, id, -1, -1, entry, true);
    if (st == 0) {
        // The undo step opens after the change, so that the redraw stores
        // the new layout in it and undo brings the old one back.
        begin_undo_step(block_region(*block_ref, 4), id);
        r = find_instance_record(*block_ref, id);
        // A 1×1 grid whose subplot has no draw handler gets its display list freed instead of a
        // redraw.
        if (r->grid_rows == 1 && r->grid_columns == 1 &&
            r->subplots[0].handler_pos[kDrawHandler] < 0)
            graphics_heap_free_list(block_region(*block_ref, 1), id);
        else
            st = run_draw_handlers(block_ref, id);
    }
    // The flags are set even when st is nonzero.
    set_flags(*block_ref, id, REPAINT | VARS_CHANGED);
    return st;
}
