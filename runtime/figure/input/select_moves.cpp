// Select mode (see select_moves.h). The press stores the layout variables
// and opens the undo step, so the level below the current one holds the
// layout from before the press; a grid move reads the variables of the
// press on every change of target cell, so that each intermediate layout
// derives from the one before the press.
#include "runtime/figure/input/select_moves.h"

#include <cmath>

#include "engine/builtin.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/input/hit_event.h"
#include "runtime/figure/input/mouse_runners.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"

namespace {

// The userinterface bit that freezes the layout.
constexpr int32_t kLayoutFrozen = 0x4;

// Tests bit k of the mask; k must lie below 32 for the shift to be defined, so at most 32 cells
// can be selected.
bool selected(uint32_t mask, int32_t k) {
    return (mask >> k & 1) != 0;
}

// Does nothing when instance_flags finds no flag word for the instance.
void set_flags(InstanceBlockHeader* block, int32_t id, uint32_t on) {
    if (uint32_t* f = instance_flags(block, id)) *f |= on;
}

// The grid cells and what the move does to them.
struct GridMove {
    // The grid size, the mask of selected cells, and the column and row displacement of the move.
    int32_t rows, columns;
    uint32_t mask;
    int32_t dc, dr;

    // The cell the subplot of cell k moves from, -1 when none moves there.
    int32_t moved_from(int32_t k) const {
        // Undoes the move on cell k. For example, with 3 columns, dr 1 and dc 0, cell 4 comes from
        // cell 1, and only when cell 1 is selected; a source outside the grid gives -1.
        const int32_t i = k / columns - dr, j = k % columns - dc;
        if (i < 0 || i >= rows || j < 0 || j >= columns) return -1;
        return selected(mask, i * columns + j) ? i * columns + j : -1;
    }
};

// The source cell of every cell: a selected subplot that moves there, else
// (without shift) for a cell it left the next displaced subplot in row
// order, else the cell itself.
void choose_sources(const GridMove& g, bool shift, int32_t* source) {
    // With 1 row, 3 columns, mask 1 (cell 0), dc 1 and no shift: cell 0 is left, so it takes the
    // first displaced cell, 1; cell 1 takes 0; cell 2 keeps itself, giving [1,0,2], a swap. With
    // shift, cell 0 keeps itself.
    const int32_t count = g.rows * g.columns;
    int32_t next = 0;
    for (int32_t t = 0; t < count; ++t) {
        source[t] = g.moved_from(t);
        if (source[t] >= 0) continue;
        source[t] = t;
        if (shift || !selected(g.mask, t)) continue;
        // next only moves forward and skips selected cells and cells no selected subplot enters,
        // so each displaced subplot fills at most one vacated cell, in row order.
        while (next < count && (selected(g.mask, next) || g.moved_from(next) < 0))
            ++next;
        if (next < count) source[t] = next++;
    }
}

// The variables the rebuild reads, pushed in this order.
enum Pushed { kPushedPlot = 3, kPushedCameras = 2, kPushedSync = 1, kPushedParams = 0 };

// Cell t takes the camera and the synchronisation of source s.
void apply_camera_and_sync(InstanceBlockHeader* block, int32_t id, int32_t t, int32_t s,
                           const double* cameras, int32_t camera_rows, const double* sync) {
    // Applies to cell t every camera row whose first column names source s and that passes
    // camera_row_valid. Without a sync matrix the cell gets mode 1 and group 0.
    InstanceRecord* r = find_instance_record(block, id);
    for (int32_t row = 0; row < camera_rows; ++row) {
        const double* c = cameras + int64_t(row) * kCameraColumns;
        if (c[0] == s && camera_row_valid(c)) set_subplot_camera(&r->subplots[t], c);
    }
    int32_t mode = 1, group = 0;
    if (sync != nullptr) {
        const double g = sync[kSyncColumns * s + 1];
        mode = sync_mode_of_code(sync[kSyncColumns * s]);
        // The group is taken only when it is a whole number within int32 range; otherwise it stays
        // 0.
        if (g == std::trunc(g) && g >= INT32_MIN && g <= INT32_MAX) group = int32_t(g);
    }
    set_subplot_sync(block, id, t, group, mode);
}

// Cell t takes element s + 1 of the parameter list on top ([] past its end).
int apply_param(InstanceBlockHeader* block, int32_t id, int32_t t, int32_t s) {
    // Reads the list on the top of the stack, pushes its element s + 1 (1-based), or an empty
    // value when s is past its end, then stores that for cell t; it returns the first non-zero
    // status.
    EngineContext* ctx = block_engine(block);
    int64_t count = 0;
    uint64_t* first = nullptr;
    if (int st = arg_get_list(ctx, kPushedParams, &count, &first)) return st;
    const int st = s < count ? arg_push_element(ctx, kPushedParams, s + 1) : push_empty(ctx);
    if (st != 0) return st;
    return store_subplot_param(block, t, id);
}

// The free layout follows the mouse: each selected rectangle moves, or has
// the pressed corner moved, by the displacement that puts the first
// moving edge on a multiple of the character cell; a corner keeps its
// subplot a cell wide and high.
void free_drag(InstanceBlockHeader* block, int32_t id, double x, double y) {
    // Corner 0 moves the whole rectangle. Corners 1 to 4 move one corner: x0,y0; x1,y0; x0,y1;
    // x1,y1.
    InstanceRecord* r = find_instance_record(block, id);
    const DrawingOps* ops = block->callbacks.drawing_ops;
    if (ops == nullptr) ops = &kNullDrawingOps;
    const double w = ops->char_width, h = ops->char_height;
    const int32_t corner = block->resize_corner;
    const bool moves_x0 = corner == 0 || corner == 1 || corner == 3;
    const bool moves_x1 = corner == 0 || corner == 2 || corner == 4;
    const bool moves_y0 = corner == 0 || corner == 1 || corner == 2;
    const bool moves_y1 = corner == 0 || corner == 3 || corner == 4;
    // The displacement is measured from the last applied position, not from the press, so any
    // snapping remainder carries over to the next event.
    double dx = x - block->drag_current[0], dy = y - block->drag_current[1];
    bool snapped_x = false, snapped_y = false;
    const auto snap = [](double e, double d, double cell, bool* snapped, double* used) {
        // Only the first moving edge on each axis fixes the displacement; later edges and
        // rectangles reuse it, so all selected rectangles move by the same amount. For example,
        // with w 8, edge 13 and dx 10: floor(23/8 + 0.5) = 3, so the edge goes to 24 and dx
        // becomes 11. A cell of 0 or less leaves dx unsnapped.
        if (!*snapped && cell > 0) *used = cell * std::floor((e + d) / cell + 0.5) - e;
        *snapped = true;
        return e + *used;
    };
    for (int32_t j = 0; j < subplot_grid_count(r); ++j) {
        if (!selected(block->zoom_mask, j)) continue;
        SubplotRecord* s = &r->subplots[j];
        double o[4];
        scale_get_rect(s, &o[0], &o[1], &o[2], &o[3]);
        if (moves_x0) o[0] = snap(o[0], dx, w, &snapped_x, &dx);
        // In a whole move the far edge takes the snapped displacement unchanged, which keeps the
        // width; y1 does the same for the height.
        if (moves_x1) o[1] = corner == 0 ? o[1] + dx : snap(o[1], dx, w, &snapped_x, &dx);
        if (moves_y0) o[2] = snap(o[2], dy, h, &snapped_y, &dy);
        if (moves_y1) o[3] = corner == 0 ? o[3] + dy : snap(o[3], dy, h, &snapped_y, &dy);
        if (corner != 0) {
            if (moves_x0 && o[0] > o[1] - w) o[0] = o[1] - w;
            if (moves_x1 && o[1] < o[0] + w) o[1] = o[0] + w;
            // The sign of the minimum height follows the direction of the y axis in the subplot's
            // outer rectangle.
            const bool down = s->outer_rect[3] >= s->outer_rect[2];
            const double cell = down ? h : -h;
            if (moves_y0 && (down ? o[2] > o[3] - cell : o[2] < o[3] - cell)) o[2] = o[3] - cell;
            if (moves_y1 && (down ? o[3] < o[2] + cell : o[3] > o[2] + cell)) o[3] = o[2] + cell;
        }
        scale_set_rect(s, o[0], o[1], o[2], o[3]);
    }
    // Advancing by the displacement actually used keeps drag_current on the snapped position.
    block->drag_current[0] += dx;
    block->drag_current[1] += dy;
}

// The outline of the moved subplots follows the mouse within a cell.
int show_outline(InstanceBlockHeader* block, int32_t id, double x, double y) {
    // The outline is shown only once the pointer has left the press point; its offset is taken
    // from drag_start.
    block->drag_current[0] = x;
    block->drag_current[1] = y;
    if (x != block->drag_start[0] || y != block->drag_start[1]) {
        block->move_shown = 1;
        block->move_offset[0] = x - block->drag_start[0];
        block->move_offset[1] = y - block->drag_start[1];
    }
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

// The mask with every bit moved by dr rows and dc columns (all stay inside).
uint32_t shifted_mask(uint32_t mask, int32_t columns, int32_t count, int32_t dr, int32_t dc) {
    // The caller clamps dr and dc so every moved bit stays in the grid. For example, with 3
    // columns, dr 1 and dc 1, bit 1 becomes bit 5.
    uint32_t out = 0;
    for (int32_t k = 0; k < count; ++k)
        if (selected(mask, k)) out |= 1u << ((k / columns + dr) * columns + k % columns + dc);
    return out;
}

// A pointer outside every cell counts as being over the press cell, which moves the selection back
// to where it started.
int grid_drag(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y) {
    InstanceBlockHeader* block = *block_ref;
    InstanceRecord* r = find_instance_record(block, id);
    const int32_t rows = r->grid_rows, columns = r->grid_columns;
    const int32_t count = subplot_grid_count(r);
    const int32_t from = block->drag_subplot;
    int32_t c = figure_subplot_at(block, id, x, y, true);
    if (c < 0) c = from;
    if (c == block->move_target) return show_outline(block, id, x, y);
    // The wanted displacement is measured from the cell of the press.
    int32_t dr = c / columns - from / columns, dc = c % columns - from % columns;
    const uint32_t mask = block->zoom_mask;
    // Each selected cell shrinks the displacement so that it stays inside the grid. For example,
    // with 2 rows, a selected cell in row 1 turns dr 1 into 0.
    for (int32_t k = 0; k < count; ++k) {
        if (!selected(mask, k)) continue;
        const int32_t i = k / columns, j = k % columns;
        dr = i + dr < 0 ? -i : i + dr >= rows ? rows - 1 - i : dr;
        dc = j + dc < 0 ? -j : j + dc >= columns ? columns - 1 - j : dc;
    }
    const int32_t t = from + dr * columns + dc;
    // Clamping can map a new pointer cell onto the target already shown; in that case only the
    // outline moves.
    if (t == block->move_target) return show_outline(block, id, x, y);
    bool moved = false;
    if (int st = grid_move_selection(block_ref, id, mask, dc, dr, shift, &moved)) return st;
    // Variables that do not describe this grid leave it as it is.
    if (!moved) return 0;
    // The handlers and the rebuild may move the block, so the record is looked up again after each
    // of them.
    if ((r = find_instance_record(*block_ref, id)) == nullptr) return ST_VK_NO_INSTANCE;
    // The selection follows the moved subplots to their new cells.
    r->selection = int32_t(shifted_mask(mask, columns, count, dr, dc));
    layout_subplot_rects(r);
    run_draw_handlers_quick(block_ref, id);
    block = *block_ref;
    r = find_instance_record(block, id);
    // The outline is measured from the cell the subplot now takes: the
    // press point follows it from the cell it took before.
    const int32_t before = block->move_target >= 0 ? block->move_target : from;
    // Moving drag_start by the difference between the two cells' outer corners keeps x -
    // drag_start relative to the cell now taken.
    block->drag_start[0] += r->subplots[t].outer_rect[0] - r->subplots[before].outer_rect[0];
    block->drag_start[1] += r->subplots[t].outer_rect[2] - r->subplots[before].outer_rect[2];
    block->drag_current[0] = x;
    block->drag_current[1] = y;
    block->move_target = t;
    block->move_shown = 0;
    set_flags(block, id, REPAINT);
    return 0;
}

} // namespace

// Shift flips bit k. Without shift, an unselected k becomes the only selection and a selected k
// leaves the selection unchanged. For example, selection 0b101 with k 1 gives 0b010, with k 2 it
// stays 0b101, and shift with k 0 gives 0b100. An out-of-range k is ignored.
void toggle_selection(InstanceBlockHeader* block, int32_t id, int32_t k, bool shift) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return;
    const uint32_t bit = 1u << k;
    const uint32_t selection = uint32_t(r->selection);
    if (shift)
        r->selection = int32_t(selection ^ bit);
    else if ((selection & bit) == 0)
        r->selection = int32_t(bit);
    r->flags |= REPAINT;
}

