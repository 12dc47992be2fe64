// The language's error functions: error and warning, rethrow, lasterr and
// lasterror, and the identifiers they report.
//
// These bodies keep their inputs untouched until nothing can fail with a
// growth code any more: a 3 from printf or a 1 from a push leaves the stack
// as the instruction found it, so that the instruction can run again after
// the host grew the block. Named arguments are moved below the positional
// ones first, an arrangement that a second run reproduces.
#include "engine/corefun/error_functions.h"

#include <cstring>

#include "engine/core/args.h"
#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/core/names.h"
#include "engine/core/stream.h"
#include "engine/textio/printf.h"

namespace {

constexpr int kMaxIdentifier = 65;

// The named pairs among the top n values, moved under the positional ones;
// only throwAsCaller is accepted, as a logical. pairs receives their number.
int take_throw_as_caller(EngineContext* ctx, int n, int* pairs, bool* as_caller) {
    *pairs = named_args_to_end(ctx, n);
    *as_caller = false;
    for (int k = 0; k < *pairs; ++k) {
        if (value_desc(ctx, 2 * k + 1)->kind != ctx->sym_throw_as_caller)
            return ST_UNKNOWN_NAMED_ARG;
        bool b = false;
        if (int st = arg_get_bool(ctx, 2 * k, &b)) return st;
        *as_caller = *as_caller || b;
    }
    return stack_roll(ctx, n, n - 2 * *pairs);
}

// The identifier at a position: a character array of at most 65 letters,
// digits, '_' and ':' with a ':' among them. Copied into out, terminated.
bool identifier_at(EngineContext* ctx, int position, char out[kMaxIdentifier + 1], int* len) {
    uint16_t* units;
    int32_t n;
    if (!value_is_char(ctx, position) || arg_get_string16(ctx, position, &units, &n) != 0)
        return false;
    if (n < 1 || n > kMaxIdentifier) return false;
    bool colon = false;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t u = units[i];
        const bool name_char = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                               (u >= '0' && u <= '9') || u == '_' || u == ':';
        if (!name_char) return false;
        colon = colon || u == ':';
        out[i] = char(u);
    }
    out[n] = 0;
    *len = n;
    return colon;
}

// Raises or warns with the top n values (an optional identifier deepest, a
// format and its data above it); `below` more values under them go too once
// the message is made, which *consumed tells.
int raise_from_values(EngineContext* ctx, int n, int below, bool as_caller, bool is_warning,
                      bool* consumed) {
    *consumed = false;
    int code = is_warning ? 0 : ST_USER_ERROR;
    int record = code;
    const char* table_message = nullptr;
    char id[kMaxIdentifier + 1];
    int id_len = 0;
    const bool has_id = n >= 1 && identifier_at(ctx, n - 1, id, &id_len);
    if (has_id) {
        if (int st = err_code_of_identifier(ctx, id, id_len, &code, &record, &table_message))
            return st;
        if (is_warning) code = 0;
    }
    const int format_values = n - (has_id ? 1 : 0);
    if (format_values == 0) {
        stack_drop_below(ctx, 0, n + below);
        *consumed = true;
        if (is_warning) {
            if (int st = io_write(ctx, 2, "Warning", -1)) return st;
            return io_write_newline(ctx, 2);
        }
        ctx->err_as_caller = as_caller ? 1 : 0;
        err_set_message(ctx, record, table_message, -1, false);
        return code;
    }

    const uint8_t* bytes;
    int32_t len;
    // A format without data cut short at a conversion gives the text as
    // written, so error('%s') still raises; only an empty text raises nothing.
    if (int st = printf_format(ctx, format_values, true, &bytes, &len, true)) return st;
    // The text stays readable: dropping moves nothing above the new top.
    stack_drop_below(ctx, 0, n - format_values + below);
    *consumed = true;
    if (len == 0) return 0;
    const char* text = reinterpret_cast<const char*>(bytes);
    if (is_warning) {
        if (int st = io_write(ctx, 2, text, len)) return st;
        return io_write_newline(ctx, 2);
    }
    ctx->err_as_caller = as_caller ? 1 : 0;
    err_set_message(ctx, record, text, len, false);
    return code;
}

// Pushes a field of the struct at a position, when it exists.
int push_field_if_any(EngineContext* ctx, int position, const char* name, bool* pushed) {
    *pushed = false;
    const int32_t field = sym_find(ctx, name, int(std::strlen(name)));
    if (field == 0) return 0;
    int st = arg_push_field(ctx, position, field);
    if (st == ST_UNDEFINED_FIELD) return 0;
    *pushed = st == 0;
    return st;
}

