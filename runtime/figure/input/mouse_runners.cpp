#include "runtime/figure/input/mouse_runners.h"

#include "engine/engine.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_layout.h"

// Stand-ins until the runners exist.
int on_mouse_down(InstanceBlockHeader**, int32_t, bool, double, double) {
    return ST_NOT_SUPPORTED;
}
int on_mouse_drag(InstanceBlockHeader**, int32_t, bool, double, double) {
    return ST_NOT_SUPPORTED;
}
int on_mouse_up(InstanceBlockHeader**, int32_t, bool) {
    return ST_NOT_SUPPORTED;
}
int on_mouse_double_click(InstanceBlockHeader**, int32_t, bool, double, double) {
    return ST_NOT_SUPPORTED;
}
int on_mouse_over(InstanceBlockHeader**, int32_t, bool, double, double) {
    return ST_NOT_SUPPORTED;
}
int on_mouse_scroll(InstanceBlockHeader**, int32_t, bool, double, double, double, double) {
    return ST_NOT_SUPPORTED;
}
void select_for_context_menu(double, double, InstanceBlockHeader**, int32_t) {}
int query_cursor_kind(InstanceBlockHeader**, int32_t, bool, double, double) {
    return 0;
}
int32_t action_kind_at(int32_t, double, double, int32_t, bool, InstanceBlockHeader*,
                       SubplotRecord*) {
    return 1;
}
int run_mouseout(InstanceBlockHeader**, int32_t, bool, bool* need_redraw) {
    if (need_redraw != nullptr) *need_redraw = false;
    return 0;
}

void sync_after_manipulation(InstanceBlockHeader* block, int32_t id, int32_t k) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr || k < 0 || k >= kSubplotCount) return;
    const SubplotRecord& from = r->subplots[k];
    if (from.sync_mode == 1) return;
    const int32_t count = r->grid_rows * r->grid_columns;
    for (int32_t j = 0; j < count && j < kSubplotCount; ++j) {
        if (j == k) continue;
        const SubplotRecord& to = r->subplots[j];
        if (to.sync_mode == from.sync_mode && to.sync_group == from.sync_group)
            sync_subplot_scales(id, block, k, j, from.sync_mode);
    }
}
