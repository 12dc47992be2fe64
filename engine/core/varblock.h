// Blocks of the variable area: a header cell whose first word holds the
// number of data cells (bits 0-29), the in-use bit 30 and the keep mark 31
// used only by the sweep of engine_reset_stacks. A block is named by its
// first data cell (header index + 1); blocks tile the area without gaps.
// Owners release a block by clearing its in-use bit; neighbouring free blocks
// are merged by later allocations as they scan past them.
#pragma once

#include "engine/core/indexing/var_walk.h"
#include "engine/engine.h"

constexpr uint32_t kVarSizeMask = 0x3fffffff;
constexpr uint32_t kVarInUse = 1u << 30;
constexpr uint32_t kVarKeep = 1u << 31;

inline uint32_t* varblock_header(EngineContext* ctx, int32_t header_index) {
    return reinterpret_cast<uint32_t*>(ctx->var_base + header_index);
}

// Writes a free block of n data cells whose header is at header_index.
inline void varblock_write_free(EngineContext* ctx, int32_t header_index, int32_t n) {
    uint32_t* h = varblock_header(ctx, header_index);
    h[0] = uint32_t(n) & kVarSizeMask;
    h[1] = 0;
    if (header_index < ctx->var_scan_start) ctx->var_scan_start = header_index;
}

// Releases every block except those that global-variable entries of the
// function table own.
void varblock_sweep_keep_globals(EngineContext* ctx);

// Allocates a block of n data cells, first fit, and gives its cell; 5 when
// no free block can hold it. The data cells are not cleared.
int alloc_variable(EngineContext* ctx, int32_t n, int32_t* cell);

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

inline void varblock_release(EngineContext* ctx, int32_t cell) {
    if (cell <= 0) return;
    var_walk_forget(ctx, cell);
    *varblock_header(ctx, cell - 1) &= ~kVarInUse;
    if (cell - 1 < ctx->var_scan_start) ctx->var_scan_start = cell - 1;
}
