// Instance and application builtins: the calling instance, the list of
// instances and their titles, GUI commands, the selection, the
// application's path, progress, idle processing, the language, and the
// figure table's current figure, redraw and title.
#include "runtime/instance_builtins.h"

#include <string>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/instance_strings.h"
#include "runtime/gui_commands.h"
#include "runtime/languages.h"

namespace {

// The selector of most of these builtins points at a BuiltinEnvironment, or is null outside a
// runtime.
const BuiltinEnvironment* host_of(uintptr_t selector) {
    return reinterpret_cast<const BuiltinEnvironment*>(selector);
}

InstanceBlockHeader* block_of(uintptr_t selector) {
    const BuiltinEnvironment* host = host_of(selector);
    return host != nullptr ? host->block : nullptr;
}

// The record of the calling instance, null when there is none.
InstanceRecord* calling_record(uintptr_t selector) {
    const BuiltinEnvironment* host = host_of(selector);
    if (host == nullptr || host->block == nullptr) return nullptr;
    // The calling instance is the environment's instance_id; the result is null when no record has
    // that id.
    return find_instance_record(host->block, host->instance_id);
}

// The record of instance id when its window is open.
InstanceRecord* open_window_record(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = block != nullptr ? find_instance_record(block, id) : nullptr;
    // A record whose window is closed counts as none, so the figure builtins address only open
    // figures.
    return r != nullptr && r->window_open ? r : nullptr;
}

// Drops the arguments of a call that gives nothing back: a displayed
// statement takes the no-value result.
int leave_no_value(EngineContext* ctx, int nargin, int nargout) {
    // A negative nargout marks a displayed statement: a null value is pushed as its one result
    // before the nargin arguments are dropped.
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 0, nargin);
}

int32_t grid_size(const InstanceRecord* r) {
    // The product is taken in 64 bits and clamped to 0..kSubplotCount, so a 3 by 4 grid gives 12,
    // and a negative or huge product cannot reach past the selection bits.
    const int64_t n = int64_t(r->grid_rows) * r->grid_columns;
    return n < 0 ? 0 : n > kSubplotCount ? kSubplotCount : int32_t(n);
}

int push_selection(EngineContext* ctx, const InstanceRecord* r) {
    const int32_t n = grid_size(r);
    int32_t count = 0;
    // The first pass counts set bits to size the row, and the second writes one-based indexes, so
    // selection 0b101 in a 2 by 2 grid gives [1 3].
    for (int32_t k = 0; k < n; ++k)
        count += (r->selection >> k) & 1;
    double* row;
    if (int st = push_matrix(ctx, 1, count, &row, nullptr)) return st;
    for (int32_t k = 0, j = 0; k < n; ++k)
        if ((r->selection >> k) & 1) row[j++] = k + 1;
    return 0;
}

// The selection of the indexes at position 0, converted to int32 in place.
int read_selection(EngineContext* ctx, const InstanceRecord* r, int32_t* bits) {
    if (value_is_object(ctx, 0)) return ST_WRONG_ARG_TYPE;
    // The indexes are converted in place to a 32-bit integer class before they are read; engine
    // errors go back as overload statuses.
    if (int st = convert_to_int_class(ctx, 0, 4, false, true)) return as_overload(st);
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    int elem_size;
    uint8_t is_unsigned;
    void* data;
    if (int st = arg_get_int_array(ctx, 0, &ndims, dims, &count, &elem_size, &is_unsigned, &data))
        return as_overload(st);
    const auto* index = static_cast<const int32_t*>(data);
    const int32_t n = grid_size(r);
    *bits = 0;
    for (int64_t k = 0; k < count; ++k) {
        // Each index must lie in 1..grid size; repeated indexes set the same bit, and an empty
        // array clears the selection.
        if (index[k] < 1 || index[k] > n) return ST_OUT_OF_RANGE;
        *bits |= int32_t(1) << (index[k] - 1);
    }
    return 0;
}

constexpr int32_t kSandboxCommand = 41;
constexpr int32_t kMaxCommandName = 64;

