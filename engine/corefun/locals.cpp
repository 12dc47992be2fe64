// The bodies of the instructions on locals: global and persistent
// declarations, clear, var2struct and the displays of assignments.
#include "engine/corefun/locals.h"

#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/callstack.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"
#include "engine/textio/display.h"

namespace {

constexpr int32_t kGlobalEntryKind = 1;
constexpr int32_t kLinkKindEntry = 1;
constexpr int kGlobalValueCells = 2;

// The nearest frame with locals and its number of slots; null when none.
int32_t* locals_frame(EngineContext* ctx, int32_t* slots) {
    const int32_t f = frame_with_locals(ctx);
    if (frame_at(ctx, f) == nullptr) return nullptr;
    int32_t* w = ctx->desc_base + f;
    *slots = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
    if (int64_t(f) + kFrameHeaderWords + *slots > ctx->desc_top) return nullptr;
    return w;
}

// The global or persistent entry of a name and owner; 0 when none.
int32_t find_global_entry(EngineContext* ctx, int32_t name, int32_t owner) {
    for (int32_t i = 1; i < ctx->fun_count && i < ctx->fun_max; ++i) {
        const int32_t* e = function_entry(ctx, i);
        if (e[0] == kGlobalEntryKind && e[1] == name && e[3] == owner) return i;
    }
    return 0;
}

// A name given as text, narrowed for comparison with 32-byte names: false
// when it holds a unit that no name has.
bool text_as_name(EngineContext* ctx, int position, char name[kName32 + 1], int32_t* len, int* st) {
    uint16_t* units;
    int32_t n;
    if ((*st = arg_get_string16(ctx, position, &units, &n)) != 0) return false;
    *len = n;
    const int32_t kept = std::min<int32_t>(n, kName32);
    for (int32_t k = 0; k < kept; ++k) {
        if (units[k] == 0 || units[k] > 0x7f) return false;
        name[k] = char(units[k]);
    }
    name[kept] = 0;
    return true;
}

int clear_named(EngineContext* ctx, const char* name) {
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    for (int32_t i = 0; i < count; ++i)
        if (name32_equal(names + int64_t(kName32) * i, name)) return clear_local(ctx, i);
    return 0; // unknown names are ignored
}

} // namespace

int declare_global(EngineContext* ctx, int32_t slot, int32_t owner) {
    // Everything that can fail is done before the local lets its value go.
    int32_t slots;
    int32_t* frame = locals_frame(ctx, &slots);
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    if (frame == nullptr || slot < 0 || slot >= slots || slot >= count) return ST_ILLEGAL;
    int32_t* slot_word = frame + kFrameHeaderWords + slot;
    if (!var_slot_valid(ctx, *slot_word)) return ST_ILLEGAL;
    const char* name = names + int64_t(kName32) * slot;
    int32_t symbol;
    if (int st = sym_intern(ctx, name, name32_length(name), kName32, &symbol)) return st;
    const int32_t entry = find_global_entry(ctx, symbol, owner);
    if (entry == 0) return ST_ILLEGAL;
    auto* e = reinterpret_cast<int32_t*>(ctx->code_base + 8 * int64_t(entry));
    if (!var_slot_valid(ctx, e[2])) return ST_ILLEGAL;

    int32_t link;
    if (int st = alloc_variable(ctx, kGlobalLinkCells, &link)) return st;
    if (e[2] == -1) {
        int32_t cell;
        if (int st = alloc_variable(ctx, kGlobalValueCells, &cell)) {
            varblock_release(ctx, link);
            return st;
        }
        // The variable starts as [].
        std::memset(varblock_data(ctx, cell), 0, 8 * kGlobalValueCells);
        e[2] = cell;
    }
    // Names and indices were read before the allocations; the slot word lies
    // in the descriptor stack, which they do not touch.
    varblock_release(ctx, *slot_word);
    uint64_t* data = varblock_data(ctx, link);
    const ValueRecord head{VALUE_VARREF, kGlobalLinkCells - 2, 0, 0};
    std::memcpy(data, &head, sizeof head);
    const int32_t reference[8] = {0, kLinkKindEntry, entry, 0, 0, 0, slot, 0};
    std::memcpy(data + 2, reference, sizeof reference);
    *slot_word = link;
    return 0;
}

