// Handler calls: busy test, make pass, the run in time slices and the
// routing of the outputs.
//
// The block may move whenever the engine runs or the block grows, so the
// handler is found again by its position and the instance record by its id
// after each of them; nothing here keeps a pointer into the block across a
// run.
#include "runtime/handlers/handler_call.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_run.h"
#include "runtime/handlers/xdata.h"

namespace {

constexpr int32_t kLastEventCode = 44;
constexpr int32_t kParamList = 101;

enum OutputCode : int32_t {
    OUT_PARAM = 32,
    OUT_XDATA = 38,
    OUT_XDATATYPE = 39,
    OUT_MSG = 40,
    OUT_CURSOR = 41,
    OUT_IDLERATE = 42,
    OUT_IDLEAMOUNT = 43,
};

// The words of a handler record: [n_in][n_out][outputs][inputs][function].
struct HandlerWords {
    int32_t n_in;
    int32_t n_out;
    const int32_t* outputs;
    const int32_t* inputs;
    const int32_t* function;
};

bool handler_words(InstanceBlockHeader* block, int32_t header, int32_t position, HandlerWords* h) {
    const int64_t at = int64_t(header) + position;
    if (position < 0 || at + 2 > block->record_fill) return false;
    const int32_t* w = record_words(block) + at;
    if (w[0] < 0 || w[1] < 0 || at + 2 + int64_t(w[0]) + w[1] + 4 > block->record_fill)
        return false;
    *h = {w[0], w[1], w + 2, w + 2 + w[1], w + 2 + w[1] + w[0]};
    return true;
}

bool is_variable_code(int32_t code) {
    return code >= -kVariableCodeLimit && code < kVariableCodeLimit;
}

uint8_t* store_of(InstanceBlockHeader* block) {
    return block_region(block, 4);
}

// The next make record after *p (-1: the first): its handler position.
bool next_make(InstanceBlockHeader* block, int32_t id, int32_t header, int32_t* p,
               HandlerWords* h) {
    while (find_record(block, id, p, kMakeKind) == 0)
        if (handler_words(block, header, *p - header + 2, h)) return true;
    return false;
}

bool contains(const int32_t* codes, int32_t n, int32_t code) {
    for (int32_t k = 0; k < n; ++k)
        if (codes[k] == code) return true;
    return false;
}

// Marks a missing variable (-3) at a level: true when it was not marked.
bool mark_missing(uint8_t* store, int32_t id, int32_t level, int32_t code) {
    if (!is_variable_code(code) || (code >= 1 && code <= kLastEventCode)) return false;
    if (var_store_is_defined(store, id, level, code) ||
        var_store_is_invalidated(store, id, level, code))
        return false;
    return var_store_invalidate(store, id, level, code) == 0;
}

// A make record runs once one of its outputs is needed and its variable
// inputs are all there.
bool make_ready(const uint8_t* store, int32_t id, int32_t level, const HandlerWords& h) {
    bool needed = false;
    for (int32_t k = 0; k < h.n_out; ++k)
        needed = needed || var_store_is_invalidated(store, id, level, h.outputs[k]);
    if (!needed) return false;
    for (int32_t k = 0; k < h.n_in; ++k)
        if (is_variable_code(h.inputs[k]) && !var_store_is_defined(store, id, level, h.inputs[k]))
            return false;
    return true;
}

int store_top_at(InstanceBlockHeader* block, int32_t id, int32_t level, int32_t code,
                 int position) {
    EngineContext* ctx = block_engine(block);
    int32_t units = 0;
    if (int st = value_record_size(ctx, position, &units)) return st;
    uint8_t* data = nullptr;
    if (int st = var_store_set(store_of(block), id, level, code, units, &data)) return st;
    return data ? value_to_record(ctx, position, data) : 0;
}

// store_top_at of the top value, the block growing while the store lacks
// room and *grow (null: never) is set: the value stays on the stack
// meanwhile, so nothing has to be computed again. A growth the host refused
// clears *grow, so that nobody asks again for the same value.
int store_top_growing(InstanceBlockHeader** block_ref, int32_t id, int32_t level, int32_t code,
                      bool* grow) {
    for (;;) {
        const int st = store_top_at(*block_ref, id, level, code, 0);
        if (st == 0 || grow == nullptr || !*grow || !status_asks_block_growth(st)) return st;
        if (!grow_instance_block(block_ref, st)) {
            *grow = false;
            return st;
        }
    }
}

// store_subplot_param with the store growing in place as store_top_growing
// does, so that a full store never loses the other subplots' parameters.
int store_param(InstanceBlockHeader** block_ref, bool* grow, int32_t subplot, int32_t instance);

void set_flags(InstanceBlockHeader* block, int32_t id, uint32_t bits) {
    if (uint32_t* f = instance_flags(block, id)) *f |= bits;
}

// The progress indication of an outermost call.
void start_progress(InstanceBlockHeader* block, int32_t id) {
    HostCallbacks& cb = block->callbacks;
    if (cb.progress_callback == nullptr || cb.host_clock == nullptr) return;
    host_clock_now(block, true);
    cb.progress_next = 0.5;
    if (InstanceRecord* r = find_instance_record(block, id)) r->progress_fraction = -1.0;
}

void end_progress(InstanceBlockHeader* block) {
    HostCallbacks& cb = block->callbacks;
    if (cb.progress_callback != nullptr && cb.progress_next > 0.5)
        cb.progress_callback(0, 0.0, -1.0, cb.progress_context);
}

// The text of _msg, cut at its first line end, for the status line.
int route_message(InstanceBlockHeader* block, int32_t id) {
    EngineContext* ctx = block_engine(block);
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string_encoded(ctx, 0, true, &bytes, &n)) return as_overload(st);
    show_status_message(block, id, reinterpret_cast<char*>(bytes));
    return 0;
}

