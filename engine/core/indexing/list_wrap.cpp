// c = {c} on a local: the list's record header goes in front of the stored
// record, which becomes the list's one element as it lies, in room that the
// variable's block keeps in front of itself (varblock_grow_front). A value
// nested n deep is then built in O(n) cell writes rather than three copies
// of it per level. Any other value or instruction runs as always.
#include "engine/core/indexing/list_wrap.h"

#include "engine/builtin.h"
#include "engine/core/containers.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

bool wrap_local_in_place(Interp& r, int32_t i) {
    const CodeWord* next = r.ip;
    if (next[0] != OP_MAKELIST || next[1] != 1 || next[2] != OP_SETVAR || next[3] != i)
        return false;
    EngineContext* ctx = r.ctx;
    int32_t *slot, *home;
    if (local_find(ctx, i, &slot, &home) || *home == -1) return false;
    const int32_t cell = *home;
    const ValueRecord* stored = as_record(varblock_data(ctx, cell));
    const int64_t length = int64_t(stored->size) + 2;
    // What makelist would refuse or unpack, and links, take the usual way.
    const uint32_t cls = stored->flags & kClassBits;
    if (stored->size < 0 || length > varblock_cells(ctx, cell) || length > INT32_MAX ||
        stored->flags == VALUE_NAMED_ARG || cls == VALUE_NONE || (stored->flags & VALUE_VARREF) ||
        (cls == VALUE_CONTAINER && stored->kind == CONTAINER_FREE_LIST))
        return false;
    int32_t fresh;
    if (varblock_grow_front(ctx, cell, 2, &fresh)) return false;
    uint64_t* data = varblock_data(ctx, fresh);
    as_record(data + 2)->name = 0; // as makelist writes its element's record
    *as_record(data) = ValueRecord{VALUE_CONTAINER, int32_t(length), CONTAINER_LIST, 0};
    *home = fresh;
    r.ip += 4;
    return true;
}
