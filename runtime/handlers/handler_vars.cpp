// The handler-variable builtins: the event data of the running handler
// (_x, _y0, _id ...) read from the header's CurrentEvent, a few instance
// properties, and the four setters. Each finds its instance through the
// host record; without an instance record the value-returning ones give
// an empty value of their kind.
#include "runtime/handlers/handler_vars.h"

#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "graphics/render/input/hit_testing.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_run.h"
#include "runtime/handlers/xdata.h"
#include "runtime/vk/variable_hook.h"

namespace {

// Variable codes up to this one are left out of _v, even when they hold a value.
constexpr int32_t kLastSpecialCode = 108;
// Both the store code of the instance's own _xdata and the dispatch code that reads it; code 39
// never looks at the store.
constexpr int32_t kStoredXdata = 38;

// Who called the builtin; record stays null when there is no host, no block or no instance record,
// and the value-returning builtins test it for that case.
struct Caller {
    InstanceBlockHeader* block = nullptr;
    int32_t instance = -1;
    InstanceRecord* record = nullptr;
};

Caller caller_of(uintptr_t selector) {
    Caller c;
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(selector);
    if (host == nullptr || host->block == nullptr) return c;
    c.block = host->block;
    c.instance = host->instance_id;
    c.record = find_instance_record(c.block, c.instance);
    return c;
}

// Exactly zero imaginary part gives a real value, anything else a complex one.
int push_number(EngineContext* ctx, double re, double im) {
    return im == 0 ? push_real(ctx, re) : push_complex(ctx, re, im);
}

// An n by 1 column; v must hold at least n values.
int push_column(EngineContext* ctx, const double* v, int32_t n) {
    double* re = nullptr;
    if (int st = push_matrix(ctx, n, 1, &re, nullptr)) return st;
    std::memcpy(re, v, size_t(n) * sizeof(double));
    return 0;
}

// (x1 + i y1) / (x + i y) by Smith's method: divided through by the larger
// of |x| and |y| so that no square overflows.
int push_quotient(EngineContext* ctx, double x, double y, double x1, double y1) {
    // A zero divisor gives NaN + NaN i when the numerator has an imaginary part, else x1 / 0,
    // which is an infinity of x1's sign or NaN for x1 = 0.
    if (x == 0 && y == 0) {
        if (y1 != 0) return push_complex(ctx, NAN, NAN);
        return push_real(ctx, x1 / 0.0);
    }
    // Example: 1 / (4 + 3i): r = 0.75, d = 4 + 2.25 = 6.25, giving 0.16 - 0.12i, which is (4 - 3i)
    // / 25.
    if (std::fabs(x) >= std::fabs(y)) {
        const double r = y / x, d = x + y * r;
        return push_number(ctx, (x1 + y1 * r) / d, (y1 - x1 * r) / d);
    }
    // Example: 1 / (2i): r = 0, d = 2, giving 0 - 0.5i.
    const double r = x / y, d = y + x * r;
    return push_number(ctx, (x1 * r + y1) / d, (y1 * r - x1) / d);
}

// _v: the instance's own dumpable variables that hold a value.
int push_own_variables(InstanceBlockHeader* block, int32_t instance, const InstanceRecord* r) {
    EngineContext* ctx = block_engine(block);
    if (int st = push_empty_struct(ctx)) return st;
    // The values are read one level down when the instance record asks for the previous level.
    const int32_t level = r->previous_level ? 1 : 0;
    int32_t code;
    // The walk ends at the first nonzero status; each kept variable pushes its value on the struct
    // and struct_set_field stores it under the interned name.
    for (int32_t k = 0; var_store_var_at(k, instance, block_region(block, 4), true, &code) == 0;
         ++k) {
        if (code <= kLastSpecialCode ||
            !var_store_is_defined(block_region(block, 4), instance, 0, code))
            continue;
        char name[kNameChars + 1];
        // A variable whose code has no name is skipped rather than failing _v.
        if (var_name_of_code(name, block_region(block, 3), code) != 0) continue;
        int32_t field = 0;
        if (int st = sym_intern(ctx, name, int(std::strlen(name)), kNameChars, &field)) return st;
        if (int st = push_handler_input(code, level, block, instance)) return st;
        if (int st = struct_set_field(ctx, field)) return st;
    }
    return 0;
}

const char* event_name(int32_t kind) {
    switch (kind) {
    case 31:
        return "mousedown";
    case 32:
        return "mousedrag";
    case 34:
        return "mouseup";
    case 35:
        return "mousedoubleclick";
    case 36:
        return "mouseover";
    case 37:
        return "mouseout";
    case 38:
        return "mousescroll";
    case 39:
        return "dragin";
    case 40:
        return "dragout";
    case 41:
        return "draw";
    default:
        return "";
    }
}

int push_text(EngineContext* ctx, const char* text) {
    return push_string_bytes(ctx, int32_t(std::strlen(text)), text);
}

int event_value(EngineContext* ctx, const Caller& c, int32_t code) {
    // Without an instance record _v (code 26) is an empty struct and every other code an empty
    // value.
    if (c.record == nullptr) return code == 26 ? push_empty_struct(ctx) : push_empty(ctx);
    return handler_variable(code, c.block, c.instance, c.record->param_level != 0);
}

int event_kind_name(EngineContext* ctx, const Caller& c) {
    // A record marked no_event reads as no event at all.
    if (c.block == nullptr || (c.record != nullptr && c.record->no_event))
        return push_text(ctx, "");
    return push_text(ctx, event_name(c.block->event.event_kind));
}

int key_text(EngineContext* ctx, const Caller& c) {
    if (c.record == nullptr) return push_text(ctx, "");
    const uint16_t key = c.block->event.key;
    // Four negative key codes (as int16) read as arrow names, 0 as no key, and any other code as a
    // one-character string of that UTF-16 unit.
    switch (int16_t(key)) {
    case -2304:
        return push_text(ctx, "up");
    case -2303:
        return push_text(ctx, "down");
    case -2302:
        return push_text(ctx, "left");
    case -2301:
        return push_text(ctx, "right");
    case 0:
        return push_text(ctx, "");
    default:
        return push_string16(ctx, 1, &key);
    }
}

int extent(EngineContext* ctx, const Caller& c, bool width) {
    if (c.record == nullptr) return push_real(ctx, 0);
    const DrawingOps* ops = c.block->callbacks.drawing_ops;
    const InstanceRecord* r = c.record;
    // Width and height are in the figure's units times the drawing table's scale, 1 without one:
    // an extent from 0 to 200 at scale 2 gives 400. The height takes the absolute value because y0
    // may lie above or below y1.
    if (width) return push_real(ctx, (r->figure_x1 - r->figure_x0) * (ops ? ops->scale_x : 1.0));
    return push_real(ctx, std::fabs(r->figure_y0 - r->figure_y1) * (ops ? ops->scale_y : 1.0));
}

// The instance's stored _xdata when it holds something, else the event's.
int xdata(EngineContext* ctx, const Caller& c, int32_t code) {
    if (c.record == nullptr) return push_text(ctx, "");
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    if (code == kStoredXdata &&
        var_store_get(c.instance, block_region(c.block, 4), 0, kStoredXdata, &cells, &data) == 0 &&
        data != nullptr) {
        if (int st = push_value_record(ctx, data)) return st;
        int32_t dims[kMaxDims];
        int ndims = 0;
        int64_t count = 0;
        // A stored value with no elements counts as nothing: it is popped and the event's text is
        // read instead.
        if (arg_get_dims(ctx, 0, &ndims, dims, &count) == 0 && count > 0) return 0;
        pop_top(ctx);
    }
    const CurrentEvent& e = c.block->event;
    return read_xdata(c.block, code, e.event_text, e.text_size);
}

int set_cursor(EngineContext* ctx, const Caller& c) {
    bool on = false;
    if (int st = pop_bool(ctx, &on)) return as_overload(st);
    // Without a host block the flag is still popped, so the stack stays balanced.
    if (c.block != nullptr) c.block->cursor_enabled = on ? 1 : 0;
    return 0;
}

int set_message(EngineContext* ctx, const Caller& c) {
    if (c.record == nullptr) return ST_BAD_CONTEXT;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    // The argument stays on the stack until the message is shown and is popped after.
    if (int st = arg_get_string_encoded(ctx, 0, true, &bytes, &n)) return as_overload(st);
    show_status_message(c.block, c.instance, reinterpret_cast<char*>(bytes));
    pop_top(ctx);
    return 0;
}

int set_idle(EngineContext* ctx, const Caller& c, int32_t mode) {
    if (c.record == nullptr) return ST_BAD_CONTEXT;
    double x = 0;
    if (int st = pop_real_scalar(ctx, &x)) return as_overload(st);
    // Code 42 sets mode 1 and code 43 mode 2.
    set_idle_schedule(c.block, c.instance, mode, x);
    return 0;
}

// The id of the definition that calls _auto.
int auto_id(EngineContext* ctx) {
    int32_t function = 0;
    uint32_t flags = 0;
    // Only a running function whose flags carry bit 0x08 has an id here; anything else is
    // ST_BAD_CONTEXT.
    if (!running_function(ctx, &function, &flags) || (flags & 0x08) == 0) return ST_BAD_CONTEXT;
    return push_real(ctx, double(function));
}

int dispatch(int32_t code, EngineContext* ctx, uintptr_t selector) {
    const Caller c = caller_of(selector);
    // Negative codes and codes 28 to 43 need the caller here; every other code is read from the
    // current event by handler_variable.
    switch (code) {
    case -1:
        return push_bool(ctx, c.record != nullptr && c.record->first_run != 0);
    case -2:
        return auto_id(ctx);
    case 28:
        return event_kind_name(ctx, c);
    case 33:
        return key_text(ctx, c);
    case 34:
        // The event's descriptor, empty without an instance record.
        return c.record ? push_real(ctx, double(c.block->event.descriptor)) : push_empty(ctx);
    case 36:
    case 37:
        return extent(ctx, c, code == 36);
    case 38:
    case 39:
        return xdata(ctx, c, code);
    case 40:
        return set_message(ctx, c);
    case 41:
        return set_cursor(ctx, c);
    case 42:
    case 43:
        return set_idle(ctx, c, code - 41);
    default:
        return event_value(ctx, c, code);
    }
}

} // namespace