int core_global(EngineContext* ctx, int32_t slot, int persistent) {
    const int32_t* w = frame_at(ctx, ctx->frame);
    if (w != nullptr && w[FRAME_SANDBOXED]) return ST_SECURITY_GLOBAL;
    const int32_t* owner_frame = frame_at(ctx, frame_with_locals(ctx));
    const int32_t owner =
        persistent && owner_frame != nullptr ? owner_frame[FRAME_CUR_FUNCTION] : -1;
    return declare_global(ctx, slot, owner);
}

int clear_locals(EngineContext* ctx, int n) {
    if (n <= 0) {
        int32_t slots;
        if (locals_frame(ctx, &slots) == nullptr) return 0;
        for (int32_t i = 0; i < slots; ++i)
            if (int st = clear_local(ctx, i)) return st;
        return 0;
    }
    for (int position = 0; position < n; ++position) {
        char name[kName32 + 1];
        int32_t len;
        int st;
        if (!text_as_name(ctx, position, name, &len, &st)) {
            if (st) return st;
            continue; // no local has such a name
        }
        if (n == 1 && len >= 2 && name[0] == '-' && name[1] == 'f') {
            if (in_function_frame(ctx)) return ST_BAD_CONTEXT;
            // Every function loses its code; it compiles again when called.
            for (int32_t index = 1; index < ctx->fun_count; ++index) {
                const UserFunctionEntry* e = funtab_entry(ctx, index);
                if (funtab_is_function(e) && e->code > 0)
                    if (int status = release_function_code(index, ctx)) return status;
            }
            stack_drop_below(ctx, 0, n);
            return 0;
        }
        if ((st = clear_named(ctx, name))) return st;
    }
    return stack_drop_below(ctx, 0, n);
}

int variables(EngineContext* ctx) {
    if (int st = push_empty_struct(ctx)) return st;
    const int32_t* w = frame_at(ctx, frame_of_variables(ctx));
    if (w == nullptr || (w[FRAME_LOCAL_COUNT] < 1 && w[FRAME_CALLER_KIND] != FRAME_KIND_BASE))
        return 0;
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    for (int32_t i = 0; i < count; ++i) {
        int32_t *slot, *home;
        if (local_find(ctx, i, &slot, &home) != 0 || *home == -1) continue;
        // The names lie in the block: the offset survives the pushes.
        const char* name = names + int64_t(kName32) * i;
        char copy[kName32 + 1];
        name32_copy(copy, name);
        const int len = name32_length(copy);
        if (len == 0) continue;
        if (int st = push_local_copy(ctx, i)) return st;
        if (int st = push_list_or_struct(ctx, 1, true, copy, len)) return st;
        frame_local_names(ctx, &count, &names);
    }
    return 0;
}

int show_local(EngineContext* ctx, int32_t slot) {
    if (int st = push_local_copy(ctx, slot)) return st;
    return display_name_header(ctx, slot);
}

int set_and_show(EngineContext* ctx, int32_t slot) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_class(d) == VALUE_NONE) {
        pop_top(ctx);
        return 0;
    }
    if (desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_FREE_LIST) {
        int n;
        if (int st = top_expand_list(ctx, &n)) return st;
        if (n == 0) return 0;
        stack_reverse(ctx, n);
        for (int k = 0; k < n - 1; ++k)
            if (int st = display_value(ctx, 1)) return st;
    }
    if (int st = set_local(ctx, slot)) return st;
    return show_local(ctx, slot);
}
