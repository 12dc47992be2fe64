// Texts compiled for a builtin that runs them: the undoing of a text
// compiled for data, inline functions built from an expression, and the
// body of `eval`.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/compiler/cmdline.h"
#include "engine/compiler/compile_unit.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/strings.h"

int abandon_text_code(EngineContext* ctx) {
    if (ctx->frame < 0) return ST_OK;
    ctx->desc_base[ctx->frame + FRAME_WANT_OUT] = 0;
    return frame_exit(ctx);
}

int compile_inline_function(EngineContext* ctx, const char* text, int64_t length, int32_t library,
                            int outputs) {
    if (length < 0) length = int64_t(std::strlen(text));
    if (length > INT32_MAX) return ST_TOO_LARGE;
    const int64_t half = (int64_t(ctx->data_cap) - ctx->data_top) / 2;
    uint8_t* block = nullptr;
    if (int st = push_block(ctx, half * 8, BLOCK_INLINE_FUNCTION, reinterpret_cast<void**>(&block)))
        return st;
    ctx->err_function = -2;
    // {i16 words; the header and the code; i16 source length 0}.
    const int64_t room = (half * 8 - 4) / 2;
    int64_t written = 0;
    int st = compile_unit(reinterpret_cast<CodeWord*>(block + 2), ctx, library, text, length, false,
                          room, &written, nullptr, nullptr, 0, COMPILE_MADE_UP_HEADER, 1, outputs,
                          nullptr, false, true, false);
    if (st) return st == ST_CODE_OVERFLOW ? ST_DATA_OVERFLOW : st;
    if (written > INT16_MAX) return ST_COMPILE_OVERFLOW;
    block = reinterpret_cast<uint8_t*>(value_payload(ctx, 0));
    const int16_t words = int16_t(written), source = 0;
    std::memcpy(block, &words, 2);
    std::memcpy(block + 2 + 2 * written, &source, 2);
    const int64_t bytes = 2 + 2 * written + 2;
    const int32_t units = int32_t((bytes + 7) / 8);
    ValueDescriptor* d = value_descriptor(ctx, 0);
    std::memset(block + bytes, 0, size_t(int64_t(units) * 8 - bytes));
    ctx->data_top -= d->size - units;
    d->size = units;
    return ST_OK;
}

int core_eval(EngineContext* ctx, int nargout) {
    const int32_t library = ctx->frame >= 0 ? ctx->desc_base[ctx->frame + FRAME_CALL_PARAM] : 0;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string_encoded(ctx, 0, false, &bytes, &n))
        return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
    // The text moves to the far end of the free data stack, which is kept
    // from the compiler while it runs.
    const int32_t units = int32_t((int64_t(n) + 7) / 8);
    if (int64_t(ctx->data_cap) - units < ctx->data_top) return ST_DATA_OVERFLOW;
    if (nargout < 0 && int64_t(ctx->desc_top) + 3 >= ctx->desc_cap) return ST_STACK_OVERFLOW;
    char* text = reinterpret_cast<char*>(ctx->data_base + ctx->data_cap - units);
    std::memmove(text, bytes, size_t(n));
    stack_drop_below(ctx, 0, 1);
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
    }
    ctx->data_cap -= units;
    const int st = eval_command_line(false, ctx, text, n, std::max(nargout, 0), false, library,
                                     false, true, false, false, true);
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
