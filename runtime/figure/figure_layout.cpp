// The figure layout: the grid, the free layout with its springs, the
// choice of the figure shown, scale synchronisation. The springs belong to
// the subplot places, not to the subplots: moving subplots leaves them.
#include "runtime/figure/figure_layout.h"

#include <cmath>
#include <utility>

#include "graphics/model/scales.h"
#include "graphics/render/input/zoom.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/layout_variables.h"

namespace {

constexpr int32_t kNoLayoutMenus = 0x2;
constexpr uint32_t kSyncCopiesX = 0xa;
constexpr uint32_t kSyncCopiesY = 0xc;

constexpr double kFreeSpring = 0.5;
constexpr double kFixedSprings[3] = {1, 1, 0}; // near gap, size, far gap

bool valid_subplot(int32_t k) {
    return k >= 0 && k < kSubplotCount;
}

bool is_selected(const InstanceRecord* r, int32_t k) {
    return (uint32_t(r->selection) >> k & 1) != 0;
}

// A place without a subplot: no figure, no handler, no synchronisation.
void clear_place(SubplotRecord* s) {
    s->figure_entry_pos = -3;
    for (int32_t& h : s->handler_pos)
        h = -2;
    subplot_reset(s);
    s->sync_group = 0;
    s->sync_mode = 1;
}

void move_subplot(InstanceRecord* r, int32_t from, int32_t to) {
    if (from != to) r->subplots[to] = r->subplots[from];
}

// The grid keeps each old subplot at its row and column; walking towards
// the end of the records when the rows grow longer, towards the start
// otherwise, reads every old subplot before its place is written.
void regrid(InstanceRecord* r, int32_t rows, int32_t columns) {
    const int32_t old_rows = r->grid_rows, old_columns = r->grid_columns;
    const int32_t count = subplot_grid_count(r);
    const bool wider = columns > old_columns;
    for (int32_t n = 0; n < rows * columns; ++n) {
        const int32_t k = wider ? rows * columns - 1 - n : n;
        const int32_t i = k / columns, j = k % columns;
        const int64_t old = int64_t(i) * old_columns + j;
        if (i < old_rows && j < old_columns && old < count)
            move_subplot(r, int32_t(old), k);
        else
            clear_place(&r->subplots[k]);
    }
}

// The selected subplots (all when none is) to the first places, in order;
// the places after them cleared.
void compact(InstanceRecord* r) {
    const int32_t count = subplot_grid_count(r);
    const bool all = (uint32_t(r->selection) & ((1u << count) - 1)) == 0;
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k)
        if (all || is_selected(r, k)) move_subplot(r, k, kept++);
    for (int32_t k = kept; k < kSubplotCount; ++k)
        clear_place(&r->subplots[k]);
}

// One axis of the figure: a subplot's edges are measured from `from` and
// placed again from `to` as the extent changes.
struct AxisChange {
    double from, to, extent, new_extent;
};

void rescale_edges(double* near_edge, double* far_edge, const double springs[3],
                   const AxisChange& c) {
    const SpringEdges e =
        spring_rescale(*near_edge - c.from, *far_edge - c.from, c.extent, c.new_extent, springs);
    *near_edge = c.to + e.near_edge;
    *far_edge = c.to + e.far_edge;
}

// The near side of y is y0 on a surface whose y axis points down, y1 on one
// whose y axis points up; each spring stays with its edge. Proportional
// takes the free springs in place of the subplots' own.
void rescale_subplots(InstanceRecord* r, const AxisChange& x, bool y_up, const AxisChange& y,
                      bool proportional) {
    static const double kProportional[6] = {kFreeSpring, kFreeSpring, kFreeSpring,
                                            kFreeSpring, kFreeSpring, kFreeSpring};
    for (int32_t k = 0; k < subplot_grid_count(r); ++k) {
        double* o = r->subplots[k].outer_rect;
        const double* s = proportional ? kProportional : r->layout_springs[k];
        rescale_edges(&o[0], &o[1], s, x);
        const double up[3] = {s[5], s[4], s[3]};
        if (y_up)
            rescale_edges(&o[3], &o[2], up, y);
        else
            rescale_edges(&o[2], &o[3], s + 3, y);
    }
}

// A figure the host has not given a size yet has the unit extent of a new
// instance.
bool unsized(const InstanceRecord* r) {
    return r->figure_x0 == 0 && r->figure_x1 == 1 && r->figure_y0 == 0 && r->figure_y1 == 1;
}

bool y_axis_up(const InstanceBlockHeader* block) {
    const DrawingOps* ops = block->callbacks.drawing_ops;
    return ops != nullptr && ops->y_axis_up != 0;
}

} // namespace

int32_t next_sync_group(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return 0;
    int32_t largest = 0;
    for (int32_t k = 0; k < subplot_grid_count(r); ++k) {
        const SubplotRecord& s = r->subplots[k];
        if (s.sync_mode != 0 && s.sync_group > largest) largest = s.sync_group;
    }
    return largest + 1;
}

