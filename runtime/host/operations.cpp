// What an application runtime does on the current instance: records and
// variables printed, handlers, menus, imports and exports, GUI commands,
// keys, idle ticks and flags.
#include <cstdio>

#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/instance_strings.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/figure_render.h"
#include "runtime/gui_commands.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/idle_runner.h"
#include "runtime/handlers/undo_steps.h"
#include "runtime/host/runtime_body.h"
#include "runtime/import_export.h"
#include "runtime/languages.h"
#include "runtime/list_print.h"
#include "runtime/menu_print.h"
#include "runtime/menus.h"
#include "runtime/runners.h"
#include "runtime/vk/vk_record_print.h"

namespace {

// The host clock callback ignores its other arguments and returns the double found at the address
// in arg. set_clock stores there the address of clock_seconds.
double fixed_clock(void*, int, int, uintptr_t arg) {
    return *reinterpret_cast<const double*>(arg);
}

// The name with its length, so that the layout names "layout/RxC" match.
int32_t gui_code(const std::string& name) {
    return gui_command_code(int(name.size()), name.c_str());
}

} // namespace

int AppRuntime::records() {
    std::string out;
    if (int st = print_instance_records(body_->block, body_->instance, &out)) return st;
    // Without a host, the printed records are dropped, and 0 is still returned.
    if (body_->host != nullptr) body_->host->print(out.data(), out.size());
    return 0;
}

int AppRuntime::list() {
    InstanceBlockHeader* block = body_->block;
    const int32_t id = body_->instance >= 0 ? body_->instance : block->current_figure;
    std::string out;
    if (int st = print_display_list(block, id, &out)) return st;
    if (body_->host != nullptr) body_->host->print(out.data(), out.size());
    return 0;
}

int AppRuntime::language(const std::string& name) {
    Body& b = *body_;
    const int st = select_language_by_name(int32_t(name.size()), b.block, b.instance, name.data());
    const uint32_t* flags = instance_flags(b.block, b.instance);
    // Language init runs only when the selection succeeded and the instance's flags show
    // LANGUAGE_CHANGED.
    if (st == 0 && flags != nullptr && (*flags & LANGUAGE_CHANGED) != 0) {
        run_language_init(&b.block, b.instance);
        b.follow_engine();
    }
    return st;
}

int AppRuntime::init() {
    return run_init_handlers(&body_->block, body_->instance);
}

int AppRuntime::undo() {
    return undo_step(&body_->block, body_->instance);
}

int AppRuntime::redo() {
    return redo_step(&body_->block, body_->instance);
}

int AppRuntime::run_handler(const std::string& keyword, int n) {
    // A handler number below 1 is rejected before any lookup.
    if (n < 1) return ST_VK_UNDEFINED_ELEMENT;
    return run_record_handler(&body_->block, body_->instance, keyword, n);
}

int AppRuntime::set_variable(const std::string& name, const std::string& expression) {
    // The held flag is cleared first, so store_held_value sees only what evaluating this
    // expression set, never a value left by an earlier call.
    body_->held.held = false;
    if (int st = eval("ozmapp_hold((" + expression + "));")) return st;
    return store_held_value(&body_->block, body_->instance, name, body_->held);
}

int AppRuntime::print_variables(const std::vector<std::string>& names) {
    return print_instance_variables(body_->block, body_->instance, names);
}

int AppRuntime::menus() {
    std::string out;
    const int st = print_instance_menus(&body_->block, body_->instance, &out);
    // Whatever was written is printed even when the status is nonzero.
    if (body_->host != nullptr) body_->host->print(out.data(), out.size());
    return st;
}

int32_t AppRuntime::find_entry(EntryList list, const std::string* title) {
    const int32_t lists[] = {kMenuList, kTitledImportList, kExportList};
    const char* text;
    int32_t n;
    // A null title returns the first titled entry. Otherwise the whole title must equal the text's
    // n bytes: "Save" matches a text "Save" with n = 4 but not "Save as" with n = 7.
    for (int32_t p = -1; enumerate_menu(body_->block, body_->instance, lists[int(list)], &p, &text,
                                        &n, nullptr, nullptr) == 0;)
        if (text != nullptr &&
            (title == nullptr || title->compare(0, std::string::npos, text, size_t(n)) == 0))
            return p;
    return -1;
}

int AppRuntime::run_menu(int32_t entry) {
    // The -1 that find_entry returns when nothing matches is rejected here, and likewise in
    // import_text and export_text.
    if (entry < 0) return ST_VK_UNDEFINED_ELEMENT;
    return run_menu_handler(&body_->block, body_->instance, entry);
}

int AppRuntime::import_text(int32_t entry, const std::string& text) {
    if (entry < 0) return ST_VK_UNDEFINED_ELEMENT;
    return run_import_handler(text.data(), &body_->block, body_->instance, entry,
                              int32_t(text.size()));
}

