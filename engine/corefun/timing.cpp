// The stopwatch builtins tic and toc, which read the host's clock, and the
// stub of builtins this platform does not offer.
#include "engine/corefun/timing.h"
#include "engine/builtin.h"
#include "engine/core/context_fields.h"

namespace {

// The stopwatch of tic and toc: the context's slot, kind 1.
int stopwatch(EngineContext* ctx, int reset, double* seconds) {
    if (ctx->clock_fn == nullptr) return ST_ILLEGAL;
    uint8_t* slot = ctx->clock_slots ? ctx->clock_slots + ctx->clock_slot_offset : nullptr;
    *seconds = ctx->clock_fn(slot, 1, reset, ctx->clock_arg);
    return 0;
}

} // namespace

int builtin_tic(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 0) return ST_BAD_ARGUMENT;
    double ignored;
    return stopwatch(ctx, 1, &ignored);
}

int builtin_toc(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin != 0) return ST_BAD_ARGUMENT;
    double seconds;
    if (int st = stopwatch(ctx, 0, &seconds)) return st;
    // `toc;` asks for no value and must leave none.
    return nargout == 0 ? 0 : push_real(ctx, seconds);
}

int not_supported_stub(EngineContext*, int, int, uintptr_t) {
    return ST_NOT_SUPPORTED;
}
