// Library entries and their use lists, the `use` statements that fill them,
// and the declaration and compilation of the definitions of library texts.
//
// A text read for a library stays on the data stack while it is worked on:
// the stack's top is raised over it, so that reading another text (a
// useifexists test) goes behind it, and restored afterwards.
#include <climits>
#include <cstring>

#include "engine/compiler/funtab_compile.h"
#include "engine/compiler/libsource.h"
#include "engine/compiler/libsource_scan.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"

namespace {

constexpr char kCliPrefix[] = "_cli";

int32_t table_end(const EngineContext* ctx) {
    return ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
}

// The entry of library `lib`: entry 0 for library 0, else a library entry.
UserFunctionEntry* library_entry(EngineContext* ctx, int32_t lib) {
    if (lib == 0) return funtab_entry(ctx, 0);
    if (lib < 1 || lib >= table_end(ctx)) return nullptr;
    UserFunctionEntry* e = funtab_entry(ctx, lib);
    return e->name == FUN_ENTRY_LIBRARY && e->flags != 0 ? e : nullptr;
}

// Units from the code area's start up to which code is in use, and the room
// limit below the symbols.
int64_t code_limit(const EngineContext* ctx) {
    return int64_t(ctx->code_units) + ctx->sym_bytes / 2;
}

// Raises the data stack's top over a text lying at its free start while it
// is worked on.
class HeldText {
public:
    HeldText(EngineContext* ctx, int64_t length) : ctx_(ctx), top_(ctx->data_top) {
        ctx->data_top = int32_t(top_ + (length + 7) / 8);
    }
    ~HeldText() { ctx_->data_top = top_; }
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;

private:
    EngineContext* ctx_;
    int32_t top_;
};

// True when a library of that name can be read (its text is read into the
// free data stack and dropped).
int library_exists(EngineContext* ctx, const char* name, int len, bool* exists) {
    const int32_t sym = sym_find(ctx, name, len);
    const int32_t known = sym != 0 ? find_library_entry(ctx, sym) : -1;
    if (known > 0 && funtab_entry(ctx, known)->code != kFunPending) {
        *exists = true;
        return ST_OK;
    }
    const LibraryExtensions ext(ctx);
    int64_t n = 0;
    int32_t line = 1;
    uint8_t sandboxed = 0;
    const int st =
        read_source_text(ctx, name, len, {.extensions = ext.list, .library = true, .quiet = true},
                         reinterpret_cast<char*>(ctx->data_base + ctx->data_top),
                         8 * (int64_t(ctx->data_cap) - ctx->data_top), &n, &line, &sandboxed);
    // A text too large for the room left is there all the same.
    *exists = st == ST_OK || st == ST_DATA_OVERFLOW;
    return *exists || st == ST_LIBRARY_NOT_FOUND ? ST_OK : st;
}

// Puts `used` at the end of the used part of the list of `lib`.
int use_list_append(EngineContext* ctx, int32_t lib, int32_t used) {
    if (used > INT16_MAX) return ST_TOO_MANY_USER_FUNCTIONS;
    funtab_changed(ctx);
    int32_t slots = 0;
    const CodeWord* list = funtab_use_list(ctx, lib, &slots);
    int32_t count = 0;
    while (list != nullptr && count < slots && list[count] >= 0)
        ++count;
    int32_t found = -1;
    for (int32_t k = 0; k < count && found < 0; ++k)
        if (list[k] == used) found = k;
    if (found < 0 && count == slots) {
        int64_t at = 0;
        if (int st = grow_use_list(lib, ctx, &at, &slots)) return st;
        list = funtab_use_list(ctx, lib, &slots);
    }
    auto* slot = const_cast<CodeWord*>(list);
    if (found >= 0) {
        // The others close up.
        std::memmove(slot + found, slot + found + 1, size_t(count - found - 1) * 2);
        slot[count - 1] = CodeWord(used);
    } else {
        slot[count] = CodeWord(used);
    }
    return ST_OK;
}

// Frees the compiled code of every function of library `lib`.
int release_library_code(EngineContext* ctx, int32_t lib) {
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (!funtab_is_function(e) || int32_t(uint32_t(e->flags) & kFunLibraryMask) != lib)
            continue;
        if (int st = release_function_code(i, ctx)) return st;
    }
    return ST_OK;
}

// One name of a use statement at the cursor.
int use_library(EngineContext* ctx, int32_t library, SourceCursor* c, bool if_exists, bool reload,
                bool mark) {
    const char* name = c->text + c->pos;
    const int len = c->identifier();
    if (len == 0) {
        ctx->err_line = c->line;
        return ST_BAD_LIBRARY_NAME;
    }
    if (if_exists) {
        bool exists = false;
        if (int st = library_exists(ctx, name, len, &exists)) return st;
        if (!exists) return ST_OK;
    }
    int32_t used = 0;
    if (int st = declare_library(name, len, ctx, false, &used)) return st;
    if (used == library) return ST_OK;
    if (int st = use_list_append(ctx, library, used)) return st;
    const bool cli = len >= 4 && std::memcmp(name, kCliPrefix, 4) == 0;
    if (reload && !cli) {
        if (int st = release_library_code(ctx, used)) return st;
        if (mark) funtab_entry(ctx, used)->code = kFunPending;
        funtab_changed(ctx);
    }
    return ST_OK;
}

