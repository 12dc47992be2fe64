// The layout variables (see layout_variables.h). The values are built in
// local arrays first, so that a growth of the block between the push and
// the store loses nothing; the new value's room is found before the old
// value is released, so that a level never loses its layout.
#include "runtime/figure/layout_variables.h"

#include <algorithm>
#include <cmath>

#include "engine/builtin.h"
#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/layout_word.h"

namespace {

// A group holds kGroupBase values, then the four overview values when any subplot has an overview,
// then the four rectangle values in a free layout; kMaxGroup is the size with both.
constexpr int kOverviewValues = 4;
constexpr int kRectValues = 4;
constexpr int kMaxGroup = kGroupBase + kOverviewValues + kRectValues;
// The sync modes are single bits; kSyncNone is 1, not 0.
constexpr int32_t kSyncNone = 1, kSyncX = 2, kSyncY = 4, kSyncXY = 8;
// No layout variable needs more cells than this (25 groups of 14, or 25
// camera rows, and the value's header): a larger value is no layout.
constexpr int32_t kMaxLayoutCells = 512;

// The layout of one instance as the three values.
struct LayoutValues {
    // plot holds rows, columns and then one group per subplot; sync and cameras hold one row per
    // subplot of kSyncColumns and kCameraColumns values.
    double plot[2 + kMaxGroup * kSubplotCount];
    int32_t plot_count = 0;
    double sync[kSyncColumns * kSubplotCount];
    int32_t sync_rows = 0;
    double cameras[kCameraColumns * kSubplotCount];
    int32_t camera_rows = 0;
};

// The press bit is masked off, so a limit that is fixed and pressed still counts as fixed.
bool fixed(int32_t state) {
    return (state & ~kLimitPressBit) == kLimitFixed;
}

// g is zeroed to kMaxGroup first, so a limit that is not fixed is stored as zeros; the y limit is
// taken from limit state 3 instead of 1 while alt_selected is set, and g[1] carries the subplot's
// selection bit from r->selection.
void pack_group(const InstanceRecord* r, int32_t k, bool overview, double* g) {
    const SubplotRecord& s = r->subplots[k];
    std::fill(g, g + kMaxGroup, 0.0);
    g[0] = s.figure_entry_pos;
    g[1] = subplot_layout_word(s, (uint32_t(r->selection) >> k & 1) != 0);
    if (fixed(s.limit_state[0])) scale_visible_x(&s, &g[2], &g[3]);
    if (fixed(s.limit_state[s.alt_selected ? 3 : 1])) scale_visible_y(&s, &g[4], &g[5]);
    double* more = g + kGroupBase;
    if (overview) {
        scale_get_overview(&s, &more[0], &more[1], &more[2], &more[3]);
        more += kOverviewValues;
    }
    // The rectangle follows the overview values, which is why read_plot_layout and
    // apply_plot_layout take it as the last four values of a group.
    if (r->free_layout) scale_get_rect(&s, &more[0], &more[1], &more[2], &more[3]);
}

// The overview values go into every group as soon as one subplot has an overview, so all groups
// have the same size n; a 2 x 2 free layout without an overview gives n 10 and plot_count 2 + 4 *
// 10 = 42.
void pack_layout(const InstanceRecord* r, LayoutValues* v) {
    const int32_t count = subplot_grid_count(r);
    bool overview = false;
    for (int32_t k = 0; k < count; ++k)
        overview =
            overview || scale_get_overview(&r->subplots[k], nullptr, nullptr, nullptr, nullptr);
    const int n =
        kGroupBase + (overview ? kOverviewValues : 0) + (r->free_layout ? kRectValues : 0);
    v->plot[0] = r->grid_rows;
    v->plot[1] = r->grid_columns;
    for (int32_t k = 0; k < count; ++k) {
        double g[kMaxGroup];
        pack_group(r, k, overview, g);
        // Groups are packed with stride n, not kMaxGroup.
        std::copy(g, g + n, v->plot + 2 + int64_t(k) * n);
    }
    v->plot_count = 2 + n * count;

    // The sync matrix is stored empty (0 rows) unless some subplot's mode is not kSyncNone; then
    // it has one row per subplot of the grid.
    bool synced = false;
    for (int32_t k = 0; k < count; ++k)
        synced = synced || r->subplots[k].sync_mode != kSyncNone;
    v->sync_rows = synced ? count : 0;
    for (int32_t k = 0; k < v->sync_rows; ++k) {
        v->sync[kSyncColumns * k] = sync_code_of_mode(r->subplots[k].sync_mode);
        v->sync[kSyncColumns * k + 1] = r->subplots[k].sync_group;
    }

    // Only 3-D subplots get a camera row; column 0 records the subplot index, so apply_cameras can
    // place rows that skip subplots.
    v->camera_rows = 0;
    for (int32_t k = 0; k < count; ++k)
        if (r->subplots[k].is_3d)
            subplot_camera_row(r->subplots[k], k, v->cameras + kCameraColumns * v->camera_rows++);
}

// Stores rows x columns values (row by row) as variable `code` at the
// current level; on a lack of room the old value stays and the status says
// which region to grow.
int store_matrix(InstanceBlockHeader* block, int32_t id, int32_t code, int32_t rows,
                 int32_t columns, const double* values) {
    EngineContext* ctx = block_engine(block);
    const int64_t count = int64_t(rows) * columns;
    // Room is checked for one value of rows x columns cells before the push; the pushed matrix is
    // popped on every path after it, whether the store succeeded or not.
    if (int st = stack_check_room(ctx, 1, count)) return st;
    double* re = nullptr;
    if (int st = push_matrix(ctx, rows, columns, &re, nullptr)) return st;
    std::copy(values, values + count, re);
    int32_t units = 0;
    int st = value_record_size(ctx, 0, &units);
    uint8_t* data = nullptr;
    if (st == 0) st = var_store_replace(block_region(block, 4), id, 0, code, units, &data);
    if (st == 0 && data != nullptr) st = value_to_record(ctx, 0, data);
    pop_top(ctx);
    // grow_need is given in bytes, eight per unit of the record size.
    if (st == ST_VK_VAR_TOO_LARGE) block->grow_need = int64_t(units) * 8;
    return st;
}

// The values are packed before any store, so a growth of the block inside the loop changes nothing
// in v; with grow each matrix is retried for as long as the status asks for growth and the growth
// succeeds.
int store_values(InstanceBlockHeader** block, int32_t id, bool grow) {
    const InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return 0;
    LayoutValues v;
    pack_layout(r, &v);
    struct Matrix {
        int32_t code, rows, columns;
        const double* values;
    };
    const Matrix matrices[] = {
        {kLayoutVariable, 1, v.plot_count, v.plot},
        {kSyncVariable, v.sync_rows, v.sync_rows > 0 ? kSyncColumns : 0, v.sync},
        {kCameraVariable, v.camera_rows, v.camera_rows > 0 ? kCameraColumns : 0, v.cameras},
    };
    int kept = 0;
    for (const Matrix& m : matrices) {
        int st;
        while ((st = store_matrix(*block, id, m.code, m.rows, m.columns, m.values)) != 0 && grow &&
               status_asks_block_growth(st) && grow_instance_block(block, st)) {
        }
        // The first failure is returned, but the later matrices are still stored.
        if (st != 0 && kept == 0) kept = st;
    }
    return kept;
}

// A whole number within lo and hi; NaN fails every comparison and so is never whole.
bool whole_in(double x, double lo, double hi) {
    return x == std::trunc(x) && x >= lo && x <= hi;
}

// The three negative entries are always accepted; any other entry must equal the offset of some
// figure record from the instance header.
bool is_figure_entry(InstanceBlockHeader* block, int32_t id, int32_t header, double entry) {
    if (entry == -3 || entry == -2 || entry == -1) return true;
    for (int32_t p = -1; find_record(block, id, &p, kFigureKind) == 0;)
        if (entry == double(p - header)) return true;
    return false;
}

void apply_plot_layout(InstanceBlockHeader** block, int32_t id) {
    EngineContext* ctx = block_engine(*block);
    const int32_t mark = stack_mark(ctx);
    // The push may grow the block, so the engine context is read again after it.
    if (push_layout_variable(block, id, 0, kLayoutVariable, false) != 0) return;
    ctx = block_engine(*block);
    int32_t m = 0, n = 0;
    const double* v = nullptr;
    PlotLayout pl;
    if (layout_matrix_at(ctx, 0, &m, &n, &v) &&
        read_plot_layout(*block, id, v, int64_t(m) * n, &pl)) {
        InstanceBlockHeader* b = *block;
        InstanceRecord* r = find_instance_record(b, id);
        // Without a selection every subplot keeps its place in the new grid.
        r->selection = 0;
        // The selection is set to zero before set_subplot_grid, so no subplot is treated as
        // selected while the grid is rebuilt.
        set_subplot_grid(b, id, pl.rows, pl.columns);
        if (pl.free) fold_free_layout(b, id);
        uint32_t selection = 0;
        for (int32_t k = 0; k < pl.rows * pl.columns; ++k) {
            const double* g = pl.groups + int64_t(k) * pl.group;
            // The selection is rebuilt from each group's kPropSelected bit as the groups are
            // applied in cell order.
            apply_layout_group(b, id, k, g, pl.overview);
            if (uint32_t(g[1]) & kPropSelected) selection |= 1u << k;
            if (pl.free) {
                const double* rect = g + pl.group - kRectValues;
                place_free_subplot(r, k, rect[0], rect[1], rect[2], rect[3]);
            }
            // Every subplot's sync is reset to kSyncNone here; apply_sync runs afterwards and
            // restores the stored sync.
            set_subplot_sync(b, id, k, 0, kSyncNone);
        }
        r->selection = int32_t(selection);
        r->flags |= REPAINT | REDRAW;
    }
    stack_drop_to(block_engine(*block), mark);
}

void apply_cameras(InstanceBlockHeader** block, int32_t id) {
    EngineContext* ctx = block_engine(*block);
    const int32_t mark = stack_mark(ctx);
    if (push_layout_variable(block, id, 0, kCameraVariable, false) != 0) return;
    ctx = block_engine(*block);
    int32_t m = 0, n = 0;
    const double* v = nullptr;
    InstanceRecord* r = find_instance_record(*block, id);
    // Rows whose column 0 is no cell of the grid or that fail camera_row_valid are skipped; if two
    // rows name the same subplot the later one wins.
    if (layout_matrix_at(ctx, 0, &m, &n, &v) && n == kCameraColumns) {
        const int32_t count = subplot_grid_count(r);
        for (int32_t row = 0; row < m; ++row) {
            const double* c = v + int64_t(row) * kCameraColumns;
            if (whole_in(c[0], 0, count - 1) && camera_row_valid(c))
                set_subplot_camera(&r->subplots[int32_t(c[0])], c);
        }
    }
    stack_drop_to(block_engine(*block), mark);
}

void apply_sync(InstanceBlockHeader** block, int32_t id) {
    EngineContext* ctx = block_engine(*block);
    const int32_t mark = stack_mark(ctx);
    if (push_layout_variable(block, id, 0, kSyncVariable, false) != 0) return;
    ctx = block_engine(*block);
    int32_t m = 0, n = 0;
    const double* v = nullptr;
    const InstanceRecord* r = find_instance_record(*block, id);
    if (layout_matrix_at(ctx, 0, &m, &n, &v) && n == kSyncColumns) {
        // Rows past the grid have no subplot to take them.
        const int32_t rows = std::min(m, subplot_grid_count(r));
        for (int32_t k = 0; k < rows; ++k) {
            const double group = v[kSyncColumns * k + 1];
            // A non-integer group skips the row; an unknown mode code becomes kSyncNone through
            // sync_mode_of_code.
            if (!whole_in(group, INT32_MIN, INT32_MAX)) continue;
            set_subplot_sync(*block, id, k, int32_t(group), sync_mode_of_code(v[kSyncColumns * k]));
        }
    }
    stack_drop_to(block_engine(*block), mark);
}

} // namespace