int grid_move_selection(InstanceBlockHeader** block_ref, int32_t id, uint32_t mask, int32_t dc,
                        int32_t dr, bool shift, bool* moved) {
    *moved = false;
    const InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // The four variables are pushed above this mark and dropped back to it on every return after
    // it, so the stack is left as it was found.
    const int32_t mark = stack_mark(block_engine(*block_ref));
    const bool params = var_store_is_defined(block_region(*block_ref, 4), id, 1, kParamVariable);
    int st = push_layout_variable(block_ref, id, 0, kLayoutVariable, false);
    if (st == 0) st = push_layout_variable(block_ref, id, 0, kCameraVariable, false);
    if (st == 0) st = push_layout_variable(block_ref, id, 0, kSyncVariable, false);
    if (st == 0) st = push_layout_variable(block_ref, id, 1, kParamVariable, true);
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    if (st != 0) {
        stack_drop_to(ctx, mark);
        return st;
    }
    r = find_instance_record(block, id);
    const int32_t rows = r->grid_rows, columns = r->grid_columns;
    const int32_t count = subplot_grid_count(r);
    int32_t m = 0, n = 0, camera_rows = 0, camera_columns = 0, sync_rows = 0, sync_columns = 0;
    const double *plot = nullptr, *cameras = nullptr, *sync = nullptr;
    PlotLayout pl;
    int64_t list_count = 0;
    uint64_t* list_first = nullptr;
    // A move applies only when all of these hold: the grid is not free; the plot variable reads as
    // a non-free layout of the same size; the camera matrix is empty or kCameraColumns wide; the
    // sync matrix is empty or has one kSyncColumns row per cell; and the parameter list, when
    // defined, can be read. Otherwise moved stays false and the status is 0.
    const bool usable =
        !r->free_layout && layout_matrix_at(ctx, kPushedPlot, &m, &n, &plot) &&
        read_plot_layout(block, id, plot, int64_t(m) * n, &pl) && !pl.free && pl.rows == rows &&
        pl.columns == columns &&
        layout_matrix_at(ctx, kPushedCameras, &camera_rows, &camera_columns, &cameras) &&
        (int64_t(camera_rows) * camera_columns == 0 || camera_columns == kCameraColumns) &&
        layout_matrix_at(ctx, kPushedSync, &sync_rows, &sync_columns, &sync) &&
        (int64_t(sync_rows) * sync_columns == 0 ||
         (sync_columns == kSyncColumns && sync_rows == count)) &&
        (!params || arg_get_list(ctx, kPushedParams, &list_count, &list_first) == 0);
    if (usable) {
        *moved = true;
        // Only an empty camera matrix can reach here with the wrong width; dropping its rows keeps
        // the loop from reading it.
        if (camera_columns != kCameraColumns) camera_rows = 0;
        if (int64_t(sync_rows) * sync_columns == 0) sync = nullptr;
        int32_t source[kSubplotCount];
        choose_sources(GridMove{rows, columns, mask, dc, dr}, shift, source);
        // A parameter failure stops the loop, and the cells before it keep their new values.
        for (int32_t t = 0; t < count && st == 0; ++t) {
            const int32_t s = source[t];
            apply_layout_group(block, id, t, pl.groups + int64_t(s) * pl.group, pl.overview);
            apply_camera_and_sync(block, id, t, s, cameras, camera_rows, sync);
            if (params) st = apply_param(block, id, t, s);
        }
    }
    stack_drop_to(block_engine(block), mark);
    return st;
}

