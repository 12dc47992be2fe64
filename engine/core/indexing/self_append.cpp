// horzcat 2 with a reference to local s under the value x, which the
// compiler leaves for s = [s, x] (engine/compiler/self_append.cpp): a char
// or real double row s, or a 0-by-0 one, and a row x of the same class take
// x's elements in place in s's own block, which keeps spare room growing by
// half, and the setvar s that follows is skipped. Any other case (a global
// or persistent s, other classes or shapes, objects) reads s in the place
// of the reference and concatenates as the instruction always did. The
// record keeps its exact size, so the spare room never shows.
#include <algorithm>
#include <cstring>

#include "engine/core/indexing/varref.h"
#include "engine/core/interp_ops.h"
#include "engine/core/numeric.h"
#include "engine/core/upcalls.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

// A row of chars or real doubles: 1-by-n (n >= 1), or 0-by-0 when `empty`.
bool row_view(const ValueDescriptor* d, uint64_t* payload, bool empty, ArrayView* v) {
    if (d->flags != 0 && d->flags != VALUE_TYPED) return false;
    if (!array_view_of(d, payload, v) || v->ndims != 2) return false;
    const bool chars = v->kind == BLOCK_CHAR_ARRAY;
    if (!chars && !(v->kind == 0 && v->code == ELEM_DOUBLE)) return false;
    if (v->dims[0] == 1 && v->dims[1] >= 1) return true;
    return empty && v->dims[0] == 0 && v->dims[1] == 0;
}

// Appends the row on top to local i in place; 1 when the shapes are not
// for this path, else a status (0: done, both values taken off).
int append_row(EngineContext* ctx, int32_t i) {
    constexpr int kOther = 1;
    int32_t* slot = local_slot_word(ctx, i);
    if (slot == nullptr || *slot < 1 || *slot >= ctx->var_cells) return kOther;
    const int32_t cell = *slot;
    auto* t = reinterpret_cast<ValueRecord*>(varblock_data(ctx, cell));
    if (t->flags & VALUE_VARREF) return kOther; // a global or persistent
    if (t->size < 0 || int64_t(t->size) + 2 > varblock_cells(ctx, cell)) return kOther;
    ArrayView s, x;
    if (!row_view(record_descriptor(t), record_payload(t), true, &s)) return kOther;
    if (!row_view(value_desc(ctx, 0), value_payload(ctx, 0), false, &x)) return kOther;
    if (s.kind != x.kind) return kOther;
    const bool chars = s.kind == BLOCK_CHAR_ARRAY;
    const int64_t n = s.count + x.count;
    if (n > INT32_MAX) return kOther;
    const int64_t units = chars ? array_payload_units(2, ELEM_UINT16, n) : n;
    VariableReference ref{0, kVarRefSlot, int32_t(slot - ctx->desc_base), cell, 0, 0, i, 0};
    if (int st = reserve_variable_cells(ctx, &ref, 2 + units)) {
        // Without a host that grows the block, the general path runs and
        // fails (or fits without the spare room) as it always did.
        const bool room = st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
        return room && ctx->grow_in_run != 1 ? kOther : st;
    }
    var_walk_forget(ctx, ref.cell);
    t = reinterpret_cast<ValueRecord*>(varblock_data(ctx, ref.cell));
    uint64_t* p = record_payload(t);
    const int64_t old_count = s.count;
    const int size = chars ? 2 : 8;
    uint8_t* data = reinterpret_cast<uint8_t*>(p);
    if (chars) {
        const int32_t dims[2] = {1, int32_t(n)};
        data = array_write_header(p, ELEM_UINT16, 2, dims);
    }
    ArrayView top;
    array_view(ctx, 0, &top);
    std::memcpy(data + old_count * size, top.data, size_t(top.count * size));
    // The bytes of the last unit past the text are zero.
    if (chars) std::memset(data + n * 2, 0, size_t((units - 2) * 8 - n * 2));
    t->size = int32_t(units);
    t->kind = chars ? BLOCK_CHAR_ARRAY : int32_t(n);
    t->flags = chars ? uint32_t(VALUE_TYPED) : 0u;
    return stack_drop_below(ctx, 0, 2);
}

} // namespace

int run_self_append(Interp& r, const CodeWord* ip) {
    EngineContext* ctx = r.ctx;
    const int32_t i = varref_at(ctx, 1)->local;
    if (r.ip[0] == OP_SETVAR && r.ip[1] == i) {
        const int st = append_row(ctx, i);
        if (st == 0) r.ip += 2;
        if (st != 1) return st;
    }
    // s in the place of the reference; the instruction, if it runs again
    // after growth, starts from there.
    if (int st = push_local_copy(ctx, i)) return st;
    stack_roll(ctx, 2, 1);
    stack_drop_below(ctx, 2, 1);
    r.desc_at = ctx->desc_top;
    r.data_at = ctx->data_top;
    return run_data_opcode(ctx, OP_HORZCAT, ip);
}