int route_idle(InstanceBlockHeader* block, int32_t id, int32_t mode) {
    EngineContext* ctx = block_engine(block);
    int32_t rows = 0, columns = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, 0, &rows, &columns, &re, &im)) return as_overload(st);
    if (int64_t(rows) * columns < 1 || im != nullptr) return ST_WRONG_ARG_TYPE;
    set_idle_schedule(block, id, mode, re[0]);
    return 0;
}

struct Routing {
    int status = 0;
    bool stored = false;   // a variable was stored
    bool no_retry = false; // the failure is the caller's buffer or a conversion
};

// Routes the outputs on top of the stack, the first on top, in list order;
// every value is dropped, routed or not.
Routing route_outputs(const HandlerCall& call, int32_t header) {
    InstanceBlockHeader* block = *call.block;
    EngineContext* ctx = block_engine(block);
    HandlerWords h;
    Routing out;
    if (!handler_words(block, header, call.handler_position, &h)) {
        out.status = ST_VK_NO_INSTANCE;
        return out;
    }
    const int32_t n_out = h.n_out;
    const int32_t level = call.nested && call.previous_level ? 1 : 0;
    if (call.text_length) *call.text_length = 0;
    const XdataBuffer text{call.call_text, call.text_size, call.text_length};
    const bool exporting = call.call_text != nullptr && call.text_length != nullptr;
    for (int32_t k = 0; k < n_out; ++k) {
        handler_words(block, header, call.handler_position, &h);
        const int32_t code = h.outputs[k];
        const int32_t before = stack_mark(ctx);
        bool grow = call.retry;
        int st = 0;
        switch (code) {
        case OUT_PARAM:
            st = stack_dup(ctx, 0, 1);
            if (st == 0) st = store_param(call.block, &grow, call.call_subplot, call.instance);
            break;
        case OUT_XDATA: {
            const bool type_follows = contains(h.outputs + k + 1, n_out - k - 1, OUT_XDATATYPE);
            if (exporting) {
                st = xdata_write_value(block, text, *call.text_length > 0 || type_follows);
                out.no_retry = st != 0;
            }
            break;
        }
        case OUT_XDATATYPE:
            if (exporting) {
                st = xdata_put_type(block, text, call.instance, call.link_index);
                out.no_retry = st != 0;
            }
            break;
        case OUT_MSG:
            st = route_message(block, call.instance);
            out.no_retry = st != 0;
            break;
        case OUT_CURSOR: {
            bool on = false;
            st = arg_get_bool(ctx, 0, &on);
            if (st == 0) block->cursor_enabled = on ? 1 : 0;
            out.no_retry = st != 0;
            break;
        }
        case OUT_IDLERATE:
        case OUT_IDLEAMOUNT:
            st = route_idle(block, call.instance, code == OUT_IDLERATE ? 1 : 2);
            out.no_retry = st != 0;
            break;
        default:
            st = store_top_growing(call.block, call.instance, level, code, &grow);
            if (st == 0) {
                set_flags(*call.block, call.instance, VARS_CHANGED);
                out.stored = true;
            }
            break;
        }
        block = *call.block;
        ctx = block_engine(block);
        // Room for an output is found by growing and routing it again: the
        // handler has run and does not run again.
        if (st != 0 && !out.no_retry && grow && status_asks_block_growth(st) &&
            grow_instance_block(call.block, st)) {
            block = *call.block;
            ctx = block_engine(block);
            stack_drop_to(ctx, before);
            --k;
            continue;
        }
        if (st != 0) {
            stack_drop_below(ctx, 0, n_out - k);
            out.status = st;
            return out;
        }
        pop_top(ctx);
    }
    return out;
}

