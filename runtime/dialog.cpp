// dialog and dialogset: the values to edit are written as source text into
// the largest free block of the graphics heap, the host's dialog edits it,
// and the text is evaluated again as data until it gives as many values.
//
// Of a block of b bytes, c = b / 5 - 1 is the capacity in characters: the
// 16-bit text is written at byte 3c and converted to bytes at the start.
// With NoChangeIsCancel the copy of the original text lies at the end of
// the 5c bytes, outside the room the edit may fill. The text is addressed
// by its offset from the block's start and re-derived after every call.
#include <cstring>
#include <string>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/instance_builtins.h"

namespace {

constexpr OptionDescriptor option(const char* name, uint32_t type, double def, uint8_t hidden) {
    return OptionDescriptor{name, type, hidden, 0, {def, 0, 0, 0}};
}

constexpr int64_t kMinScratchBytes = 100;
constexpr int32_t kRoomForAnotherValue = 50;
constexpr int32_t kRoomForNoEllipsis = 30;

struct DialogOptions {
    int precision = 15;
    bool ok_default = true;
    bool single_line = false;
    bool no_change_is_cancel = false;
    std::string title;
    std::string prompt;
};

// The encoded text of a string option, empty when it holds none.
int option_text(EngineContext* ctx, int k, const char* name, std::string* out) {
    if (int st = option_push_value(ctx, k, name, kDialogOptionTable)) return as_overload(st);
    int st = 0;
    if (value_is_char(ctx, 0)) {
        uint8_t* bytes;
        int32_t n;
        st = arg_get_string_encoded(ctx, 0, false, &bytes, &n);
        if (st == 0) out->assign(reinterpret_cast<const char*>(bytes), size_t(n));
    }
    pop_top(ctx);
    return as_overload(st);
}

int read_options(EngineContext* ctx, int k, DialogOptions* o) {
    double digits = 15;
    if (int st = get_option_double(ctx, k, "NPrec", kDialogOptionTable, 15, &digits))
        return as_overload(st);
    int32_t precision = 15;
    o->precision = double_is_i32(digits, &precision) && precision >= 0 ? precision : 15;
    const struct {
        const char* name;
        bool* out;
    } flags[] = {{"OKIsDefault", &o->ok_default},
                 {"SingleLine", &o->single_line},
                 {"NoChangeIsCancel", &o->no_change_is_cancel}};
    for (const auto& f : flags)
        if (int st = get_option_bool(ctx, k, f.name, kDialogOptionTable, *f.out, f.out))
            return as_overload(st);
    if (int st = option_text(ctx, k, "Title", &o->title)) return st;
    return option_text(ctx, k, "Prompt", &o->prompt);
}

// The arguments as [options][prompt] values, deepest first.
struct Layout {
    int total = 0;    // values on the stack that belong to the call
    int n = 0;        // values to edit
    int options = -1; // position of the options value
    int prompt = -1;  // position of the prompt
};

int arrange_arguments(EngineContext* ctx, int nargin, Layout* l) {
    const bool prompt_first = value_is_char(ctx, nargin - 1);
    int n = nargin;
    if (int st = options_parse_args(ctx, &n, nargin - 1, true, kDialogOptionTable)) return st;
    // Options gathered from named pairs after a prompt lie on top: they go
    // under everything.
    const bool gathered = prompt_first && n != nargin;
    if (gathered) stack_move_top_under(ctx, n);
    l->total = n;
    if (prompt_first) {
        l->prompt = gathered ? n - 2 : n - 1;
        l->options = gathered ? n - 1 : -1;
    } else {
        l->options = n - 1;
    }
    l->n = n - 1 - (gathered ? 1 : 0);
    for (int p = 0; p < l->n; ++p)
        if (value_is_object(ctx, p)) return ST_WRONG_ARG_TYPE;
    return 0;
}

const BuiltinEnvironment* host_of(EngineContext* ctx) {
    return reinterpret_cast<const BuiltinEnvironment*>(engine_host_word(ctx));
}

// The idle state of the calling instance is held while the dialog is open.
struct IdleHold {
    EngineContext* ctx;
    int32_t id;
    bool held = false;
    explicit IdleHold(EngineContext* c) : ctx(c), id(host_of(c)->instance_id) {
        InstanceRecord* r = find_instance_record(host_of(ctx)->block, id);
        if (r != nullptr && r->idle_state == 2) {
            r->idle_state = 0;
            held = true;
        }
    }
    ~IdleHold() {
        InstanceRecord* r = held ? find_instance_record(host_of(ctx)->block, id) : nullptr;
        if (r != nullptr) r->idle_state = 2;
    }
};

uint8_t* scratch_at(EngineContext* ctx, int64_t offset) {
    return reinterpret_cast<uint8_t*>(host_of(ctx)->block) + offset;
}

// Writes the values as source text at text16 (capacity c units); the
// number of units.
int write_values(EngineContext* ctx, const Layout& l, const DialogOptions& o, uint16_t* text16,
                 int32_t c, int32_t* length) {
    const bool compact = o.single_line || l.n > 1;
    int32_t pos = 0;
    bool cut = false;
    for (int j = 0; j < l.n && !cut; ++j) {
        if (j > 0) {
            // A value left out is marked as one cut.
            cut = c - pos <= kRoomForAnotherValue;
            if (cut) break;
            text16[pos++] = ',';
        }
        const int32_t before = pos;
        // Value j lies at position n - 1 - j; its copy goes on top.
        if (int st = stack_dup(ctx, l.n - 1 - j, 1)) return st;
        const int st =
            dump_value_text(ctx, c - 3, &pos, text16, -1, nullptr, 0, compact, o.precision);
        if (st == ST_DATA_OVERFLOW && c - 3 > before) {
            pop_top(ctx);
            cut = true;
        } else if (st != 0) {
            pop_top(ctx);
            return st;
        }
    }
    if (cut || c - pos <= kRoomForNoEllipsis) {
        if (pos > c - 3) pos = c - 3;
        for (int k = 0; k < 3; ++k)
            text16[pos++] = '.';
    }
    *length = pos;
    return 0;
}

// The 16-bit text at the scratch's byte 3c as bytes at its start.
int convert_text(EngineContext* ctx, uint8_t* scratch, int32_t c, int32_t units, int32_t* bytes) {
    const auto* text16 =
        reinterpret_cast<const uint16_t*>(scratch + ((3 * int64_t(c)) & ~int64_t(1)));
    const CharsetEncodeFn encode = charset_encoder(ctx);
    int pos = 0;
    for (int32_t i = 0; i < units;) {
        const int used = encode(&pos, scratch, text16 + i, units - i, 3 * c);
        if (used <= 0) return ST_DATA_OVERFLOW;
        i += used;
    }
    *bytes = pos;
    return 0;
}

// Evaluates the edited text as data: 0 with its n values on top (the first
// on top); otherwise the stacks as they were.
int evaluate_text(EngineContext* ctx, const char* text, int32_t length, int n) {
    const int32_t mark = stack_mark(ctx);
    const int st = run_data_text(ctx, text, length, n, ST_BAD_ARGUMENT, ST_BAD_ARGUMENT);
    if (st != 0) {
        leave_frames(ctx, mark);
        stack_drop_to(ctx, mark);
        return st;
    }
    // The frame's return took the code away and left the values, the first
    // deepest.
    return stack_reverse(ctx, n);
}

// Drops the arguments; a displayed statement takes the no-value result.
int leave_no_value(EngineContext* ctx, int nargout, const Layout& l) {
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, l.total);
    }
    return stack_drop_below(ctx, 0, l.total);
}

