// The user-function table: which function a name means from a given
// library, the entries of functions found in sources or referred to before
// their definition, and the code behind the table (growth, release,
// reset).
//
// Code positions in entries, frames and locations count from behind the
// table, so growing the table moves code without touching any of them;
// freeing a block moves the later code down and fixes the entries' positions,
// which is only done while no live location points at or after the block.
#include "engine/core/funtab.h"

#include <cstdint>
#include <cstring>

#include "engine/code/code_operands.h"
#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/names.h"
#include "engine/core/strings.h"
#include "engine/core/tasks.h"

namespace {

// Words of a library's use list: a header {3, capacity, 0}, then capacity
// slots holding library entry indices, -1 in free slots.
constexpr int kUseListHeader = 3;

// An entry whose words are all zero (as growth, reset and popping leave them) also has name 0; the
// nonzero flags tell a library entry from such an empty one.
bool entry_is_library(const UserFunctionEntry* e) {
    return e->name == FUN_ENTRY_LIBRARY && e->flags != 0;
}

// The function entry of `sym` in class `cls_sym` (any class when any_class)
// that candidate library `lib` sees, as seen from `from`; -1 when none.
int32_t scan_library(EngineContext* ctx, int32_t sym, int32_t cls_sym, bool any_class, int32_t lib,
                     int32_t from) {
    // Bounded by fun_max as well, so a fun_count past the table never reads beyond it; the scan
    // starts at 1 because entry 0 is never a function.
    const int32_t n = ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
    for (int32_t i = 1; i < n; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name != sym) continue;
        // With a class asked for, a method of that class matches, and so does a constructor, whose
        // class symbol is its own name; with cls_sym 0 only classless entries and constructors
        // pass.
        if (!any_class && e->cls != cls_sym && e->cls != sym) continue;
        // The low 29 bits of the flags hold the index of the entry's library entry, which must be
        // the candidate library.
        if (int32_t(uint32_t(e->flags) & kFunLibraryMask) != lib) continue;
        const bool is_private = (uint32_t(e->flags) & kFunPrivate) != 0;
        // A private entry is seen only when the candidate is the asking library itself, or while
        // ignore_private is set; the first match in table order wins.
        if (is_private && !ctx->ignore_private && lib != from) continue;
        return i;
    }
    return -1;
}

} // namespace

const CodeWord* funtab_use_list(EngineContext* ctx, int32_t lib, int32_t* slots) {
    if (lib < 0 || lib >= ctx->fun_count || lib >= ctx->fun_max) return nullptr;
    const UserFunctionEntry* e = funtab_entry(ctx, lib);
    // Entry 0 keeps the list of library 0, the command line's.
    if ((lib > 0 && !entry_is_library(e)) || e->code < 1) return nullptr;
    // Stored positions are one above the real one, so 0 and -1 can mean declared and pending.
    const int64_t at = int64_t(e->code) - 1;
    // code_used counts from code_base, table included: the fun_max entries take 8 units each, so
    // only code_used minus that is code behind the table.
    const int64_t origin_units = int64_t(ctx->fun_max) * 8;
    if (at + kUseListHeader > int64_t(ctx->code_used) - origin_units) return nullptr;
    const CodeWord* list = code_origin(ctx) + at;
    const int64_t cap = list[1];
    // The header must read {3, capacity} and all slots must lie within the used code: at 10 with
    // capacity 4 needs at least 17 words in use.
    if (list[0] != kUseListHeader || cap < 0 ||
        at + kUseListHeader + cap > int64_t(ctx->code_used) - origin_units)
        return nullptr;
    *slots = int32_t(cap);
    return list + kUseListHeader;
}

