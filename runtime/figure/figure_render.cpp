// Figure painting: the renderer over the instance's list, with scratch
// from the graphics heap.
#include "runtime/figure/figure_render.h"

#include <algorithm>

#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/model/record_payload.h"
#include "graphics/render/axes/label_room.h"
#include "graphics/render/renderer.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/instance_view.h"

namespace {

// The list to draw and the scratch lent with it. While any list is open
// for writing, its block is still marked free: a heap walk could compact
// over it or lend it out, so the scratch is then the open block's room
// after the write index, and the heap is not walked.
struct ListAndScratch {
    double* list = nullptr;
    int32_t length = 0;
    double* scratch = nullptr;
    int32_t scratch_length = 0;
};

bool locate_list(InstanceBlockHeader* block, int32_t id, ListAndScratch* out) {
    uint8_t* heap = block_region(block, 1);
    const bool open = block->list_instance >= 0;
    if (open) {
        double* base = graphics_heap_slots(heap, block->list_base);
        const int32_t used = std::max(block->write_index, 0);
        out->scratch = base + used;
        out->scratch_length = std::max(block->list_capacity - used, 0);
        if (block->list_instance == id && block->current_subplot >= 0) {
            out->list = base;
            out->length = used;
            return true;
        }
    } else {
        int32_t position = 0, capacity = 0;
        graphics_heap_walk(heap, true, &position, &capacity, nullptr);
        if (capacity > 0) {
            out->scratch = graphics_heap_slots(heap, position);
            out->scratch_length = capacity;
        }
    }
    int32_t position = 0, length = 0;
    if (!graphics_heap_find_list(heap, id, &position, &length)) return false;
    out->list = graphics_heap_slots(heap, position);
    out->length = length;
    return true;
}

// The free room a paint of the instance's list can borrow, and the room
// its records need.
void scratch_room(InstanceBlockHeader* block, int32_t id, int64_t* have, int64_t* need) {
    ListAndScratch ls;
    *have = *need = 0;
    if (!locate_list(block, id, &ls)) return;
    *have = ls.scratch_length;
    *need = display_list_scratch_need(ls.list, ls.length);
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    for (int32_t k = 0; k < subplot_grid_count(r); ++k)
        if (r->subplots[k].options & kOptionMathText) {
            *need = std::max(*need, math_option_scratch_need(ls.list, ls.length));
            break;
        }
    // A 3-D subplot halves the scratch: its scene takes the second half.
    ListReader reader(ls.list, ls.length);
    ListRecord section;
    while (reader.next(&section)) {
        if (section.opcode != kOpSubplotStart || !payload_fits(section)) continue;
        const double k = section.payload[dl::SubplotStart::subplot];
        if (!(k >= 0 && k < subplot_grid_count(r))) continue;
        const SubplotRecord& s = r->subplots[int32_t(k)];
        if (s.is_3d)
            *need = std::max(*need, scene_scratch_need(ls.list, ls.length, section.position,
                                                       (s.options & kOptionMathText) != 0));
    }
}

void paint_background(InstanceBlockHeader* block, int32_t id, const InstanceRecord* r) {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    subplots_bounding_rect(block, id, &x0, &x1, &y0, &y1);
    const double fx0 = r->figure_x0, fx1 = r->figure_x1, fy0 = r->figure_y0, fy1 = r->figure_y1;
    if (x1 > x0) {
        x1 += fx1 - fx0;
        x0 = std::min(x0, 0.0);
    } else {
        x1 = std::min(x1, 0.0);
        x0 += fx0 - fx1;
    }
    if (y0 > y1) {
        y0 += fy0 - fy1;
        y1 = std::min(y1, 0.0);
    } else {
        y0 = std::min(y0, 0.0);
        y1 += fy1 - fy0;
    }
    draw_rect_outline(x0, x1, y0, y1, block->callbacks.drawing_ops,
                      r->figure_settings.styles[kWinbgStyle], block->callbacks.drawing_context);
}

bool subplot_input(InstanceBlockHeader* block, int32_t id, int32_t position, const DrawingOps* ops,
                   void* context, RenderInput* in);

// Every subplot laid out with room for its labels, then the axes of each
// grid column and row lined up.
void fit_subplots(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    const DrawingOps* ops = block->callbacks.drawing_ops;
    if (r == nullptr || ops == nullptr) return;
    int32_t position = 0;
    const int32_t count = subplot_grid_count(r);
    for (int32_t k = 0; k < count; ++k) {
        RenderInput in;
        if (!subplot_input(block, id, position, ops, block->callbacks.drawing_context, &in) ||
            !fit_display_list(in, &position))
            break;
    }
    align_label_room(r->subplots, count);
}

// What a paint makes: the window's picture (background and selection
// frames), the subplots with their frames, the subplots alone, or the
// layout alone, drawn nowhere.
enum class PaintKind { window, framed, plain, layout };

// The subplot whose start record lies at *position laid out, drawing
// nothing (lay_out_display_list).
bool lay_out_subplot(InstanceBlockHeader* block, int32_t id, int32_t* position, int* status) {
    *status = 0;
    RenderInput in;
    if (!subplot_input(block, id, *position, block->callbacks.drawing_ops,
                       block->callbacks.drawing_context, &in))
        return false;
    in.labels_fitted = true;
    return lay_out_display_list(in, position, status);
}

// One paint of every subplot: 0, 10001 when a record lacked scratch, or
// kPaintHalted. Every kind lays out the same way: the margins fitted and
// lined up first, then each subplot's rows as it is drawn.
int paint_subplots(InstanceBlockHeader* block, int32_t id, PaintKind kind, PaintBreak* halt) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return 0;
    if (kind == PaintKind::window) paint_background(block, id, r);
    fit_subplots(block, id);
    const DrawingOps* ops = block->callbacks.drawing_ops;
    void* context = block->callbacks.drawing_context;
    int result = 0;
    int32_t position = 0;
    const int32_t count = subplot_grid_count(r);
    for (int32_t k = 0; k < count; ++k) {
        int st = 0;
        const bool more = kind == PaintKind::layout
                              ? lay_out_subplot(block, id, &position, &st)
                              : render_subplot(block, id, &position, ops, context, &st, true, halt);
        if (st == kPaintHalted) return st;
        if (st != 0) result = st;
        if (!more) break;
    }
    r = find_instance_record(block, id);
    const bool frames = kind == PaintKind::window || kind == PaintKind::framed;
    for (int32_t k = 0; frames && r != nullptr && k < subplot_grid_count(r); ++k)
        if ((r->selection >> k) & 1) draw_selection_frame(block, id, k);
    return result;
}

