// The mouse runners. A press in progress is drag_subplot >= 0 with
// drag_kind != 0; every path that ends one goes through end_press, which
// also takes the press bit off the subplot's limit states, so that a
// failing handler cannot leave the limits frozen. Handler calls may move
// the block: records are found again after each.
#include "runtime/figure/input/mouse_runners.h"

#include <algorithm>

#include "engine/engine.h"
#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/input/hit_testing.h"
#include "graphics/render/input/subplot_corners.h"
#include "graphics/render/input/zoom.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/input/hit_event.h"
#include "runtime/figure/input/manipulations.h"
#include "runtime/figure/input/select_moves.h"
#include "runtime/figure/input/text_field_edit.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/idle_runner.h"

namespace {

// While a press's handlers run the limits count as fixed, so that the
// redraws between them keep the view.
constexpr int32_t kPressLimitBit = 0x40;

// A bit of a subplot's scale_flags, tested only by zoom_x_shown: with it set, the zoom along x is
// never offered. It has the same value as kPressLimitBit but is tested against a different field.
constexpr uint32_t kEqualAspect = 0x40;
// A bit of scale_flags that zoom_shown and zoom_x_shown both test: with it set, neither zoom is
// offered, and the drag cursor is unaffected.
constexpr uint32_t kOneToOne = 0x200;

// The event fields a drag into another subplot keeps: the dragged
// element's x, y, x0, y0, id, nb and ix.
constexpr uint32_t kDragCarried = kHitValidX | kHitValidY | kHitValidX0 | kHitValidY0 |
                                  kHitValidId | kHitValidNumber | kHitValidIndex;

// The status texts of the action kinds, and the one of the overview.
const char* const kZoomText = "Zoom (hold down the Shift key to zoom out)";
// The zoom texts are returned only when zoom_shown or zoom_x_shown agree, so a subplot that
// forbids the zoom shows no status text at all.
const char* const kZoomXText = "Zoom along x axis (hold down the Shift key to zoom out)";
const char* const kDragText = "Drag (hold down the Shift key to drag along x axis)";
const char* const kSelectText = "Select (hold down the Shift key for multiple selection)";
// Sent by on_mouse_over for any part of a scale-overview rectangle, and by hover_text for
// kActionOverview.
const char* const kOverviewText = "Drag or resize the scale overview rectangle";

// The third of the host's clock origins is the mouse's.
constexpr int32_t kMouseOriginOffset = 16;

// Binds a handler slot of SubplotRecord::handler_pos to the kind and name that call_handler
// receives; call_mouse_handler derives previous_level from the kind.
struct MouseHandler {
    FigureHandler slot;
    int32_t kind;
    const char* name;
};

// One entry per mouse handler; each runner passes the one it fires to call_mouse_handler.
constexpr MouseHandler kMouseDown{kMouseDownHandler, kMouseDownKind, "mousedown"};
constexpr MouseHandler kMouseDrag{kMouseDragHandler, kMouseDragKind, "mousedrag"};
constexpr MouseHandler kMouseDragCont{kMouseDragContHandler, kMouseDragContKind, "mousedragcont"};
constexpr MouseHandler kMouseUp{kMouseUpHandler, kMouseUpKind, "mouseup"};
constexpr MouseHandler kMouseDoubleClick{kMouseDoubleClickHandler, kMouseDoubleClickKind,
                                         "mousedoubleclick"};
constexpr MouseHandler kMouseOver{kMouseOverHandler, kMouseOverKind, "mouseover"};
constexpr MouseHandler kMouseOut{kMouseOutHandler, kMouseOutKind, "mouseout"};
constexpr MouseHandler kMouseScroll{kMouseScrollHandler, kMouseScrollKind, "mousescroll"};
constexpr MouseHandler kDragIn{kDragInHandler, kDragInKind, "dragin"};
constexpr MouseHandler kDragOut{kDragOutHandler, kDragOutKind, "dragout"};

// Null when the instance has no record or k lies outside 0 to subplot_grid_count, so k of -1 (no
// press, no hover) is rejected. The pointer is into the block, so it must be taken again after any
// handler call.
SubplotRecord* subplot_of(InstanceBlockHeader* block, int32_t id, int32_t k) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return nullptr;
    return &r->subplots[k];
}

// Gives -2 when the subplot cannot be found, so the callers' `>= 0` tests read a missing subplot
// as a slot without a handler.
int32_t handler_at(InstanceBlockHeader* block, int32_t id, int32_t k, FigureHandler slot) {
    const SubplotRecord* s = subplot_of(block, id, k);
    return s == nullptr ? -2 : s->handler_pos[slot];
}

// ORs the bits into the instance's flags; when instance_flags finds no flags nothing happens.
void mark(InstanceBlockHeader* block, int32_t id, uint32_t bits) {
    if (uint32_t* flags = instance_flags(block, id)) *flags |= bits;
}

// Falls back to kNullDrawingOps when the host set no drawing ops, so a pick distance is always
// available.
double pick_distance(const InstanceBlockHeader* block) {
    const DrawingOps* ops = block->callbacks.drawing_ops;
    return (ops != nullptr ? ops : &kNullDrawingOps)->pick_distance;
}

// Without a host status_message callback the text is dropped.
void send_status(InstanceBlockHeader* block, int32_t id, const char* text) {
    const HostCallbacks& cb = block->callbacks;
    if (cb.status_message != nullptr) cb.status_message(block, id, text, cb.status_context);
}

// Sets or clears only kPressLimitBit in each limit state of subplot k, keeping the other bits. An
// invalid k, such as a drag_subplot of -1, does nothing.
void set_press_bits(InstanceBlockHeader* block, int32_t id, int32_t k, bool on) {
    SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return;
    for (int32_t& state : s->limit_state)
        state = on ? state | kPressLimitBit : state & ~kPressLimitBit;
}

// The bits are cleared before drag_subplot is reset because set_press_bits needs the press's
// subplot index. Any pop-up state is set back to kPopupNone here too.
void end_press(InstanceBlockHeader* block, int32_t id) {
    set_press_bits(block, id, block->drag_subplot, false);
    block->drag_subplot = -1;
    block->drag_kind = 0;
    block->popup_click = kPopupNone;
}

// A press opens one undo step through this helper and drop_step discards it; both use the same
// block region, so every open has a matching drop on failure.
void open_undo_step(InstanceBlockHeader* block, int32_t id) {
    begin_undo_step(block_region(block, 4), id);
}

void drop_step(InstanceBlockHeader* block, int32_t id) {
    drop_undo_step(block_region(block, 4), id);
}

// A press that opened a pop-up list may turn out a click: its box is kept
// to tell.
void note_popup_press(InstanceBlockHeader* block, int32_t id, int32_t k) {
    namespace popup = dl::PopupMenu;
    // Only an open list (open >= 1; a NaN open also fails this test) counts, and only while the
    // press is still in subplot k, since manipulate_press may have set drag_subplot to -1 for a
    // subplot without scale.
    const double* p = figure_popup_record(block, id, k, block->event.element_id);
    if (p == nullptr || !(p[popup::open] >= 1) || block->drag_subplot != k) return;
    block->popup_click = kPopupPressed;
    block->popup_box[0] = p[popup::box_left];
    block->popup_box[1] = p[popup::box_right];
    // Top and bottom are sorted with min and max because either may be the larger; popup_box then
    // holds left, right, the smaller y and the larger y.
    block->popup_box[2] = std::min(p[popup::top], p[popup::bottom]);
    block->popup_box[3] = std::max(p[popup::top], p[popup::bottom]);
}

