// Memos of the last walks into variables' records, so that repeated steps
// into one container need no walk from its start: the records that enclose
// a target (whose sizes change with it), and for a few containers the last
// element record reached and the container's element count. All are offsets
// in cells, trusted only while their block was not allocated, released or
// rewritten since (the block forgets them) and the context's var_layout is
// the count they were taken at (counted up when the whole variable area
// changes). Steps that change a variable's sizes keep what stays right.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/engine.h"

constexpr int kWalkDepth = 8;
constexpr int kElementMemos = 4;

struct ElementMemo {
    uint32_t layout; // valid while this equals var_layout
    int32_t cell;
    int32_t container; // offset of the container record
    int32_t count;     // its elements, -1 not counted
    int32_t record;    // records from its first element record
    int32_t offset;    // of that record
};

// The offsets of every element of a container, so that reaching element k
// of a long one needs no walk (engine/core/indexing/var_index.h). They lie in a
// block of the variable area that no variable owns, released when they go.
constexpr int kIndexSlots = 4;

struct VarIndex {
    int32_t block;     // 0: none
    uint32_t layout;   // valid while this equals var_layout
    int32_t cell;      // the variable's block
    int32_t container; // offset of the container record
    int32_t count;     // its elements
    int32_t size;      // its record's size when the offsets were taken
};

struct VarWalk {
    uint32_t path_layout;
    int32_t path_cell;
    int32_t path_offset; // the target
    int32_t path_depth;  // its enclosing records, outermost first
    int32_t path[kWalkDepth];
    ElementMemo at[kElementMemos];
    int32_t next_memo;  // the memo to reuse next
    int32_t next_index; // the offsets to replace next
    int32_t walked;     // records walked by long walks since offsets were last taken
    VarIndex index[kIndexSlots];
};
static_assert(sizeof(VarWalk) == sizeof(EngineContext::var_walk), "the memos fill their words");

inline VarWalk* var_walk(EngineContext* ctx) {
    return reinterpret_cast<VarWalk*>(ctx->var_walk);
}

inline bool var_walk_valid(const EngineContext* ctx, uint32_t layout) {
    return ctx->var_layout != 0 && layout == ctx->var_layout;
}

// Releases the block of the element offsets in a slot, if any.
void var_index_drop(EngineContext* ctx, int slot);

// The whole variable area changed: every memo goes. 0 never validates one,
// so the count skips it when it wraps. The area no longer holds the blocks
// of element offsets either (swept or replaced).
inline void var_layout_changed(EngineContext* ctx) {
    if (++ctx->var_layout == 0) ctx->var_layout = 1;
    for (VarIndex& x : var_walk(ctx)->index)
        x = VarIndex{};
}

// The block at cell was allocated, released or rewritten: its memos go.
inline void var_walk_forget(EngineContext* ctx, int32_t cell) {
    VarWalk* w = var_walk(ctx);
    // Most blocks have no memo: one chain of tests without loops first, as
    // blocks are forgotten at every allocation and release.
    static_assert(kElementMemos == 4 && kIndexSlots == 4);
    const ElementMemo* m = w->at;
    const VarIndex* x = w->index;
    if (w->path_cell != cell && m[0].cell != cell && m[1].cell != cell && m[2].cell != cell &&
        m[3].cell != cell && x[0].cell != cell && x[1].cell != cell && x[2].cell != cell &&
        x[3].cell != cell)
        return;
    if (w->path_cell == cell) w->path_layout = 0;
    for (ElementMemo& m : w->at)
        if (m.cell == cell) m.layout = 0;
    for (int i = 0; i < kIndexSlots; ++i)
        if (w->index[i].block != 0 && w->index[i].cell == cell) var_index_drop(ctx, i);
}

// The enclosing records of the record at offset in the block at cell, when
// the memo knows them: their number, else -1.
inline int var_walk_path(EngineContext* ctx, int32_t cell, int64_t offset, int32_t* path) {
    const VarWalk* w = var_walk(ctx);
    if (!var_walk_valid(ctx, w->path_layout) || w->path_cell != cell || w->path_offset != offset ||
        w->path_depth < 0 || w->path_depth > kWalkDepth)
        return -1;
    std::memcpy(path, w->path, size_t(w->path_depth) * 4);
    return w->path_depth;
}

