// The runner's stand-in for a window: the client size the current figure
// is laid out in, its repaint through the recording drawing table, and the
// mouse as the view hands it to the mouse runners.
#include "graphics/render/drawing/recording_ops.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/figure_render.h"
#include "runtime/figure/input/hit_event.h"
#include "runtime/figure/input/mouse_runners.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/host/runtime_body.h"

// The figure takes the client area as its extent when it differs, as a
// window resized to it would (a free layout with its springs, and the
// resize handlers), and is drawn again.
int AppRuntime::follow_client_size(int32_t id) {
    Body& b = *body_;
    InstanceRecord* r = find_instance_record(b.block, id);
    // An id with no instance record gives ST_VK_NO_INSTANCE, and nothing is laid out or drawn.
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // The figure already fills the client area exactly, so nothing runs. For example, with a 640
    // by 480 client and a figure from 0 to 640 and 0 to 480, this returns 0 with no resize or draw
    // handlers.
    if (r->figure_x0 == 0 && r->figure_x1 == b.client_width && r->figure_y0 == 0 &&
        r->figure_y1 == b.client_height)
        return 0;
    // The new extent always starts at the origin: x from 0 to client_width, y from 0 to
    // client_height.
    run_resize_handler(&b.block, id, 0, b.client_width, 0, b.client_height);
    b.follow_engine();
    // A figure that code outside any instance made has no handlers to draw
    // it again: its list stays as that code wrote it, in data units.
    int32_t header;
    if (find_instance_header(b.block, id, &header) != 0) return 0;
    // The status of the draw handlers becomes the result, after the engine has been followed once
    // more.
    const int st = run_draw_handlers(&b.block, id);
    b.follow_engine();
    return st;
}

// The size is stored first, so follow_client_size compares the figure against the new values.
int AppRuntime::set_client_size(double width, double height) {
    Body& b = *body_;
    b.client_width = width;
    b.client_height = height;
    // The runner's own instance wins when it is set (0 or more); otherwise the block's current
    // figure is used. Every method below picks its figure the same way.
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    // Unlike follow_client_size, an unknown figure is not an error here: the size is kept and 0 is
    // returned.
    if (find_instance_record(b.block, id) == nullptr) return 0;
    return follow_client_size(id);
}

int AppRuntime::paint(const DrawingOps* ops, void* context) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    // Any nonzero status from bringing the figure to the client size stops the paint before
    // anything is drawn.
    if (int st = follow_client_size(id)) return st;
    HostCallbacks& callbacks = b.block->callbacks;
    const DrawingOps* before = callbacks.drawing_ops;
    void* before_context = callbacks.drawing_context;
    // The host's table and context stand in for the block's only while render_figure runs. The
    // saved pair is then put back, so later drawing goes through the block's own table.
    callbacks.drawing_ops = ops;
    callbacks.drawing_context = context;
    // This is the same call render_plain makes, but with true as its last argument.
    const int st = render_figure(&b.block, id, true);
    b.block->callbacks.drawing_ops = before;
    b.block->callbacks.drawing_context = before_context;
    b.follow_engine();
    return st;
}

// The recorder lives only for this call. Its transcript is copied out whatever status paint
// returned, so a failed paint yields only what was recorded before it stopped.
int AppRuntime::draw_transcript(std::string* transcript) {
    DrawingRecorder recorder;
    // Laid out with the transcript's metrics, whatever painted last.
    mark_subplots_pending();
    const int st = paint(&recorder.ops(), recorder.context());
    *transcript = recorder.transcript();
    return st;
}

double AppRuntime::client_width() const {
    return body_->client_width;
}

double AppRuntime::client_height() const {
    return body_->client_height;
}

void AppRuntime::copy_size(double* width, double* height) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    // These starting values give a 100 by 100 size whenever figure_copy_rect leaves the rectangle
    // as it is.
    double x0 = 0, x1 = 100, y0 = 0, y1 = 100;
    figure_copy_rect(b.block, id, &x0, &x1, &y0, &y1);
    *width = x1 - x0;
    *height = y1 - y0;
}

// Like paint, but it draws into a rectangle from the origin whose size copy_size reports.
int AppRuntime::paint_copy(const DrawingOps* ops, void* context) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    if (int st = follow_client_size(id)) return st;
    double width, height;
    // The size is read after the figure has followed the client size, so it reflects any resize
    // just made.
    copy_size(&width, &height);
    HostCallbacks& callbacks = b.block->callbacks;
    const DrawingOps* before = callbacks.drawing_ops;
    void* before_context = callbacks.drawing_context;
    callbacks.drawing_ops = ops;
    callbacks.drawing_context = context;
    b.follow_engine();
    const int st = render_figure_to_rect(&b.block, id, 0, width, 0, height);
    b.block->callbacks.drawing_ops = before;
    b.block->callbacks.drawing_context = before_context;
    b.follow_engine();
    return st;
}

// Unlike follow_client_size, the resize handler runs with the rectangle given even when nothing
// changed. The draw handlers run without checking for an instance header.
int AppRuntime::resize_figure(double x0, double x1, double y0, double y1) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    if (find_instance_record(b.block, id) == nullptr) return ST_VK_NO_INSTANCE;
    run_resize_handler(&b.block, id, x0, x1, y0, y1);
    b.follow_engine();
    const int st = run_draw_handlers(&b.block, id);
    b.follow_engine();
    return st;
}