int field_symbol(EngineContext* ctx, const char* name, int32_t* symbol) {
    const int len = int(std::strlen(name));
    return sym_intern(ctx, name, len, kName32, symbol);
}

} // namespace

int err_push_identifier(int code, EngineContext* ctx) {
    if (code < 0) {
        const char* text = nullptr;
        int len = 0;
        if (sym_name(ctx, code, &text, &len) == 0) return push_string_bytes(ctx, len, text);
        return push_string_bytes(ctx, 0, "");
    }
    const ErrorTableEntry* e = code > 0 ? errtable_lookup_code(ctx, code, false) : nullptr;
    return push_string_bytes(ctx, -1, e && e->identifier ? e->identifier : "");
}

int core_error_warning(EngineContext* ctx, int nargin, bool is_warning) {
    int pairs = 0;
    bool as_caller = false;
    if (int st = take_throw_as_caller(ctx, nargin, &pairs, &as_caller)) return st;
    const int positional = nargin - 2 * pairs;
    if (positional < 1) return ST_TOO_FEW_INPUTS;
    bool consumed;
    return raise_from_values(ctx, positional, 2 * pairs, as_caller, is_warning, &consumed);
}

int core_rethrow(EngineContext* ctx, int nargin) {
    int pairs = 0;
    bool as_caller = false;
    if (int st = take_throw_as_caller(ctx, nargin, &pairs, &as_caller)) return st;
    const int positional = nargin - 2 * pairs;
    if (positional < 1) return ST_TOO_FEW_INPUTS;
    if (positional > 1) return ST_TOO_MANY_INPUTS;
    if (!value_is_struct(ctx, 0)) return ST_WRONG_TYPE;

    // error(identifier, "%s", message) with what the struct holds: the
    // message is kept as it is, never read as a format. An identifier that
    // is not one is left out.
    int pushed = 0;
    auto undo = [&](int st) {
        stack_drop_below(ctx, 0, pushed);
        return st;
    };
    bool has = false;
    if (int st = push_field_if_any(ctx, 0, "identifier", &has)) return st;
    if (has) {
        char id[kMaxIdentifier + 1];
        int len;
        if (identifier_at(ctx, 0, id, &len)) {
            pushed = 1;
        } else {
            stack_drop_below(ctx, 0, 1);
        }
    }
    bool has_message = false;
    if (int st = push_field_if_any(ctx, pushed, "message", &has_message)) return undo(st);
    if (has_message) {
        if (int st = push_string_bytes(ctx, 2, "%s")) {
            stack_drop_below(ctx, 0, 1);
            return undo(st);
        }
        stack_roll(ctx, 2, 1); // the format under the message
        pushed += 2;
    }
    if (!has && !has_message) return ST_UNDEFINED_FIELD;
    if (pushed == 0) return undo(ST_USER_ERROR);
    bool consumed;
    const int st = raise_from_values(ctx, pushed, nargin, as_caller, false, &consumed);
    return consumed ? st : undo(st);
}

int core_lasterr(EngineContext* ctx, int nargout, char kind) {
    int record_code = ctx->err_code;
    const char* text = error_record_text(ctx, ctx->last_error, &record_code);
    const int id_code = text ? record_code : ctx->err_code;
    const int32_t desc = ctx->desc_top;
    const int32_t data = ctx->data_top;
    auto undo = [&](int st) {
        ctx->desc_top = desc;
        ctx->data_top = data;
        return st;
    };
    if (kind == 'l' && nargout >= 2) {
        if (int st = err_push_identifier(id_code, ctx)) return undo(st);
    }
    if (text == nullptr) {
        const ErrorTableEntry* e =
            ctx->err_code != 0 ? errtable_lookup_code(ctx, ctx->err_code, false) : nullptr;
        text = e ? e->message : "";
    }
    if (int st = push_string_bytes(ctx, -1, text)) return undo(st);
    if (kind == 'l') return 0;

    int32_t message, identifier;
    if (int st = field_symbol(ctx, "message", &message)) return undo(st);
    if (int st = field_symbol(ctx, "identifier", &identifier)) return undo(st);
    if (int st = push_empty_struct(ctx)) return undo(st);
    stack_roll(ctx, 2, 1);
    if (int st = struct_set_field(ctx, message)) return undo(st);
    if (int st = err_push_identifier(id_code, ctx)) return undo(st);
    if (int st = struct_set_field(ctx, identifier)) return undo(st);
    return 0;
}