int select_press(InstanceBlockHeader** block_ref, int32_t id, int32_t k, bool shift, double x,
                 double y) {
    InstanceBlockHeader* block = *block_ref;
    // The mask is taken after the toggle, and the move state is reset before the layout is stored
    // and the undo step opened.
    toggle_selection(block, id, k, shift);
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    block->zoom_mask = uint32_t(r->selection);
    block->move_target = -1;
    block->move_shown = 0;
    block->drag_start[0] = block->drag_current[0] = x;
    block->drag_start[1] = block->drag_current[1] = y;
    store_layout_variables(block_ref, id);
    block = *block_ref;
    begin_undo_step(block_region(block, 4), id);
    int st = 0;
    // Storing the variables may move the block, so the record is looked up again in the current
    // block.
    if ((r = find_instance_record(block, id))->free_layout) {
        // Reordering can change the selection and sets drag_subplot, so the mask and the stored
        // variables are taken again.
        reorder_free_layout(block, id, &block->drag_subplot);
        block->zoom_mask = uint32_t(r->selection);
        store_layout_variables(block_ref, id);
        st = run_draw_handlers(block_ref, id);
    } else {
        set_flags(block, id, DISPLAY_CHANGED);
    }
    // With shift, or for a script figure, the press answers kMouseNothingToDo even though the
    // selection changed.
    if (shift || is_script_figure(*block_ref, id)) return kMouseNothingToDo;
    return st;
}