int AppRuntime::lay_out() {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    // The figure is first brought to the client size, and only then laid out.
    if (int st = follow_client_size(id)) return st;
    const int st = lay_out_figure(&b.block, id);
    b.follow_engine();
    return st;
}

void AppRuntime::mark_subplots_pending() {
    Body& b = *body_;
    ::mark_subplots_pending(b.block, b.instance >= 0 ? b.instance : b.block->current_figure);
}

namespace {

// Draws through the host's table in place of the block's, which comes back
// after.
template <typename Render>
int render_with(InstanceBlockHeader** block, const DrawingOps* ops, void* context, Render render) {
    // The block is passed by address. The restore below reads *block again instead of using this
    // reference, so it writes into whatever block *block points to once render returns.
    HostCallbacks& callbacks = (*block)->callbacks;
    const DrawingOps* before = callbacks.drawing_ops;
    void* before_context = callbacks.drawing_context;
    callbacks.drawing_ops = ops;
    callbacks.drawing_context = context;
    const int st = render();
    (*block)->callbacks.drawing_ops = before;
    (*block)->callbacks.drawing_context = before_context;
    return st;
}

} // namespace

// Unlike paint_copy, this neither follows the client size nor asks copy_size. The caller chooses
// the width and height of the rectangle.
int AppRuntime::render_copy(const DrawingOps* ops, void* context, double width, double height) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    const int st = render_with(&b.block, ops, context, [&] {
        return render_figure_to_rect(&b.block, id, 0, width, 0, height);
    });
    b.follow_engine();
    return st;
}

// This draws without following the client size, through render_figure with false.
int AppRuntime::render_plain(const DrawingOps* ops, void* context) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    const int st =
        render_with(&b.block, ops, context, [&] { return render_figure(&b.block, id, false); });
    b.follow_engine();
    return st;
}

// Unlike draw_transcript, it does not mark the subplots pending before painting.
int AppRuntime::draw_copy_transcript(std::string* transcript) {
    DrawingRecorder recorder;
    const int st = paint_copy(&recorder.ops(), recorder.context());
    *transcript = recorder.transcript();
    return st;
}

int AppRuntime::pick(double x, double y, std::string* text) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    if (int st = follow_client_size(id)) return st;
    b.follow_engine();
    *text = "none\n";
    // In select mode, the subplot search is asked to take the outer area into account.
    const bool outer = b.block->mouse_action_mode == kActionSelect;
    const int32_t k = figure_subplot_at(b.block, id, x, y, outer);
    // A negative index means no subplot lies under the point.
    if (k < 0) return 0;
    // The host's table when one is installed, else the screen's numbers.
    const DrawingOps* ops = b.block->callbacks.drawing_ops;
    const double distance = (ops != nullptr ? ops : &kNullDrawingOps)->pick_distance;
    CurrentEvent event{};
    if (figure_hit_test(b.block, id, k, false, false, x, y, distance, &event))
        *text = hit_event_text(event) + "\n";
    return 0;
}

int AppRuntime::mouse(MouseAction action, double x, double y, bool shift) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    if (int st = follow_client_size(id)) return st;
    b.follow_engine();
    int st = 0;
    switch (action) {
    case MouseAction::down:
        st = on_mouse_down(&b.block, id, shift, x, y);
        // The press is captured only when the down runner succeeded, and only a captured press
        // turns later moves into drags.
        b.mouse_captured = st == 0;
        break;
    case MouseAction::move:
        // A move with no captured press is treated like a hover.
        if (!b.mouse_captured) {
            st = on_mouse_over(&b.block, id, shift, x, y);
            break;
        }
        st = on_mouse_drag(&b.block, id, shift, x, y);
        // Too early keeps the capture; anything else but 0 ends the press.
        b.mouse_captured = st == 0 || st == kMouseTooEarly;
        break;
    case MouseAction::up:
        st = on_mouse_up(&b.block, id, shift);
        // Releasing always ends the capture, whatever on_mouse_up returns.
        b.mouse_captured = false;
        break;
    case MouseAction::double_click:
        st = on_mouse_double_click(&b.block, id, shift, x, y);
        break;
    case MouseAction::context:
        // The context action reports 0, because its call gives no status.
        select_for_context_menu(x, y, &b.block, id);
        break;
    case MouseAction::hover:
        b.mouse_captured = false;
        st = on_mouse_over(&b.block, id, shift, x, y);
        break;
    }
    b.follow_engine();
    return st;
}

int AppRuntime::wheel(double x, double y, double notches, bool shift) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    if (int st = follow_client_size(id)) return st;
    b.follow_engine();
    // The horizontal amount is 0 and the notches are negated, so one notch forward arrives as -1.
    const int st = on_mouse_scroll(&b.block, id, shift, x, y, 0.0, -notches);
    b.follow_engine();
    return st;
}

int AppRuntime::cursor(double x, double y, bool shift) {
    Body& b = *body_;
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    // A figure that cannot follow the client size gets the plain cursor instead of a status.
    if (follow_client_size(id) != 0) return kCursorPlain;
    b.follow_engine();
    return query_cursor_kind(&b.block, id, shift, x, y);
}