// Cancelled: nothing, 402, or n empty matrices and false.
int cancel_result(EngineContext* ctx, int nargout, int outputs, const Layout& l) {
    if (outputs == 0) return leave_no_value(ctx, nargout, l);
    if (outputs == l.n) return ST_CANCELLED;
    if (int st = push_bool(ctx, false)) return st;
    for (int k = 0; k < l.n; ++k)
        if (int st = push_empty(ctx)) return st;
    return stack_drop_below(ctx, l.n + 1, l.total);
}

int ask_without_values(EngineContext* ctx, int nargout, int outputs, const Layout& l,
                       const DialogOptions& o) {
    const HostCallbacks& slots = host_of(ctx)->block->callbacks;
    int length = 0;
    const bool ok = slots.dialog_callback(o.title.data(), int(o.title.size()), o.prompt.data(),
                                          int(o.prompt.size()), nullptr, 0, &length, outputs == 1,
                                          o.ok_default, slots.dialog_context);
    if (outputs == 0) return leave_no_value(ctx, nargout, l);
    if (int st = push_bool(ctx, ok)) return st;
    return stack_drop_below(ctx, 1, l.total);
}

int ask_with_values(EngineContext* ctx, int nargout, int outputs, const Layout& l,
                    const DialogOptions& o) {
    InstanceBlockHeader* block = host_of(ctx)->block;
    double* data = nullptr;
    int64_t b = 0;
    graphics_heap_free_block(block, &data, &b);
    if (data == nullptr || b < kMinScratchBytes) return ST_VK_PLOT_OVERFLOW;
    if (b > INT32_MAX) b = INT32_MAX;
    const int64_t offset = reinterpret_cast<uint8_t*>(data) - reinterpret_cast<uint8_t*>(block);
    const int32_t c = int32_t(b / 5 - 1);
    const int64_t room = 5 * int64_t(c);

    int32_t units = 0, length = 0;
    {
        uint8_t* scratch = scratch_at(ctx, offset);
        auto* text16 = reinterpret_cast<uint16_t*>(scratch + ((3 * int64_t(c)) & ~int64_t(1)));
        if (int st = write_values(ctx, l, o, text16, c, &units)) return st;
        scratch = scratch_at(ctx, offset);
        if (int st = convert_text(ctx, scratch, c, units, &length)) return st;
    }
    int64_t capacity = room;
    int64_t copy_at = -1;
    if (o.no_change_is_cancel) {
        copy_at = room - (int64_t(length) + 1);
        uint8_t* scratch = scratch_at(ctx, offset);
        std::memmove(scratch + copy_at, scratch, size_t(length));
        scratch[copy_at + length] = 0;
        capacity = copy_at;
    }
    scratch_at(ctx, offset)[length] = 0;

    IdleHold hold(ctx);
    int shown = length;
    for (;;) {
        const HostCallbacks& slots = host_of(ctx)->block->callbacks;
        char* text = reinterpret_cast<char*>(scratch_at(ctx, offset));
        int edited = shown;
        const bool ok = slots.dialog_callback(o.title.data(), int(o.title.size()), o.prompt.data(),
                                              int(o.prompt.size()), text, int(capacity), &edited,
                                              !o.single_line, o.ok_default, slots.dialog_context);
        if (!ok) break;
        if (edited < 0 || edited >= capacity) continue;
        text = reinterpret_cast<char*>(scratch_at(ctx, offset));
        if (copy_at >= 0 && edited == length &&
            std::memcmp(text, text + copy_at, size_t(length)) == 0)
            break;
        // Shown again as edited.
        shown = edited;
        if (evaluate_text(ctx, text, edited, l.n) != 0) continue;
        if (outputs == l.n + 1) {
            if (int st = push_bool(ctx, true)) return st;
            stack_move_top_under(ctx, l.n + 1);
        }
        int rr = stack_drop_below(ctx, outputs, l.total);
        return rr;
    }
    return cancel_result(ctx, nargout, outputs, l);
}

} // namespace