// Writes "in NAME handler" after the error of a run.
void name_the_handler(EngineContext* ctx, const char* name) {
    io_write(ctx, 2, "in ", 3);
    io_write(ctx, 2, name, -1);
    io_write(ctx, 2, " handler", 8);
    io_write_newline(ctx, 2);
}

// A run suspended for debugging cannot step in a handler: its locals are
// listed and every frame is left.
void refuse_debugging(EngineContext* ctx) {
    io_write(ctx, 2, "Cannot step in VK handlers.", -1);
    io_write_newline(ctx, 2);
    io_write(ctx, 2, "Local variables:", -1);
    io_write_newline(ctx, 2);
    io_set_buffering(ctx, 2, 1);
    dump_frame_variables(ctx, engine_number_format(ctx).digits);
    io_set_buffering(ctx, 2, 0);
    leave_frames(ctx, 0);
}

// One attempt: steps 3 to 12 of a call, the block already busy. *retry_ok
// tells whether a capacity status may grow the block and run again: only
// while none of the handler's code ran, since a second run would repeat
// what the first did (its output, its files, its calls). Room the run asks
// for is given in the run (run_in_slices), room for the outputs while they
// are routed. *unshown tells that the error is not yet shown.
int attempt(const HandlerCall& call, int32_t write_index, bool* retry_ok, bool* unshown) {
    *retry_ok = true;
    *unshown = false;
    InstanceBlockHeader* block = *call.block;
    int32_t header = 0;
    if (find_instance_header(block, call.instance, &header) != 0) {
        *retry_ok = false;
        return ST_VK_NO_INSTANCE;
    }
    HandlerWords h;
    if (!handler_words(block, header, call.handler_position, &h)) {
        *retry_ok = false;
        return ST_VK_NO_INSTANCE;
    }
    const int32_t library = call.instance == -1 ? 0 : record_words(block)[header + 3];
    block->write_index = write_index;
    block->environment = {block, call.instance, 0, 0};
    block->current_subplot = call.call_subplot;
    CurrentEvent& e = block->event;
    e.event_kind = call.kind;
    e.key = call.key;
    e.descriptor = call.descriptor;
    // An input handler reads its text from the start at every attempt.
    if (call.descriptor == block->input_fd) block->input_position = 0;
    e.event_text = call.text_length ? nullptr : call.call_text;
    e.text_size = call.text_length ? 0 : call.text_size;
    block->cancel_kept = 0;

    EngineContext* ctx = block_engine(block);
    const int32_t mark = stack_mark(ctx);
    const CodeLocation saved = code_location(ctx);
    const bool has_cursor = contains(h.outputs, h.n_out, OUT_CURSOR);
    int st = push_value_record(ctx, h.function);
    if (st != 0) return stack_drop_to(ctx, mark), st;
    st = feval_value(1, ctx, false, library, h.n_out, false);
    InstanceRecord* r = find_instance_record(block, call.instance);
    if (r) r->previous_level = call.previous_level ? 1 : 0;
    if (st == 0) {
        st = ST_SUSPENDED;
        if (r && r->sandboxed) frame_set_sandboxed(ctx);
    } else if (call.retry && status_asks_block_growth(st)) {
        // Shown only when the block cannot grow for it.
        *unshown = true;
    } else {
        err_display(ctx, st, true);
    }
    if (st == ST_SUSPENDED) {
        *retry_ok = false;
        st = run_in_slices(call.block, call.retry, !call.nested, call.instance);
    }
    block = *call.block;
    ctx = block_engine(block);
    if (st == ST_DEBUGGING) refuse_debugging(ctx);
    if (st != 0 && st != ST_CANCELLED && st != ST_DEBUGGING && call.name != nullptr && !*unshown)
        name_the_handler(ctx, call.name);
    if (call.save_subplot) block->last_handler_subplot = block->drag_subplot;
    if (st != 0) {
        leave_frames(ctx, mark > 0 ? mark : -1);
        stack_drop_to(ctx, mark);
        restore_code_location(ctx, saved);
        if (has_cursor) block->cursor_enabled = 0;
        if (st == ST_CANCELLED && block->cancel_kept) st = 0;
        return st;
    }
    restore_code_location(ctx, saved);
    Routing routed = route_outputs(call, header);
    block = *call.block;
    stack_drop_to(block_engine(block), mark);
    if (routed.status != 0) return routed.status;
    if (call.nested || h.n_out == 0) return 0;
    st = invalidate_make_outputs(block, call.instance, call.handler_position);
    if (st == 0 && routed.stored && block->after_handler != nullptr)
        block->after_handler(call.block, call.instance, block->after_handler_context);
    return st;
}

