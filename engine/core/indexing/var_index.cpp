// The element offsets of a few containers (engine/core/indexing/var_index.h).
#include "engine/core/indexing/var_index.h"

#include <algorithm>

#include "engine/core/containers.h"
#include "engine/core/varblock.h"

void var_index_drop(EngineContext* ctx, int slot) {
    VarIndex& x = var_walk(ctx)->index[slot];
    const int32_t block = x.block;
    const bool ours = var_walk_valid(ctx, x.layout);
    x = VarIndex{};
    // A block of an earlier layout went with the area's sweep.
    if (ours && block > 0 && block < ctx->var_cells) varblock_release(ctx, block);
}

// Whether any slot held a block is read before var_index_drop clears the slot, and every slot is
// dropped even after one is found.
bool var_index_drop_all(EngineContext* ctx) {
    bool any = false;
    for (int i = 0; i < kIndexSlots; ++i) {
        any = any || var_walk(ctx)->index[i].block != 0;
        var_index_drop(ctx, i);
    }
    return any;
}

// Offsets are used only when cell, container, record size and element count all match those noted,
// so a container that changed size is never read through stale offsets; e outside 0..count-1 gives
// -1.
int64_t var_index_find(EngineContext* ctx, int32_t cell, int64_t container, int64_t size,
                       int64_t count, int64_t e) {
    if (e < 0 || e >= count) return -1;
    for (const VarIndex& x : var_walk(ctx)->index) {
        if (x.block != 0 && var_walk_valid(ctx, x.layout) && x.cell == cell &&
            x.container == container && x.size == size && x.count == count)
            return reinterpret_cast<const int32_t*>(varblock_data(ctx, x.block))[e];
    }
    return -1;
}

namespace {

// The slot for new offsets of a container: its old ones, a free slot, or
// the next in turn.
int slot_for(EngineContext* ctx, int32_t cell, int64_t container) {
    VarWalk* w = var_walk(ctx);
    for (int i = 0; i < kIndexSlots; ++i)
        if (w->index[i].block != 0 && w->index[i].cell == cell &&
            w->index[i].container == container)
            return i;
    for (int i = 0; i < kIndexSlots; ++i)
        if (w->index[i].block == 0 || !var_walk_valid(ctx, w->index[i].layout)) return i;
    // A next_index outside the slots restarts the turn at slot 0.
    const int i = w->next_index >= 0 && w->next_index < kIndexSlots ? w->next_index : 0;
    w->next_index = (i + 1) % kIndexSlots;
    return i;
}

} // namespace

void var_index_walked(EngineContext* ctx, int32_t cell, int64_t container, int64_t count,
                      int64_t per, int64_t first, int64_t end, int64_t records) {
    VarWalk* w = var_walk(ctx);
    // Walks of 16 records or fewer are left to the element memo, and containers under 64 elements
    // are never indexed.
    if (records <= kIndexReach || count < kIndexMin || per < 1 || ctx->var_layout == 0) return;
    w->walked = int32_t(std::min<int64_t>(int64_t(w->walked) + records, INT32_MAX));
    // walked is reset only when offsets are taken: with count 100, long walks of 40, 30 and 30
    // records reach it on the third.
    if (w->walked < count || count > INT32_MAX || end > INT32_MAX) return;
    w->walked = 0;
    const int slot = slot_for(ctx, cell, container);
    var_index_drop(ctx, slot);
    const int64_t asked = ctx->grow_bytes;
    int32_t block;
    // Each 8-byte cell holds two int32 offsets, so 101 elements need 51 cells.
    if (alloc_variable(ctx, int32_t((count + 1) / 2), &block)) {
        // Walking on is the answer when the area is full: no growth for this.
        ctx->grow_bytes = asked;
        return;
    }
    const uint64_t* base = varblock_data(ctx, cell);
    auto* offsets = reinterpret_cast<int32_t*>(varblock_data(ctx, block));
    int64_t at = first;
    for (int64_t e = 0; e < count; ++e) {
        offsets[e] = int32_t(at);
        for (int64_t i = 0; i < per; ++i) {
            // Each element is per records; a record whose header or length would cross end stops
            // the taking and frees the block.
            const int64_t len = at + 2 <= end ? 2 + int64_t(as_record(base + at)->size) : 0;
            if (len < 2 || at + len > end) {
                varblock_release(ctx, block);
                return;
            }
            at += len;
        }
    }
    // The records must end exactly at end, or the element count and records disagree.
    if (at != end) {
        varblock_release(ctx, block);
        return;
    }
    const int32_t size = as_record(base + container)->size;
    w->index[slot] =
        VarIndex{block, ctx->var_layout, cell, int32_t(container), int32_t(count), size};
}

int32_t var_index_cells(EngineContext* ctx) {
    int32_t cells = 0;
    for (const VarIndex& x : var_walk(ctx)->index)
        if (x.block > 0 && x.block < ctx->var_cells) cells += varblock_cells(ctx, x.block) + 1;
    return cells;
}
