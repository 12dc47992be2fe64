// The entries that run code from outside the interpreter loop: a user
// function by name, for the host or a library (run_by_name,
// run_in_library), and the deferred calls library code queues, which the
// loop runs between two instructions.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/calls.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"

namespace {

// A deferred value entry: exported records {int32 n; int32 0; n + 1 value
// records}, the function value and its arguments, called with no results.
// A call that cannot be set up is dropped and leaves the stacks and the
// location as they were.
void run_deferred_value(EngineContext* ctx, uintptr_t argument) {
    const auto* list = reinterpret_cast<const uint8_t*>(argument);
    int32_t count;
    std::memcpy(&count, list, 4);
    if (count < 0) return;
    const CodeLocation saved = ctx->location;
    const int32_t depth = ctx->desc_top;
    const uint8_t* record = list + 8;
    int st = 0;
    for (int32_t i = 0; i <= count && st == 0; ++i) {
        ValueRecord head;
        std::memcpy(&head, record, sizeof head);
        st = push_value_record(ctx, record);
        record += sizeof head + 8 * int64_t(head.size);
    }
    if (st == 0) st = feval_value(count + 1, ctx, false, 0, 0, true);
    if (st == 0) return;
    leave_frames(ctx, depth > 0 ? depth : -1);
    if (ctx->desc_top > depth) stack_drop_below(ctx, 0, (ctx->desc_top - depth) / 3);
    ctx->location = saved;
}

// Runs the function of entry `index` (< 0: the first compiled one named
// `name`), as run_by_name tells.
int run_entry(EngineContext* ctx, const char* name, int32_t index, int32_t call_param, int nargin,
              int nargout, bool sandboxed) {
    // Setting up a call in the middle of a run would move the location of
    // the code that runs: refused unless the caller marked the call nested.
    if (ctx->running && !ctx->location.flag) return ST_BUSY;
    const CodeLocation saved = ctx->location;
    const uint8_t was_running = ctx->running;
    const FunctionBlockHeader* block = nullptr;
    int st = index < 0 ? find_compiled_function(ctx, name, &block, &index)
                       : user_function_block(ctx, index, &block);
    if (st == 0) st = enter_function(ctx, nullptr, block, call_param, 0, nargout, nargin);
    if (st) {
        name32_store(ctx->err_where, name, -1);
        ctx->err_where[kName32] = 0;
        ctx->err_function = -1;
        ctx->err_line = 0;
        ctx->err_as_caller = 0;
        err_display(ctx, st, true);
        ctx->location.kind = 0;
    } else {
        if (sandboxed) ctx->desc_base[ctx->frame + FRAME_SANDBOXED] = 1;
        code_location_of(ctx, function_first_code(block), &ctx->location);
        ctx->location.flag = saved.flag;
        st = engine_run(ctx, 0);
    }
    // A nested run leaves the run that called it as it found it.
    if (saved.flag) {
        ctx->location = saved;
        ctx->running = was_running;
    }
    return st;
}

} // namespace

void run_deferred_callback(EngineContext* ctx, const CodeWord** ip) {
    if (ctx->deferred_count <= 0) return;
    const DeferredCall call = ctx->deferred[0];
    const int32_t n = std::min<int32_t>(ctx->deferred_count, 16);
    std::memmove(ctx->deferred, ctx->deferred + 1, size_t(n - 1) * sizeof(DeferredCall));
    ctx->deferred_count = n - 1;
    if (ip) code_offset(ctx, *ip);
    if (call.function != 0)
        reinterpret_cast<DeferredFn>(call.function)(ctx, call.argument);
    else
        run_deferred_value(ctx, call.argument);
    if (ip) *ip = code_pointer(ctx);
}

int run_by_name(EngineContext* ctx, const char* name, int32_t call_param, int nargin, int nargout,
                bool sandboxed) {
    return run_entry(ctx, name, -1, call_param, nargin, nargout, sandboxed);
}

int run_in_library(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                   bool sandboxed) {
    const int n = int(std::strlen(name));
    const int32_t index =
        n > kName32 ? -1 : find_function(nullptr, name, n, ctx, 0, library, false, nullptr);
    if (index < 0) return ST_UNDEFINED_FUNCTION;
    return run_entry(ctx, name, index, library, nargin, nargout, sandboxed);
}