// depth -1 (or beyond kWalkDepth) remembers nothing.
inline void var_walk_remember_path(EngineContext* ctx, int32_t cell, int64_t offset, int depth,
                                   const int32_t* path) {
    VarWalk* w = var_walk(ctx);
    const bool known = depth >= 0 && depth <= kWalkDepth;
    w->path_layout = known ? ctx->var_layout : 0;
    w->path_cell = cell;
    w->path_offset = int32_t(offset);
    w->path_depth = known ? depth : -1;
    if (known && depth > 0) std::memcpy(w->path, path, size_t(depth) * 4);
}

// The element memo of the container at offset in the block at cell, or null.
inline ElementMemo* var_walk_at(EngineContext* ctx, int32_t cell, int64_t container) {
    for (ElementMemo& m : var_walk(ctx)->at)
        if (var_walk_valid(ctx, m.layout) && m.cell == cell && m.container == container) return &m;
    return nullptr;
}

inline void var_walk_remember_at(EngineContext* ctx, int32_t cell, int64_t container, int64_t count,
                                 int64_t record, int64_t offset) {
    if (count > INT32_MAX || record > INT32_MAX || offset > INT32_MAX) return;
    VarWalk* w = var_walk(ctx);
    ElementMemo* m = var_walk_at(ctx, cell, container);
    for (int i = 0; m == nullptr && i < kElementMemos; ++i)
        if (!var_walk_valid(ctx, w->at[i].layout)) m = &w->at[i];
    if (m == nullptr) {
        const int i = w->next_memo >= 0 && w->next_memo < kElementMemos ? w->next_memo : 0;
        m = &w->at[i];
        w->next_memo = (i + 1) % kElementMemos;
    }
    *m = ElementMemo{ctx->var_layout, cell,           int32_t(container), int32_t(count),
                     int32_t(record), int32_t(offset)};
}

// A step that changes sizes at or after its target keeps the target's path
// and the element memos of containers enclosing it whose records lie no
// further: taken before the step (which may move the variable to another
// block), handed on after it, when every other memo of the block goes.
// Element offsets stay when the step lies after the container's records,
// or inside an element and leaves the container's size as it was (no
// element moves then); they go with the block when it moves.
struct WalkKeep {
    int32_t depth; // -1: no path known
    int32_t path[kWalkDepth];
    int kept;
    ElementMemo at[kElementMemos];
    int32_t index_block[kIndexSlots]; // the offsets that may stay, 0 not
};

inline void walk_keep_begin(EngineContext* ctx, int32_t cell, int64_t offset, WalkKeep* k) {
    k->depth = var_walk_path(ctx, cell, offset, k->path);
    k->kept = 0;
    for (const ElementMemo& m : var_walk(ctx)->at) {
        if (!var_walk_valid(ctx, m.layout) || m.cell != cell || m.offset > offset) continue;
        for (int i = 0; i < k->depth; ++i)
            if (k->path[i] == m.container) k->at[k->kept++] = m;
    }
    for (int j = 0; j < kIndexSlots; ++j) {
        const VarIndex& x = var_walk(ctx)->index[j];
        k->index_block[j] = 0;
        if (x.block == 0 || !var_walk_valid(ctx, x.layout) || x.cell != cell) continue;
        bool inside = false;
        for (int i = 0; i < k->depth; ++i)
            inside = inside || k->path[i] == x.container;
        if (inside || offset >= int64_t(x.container) + 2 + x.size) k->index_block[j] = x.block;
    }
}

inline void walk_keep_end(EngineContext* ctx, const WalkKeep& k, int32_t cell, int64_t offset) {
    VarWalk* w = var_walk(ctx);
    bool stays[kIndexSlots];
    for (int j = 0; j < kIndexSlots; ++j) {
        const VarIndex& x = w->index[j];
        const auto* container =
            reinterpret_cast<const int32_t*>(ctx->var_base + cell + x.container);
        stays[j] = k.index_block[j] != 0 && x.block == k.index_block[j] && x.cell == cell &&
                   var_walk_valid(ctx, x.layout) && container[1] == x.size;
        if (stays[j]) w->index[j].cell = -cell; // not dropped by the forget below
    }
    var_walk_forget(ctx, cell);
    for (int j = 0; j < kIndexSlots; ++j)
        if (stays[j]) w->index[j].cell = cell;
    if (k.depth >= 0) var_walk_remember_path(ctx, cell, offset, k.depth, k.path);
    for (int i = 0; i < k.kept; ++i)
        var_walk_remember_at(ctx, cell, k.at[i].container, k.at[i].count, k.at[i].record,
                             k.at[i].offset);
}
