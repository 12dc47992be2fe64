// The allocator of the variable area (first fit, merging runs of free blocks
// while it scans) and the sweep that a stack reset performs: only blocks
// owned by global or persistent variables (function-table entries of kind 1)
// survive it.
#include "engine/core/varblock.h"

#include "engine/core/indexing/var_index.h"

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
    varblock_reset_hints(ctx);
    var_layout_changed(ctx);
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

// The scan starts at the hint of the request's class: the first fit is the
// same as from the start, and a merge of free blocks before the hint gives
// none the class could use. Every release, free block written and merge
// moves the hints back; a sweep starts them over.
int alloc_variable(EngineContext* ctx, int32_t n, int32_t* cell) {
    if (n < 0 || uint32_t(n) > kVarSizeMask) return ST_TOO_LARGE;
    const int k = varblock_fit_class(uint32_t(n));
    const int64_t least = k < 4 ? k : int64_t(1) << (k - 2); // the class's least size
    const int64_t end = ctx->var_cells;
    int32_t& hint = varblock_fit_hint(ctx, k);
    int64_t at = hint;
    if (at < 0 || at >= end) at = 0;
    bool none_fits = true; // no free block of the least size from the hint up to at
    while (at < end) {
        uint32_t* header = varblock_header(ctx, int32_t(at));
        int64_t size = header[0] & kVarSizeMask;
        int64_t next = at + size + 1;
        if (next > end) break; // a damaged header: never step outside the area
        bool in_use = header[0] & kVarInUse;
        // A free block of exactly the size is taken as it is.
        if (!in_use && size != n && next < end) {
            uint32_t following = *varblock_header(ctx, int32_t(next));
            int64_t merged = size + (following & kVarSizeMask) + 1;
            if (!(following & kVarInUse) && at + merged + 1 <= end) {
                header[0] = uint32_t(merged);
                // A hint at the header just merged away comes back to this one.
                for (int j = 0; j < kVarFitClasses; ++j) {
                    int32_t& h = varblock_fit_hint(ctx, j);
                    if (h > at && h <= at + merged) h = int32_t(at);
                }
                varblock_note_free(ctx, int32_t(at), header[0]);
                continue;
            }
        }
        if (!in_use && size >= least && none_fits) {
            hint = int32_t(at);
            none_fits = false;
        }
        if (in_use || size < n) {
            at = next;
            continue;
        }
        if (size != n) varblock_write_free(ctx, int32_t(at + n + 1), int32_t(size - n - 1));
        header[0] = uint32_t(n) | kVarInUse;
        header[1] = 0;
        *cell = int32_t(at + 1);
        var_walk_forget(ctx, *cell);
        return 0;
    }
    // The element offsets are a cache: their room goes before growth.
    if (var_index_drop_all(ctx)) return alloc_variable(ctx, n, cell);
    // A free block at the end joins the new room: ask for the whole block.
    ctx->grow_bytes = 8 * (int64_t(n) + 2);
    return ST_VARIABLE_OVERFLOW;
}

int32_t variable_cells_used(EngineContext* ctx) {
    int64_t used = 0;
    for_each_block(ctx, [&](uint32_t* header) {
        if (header[0] & kVarInUse) used += int64_t(header[0] & kVarSizeMask) + 1;
    });
    return int32_t(used - var_index_cells(ctx));
}