void set_subplot_sync(InstanceBlockHeader* block, int32_t id, int32_t subplot, int32_t group,
                      int32_t mode) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || !valid_subplot(subplot)) return;
    r->subplots[subplot].sync_mode = mode;
    r->subplots[subplot].sync_group = mode != 0 ? group : 0;
}

void sync_subplot_scales(InstanceBlockHeader* block, int32_t id, int32_t from, int32_t to,
                         int32_t mode) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || mode == 1 || !valid_subplot(from) || !valid_subplot(to)) return;
    scale_sync_copy(&r->subplots[from], &r->subplots[to], (uint32_t(mode) & kSyncCopiesX) != 0,
                    (uint32_t(mode) & kSyncCopiesY) != 0);
    r->flags |= REPAINT | REDRAW;
}

bool figure_layout_enabled(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || (r->ui_options & kNoLayoutMenus) != 0) return false;
    int32_t p = -1;
    return find_record(block, id, &p, kFigureKind) == 0;
}

bool layout_is_default(InstanceBlockHeader* block, int32_t id, bool* fixed, bool* free) {
    const InstanceRecord* r = find_instance_record(block, id);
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

int32_t single_selected_subplot(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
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

void subplot_grid_size(InstanceBlockHeader* block, int32_t id, int32_t* rows, int32_t* columns) {
    const InstanceRecord* r = find_instance_record(block, id);
    *rows = r != nullptr ? r->grid_rows : 0;
    *columns = r != nullptr ? r->grid_columns : 0;
}

int set_subplot_grid(InstanceBlockHeader* block, int32_t id, int32_t rows, int32_t columns) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // Fewer than one row or column would leave cells without a size.
    rows = rows < 1 ? 1 : rows;
    columns = columns < 1 ? 1 : columns;
    if (!r->free_layout && r->grid_rows == rows && r->grid_columns == columns) return 0;
    while (int64_t(rows) * columns > kSubplotCount) {
        if (columns > rows)
            --columns;
        else
            --rows;
    }
    const bool shrinks = rows < r->grid_rows || columns < r->grid_columns;
    if (r->free_layout || (r->selection != 0 && shrinks)) {
        compact(r);
        r->free_layout = 0;
    } else {
        regrid(r, rows, columns);
    }
    r->grid_rows = rows;
    r->grid_columns = columns;
    for (int32_t k = rows * columns; k < kSubplotCount; ++k)
        clear_place(&r->subplots[k]);
    block->layout_word = 0;
    r->selection = 0;
    layout_subplot_rects(r);
    r->flags |= REPAINT | REDRAW;
    return 0;
}

int reset_layout(InstanceBlockHeader* block, int32_t id, bool fixed) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    begin_undo_step(block_region(block, 4), id);
    fold_free_layout(block, id);
    for (int32_t k = 0; k < subplot_grid_count(r); ++k)
        for (int j = 0; j < 6; ++j)
            r->layout_springs[k][j] = fixed ? kFixedSprings[j % 3] : kFreeSpring;
    store_layout_variables_in_place(block, id);
    if ((r = find_instance_record(block, id)) != nullptr) r->flags |= REPAINT | REDRAW;
    return 0;
}

void fold_free_layout(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    // The grid of an unsized figure divides its unit extent.
    if (!r->free_layout) r->free_in_unit = unsized(r);
    r->grid_rows = subplot_grid_count(r);
    r->grid_columns = 1;
    r->free_layout = 1;
}

void delete_selected_subplots(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    fold_free_layout(block, id);
    const int32_t count = r->grid_rows;
    int32_t kept = 0;
    bool emptied = false;
    for (int32_t k = 0; k < count; ++k) {
        // A figure keeps one subplot: the last, showing no figure, when every
        // subplot was selected.
        emptied = is_selected(r, k) && k == count - 1 && kept == 0;
        if (!is_selected(r, k) || emptied) move_subplot(r, k, kept++);
    }
    r->grid_rows = kept;
    r->selection = 0;
    if (emptied) set_subplot_figure(block, id, 0, 0, -3, true);
    r->flags |= REPAINT;
}

void reorder_free_layout(InstanceBlockHeader* block, int32_t id, int32_t* index) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || !r->free_layout) return;
    fold_free_layout(block, id);
    const int32_t count = r->grid_rows;
    for (bool moved = true; moved;) {
        moved = false;
        for (int32_t k = 0; k + 1 < count && !moved; ++k) {
            if (!is_selected(r, k) || is_selected(r, k + 1)) continue;
            std::swap(r->subplots[k], r->subplots[k + 1]);
            r->selection ^= int32_t(3u << k);
            if (index && *index == k)
                *index = k + 1;
            else if (index && *index == k + 1)
                *index = k;
            moved = true;
        }
    }
}