// The press that opened a list stays a click while the mouse keeps to the
// box and no other item is highlighted.
void follow_popup_press(InstanceBlockHeader* block, double x, double y) {
    // x is tested half-open and y closed. With a box of x 10 to 50, x = 50 ends the click. A move
    // whose event has x1 different from x0 also ends it; the `!(==)` form also ends it when either
    // value is NaN.
    const double* box = block->popup_box;
    const CurrentEvent& e = block->event;
    if (!(x >= box[0] && x < box[1] && y >= box[2] && y <= box[3]) || !(e.x1 == e.x0))
        block->popup_click = kPopupNone;
}

bool inside_popup_list(const double* p, double x, double y) {
    namespace popup = dl::PopupMenu;
    // Same test as follow_popup_press, half-open in x and closed in y, but on the list's own
    // rectangle, with its top and bottom sorted first.
    const double top = std::min(p[popup::list_top], p[popup::list_bottom]);
    const double bottom = std::max(p[popup::list_top], p[popup::list_bottom]);
    return x >= p[popup::list_left] && x < p[popup::list_right] && y >= top && y <= bottom;
}

// Closes the list a click left open without a choice: no handler runs and
// the idle handler a control press paused resumes.
void close_popup(InstanceBlockHeader* block, int32_t id, double* record) {
    // An open value of -1 is what the later `>= 1` tests read as closed. The record may be null
    // when a redraw already removed the list, so it is checked before the write.
    if (record != nullptr) record[dl::PopupMenu::open] = -1;
    // An idle state of 1 becomes 2, the same switch on_mouse_up makes at a release. The event's
    // subplot and hit bits are then cleared so no later step reads the stale list hit.
    InstanceRecord* r = find_instance_record(block, id);
    if (r != nullptr && r->idle_state == 1) r->idle_state = 2;
    end_press(block, id);
    block->event.event_subplot = 0;
    block->event.valid = 0;
    block->event.alt_hit = 0;
    mark(block, id, DISPLAY_CHANGED | REPAINT);
}

// The record of the list a click left open, null when none waits. A list
// that a redraw has closed since is gone: its press ends as a close does.
double* waiting_popup(InstanceBlockHeader* block, int32_t id) {
    // The list is found again from the press's drag_subplot and the element_id still in the event,
    // both kept since the click's release left them unchanged.
    if (block->popup_click != kPopupWaiting) return nullptr;
    double* p = figure_popup_record(block, id, block->drag_subplot, block->event.element_id);
    if (p != nullptr && p[dl::PopupMenu::open] >= 1) return p;
    close_popup(block, id, p);
    return nullptr;
}

// A press while a click's list waits: inside the list it starts the press
// that chooses (its release over an item chooses it, as a press-drag-
// release does); elsewhere it closes the list without a choice.
int popup_press(InstanceBlockHeader* block, int32_t id, double* record, bool shift, double x,
                double y) {
    // Outside the list the press only closes it. kMouseNothingToDo makes on_mouse_down start no
    // press, and on_mouse_double_click turns it into 0.
    if (!inside_popup_list(record, x, y)) {
        close_popup(block, id, record);
        return kMouseNothingToDo;
    }
    // drag_subplot and drag_kind survive from the click's press, so the release of this press
    // takes on_mouse_up's normal manipulate path and runs mouseup over the chosen item.
    block->popup_click = kPopupChoosing;
    set_press_bits(block, id, block->drag_subplot, true);
    open_undo_step(block, id);
    figure_track_drag(block, id, block->drag_subplot, shift, x, y, nullptr);
    return 0;
}

// The mouse-rate limit: true when a move comes before its time.
bool mouse_too_early(InstanceBlockHeader* block) {
    // With no host clock there is no rate limit. The origin is offset by clock_offset plus
    // kMouseOriginOffset into the host's origins, or null when the host gave none.
    const HostCallbacks& c = block->callbacks;
    if (c.host_clock == nullptr) return false;
    uint8_t* origin = c.clock_origins != nullptr
                          ? c.clock_origins + c.clock_offset + kMouseOriginOffset
                          : nullptr;
    // Example: with a mouse_interval of 20, a reading of 15 is too early and changes nothing; a
    // reading of 25 lets the move through, makes the second call with a last argument of 1 and
    // sets the threshold to 20 again.
    if (c.host_clock(origin, 0, 0, c.clock_context) < block->mouse_next_time) return true;
    c.host_clock(origin, 0, 1, c.clock_context);
    block->mouse_next_time = block->mouse_interval;
    return false;
}

int call_mouse_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t k,
                       const MouseHandler& h) {
    // The block is passed by reference because the handler may move it; the position is read just
    // before the call, so a subplot gone by then gives -2.
    HandlerCall call;
    call.block = block_ref;
    call.instance = id;
    call.handler_position = handler_at(*block_ref, id, k, h.slot);
    // mousedrag and mouseup continue the press: they read the level below
    // the one the press opened.
    call.previous_level = h.kind == kMouseDragKind || h.kind == kMouseUpKind;
    call.call_subplot = k;
    call.kind = h.kind;
    call.save_subplot = true;
    call.name = h.name;
    return call_handler(call);
}

// The handler positions of subplot k taken again for the picked element:
// every slot but draw and mouseout (also mouseover when `hover`). *filtered
// tells whether the mouseover record names an element.
int resolve_handlers(InstanceBlockHeader* block, int32_t id, int32_t k, int32_t element, bool hover,
                     bool* filtered) {
    // Returns find_figure_handlers's failure unchanged and leaves handler_pos untouched then. The
    // copy starts at kMouseDownHandler, so slots before it keep their positions; mouseout is
    // always kept, so the element picked now does not change what runs when the mouse leaves.
    SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return ST_VK_NO_INSTANCE;
    int32_t positions[kFigureHandlerCount];
    uint8_t element_flag = 0, outputs = 0;
    if (int st = find_figure_handlers(s->figure_entry_pos, block, id, element, positions,
                                      &element_flag, &outputs))
        return st;
    for (int32_t slot = kMouseDownHandler; slot < kFigureHandlerCount; ++slot) {
        if (slot == kMouseOutHandler || (slot == kMouseOverHandler && !hover)) continue;
        s->handler_pos[slot] = positions[slot];
    }
    // The outputs count that find_figure_handlers fills is not used here.
    if (filtered != nullptr) *filtered = element_flag != 0;
    return 0;
}

// A handler whose outputs are all status-line and exchange variables
// (codes 38 to 44) needs no redraw.
bool outputs_need_redraw(InstanceBlockHeader* block, int32_t id, int32_t position) {
    // The handler record lies at the instance header plus position: word 1 holds the number of
    // outputs and words from 2 on their codes.
    int32_t header = -1;
    if (find_instance_header(block, id, &header) != 0 || position < 0) return false;
    const int64_t at = int64_t(header) + position;
    // A missing header, a negative position or a record that runs past record_fill all read as
    // needing no redraw.
    if (at + 2 > block->record_fill) return false;
    const int32_t* w = record_words(block) + at;
    if (w[1] < 0 || at + 2 + w[1] > block->record_fill) return false;
    // Example: codes {38, 40} give false; {38, 12} give true at 12. An empty output list gives
    // false.
    for (int32_t j = 0; j < w[1]; ++j)
        if (w[2 + j] < 38 || w[2 + j] > 44) return true;
    return false;
}