int AppRuntime::export_text(int32_t entry, std::string* text) {
    if (entry < 0) return ST_VK_UNDEFINED_ELEMENT;
    const char* bytes;
    int32_t n;
    if (int st = run_export_handler(&body_->block, body_->instance, entry, &bytes, &n)) return st;
    text->assign(bytes, size_t(n));
    return 0;
}

int AppRuntime::instance_text(int letter, std::string* text) {
    Body& b = *body_;
    // Without a block, the reason it could not be set up.
    if (b.block == nullptr) return b.status != 0 ? b.status : ST_VK_NO_INSTANCE;
    const char* bytes = nullptr;
    int32_t length = 0;
    // The text lies above the stack's top: copied before anything pushes.
    const int st = instance_string_by_code(b.block, b.instance, letter, &bytes, &length);
    b.follow_engine();
    if (st != 0) return st;
    text->assign(bytes, size_t(length));
    return 0;
}

int AppRuntime::gui_command(const std::string& name) {
    return run_gui_command(gui_code(name), body_->block, body_->instance);
}

bool AppRuntime::gui_enabled(const std::string& name) {
    return gui_command_enabled(gui_code(name), body_->block, body_->instance);
}

bool AppRuntime::gui_checked(const std::string& name, bool* mixed) {
    uint8_t m = 0;
    const bool on = gui_command_checked(&m, body_->block, gui_code(name), body_->instance);
    // The mixed state is reported only when the caller asks for it.
    if (mixed != nullptr) *mixed = m != 0;
    return on;
}

int AppRuntime::key(uint16_t code, bool* taken) {
    const int st = run_keydown_handler(&body_->block, body_->instance, code);
    *taken = st != ST_VK_UNDEFINED_ELEMENT;
    if (!*taken) return 0;
    if (st != 0) return st;
    return process_flags();
}

int AppRuntime::idle() {
    // Ticks whose handler is not due run no code that would see a break.
    if (HostKit::break_requested(0)) return ST_HALTED;
    const int st = run_idle_handler(&body_->block, body_->instance, true);
    // A handler that is not due counts as success, and flags are not processed for it.
    if (st == ST_VK_NOT_NOW) return 0;
    if (st != 0) return st;
    return process_flags();
}

int AppRuntime::process_flags() {
    return process_instance_flags(&body_->block);
}

int AppRuntime::timer(int ticks, std::string* repainted) {
    Body& b = *body_;
    for (int k = 0; k < ticks; ++k) {
        // Only a fixed clock is advanced, by 0.02 seconds per tick: 5 ticks move it 0.1 seconds.
        if (b.block->callbacks.host_clock == fixed_clock) b.clock_seconds += 0.02;
        // A handler waiting in a dialog lets the timer through: the idle
        // handler waits for it.
        if (b.block->handler_running == 0) {
            if (HostKit::break_requested(0)) return ST_HALTED;
            const int st = run_idle_handler(&b.block, b.instance, true);
            // ST_VK_NOT_NOW does not stop the ticks. Any other failing status returns before flags
            // are processed.
            if (st != 0 && st != ST_VK_NOT_NOW) return st;
        }
        if (int st = process_flags()) return st;
        // Each changed instance is repainted, and a line such as "repaint 3" is added to the
        // transcript for it.
        for (int32_t id = next_changed_instance(b.block, -1); id >= 0;
             id = next_changed_instance(b.block, id)) {
            // Painted at the client size, as a window of that size paints.
            if (int st = follow_client_size(id)) return st;
            // With the block's metrics, as draw - lays out, whatever
            // painted last.
            ::mark_subplots_pending(b.block, id);
            render_figure(&b.block, id, true);
            *repainted += "repaint " + std::to_string(id) + "\n";
        }
    }
    b.follow_engine();
    return 0;
}

int AppRuntime::close() {
    Body& b = *body_;
    const int st = close_instance(&b.block, b.instance);
    // With no instance to close, the status is returned before the engine is followed.
    if (st == ST_VK_NO_INSTANCE) return st;
    b.follow_engine();
    // The runner then takes the id of the last remaining record, or -1 when no instance is left.
    b.instance = b.block->instance_count > 0
                     ? instance_record_at(b.block, b.block->instance_count - 1)->id
                     : -1;
    return st;
}

void AppRuntime::set_clock(double seconds) {
    body_->clock_seconds = seconds;
    // From here on, the block's clock reads clock_seconds through fixed_clock, and timer advances
    // it on each tick.
    body_->block->callbacks.host_clock = fixed_clock;
    body_->block->callbacks.clock_context = reinterpret_cast<uintptr_t>(&body_->clock_seconds);
}
