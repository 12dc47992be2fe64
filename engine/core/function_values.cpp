// Calls through function values: inline functions (run from their copy on
// the data stack), function references (called by the name they hold, from
// the library that made them), values naming a function, and names given as
// text; `feval`, `builtin` and the posted calls of resumable builtins.
//
// A name is never cut: one longer than any function's gives 207, so two
// names that share their first 32 bytes never call the same function.
#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"
#include "engine/core/utf8.h"

namespace {

bool typed_kind(const ValueDescriptor* d, int32_t kind) {
    return (d->flags & kClassBits) == VALUE_TYPED && d->kind == kind;
}

// A name given as text at `position` (left as it is) into name (33 bytes):
// 46 for a value that is no text, 211 when empty, 207 when longer than a
// function's name, 121 naming nothing when it holds a character no name has.
int text_function_name(EngineContext* ctx, int position, char* name) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    if (n == 0) return ST_NULL_NAME;
    if (n > kFunctionNameMax) return err_format(ctx, ST_FUNCTION_NOT_FOUND, -1, 0, -1, nullptr);
    for (int32_t k = 0; k < n; ++k) {
        if (units[k] == 0 || units[k] > 0x7f) {
            // No function has this name; the message shows the text.
            uint8_t shown[4 * kFunctionNameMax + 1];
            int at = 0;
            for (int32_t i = 0; i < n;) {
                const int used = utf8_put_char(&at, shown, units + i, n - i, int(sizeof shown) - 1);
                if (used == 0) break;
                i += used;
            }
            shown[at] = 0;
            return err_format_whole_name(ctx, ST_UNDEFINED_FUNCTION,
                                         reinterpret_cast<const char*>(shown));
        }
        name[k] = char(units[k]);
    }
    name[n] = 0;
    return 0;
}

// A variable reference at `position` becomes a copy of its target.
int deref_at(EngineContext* ctx, int position) {
    if ((value_desc(ctx, position)->flags & kClassBits) != VALUE_VARREF) return 0;
    int32_t local;
    const ValueRecord* r = varref_target(ctx, position, &local);
    if (r == nullptr) return ST_ILLEGAL;
    if (int st = push_value_record(ctx, r)) return st;
    stack_move_top_under(ctx, position + 2);
    return stack_drop_below(ctx, position + 1, 1);
}

// Enters the inline function that lies under the nargin arguments; its code
// runs from the value, which stays above the new frame.
int enter_inline(EngineContext* ctx, int32_t library, int nargin, int nargout, bool save_location,
                 bool resume) {
    const CodeLocation* caller = save_location ? &ctx->location : nullptr;
    if (int st = enter_function(ctx, caller, nullptr, library, 0, nargout, nargin,
                                {.via_value = true, .resume = resume}))
        return st;
    const auto* block = reinterpret_cast<const FunctionBlockHeader*>(
        reinterpret_cast<const uint8_t*>(value_payload(ctx, 0)) + 2);
    code_location_of(ctx, function_first_code(block), &ctx->location);
    return 0;
}

int feval_prepared(int count, EngineContext* ctx, bool name_only, int32_t library, int nargout,
                   bool save_location) {
    if (count < 1) return ST_TOO_FEW_INPUTS;
    const int position = count - 1;
    if (!name_only)
        if (int st = deref_at(ctx, position)) return st;
    const ValueDescriptor* d = value_desc(ctx, position);
    char name[kName32 + 1];
    int32_t context = library;
    int nargin = count - 1;
    if (!name_only && typed_kind(d, BLOCK_INLINE_FUNCTION))
        return enter_inline(ctx, library, count - 1, nargout, save_location, false);
    if (!name_only && typed_kind(d, BLOCK_FUNCTION_NAME)) {
        int32_t sym;
        int values;
        if (int st = value_function_name(position, ctx, name, &sym, &values)) return st;
        nargin = count - 1 + values;
    } else {
        int st = !name_only && typed_kind(d, BLOCK_FUNCTION_REF)
                     ? function_ref_target(ctx, position, name, &context)
                     : text_function_name(ctx, position, name);
        if (st) return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
        stack_drop_below(ctx, count - 1, 1);
    }
    return call_by_name(ctx, name, context, nargin, nargout, false, name_only, save_location);
}

// The frame that the call just set up is called again when it returns
// (mark kResumeMark or kResumeGuarded).
void mark_resume(EngineContext* ctx, int32_t mark) {
    ctx->desc_base[ctx->frame + FRAME_RESUME] = mark;
}