namespace {

// A code location of kind 1 as a code position (its offset counts bytes).
constexpr uint32_t kCodeAreaKind = 1;

// Offsets of code-area locations count bytes, so offset 40 is code word 20.
void note_location(int64_t kind, int64_t offset, int64_t* highest) {
    if (kind == kCodeAreaKind && offset / 2 > *highest) *highest = offset / 2;
}

// The code positions that the frames of one stack hold: return and catch
// locations and the local names of compiled blocks.
void note_frames(const int32_t* desc, int64_t top, int64_t frame, int64_t* highest) {
    // Each frame's header must lie fully below the stack top before its words are read.
    for (int64_t f = frame; f >= 0 && f + kFrameHeaderWords <= top;) {
        const int32_t* w = desc + f;
        note_location(w[FRAME_CALLER_KIND], w[FRAME_CALLER_OFFSET], highest);
        note_location(w[FRAME_TRY_KIND], w[FRAME_TRY_OFFSET], highest);
        // names_at: words from the code origin when above 0.
        if (w[FRAME_NAMES_AT] > 0 && w[FRAME_NAMES_AT] > *highest) *highest = w[FRAME_NAMES_AT];
        const int32_t link = w[FRAME_LINK];
        // A link that is not positive, or that would step below word 0, ends the walk.
        if (link <= 0 || link > f) break;
        // The outermost frame of a nested run: where the run below it goes on
        // is kept by its host, not in the block, so any code may be live.
        if (w[FRAME_CALLER_KIND] == 0 && desc[f - link + FRAME_CALLER_KIND] != FRAME_KIND_BASE) {
            *highest = INT64_MAX;
            return;
        }
        f -= link;
    }
}

void note_task(EngineContext* ctx, const TaskRecord* t, int64_t* highest) {
    const StackSnapshot& s = t->snap;
    note_location(s.location_kind, s.location_offset, highest);
    const int64_t base = s.desc_base;
    // The snapshot's base is a byte offset into the variable area; unaligned bases, or frames that
    // would reach past var_cells cells of 8 bytes, are skipped.
    if (base < 0 || base % 4 != 0 || base + 4 * int64_t(s.desc_top) > 8 * int64_t(ctx->var_cells))
        return;
    const auto* desc =
        reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(ctx->var_base) + base);
    note_frames(desc, s.desc_top, s.frame, highest);
}

// The highest code position that running or suspended code still needs; -1
// when none.
int64_t highest_live_position(EngineContext* ctx) {
    int64_t highest = -1;
    note_location(ctx->location.kind, ctx->location.offset, &highest);
    note_frames(ctx->desc_base, ctx->desc_top, ctx->frame, &highest);
    // The running task's snapshot is read from record 0; the list walk below skips it so it is not
    // taken twice.
    if (ctx->current_task != 0) note_task(ctx, task_record(ctx, 0), &highest);
    // steps caps the walk at one more than the number of task records the variable area can hold,
    // so a cycle of next links cannot loop forever.
    int64_t steps = int64_t(ctx->var_cells) / kTaskRecordCells + 1;
    for (int32_t t = ctx->task_list; t > 0 && t < ctx->var_cells && steps-- > 0;) {
        const TaskRecord* r = task_record(ctx, t);
        if (t != ctx->current_task) note_task(ctx, r, &highest);
        t = r->next;
    }
    return highest;
}

// find_function once the names are symbols.
int32_t find_symbol(EngineContext* ctx, int32_t sym, int32_t cls_sym, bool any_class,
                    int32_t library, bool use_list_too, int32_t* out_cls) {
    // The asking library is searched first, as both candidate and viewer.
    int32_t found = scan_library(ctx, sym, cls_sym, any_class, library, library);
    if (found < 0 && use_list_too) {
        int32_t slots = 0;
        const CodeWord* list = funtab_use_list(ctx, library, &slots);
        // Slots run from the last to the first and the first hit stops the loop, so later slots
        // take precedence.
        for (int32_t s = slots - 1; list != nullptr && s >= 0 && found < 0; --s) {
            if (list[s] < 0) continue;
            // The viewer stays the asking library, so private entries of used libraries stay
            // hidden unless ignore_private is set.
            found = scan_library(ctx, sym, cls_sym, any_class, list[s], library);
        }
    }
    if (found >= 0 && out_cls) *out_cls = funtab_entry(ctx, found)->cls;
    return found;
}

int32_t table_end(const EngineContext* ctx) {
    return ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
}

} // namespace

int find_function(const char* cls, const char* name, int name_len, EngineContext* ctx, int cls_len,
                  int32_t library, bool use_list_too, int32_t* out_cls) {
    const int32_t sym = sym_find(ctx, name, name_len);
    // A name that was never interned has symbol 0 and can name no entry.
    if (sym == 0) return -1;
    const bool any_class = cls_len < 0;
    int32_t cls_sym = 0;
    // A null class or length 0 leaves cls_sym 0, which matches only classless functions and
    // constructors.
    if (!any_class && cls != nullptr && cls_len > 0) {
        cls_sym = sym_find(ctx, cls, cls_len);
        // A class name that was never interned names no class, so nothing matches.
        if (cls_sym == 0) return -1;
    }
    return find_symbol(ctx, sym, cls_sym, any_class, library, use_list_too, out_cls);
}