const OptionDescriptor kDialogOptionTable[] = {
    option("NPrec", OPT_REAL, 15, 0),
    option("Prompt", OPT_STRING0, 0, 0),
    option("Title", OPT_STRING0, 0, 0),
    option("Format", OPT_STRING0, 0, 1),
    option("OKIsDefault", OPT_BOOL, 1, 1),
    option("SingleLine", OPT_BOOL, 0, 1),
    option("NoChangeIsCancel", OPT_BOOL, 0, 1),
    OptionDescriptor{nullptr, OPT_END, 0, 0, {0, 0, 0, 0}},
};

int builtin_dialogset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return build_option_set(ctx, nargin, kDialogOptionTable);
}

int builtin_dialog(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    Layout l;
    if (int st = arrange_arguments(ctx, nargin, &l)) return st;
    // A statement asks for the one value when there is one.
    const int outputs = nargout >= 0 ? nargout : (l.n == 1 ? 1 : 0);
    if (outputs < l.n) return ST_TOO_FEW_ARGOUT;
    if (outputs > l.n + 1) return ST_TOO_MANY_OUTPUTS;
    const BuiltinEnvironment* host = host_of(ctx);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    if (host->block->callbacks.dialog_callback == nullptr)
        return cancel_result(ctx, nargout, outputs, l);
    DialogOptions o;
    if (l.options >= 0) {
        if (int st = read_options(ctx, l.options, &o)) return st;
    }
    if (l.prompt >= 0) {
        uint8_t* bytes;
        int32_t n;
        if (int st = stack_dup(ctx, l.prompt, 1)) return st;
        const int st = arg_get_string_encoded(ctx, 0, false, &bytes, &n);
        if (st == 0) o.prompt.assign(reinterpret_cast<const char*>(bytes), size_t(n));
        pop_top(ctx);
        if (st) return as_overload(st);
    }
    if (l.n == 0) {
        IdleHold hold(ctx);
        return ask_without_values(ctx, nargout, outputs, l, o);
    }
    return ask_with_values(ctx, nargout, outputs, l, o);
}