// A figure that is not a script figure and has no record of kFigureKind ignores presses in
// on_mouse_down.
bool has_figure_entry(InstanceBlockHeader* block, int32_t id) {
    int32_t p = -1;
    return find_record(block, id, &p, kFigureKind) == 0;
}

// The drag handlers of subplot k: mousedrag, and mousedragcont when it is
// alone or mousedrag cancelled. A failure drops the press's undo step,
// unless mousedragcont cancelled. Then the redraw.
int run_drag_handlers(InstanceBlockHeader** block_ref, int32_t id, int32_t k) {
    // mousedrag runs first; mousedragcont runs when it is the only drag handler, or after
    // mousedrag returned ST_CANCELLED, and then its status replaces mousedrag's.
    const int32_t drag = handler_at(*block_ref, id, k, kMouseDragHandler);
    const bool cont = handler_at(*block_ref, id, k, kMouseDragContHandler) >= 0;
    int st = 0;
    if (drag >= 0) st = call_mouse_handler(block_ref, id, k, kMouseDrag);
    bool cont_called = false;
    if (cont && (drag < 0 || st == ST_CANCELLED)) {
        st = call_mouse_handler(block_ref, id, k, kMouseDragCont);
        cont_called = true;
    }
    // Example: mousedrag fails with some other status and mousedragcont is absent: the step is
    // dropped. mousedragcont returns ST_CANCELLED: the step stays. The draw handlers run in every
    // case and their status is not returned.
    if (st != 0 && !(st == ST_CANCELLED && cont_called)) drop_step(*block_ref, id);
    run_draw_handlers(block_ref, id);
    return st;
}

// The press of kActionManipulate. The hit test fills block->event first, so every later step reads
// the picked element from it; a script figure starts tracking at once.
int manipulate_press(InstanceBlockHeader** block_ref, int32_t id, int32_t k, bool shift, double x,
                     double y) {
    InstanceBlockHeader* block = *block_ref;
    const bool script = is_script_figure(block, id);
    figure_hit_test(block, id, k, shift, true, x, y, pick_distance(block), &block->event);
    if (script) figure_track_drag(block, id, k, shift, x, y, nullptr);
    SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return ST_VK_NO_INSTANCE;
    // A subplot without scale, pressed where no element lies, is a scroll when limit_state[1] is
    // nonzero. Otherwise drag_subplot goes to -1 with status 0, so on_mouse_down keeps the kind
    // but moves and releases find no press.
    if (!s->scale_valid && block->event.element_id < 0) {
        if (s->limit_state[1] == 0) {
            block->drag_subplot = -1;
            return 0;
        }
        return scroll_press(block, id, s, y);
    }
    // A legend press sets no press bits and runs no handler: store_layout_variables may move the
    // block, so it is taken again before the undo step opens. Later moves go to legend_drag.
    if (block->event.valid & kHitValidLegend) {
        store_layout_variables(block_ref, id);
        block = *block_ref;
        open_undo_step(block, id);
        block->move_shown = 0;
        return 0;
    }
    // The handlers are resolved for the element just picked before any of them is looked up.
    if (int st = resolve_handlers(block, id, k, block->event.element_id, false, nullptr)) return st;
    const InstanceRecord* r = find_instance_record(block, id);
    // While a text field is edited the press only asks for a redraw.
    if (r->edit_subplot >= 0) {
        mark(block, id, DISPLAY_CHANGED);
        return 0;
    }
    // The bits go on before mousedown so the redraws that follow keep the view. A failing
    // mousedown returns its status, and on_mouse_down then ends the press, which clears them.
    set_press_bits(block, id, k, true);
    if (handler_at(block, id, k, kMouseDownHandler) >= 0) {
        if (int st = call_mouse_handler(block_ref, id, k, kMouseDown)) return st;
        run_draw_handlers(block_ref, id);
        block = *block_ref;
    }
    const bool drag = handler_at(block, id, k, kMouseDragHandler) >= 0 ||
                      handler_at(block, id, k, kMouseDragContHandler) >= 0;
    if (!drag) {
        // With neither drag nor mouseup handlers nothing follows the press: a script figure keeps
        // it (0) for tracking, others end it with kMouseNothingToDo. With only mouseup the press
        // is kept so the release can run it.
        if (handler_at(block, id, k, kMouseUpHandler) < 0) return script ? 0 : kMouseNothingToDo;
        open_undo_step(block, id);
        figure_track_drag(block, id, k, shift, x, y, nullptr);
        return 0;
    }
    open_undo_step(block, id);
    figure_track_drag(block, id, k, shift, x, y, nullptr);
    // A hit flagged as a control drag runs no drag handlers now or while moving; on_mouse_up runs
    // mousedrag before mouseup instead.
    if (block->event.valid & kHitValidControlDrag) return 0;
    // Otherwise the drag handlers run once at the press position itself.
    return run_drag_handlers(block_ref, id, k);
}

// The event of subplot j's hit test, but for the dragged element's values.
CurrentEvent drag_in_event(const CurrentEvent& dragged, const CurrentEvent& scratch) {
    // Example: when scratch lacks kHitValidX and the dragged event has it, the result has it; bits
    // outside kDragCarried always come from scratch, so j's own hit decides them.
    CurrentEvent e = scratch;
    e.event_kind = dragged.event_kind;
    e.drag_draw_x = dragged.drag_draw_x;
    e.drag_draw_y = dragged.drag_draw_y;
    e.z1 = dragged.z1;
    e.key = dragged.key;
    e.descriptor = dragged.descriptor;
    e.event_text = dragged.event_text;
    e.text_size = dragged.text_size;
    e.x = dragged.x;
    e.y = dragged.y;
    e.x0 = dragged.x0;
    e.y0 = dragged.y0;
    e.element_id = dragged.element_id;
    e.element_number = dragged.element_number;
    e.point_index = dragged.point_index;
    e.valid = (scratch.valid & ~kDragCarried) | (dragged.valid & kDragCarried);
    return e;
}