// Reopens the open list of the call's instance after the block grew, with
// the doubles it held when the call began.
int reopen_list(const HandlerCall& call, int32_t write_index) {
    InstanceBlockHeader* block = *call.block;
    if (block->list_instance != call.instance) return 0;
    block->write_index = write_index;
    const int32_t subplot = block->current_subplot;
    if (int st = open_display_list(block, call.instance, false)) return st;
    block->current_subplot = subplot;
    return 0;
}

// Clears the -3 marks of a level.
void clear_marks(InstanceBlockHeader* block, int32_t id, int32_t level) {
    var_store_clear_invalid(id, store_of(block), level);
}

} // namespace

int call_handler(const HandlerCall& call) {
    // A draw handler's _param is its own subplot's, not the last event's
    // (which the event's later handlers read again).
    const bool draw = call.kind == kDrawKind && call.call_subplot >= 0;
    const int32_t event_subplot = (*call.block)->event.event_subplot;
    if (draw) (*call.block)->event.event_subplot = call.call_subplot;
    if (!call.nested) {
        if ((*call.block)->handler_running) return ST_CANCELLED;
        (*call.block)->handler_running = 1;
        start_progress(*call.block, call.instance);
        // Each make handler grows the block as its own call does; one that
        // failed after it ran is not run again.
        const int st = run_make_handlers(call.block, call.instance, call.handler_position,
                                         call.previous_level, call.retry);
        if (st != 0) {
            (*call.block)->handler_running = 0;
            end_progress(*call.block);
            if (draw) (*call.block)->event.event_subplot = event_subplot;
            return st;
        }
    }
    const int32_t write_index = (*call.block)->write_index;
    const bool list_open = call.instance >= 0 && (*call.block)->list_instance == call.instance;
    int st;
    for (;;) {
        bool retry_ok = true, unshown = false;
        (*call.block)->list_grows = call.retry && list_open ? 1 : 0;
        st = attempt(call, write_index, &retry_ok, &unshown);
        InstanceBlockHeader* block = *call.block;
        // A draw handler whose records found no room ran without a word and
        // draws again into the grown list: drawing is all it is for.
        if (st == ST_CANCELLED && block->list_overflowed) {
            st = ST_VK_PLOT_OVERFLOW;
            retry_ok = true;
            // The block is copied as it grows and the handler runs again,
            // neither of which a break stops: it is asked before.
            const HostCallbacks& cb = block->callbacks;
            if (cb.cancel_test != nullptr && cb.cancel_test(cb.cancel_context)) {
                // Told as a halt in the handler is; the engine has no error
                // of its own to show here.
                st = ST_HALTED;
                EngineContext* ctx = block_engine(block);
                io_write(ctx, 2, "Execution halted", -1);
                io_write_newline(ctx, 2);
                if (call.name != nullptr) name_the_handler(ctx, call.name);
            }
        }
        block->list_grows = block->list_overflowed = 0;
        if (st != 0 && retry_ok && call.retry && status_asks_block_growth(st) &&
            grow_instance_block(call.block, st)) {
            // The open list takes the new room: reopened without the records
            // of the failed run, it grows in place or moves.
            if (st != ST_VK_PLOT_OVERFLOW || !list_open) continue;
            if ((st = reopen_list(call, write_index)) == 0) continue;
        }
        if (unshown) {
            EngineContext* ctx = block_engine(*call.block);
            err_display(ctx, st, true);
            if (call.name != nullptr) name_the_handler(ctx, call.name);
        }
        break;
    }
    InstanceBlockHeader* block = *call.block;
    block->environment = {block, -1, 0, 0};
    block->current_subplot = -1;
    block->event.event_kind = 0;
    if (draw) block->event.event_subplot = event_subplot;
    if (!call.nested) {
        block->handler_running = 0;
        end_progress(block);
    }
    return st;
}

