// What the window shell asks of the runtime besides the figure operations:
// whether engine code runs (its one re-entrancy guard), the resumption of a
// pending run, the changed displays its view repaints, and the states of
// the view's own commands.
#include "engine/runtime_face.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/handlers/handler_run.h"
#include "runtime/handlers/undo_steps.h"
#include "runtime/host/runtime_body.h"
#include "runtime/runners.h"

// A handler of the block or the engine's own run counts as running, so either one makes the shell
// hold back from starting more engine code.
bool AppRuntime::running() const {
    const InstanceBlockHeader* block = body_->block;
    return block->handler_running != 0 || engine_running(block_engine(body_->block));
}

int AppRuntime::resume() {
    Body& b = *body_;
    // The kit is attached before the run and again after it, since the run may grow the block and
    // move it; finish_engine_run gets the block's address so that it sees a moved block.
    b.follow_engine();
    const int st = finish_engine_run(&b.block, engine_run(block_engine(b.block), 1));
    b.follow_engine();
    return st;
}

bool AppRuntime::engine_pending() const {
    const Body& b = *body_;
    // Pending engine work or a REDRAW flag on this runtime's instance; an instance without flags
    // leaves only the engine's answer.
    if (engine_work_pending(block_engine(b.block))) return true;
    const uint32_t* flags = instance_flags(b.block, b.instance);
    return flags != nullptr && (*flags & REDRAW) != 0;
}

bool AppRuntime::idle_pending() const {
    const Body& b = *body_;
    const InstanceRecord* r = find_instance_record(b.block, b.instance);
    // Idle state 2 counts only while idle processing is enabled; a changed display counts either
    // way.
    return r != nullptr &&
           ((r->idle_state == 2 && r->idle_enabled != 0) || (r->flags & DISPLAY_CHANGED) != 0);
}

bool AppRuntime::display_changed() const {
    // Starting the search at -1 finds the first changed instance of the block, so any changed
    // instance makes this true.
    return next_changed_instance(body_->block, -1) >= 0;
}

bool AppRuntime::can_undo() {
    return ::can_undo(body_->block, body_->instance);
}

bool AppRuntime::can_redo() {
    return ::can_redo(body_->block, body_->instance);
}

bool AppRuntime::can_select_all() {
    int32_t position = -1;
    // A figure record found in the instance (status 0), or a script figure, allows Select All.
    return find_record(body_->block, body_->instance, &position, kFigureKind) == 0 ||
           is_script_figure(body_->block, body_->instance);
}

void AppRuntime::set_measure_context(const DrawingOps* ops, void* context) {
    HostCallbacks& callbacks = body_->block->callbacks;
    const DrawingOps* before = callbacks.drawing_ops;
    const void* before_context = callbacks.drawing_context;
    // A null table goes back to the fixed metrics that a headless runtime uses.
    if (ops == nullptr) {
        body_->measure_with_fixed_metrics();
    } else {
        callbacks.drawing_ops = ops;
        callbacks.drawing_context = context;
    }
    // Another table: what the last one laid out is measured again.
    if (callbacks.drawing_ops != before || callbacks.drawing_context != before_context)
        mark_subplots_pending();
}

void AppRuntime::set_mouse_interval(double seconds) {
    // Zero and negative intervals are stored as 0.
    body_->block->mouse_interval = seconds > 0 ? seconds : 0.0;
}

int32_t AppRuntime::ui_options() const {
    const Body& b = *body_;
    // Without an instance of its own, the runtime answers for the block's current figure; it gives
    // -1 when that id has no record.
    const int32_t id = b.instance >= 0 ? b.instance : b.block->current_figure;
    const InstanceRecord* r = find_instance_record(b.block, id);
    return r != nullptr ? r->ui_options : -1;
}