// The call of the function value at `position` with the nargin values on
// top, posted for the builtin that asks, in `library`; mark 0 none.
int post_function_call(EngineContext* ctx, int position, int nargin, int nargout, int32_t library,
                       int32_t mark) {
    if (poll_break(ctx)) return ST_HALTED;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (typed_kind(d, BLOCK_INLINE_FUNCTION)) {
        if (int st = stack_dup(ctx, position, 1)) return st;
        stack_move_top_under(ctx, nargin + 1);
        int st = enter_inline(ctx, library, nargin, nargout, true, mark != 0);
        if (st == 0 && mark) mark_resume(ctx, mark);
        if (st) stack_drop_below(ctx, nargin, 1); // the copy
        return st;
    }
    char name[kName32 + 1];
    int32_t context = library;
    int st = typed_kind(d, BLOCK_FUNCTION_REF) ? function_ref_target(ctx, position, name, &context)
                                               : text_function_name(ctx, position, name);
    if (st == 0) st = call_by_name(ctx, name, context, nargin, nargout, false, false, true);
    if (st == 0 && mark) mark_resume(ctx, mark);
    return st;
}

} // namespace

int function_ref_target(EngineContext* ctx, int position, char* name, int32_t* library) {
    // {i16 length; i16 calling library; the name; 0}
    const ValueDescriptor* d = value_desc(ctx, position);
    const auto* p = reinterpret_cast<const uint8_t*>(value_payload(ctx, position));
    int16_t len, from;
    if (d->size < 1) return ST_NULL_NAME;
    std::memcpy(&len, p, 2);
    std::memcpy(&from, p + 2, 2);
    if (len < 1 || 4 + int64_t(len) > 8 * int64_t(d->size)) return ST_NULL_NAME;
    if (len > kFunctionNameMax) return err_format(ctx, ST_FUNCTION_NOT_FOUND, -1, 0, -1, nullptr);
    std::memcpy(name, p + 4, size_t(len));
    name[len] = 0;
    *library = from;
    return 0;
}

int value_function_name(int position, EngineContext* ctx, char* name, int32_t* sym, int* values) {
    // Its payload is value records, the last an integer marker holding the
    // name's symbol; the others stay in its place.
    stack_roll(ctx, position + 1, 1);
    int k;
    int st = top_expand_list(ctx, &k);
    if (st == 0 && (k < 1 || !value_is_marker64(ctx, 0, sym))) st = ST_ILLEGAL;
    if (st) return st;
    stack_drop_below(ctx, 0, 1);
    stack_roll(ctx, position + k - 1, position);
    if (values) *values = k - 1;
    const char* text;
    int len;
    if (int st2 = sym_name(ctx, *sym, &text, &len)) return st2;
    if (len > kFunctionNameMax) return err_format(ctx, ST_FUNCTION_NOT_FOUND, -1, 0, -1, nullptr);
    std::memcpy(name, text, size_t(len));
    name[len] = 0;
    return 0;
}

int feval_value(int count, EngineContext* ctx, bool name_only, int32_t library, int nargout,
                bool save_location) {
    const int st = feval_prepared(count, ctx, name_only, library, nargout, save_location);
    if (st) ctx->location.kind = 0;
    return st;
}

int expand_free_lists(EngineContext* ctx, int n, int* count) {
    // Positions from the top down; an expanded list's elements keep its place.
    int position = 0;
    for (int i = 0; i < n; ++i) {
        const ValueDescriptor* d = value_desc(ctx, position);
        if ((d->flags & kClassBits) != VALUE_CONTAINER || d->kind != CONTAINER_FREE_LIST) {
            ++position;
            continue;
        }
        int k;
        stack_roll(ctx, position + 1, 1);
        if (int st = top_expand_list(ctx, &k)) return st;
        stack_roll(ctx, position + k, position);
        position += k;
    }
    *count = position;
    return 0;
}

int call_function_value(EngineContext* ctx, int position, int nargin, int nargout, bool mark) {
    return post_function_call(ctx, position, nargin, nargout, running_library(ctx),
                              mark ? kResumeMark : 0);
}

int call_function_value_guarded(EngineContext* ctx, int position, int nargin, int nargout,
                                int32_t library) {
    return post_function_call(ctx, position, nargin, nargout, library, kResumeGuarded);
}

int call_function_argument(EngineContext* ctx, int n, int32_t call_param, int nargout) {
    if (n < 1) return ST_TOO_FEW_INPUTS;
    int count;
    if (int st = expand_free_lists(ctx, n - 1, &count)) return st;
    return feval_value(count + 1, ctx, false, call_param, nargout, true);
}