SpringEdges spring_rescale(double a, double b, double extent, double new_extent,
                           const double springs[3]) {
    const double s1 = springs[0], s2 = springs[1], s3 = springs[2];
    // With the compliances c = (1 - s) / s, times s1 s2 s3: the near gap's
    // part a c1, the size's (b - a) c2 and the far gap's (E - b) c3.
    const double near_gap = a * (1 - s1) * s2 * s3;
    const double size = s1 * (1 - s2) * s3 * (b - a);
    const double total = near_gap + size + s1 * s2 * (1 - s3) * (extent - b);
    const double h = s1 == 0 ? 1 : s1 == 1 ? 0 : total != 0 ? near_gap / total : 0;
    double m = s3 == 0 ? 0 : s3 == 1 ? 1 : total != 0 ? (near_gap + size) / total : 0;
    // Nothing of finite compliance has a length to take the change: the
    // subplot moves whole with its near edge.
    if (total == 0 && s3 != 0 && s3 != 1) m = h;
    const double change = new_extent - extent;
    return {a + h * change, b + m * change};
}

void set_subplot_sizes(InstanceBlockHeader* block, int32_t id, double width, double height) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    const double new_width = r->figure_x1 - r->figure_x0;
    const bool changed = width != new_width || height != std::fabs(r->figure_y0 - r->figure_y1);
    // An unsized figure has no extent to fit the layout to: its first size
    // rescales the layout from this one.
    if (r->free_layout && changed && !unsized(r)) {
        const bool up = y_axis_up(block);
        const AxisChange x{r->figure_x0, r->figure_x0, width, new_width};
        const AxisChange y{up ? r->figure_y0 - height : r->figure_y0,
                           up ? r->figure_y1 : r->figure_y0, height,
                           up ? r->figure_y0 - r->figure_y1 : r->figure_y1 - r->figure_y0};
        rescale_subplots(r, x, up, y, false);
        layout_subplot_rects(r);
    }
    r->layout_width = width;
    r->layout_height = height;
}

void rescale_free_layout(InstanceBlockHeader* block, int32_t id, double x0, double x1, double y0,
                         double y1) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || !r->free_layout || subplot_grid_count(r) == 0) return;
    const bool up = y_axis_up(block);
    double width = r->figure_x1 - r->figure_x0;
    double height = up ? r->figure_y0 - r->figure_y1 : r->figure_y1 - r->figure_y0;
    bool proportional = false;
    if (unsized(r)) {
        // The first size. Fractions of the unit extent are placed in
        // proportion whatever the springs (else a size held fixed would
        // stay one unit wide); rectangles given in drawing units were given
        // for the layout's size, or, without one, for this size: they stay
        // where they were put.
        proportional = r->free_in_unit != 0;
        if (!proportional) {
            const bool made_for = r->layout_width > 0 && r->layout_height > 0;
            width = made_for ? r->layout_width : x1 - x0;
            height = made_for ? r->layout_height : up ? y0 - y1 : y1 - y0;
        }
        r->free_in_unit = 0;
    }
    const AxisChange x{r->figure_x0, x0, width, x1 - x0};
    // y is placed again from the edge it was measured from; on a surface
    // whose extent starts at 0 both are 0.
    const double y_from = up ? r->figure_y1 : r->figure_y0;
    const AxisChange y{y_from, y_from, height, up ? y0 - y1 : y1 - y0};
    rescale_subplots(r, x, up, y, proportional);
}

void place_free_subplot(InstanceRecord* r, int32_t k, double x0, double x1, double y0, double y1) {
    scale_set_rect(&r->subplots[k], x0, x1, y0, y1);
    r->free_in_unit = 0;
}

bool instance_window_size(InstanceBlockHeader* block, int32_t id, double* width, double* height) {
    const InstanceRecord* r = find_instance_record(block, id);
    const bool known = r != nullptr && r->layout_width > 0 && r->layout_height > 0;
    *width = known ? r->layout_width : 1;
    *height = known ? r->layout_height : 1;
    return known;
}

void mark_subplots_pending(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    for (int32_t k = 0; k < subplot_grid_count(r); ++k)
        r->subplots[k].relayout = 1;
}

void reset_subplots(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    for (SubplotRecord& s : r->subplots) {
        s.figure_entry_pos = -3;
        s.handler_pos[kDrawHandler] = -2;
        subplot_init(&s);
    }
}

bool add_free_subplot(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || !r->free_layout || r->selection != 0) return false;
    const int32_t n = subplot_grid_count(r);
    if (n >= kSubplotCount) return false;
    SubplotRecord* s = &r->subplots[n];
    clear_place(s);
    double x0, x1, y0, y1;
    scale_get_rect(&r->subplots[0], &x0, &x1, &y0, &y1);
    const DrawingOps* ops = block->callbacks.drawing_ops;
    const double dx = ops ? ops->char_width : 0, dy = ops ? ops->char_height : 0;
    scale_set_rect(s, x0 + dx, x1 + dx, y0 + dy, y1 + dy);
    for (int axis = 0; axis < 2; ++axis) {
        bool all_free = true;
        for (int32_t k = 0; k < n; ++k)
            for (int j = 0; j < 3; ++j)
                all_free = all_free && r->layout_springs[k][3 * axis + j] == kFreeSpring;
        for (int j = 0; j < 3; ++j)
            r->layout_springs[n][3 * axis + j] = all_free ? kFreeSpring : kFixedSprings[j];
    }
    r->grid_rows = n + 1;
    r->grid_columns = 1;
    r->selection = int32_t(1u << n);
    return true;
}
