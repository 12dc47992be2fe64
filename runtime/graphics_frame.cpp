// The current figure, the builtin figure and the handler patterns of the
// graphics builtins.
#include "runtime/graphics_frame.h"

#include <algorithm>

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/figure/instance_view.h"

namespace {

BuiltinEnvironment* environment_of(uintptr_t selector) {
    return reinterpret_cast<BuiltinEnvironment*>(selector);
}

// The list at the cursor as a worker writes it.
ListView cursor_list(InstanceBlockHeader* block) {
    double* data = graphics_heap_slots(block_region(block, 1), block->list_base);
    return ListView{data, block->list_capacity, &block->write_index};
}

// Makes figure id current and its list the open one, for the code that
// runs; the host brings its window forward when asked.
void make_current(InstanceBlockHeader* block, int32_t id) {
    block->current_figure = id;
    block->selected_subplot = 0;
    block->environment = BuiltinEnvironment{block, id, 1, 0};
    block->current_subplot = block->selected_subplot;
}

// A runtime status that asks for a growth of the block becomes the engine's
// request to grow and run the instruction again, when the engine offers it;
// otherwise (and for any other status) it stands.
// The figure's record and its list both take region 1: it doubles, as
// often as it takes, up to the maximum.
int ask_growth(InstanceBlockHeader* block, EngineContext* ctx, int st) {
    if ((st != ST_VK_PLOT_OVERFLOW && st != ST_VK_EXHAUSTED) || engine_growth_offer(ctx) != 1)
        return st;
    block->grow_need = std::max<int64_t>(block_region_size(block, 1), 8 * 1024);
    block->wanted_growth = ST_VK_PLOT_OVERFLOW;
    st = data_short_of(ctx, 0);
    engine_take_grow_bytes(ctx);
    return st;
}

} // namespace

int ensure_current_figure(InstanceBlockHeader* block) {
    HostCallbacks& slots = block->callbacks;
    if (slots.create_window == nullptr && !block->single_instance)
        return ST_VK_NEW_FIGURE_UNSUPPORTED;
    // The open list lies in a block the heap counts as free: it is closed
    // before the new record's room is taken from the heap, which compacts.
    close_display_list(block);
    int32_t id;
    if (int st = create_instance_record(block, &id)) return st;
    reset_instance_view(block, id, true);
    InstanceRecord* r = find_instance_record(block, id);
    if (slots.create_window != nullptr &&
        !slots.create_window(block, id, &r->host_window, slots.window_context)) {
        delete_instance_record(block, id);
        return ST_VK_CANNOT_CREATE_FIGURE;
    }
    r->window_open = 1;
    block->layout_word = 0;
    // A new instance has no list: the largest free block opens, empty.
    if (int st = open_display_list(block, id, false)) return st;
    make_current(block, id);
    return 0;
}

int builtin_figure(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    if (nargin == 0) {
        if (int st = ensure_current_figure(block)) return st;
        return nargout != 0 ? push_real(ctx, block->current_figure) : 0;
    }
    // 46, not 47: a character would be tried again as its code.
    if (value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    int32_t id;
    if (int st = arg_get_int_scalar(ctx, 0, false, &id)) return as_overload(st);
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || !r->window_open) return ST_VK_INVALID_FIGURE;
    close_display_list(block);
    // Records appended from here follow those already there.
    if (int st = open_display_list(block, id, false)) return st;
    make_current(block, id);
    const HostCallbacks& slots = block->callbacks;
    if (slots.window_op != nullptr)
        slots.window_op(block, id, 'f', nullptr, 0, find_instance_record(block, id)->host_window,
                        slots.window_context);
    if (nargout > 0) {
        if (int st = push_real(ctx, id)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    if (nargout < 0) {
        // A displayed statement takes the no-value result.
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    return stack_drop_below(ctx, 0, 1);
}

int run_graphics_pattern(EngineContext* ctx, int nargin, int nargout, uintptr_t selector,
                         GraphicsPattern pattern, GraphicsWorker worker) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    const bool wants_outputs = pattern == GraphicsPattern::response && nargout >= 1;
    if (pattern != GraphicsPattern::camera && !wants_outputs && env->instance_id == -1 &&
        block->current_figure == -1)
        if (int st = ensure_current_figure(block)) return ask_growth(block, ctx, st);
    GraphicsTarget target{block, find_instance_record(block, env->instance_id), nullptr,
                          ListView{nullptr, 0, nullptr}};
    const int32_t k = block->current_subplot;
    const bool has_subplot = target.record != nullptr && k >= 0 && k < kSubplotCount;
    // The cursor belongs to the instance whose list is open: a handler that
    // runs while no list is open for it (a menu, a mouse press) writes none.
    const bool list_open = has_subplot && block->list_instance == env->instance_id;
    bool ready = list_open;
    if (pattern == GraphicsPattern::camera) ready = has_subplot;
    if (ready) {
        target.subplot = &target.record->subplots[k];
        if (list_open) target.list = cursor_list(block);
    } else if (!wants_outputs) {
        return ST_BAD_CONTEXT;
    }
    // Outside a handler whose call grows the block and runs it again (code
    // outside any instance, a figure script), a list that lacks room grows
    // the block and the builtin runs again, as the engine runs a builtin
    // short of stack: the worker works on a copy of the arguments, which
    // stay as they came until it succeeds.
    const bool again =
        list_open && !block->list_grows && engine_growth_offer(ctx) == 1 && nargin > 0;
    const int32_t mark = stack_mark(ctx);
    if (again)
        if (int st = stack_dup(ctx, 0, nargin)) return st;
    int st = worker(ctx, nargin, nargout, target);
    if (again && (st == ST_VK_PLOT_OVERFLOW || status_asks_growth(st))) {
        stack_drop_to(ctx, mark);
        return ask_growth(block, ctx, st);
    }
    if (again && st == 0) {
        const int results = (stack_mark(ctx) - mark) / 3;
        if (int err = stack_drop_below(ctx, results, nargin)) return err;
    }
    if (st == ST_VK_PLOT_OVERFLOW && list_open && block->list_grows) {
        // The handler's call grows the block and runs it again: no message.
        block->list_overflowed = 1;
        return ST_CANCELLED;
    }
    bool flag = st == 0 && target.record != nullptr;
    if (pattern == GraphicsPattern::setting || pattern == GraphicsPattern::camera)
        flag = flag && nargin >= 1;
    if (pattern == GraphicsPattern::response) flag = flag && nargout < 1 && ready;
    if (flag) target.record->flags |= DISPLAY_CHANGED;
    return st;
}