// The mouse left the drag subplot k: when it is over a subplot j that
// takes the dragged element, k's dragout and j's dragin run and j becomes
// the drag subplot. 0 to go on (in *k), else dragout's failure.
int drag_out_and_in(InstanceBlockHeader** block_ref, int32_t id, int32_t* k, bool shift, double x,
                    double y) {
    InstanceBlockHeader* block = *block_ref;
    const int32_t j = figure_subplot_at(block, id, x, y, false);
    // Each early 0 leaves the press in k. resolve_handlers has already rewritten j's handler
    // positions when j turns out to have no dragin.
    if (j < 0 || j == *k) return 0;
    if (resolve_handlers(block, id, j, block->event.element_id, false, nullptr) != 0) return 0;
    if (handler_at(block, id, j, kDragInHandler) < 0) return 0;
    CurrentEvent scratch{};
    if (!figure_hit_test(block, id, j, shift, false, x, y, pick_distance(block), &scratch))
        return 0;
    // The press's undo step is dropped before dragout runs; each path below that goes on opens a
    // new one, so the press keeps exactly one.
    drop_step(block, id);
    // A failing dragout gets its redraw here and its status ends the press in on_mouse_drag.
    if (int st = call_mouse_handler(block_ref, id, *k, kDragOut)) {
        run_draw_handlers(block_ref, id);
        return st;
    }
    block = *block_ref;
    // When cancel_kept is set after dragout, the element stays in k: a new step opens and dragin
    // does not run.
    if (block->cancel_kept) {
        open_undo_step(block, id);
        return 0;
    }
    // The dragged event is copied before it is overwritten so a failing dragin can restore it and
    // leave the press in k with status 0.
    const CurrentEvent dragged = block->event;
    block->event = drag_in_event(dragged, scratch);
    const int st = call_mouse_handler(block_ref, id, j, kDragIn);
    block = *block_ref;
    open_undo_step(block, id);
    if (st != 0) {
        block->event = dragged;
        return 0;
    }
    // The press bit moves with the press.
    set_press_bits(block, id, *k, false);
    set_press_bits(block, id, j, true);
    // drag_subplot and the caller's k both move to j, so the drag handlers that run next are j's.
    block->drag_subplot = j;
    *k = j;
    return 0;
}

// The move of kActionManipulate. The scroll test repeats the one in manipulate_press, so a press
// that became a scroll keeps scrolling.
int manipulate_drag(InstanceBlockHeader** block_ref, int32_t id, int32_t k, bool shift, double x,
                    double y) {
    InstanceBlockHeader* block = *block_ref;
    SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return ST_VK_NO_INSTANCE;
    if (!s->scale_valid && s->limit_state[1] != 0 && block->event.element_id < 0)
        return scroll_drag(block, id, s, y);
    if (block->event.valid & kHitValidLegend) return legend_drag(block, id, s, x, y);
    // A script figure runs no drag handlers. After the redraw the hit test and the tracking are
    // repeated, since the redraw may have changed what lies under the mouse.
    if (is_script_figure(block, id)) {
        figure_track_drag(block, id, k, shift, x, y, nullptr);
        run_draw_handlers(block_ref, id);
        block = *block_ref;
        figure_hit_test(block, id, k, shift, false, x, y, pick_distance(block), &block->event);
        figure_track_drag(block, id, k, shift, x, y, nullptr);
        mark(block, id, DISPLAY_CHANGED);
        return 0;
    }
    bool moved_out = false;
    // moved_out reports that the mouse left subplot k; only then, and only when k has a dragout
    // handler, is a hand-over to another subplot tried.
    figure_track_drag(block, id, k, shift, x, y, &moved_out);
    if (moved_out && handler_at(block, id, k, kDragOutHandler) >= 0) {
        if (int st = drag_out_and_in(block_ref, id, &k, shift, x, y)) return st;
        block = *block_ref;
    }
    // A control drag only redraws until the release, as in manipulate_press.
    if (block->event.valid & kHitValidControlDrag) {
        mark(block, id, DISPLAY_CHANGED);
        return 0;
    }
    const int st = run_drag_handlers(block_ref, id, k);
    // DISPLAY_CHANGED is set only on success; a failure ends the press in on_mouse_drag.
    if (st == 0) mark(*block_ref, id, DISPLAY_CHANGED);
    return st;
}

// Relies on the order of the kind constants: the kinds from kActionZoom to kActionDragReversed,
// less kActionSelect, and those from kActionOrbit to kActionDollyForward.
bool is_manipulation(int32_t kind) {
    return (kind >= kActionZoom && kind <= kActionDragReversed && kind != kActionSelect) ||
           (kind >= kActionOrbit && kind <= kActionDollyForward);
}

// Whether the Shift key and the kind ask for a zoom out, a drag along x.
bool reversed(int32_t kind, bool shift) {
    // The reversed kinds swap the meaning of Shift. Example: kActionZoom with Shift gives true, a
    // zoom out; kActionZoomReversed without Shift also gives true.
    return kind >= kActionZoomReversed && kind <= kActionDragReversed ? !shift : shift;
}

// zoom_allowed gets true for a zoom in, so the text and cursor follow the direction the press
// would take.
bool zoom_shown(SubplotRecord* s, int32_t kind, bool shift) {
    if (s->scale_flags & kOneToOne) return false;
    return zoom_allowed(s, !reversed(kind, shift));
}

bool zoom_x_shown(SubplotRecord* s, int32_t kind, bool shift) {
    if (s->scale_flags & (kOneToOne | kEqualAspect)) return false;
    return zoom_x_allowed(s, !reversed(kind, shift));
}

// The hover text of a kind in the modes other than manipulate, or null.
const char* hover_text(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, int32_t kind,
                       bool shift, double x, double y) {
    // Used only by on_mouse_over outside manipulate mode, after action_kind_at picked the kind.
    switch (kind) {
    case kActionZoom:
    case kActionZoomReversed:
        return zoom_shown(s, kind, shift) ? kZoomText : nullptr;
    case kActionZoomX:
    case kActionZoomXReversed:
        return zoom_x_shown(s, kind, shift) ? kZoomXText : nullptr;
    case kActionDrag:
    case kActionDragReversed:
        return kDragText;
    case kActionSelect: {
        int32_t corner_subplot = -1;
        const InstanceRecord* r = find_instance_record(block, id);
        // In select mode a corner of a selected subplot reads as Resize only when the layout is
        // free; the selection is passed as a bit mask of subplots.
        const bool corner = r != nullptr && r->free_layout &&
                            selected_corner_at(x, y, r->subplots, subplot_grid_count(r),
                                               uint32_t(r->selection), &corner_subplot) != 0;
        return corner ? "Resize" : kSelectText;
    }
    case kActionZoomUnused:
        return kZoomText;
    case kActionMoveCloser:
        return "Move closer (hold down the Shift key to move away)";
    case kActionOrbit:
        return "Orbit around target";
    case kActionPanTilt:
        return "Pan and tilt camera";
    case kActionRoll:
        return "Roll camera around view axis";
    case kActionDollyLateral:
        return "Make camera dolly laterally";
    case kActionDollyForward:
        return shift ? "Make camera dolly forward (fixed target)" : "Make camera dolly forward";
    case kActionLegend:
        return "Drag legend";
    case kActionOverview:
        return kOverviewText;
    default:
        return nullptr;
    }
}

// The cursor over a part of the scale-overview rectangle (overview_part_at).
int overview_cursor(int32_t part) {
    // The parts combine edge bits: 1 left, 2 right, 4 bottom, 8 top. So 5 is 1|4, bottom-left; 3
    // is 1|2, both x edges of a flat rectangle, a move along x; 12 likewise along y; 15 all edges,
    // the inside. Any other part, 0 included, gives kCursorActive.
    switch (part) {
    case 1:
        return kCursorLeftEdge;
    case 2:
        return kCursorRightEdge;
    case 3:
        return kCursorMoveX;
    case 4:
        return kCursorBottomEdge;
    case 5:
        return kCursorBottomLeft;
    case 6:
        return kCursorBottomRight;
    case 8:
        return kCursorTopEdge;
    case 9:
        return kCursorTopLeft;
    case 10:
        return kCursorTopRight;
    case 12:
        return kCursorMoveY;
    case 15:
        return kCursorMove;
    default:
        return kCursorActive;
    }
}