void store_layout_variables(InstanceBlockHeader** block, int32_t id) {
    // Grows the block when the store runs out of room and discards the status.
    store_values(block, id, true);
}

int store_layout_variables_in_place(InstanceBlockHeader* block, int32_t id) {
    // Never grows the block; the first store failure is returned, and the block pointer passed in
    // stays valid.
    return store_values(&block, id, false);
}

// The plot layout goes first because it sets the grid whose count limits the camera and sync rows,
// and it resets each subplot's sync before apply_sync sets it.
void apply_layout_variables(InstanceBlockHeader** block, int32_t id) {
    if (find_instance_record(*block, id) == nullptr) return;
    apply_plot_layout(block, id);
    apply_cameras(block, id);
    apply_sync(block, id);
}

int push_layout_variable(InstanceBlockHeader** block, int32_t id, int32_t level, int32_t code,
                         bool any_size) {
    // Each pass reads the context and region again, because a growth of the block may have moved
    // them.
    for (;;) {
        EngineContext* ctx = block_engine(*block);
        int32_t cells = 0;
        const uint8_t* data = nullptr;
        // A level or variable the store does not have holds no value.
        if (var_store_get(id, block_region(*block, 4), level, code, &cells, &data) != 0)
            data = nullptr;
        int st;
        // A value larger than kMaxLayoutCells is pushed as an empty value unless any_size is set.
        if (data == nullptr || (!any_size && cells > kMaxLayoutCells))
            st = push_empty(ctx);
        else
            st = push_value_record(ctx, data);
        if (st == 0 || !status_asks_block_growth(st) || !grow_instance_block(block, st)) return st;
    }
}