int32_t find_function_symbol(EngineContext* ctx, int32_t sym, int32_t library, int32_t* out_cls) {
    return find_symbol(ctx, sym, 0, false, library, true, out_cls);
}

namespace {

// A remembered lookup: what find_function_symbol answered for sym from
// library while the table had `count` entries at `generation`, and
// ignore_private was `ignoring`.
struct FunLookup {
    // Function symbols are negative, so a slot holding 0 never matches a real lookup.
    int32_t sym; // 0: none remembered (function symbols are negative)
    int32_t library;
    int32_t count;
    uint32_t generation;
    int32_t ignoring;
    int32_t index;
    int32_t cls;
    int32_t unused;
};
constexpr int kFunLookups = int(sizeof(EngineContext::fun_lookups) / (sizeof(FunLookup)));
static_assert(kFunLookups * sizeof(FunLookup) == sizeof(EngineContext::fun_lookups));
// The power-of-two check keeps the modulo below cheap; the slot count comes from the size of the
// context's byte array.
static_assert((kFunLookups & (kFunLookups - 1)) == 0, "a power of two");

} // namespace

int32_t find_called_function(EngineContext* ctx, int32_t sym, int32_t library, int32_t* out_cls) {
    // The slot is chosen by sym xor library*7; two lookups sharing a slot overwrite each other,
    // costing only a rescan.
    auto* memo = reinterpret_cast<FunLookup*>(ctx->fun_lookups) +
                 (uint32_t(sym) ^ uint32_t(library) * 7u) % kFunLookups;
    const int32_t ignoring = ctx->ignore_private;
    // The remembered answer, a miss (-1) included, is reused only when the symbol, library, entry
    // count, generation and ignore_private all still match.
    if (memo->sym != sym || memo->library != library || memo->count != ctx->fun_count ||
        memo->generation != ctx->fun_generation || memo->ignoring != ignoring) {
        int32_t cls = 0;
        const int32_t index = find_symbol(ctx, sym, 0, false, library, true, &cls);
        *memo =
            FunLookup{sym, library, ctx->fun_count, ctx->fun_generation, ignoring, index, cls, 0};
    }
    *out_cls = memo->cls;
    return memo->index;
}

int declare_function(EngineContext* ctx, const char* name, int name_len, const char* cls,
                     int cls_len, int32_t library, FunctionAccess access, int32_t other_library,
                     int32_t* out_index) {
    const bool is_private = access.is_private, sandboxed = access.sandboxed, hidden = access.hidden;
    // Remembered lookups are dropped before anything else, so even a later failure leaves no stale
    // answer.
    funtab_changed(ctx);
    // Only this library's own entries are searched, without its use list.
    int32_t index = find_function(cls, name, name_len, ctx, cls_len, library, false, nullptr);
    if (index >= 0) {
        UserFunctionEntry* e = funtab_entry(ctx, index);
        // The private and hidden bits are replaced; the library bits, the sandbox bit and the code
        // are kept.
        uint32_t flags = uint32_t(e->flags) & ~(kFunPrivate | kFunHidden);
        if (is_private) flags |= kFunPrivate;
        if (hidden) flags |= kFunHidden;
        e->flags = int32_t(flags);
        *out_index = index;
        return ST_OK;
    }
    if (other_library > 0 && !is_private) {
        index = find_function(cls, name, name_len, ctx, cls_len, other_library, false, nullptr);
        if (index >= 0) {
            UserFunctionEntry* e = funtab_entry(ctx, index);
            // The flags are rewritten whole: the entry now belongs to `library`, keeps its code,
            // and loses any hidden bit it had.
            e->flags =
                int32_t((uint32_t(library) & kFunLibraryMask) | (sandboxed ? kFunSandboxed : 0u));
            *out_index = index;
            return ST_OK;
        }
    }
    // Room is made before interning, so a full table fails with 205 before any symbol is added.
    if (int st = funtab_reserve_entry(ctx)) return st;
    int32_t sym = 0, cls_sym = 0;
    if (int st = sym_intern(ctx, name, name_len, 32, &sym)) return st;
    if (cls != nullptr && cls_len > 0) {
        if (int st = sym_intern(ctx, cls, cls_len, 32, &cls_sym)) return st;
    }
    // fun_count rises only after both names are interned, so a failure adds no entry.
    index = ctx->fun_count++;
    UserFunctionEntry* e = funtab_entry(ctx, index);
    e->name = sym;
    e->flags = int32_t((is_private ? kFunPrivate : 0u) | (sandboxed ? kFunSandboxed : 0u) |
                       (hidden ? kFunHidden : 0u) | (uint32_t(library) & kFunLibraryMask));
    e->code = kFunPending;
    e->cls = cls_sym;
    *out_index = index;
    return ST_OK;
}