// The cursor of select mode: a corner of a selected subplot resizes it.
int select_cursor(SubplotCorner corner) {
    // kCornerNone and any other value give the plain select cursor.
    switch (corner) {
    case kCornerX0Y0:
        return kCursorTopLeft;
    case kCornerX1Y0:
        return kCursorTopRight;
    case kCornerX0Y1:
        return kCursorBottomLeft;
    case kCornerX1Y1:
        return kCursorBottomRight;
    default:
        return kCursorSelect;
    }
}

// The cursor of a manipulation: what a press would pick.
int manipulate_cursor(InstanceBlockHeader* block, int32_t id, int32_t k, bool shift, double x,
                      double y) {
    // For a script figure the hit test alone decides: no hit gives kCursorNoList, the legend
    // kCursorMove, an element kCursorActive.
    const double pick = pick_distance(block);
    CurrentEvent e{};
    if (is_script_figure(block, id)) {
        if (!figure_hit_test(block, id, k, shift, false, x, y, pick, &e)) return kCursorNoList;
        if (e.valid & kHitValidLegend) return kCursorMove;
        return e.element_id >= 0 ? kCursorActive : kCursorPlain;
    }
    const SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return kCursorPlain;
    const int32_t* h = s->handler_pos;
    // A subplot with none of mousedown, mousedrag, mousedragcont and mouseup takes no press, so
    // the cursor stays plain.
    if (h[kMouseDownHandler] < 0 && h[kMouseDragHandler] < 0 && h[kMouseDragContHandler] < 0 &&
        h[kMouseUpHandler] < 0)
        return kCursorPlain;
    // Without a scale the hit test decides: no element gives the scroll cursor when the subplot
    // scrolls, else plain; an element sets hover_flag. The subplot is taken again after the hit
    // test.
    if (!s->scale_valid) {
        if (!figure_hit_test(block, id, k, shift, false, x, y, pick, &e)) return kCursorNoList;
        s = subplot_of(block, id, k);
        if (e.element_id < 0) return s->limit_state[1] != 0 ? kCursorMove : kCursorPlain;
        block->hover_flag = 1;
    }
    // Active when hover_flag is set or the mouse is over a subplot other than
    // last_handler_subplot.
    return block->hover_flag || k != block->last_handler_subplot ? kCursorActive : kCursorPlain;
}

} // namespace

// Picks the action that a press at (x, y) in subplot k would take. Shared by on_mouse_down,
// on_mouse_over, on_mouse_scroll and query_cursor_kind, so the cursor, the status text and the
// press agree.
int32_t action_kind_at(InstanceBlockHeader* block, int32_t id, double x, double y, int32_t k,
                       bool shift, SubplotRecord* subplot) {
    const int32_t mode = block->mouse_action_mode;
    // A subplot without scale knows only select and manipulate.
    if (!subplot->scale_valid) return mode == kActionSelect ? kActionSelect : kActionManipulate;
    if (mode != kActionSelect) {
        CurrentEvent scratch{};
        figure_hit_test(block, id, k, shift, false, x, y, pick_distance(block), &scratch);
        // Outside select mode a legend under the mouse takes the press in any mode.
        if (scratch.valid & kHitValidLegend) return kActionLegend;
        // The hit test may have compacted the heap, never the records.
    }
    if (subplot->is_3d) {
        // In 3-D the zoom along x becomes a dolly forward unless the projection is orthographic,
        // and the drag becomes an orbit, or a lateral dolly with Shift. Example: mode
        // kActionDragReversed, 3-D, Shift: kActionDollyLateral.
        if (mode == kActionZoomX || mode == kActionZoomXReversed)
            return subplot->orthographic ? mode : kActionDollyForward;
        if (mode == kActionDrag || mode == kActionDragReversed)
            return shift ? kActionDollyLateral : kActionOrbit;
    }
    return mode;
}

// The press: it picks the subplot and the kind, records them in drag_subplot and drag_kind, and
// hands the press to the runner of that kind. Any failure ends it.
int on_mouse_down(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y) {
    InstanceBlockHeader* block = *block_ref;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // A list left open by a click takes the press before anything else.
    if (double* list = waiting_popup(block, id)) return popup_press(block, id, list, shift, x, y);
    const bool script = is_script_figure(block, id);
    if (!script && !has_figure_entry(block, id)) return kMouseNothingToDo;
    // A text field still being edited is committed first; the commit may move the block, so the
    // record is found again.
    if (r->edit_subplot >= 0) {
        commit_text_field(block_ref, id, true);
        block = *block_ref;
        if ((r = find_instance_record(block, id)) == nullptr) return ST_VK_NO_INSTANCE;
        r->edit_subplot = -1;
    }
    const int32_t mode = block->mouse_action_mode;
    // Outside manipulate mode no hover handlers stay active, so the hovered subplot's mouseout
    // runs first.
    if (mode != kActionManipulate) {
        run_mouseout(block_ref, id, true, nullptr);
        block = *block_ref;
        if ((r = find_instance_record(block, id)) == nullptr) return ST_VK_NO_INSTANCE;
    }
    // A press that never started leaves no bit behind.
    end_press(block, id);
    block->resize_corner = 0;

    int32_t k = -1;
    // In select mode with a free layout, a corner of a selected subplot is tested first and gives
    // k and resize_corner; only without a corner is the subplot under the mouse taken.
    if (mode == kActionSelect && r->free_layout)
        block->resize_corner = selected_corner_at(x, y, r->subplots, subplot_grid_count(r),
                                                  uint32_t(r->selection), &k);
    if (block->resize_corner == 0) k = figure_subplot_at(block, id, x, y, mode == kActionSelect);
    // A press on no subplot in select mode clears the selection.
    if (k < 0) {
        if (mode == kActionSelect) {
            r->selection = 0;
            r->flags |= DISPLAY_CHANGED | REPAINT;
        }
        return kMouseNothingToDo;
    }
    SubplotRecord* s = &r->subplots[k];
    // Outside select mode a subplot without a draw handler takes no press unless the figure is a
    // script figure.
    if (s->handler_pos[kDrawHandler] < 0 && !script && mode != kActionSelect)
        return kMouseNothingToDo;
    block->drag_subplot = k;
    int32_t kind = action_kind_at(block, id, x, y, k, shift, s);
    // A legend press in manipulate mode runs as kActionManipulate: manipulate_press recognises the
    // legend by its hit test.
    if (kind == kActionLegend) kind = kActionManipulate;

    block->zoom_mask = 0;
    if (r->selection != 0 && kind != kActionSelect) {
        // Zoom and drag kinds act on every selected subplot whose mapping matches s's. Drag along
        // x is kActionDrag with Shift or kActionDragReversed without, as reversed() reads it.
        if (kind != kActionManipulate) {
            // Zooming or dragging along x needs only the x mappings to agree.
            const bool x_only = kind == kActionZoomX || kind == kActionZoomXReversed ||
                                kind == (shift ? kActionDrag : kActionDragReversed);
            uint32_t kept = 0;
            int32_t count = 0;
            for (int32_t j = 0; j < subplot_grid_count(r); ++j)
                if (((uint32_t(r->selection) >> j) & 1) &&
                    scale_same_mapping(&r->subplots[j], s, x_only)) {
                    kept |= 1u << j;
                    ++count;
                }
            // Example: selection 0b1011 with subplots 0 and 3 matching gives kept 0b1001 and count
            // 2, so the mask is 0b1001; a single match gives 0. The selection is cleared in either
            // case.
            block->zoom_mask = count >= 2 ? kept : 0;
        }
        r->selection = 0;
        r->flags |= DISPLAY_CHANGED | REPAINT;
    }

    CurrentEvent& e = block->event;
    e.valid = 0;
    int32_t part = 0;
    // A part of the overview rectangle starts a drag of kActionOverview: the event keeps the
    // subplot, the part in point_index and the press point in draw_x and draw_y and drag_start for
    // manipulation_drag.
    if (overview_part_at(block, s, x, y, &part)) {
        if (part != 0) {
            e.event_subplot = k;
            e.valid = kHitValidOverview;
            e.point_index = part;
            e.draw_x = x;
            e.draw_y = y;
            block->drag_start[0] = x;
            block->drag_start[1] = y;
            store_layout_variables(block_ref, id);
            block = *block_ref;
            open_undo_step(block, id);
            block->move_shown = 0;
            block->drag_kind = kActionOverview;
            return 0;
        }
        // Part 0 inside the overview is still a press for the figure's own mouse handlers in
        // manipulate mode; otherwise it ends here.
        if (kind != kActionManipulate ||
            !figure_has_mouse_handlers(block, s->figure_entry_pos, id)) {
            end_press(block, id);
            return kMouseNothingToDo;
        }
    }

    // drag_kind is set before the runner so that end_press clears it when the runner fails. A kind
    // no branch takes ends with kMouseNothingToDo.
    block->drag_kind = kind;
    int st = kMouseNothingToDo;
    if (kind == kActionManipulate) {
        st = manipulate_press(block_ref, id, k, shift, x, y);
        // Only a successful press of a figure that is not a script figure can turn into a pop-up
        // click.
        if (st == 0 && !script) note_popup_press(*block_ref, id, k);
    } else if (kind == kActionSelect) {
        st = select_press(block_ref, id, k, shift, x, y);
    } else if (is_manipulation(kind)) {
        st = manipulation_press(block_ref, id, k, kind, shift, x, y);
    }
    if (st != 0) end_press(*block_ref, id);
    return st;
}

