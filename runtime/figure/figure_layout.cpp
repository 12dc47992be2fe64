// The figure layout; the layout changes are recorded stand-ins still.
#include "runtime/figure/figure_layout.h"

#include <cstring>

#include "graphics/render/scale_seams.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"

// Scale synchronisation, layout queries and the recorded layout changes.

namespace {

constexpr int32_t kNoLayoutMenus = 0x2;
constexpr uint32_t kSyncCopiesX = 0xa;
constexpr uint32_t kSyncCopiesY = 0xc;

LayoutRequest g_request = {LayoutRequestKind::None, -1, 0, 0, 0};

int record_request(LayoutRequestKind kind, int32_t id, int32_t a, int32_t b) {
    const int32_t count = g_request.count + 1;
    g_request = {kind, id, a, b, count};
    return ST_NOT_SUPPORTED;
}

bool valid_subplot(int32_t k) {
    return k >= 0 && k < kSubplotCount;
}

} // namespace

int32_t next_sync_group(int32_t id, InstanceBlockHeader* block) {
    const InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return 0;
    int32_t largest = 0;
    for (int32_t k = 0; k < subplot_grid_count(r); ++k) {
        const SubplotRecord& s = r->subplots[k];
        if (s.sync_mode != 0 && s.sync_group > largest) largest = s.sync_group;
    }
    return largest + 1;
}

void set_subplot_sync(int32_t id, InstanceBlockHeader* block, int32_t subplot, int32_t group,
                      int32_t mode) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr || !valid_subplot(subplot)) return;
    r->subplots[subplot].sync_mode = mode;
    r->subplots[subplot].sync_group = mode != 0 ? group : 0;
}

void sync_subplot_scales(int32_t id, InstanceBlockHeader* block, int32_t from, int32_t to,
                         int32_t mode) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr || mode == 1 || !valid_subplot(from) || !valid_subplot(to)) return;
    scale_sync_copy(&r->subplots[from], &r->subplots[to], (uint32_t(mode) & kSyncCopiesX) != 0,
                    (uint32_t(mode) & kSyncCopiesY) != 0);
    r->flags |= REPAINT | REDRAW;
}

bool figure_layout_enabled(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr || (r->ui_options & kNoLayoutMenus) != 0) return false;
    int32_t p = -1;
    return find_record(block, id, &p, kFigureKind) == 0;
}

bool layout_is_default(int32_t id, InstanceBlockHeader* block, bool* fixed, bool* free) {
    const InstanceRecord* r = find_instance_record(id, block);
    bool all_fixed = false;
    bool all_free = false;
    if (r != nullptr && r->free_layout) {
        all_fixed = all_free = true;
        for (int32_t k = 0; k < subplot_grid_count(r); ++k) {
            const double* s = r->layout_springs[k];
            all_fixed = all_fixed && s[0] == 1 && s[1] == 1 && s[3] == 1 && s[4] == 1;
            for (int j = 0; j < 6; ++j)
                all_free = all_free && s[j] == 0.5;
        }
    }
    if (fixed) *fixed = all_fixed;
    if (free) *free = all_free;
    return all_fixed || all_free;
}

const LayoutRequest& last_layout_request() {
    return g_request;
}

void clear_layout_request() {
    g_request = {LayoutRequestKind::None, -1, 0, 0, 0};
}

int choose_plot(InstanceBlockHeader**, int32_t id, int32_t entry) {
    return record_request(LayoutRequestKind::ChoosePlot, id, entry, 0);
}

int change_subplot_grid(int32_t id, InstanceBlockHeader**, int32_t rows, int32_t columns) {
    return record_request(LayoutRequestKind::ChangeGrid, id, rows, columns);
}

int set_subplot_grid(int32_t id, InstanceBlockHeader*, int32_t rows, int32_t columns) {
    return record_request(LayoutRequestKind::SetGrid, id, rows, columns);
}

int reset_layout(InstanceBlockHeader*, int32_t id, bool fixed) {
    return record_request(LayoutRequestKind::ResetLayout, id, fixed ? 1 : 0, 0);
}

int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return -1;
    if (r->grid_rows == 1 && r->grid_columns == 1) return 0;
    const int64_t count = int64_t(r->grid_rows) * r->grid_columns;
    int32_t found = -1;
    for (int32_t k = 0; k < count && k < kSubplotCount; ++k) {
        if ((r->selection >> k & 1) == 0) continue;
        if (found >= 0) return -1;
        found = k;
    }
    return found;
}

// Stand-ins for the new layout operations.

void subplot_grid_size(int32_t id, InstanceBlockHeader* block, int32_t* rows, int32_t* columns) {
    const InstanceRecord* r = find_instance_record(id, block);
    *rows = r != nullptr ? r->grid_rows : 0;
    *columns = r != nullptr ? r->grid_columns : 0;
}

void fold_free_layout(int32_t, InstanceBlockHeader*) {}

void delete_selected_subplots(InstanceBlockHeader*, int32_t) {}

void reorder_free_layout(int32_t, InstanceBlockHeader*, int32_t*) {}

void set_subplot_sizes(InstanceBlockHeader*, int32_t, double, double) {}

bool instance_window_size(int32_t, InstanceBlockHeader*, double* width, double* height) {
    *width = *height = 1;
    return false;
}

void mark_subplots_pending(int32_t, InstanceBlockHeader*) {}

void reset_subplots(int32_t, InstanceBlockHeader*) {}
