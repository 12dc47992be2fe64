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

#include "engine/code/code_operands.h"
#include "engine/core/context_fields.h"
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

// The access bits a definition gives its entry (kFunPrivate, kFunSandboxed,
// kFunHidden).
struct FunctionAccess {
    bool is_private = false;
    bool sandboxed = false;
    bool hidden = false;
};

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

// find_function of a plain function by its symbol, with the use list.
int32_t find_function_symbol(EngineContext* ctx, int32_t sym, int32_t library, int32_t* out_cls);

// find_function_symbol as a call asks it: the answer (a miss too) is
// remembered until the table changes, so that a call in a loop does not scan
// the table each time.
int32_t find_called_function(EngineContext* ctx, int32_t sym, int32_t library, int32_t* out_cls);

// Every change of what a name means (an entry added, removed or changed, a
// use list, a function's code replaced, the table reset or loaded) passes
// here: remembered lookups go.
inline void funtab_changed(EngineContext* ctx) {
    ++ctx->fun_generation;
}

// The function "name" or "Class::name" (at most max_len bytes, or up to a
// terminator) visible from library `library` with its use list; without "::"
// the function has no class, and a single ':' names nothing. -1 when none.
int find_function_qualified(int max_len, const char* name, EngineContext* ctx, int32_t library);

// The slots of the use list of library `lib` and their number in *slots
// (free slots hold -1); entry 0 keeps the list of library 0, the command
// line's. Null when the library has no list.
const CodeWord* funtab_use_list(EngineContext* ctx, int32_t lib, int32_t* slots);

// Finds or adds the entry of function `name` of class cls (as in
// find_function; cls_len 0 for none) defined in library `library`. Found:
// its private and hidden bits become those given. Not found but visible from
// `other_library` (> 0) and not private: the entry moves to this library.
// Otherwise a new entry, pending, is added (the table grows when full; 205
// when it cannot), or the status of interning the names. *out_index receives
// the entry index.
int declare_function(EngineContext* ctx, const char* name, int name_len, const char* cls,
                     int cls_len, int32_t library, FunctionAccess access, int32_t other_library,
                     int32_t* out_index);

// A function that compiled code refers to is compiled later: a declared
// entry becomes pending.
inline void funtab_mark_referenced(EngineContext* ctx, int32_t index) {
    UserFunctionEntry* e = funtab_entry(ctx, index);
    if (e->code == kFunDeclared) e->code = kFunPending;
}

// ---------------------------------------------------------------------------
// The table and the code behind it.

// Words of the code area in use behind the table (code positions run below).
inline int64_t funtab_code_words(const EngineContext* ctx) {
    return int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
}
// Words free for code between code_used and the symbols.
inline int64_t funtab_code_room(const EngineContext* ctx) {
    return int64_t(ctx->code_units) + ctx->sym_bytes / 2 - ctx->code_used - 1;
}
// The code position of an entry (its compiled block, use list or class
// list), or -1 when it has none; a global's third word is a cell, never a
// position.
int64_t funtab_entry_position(const UserFunctionEntry* e);

// Adds entries by moving the code behind the table up: free/256 of them,
// at least 2 when more than 16 words are free. Positions count from behind
// the table, so frames, locations and entries stay valid, and the table may
// grow while code runs; never while a compilation fills the code area
// (code_writing). 0 when it grew, else 205.
int grow_function_table(EngineContext* ctx);
// Makes sure the table has a free entry, growing it when full; 0 or 205.
int funtab_reserve_entry(EngineContext* ctx);

// Frees the compiled block of function entry `index` and makes the entry
// declared (0). The code after the block moves down over it, every position
// after it following, unless a code location that is live (the running
// code, a frame's return, catch or names, a suspended task's) lies at or
// after the block, or a compilation fills the area: the words then stay
// where they are, unused, so that nothing running loses its code. 12 for an
// index outside the table.
int release_function_code(int32_t index, EngineContext* ctx);

// funtab_reset is declared in the host face (engine/engine.h).

// The temporary function of a command-line definition.
constexpr char kTemporaryFunction[] = "_d_";

// funtab_pop_temporary, declared in the host face (engine/engine.h), frees
// the temporary function's code as release_function_code does; other
// entries, and the code of functions compiled while it ran, are kept.

// The input and output counts of the function given as argument `position`:
// a name (at most 32 characters, else 121), an inline function or a function
// reference; cls is the class symbol for method lookup (0 none) and library
// the caller's library.
int function_arg_counts(int* outputs, int position, EngineContext* ctx, int32_t cls,
                        int32_t library, int* inputs);

// nargin(f) (which 0) and nargout(f) (which 1): the value on top, a function
// value, is replaced by the inputs or outputs it declares, seen from
// library `library`.
int push_function_argcount(EngineContext* ctx, int32_t library, int which);
