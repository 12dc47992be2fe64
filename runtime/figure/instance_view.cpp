// The reset of an instance's view and where its selection frame goes.
#include "runtime/figure/instance_view.h"

#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"

// Only subplot 0's record is rewritten, because the grid is set to 1 x 1 first; the block's figure
// settings are copied into the instance last, after set_subplot_figure has run on that one cell.
void reset_instance_view(InstanceBlockHeader* block, int32_t id, bool reset_extent) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    r->grid_rows = r->grid_columns = 1;
    r->free_layout = 0;
    if (reset_extent) {
        r->figure_x0 = r->figure_y0 = 0.0;
        r->figure_x1 = r->figure_y1 = 1.0;
    }
    // With edit_subplot at -1 any text field editing of the instance ends, since the editing code
    // tests that field before handling a key.
    r->hover_subplot = -1;
    r->edit_subplot = -1;
    SubplotRecord* s = &r->subplots[0];
    s->figure_entry_pos = -2;
    for (int32_t& h : s->handler_pos)
        h = -2;
    block->layout_word = 0;
    subplot_reset(s);
    s->sync_group = 0;
    s->sync_mode = 1;
    set_subplot_figure(block, id, 0, 0, -3, true);
    r->figure_settings = block->figure_settings;
}

void draw_selection_frame(InstanceBlockHeader* block, int32_t instance, int32_t subplot) {
    InstanceRecord* r = find_instance_record(block, instance);
    // The check is against kSubplotCount rather than the grid count, so a subplot outside the
    // present grid still gets a frame from its stored rectangle.
    if (r == nullptr || subplot < 0 || subplot >= kSubplotCount) return;
    const double* rect = r->subplots[subplot].outer_rect;
    // outer_rect holds x0, x1, y0, y1 in this order, the order paint_selection_frame takes.
    double x0 = rect[0], x1 = rect[1], y0 = rect[2], y1 = rect[3];
    // A move in progress shifts all four edges by the same offset, so the frame keeps its size and
    // only its place changes.
    if (block->move_shown) {
        x0 += block->move_offset[0];
        x1 += block->move_offset[0];
        y0 += block->move_offset[1];
        y1 += block->move_offset[1];
    }
    paint_selection_frame(block->callbacks.drawing_ops, block->callbacks.drawing_context, x0, x1,
                          y0, y1, r->free_layout != 0);
}