bool layout_matrix_at(EngineContext* ctx, int position, int32_t* rows, int32_t* columns,
                      const double** values) {
    // Only a plain real matrix counts; a complex value gives false.
    if (!desc_is_plain(value_descriptor(ctx, position))) return false;
    double* re = nullptr;
    double* im = nullptr;
    if (arg_get_matrix(ctx, position, rows, columns, &re, &im) != 0 || im != nullptr) return false;
    *values = re;
    return true;
}

bool read_plot_layout(InstanceBlockHeader* block, int32_t id, const double* v, int64_t count,
                      PlotLayout* p) {
    int32_t header = 0;
    if (count < 2 || find_instance_header(block, id, &header) != 0) return false;
    if (!whole_in(v[0], 1, kSubplotCount) || !whole_in(v[1], 1, kSubplotCount)) return false;
    const int32_t rows = int32_t(v[0]), columns = int32_t(v[1]);
    const int32_t cells = rows * columns;
    // Rows and columns are each at most kSubplotCount, but their product may exceed it.
    if (cells > kSubplotCount || (count - 2) % cells != 0) return false;
    const int64_t n = (count - 2) / cells;
    if (n != kGroupBase && n != kGroupBase + 4 && n != kGroupBase + 8) return false;
    bool overview = false;
    for (int64_t k = 2; k < count; ++k)
        if (!std::isfinite(v[k])) return false;
    for (int32_t k = 0; k < cells; ++k) {
        const double* g = v + 2 + k * n;
        if (!whole_in(g[1], 0, UINT32_MAX) || !is_figure_entry(block, id, header, g[0]))
            return false;
        overview = overview || (uint32_t(g[1]) & kPropOverview) != 0;
    }
    // The group size tells the free layout from the overview: 10 is one of
    // them, 14 both.
    const bool free = n == kGroupBase + 4 * (overview ? 2 : 1);
    if (n != kGroupBase + (overview ? 4 : 0) + (free ? 4 : 0)) return false;
    p->rows = rows;
    p->columns = columns;
    p->group = int(n);
    p->overview = overview;
    p->free = free;
    p->groups = v + 2;
    return true;
}

