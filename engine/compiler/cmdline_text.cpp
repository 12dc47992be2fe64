// The undoing of a text compiled for data, and the body of `eval`.
#include <algorithm>
#include <cstring>

#include "engine/compiler/cmdline.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"

int abandon_text_code(EngineContext* ctx) {
    if (ctx->frame < 0) return ST_OK;
    ctx->desc_base[ctx->frame + FRAME_WANT_OUT] = 0;
    return frame_exit(ctx);
}

int run_data_text(EngineContext* ctx, const char* text, int64_t length, int32_t wanted, int fewer,
                  int more) {
    const CodeLocation saved = ctx->location;
    int32_t count = 0;
    if (int st = compile_text_to_stack(ctx, text, length, &count)) {
        ctx->location = saved;
        return st;
    }
    // Every refusal abandons the compiled text.
    int refusal = 0;
    if (count < wanted)
        refusal = fewer;
    else if (count > wanted)
        refusal = more;
    else if (!code_is_data_only(ctx))
        refusal = ST_BAD_ARGUMENT;
    if (refusal) {
        abandon_text_code(ctx);
        ctx->location = saved;
        return refusal;
    }
    ctx->err_function = -1;
    ctx->err_line = 0;
    ctx->err_as_caller = 0;
    const int32_t frame = ctx->frame;
    const uint8_t was_text = ctx->running_text;
    ctx->running_text = 1;
    const int st = engine_run(ctx, 0);
    ctx->running_text = was_text;
    // A failed run stops at the text's frame, which no return took away:
    // without it the caller's frames see the error (and their try).
    if (st != 0 && ctx->frame == frame) abandon_text_code(ctx);
    ctx->location = saved;
    return st;
}

int take_text_argument(EngineContext* ctx, int position, bool statement, char** text,
                       int32_t* length, int32_t* units) {
    if (!value_is_char(ctx, position)) return ST_WRONG_ARG_TYPE;
    if (statement && int64_t(ctx->desc_top) + 3 >= ctx->desc_cap) return ST_STACK_OVERFLOW;
    // Room is checked for the longest encoding (three bytes a unit) before
    // the argument is rewritten, so that a request to grow leaves it as it was.
    int ndims = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    if (int st = arg_get_dims(ctx, position, &ndims, dims, &count)) return st;
    if (int64_t(ctx->data_cap) - (3 * count + 7) / 8 < ctx->data_top) return ST_DATA_OVERFLOW;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string_encoded(ctx, position, false, &bytes, &n))
        return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
    *units = int32_t((int64_t(n) + 7) / 8);
    *text = reinterpret_cast<char*>(ctx->data_base + ctx->data_cap - *units);
    std::memmove(*text, bytes, size_t(n));
    *length = n;
    return stack_drop_below(ctx, position, 1);
}

int core_eval(EngineContext* ctx, int nargout) {
    char* text = nullptr;
    int32_t n = 0;
    int32_t units = 0;
    if (int st = take_text_argument(ctx, 0, nargout < 0, &text, &n, &units)) return st;
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
    }
    ctx->data_cap -= units;
    const int st = eval_command_line(ctx, text, n, std::max(nargout, 0), running_library(ctx),
                                     {.forward_refs = true, .save_location = true});
    // Added back rather than restored: the capacity is that of the layout
    // the block has now.
    ctx->data_cap += units;
    if (st) {
        // The failure is located at the call of eval.
        ctx->err_function = -1;
        ctx->err_line = -1;
    }
    return st;
}