// The mode of vkguicmd from the text at a position: 'e' or 'c', else 0.
char command_mode(EngineContext* ctx, int position) {
    uint16_t* units;
    int32_t n = 0;
    if (!value_is_char(ctx, position) || arg_get_string16(ctx, position, &units, &n) != 0 || n < 1)
        return 0;
    // Setting bit 0x20 folds an upper-case ASCII letter to lower case, so 'E' and 'e' both give
    // 'e'; only the first unit is looked at.
    const uint16_t c = units[0] | 0x20;
    return c == 'e' || c == 'c' ? char(c) : 0;
}

// The sandbox command only turns sandboxing on, whatever the menus do.
void run_sandbox_command(char mode, InstanceBlockHeader* block, int32_t id, bool* result) {
    // Mode 'c' answers whether sandboxing is on and 'e' whether it can still be turned on; any
    // other mode turns it on once for an instance with a header, marks its variables changed, and
    // answers whether it was off.
    const uint8_t sandboxed = instance_sandbox(block, id);
    if (mode == 'c') {
        *result = sandboxed != 0;
    } else if (mode == 'e') {
        *result = sandboxed == 0;
    } else {
        if (sandboxed == 0 && instance_has_header(block, id)) {
            if (uint32_t* flags = instance_flags(block, id)) *flags |= VARS_CHANGED;
            set_instance_sandbox(block, id, 1);
        }
        *result = sandboxed == 0;
    }
}

} // namespace

int builtin_vkcurrentinstance(EngineContext* ctx, int, int, uintptr_t selector) {
    const BuiltinEnvironment* host = host_of(selector);
    // Outside a runtime the current instance is -1.
    return push_real(ctx, host != nullptr ? host->instance_id : -1);
}

int builtin_vkinstances(EngineContext* ctx, int, int, uintptr_t selector) {
    InstanceBlockHeader* block = block_of(selector);
    // The row holds instance ids in record order; without a block it is an empty 1 by 0 row.
    const int32_t n = block != nullptr ? block->instance_count : 0;
    double* row;
    if (int st = push_matrix(ctx, 1, n, &row, nullptr)) return st;
    for (int32_t k = 0; k < n; ++k)
        row[k] = instance_record_at(block, k)->id;
    return 0;
}

int report_instance_error(EngineContext* ctx, int code) {
    // Only an unknown instance gets its own message; any other failure reads as a title that
    // cannot be got.
    if (code == ST_VK_NO_INSTANCE)
        return err_raise_id(ctx, "vk:badInstanceId", -1, "Bad VK instance ID", -1);
    return err_raise_id(ctx, "vk:title", -1, "Cannot get title of VK instance", -1);
}

