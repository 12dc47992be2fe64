// The sweep of the variable area that a stack reset performs: only blocks
// owned by global or persistent variables (function-table entries of kind 1)
// survive it.
#include "engine/core/varblock.h"

namespace {

// Calls fn(header) for every block header; stops at a size that would leave
// the area, so a damaged area is never walked past its end.
template <class Fn> void for_each_block(EngineContext* ctx, Fn fn) {
    int64_t h = 0;
    while (h < ctx->var_cells) {
        uint32_t* header = varblock_header(ctx, int32_t(h));
        int64_t next = h + int64_t(header[0] & kVarSizeMask) + 1;
        if (next > ctx->var_cells) return;
        fn(header);
        h = next;
    }
}

} // namespace

void varblock_sweep_keep_globals(EngineContext* ctx) {
    for_each_block(ctx, [](uint32_t* header) { header[0] &= ~kVarKeep; });
    for (int32_t e = 1; e < ctx->fun_count && e < ctx->fun_max; ++e) {
        const int32_t* entry = reinterpret_cast<const int32_t*>(ctx->code_base + 8 * e);
        int32_t cell = entry[2];
        if (entry[0] != 1 || cell < 1 || cell > ctx->var_cells) continue;
        *varblock_header(ctx, cell - 1) |= kVarKeep;
    }
    for_each_block(ctx, [](uint32_t* header) {
        if (!(header[0] & kVarKeep)) header[0] &= kVarSizeMask;
    });
}
