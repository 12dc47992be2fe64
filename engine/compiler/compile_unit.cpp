// compile_unit: the statement compiler writes its records into the free
// data stack, the block generator keeps its structures (and the expression
// compiler its stack) in the free descriptor stack, and the code goes to
// the destination. Neither stack changes shape meanwhile, so the records
// stay where they were written; the destination and the text must lie
// outside the free parts of both stacks.
#include "engine/compiler/compile_unit.h"

#include "engine/compiler/blocks.h"
#include "engine/compiler/statements.h"
#include "engine/core/frames.h"
#include "engine/engine.h"

namespace {

// Words of the header, input slots and names before the code; the whole
// unit for a fragment.
int64_t header_words(const CodeWord* dest, int mode) {
    if (mode == COMPILE_FRAGMENT) return 0;
    const auto* h = reinterpret_cast<const FunctionBlockHeader*>(dest);
    const int64_t names = (h->flags & FB_NO_NAMES) ? 0 : int64_t(kNameWords) * h->locals;
    return kFunctionHeaderWords + h->inputs + names;
}

} // namespace

int compile_unit(CodeWord* dest, EngineContext* ctx, int32_t library, const char* text,
                 int64_t length, int64_t room, int64_t* written, int mode, UnitOptions options) {
    const int values = options.values;
    const int32_t first_line = options.first_line;
    ctx->err_where[0] = 0;
    ctx->err_function = mode >= 0 || mode == COMPILE_INLINE ? mode : -1;
    *written = 0;
    if (mode == COMPILE_MADE_UP_HEADER) {
        if (room < kFunctionHeaderWords) return ST_CODE_OVERFLOW;
        if (values < 0 || values > INT16_MAX || first_line < INT16_MIN || first_line > INT16_MAX)
            return ST_COMPILE_OVERFLOW;
        const CodeWord header[kFunctionHeaderWords] = {FB_NO_NAMES, 0, 0, CodeWord(values),
                                                       CodeWord(first_line)};
        for (int i = 0; i < kFunctionHeaderWords; ++i)
            dest[i] = header[i];
        *written = kFunctionHeaderWords;
    }

    auto* records = reinterpret_cast<int32_t*>(ctx->data_base + ctx->data_top);
    const int64_t record_cap = 2 * (int64_t(ctx->data_cap) - ctx->data_top);
    int64_t cells = 0;
    const bool function_text = mode >= 0 || mode == COMPILE_INLINE;
    if (int st = compile_statements(ctx, records, record_cap, &cells, text, length, dest, room,
                                    written, mode, options))
        return st;

    // The locals the code sees: a fragment's frame, or the header's names.
    const char* locals = nullptr;
    int32_t local_count = 0;
    bool constant = false;
    if (mode == COMPILE_FRAGMENT) {
        locals = options.names;
        local_count = options.name_count != nullptr ? *options.name_count : 0;
    } else if (function_text) {
        const auto* h = reinterpret_cast<const FunctionBlockHeader*>(dest);
        locals = function_local_names(h);
        local_count = h->locals;
        constant = (h->flags & FB_CONSTANT) != 0;
    }

    int32_t* blocks = ctx->desc_base + ctx->desc_top;
    const int64_t block_room = int64_t(ctx->desc_cap) - ctx->desc_top - 1;
    if (int st = generate_blocks(ctx, library, records, cells, blocks, block_room, dest, room,
                                 written, mode,
                                 {.constant = constant,
                                  .values = values,
                                  .expr_count = options.expr_count,
                                  .names = locals,
                                  .name_count = local_count,
                                  .ans = options.ans,
                                  .forward_refs = options.forward_refs}))
        return st;

    if (ctx->optimization >= 2) {
        const int64_t skip = header_words(dest, mode);
        optimize_jumps(dest + skip, *written - skip, ctx->optimization >= 3);
    }
    ctx->err_function = -1;
    ctx->err_line = 0;
    ctx->err_as_caller = 0;
    return ST_OK;
}