void apply_layout_group(InstanceBlockHeader* block, int32_t id, int32_t k, const double* g,
                        bool overview) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return;
    set_subplot_figure(block, id, k / r->grid_columns, k % r->grid_columns, int32_t(g[0]), false);
    SubplotRecord* s = &r->subplots[k];
    apply_layout_word(s, uint32_t(g[1]));
    // Limits fixed before stay only where the group fixes them.
    scale_lock_all(s);
    scale_set_limits(s, g[2], g[3], g[4], g[5]);
    if (overview) scale_set_overview(s, g[6], g[7], g[8], g[9], true);
}

// Column 1 is a flag word and columns 2 and 3 are bytes; every column from 4 on must be finite.
bool camera_row_valid(const double* c) {
    if (!whole_in(c[1], 0, UINT32_MAX) || !whole_in(c[2], 0, 255) || !whole_in(c[3], 0, 255))
        return false;
    for (int j = 4; j < kCameraColumns; ++j)
        if (!std::isfinite(c[j])) return false;
    return true;
}

// Columns 4 to 6 are the position, 7 to 9 the target, 10 to 12 the up vector, 13 the view scale
// and 14 to 16 the data aspect, the same layout subplot_camera_row writes; compute_subplot_scale
// runs after all of them are set.
void set_subplot_camera(SubplotRecord* s, const double* c) {
    s->camera_flags = uint32_t(c[1]);
    s->orthographic = uint8_t(uint32_t(c[2]) & 0xff);
    s->aspect_auto = uint8_t(uint32_t(c[3]) & 0xff);
    for (int j = 0; j < 3; ++j) {
        s->camera_position[j] = c[4 + j];
        s->camera_target[j] = c[7 + j];
        s->camera_up[j] = c[10 + j];
        s->data_aspect[j] = c[14 + j];
    }
    s->view_scale = c[13];
    compute_subplot_scale(s);
}

void subplot_camera_row(const SubplotRecord& s, int32_t k, double* c) {
    c[0] = k;
    c[1] = s.camera_flags;
    c[2] = s.orthographic;
    c[3] = s.aspect_auto;
    for (int j = 0; j < 3; ++j) {
        c[4 + j] = s.camera_position[j];
        c[7 + j] = s.camera_target[j];
        c[10 + j] = s.camera_up[j];
        c[14 + j] = s.data_aspect[j];
    }
    c[13] = s.view_scale;
}

// Codes 1, 2 and 3 stand for x, y and both; any other code, 0 included, gives kSyncNone.
int32_t sync_mode_of_code(double code) {
    if (code == 1) return kSyncX;
    if (code == 2) return kSyncY;
    if (code == 3) return kSyncXY;
    return kSyncNone;
}

double sync_code_of_mode(int32_t mode) {
    // A mode with both the x and y bits gives 3, which sync_mode_of_code reads back as kSyncXY.
    if ((mode & kSyncXY) || ((mode & kSyncX) && (mode & kSyncY))) return 3;
    if (mode & kSyncX) return 1;
    if (mode & kSyncY) return 2;
    return 0;
}
