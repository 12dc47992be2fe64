// cancel([flag]): stops the running handler with 402; cancel(false) makes
// the handler call succeed without routing its outputs.
#include "engine/builtin.h"
#include "runtime/handlers/handler_call.h"

int builtin_cancel(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(selector);
    if (nargin > 0) {
        bool flag = true;
        if (int st = pop_bool(ctx, &flag)) return as_overload(st);
        if (!flag && host != nullptr && host->block != nullptr) host->block->cancel_kept = 1;
    }
    return ST_CANCELLED;
}