// The move of a press. A pending idle handler runs first; ST_VK_NOT_NOW means it could not run yet
// and does not stop the move.
int on_mouse_drag(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y) {
    int st = run_idle_handler(block_ref, id, true);
    if (st != 0 && st != ST_VK_NOT_NOW) {
        end_press(*block_ref, id);
        return st;
    }
    InstanceBlockHeader* block = *block_ref;
    if (block->drag_subplot < 0) return kMouseNothingToDo;
    // A move that comes too early returns kMouseTooEarly and keeps the press.
    if (mouse_too_early(block)) return kMouseTooEarly;
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) {
        end_press(block, id);
        return ST_VK_NO_INSTANCE;
    }
    // While a text field is edited moves are ignored and the press kept.
    if (r->edit_subplot >= 0) return 0;
    const int32_t k = block->drag_subplot;
    const int32_t kind = block->drag_kind;
    if (kind == kActionManipulate) {
        st = manipulate_drag(block_ref, id, k, shift, x, y);
        // A pop-up press stays a click only while follow_popup_press finds the mouse within the
        // box.
        if ((*block_ref)->popup_click == kPopupPressed) follow_popup_press(*block_ref, x, y);
    } else if (kind == kActionSelect)
        st = select_drag(block_ref, id, k, shift, x, y);
    else if (is_manipulation(kind) || kind == kActionOverview)
        st = manipulation_drag(block_ref, id, k, kind, shift, x, y);
    else
        st = kMouseNothingToDo;
    // Every failing or idle move ends the press, which clears its press bits.
    if (st != 0) end_press(*block_ref, id);
    return st;
}

int on_mouse_up(InstanceBlockHeader** block_ref, int32_t id, bool shift) {
    InstanceBlockHeader* block = *block_ref;
    // A press is in progress only with its kind: a hover names the subplot
    // under the mouse too.
    if (block->drag_subplot < 0 || block->drag_kind == 0) return kMouseNothingToDo;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) {
        end_press(block, id);
        return ST_VK_NO_INSTANCE;
    }
    if (r->edit_subplot >= 0) {
        end_press(block, id);
        return 0;
    }
    if (block->popup_click == kPopupPressed) {
        // A click: the list stays open for the next press to choose, which
        // opens the undo step a choice fills; until then nothing holds one.
        block->popup_click = kPopupWaiting;
        set_press_bits(block, id, block->drag_subplot, false);
        drop_step(block, id);
        return 0;
    }
    // An idle state of 1 becomes 2, as close_popup does for a list closed without a choice.
    if (r->idle_state == 1) r->idle_state = 2;
    const int32_t k = block->drag_subplot;
    const int32_t kind = block->drag_kind;
    const int32_t mode = block->mouse_action_mode;
    SubplotRecord* s = subplot_of(block, id, k);
    const bool builtin_mode =
        mode >= kActionZoom && mode <= kActionDragReversed && mode != kActionSelect;
    // In the zoom and drag modes a press on a subplot without scale and no element was a scroll;
    // it ends here without handlers.
    if (s == nullptr || (builtin_mode && !s->scale_valid && block->event.element_id < 0)) {
        end_press(block, id);
        return 0;
    }
    // drag_subplot and popup_click are reset before the handlers run, so a handler sees no press
    // in progress; drag_kind is cleared afterwards.
    block->drag_subplot = -1;
    block->popup_click = kPopupNone;

    int st = 0;
    if (kind == kActionManipulate) {
        bool dropped = false;
        // Only the first failure drops the undo step. st keeps the status of the last handler run,
        // so a succeeding mouseup hides a failed mousedrag's status.
        const auto run = [&](const MouseHandler& h) {
            st = call_mouse_handler(block_ref, id, k, h);
            if (st != 0 && !dropped) {
                drop_step(*block_ref, id);
                dropped = true;
            }
        };
        // A control drag ran no drag handlers while moving, so mousedrag runs once here, before
        // mouseup.
        if ((block->event.valid & kHitValidControlDrag) &&
            handler_at(block, id, k, kMouseDragHandler) >= 0)
            run(kMouseDrag);
        if (handler_at(*block_ref, id, k, kMouseUpHandler) >= 0) run(kMouseUp);
        block = *block_ref;
        if ((s = subplot_of(block, id, k)) != nullptr) {
            set_press_bits(block, id, k, false);
            // Press bits come off after the handlers, and the legend position is reset to -1e9
            // after any manipulate release.
            s->legend_pos[0] = s->legend_pos[1] = -1e9;
        }
        // The draw and watch handlers run whatever the handlers returned; their own statuses are
        // not returned.
        run_draw_handlers(block_ref, id);
        run_watch_handlers(block_ref, id);
        block = *block_ref;
        block->event.event_subplot = 0;
        block->event.valid = 0;
        block->event.alt_hit = 0;
        block->drag_kind = 0;
        mark(block, id, REPAINT);
        return st;
    }
    // For the other kinds the bits come off before the release runner; a kind without a runner
    // gives 0.
    set_press_bits(block, id, k, false);
    if (kind == kActionSelect)
        st = select_release(block_ref, id, k, shift);
    else if (is_manipulation(kind) || kind == kActionOverview)
        st = manipulation_release(block_ref, id, k, kind, shift);
    (*block_ref)->drag_kind = 0;
    return st;
}

