// Lookups and declarations in the user-function table: which function a
// name means from a given library, and the entries of functions found in
// sources or referred to before their definition.
#include "engine/compiler/funtab.h"
#include "engine/compiler/code_operands.h"

namespace {

// Words of a library's use list: a header {3, capacity, 0}, then capacity
// slots holding library entry indices, -1 in free slots.
constexpr int kUseListHeader = 3;

// A library entry has kind 0 in its first word and also needs a nonzero flags word, so an entry
// whose words are all zero, such as the empty entry 0, is not taken for one.
bool entry_is_library(const UserFunctionEntry* e) {
    return e->name == FUN_ENTRY_LIBRARY && e->flags != 0;
}

// The function entry of `sym` in class `cls_sym` (any class when any_class)
// that candidate library `lib` sees, as seen from `from`; -1 when none.
int32_t scan_library(EngineContext* ctx, int32_t sym, int32_t cls_sym, bool any_class, int32_t lib,
                     int32_t from) {
    // Only entries below both fun_count and fun_max are read, starting at 1 because entry 0 is
    // empty.
    const int32_t n = ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
    for (int32_t i = 1; i < n; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name != sym) continue;
        // A constructor's class symbol is its own name, so it matches whatever class was asked
        // for. With no class given, cls_sym is 0 and only classless entries match.
        if (!any_class && e->cls != cls_sym && e->cls != sym) continue;
        if (int32_t(uint32_t(e->flags) & kFunLibraryMask) != lib) continue;
        const bool is_private = (uint32_t(e->flags) & kFunPrivate) != 0;
        // A private entry is seen only from its own library (lib == from) unless ignore_private is
        // set; public ones match from anywhere.
        if (is_private && !ctx->ignore_private && lib != from) continue;
        // The first match in table order wins.
        return i;
    }
    return -1;
}

// Slots of the use list of library entry `lib`; null when it has none.
const CodeWord* use_list(EngineContext* ctx, int32_t lib, int32_t* slots) {
    if (lib < 1 || lib >= ctx->fun_count || lib >= ctx->fun_max) return nullptr;
    const UserFunctionEntry* e = funtab_entry(ctx, lib);
    if (!entry_is_library(e) || e->code < 1) return nullptr;
    // Positions are stored plus one, so an entry whose code is below 1 has no use list.
    const int64_t at = int64_t(e->code) - 1;
    // code_used counts units from code_base, which the table fills first with fun_max entries of 8
    // units each; with fun_max 100, code starts 800 units in.
    const int64_t origin_units = int64_t(ctx->fun_max) * 8;
    if (at + kUseListHeader > int64_t(ctx->code_used) - origin_units) return nullptr;
    const CodeWord* list = code_origin(ctx) + at;
    const int64_t cap = list[1];
    // Both the header and every slot must lie inside the used code, or the list is ignored.
    if (list[0] != kUseListHeader || cap < 0 ||
        at + kUseListHeader + cap > int64_t(ctx->code_used) - origin_units)
        return nullptr;
    *slots = int32_t(cap);
    return list + kUseListHeader;
}

} // namespace

int find_function(const char* cls, const char* name, int name_len, EngineContext* ctx, int cls_len,
                  int32_t library, bool use_list_too, int32_t* out_cls) {
    // A name never interned has symbol 0 and can name no function.
    const int32_t sym = sym_find(ctx, name, name_len);
    if (sym == 0) return -1;
    const bool any_class = cls_len < 0;
    int32_t cls_sym = 0;
    if (!any_class && cls != nullptr && cls_len > 0) {
        cls_sym = sym_find(ctx, cls, cls_len);
        if (cls_sym == 0) return -1;
    }
    // The library's own functions come first, seen from itself.
    int32_t found = scan_library(ctx, sym, cls_sym, any_class, library, library);
    if (found < 0 && use_list_too) {
        int32_t slots = 0;
        const CodeWord* list = use_list(ctx, library, &slots);
        // Free slots hold -1 and are skipped, and the scan stops at the first hit.
        for (int32_t s = slots - 1; list != nullptr && s >= 0 && found < 0; --s) {
            if (list[s] < 0) continue;
            found = scan_library(ctx, sym, cls_sym, any_class, list[s], library);
        }
    }
    if (found >= 0 && out_cls) *out_cls = funtab_entry(ctx, found)->cls;
    return found;
}

int declare_function(EngineContext* ctx, const char* name, int name_len, const char* cls,
                     int cls_len, int32_t library, bool is_private, bool sandboxed, bool hidden,
                     int32_t other_library, int32_t* out_index) {
    // Only this library is searched, not its use list.
    int32_t index = find_function(cls, name, name_len, ctx, cls_len, library, false, nullptr);
    if (index >= 0) {
        UserFunctionEntry* e = funtab_entry(ctx, index);
        // Only the private and hidden bits are replaced; sandboxed and the library index stay.
        uint32_t flags = uint32_t(e->flags) & ~(kFunPrivate | kFunHidden);
        if (is_private) flags |= kFunPrivate;
        if (hidden) flags |= kFunHidden;
        e->flags = int32_t(flags);
        *out_index = index;
        return ST_OK;
    }
    // A public function found in other_library is moved here: its flags are rewritten whole, so
    // its private and hidden bits end up cleared.
    if (other_library > 0 && !is_private) {
        index = find_function(cls, name, name_len, ctx, cls_len, other_library, false, nullptr);
        if (index >= 0) {
            UserFunctionEntry* e = funtab_entry(ctx, index);
            e->flags =
                int32_t((uint32_t(library) & kFunLibraryMask) | (sandboxed ? kFunSandboxed : 0u));
            *out_index = index;
            return ST_OK;
        }
    }
    // The table is checked before any name is interned.
    if (ctx->fun_count >= ctx->fun_max) return ST_TOO_MANY_USER_FUNCTIONS;
    int32_t sym = 0, cls_sym = 0;
    if (int st = sym_intern(ctx, name, name_len, 32, &sym)) return st;
    if (cls != nullptr && cls_len > 0) {
        if (int st = sym_intern(ctx, cls, cls_len, 32, &cls_sym)) return st;
    }
    index = ctx->fun_count++;
    UserFunctionEntry* e = funtab_entry(ctx, index);
    e->name = sym;
    e->flags = int32_t((is_private ? kFunPrivate : 0u) | (sandboxed ? kFunSandboxed : 0u) |
                       (hidden ? kFunHidden : 0u) | (uint32_t(library) & kFunLibraryMask));
    // The entry waits as pending until its definition is compiled.
    e->code = kFunPending;
    e->cls = cls_sym;
    *out_index = index;
    return ST_OK;
}