int handler_variable(int32_t code, InstanceBlockHeader* block, int32_t instance, bool level) {
    EngineContext* ctx = block_engine(block);
    const CurrentEvent& e = block->event;
    // A value exists only when all of its valid bits are set; otherwise most codes push an empty
    // value.
    const auto has = [&e](uint32_t bits) { return (e.valid & bits) == bits; };
    const double xs[3] = {e.x, e.x0, e.x1};
    const double ys[3] = {e.y, e.y0, e.y1};
    const uint32_t x_bits[3] = {kHitValidX, kHitValidX0, kHitValidX1};
    const uint32_t y_bits[3] = {kHitValidY, kHitValidY0, kHitValidY1};
    // Index 0, 1 and 2 pick (x, y), (x0, y0) and (x1, y1); codes 2 to 4 give the point as x + i y.
    if (code >= 2 && code <= 4) {
        const int k = code - 2;
        if (!has(x_bits[k] | y_bits[k])) return push_empty(ctx);
        return push_number(ctx, xs[k], ys[k]);
    }
    if (code >= 5 && code <= 10) {
        // Codes 5 to 7 are x, x0 and x1, and 8 to 10 are y, y0 and y1: code 9 gives k = 1 and y,
        // so y0.
        const int k = (code - 5) % 3;
        const bool x = code <= 7;
        if (!has(x ? x_bits[k] : y_bits[k])) return push_empty(ctx);
        return push_real(ctx, x ? xs[k] : ys[k]);
    }
    if (code >= 11 && code <= 16) {
        const int k = (code - 11) % 3;
        if (!has(x_bits[k] | y_bits[k])) return push_empty(ctx);
        // Codes 11 to 13 give the angle atan2(y, x) and 14 to 16 the distance from the origin:
        // code 15 gives hypot(x0, y0).
        return push_real(ctx, code <= 13 ? std::atan2(ys[k], xs[k]) : std::hypot(xs[k], ys[k]));
    }
    switch (code) {
    case 17:
    case 18: {
        const bool end = code == 18;
        if (!has(end ? kHitValidX1 : kHitValidX0)) return push_empty(ctx);
        const double p[3] = {end ? e.x1 : e.x0, end ? e.y1 : e.y0, end ? e.z1 : e.z0};
        int32_t n = 1;
        // A column of 1 to 3 coordinates: y counts only when valid, and z only when y does.
        if (has(end ? kHitValidY1 : kHitValidY0)) n = has(end ? kHitValidZ1 : kHitValidZ0) ? 3 : 2;
        return push_column(ctx, p, n);
    }
    case 19:
        return has(kHitValidX | kHitValidX1) ? push_real(ctx, e.x1 / e.x) : push_empty(ctx);
    case 20:
        return has(kHitValidY | kHitValidY1) ? push_real(ctx, e.y1 / e.y) : push_empty(ctx);
    case 21:
        if (!has(kHitValidX | kHitValidX1 | kHitValidY | kHitValidY1)) return push_empty(ctx);
        return push_quotient(ctx, e.x, e.y, e.x1, e.y1);
    case 22:
        // A valid offset is preferred; otherwise the difference x1 - x stands in for it.
        if (has(kHitValidOffset)) return push_real(ctx, e.dx);
        return has(kHitValidX | kHitValidX1) ? push_real(ctx, e.x1 - e.x) : push_empty(ctx);
    case 23:
        if (has(kHitValidOffset)) return push_real(ctx, e.dy);
        return has(kHitValidY | kHitValidY1) ? push_real(ctx, e.y1 - e.y) : push_empty(ctx);
    case 24:
        if (has(kHitValidOffset)) return push_number(ctx, e.dx, e.dy);
        if (!has(kHitValidX | kHitValidX1 | kHitValidY | kHitValidY1)) return push_empty(ctx);
        return push_number(ctx, e.x1 - e.x, e.y1 - e.y);
    case 25: {
        if (!has(kHitValidQ)) return push_empty(ctx);
        const double q[2] = {e.q0, e.q1};
        // One value, or two when the pair bit is also set.
        return push_column(ctx, q, has(kHitValidQPair) ? 2 : 1);
    }
    case 26: {
        const InstanceRecord* r = find_instance_record(block, instance);
        return r ? push_own_variables(block, instance, r) : push_empty_struct(ctx);
    }
    case 27:
        // Reports only whether the modifier bit is set, not which modifier.
        return push_bool(ctx, has(kHitValidModifier));
    case 29:
        return has(kHitValidId) ? push_real(ctx, e.element_id) : push_empty(ctx);
    case 30:
        return has(kHitValidNumber) ? push_real(ctx, e.element_number) : push_empty(ctx);
    case 31:
        return has(kHitValidIndex) ? push_real(ctx, e.point_index) : push_empty(ctx);
    case 32:
        // The _param of the event's subplot, taken from _ppl.
        return push_subplot_param(block, e.event_subplot, instance, level);
    default:
        return push_empty(ctx);
    }
}

// Each entry of the definition file becomes a builtin that ignores its argument counts and calls
// dispatch with the entry's code; the minimum and maximum counts are not used here.
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    int function(EngineContext* ctx, int, int, uintptr_t selector) {                               \
        return dispatch(code, ctx, selector);                                                      \
    }
#include "runtime/handlers/handler_vars.def"
#undef HANDLER_VAR