int select_drag(InstanceBlockHeader** block_ref, int32_t id, int32_t, bool shift, double x,
                double y) {
    InstanceBlockHeader* block = *block_ref;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // A frozen layout, or a pointer that has not moved since the last applied position, changes
    // nothing.
    if ((r->ui_options & kLayoutFrozen) != 0 ||
        (x == block->drag_current[0] && y == block->drag_current[1]))
        return 0;
    block->move_shown = 0;
    if (!r->free_layout) return grid_drag(block_ref, id, shift, x, y);
    free_drag(block, id, x, y);
    // A whole move only needs a repaint; a corner resize runs the draw handlers, and their status
    // is not passed on.
    if (block->resize_corner == 0) {
        set_flags(block, id, DISPLAY_CHANGED);
        return 0;
    }
    run_draw_handlers(block_ref, id);
    return 0;
}

int select_release(InstanceBlockHeader** block_ref, int32_t id, int32_t, bool) {
    InstanceBlockHeader* block = *block_ref;
    block->move_shown = 0;
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // A grid press that never reached a new cell drops the undo step it opened; a free layout, or
    // any completed grid move, stores the layout instead.
    if (!r->free_layout && block->move_target < 0)
        drop_undo_step(block_region(block, 4), id);
    else
        store_layout_variables(block_ref, id);
    set_flags(*block_ref, id, DISPLAY_CHANGED);
    return 0;
}