int find_function_qualified(int max_len, const char* name, EngineContext* ctx, int32_t library) {
    // A negative max_len gives an empty name, which sym_find leaves uninterned in most cases and
    // then -1.
    const int len = max_len < 0 ? 0 : int(strnlen(name, size_t(max_len)));
    const void* colon = std::memchr(name, ':', size_t(len));
    if (colon == nullptr) return find_function(nullptr, name, len, ctx, 0, library, true, nullptr);
    const int at = int(static_cast<const char*>(colon) - name);
    // A lone ':' or a colon at the very end names nothing; "A::f" gives at 1, class "A" and name
    // "f" of len-3 bytes.
    if (at + 1 >= len || name[at + 1] != ':') return -1;
    return find_function(name, name + at + 2, len - at - 2, ctx, at, library, true, nullptr);
}

int64_t funtab_entry_position(const UserFunctionEntry* e) {
    const bool has_position =
        e->name < 0 || e->name == FUN_ENTRY_LIBRARY || e->name == FUN_ENTRY_PRECEDENCE;
    // code 5 gives position 4; declared (0) and pending (-1) give -1.
    return has_position && e->code > 0 ? int64_t(e->code) - 1 : -1;
}

int grow_function_table(EngineContext* ctx) {
    if (ctx->code_writing) return ST_TOO_MANY_USER_FUNCTIONS;
    funtab_changed(ctx);
    const int64_t free = funtab_code_room(ctx);
    // 1000 free words give 3 entries; 100 give 0, raised to 2 since more than 16 are free; 10 give
    // none and 205.
    int64_t n = free / 256;
    if (n < 2 && free > 16) n = 2;
    if (n < 1) return ST_TOO_MANY_USER_FUNCTIONS;
    int16_t* origin = code_origin(ctx);
    // Each entry takes 8 code units, so the code behind the table moves up by 8n units; positions
    // count from behind the table and need no change.
    std::memmove(origin + 8 * n, origin, size_t(funtab_code_words(ctx)) * 2);
    // New entries are all zero bytes, which entry_is_library and funtab_entry_position read as
    // empty.
    std::memset(origin, 0, size_t(n) * 16);
    ctx->code_used = int32_t(ctx->code_used + 8 * n);
    ctx->fun_max = int32_t(ctx->fun_max + n);
    return ST_OK;
}

int funtab_reserve_entry(EngineContext* ctx) {
    if (ctx->fun_count < ctx->fun_max) return ST_OK;
    if (int st = grow_function_table(ctx)) return st;
    // Growth may add entries yet still none free if fun_count ran past the old maximum, hence the
    // second check.
    return ctx->fun_count < ctx->fun_max ? ST_OK : ST_TOO_MANY_USER_FUNCTIONS;
}

int release_function_code(int32_t index, EngineContext* ctx) {
    // Entry 0 and indices at or beyond table_end are refused with 12.
    if (index < 1 || index >= table_end(ctx)) return ST_ILLEGAL;
    funtab_changed(ctx);
    UserFunctionEntry* e = funtab_entry(ctx, index);
    if (!funtab_is_function(e)) return ST_OK;
    const int64_t a = funtab_entry_position(e);
    if (a < 0) return ST_OK;
    // The entry becomes declared even when its words stay, so it no longer refers to them.
    e->code = kFunDeclared;
    const int64_t used = funtab_code_words(ctx);
    // Any live location at or after the block start could lie in it or in code that would move, so
    // the words then stay in place.
    if (a >= used || ctx->code_writing || highest_live_position(ctx) >= a) return ST_OK;

    // The block ends where the next block or list begins; entry 0 holds the
    // command line's use list.
    int64_t c = used;
    const int32_t n = table_end(ctx);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t p = funtab_entry_position(funtab_entry(ctx, i));
        // The block ends at the nearest position after it: with a 100, other positions 40, 180 and
        // 300 and 400 words used, c is 180 and 220 words move down by 80.
        if (p > a && p < c) c = p;
    }
    int16_t* origin = code_origin(ctx);
    std::memmove(origin + a, origin + c, size_t(used - c) * 2);
    for (int32_t i = 0; i < n; ++i) {
        UserFunctionEntry* other = funtab_entry(ctx, i);
        // Entries at or after the block's end shift by its length; their stored plus-one value
        // shifts the same, so the offset of one holds.
        if (funtab_entry_position(other) >= c) other->code = int32_t(other->code - (c - a));
    }
    ctx->code_used = int32_t(ctx->code_used - (c - a));
    return ST_OK;
}