// The zoom box of a press over subplot i: the box the mouse spans in the
// drag subplot, moved by the offset between the two plot rectangles. An
// interval along x alone (both y 0) spans i's plot rectangle.
void paint_zoom_box(const InstanceBlockHeader* block, const InstanceRecord* r, int32_t i,
                    const DrawingOps* ops, void* context) {
    const int32_t d = block->drag_subplot;
    const int32_t count = subplot_grid_count(r);
    if (!block->zoom_box_shown || d < 0 || d >= count || i < 0 || i >= count) return;
    if (i != d && ((block->zoom_mask >> i) & 1) == 0) return;
    const double* from = r->subplots[d].plot_rect;
    const double* to = r->subplots[i].plot_rect;
    const double sx = to[0] - from[0], sy = to[2] - from[2];
    const double* a = block->drag_start;
    const double* b = block->drag_current;
    const bool x_only = a[1] == 0 && b[1] == 0;
    draw_zoom_box(a[0] + sx, x_only ? to[2] : a[1] + sy, b[0] + sx, x_only ? to[3] : b[1] + sy, ops,
                  context);
}

} // namespace

namespace {

// What the renderer needs of the subplot whose start record lies at
// position; false when there is none there.
bool subplot_input(InstanceBlockHeader* block, int32_t id, int32_t position, const DrawingOps* ops,
                   void* context, RenderInput* in) {
    if (ops == nullptr) return false;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return false;
    ListAndScratch ls;
    if (!locate_list(block, id, &ls)) return false;
    if (position < 0 || position + kSubplotMarkerSize > ls.length) return false;
    if (ls.list[position] != double(kOpSubplotStart)) return false;
    const double k = ls.list[position + kRecordHeader + dl::SubplotStart::subplot];
    if (!(k >= 0 && k < kSubplotCount)) return false;
    SubplotRecord* s = &r->subplots[int32_t(k)];
    *in = RenderInput{};
    in->list = ls.list;
    in->length = ls.length;
    in->scratch = ls.scratch;
    in->scratch_length = ls.scratch_length;
    in->subplot = s;
    in->settings = &r->figure_settings;
    in->highlight = block->interactive_highlight != 0 &&
                    figure_has_mouse_handlers(block, s->figure_entry_pos, id);
    in->edit = EditState{r->edit_subplot, r->edit_record, r->edit_start, r->edit_end};
    in->ops = ops;
    in->context = context;
    return true;
}

} // namespace

bool render_subplot(InstanceBlockHeader* block, int32_t id, int32_t* position,
                    const DrawingOps* ops, void* context, int* status, bool fitted,
                    PaintBreak* halt) {
    *status = 0;
    RenderInput in;
    if (!subplot_input(block, id, *position, ops, context, &in)) return false;
    in.labels_fitted = fitted;
    in.halt = halt;
    const InstanceRecord* r = find_instance_record(block, id);
    const int32_t k = int32_t(in.subplot - r->subplots);
    const bool more = render_display_list(in, position, status);
    if (*status == kPaintHalted) return false;
    paint_zoom_box(block, r, k, ops, context);
    return more;
}

