// Local variables. Slot word i of the owning call frame (the current frame,
// or the nearest one back that has local slots) holds the cell of local i's
// variable block, or -1 while it is undefined. A block holds one ValueRecord
// (name word 0) in the layout the value has on the data stack.
//
// A local declared global or persistent holds a global link instead: a
// block with a VariableReference naming a function-table entry of kind 1
// {1, name, cell, owner}. The entry owns the variable, so every local linked
// to it reads and writes the same value (its "home word" is the entry's
// cell word).
#pragma once

#include <algorithm>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/frame.h"
#include "engine/engine.h"

// Cells of a global link: the record header and the eight-word reference.
constexpr int32_t kGlobalLinkCells = 6;

// Whether a slot word taken from a frame or a global entry may be used: -1
// (undefined) or a cell inside the variable area.
inline bool var_slot_valid(const EngineContext* ctx, int32_t cell) {
    return cell == -1 || (cell >= 1 && cell < ctx->var_cells);
}

// The slot words of the owning frame's locals and their number (null and 0
// when there is no such frame).
inline int32_t* local_slots(EngineContext* ctx, int32_t* count) {
    int64_t f = ctx->frame;
    while (f >= 0 && f + kFrameHeaderWords <= ctx->desc_top) {
        int32_t* w = ctx->desc_base + f;
        if (w[FRAME_LOCAL_COUNT] >= 1 || w[FRAME_CALLER_KIND] == FRAME_KIND_BASE) {
            *count = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
            return w + kFrameHeaderWords;
        }
        if (w[FRAME_LINK] <= 0) break;
        f -= w[FRAME_LINK];
    }
    *count = 0;
    return nullptr;
}

// Slot word of local i in the owning frame, or null. Inline: every read and
// assignment of a local starts here.
inline int32_t* local_slot_word(EngineContext* ctx, int32_t i) {
    int32_t slots;
    int32_t* base = local_slots(ctx, &slots);
    return i >= 0 && i < slots ? base + i : nullptr;
}

// The slot word of local i and its home word; 12 when i names no slot of
// the owning frame, or the slot or its link names no block or entry.
int local_find(EngineContext* ctx, int32_t i, int32_t** slot, int32_t** home);

// Pushes a copy of local i's value: 120 undefined, 2 or 4 no room.
int push_local_copy(EngineContext* ctx, int32_t i);
// Pops the top value into local i. The no-value marker leaves the local as
// it was; a sequence must hold exactly one value (else 129). When a new block
// cannot be had (5) the local keeps its old value and the stack is unchanged.
int set_local(EngineContext* ctx, int32_t i);
// The block of local i made ready for a value of head.size units, its
// record header written: *data is the record, the payload follows it. 5 when
// a new block cannot be had, the local unchanged.
int local_store_record(EngineContext* ctx, int32_t i, const ValueRecord& head, uint64_t** data);
// Makes local i undefined and releases its block; through a global link the
// global variable itself is cleared.
int clear_local(EngineContext* ctx, int32_t i);
// Pushes a 1-by-1 logical array: whether local i is defined.
int local_is_defined(EngineContext* ctx, int32_t i);
// Adds x to the real parts of local i, a plain double matrix, in place:
// 120 undefined, 35 another class.
int local_add_in_place(EngineContext* ctx, double x, int32_t i);
