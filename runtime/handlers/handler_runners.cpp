// The init, terminate, draw and watch runners and the language init.
#include "runtime/handlers/handler_runners.h"

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/figure_render.h"
#include "runtime/figure/instance_view.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/handlers/data_blocks.h"
#include "runtime/handlers/handler_call.h"

namespace {

bool has_record(InstanceBlockHeader* block, int32_t id, int32_t kind, int32_t* position) {
    *position = -1;
    return find_record(block, id, position, kind) == 0;
}

void set_flags(InstanceBlockHeader* block, int32_t id, uint32_t on, uint32_t off) {
    if (uint32_t* f = instance_flags(block, id)) *f = (*f & ~off) | on;
}

// Draws the grid into a fresh list: for each subplot its start record, its
// limits reset and its draw handler (a full redraw marks it drawn). The
// first failing handler ends the walk; what was written stays. A list
// without room for a start record grows the block and the walk starts
// again from an empty list, up to the block's maximum (10001 there). The
// list is laid out as the next paint will lay it out, so that a press
// before that paint finds the controls where the window shows them.
int draw_subplots(InstanceBlockHeader** block, int32_t id, bool full) {
    for (;;) {
        open_display_list(*block, id, true);
        int st = 0;
        bool full_list = false;
        InstanceRecord* r = find_instance_record(*block, id);
        for (int32_t k = 0; r != nullptr && k < subplot_grid_count(r); ++k) {
            InstanceBlockHeader* b = *block;
            b->current_subplot = k;
            const ListView list{graphics_heap_slots(block_region(b, 1), b->list_base),
                                b->list_capacity, &b->write_index};
            if (!list_has_room(list, kSubplotMarkerSize)) {
                full_list = true;
                st = ST_VK_PLOT_OVERFLOW;
                break;
            }
            append_subplot_marker(&b->write_index, list.data, k);
            scale_reset_limits(&r->subplots[k], true);
            const int32_t position = r->subplots[k].handler_pos[kDrawHandler];
            if (position >= 0) {
                HandlerCall call;
                call.block = block;
                call.instance = id;
                call.handler_position = position;
                call.call_subplot = k;
                call.kind = kDrawKind;
                call.save_subplot = full;
                call.name = "draw";
                st = call_handler(call);
                r = find_instance_record(*block, id);
                if (r == nullptr) st = ST_VK_NO_INSTANCE;
                // A handler that opened another figure's list ends the walk.
                if (st == 0 && (*block)->list_instance != id) st = ST_BAD_CONTEXT;
                if (st != 0) break;
            }
            if (full) r->subplots[k].drawn = 1;
        }
        if (full_list && grow_instance_block(block, st)) continue;
        close_display_list(*block);
        (*block)->current_subplot = -1;
        lay_out_figure(block, id);
        return st;
    }
}

} // namespace

int run_init_handlers(InstanceBlockHeader** block, int32_t id) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    r->flags &= ~uint32_t(RESET);
    if (r->init_failed) return ST_VK_INIT_FAILED;
    if (is_script_figure(*block, id)) {
        r->param_level = 0;
        r->first_run = 1;
        reset_instance_view(*block, id, false);
        const int st = run_draw_handlers(block, id);
        if (st != 0)
            if (InstanceRecord* again = find_instance_record(*block, id)) again->init_failed = 1;
        return st;
    }
    r->param_level = 1;
    int32_t header;
    if (int st = find_instance_header(*block, id, &header)) {
        r->init_failed = 1;
        return st;
    }
    r->idle_parameter = -1.0;
    r->idle_next = -1.0;
    r->idle_state = 1;
    if (r->initialised) run_terminate_handlers(block, id);
    r = find_instance_record(*block, id);
    r->selection = 0;
    int st = var_store_reset(id, block_region(*block, 4));
    reset_instance_view(*block, id, false);
    int32_t p;
    if (st == 0 && has_record(*block, id, kFigureKind, &p))
        st = set_subplot_figure(*block, id, -1, -1, p - header, true);
    if (has_record(*block, id, kUserInterfaceKind, &p)) r->ui_options = record_words(*block)[p + 2];
    if (st == 0) st = call_record_handlers(block, id, kInitKind, "init");
    graphics_heap_free_list(block_region(*block, 1), id);
    int32_t data_at, data_length;
    if (st == 0 && find_data_text(*block, id, &data_at, &data_length) == 0)
        st = compile_input_handler(block, id, data_at, data_length);
    r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    r->idle_state = 0;
    r->idle_mode = 0;
    if (st != 0) {
        r->init_failed = 1;
        return st;
    }
    r->initialised = 1;
    if (has_record(*block, id, kIdleKind, &p)) r->idle_state = 2;
    st = run_draw_handlers(block, id);
    set_flags(*block, id, REPAINT, 0);
    return st;
}