int call_record_handlers(InstanceBlockHeader** block, int32_t id, int32_t kind, const char* name,
                         RecordFilter accept, bool* called) {
    if (called != nullptr) *called = false;
    int32_t header;
    if (find_instance_header(*block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    // Positions are words of region 2, which moves as a whole.
    for (int32_t p = -1; find_record(*block, id, &p, kind) == 0;) {
        if (accept != nullptr && !accept(*block, header, p)) continue;
        if (called != nullptr) *called = true;
        HandlerCall call;
        call.block = block;
        call.instance = id;
        call.handler_position = p - header + 2;
        call.kind = kind;
        call.name = name;
        if (int st = call_handler(call)) return st;
        if (find_instance_header(*block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    }
    return 0;
}

bool mark_needed_variables(InstanceBlockHeader* block, int32_t instance, int32_t position,
                           bool previous_level) {
    const int32_t level = previous_level ? 1 : 0;
    uint8_t* store = store_of(block);
    clear_marks(block, instance, level);
    int32_t header;
    if (find_instance_header(block, instance, &header) != 0) return false;
    bool marked = false;
    if (position >= 0) {
        HandlerWords h;
        if (!handler_words(block, header, position, &h)) return false;
        for (int32_t k = 0; k < h.n_in; ++k)
            marked = mark_missing(store, instance, level, h.inputs[k]) || marked;
    } else {
        int32_t code;
        for (int32_t k = 0; var_store_var_at(k, instance, store, false, &code) == 0; ++k)
            marked = mark_missing(store, instance, level, code) || marked;
    }
    if (!marked) return false;
    // What a needed make output needs is needed too; every new mark scans
    // the make records again from the first.
    for (bool added = true; added;) {
        added = false;
        HandlerWords h;
        for (int32_t p = -1; !added && next_make(block, instance, header, &p, &h);) {
            bool needed = false;
            for (int32_t k = 0; k < h.n_out; ++k)
                needed = needed || var_store_is_invalidated(store, instance, level, h.outputs[k]);
            if (!needed) continue;
            for (int32_t k = 0; k < h.n_in; ++k)
                added = mark_missing(store, instance, level, h.inputs[k]) || added;
        }
    }
    return true;
}

int32_t next_ready_make(InstanceBlockHeader* block, int32_t instance, int32_t position,
                        bool previous_level) {
    int32_t header;
    if (find_instance_header(block, instance, &header) != 0) return -1;
    const int32_t level = previous_level ? 1 : 0;
    int32_t p = -1;
    bool ready = false;
    if (mark_needed_variables(block, instance, position, previous_level)) {
        HandlerWords h;
        while (!ready && next_make(block, instance, header, &p, &h))
            ready = make_ready(store_of(block), instance, level, h);
    }
    // The marks are the pass's own: inputs without a producer stay
    // undefined, unmarked.
    clear_marks(block, instance, level);
    return ready ? p - header + 2 : -1;
}

int run_make_handlers(InstanceBlockHeader** block, int32_t instance, int32_t position,
                      bool previous_level, bool retry) {
    if (find_instance_header(*block, instance, nullptr) != 0) return ST_VK_NO_INSTANCE;
    for (int32_t p; (p = next_ready_make(*block, instance, position, previous_level)) >= 0;) {
        HandlerCall make;
        make.block = block;
        make.instance = instance;
        make.handler_position = p;
        make.previous_level = previous_level;
        make.retry = retry;
        make.nested = true;
        make.kind = kMakeKind;
        make.descriptor = -1;
        make.name = "make";
        if (int st = call_handler(make)) return st;
    }
    return 0;
}

int invalidate_make_outputs(InstanceBlockHeader* block, int32_t instance, int32_t position) {
    int32_t header;
    if (find_instance_header(block, instance, &header) != 0) return ST_VK_NO_INSTANCE;
    HandlerWords handler;
    if (!handler_words(block, header, position, &handler)) return ST_VK_NO_INSTANCE;
    return invalidate_make_dependants(block, instance, handler.outputs, handler.n_out);
}

int invalidate_make_dependants(InstanceBlockHeader* block, int32_t instance, const int32_t* codes,
                               int32_t n) {
    int32_t header;
    if (find_instance_header(block, instance, &header) != 0) return ST_VK_NO_INSTANCE;
    if (n == 0) return 0;
    uint8_t* store = store_of(block);
    const auto invalidate = [&](const HandlerWords& h, bool keep_written) {
        bool marked = false;
        for (int32_t k = 0; k < h.n_out; ++k) {
            const int32_t code = h.outputs[k];
            if (keep_written && contains(codes, n, code)) continue;
            if (var_store_is_invalidated(store, instance, 0, code)) continue;
            marked = var_store_invalidate(store, instance, 0, code) == 0 || marked;
        }
        return marked;
    };
    bool marked = false;
    HandlerWords h;
    for (int32_t p = -1; next_make(block, instance, header, &p, &h);) {
        bool uses = false;
        for (int32_t k = 0; k < h.n_in; ++k)
            uses = uses || contains(codes, n, h.inputs[k]);
        if (uses) marked = invalidate(h, true) || marked;
    }
    while (marked) {
        marked = false;
        for (int32_t p = -1; next_make(block, instance, header, &p, &h);) {
            bool uses = false;
            for (int32_t k = 0; k < h.n_in; ++k)
                uses = uses || var_store_is_invalidated(store, instance, 0, h.inputs[k]);
            if (uses) marked = invalidate(h, false) || marked;
        }
    }
    return var_store_clear_invalid(instance, store, 0);
}

int store_handler_output(InstanceBlockHeader* block, int32_t instance, int32_t level, int32_t code,
                         int position) {
    if (int st = store_top_at(block, instance, level, code, position)) return st;
    set_flags(block, instance, VARS_CHANGED);
    return 0;
}

int push_subplot_param(InstanceBlockHeader* block, int32_t subplot, int32_t instance,
                       bool previous_level) {
    EngineContext* ctx = block_engine(block);
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    if (subplot < 0 ||
        var_store_get(instance, store_of(block), previous_level ? 1 : 0, kParamList, &cells,
                      &data) != 0 ||
        data == nullptr)
        return push_empty(ctx);
    if (int st = push_value_record(ctx, data)) return st;
    int64_t count = 0;
    uint64_t* first = nullptr;
    if (arg_get_list(ctx, 0, &count, &first) != 0 || subplot >= count) {
        pop_top(ctx);
        return push_empty(ctx);
    }
    if (int st = arg_push_element(ctx, 0, subplot + 1)) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

int store_subplot_param(InstanceBlockHeader* block, int32_t subplot, int32_t instance) {
    return store_param(&block, nullptr, subplot, instance);
}

namespace {

int store_param(InstanceBlockHeader** block_ref, bool* grow, int32_t subplot, int32_t instance) {
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    if (subplot < 0) return pop_top(ctx), 0;
    const int32_t mark = stack_mark(ctx) - 3;
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    int n = 0;
    int st = var_store_get(instance, store_of(block), 0, kParamList, &cells, &data);
    if (st == 0 && data != nullptr) {
        st = push_value_record(ctx, data);
        if (st == 0 && top_expand_list(ctx, &n) != 0) {
            pop_top(ctx);
            n = 0;
        }
    }
    // The value goes into element subplot + 1: in place of the element
    // there, or after empty ones up to it.
    int m = n;
    if (st == 0 && subplot < n) {
        roll_to_top(ctx, n - 1 - subplot);
        pop_top(ctx);
        roll_to_top(ctx, n - 1);
        roll_back_to(ctx, n - 1 - subplot);
    } else if (st == 0) {
        roll_to_top(ctx, n);
        for (int k = n; st == 0 && k < subplot; ++k)
            st = push_empty(ctx);
        if (st == 0) roll_to_top(ctx, subplot - n);
        m = subplot + 1;
    }
    if (st == 0) st = push_list_or_struct(ctx, m, false, nullptr, 0);
    if (st == 0) st = store_top_growing(block_ref, instance, 0, kParamList, grow);
    stack_drop_to(block_engine(*block_ref), mark);
    return st;
}

} // namespace

int run_figure_script(InstanceBlockHeader** block_ref, int32_t instance) {
    for (;;) {
        InstanceBlockHeader* block = *block_ref;
        InstanceRecord* r = find_instance_record(block, instance);
        if (r == nullptr) return ST_VK_NO_INSTANCE;
        if (r->script_running) return ST_VK_NOT_NOW;
        int32_t p;
        if (find_instance_header(block, instance, &p) != 0) return ST_VK_UNDEFINED_ELEMENT;
        const int32_t* w = record_words(block);
        const int32_t script = p + w[p + 1];
        if (script + 3 > block->record_fill || w[script] != 52 || w[script + 1] < 3)
            return ST_VK_UNDEFINED_ELEMENT;
        const int32_t length = w[script + 2];
        if (length < 0 || int64_t(length) > 4 * int64_t(w[script + 1] - 3))
            return ST_VK_UNDEFINED_ELEMENT;
        r->script_running = 1;
        EngineContext* ctx = block_engine(block);
        leave_frames(ctx, 0);
        block->environment = {block, instance, 1, 0};
        block->current_subplot = r->grid_rows * r->grid_columns - 1;
        int st = run_command_line(ctx, reinterpret_cast<const char*>(w + script + 3), length);
        if (st == ST_SUSPENDED) {
            r->flags = 0;
            st = run_in_slices(block_ref, true, false, instance);
        }
        block = *block_ref;
        r = find_instance_record(block, instance);
        if (status_asks_block_growth(st) && grow_instance_block(block_ref, st)) {
            r = find_instance_record(*block_ref, instance);
            if (r) r->script_running = 0;
            // The script runs again from an empty list that takes the room.
            if ((*block_ref)->list_instance == instance)
                open_display_list(*block_ref, instance, true);
            continue;
        }
        block->environment = {block, instance, 0, 0};
        block->current_subplot = -1;
        if (st != 0 && st != ST_DEBUGGING) leave_frames(block_engine(block), 0);
        if (r) r->script_running = 0;
        return st;
    }
}