int funtab_reset(EngineContext* ctx) {
    // Any live location or frame makes the reset refuse, since all code goes.
    if (ctx->code_writing || highest_live_position(ctx) >= 0) return ST_BUSY;
    std::memset(ctx->code_base, 0, size_t(ctx->fun_max) * 16);
    // Entry 0 stays reserved, so the next entry added is index 1.
    ctx->fun_count = 1;
    ctx->code_used = ctx->fun_max * 8;
    funtab_changed(ctx);
    return ST_OK;
}

int funtab_pop_temporary(EngineContext* ctx) {
    // The length excludes the literal's terminating null.
    const int len = int(sizeof kTemporaryFunction) - 1;
    const int32_t index =
        find_function(nullptr, kTemporaryFunction, len, ctx, 0, 0, false, nullptr);
    // Index 0 or -1 means there is no temporary function to free.
    if (index < 1) return ST_OK;
    if (int st = release_function_code(index, ctx)) return st;
    funtab_changed(ctx);
    // Only when it is the last entry is it cleared and the count lowered; otherwise it stays,
    // declared, so later indices remain valid.
    if (index == ctx->fun_count - 1) {
        *funtab_entry(ctx, index) = UserFunctionEntry{0, 0, 0, 0};
        ctx->fun_count -= 1;
    }
    return ST_OK;
}

int function_arg_counts(int* outputs, int position, EngineContext* ctx, int32_t cls,
                        int32_t library, int* inputs) {
    const ValueDescriptor* d = value_desc(ctx, position);
    const bool typed = (d->flags & kClassBits) == VALUE_TYPED;
    if (typed && d->kind == BLOCK_INLINE_FUNCTION) {
        if (int st = arg_get_inline_function(ctx, position, nullptr, nullptr, nullptr)) return st;
        const auto* p = reinterpret_cast<const uint8_t*>(value_payload(ctx, position));
        int16_t words;
        std::memcpy(&words, p, 2);
        // The payload starts with the block's word count; fewer than five words cannot hold a
        // header.
        if (words < kFunctionHeaderWords) return ST_WRONG_TYPE;
        FunctionBlockHeader h;
        std::memcpy(&h, p + 2, sizeof h);
        *inputs = h.inputs;
        *outputs = h.outputs;
        return ST_OK;
    }
    char name[kName32 + 1] = {};
    if (typed && d->kind == BLOCK_FUNCTION_REF) {
        if (int st = function_ref_target(ctx, position, name, &library)) return st;
        // A reference is looked up from the library that made it and without a class.
        cls = 0;
    } else {
        uint16_t* units;
        int32_t n;
        if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
        for (int32_t k = 0; k < n && k < kName32; ++k)
            name[k] = char(units[k] & 0xff);
        // Only the low byte of each of the first 32 units is kept; a longer name gives 121 with
        // that cut text in the message.
        if (n > kName32) return err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, name);
    }
    char cls_name[kName32 + 1] = {};
    if (cls != 0) {
        const char* text;
        int len;
        if (int st = sym_name(ctx, cls, &text, &len)) return st;
        name32_store(cls_name, text, len);
    }
    bool varargin, namedargin, varargout;
    return get_function_signature(ctx, name, cls != 0 ? cls_name : nullptr, library, true, inputs,
                                  outputs, &varargin, &namedargin, &varargout);
}

int push_function_argcount(EngineContext* ctx, int32_t library, int which) {
    int inputs = 0, outputs = 0;
    // The value at position 0 is the one examined; on success it is popped and the chosen count
    // pushed in its place.
    if (int st = function_arg_counts(&outputs, 0, ctx, 0, library, &inputs)) return st;
    pop_top(ctx);
    return push_real(ctx, which == 0 ? inputs : outputs);
}