int run_terminate_handlers(InstanceBlockHeader** block, int32_t id) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr || !r->initialised) return 0;
    if (find_instance_header(*block, id, nullptr) != 0) return ST_VK_NO_INSTANCE;
    r->initialised = 0;
    r->idle_state = 0;
    return call_record_handlers(block, id, kTerminateKind, "terminate");
}

int close_instance(InstanceBlockHeader** block, int32_t id) {
    if (find_instance_record(*block, id) == nullptr) return ST_VK_NO_INSTANCE;
    // The instance goes even when a terminate handler fails.
    const int st = run_terminate_handlers(block, id);
    remove_instance_records(*block, id);
    delete_instance_record(*block, id);
    return st;
}

void run_resize_handler(InstanceBlockHeader** block, int32_t id, double x0, double x1, double y0,
                        double y1) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return;
    rescale_free_layout(*block, id, x0, x1, y0, y1);
    r->figure_x0 = x0;
    r->figure_x1 = x1;
    r->figure_y0 = y0;
    r->figure_y1 = y1;
    layout_subplot_rects(r);
    if (r->initialised) call_record_handlers(block, id, kResizeKind, "resize");
}

int run_draw_handlers(InstanceBlockHeader** block, int32_t id) {
    const bool script = is_script_figure(*block, id);
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    if (r->flags & NEW) return 0;
    if (script && r->script_running) return ST_VK_NOT_NOW;
    r->edit_subplot = -1;
    int32_t p;
    if (!script && !has_record(*block, id, kFigureKind, &p)) {
        // Nothing to draw: the instance counts as initialised, but a failed
        // initialisation is still the caller's to report.
        int st = 0;
        if (!r->initialised) {
            st = run_init_handlers(block, id);
            if ((r = find_instance_record(*block, id)) != nullptr) r->initialised = 1;
        }
        return st;
    }
    graphics_heap_free_list(block_region(*block, 1), id);
    if (script) {
        open_display_list(*block, id, true);
        const int st = run_figure_script(block, id);
        close_display_list(*block);
        if (st == ST_VK_NOT_NOW) return st;
        lay_out_figure(block, id);
        if ((r = find_instance_record(*block, id)) != nullptr) {
            r->first_run = 0;
            r->no_event = 0;
        }
        set_flags(*block, id, DISPLAY_CHANGED, REDRAW);
        return st;
    }
    // The init runner draws the instance once it is initialised.
    if (!r->initialised) return run_init_handlers(block, id);
    const int st = draw_subplots(block, id, true);
    store_layout_variables(block, id);
    set_flags(*block, id, DISPLAY_CHANGED | VARS_CHANGED, REDRAW);
    return st;
}

int run_draw_handlers_quick(InstanceBlockHeader** block, int32_t id) {
    if (find_instance_record(*block, id) == nullptr) return ST_VK_NO_INSTANCE;
    return draw_subplots(block, id, false);
}

