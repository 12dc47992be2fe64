// Stand-ins for the figure layout (see figure_seams.h).
#include "runtime/figure_seams.h"

#include <cstring>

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
        if (row < 0 || column < 0)
            target = count == 1 || (r->selection >> k & 1) != 0;
        else
            target = k == row * r->grid_columns + column;
        SubplotRecord* s = &r->subplots[k];
        if (target && (force || s->figure_entry_pos != entry)) show_entry(s, entry);
    }
    return 0;
}
