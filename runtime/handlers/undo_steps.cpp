// Undo and Redo of an instance's variables.
#include "runtime/handlers/undo_steps.h"

#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/handlers/handler_runners.h"

namespace {

using LevelMove = int (*)(uint8_t* store, int32_t id);

// The result is always 0; a nonzero result from move means the history has no level that way, and
// nothing else runs.
int move_level(int32_t instance, InstanceBlockHeader** block, LevelMove move) {
    if (find_instance_header(*block, instance, nullptr) != 0) return 0;
    if (move(block_region(*block, 4), instance) != 0) return 0;
    // The order matters: the variables move first, then the layout is applied from them, and only
    // then come the redraw and the watch handlers.
    apply_layout_variables(block, instance);
    // The statuses of the draw and watch runs are ignored.
    run_draw_handlers(block, instance);
    run_watch_handlers(block, instance);
    // The variables changed, so the menu states are computed again.
    if (uint32_t* f = instance_flags(*block, instance)) *f |= REPAINT | VARS_CHANGED;
    return 0;
}

// This is false for an instance without a header record or when var_store_levels fails.
bool levels_of(InstanceBlockHeader* block, int32_t instance, int32_t* levels, int32_t* current) {
    return find_instance_header(block, instance, nullptr) == 0 &&
           var_store_levels(block_region(block, 4), instance, levels, current);
}

} // namespace

int undo_step(InstanceBlockHeader** block, int32_t instance) {
    return move_level(instance, block, var_store_undo);
}

int redo_step(InstanceBlockHeader** block, int32_t instance) {
    return move_level(instance, block, var_store_redo);
}

bool can_undo(InstanceBlockHeader* block, int32_t instance) {
    int32_t levels, current;
    // current is a 0-based level index; with 3 levels, undo is possible at 1 or 2 and redo at 0 or
    // 1.
    return levels_of(block, instance, &levels, &current) && current > 0;
}

bool can_redo(InstanceBlockHeader* block, int32_t instance) {
    int32_t levels, current;
    return levels_of(block, instance, &levels, &current) && current < levels - 1;
}