int builtin_vkinstancetitle(EngineContext* ctx, int, int, uintptr_t selector) {
    InstanceBlockHeader* block = block_of(selector);
    if (block == nullptr) return ST_BAD_CONTEXT;
    int32_t id;
    if (int st = arg_get_int_scalar(ctx, 0, false, &id)) return as_overload(st);
    const char* text;
    int32_t length;
    // This lookup only checks that the title can be found and supplies the error; its text is not
    // used.
    if (int st = instance_string_by_code(block, id, 't', &text, &length))
        return report_instance_error(ctx, st);
    // The title is pushed again as it is stored: the 8-bit text would lose
    // characters the host's encoding cannot hold.
    if (int st = push_instance_string('t', block, id)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_vkguicmd(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const BuiltinEnvironment* host = host_of(selector);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    // An object in any position is refused before the arguments are parsed.
    for (int p = 0; p < nargin; ++p)
        if (value_is_object(ctx, p)) return ST_WRONG_ARG_TYPE;
    int32_t id = host->instance_id;
    int name_at = nargin - 1;
    // A last argument that is not text is the instance id, and the name moves one place left:
    // vkguicmd('c', name, 3) reads id 3, the name at 1 and mode 'c' from argument 0.
    if (nargin >= 2 && !value_is_char(ctx, nargin - 1)) {
        if (int st = arg_get_int_scalar(ctx, nargin - 1, false, &id)) return as_overload(st);
        --name_at;
    }
    char mode = 'x';
    // A mode exists only when something precedes the name, and a first argument that is neither
    // 'e' nor 'c' is an unknown option; without one the mode stays 'x', which runs the command.
    if (name_at > 0 && (mode = command_mode(ctx, 0)) == 0) return ST_UNKNOWN_OPTION;
    if (!value_is_char(ctx, name_at)) return ST_WRONG_ARG_TYPE;
    char name[kMaxCommandName];
    int32_t n = 0;
    // A name that does not fit in kMaxCommandName bytes, or one with code 0, is an unknown option.
    if (arg_get_string8_copy(ctx, name_at, name, kMaxCommandName, &n) != 0)
        return ST_UNKNOWN_OPTION;
    const int32_t code = gui_command_code(n, name);
    if (code == 0) return ST_UNKNOWN_OPTION;

    bool first = false;
    bool second = false;
    if (code == kSandboxCommand) {
        run_sandbox_command(mode, block, id, &first);
    } else if (mode == 'c') {
        uint8_t mixed = 0;
        first = gui_command_checked(&mixed, block, code, id);
        second = mixed != 0;
    } else {
        if (mode == 'x')
            if (int st = run_gui_command(code, block, id)) return st;
        first = gui_command_enabled(code, block, id);
    }
    // Nothing is pushed when no output is asked for, or when a displayed statement ran a command.
    if (nargout == 0 || (nargout < 0 && mode == 'x')) return leave_no_value(ctx, nargin, nargout);
    // The first output goes on top.
    const int results = nargout > 1 ? 2 : 1;
    if (results == 2)
        if (int st = push_bool(ctx, second)) return st;
    if (int st = push_bool(ctx, first)) return st;
    return stack_drop_below(ctx, results, nargin);
}

int builtin_vkselect(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceRecord* r = calling_record(selector);
    if (r == nullptr) return ST_BAD_CONTEXT;
    // With arguments, the selection is replaced and the display is marked changed and for repaint
    // before any output is made.
    if (nargin > 0) {
        int32_t bits = 0;
        if (int st = read_selection(ctx, r, &bits)) return st;
        r->selection = bits;
        r->flags |= DISPLAY_CHANGED | REPAINT;
    }
    // The selection is returned when asked for, or when a bare call is displayed; setting it in a
    // displayed statement shows nothing.
    if (nargout > 0 || (nargout < 0 && nargin == 0)) {
        if (int st = push_selection(ctx, r)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return leave_no_value(ctx, nargin, nargout);
}

int builtin_vkfilepath(EngineContext* ctx, int, int, uintptr_t selector) {
    // Here the selector points at the application's path string rather than at an environment;
    // without one the path is empty.
    const auto* path = reinterpret_cast<const std::string*>(selector);
    if (path == nullptr) return push_string_utf8(ctx, 0, "");
    return push_string_utf8(ctx, int32_t(path->size()), path->data());
}

int builtin_progress(EngineContext* ctx, int, int, uintptr_t selector) {
    double x;
    // Text is refused with ST_WRONG_TYPE before the number is read.
    if (value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    if (arg_get_real_scalar(ctx, 0, &x) != 0) return ST_WRONG_ARG_TYPE;
    InstanceRecord* r = calling_record(selector);
    if (r == nullptr) return ST_BAD_CONTEXT;
    // Fractions are clamped: -0.3 is stored as -1 and 1.7 as 1, while values within 0..1 stay as
    // given.
    r->progress_fraction = x < 0 ? -1.0 : x > 1 ? 1.0 : x;
    return stack_drop_below(ctx, 0, 1);
}

int builtin_idlestate(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceRecord* r = calling_record(selector);
    if (r == nullptr) return ST_BAD_CONTEXT;
    if (nargin > 0) {
        bool on = false;
        if (int st = arg_get_bool(ctx, 0, &on)) return as_overload(st);
        r->idle_enabled = on ? 1 : 0;
        // Setting the state in a statement without outputs leaves no value; asking for an output
        // returns the new state.
        if (nargout < 1) return leave_no_value(ctx, 1, nargout);
    } else if (nargout == 0) {
        // A bare call with no outputs has no arguments to drop and leaves the stack as it is.
        return 0;
    }
    if (int st = push_bool(ctx, r->idle_enabled != 0)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_vkcurrentlanguage(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceRecord* r = calling_record(selector);
    if (r == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = block_of(selector);
    if (nargin > 0) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
        uint8_t* name;
        int32_t n;
        if (int st = arg_get_string_encoded(ctx, 0, false, &name, &n)) return as_overload(st);
        // A failure of the lookup by name is returned with its own status.
        if (int st = select_language_by_name(n, block, r->id, reinterpret_cast<const char*>(name)))
            return st;
        if (nargout < 1) return leave_no_value(ctx, 1, nargout);
    } else if (nargout == 0) {
        return 0;
    }
    const char *name, *rest;
    int32_t name_length, rest_length;
    // The current language gives its name and the rest of its entry; the rest is pushed first so
    // that the name becomes the first output.
    if (int st = current_language_name(block, r->id, &name, &name_length, &rest, &rest_length))
        return st;
    // The first output goes on top.
    const int pushed = nargout > 1 ? 2 : 1;
    if (pushed == 2)
        if (int st = push_string_utf8(ctx, rest_length, rest)) return st;
    if (int st = push_string_utf8(ctx, name_length, name)) return st;
    return stack_drop_below(ctx, pushed, nargin);
}

int builtin_currentfigure(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = block_of(selector);
    if (block == nullptr) return ST_BAD_CONTEXT;
    if (nargin > 0) {
        int32_t id;
        if (int st = arg_get_int_scalar(ctx, 0, false, &id)) return as_overload(st);
        // Only an instance whose window is open can become the current figure.
        if (open_window_record(block, id) == nullptr) return ST_VK_INVALID_FIGURE;
        block->current_figure = id;
        if (nargout < 1) return leave_no_value(ctx, 1, nargout);
    } else if (nargout == 0) {
        return 0;
    }
    if (int st = push_real(ctx, block->current_figure)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_drawnow(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    InstanceBlockHeader* block = block_of(selector);
    if (block == nullptr) return ST_BAD_CONTEXT;
    // Without an argument the current figure is redrawn.
    int32_t id = block->current_figure;
    if (nargin > 0) {
        // 46, not 47: a character would be tried again as its code.
        if (value_is_char(ctx, 0)) return ST_WRONG_TYPE;
        if (int st = arg_get_int_scalar(ctx, 0, false, &id)) return as_overload(st);
    }
    const InstanceRecord* r = open_window_record(block, id);
    if (r == nullptr) return ST_VK_INVALID_FIGURE;
    const HostCallbacks& slots = block->callbacks;
    // The update goes to the host as window operation 'u' with the figure's host window; without a
    // host callback the call only drops its arguments.
    if (slots.window_op != nullptr)
        slots.window_op(block, id, 'u', nullptr, 0, r->host_window, slots.window_context);
    return stack_drop_below(ctx, 0, nargin);
}

int builtin_figuretitle(EngineContext* ctx, int, int, uintptr_t selector) {
    InstanceBlockHeader* block = block_of(selector);
    if (block == nullptr) return ST_BAD_CONTEXT;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint8_t* text;
    int32_t n;
    if (int st = arg_get_string_encoded(ctx, 0, true, &text, &n)) return as_overload(st);
    // The title always goes to the current figure, whose window need not be open here, unlike in
    // drawnow; a current figure without a record gives ST_ILLEGAL.
    const int32_t id = block->current_figure;
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_ILLEGAL;
    const HostCallbacks& slots = block->callbacks;
    if (slots.window_op != nullptr)
        slots.window_op(block, id, 't', text, 0, r->host_window, slots.window_context);
    return stack_drop_below(ctx, 0, 1);
}