int on_mouse_double_click(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x,
                          double y) {
    InstanceBlockHeader* block = *block_ref;
    // The second press of a double click on an open list is a click's.
    if (double* list = waiting_popup(block, id)) {
        const int st = popup_press(block, id, list, shift, x, y);
        // A press outside the list closed it, which counts as success here.
        if (st != 0) return st == kMouseNothingToDo ? 0 : st;
        // A press inside is released at once, so the item under the mouse is chosen.
        return on_mouse_up(block_ref, id, shift);
    }
    // Double clicks reach handlers only in manipulate mode; they end any press first.
    if (block->mouse_action_mode != kActionManipulate) return 0;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    end_press(block, id);
    block->resize_corner = 0;
    const int32_t k = figure_subplot_at(block, id, x, y, false);
    if (k < 0 || handler_at(block, id, k, kMouseDoubleClickHandler) < 0) return 0;
    // A double click clears the selection if there is one, and otherwise resets zoom_mask.
    if (r->selection != 0) {
        r->selection = 0;
        r->flags |= DISPLAY_CHANGED | REPAINT;
    } else {
        block->zoom_mask = 0;
    }
    figure_hit_test(block, id, k, shift, false, x, y, pick_distance(block), &block->event);
    // A failing double-click handler returns its status before any redraw.
    if (int st = call_mouse_handler(block_ref, id, k, kMouseDoubleClick)) return st;
    run_draw_handlers(block_ref, id);
    run_watch_handlers(block_ref, id);
    mark(*block_ref, id, REPAINT);
    return 0;
}

// A move without a press. It keeps hover_subplot, the subplot whose mouseover ran last, and runs
// its mouseout when the mouse leaves it.
int on_mouse_over(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y) {
    if (mouse_too_early(*block_ref)) return kMouseTooEarly;
    // An open list takes the moves: its item under the mouse is highlighted.
    if (double* list = waiting_popup(*block_ref, id)) {
        if (inside_popup_list(list, x, y))
            figure_track_drag(*block_ref, id, (*block_ref)->drag_subplot, shift, x, y, nullptr);
        return 0;
    }
    const int32_t mode = (*block_ref)->mouse_action_mode;
    if (mode != kActionManipulate) run_mouseout(block_ref, id, true, nullptr);
    InstanceBlockHeader* block = *block_ref;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // While a text field is edited the move returns kMouseEditing and nothing else happens.
    if (r->edit_subplot >= 0) return kMouseEditing;
    // drag_subplot is reused for the hovered subplot, so it is cleared first; on_mouse_up tells a
    // hover from a press by drag_kind.
    block->drag_subplot = -1;
    const int32_t k = figure_subplot_at(block, id, x, y, false);
    if (k < 0) return run_mouseout(block_ref, id, true, nullptr);
    SubplotRecord* s = &r->subplots[k];
    int32_t part = 0;
    // Over the overview rectangle the overview text is shown, unless the mouse is inside it off
    // the rectangle and the figure's own handlers can take it.
    if (overview_part_at(block, s, x, y, &part) &&
        (part != 0 || mode != kActionManipulate ||
         !figure_has_mouse_handlers(block, s->figure_entry_pos, id))) {
        send_status(block, id, kOverviewText);
        return 0;
    }
    // Other modes only show the status text of the kind under the mouse, for subplots with a draw
    // handler.
    if (mode != kActionManipulate) {
        if (s->handler_pos[kDrawHandler] < 0) return 0;
        const int32_t kind = action_kind_at(block, id, x, y, k, shift, s);
        if (const char* text = hover_text(block, id, subplot_of(block, id, k), kind, shift, x, y))
            send_status(block, id, text);
        return 0;
    }
    if (s->handler_pos[kDrawHandler] < 0) return run_mouseout(block_ref, id, true, nullptr);

    r->status_shown = 0;
    block->drag_subplot = k;
    bool owed = false, drawn = false;
    // The old hovered subplot's mouseout runs without a redraw; owed records that one is still
    // due.
    if (r->hover_subplot >= 0 && r->hover_subplot != k) {
        if (int st = run_mouseout(block_ref, id, false, &owed)) return st;
        block = *block_ref;
    }
    figure_hit_test(block, id, k, shift, false, x, y, pick_distance(block), &block->event);
    bool filtered = false;
    // The picked element's handlers are resolved, mouseover included, before mouseover is looked
    // up.
    int st = resolve_handlers(block, id, k, block->event.element_id, true, &filtered);
    if (st != 0) return st;
    if (block->event.valid & kHitValidLegend) {
        block->hover_flag = 1;
        send_status(block, id, "Drag legend");
        find_instance_record(block, id)->status_shown = 1;
    } else if (handler_at(block, id, k, kMouseOverHandler) < 0) {
        block->hover_flag = 0;
    } else {
        // hover_flag follows whether the mouseover record names an element; manipulate_cursor
        // reads it.
        block->hover_flag = filtered ? 1 : 0;
        st = call_mouse_handler(block_ref, id, k, kMouseOver);
        block = *block_ref;
        if (st == 0) {
            find_instance_record(block, id)->hover_subplot = k;
            const int32_t over = handler_at(block, id, k, kMouseOverHandler);
            // After a successful mouseover the redraw is skipped when cancel_kept is set or its
            // outputs are only status-line and exchange variables.
            if (!block->cancel_kept && outputs_need_redraw(block, id, over)) {
                st = run_draw_handlers(block_ref, id);
                drawn = true;
            }
        }
    }
    // The redraw the mouseout owed, unless the mouseover's served it.
    if (owed && !drawn) st = run_draw_handlers(block_ref, id);
    block = *block_ref;
    if ((r = find_instance_record(block, id)) == nullptr) return ST_VK_NO_INSTANCE;
    // hover_subplot is set only on success, so a failing handler leaves none.
    if (st == 0) r->hover_subplot = k;
    // A status text nobody set this time is cleared.
    if (!r->status_shown) send_status(block, id, "");
    // A mouseout's redraw also marks the display as changed.
    if (owed && st == 0) r->flags |= DISPLAY_CHANGED;
    return st;
}

