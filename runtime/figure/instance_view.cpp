// The reset of an instance's view and the selection frame.
#include "runtime/figure/instance_view.h"

#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"

void reset_instance_view(InstanceBlockHeader* block, int32_t id, bool reset_extent) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return;
    r->grid_rows = r->grid_columns = 1;
    r->free_layout = 0;
    if (reset_extent) {
        r->figure_x0 = r->figure_y0 = 0.0;
        r->figure_x1 = r->figure_y1 = 1.0;
    }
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

void draw_selection_frame(int32_t instance, InstanceBlockHeader* block, int32_t subplot) {
    InstanceRecord* r = find_instance_record(instance, block);
    if (r == nullptr || subplot < 0 || subplot >= kSubplotCount) return;
    const double* rect = r->subplots[subplot].outer_rect;
    double x0 = rect[0], x1 = rect[1], y0 = rect[2], y1 = rect[3];
    if (block->move_shown) {
        x0 += block->move_offset[0];
        x1 += block->move_offset[0];
        y0 += block->move_offset[1];
        y1 += block->move_offset[1];
    }
    const DrawingOps* ops = block->callbacks.drawing_ops;
    void* context = block->callbacks.drawing_context;
    draw_frame_rect(ops, x0, x1, y0, y1, context);
    if (!r->free_layout) return;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& c : corners)
        draw_frame_rect(ops, c[0] - 3, c[0] + 3, c[1] - 3, c[1] + 3, context);
}

void draw_frame_rect(const DrawingOps* ops, double x0, double x1, double y0, double y1,
                     void* context) {
    if (ops == nullptr) return;
    if (ops->draw_rectangle) {
        ops->draw_rectangle(x0, y0, x1, y1, context);
        return;
    }
    if (ops->draw_polyline == nullptr) return;
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    PlotStyle style{};
    style.line_style = '-';
    style.line_color = 0xff000000;
    ops->draw_polyline(x, y, 5, &style, context);
}