int check_name_lengths(EngineContext* ctx, const SourceDefinition& d) {
    if (d.name_len > kName32) return err_format(ctx, ST_NAME_TOO_LONG, -1, 0, d.name_len, d.name);
    if (d.cls_len > kName32) return err_format(ctx, ST_NAME_TOO_LONG, -1, 0, d.cls_len, d.cls);
    return ST_OK;
}

// Declares every definition of a text for library `lib`; a new function is
// declared (word 2 = 0), to be compiled on first use.
int declare_definitions(EngineContext* ctx, int32_t lib, const char* text, int64_t length,
                        int32_t line, bool strict, bool sandboxed, int32_t other) {
    int64_t pos = -1;
    FunctionAccess access{.sandboxed = sandboxed};
    SourceDefinition d{};
    for (;;) {
        const int st = scan_definition(length, text, ctx, &pos, &line, &d, &access.is_private,
                                       &access.hidden, strict);
        if (st == ST_END_OF_FILE) return ST_OK;
        if (st) return st;
        if (int s = check_name_lengths(ctx, d)) return s;
        int32_t index = 0;
        if (int s = declare_function(ctx, d.name, d.name_len, d.cls, d.cls_len, lib, access, other,
                                     &index))
            return s;
        UserFunctionEntry* e = funtab_entry(ctx, index);
        if (e->code == kFunPending) e->code = kFunDeclared;
    }
}

// The first library entry marked unread, or 0.
int32_t first_unread_library(EngineContext* ctx) {
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name == FUN_ENTRY_LIBRARY && e->flags != 0 && e->code == kFunPending) return i;
    }
    return 0;
}

void mark_read(EngineContext* ctx, int32_t lib) {
    UserFunctionEntry* e = funtab_entry(ctx, lib);
    if (e->code == kFunPending) e->code = 0;
}

// Reads library `lib` and applies its text: its uses, then its
// definitions. *read_failed tells a failure to read it from a failure of
// its text.
int read_library(EngineContext* ctx, int32_t first, int32_t lib, bool* read_failed) {
    const UserFunctionEntry* e = funtab_entry(ctx, lib);
    const char* name;
    int len;
    *read_failed = true;
    if (int st = sym_name(ctx, e->flags, &name, &len)) return st;
    char key[kName32 + 1] = {};
    name32_store(key, name, len);
    const LibraryExtensions ext(ctx);
    char* text = reinterpret_cast<char*>(ctx->data_base + ctx->data_top);
    int64_t n = 0;
    int32_t line = 1;
    uint8_t sandboxed = 0;
    if (int st = read_source_text(ctx, key, len,
                                  {.extensions = ext.list,
                                   .library = true,
                                   .include_depth = kMaxIncludeDepth,
                                   .convert = true},
                                  text, 8 * (int64_t(ctx->data_cap) - ctx->data_top), &n, &line,
                                  &sandboxed))
        return st;
    *read_failed = false;
    const HeldText held(ctx, n);
    if (int st = add_library_uses(ctx, lib, text, n, line, false, false)) return st;
    const int32_t other = library_uses_library(ctx, first, lib) ? first : 0;
    return declare_definitions(ctx, lib, text, n, line, true, sandboxed != 0, other);
}

} // namespace

int32_t find_library_entry(EngineContext* ctx, int32_t name) {
    if (name == 0) return -1;
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name == FUN_ENTRY_LIBRARY && e->flags == name) return i;
    }
    return -1;
}

int declare_library(const char* name, int length, EngineContext* ctx, bool loaded, int32_t* out) {
    int n = 0;
    while ((length < 0 || n < length) && lex_is_ident(name[n]))
        ++n;
    if (n == 0) return ST_NULL_NAME;
    int32_t sym = 0;
    if (int st = sym_intern(ctx, name, n, kName32, &sym)) return st;
    return declare_library_entry(ctx, sym, loaded, out);
}

int declare_library_entry(EngineContext* ctx, int32_t sym, bool loaded, int32_t* out) {
    const int32_t found = find_library_entry(ctx, sym);
    if (found > 0) {
        *out = found;
        return ST_OK;
    }
    if (int st = funtab_reserve_entry(ctx)) return st;
    const int32_t index = ctx->fun_count++;
    *funtab_entry(ctx, index) =
        UserFunctionEntry{FUN_ENTRY_LIBRARY, sym, loaded ? kFunDeclared : kFunPending, 0};
    *out = index;
    return ST_OK;
}