// The wheel. Outside manipulate mode the hover ends first, then a pending idle handler runs;
// ST_VK_NOT_NOW does not stop the wheel.
int on_mouse_scroll(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y,
                    double dx, double dy) {
    if ((*block_ref)->mouse_action_mode != kActionManipulate)
        run_mouseout(block_ref, id, true, nullptr);
    int st = run_idle_handler(block_ref, id, true);
    if (st != 0 && st != ST_VK_NOT_NOW) return st;
    InstanceBlockHeader* block = *block_ref;
    if (find_instance_record(block, id) == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t k = figure_subplot_at(block, id, x, y, false);
    if (k < 0) return 0;
    SubplotRecord* s = subplot_of(block, id, k);
    // A scrollable subplot without scale scrolls; the wheel always returns 0 then.
    if (!s->scale_valid && s->limit_state[1] != 0) {
        scroll_wheel(block, id, s, dy);
        return 0;
    }
    const int32_t kind = action_kind_at(block, id, x, y, k, shift, s);
    // In the drag kinds the wheel pans; in the other built-in kinds it does nothing.
    if (kind == kActionDrag || kind == kActionDragReversed)
        return wheel_pan(block_ref, id, k, dx, dy);
    if (kind != kActionManipulate) return 0;
    if (resolve_handlers(block, id, k, block->event.element_id, true, nullptr) != 0 ||
        handler_at(block, id, k, kMouseScrollHandler) < 0)
        return 0;
    CurrentEvent& e = block->event;
    figure_hit_test(block, id, k, shift, false, x, y, pick_distance(block), &e);
    e.dx = dx;
    e.dy = dy;
    // The offsets reach the handler in dx and dy, with kHitValidOffset telling it they are set.
    e.valid |= kHitValidOffset;
    // The scroll handler's failure is not the view's business.
    if (call_mouse_handler(block_ref, id, k, kMouseScroll) != 0) return 0;
    block = *block_ref;
    // On success the subplot becomes the hovered one, and the redraw runs only when mousescroll's
    // outputs need it.
    find_instance_record(block, id)->hover_subplot = k;
    if (outputs_need_redraw(block, id, handler_at(block, id, k, kMouseScrollHandler)))
        return run_draw_handlers(block_ref, id);
    return 0;
}

// A context-menu press first closes a waiting list and does nothing else then. Otherwise a press
// and release run in select mode, so the subplot under the mouse becomes selected; the mode is put
// back in every case.
void select_for_context_menu(double x, double y, InstanceBlockHeader** block_ref, int32_t id) {
    if (close_popup_list(*block_ref, id)) return;
    if ((*block_ref)->mouse_action_mode != kActionManipulate)
        run_mouseout(block_ref, id, true, nullptr);
    const int32_t mode = (*block_ref)->mouse_action_mode;
    (*block_ref)->mouse_action_mode = kActionSelect;
    // The release runs only when the press started one.
    if (on_mouse_down(block_ref, id, false, x, y) == 0) on_mouse_up(block_ref, id, false);
    (*block_ref)->mouse_action_mode = mode;
}

// Mirrors on_mouse_down's choice of subplot and kind, without running any handler, to give the
// cursor a press there would meet.
int query_cursor_kind(InstanceBlockHeader** block_ref, int32_t id, bool shift, double x, double y) {
    InstanceBlockHeader* block = *block_ref;
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return kCursorPlain;
    const int32_t mode = block->mouse_action_mode;
    int32_t k = -1;
    SubplotCorner corner = kCornerNone;
    if (mode == kActionSelect && r->free_layout)
        corner = selected_corner_at(x, y, r->subplots, subplot_grid_count(r),
                                    uint32_t(r->selection), &k);
    if (corner == kCornerNone) k = figure_subplot_at(block, id, x, y, mode == kActionSelect);
    SubplotRecord* s = subplot_of(block, id, k);
    if (s == nullptr) return kCursorPlain;
    if (s->handler_pos[kDrawHandler] < 0 && !is_script_figure(block, id) && mode != kActionSelect)
        return kCursorPlain;
    int32_t part = 0;
    if (overview_part_at(block, s, x, y, &part)) {
        if (part != 0) return overview_cursor(part);
        // Part 0 inside the overview keeps the plain cursor unless the figure's handlers can take
        // the press.
        if (mode != kActionManipulate || !figure_has_mouse_handlers(block, s->figure_entry_pos, id))
            return kCursorPlain;
    }
    const int32_t kind = action_kind_at(block, id, x, y, k, shift, s);
    // The subplot is taken again after action_kind_at, whose hit test may compact the heap.
    s = subplot_of(block, id, k);
    switch (kind) {
    case kActionManipulate:
        return manipulate_cursor(block, id, k, shift, x, y);
    case kActionZoom:
    case kActionZoomReversed:
        return !zoom_shown(s, kind, shift) ? kCursorPlain
               : reversed(kind, shift)     ? kCursorZoomOut
                                           : kCursorZoomIn;
    case kActionZoomX:
    case kActionZoomXReversed:
        return !zoom_x_shown(s, kind, shift) ? kCursorPlain
               : reversed(kind, shift)       ? kCursorZoomXOut
                                             : kCursorZoomXIn;
    case kActionDrag:
    case kActionDragReversed:
        // A subplot without scale cannot be dragged, so its cursor stays plain.
        return !s->scale_valid ? kCursorPlain : reversed(kind, shift) ? kCursorMoveX : kCursorMove;
    case kActionSelect:
        return select_cursor(corner);
    case kActionOrbit:
        return shift ? kCursorOrbitShift : kCursorOrbit;
    case kActionPanTilt:
        return kCursorPanTilt;
    case kActionRoll:
        return kCursorRoll;
    case kActionDollyLateral:
        return kCursorDollyLateral;
    case kActionDollyForward:
        return kCursorDollyForward;
    case kActionLegend:
        return kCursorActive;
    default:
        return kCursorPlain;
    }
}

// Runs the hovered subplot's mouseout. With hover_subplot at -1 handler_at gives -2 and nothing is
// called. The event is cleared first so the handler sees no hit.
int run_mouseout(InstanceBlockHeader** block_ref, int32_t id, bool redraw, bool* need_redraw) {
    if (need_redraw != nullptr) *need_redraw = false;
    InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t h = r->hover_subplot;
    int st = 0;
    if (handler_at(*block_ref, id, h, kMouseOutHandler) >= 0) {
        CurrentEvent& e = (*block_ref)->event;
        e.event_subplot = 0;
        e.valid = 0;
        e.alt_hit = 0;
        st = call_mouse_handler(block_ref, id, h, kMouseOut);
        // With redraw false the redraw is left to the caller through *need_redraw, as
        // on_mouse_over does when it moves between subplots.
        if (st == 0 && redraw)
            st = run_draw_handlers(block_ref, id);
        else if (st == 0 && need_redraw != nullptr)
            *need_redraw = true;
    }
    // hover_subplot is reset even when the handler failed, so the same mouseout does not run
    // twice.
    if ((r = find_instance_record(*block_ref, id)) != nullptr) r->hover_subplot = -1;
    return st;
}

// Copies the scales of subplot k to every other subplot of the grid with the same sync mode and
// group; a sync mode of 1 copies nothing. The grid count is capped at kSubplotCount.
void sync_after_manipulation(InstanceBlockHeader* block, int32_t id, int32_t k) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= kSubplotCount) return;
    const SubplotRecord& from = r->subplots[k];
    if (from.sync_mode == 1) return;
    const int32_t count = r->grid_rows * r->grid_columns;
    for (int32_t j = 0; j < count && j < kSubplotCount; ++j) {
        if (j == k) continue;
        const SubplotRecord& to = r->subplots[j];
        if (to.sync_mode == from.sync_mode && to.sync_group == from.sync_group)
            sync_subplot_scales(block, id, k, j, from.sync_mode);
    }
}

// True only when a list was still open and is now closed. A list a redraw already closed is
// handled by waiting_popup, which ends its press, and this returns false.
bool close_popup_list(InstanceBlockHeader* block, int32_t id) {
    double* list = waiting_popup(block, id);
    if (list != nullptr) close_popup(block, id, list);
    return list != nullptr;
}
