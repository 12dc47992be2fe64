// Local variables of call frames: reading, assigning, clearing, testing and
// incrementing through the local's home word.
//
// Cell, slot and entry indices may come from a loaded image, so each is
// checked before it is followed. An assignment that needs a new block
// allocates it before it lets the old one go: a failed assignment loses
// nothing, and the host can grow the variable area and retry.
#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

constexpr int32_t kGlobalEntryKind = 1;
constexpr int kLinkEntryWord = 4 + 2; // record header, then reference word 2

// An error about local i, raised with the detailed message that names it.
int local_error(EngineContext* ctx, int code, int32_t i) {
    return err_format(ctx, code, i, 0, -1, nullptr);
}

const ValueRecord* record_at(EngineContext* ctx, int32_t cell) {
    return reinterpret_cast<const ValueRecord*>(varblock_data(ctx, cell));
}

// The cell word of the global entry a link block names, or null.
int32_t* linked_entry_cell(EngineContext* ctx, int32_t link_cell) {
    if (varblock_cells(ctx, link_cell) < kGlobalLinkCells) return nullptr;
    const auto* words = reinterpret_cast<const int32_t*>(varblock_data(ctx, link_cell));
    int32_t entry = words[kLinkEntryWord];
    if (entry < 1 || entry >= ctx->fun_count || entry >= ctx->fun_max) return nullptr;
    auto* e = reinterpret_cast<int32_t*>(ctx->code_base + 8 * int64_t(entry));
    return e[0] == kGlobalEntryKind ? e + 2 : nullptr;
}

// A defined local whose stored record fits its block; 120 or 12 otherwise.
int defined_record(EngineContext* ctx, int32_t i, int32_t* cell) {
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    if (*home == -1) return local_error(ctx, ST_UNDEFINED_VARIABLE, i);
    const ValueRecord* r = record_at(ctx, *home);
    if (r->size < 0 || int64_t(r->size) + 2 > varblock_cells(ctx, *home)) return ST_ILLEGAL;
    *cell = *home;
    return 0;
}

} // namespace

int local_find(EngineContext* ctx, int32_t i, int32_t** slot, int32_t** home) {
    int32_t* s = local_slot_word(ctx, i);
    if (s == nullptr || !var_slot_valid(ctx, *s)) return ST_ILLEGAL;
    int32_t* h = s;
    if (*s != -1 && (record_at(ctx, *s)->flags & VALUE_VARREF)) {
        h = linked_entry_cell(ctx, *s);
        if (h == nullptr || !var_slot_valid(ctx, *h)) return ST_ILLEGAL;
    }
    *slot = s;
    *home = h;
    return 0;
}

int push_local_copy(EngineContext* ctx, int32_t i) {
    int32_t cell = -1;
    if (int st = defined_record(ctx, i, &cell)) return st;
    const ValueRecord* r = record_at(ctx, cell);
    if (int64_t(ctx->desc_top) + 3 >= ctx->desc_cap)
        return local_error(ctx, ST_VAR_STACK_OVERFLOW, i);
    if (int64_t(ctx->data_top) + r->size >= ctx->data_cap) {
        data_short_of(ctx, r->size);
        return local_error(ctx, ST_VAR_DATA_OVERFLOW, i);
    }
    return push_value_record(ctx, r);
}

int set_local(EngineContext* ctx, int32_t i) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const uint32_t cls = d->flags & kClassBits;
    if (cls == VALUE_NONE) return stack_drop_below(ctx, 0, 1);

    ValueRecord head{d->flags, d->size, d->kind, 0};
    const uint64_t* payload = value_payload(ctx, 0);
    if (cls == VALUE_CONTAINER && d->kind == CONTAINER_FREE_LIST) {
        // A sequence of exactly one value stores that value.
        const auto* only = reinterpret_cast<const ValueRecord*>(payload);
        if (d->size < 2 || int64_t(only->size) + 2 != d->size)
            return local_error(ctx, ST_MULTIPLE_VALUES, i);
        head = ValueRecord{only->flags, only->size, only->kind, 0};
        payload += 2;
    }

    uint64_t* data;
    if (int st = local_store_record(ctx, i, head, &data)) return st;
    std::memcpy(data + 2, payload, size_t(head.size) * 8);
    return stack_drop_below(ctx, 0, 1);
}

int local_store_record(EngineContext* ctx, int32_t i, const ValueRecord& head, uint64_t** data) {
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    const int32_t need = head.size + 2;
    int32_t cell = *home;
    if (cell == -1 || varblock_cells(ctx, cell) != need) {
        int32_t fresh;
        if (int st = alloc_variable(ctx, need, &fresh)) return local_error(ctx, st, i);
        varblock_release(ctx, cell);
        *home = cell = fresh;
    }
    var_walk_forget(ctx, cell); // the block may be rewritten in place
    *data = varblock_data(ctx, cell);
    std::memcpy(*data, &head, sizeof head);
    return 0;
}

int clear_local(EngineContext* ctx, int32_t i) {
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    if (home != slot) {
        varblock_release(ctx, *home);
        *home = -1;
    }
    varblock_release(ctx, *slot);
    *slot = -1;
    return 0;
}

int local_is_defined(EngineContext* ctx, int32_t i) {
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    return push_bool(ctx, *home != -1);
}

int local_add_in_place(EngineContext* ctx, double x, int32_t i) {
    int32_t cell = -1;
    if (int st = defined_record(ctx, i, &cell)) return st;
    const ValueRecord* r = record_at(ctx, cell);
    if (r->flags & kClassBits & ~uint32_t(VALUE_COMPLEX))
        return local_error(ctx, ST_WRONG_VAR_TYPE, i);
    int32_t count = (r->flags & VALUE_COMPLEX) ? r->size / 2 : r->size;
    auto* re = reinterpret_cast<double*>(varblock_data(ctx, cell) + 2);
    for (int32_t k = 0; k < count; ++k)
        re[k] += x;
    return 0;
}
