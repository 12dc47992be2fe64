// Blocks of the variable area: a header cell whose first word holds the
// number of data cells (bits 0-29), the in-use bit 30 and the keep mark 31
// used only by the sweep of engine_reset_stacks. A block is named by its
// first data cell (header index + 1); blocks tile the area without gaps.
// Owners release a block by clearing its in-use bit; neighbouring free blocks
// are merged by later allocations as they scan past them. The header's
// second word is 0, or for a block that keeps room in front of itself (see
// varblock_grow_front) the size of that room: a block in use right before
// it, marked kVarFrontRoom in its own second word.
#pragma once

#include "engine/core/context_fields.h"
#include "engine/core/indexing/var_walk.h"
#include "engine/engine.h"

constexpr uint32_t kVarSizeMask = 0x3fffffff;
constexpr uint32_t kVarInUse = 1u << 30;
constexpr uint32_t kVarKeep = 1u << 31;
// The second header word of the room a block keeps in front of itself;
// above every size, so no block's own second word equals it.
constexpr uint32_t kVarFrontRoom = 0xF207F207u;
static_assert(kVarFrontRoom > kVarSizeMask);

inline uint32_t* varblock_header(EngineContext* ctx, int32_t header_index) {
    return reinterpret_cast<uint32_t*>(ctx->var_base + header_index);
}

// The allocator's size classes: sizes 0 to 3 each their own, then one class
// per power of two. A request starts its scan at the hint of its class: no
// free block before it holds the least size of the class, so a small hole
// never makes larger requests rescan the blocks after it. Class 0's hint is
// var_scan_start: every block before it is in use.
constexpr int kVarFitClasses = 32;
static_assert(sizeof(EngineContext::var_fit_start) / 4 == kVarFitClasses);

inline int varblock_fit_class(uint32_t n) {
    return n < 4 ? int(n) : 33 - __builtin_clz(n);
}

inline int32_t& varblock_fit_hint(EngineContext* ctx, int k) {
    return k == 0 ? ctx->var_scan_start : ctx->var_fit_start[k];
}

// A free block of n data cells at header_index: the hints of the classes it
// can serve go back to it.
inline void varblock_note_free(EngineContext* ctx, int32_t header_index, uint32_t n) {
    if (header_index < ctx->var_scan_start) ctx->var_scan_start = header_index;
    for (int k = varblock_fit_class(n); k >= 1; --k) {
        int32_t& hint = ctx->var_fit_start[k];
        if (header_index < hint) hint = header_index;
    }
}

// After headers were written by other means: every scan starts over.
inline void varblock_reset_hints(EngineContext* ctx) {
    for (int k = 0; k < kVarFitClasses; ++k)
        varblock_fit_hint(ctx, k) = 0;
}

// Writes a free block of n data cells whose header is at header_index.
inline void varblock_write_free(EngineContext* ctx, int32_t header_index, int32_t n) {
    uint32_t* h = varblock_header(ctx, header_index);
    h[0] = uint32_t(n) & kVarSizeMask;
    h[1] = 0;
    varblock_note_free(ctx, header_index, h[0]);
}

// Spare blocks of a real scalar (3 cells): a returning call leaves its
// scalars' blocks in use, their memos forgotten and their second header word
// marked, and the next allocation of 3 cells takes one without a walk. They
// belong to one var_layout; an allocation that finds no room releases them
// first, and the cells used do not count them.
constexpr uint32_t kVarSpare = 0x5BA2E0F3u;
static_assert(kVarSpare > kVarSizeMask && kVarSpare != kVarFrontRoom);
constexpr int kVarSpares = 8;
static_assert(sizeof(EngineContext::var_spares) / 4 == kVarSpares + 2);

// The spares of the current layout: their count (none after a change).
inline int32_t& varblock_spare_count(EngineContext* ctx) {
    int32_t* s = ctx->var_spares;
    if (uint32_t(s[0]) != ctx->var_layout || s[1] < 0 || s[1] > kVarSpares) {
        s[0] = int32_t(ctx->var_layout);
        s[1] = 0;
    }
    return s[1];
}

// Takes a spare block: its cell, or 0 when there is none. A spare's memos
// went when it was kept.
inline int32_t varblock_take_spare(EngineContext* ctx) {
    int32_t& count = varblock_spare_count(ctx);
    while (count > 0) {
        const int32_t cell = ctx->var_spares[1 + count--];
        if (cell < 1 || int64_t(cell) + 3 > ctx->var_cells) continue;
        uint32_t* h = varblock_header(ctx, cell - 1);
        if (h[0] != (3 | kVarInUse) || h[1] != kVarSpare) continue;
        h[1] = 0;
        return cell;
    }
    return 0;
}

// Releases every spare block: true when there was one.
bool varblock_drop_spares(EngineContext* ctx);

// Releases every block except those that global-variable entries of the
// function table own.
void varblock_sweep_keep_globals(EngineContext* ctx);

// alloc_variable without the spares.
int varblock_alloc_walk(EngineContext* ctx, int32_t n, int32_t* cell);

// Allocates a block of n data cells, a spare for 3, else first fit, and
// gives its cell; 5 when no free block can hold it. The data cells are not
// cleared.
inline int alloc_variable(EngineContext* ctx, int32_t n, int32_t* cell) {
    if (n == 3 && (*cell = varblock_take_spare(ctx)) != 0) return 0;
    return varblock_alloc_walk(ctx, n, cell);
}

// Cells of the blocks in use, headers included.
int32_t variable_cells_used(EngineContext* ctx);

// The data cells of the block named by cell.
inline uint64_t* varblock_data(EngineContext* ctx, int32_t cell) {
    return ctx->var_base + cell;
}

// Data cells of the block named by cell.
inline int32_t varblock_cells(EngineContext* ctx, int32_t cell) {
    return int32_t(*varblock_header(ctx, cell - 1) & kVarSizeMask);
}

// Releases the room the block whose header is at header_index keeps in
// front of itself, and forgets it.
void varblock_release_front(EngineContext* ctx, int32_t header_index);

inline void varblock_release(EngineContext* ctx, int32_t cell) {
    if (cell <= 0) return;
    var_walk_forget(ctx, cell);
    uint32_t* h = varblock_header(ctx, cell - 1);
    *h &= ~kVarInUse;
    varblock_note_free(ctx, cell - 1, *h & kVarSizeMask);
    if (h[1] != 0) varblock_release_front(ctx, cell - 1);
}

// Keeps the 3-cell block at cell as a spare, or releases it when no spare
// place is left.
inline void varblock_keep_spare(EngineContext* ctx, int32_t cell) {
    int32_t& count = varblock_spare_count(ctx);
    uint32_t* h = varblock_header(ctx, cell - 1);
    if (count == kVarSpares || h[0] != (3 | kVarInUse) || h[1] != 0) {
        varblock_release(ctx, cell);
        return;
    }
    var_walk_forget(ctx, cell);
    h[1] = kVarSpare;
    ctx->var_spares[2 + count++] = cell;
}

// Gives the block at cell `units` more data cells in front of its data,
// which keep their contents behind them; *fresh names the block then. The
// cells come from the room the block keeps in front of itself; without
// enough, the block moves to a new one with room in front of half its size,
// so that n steps copy O(n) cells in all. 5 when no block can hold it
// (nothing changed).
int varblock_grow_front(EngineContext* ctx, int32_t cell, int32_t units, int32_t* fresh);
