// The allocator of the variable area (first fit, merging runs of free blocks
// while it scans) and the sweep that a stack reset performs: only blocks
// owned by global or persistent variables (function-table entries of kind 1)
// survive it.
#include "engine/core/varblock.h"

#include <algorithm>
#include <cstring>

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

bool varblock_drop_spares(EngineContext* ctx) {
    bool dropped = false;
    while (const int32_t cell = varblock_take_spare(ctx)) {
        varblock_release(ctx, cell);
        dropped = true;
    }
    return dropped;
}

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
    // The room kept in front of a surviving block is no global's: it goes.
    for_each_block(ctx, [](uint32_t* header) {
        if (!(header[0] & kVarKeep))
            header[0] &= kVarSizeMask;
        else if (header[1] != kVarFrontRoom)
            header[1] = 0;
    });
}

namespace {

// The header index of the room kept in front of the block whose header is
// at h, or -1 when the block keeps none (or the words do not agree).
int64_t front_room(EngineContext* ctx, int32_t h) {
    const uint32_t g = varblock_header(ctx, h)[1];
    if (g == 0 || g > kVarSizeMask) return -1;
    const int64_t at = int64_t(h) - g - 1;
    if (at < 0) return -1;
    const uint32_t* room = varblock_header(ctx, int32_t(at));
    if (room[0] != (g | kVarInUse) || room[1] != kVarFrontRoom) return -1;
    return at;
}

} // namespace

void varblock_release_front(EngineContext* ctx, int32_t header_index) {
    const int64_t at = front_room(ctx, header_index);
    varblock_header(ctx, header_index)[1] = 0;
    if (at < 0) return;
    uint32_t* room = varblock_header(ctx, int32_t(at));
    room[0] &= kVarSizeMask;
    room[1] = 0;
    varblock_note_free(ctx, int32_t(at), room[0]);
}

int varblock_grow_front(EngineContext* ctx, int32_t cell, int32_t units, int32_t* fresh) {
    const int32_t h = cell - 1;
    const int64_t n = varblock_cells(ctx, cell);
    if (units < 1 || n + units > kVarSizeMask) return ST_TOO_LARGE;
    const int64_t at = front_room(ctx, h);
    const int64_t g = at < 0 ? 0 : varblock_header(ctx, h)[1];
    var_walk_forget(ctx, cell);
    if (g > units) {
        // The room keeps at least one cell, so that its header stays apart.
        varblock_header(ctx, int32_t(at))[0] = uint32_t(g - units) | kVarInUse;
        uint32_t* header = varblock_header(ctx, h - units);
        header[0] = uint32_t(n + units) | kVarInUse;
        header[1] = uint32_t(g - units);
        *fresh = cell - units;
        var_walk_forget(ctx, *fresh);
        return 0;
    }
    const int64_t room = std::min<int64_t>(n / 2 + 16, kVarSizeMask - 1 - n - units);
    if (room < 1) return ST_TOO_LARGE;
    int32_t block;
    if (int st = alloc_variable(ctx, int32_t(room + 1 + n + units), &block)) return st;
    uint32_t* front = varblock_header(ctx, block - 1);
    front[0] = uint32_t(room) | kVarInUse;
    front[1] = kVarFrontRoom;
    const int32_t moved = block + int32_t(room) + 1;
    uint32_t* header = varblock_header(ctx, moved - 1);
    header[0] = uint32_t(n + units) | kVarInUse;
    header[1] = uint32_t(room);
    std::memcpy(varblock_data(ctx, moved + units), varblock_data(ctx, cell), size_t(n) * 8);
    varblock_release(ctx, cell);
    *fresh = moved;
    var_walk_forget(ctx, moved);
    return 0;
}

// The scan starts at the hint of the request's class: the first fit is the
// same as from the start, and a merge of free blocks before the hint gives
// none the class could use. Every release, free block written and merge
// moves the hints back; a sweep starts them over.
int varblock_alloc_walk(EngineContext* ctx, int32_t n, int32_t* cell) {
    if (n < 0 || uint32_t(n) > kVarSizeMask) return ST_TOO_LARGE;
    const int k = varblock_fit_class(uint32_t(n));
    const int64_t least = k < 4 ? k : int64_t(1) << (k - 2); // the class's least size
    const int64_t end = ctx->var_cells;
    int32_t& hint = varblock_fit_hint(ctx, k);
    int64_t at = hint;
    if (at < 0 || at >= end) at = 0;
    // The common case of a block released and asked for again at once (a
    // call's scalars): the free block at the hint has exactly the size.
    if (uint32_t* header = varblock_header(ctx, int32_t(at));
        header[0] == uint32_t(n) && at + n + 1 <= end) {
        // Every block up to this one's end is in use now.
        hint = int32_t(at + n + 1 < end ? at + n + 1 : at);
        header[0] = uint32_t(n) | kVarInUse;
        header[1] = 0;
        *cell = int32_t(at + 1);
        var_walk_forget(ctx, *cell);
        return 0;
    }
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
    // The element offsets and the spares are caches: their room goes
    // before growth.
    if (var_index_drop_all(ctx) || varblock_drop_spares(ctx)) return alloc_variable(ctx, n, cell);
    // A free block at the end joins the new room: ask for the whole block.
    ctx->grow_bytes = 8 * (int64_t(n) + 2);
    return ST_VARIABLE_OVERFLOW;
}

int32_t variable_cells_used(EngineContext* ctx) {
    int64_t used = 0;
    for_each_block(ctx, [&](uint32_t* header) {
        if ((header[0] & kVarInUse) && header[1] != kVarSpare)
            used += int64_t(header[0] & kVarSizeMask) + 1;
    });
    return int32_t(used - var_index_cells(ctx));
}
