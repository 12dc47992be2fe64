// The text-running builtins sandbox, sandboxtrust and str2obj, and split and
// findstr, which keep old names working.
#include "engine/corefun/evalfuns.h"

#include <cstring>

#include "engine/base/status.h"
#include "engine/compiler/cmdline.h"
#include "engine/core/args.h"
#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/interp.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/corefun/strfuns.h"

namespace {

// Position of the first occurrence of sep in s[from, n), or -1.
int32_t find_units(const uint16_t* s, int32_t n, int32_t from, const uint16_t* sep, int32_t m) {
    // A plain scan that stops once fewer than m units remain. With m of 0 it would match at from
    // at once, which is why `builtin_split` never passes an empty separator.
    for (int32_t i = from; i + m <= n; ++i)
        if (std::memcmp(s + i, sep, size_t(m) * sizeof(uint16_t)) == 0) return i;
    return -1;
}

} // namespace

// Empty chunks are skipped: s "a,,b" with separator "," gives {"a","b"}. Leading or trailing
// separators add nothing, and an empty s gives an empty list.
int builtin_split(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 2, "SS")) return st;
    uint16_t* s;
    uint16_t* sep;
    int32_t n;
    int32_t m;
    if (arg_get_string16(ctx, 1, &s, &n) != 0 || arg_get_string16(ctx, 0, &sep, &m) != 0)
        return ST_WRONG_ARG_TYPE;
    // The chunks are pushed above both arguments, whose payloads stay put.
    if (int st = push_empty_list(ctx)) return st;
    int32_t c = 0;
    while (c < n) {
        // An empty separator would never advance the search: the rest is one chunk.
        const int32_t at = m == 0 ? -1 : find_units(s, n, c, sep, m);
        const int32_t end = at < 0 ? n : at;
        if (end > c) {
            uint16_t* out;
            if (int st = push_string(ctx, end - c, &out)) return st;
            std::memcpy(out, s + c, size_t(end - c) * sizeof(uint16_t));
            if (int st = list_append_top(ctx)) return st;
        }
        if (at < 0) break;
        // The search resumes just after the separator, so matches never overlap.
        c = at + m;
    }
    // Removes the two arguments from under the list, leaving the list as the only result.
    return stack_drop_below(ctx, 1, 2);
}

// Writes the obsolescence warning to descriptor 2, then hands the same two arguments to
// `core_strfind`.
int builtin_findstr(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    static const char kWarning[] =
        "Warning: call to obsolete function findstr, replaced by strfind";
    if (int st = io_write(ctx, 2, kWarning, int(sizeof kWarning) - 1)) return st;
    if (int st = io_write_newline(ctx, 2)) return st;
    return core_strfind(ctx);
}

// The text is the deepest argument. With two arguments, the other one supplies the frame's
// variables.
int builtin_sandbox(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin < 1 || nargin > 2) return ST_BAD_ARGUMENT;
    const bool statement = nargout < 0;
    char* text = nullptr;
    int32_t n = 0;
    int32_t units = 0;
    if (int st = take_text_argument(ctx, nargin - 1, statement, &text, &n, &units)) return st;
    if (statement) {
        // A value is left where the call was.
        if (int st = push_null(ctx)) return st;
        if (nargin == 2) stack_roll(ctx, 2, 1);
    }
    // The text's unit count is taken off the data capacity while the text runs. It is given back
    // before the status is checked, so a failing run restores it too.
    ctx->data_cap -= units;
    // One output is the struct of the variables the text leaves; a call
    // that asks for none runs the text for its effects only.
    const bool want_struct = nargout >= 1;
    const int st = eval_command_line(ctx, text, n, want_struct ? 1 : 0, running_library(ctx),
                                     {.new_frame = true,
                                      .frame_variables = nargin == 2,
                                      .variables_struct = want_struct,
                                      .forward_refs = true,
                                      .ans = true,
                                      .skip_definitions = true,
                                      .save_location = true});
    ctx->data_cap += units;
    if (st) return st;
    // The current frame is marked sandboxed only when the evaluation succeeded.
    ctx->desc_base[ctx->frame + FRAME_SANDBOXED] = 1;
    return 0;
}

// Takes either a function reference, whose target names the function and its library, or a
// character name looked up in the running library. A negative library becomes 0.
int builtin_sandboxtrust(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    char name[kFunctionNameMax + 1];
    int32_t library = running_library(ctx);
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_class(d) == VALUE_TYPED && d->kind == BLOCK_FUNCTION_REF) {
        if (int st = function_ref_target(ctx, 0, name, &library)) return st;
    } else if (value_is_char(ctx, 0)) {
        int32_t n = 0;
        if (arg_get_string8_copy(ctx, 0, name, int32_t(sizeof name), &n) != 0)
            return err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, nullptr);
        name[n] = 0;
    } else {
        return ST_WRONG_ARG_TYPE;
    }
    if (library < 0) library = 0;
    const int32_t index = find_function_qualified(kFunctionNameMax * 2 + 2, name, ctx, library);
    if (index < 0) return err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, name);
    const FunctionBlockHeader* block = nullptr;
    if (int st = user_function_block(ctx, index, &block)) return st;
    // The trusted flag is set on the function's own block, so it stays set after this call; the
    // argument is then dropped.
    const_cast<FunctionBlockHeader*>(block)->flags |= FB_TRUSTED;
    stack_drop_below(ctx, 0, 1);
    return 0;
}

// At least one value is produced even with no outputs requested. After `run_data_text`, the source
// text is removed from under the results and their order is reversed.
int builtin_str2obj(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    const int wanted = nargout < 1 ? 1 : nargout;
    char* text = nullptr;
    int32_t n = 0;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    if (int st = arg_get_string8(ctx, 0, &text, &n))
        return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
    if (int st = run_data_text(ctx, text, n, wanted, ST_TOO_MANY_OUTPUTS, ST_TOO_FEW_ARGOUT))
        return st;
    stack_drop_below(ctx, wanted, 1);
    return stack_reverse(ctx, wanted);
}