int grow_use_list(int32_t library, EngineContext* ctx, int64_t* slots_at, int32_t* capacity) {
    UserFunctionEntry* e = library_entry(ctx, library);
    if (e == nullptr) return ST_ILLEGAL;
    int32_t cap = 0;
    const CodeWord* old = funtab_use_list(ctx, library, &cap);
    if (old == nullptr) cap = 0;
    if (int64_t(ctx->code_used) + 2 * int64_t(cap) + 17 >= code_limit(ctx)) return ST_CODE_OVERFLOW;
    const int32_t grown = cap == 0 ? kFirstUseListSlots : cap < 16 ? cap + 16 : 2 * cap;
    if (grown > INT16_MAX) return ST_CODE_OVERFLOW;
    int16_t* origin = code_origin(ctx);
    const int64_t used = funtab_code_words(ctx);
    if (old != nullptr && old + cap == origin + used) {
        // The list ends the code in use: it grows where it is.
        auto* list = const_cast<CodeWord*>(old);
        for (int32_t k = cap; k < grown; ++k)
            list[k] = -1;
        list[-2] = CodeWord(grown);
        ctx->code_used += grown - cap;
    } else {
        CodeWord* list = origin + used;
        list[0] = kUseListHeaderWords;
        list[1] = CodeWord(grown);
        list[2] = 0;
        for (int32_t k = 0; k < grown; ++k)
            list[kUseListHeaderWords + k] = k < cap ? old[k] : -1;
        e->code = int32_t(used + 1);
        ctx->code_used += kUseListHeaderWords + grown;
    }
    *slots_at = e->code - 1 + kUseListHeaderWords;
    *capacity = grown;
    return ST_OK;
}

bool library_uses_library(EngineContext* ctx, int32_t library, int32_t other) {
    int32_t slots = 0;
    const CodeWord* list = funtab_use_list(ctx, library, &slots);
    for (int32_t k = 0; list != nullptr && k < slots && list[k] >= 0; ++k)
        if (list[k] == other) return true;
    return false;
}

int add_library_uses(EngineContext* ctx, int32_t library, const char* text, int64_t length,
                     int32_t line, bool reload, bool mark) {
    ctx->err_function = -1;
    ctx->err_line = -1;
    ctx->err_as_caller = 0;
    if (length < 0 || length > INT32_MAX) return ST_TOO_LARGE;
    if (library_entry(ctx, library) == nullptr) return ST_ILLEGAL;
    SourceCursor c{ctx, text, int(length), 0, line < 1 ? 1 : line};
    while (c.next_statement()) {
        const bool if_exists = c.keyword("useifexists");
        if (!if_exists && !c.keyword("use")) {
            if (c.keyword("_pragma"))
                c.pragma();
            else
                c.skip_statement();
            continue;
        }
        for (;;) {
            c.skip_blanks();
            if (c.line_ends_here() || c.at(c.pos) == ';') break;
            if (int st = use_library(ctx, library, &c, if_exists, reload, mark)) return st;
            c.skip_blanks();
            if (c.at(c.pos) != ',') break;
            ++c.pos;
        }
        c.skip_statement();
    }
    if (library > 0) mark_read(ctx, library);
    return ST_OK;
}

int load_library_uses(int64_t length, EngineContext* ctx, int32_t library, const char* text,
                      int32_t line, bool reload, bool strict) {
    err_clear_location(ctx);
    if (int st = add_library_uses(ctx, library, text, length, line, reload, true)) return st;
    if (int st = declare_definitions(ctx, library, text, length, line, strict, false, 0)) return st;
    int last_error = ST_OK;
    for (int32_t lib; (lib = first_unread_library(ctx)) != 0;) {
        bool read_failed = false;
        const int st = read_library(ctx, library, lib, &read_failed);
        // Without room the library stays unread: it is read again once the
        // host grew the block.
        if (status_asks_growth(st)) {
            funtab_entry(ctx, lib)->code = kFunPending;
            funtab_changed(ctx);
            return st;
        }
        mark_read(ctx, lib);
        if (st && read_failed) {
            last_error = st;
            continue;
        }
        if (st) return st;
    }
    return last_error;
}

int load_library_source(EngineContext* ctx, int32_t library, const char* text, int64_t length,
                        int32_t line, bool sandboxed, bool lenient) {
    if (int st =
            load_library_uses(length < 0 ? 0 : length, ctx, library, text, line, true, !lenient))
        return st;
    if (length < 0) return load_pending_functions(ctx);
    int64_t pos = -1;
    int32_t at_line = line;
    FunctionAccess access{.sandboxed = sandboxed};
    bool found = false;
    SourceDefinition d{};
    for (;;) {
        const int st = scan_definition(length, text, ctx, &pos, &at_line, &d, &access.is_private,
                                       &access.hidden, !lenient);
        if (st == ST_END_OF_FILE) break;
        if (st) return st;
        if (int s = check_name_lengths(ctx, d)) return s;
        int32_t index = 0;
        if (int s = declare_function(ctx, d.name, d.name_len, d.cls, d.cls_len, library, access, 0,
                                     &index))
            return s;
        if (funtab_entry(ctx, index)->code > 0)
            if (int s = release_function_code(index, ctx)) return s;
        if (int s = compile_function(ctx, index, text + pos, length - pos, true, at_line)) return s;
        found = true;
    }
    return found ? load_pending_functions(ctx) : ST_OK;
}