namespace {

int paint_with_scratch(InstanceBlockHeader** block, int32_t id, PaintKind kind) {
    if (find_instance_record(*block, id) == nullptr) return 0;
    PaintBreak halt;
    halt.test = (*block)->callbacks.cancel_test;
    halt.context = (*block)->callbacks.cancel_context;
    // Lend the renderer enough scratch before painting, so that a paint is
    // never drawn twice; a painter that still finds too little asks again.
    int st = 0;
    for (;;) {
        int64_t have = 0, need = 0;
        scratch_room(*block, id, &have, &need);
        if (have >= need) {
            st = paint_subplots(*block, id, kind, &halt);
            if (st != kPlotOverflow) break;
        }
        // Each growth copies the block, which no break interrupts: the
        // break is asked before it.
        if (paint_poll(&halt)) {
            st = kPaintHalted;
            break;
        }
        if (!grow_instance_block(block, kPlotOverflow)) {
            if (have < need) st = paint_subplots(*block, id, kind, &halt);
            if (st != kPaintHalted) st = kPlotOverflow;
            break;
        }
    }
    // The layout alone leaves the picture owed.
    if (kind == PaintKind::layout) return st;
    (*block)->zoom_box_shown = 0;
    if (uint32_t* flags = instance_flags(*block, id)) *flags &= ~uint32_t(DISPLAY_CHANGED);
    return st;
}

} // namespace

int render_figure(InstanceBlockHeader** block, int32_t id, bool background) {
    return paint_with_scratch(block, id, background ? PaintKind::window : PaintKind::framed);
}

int render_figure_plain(InstanceBlockHeader** block, int32_t id) {
    return paint_with_scratch(block, id, PaintKind::plain);
}

int lay_out_figure(InstanceBlockHeader** block, int32_t id) {
    // A figure the host has not sized yet is not shown: fitted to the unit
    // extent, its plot rectangles would vanish.
    InstanceRecord* r = find_instance_record(*block, id);
    if ((*block)->callbacks.drawing_ops == nullptr || r == nullptr ||
        (r->figure_x0 == 0 && r->figure_x1 == 1 && r->figure_y0 == 0 && r->figure_y1 == 1))
        return 0;
    // Made with the table the host keeps installed between paints; a subplot
    // still to be measured stays so, and the next paint measures it with its
    // own surface (a first picture with the picture's fonts).
    uint8_t pending[kSubplotCount];
    for (int32_t k = 0; k < kSubplotCount; ++k)
        pending[k] = r->subplots[k].relayout;
    const int st = paint_with_scratch(block, id, PaintKind::layout);
    if (InstanceRecord* after = find_instance_record(*block, id))
        for (int32_t k = 0; k < kSubplotCount; ++k)
            after->subplots[k].relayout = pending[k];
    return st;
}

void figure_copy_rect(InstanceBlockHeader* block, int32_t id, double* x0, double* x1, double* y0,
                      double* y1) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    double rect[4] = {r->figure_x0, r->figure_x1, r->figure_y0, r->figure_y1};
    const int32_t k = single_selected_subplot(block, id);
    if (k >= 0) {
        std::copy(r->subplots[k].outer_rect, r->subplots[k].outer_rect + 4, rect);
    } else if (r->free_layout) {
        subplots_bounding_rect(block, id, &rect[0], &rect[1], &rect[2], &rect[3]);
    }
    if (x0) *x0 = rect[0];
    if (x1) *x1 = rect[1];
    if (y0) *y0 = rect[2];
    if (y1) *y1 = rect[3];
}

void subplots_bounding_rect(InstanceBlockHeader* block, int32_t id, double* x0, double* x1,
                            double* y0, double* y1) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    const double* first = r->subplots[0].outer_rect;
    double rect[4] = {first[0], first[1], first[2], first[3]};
    const bool x_reversed = first[0] > first[1];
    const bool y_reversed = first[2] > first[3];
    for (int32_t k = 1; k < subplot_grid_count(r); ++k) {
        const double* o = r->subplots[k].outer_rect;
        for (int axis = 0; axis < 2; ++axis) {
            double& lo = rect[2 * axis];
            double& hi = rect[2 * axis + 1];
            const bool reversed = axis == 0 ? x_reversed : y_reversed;
            const double a = std::min(o[2 * axis], o[2 * axis + 1]);
            const double b = std::max(o[2 * axis], o[2 * axis + 1]);
            if (reversed) {
                lo = std::max(lo, b);
                hi = std::min(hi, a);
            } else {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
    }
    *x0 = rect[0];
    *x1 = rect[1];
    *y0 = rect[2];
    *y1 = rect[3];
}

bool figure_list_and_scratch(InstanceBlockHeader* block, int32_t id, FigureListScratch* out) {
    ListAndScratch ls;
    const bool found = locate_list(block, id, &ls);
    *out = FigureListScratch{ls.list, ls.length, ls.scratch, ls.scratch_length};
    return found;
}
