// The user-function table at the start of the code and symbol area: fun_max
// entries of four int32 words (eight code units each), entry 0 empty, the
// first fun_count in use. The first word tells the kind of an entry: a
// function (its negative name SymbolId), a library (0), a global variable (1)
// or a class-precedence entry (2).
//
// Code positions in entries count from the code origin and are stored plus
// one (engine.h, code_origin), so they survive moves of the code area.
#pragma once

#include <cstdint>

#include "engine/engine.h"

enum FunEntryKind : int32_t {
    FUN_ENTRY_LIBRARY = 0,
    FUN_ENTRY_GLOBAL = 1,
    FUN_ENTRY_PRECEDENCE = 2,
};

// Words of a function entry.
struct UserFunctionEntry {
    int32_t name;  // SymbolId (negative) of a function; the kind of other entries
    int32_t flags; // kFun* bits and the index of its library entry
    int32_t code;  // its compiled block + 1 when above 0; kFunDeclared; kFunPending
    int32_t cls;   // class SymbolId of a method "Class::name", else 0
};
static_assert(sizeof(UserFunctionEntry) == 16, "a function-table entry is four int32 words");

constexpr uint32_t kFunPrivate = 1u << 31;
constexpr uint32_t kFunSandboxed = 1u << 30;
constexpr uint32_t kFunHidden = 1u << 29; // hideimplementation
constexpr uint32_t kFunLibraryMask = (1u << 29) - 1;

constexpr int32_t kFunDeclared = 0; // known, not compiled
constexpr int32_t kFunPending = -1; // not compiled, its definition still to be found

// Entry `index` (0 <= index < fun_max); the pointer is valid until the code
// area moves.
inline UserFunctionEntry* funtab_entry(EngineContext* ctx, int32_t index) {
    return reinterpret_cast<UserFunctionEntry*>(ctx->code_base + 8 * int64_t(index));
}

inline bool funtab_is_function(const UserFunctionEntry* e) {
    return e->name < 0;
}

// The function `name` (name_len bytes) visible from library entry `library`:
// the library itself first, then, with `use_list`, the libraries of its use
// list from the last slot to the first. A public entry belongs to the library
// of its flags; a private one is seen only from its own library, unless the
// context's ignore_private is set. The class must match: cls (cls_len bytes;
// null or length 0 for none) or, with cls_len < 0, any class; a constructor
// (class symbol = its own name) matches in every case. Returns the entry
// index and its class symbol in *out_cls (may be null), or -1; names that were
// never interned name no function.
int find_function(const char* cls, const char* name, int name_len, EngineContext* ctx, int cls_len,
                  int32_t library, bool use_list, int32_t* out_cls);

// Finds or adds the entry of function `name` of class cls (as in
// find_function; cls_len 0 for none) defined in library `library`. Found:
// its private and hidden bits become those given. Not found but visible from
// `other_library` (> 0) and not private: the entry moves to this library.
// Otherwise a new entry, pending, is added; 205 when the table is full, or the
// status of interning the names. *out_index receives the entry index.
int declare_function(EngineContext* ctx, const char* name, int name_len, const char* cls,
                     int cls_len, int32_t library, bool is_private, bool sandboxed, bool hidden,
                     int32_t other_library, int32_t* out_index);

// A function that compiled code refers to is compiled later: a declared
// entry becomes pending.
inline void funtab_mark_referenced(EngineContext* ctx, int32_t index) {
    UserFunctionEntry* e = funtab_entry(ctx, index);
    if (e->code == kFunDeclared) e->code = kFunPending;
}