int run_watch_handlers(InstanceBlockHeader** block, int32_t id) {
    int32_t header;
    if (find_instance_header(*block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    for (int32_t p = -1; find_record(*block, id, &p, kWatchKind) == 0;) {
        const int32_t* w = record_words(*block);
        const int32_t n = w[p + 2];
        if (n < 0 || n > w[p + 1] - 3) continue;
        bool any = n == 0;
        for (int32_t k = 0; k < n && !any; ++k)
            any = var_store_is_defined(block_region(*block, 4), id, 0, w[p + 3 + k]);
        if (!any) continue;
        HandlerCall call;
        call.block = block;
        call.instance = id;
        call.handler_position = p - header + 3 + n;
        call.kind = kWatchKind;
        call.name = "watch";
        if (int st = call_handler(call)) return st;
        if (find_instance_header(*block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    }
    return 0;
}

namespace {

// Draws subplot k alone into a fresh list, in the rectangle it was given.
int draw_subplot_alone(InstanceBlockHeader** block, int32_t id, int32_t k) {
    for (;;) {
        open_display_list(*block, id, true);
        InstanceBlockHeader* b = *block;
        b->current_subplot = k;
        const ListView list{graphics_heap_slots(block_region(b, 1), b->list_base), b->list_capacity,
                            &b->write_index};
        if (!list_has_room(list, kSubplotMarkerSize)) {
            close_display_list(b);
            b->current_subplot = -1;
            if (grow_instance_block(block, ST_VK_PLOT_OVERFLOW)) continue;
            return ST_VK_EXHAUSTED;
        }
        append_subplot_marker(&b->write_index, list.data, k);
        InstanceRecord* r = find_instance_record(b, id);
        int st = 0;
        const int32_t position = r->subplots[k].handler_pos[kDrawHandler];
        if (position >= 0) {
            scale_reset_limits(&r->subplots[k], true);
            HandlerCall call;
            call.block = block;
            call.instance = id;
            call.handler_position = position;
            call.call_subplot = k;
            call.kind = kDrawKind;
            call.name = "draw";
            st = call_handler(call);
            if (st == 0 && (*block)->list_instance != id) st = ST_BAD_CONTEXT;
        }
        close_display_list(*block);
        (*block)->current_subplot = -1;
        return st;
    }
}

} // namespace

int render_figure_to_rect(InstanceBlockHeader** block, int32_t id, double x0, double x1, double y0,
                          double y1) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t k = single_selected_subplot(*block, id);
    if (k < 0 || r->subplots[k].handler_pos[kDrawHandler] < 0)
        return render_figure(block, id, false);
    scale_set_rect(&r->subplots[k], x0, x1, y0, y1);
    graphics_heap_free_list(block_region(*block, 1), id);
    int st = draw_subplot_alone(block, id, k);
    if (st == 0) st = render_figure_plain(block, id);
    // The window's layout and list come back; a copy that failed says so
    // rather than passing for an empty picture.
    if ((r = find_instance_record(*block, id)) != nullptr) layout_subplot_rects(r);
    run_draw_handlers(block, id);
    return st;
}

// The language init.

namespace {

// The record at p lies in a section of the instance's current language:
// the last language record before it opens one (16) or repeats one (17).
bool in_current_section(InstanceBlockHeader* block, int32_t header, int32_t p) {
    const InstanceRecord* r = find_instance_record(block, record_words(block)[header + 2]);
    const int32_t* w = record_words(block);
    bool inside = false;
    for (int32_t q = header + w[header + 1]; q < p; q += w[q + 1]) {
        if (w[q] == kLanguageKind) inside = r != nullptr && q - header == r->current_language;
        if (w[q] == kRepeatedLanguageKind) inside = r != nullptr && w[q + 2] == r->current_language;
        if (w[q] == kEndLanguageKind) inside = false;
    }
    return inside;
}

} // namespace

void run_language_init(InstanceBlockHeader** block, int32_t id) {
    // The search goes on past the section's end once it found a record in
    // it: only the init records inside the current language's sections run.
    // A failure ends the walk and is not reported.
    bool ran = false;
    call_record_handlers(block, id, kActiveInitKind, "init", in_current_section, &ran);
    if (ran) {
        if (uint32_t* flags = instance_flags(*block, id)) *flags &= ~uint32_t(LANGUAGE_CHANGED);
        run_draw_handlers(block, id);
    }
    if (uint32_t* flags = instance_flags(*block, id)) {
        *flags &= ~uint32_t(LANGUAGE_CHANGED);
        *flags |= TEXTS_CHANGED;
    }
}
