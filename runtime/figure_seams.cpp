// Stand-ins for the figure layout (see figure_seams.h).
#include "runtime/figure_seams.h"

#include <cstring>

#include "engine/builtin.h"
#include "runtime/app_status.h"
#include "runtime/instance_record.h"

namespace {

void show_entry(SubplotRecord* s, int32_t entry) {
    subplot_init(s);
    s->figure_entry_pos = entry;
    for (int32_t& h : s->handler_pos)
        h = -2;
    std::memset(s->title, 0, sizeof s->title);
    if (entry == -2) std::memcpy(s->title, "???", 3);
    s->sync_mode = 1;
    s->sync_group = 0;
}

} // namespace

int set_subplot_figure(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column,
                       int32_t entry, bool force) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t count = r->grid_rows * r->grid_columns;
    for (int32_t k = 0; k < count && k < kSubplotCount; ++k) {
        bool target;
        // Without a row and column, the targets are the subplot of a 1 x 1 grid or each selected
        // one; with them, only k = row * columns + column, so row 1, column 2 of a 2 x 3 grid is
        // subplot 5.
        if (row < 0 || column < 0)
            target = count == 1 || (r->selection >> k & 1) != 0;
        else
            target = k == row * r->grid_columns + column;
        SubplotRecord* s = &r->subplots[k];
        // A target that already shows entry is left as it is unless force is set.
        if (target && (force || s->figure_entry_pos != entry)) show_entry(s, entry);
    }
    return 0;
}

int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return -1;
    if (r->grid_rows == 1 && r->grid_columns == 1) return 0;
    const int64_t count = int64_t(r->grid_rows) * r->grid_columns;
    int32_t found = -1;
    for (int32_t k = 0; k < count && k < kSubplotCount; ++k) {
        if ((r->selection >> k & 1) == 0) continue;
        // A second selected bit answers -1: in a 2 x 2 grid, selection 0b0100 gives 2, 0b0101
        // gives -1 and 0 gives -1.
        if (found >= 0) return -1;
        found = k;
    }
    return found;
}

int apply_layout_builtin(InstanceBlockHeader* block, const char* /*name*/, int nargin) {
    EngineContext* ctx = block_engine(block);
    int st = 0;
    for (int k = 0; k < nargin; ++k) {
        int ndims;
        int32_t dims[16];
        int64_t count = 0;
        // Any argument that is unreadable or not empty sets the status, yet the loop goes on and
        // all nargin values are still dropped.
        if (arg_get_dims(ctx, k, &ndims, dims, &count) != 0 || count != 0) st = ST_NOT_SUPPORTED;
    }
    stack_drop_below(ctx, 0, nargin);
    return st;
}
