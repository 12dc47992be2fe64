// Compilation of user functions into the code area: on demand from their
// sources, from a text given in full, as the temporary command-line function,
// and every pending function after a text of definitions.
//
// A function compiles behind the code in use, at a position that is a
// multiple of 4 words; a source read for it stays on a stack (above its top)
// while the compiler runs. While the compiler writes, the table may not grow
// (code_writing); a compilation that runs out of entries grows the table
// afterwards and starts again.
#include "engine/compiler/funtab_compile.h"
#include "engine/compiler/compile_unit.h"
#include "engine/compiler/libsource.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"

namespace {

int32_t table_end(const EngineContext* ctx) {
    return ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
}

// Raises `code` with the function's name as the text of its message (%n).
int raise_with_name(EngineContext* ctx, int code, int32_t sym) {
    char name[kName32 + 1] = {};
    const char* text;
    int len;
    if (sym_name(ctx, sym, &text, &len) == 0) name32_store(name, text, len);
    return err_format(ctx, code, -1, 0, -1, name);
}

// Compiles the function of entry `index` from the text behind the code.
int compile_behind_code(EngineContext* ctx, int32_t index, const char* text, int64_t length,
                        bool several, int32_t line) {
    ctx->err_function = index;
    const int64_t start = (int64_t(ctx->code_used) + 3) & ~int64_t(3);
    if (start > int64_t(ctx->code_units) + ctx->sym_bytes / 2) return ST_CODE_OVERFLOW;
    ctx->code_used = int32_t(start);
    const int32_t library = int32_t(uint32_t(funtab_entry(ctx, index)->flags) & kFunLibraryMask);
    int64_t written = 0;
    int st;
    for (;;) {
        const int64_t room = funtab_code_room(ctx);
        if (room < 0) return ST_CODE_OVERFLOW;
        ctx->code_writing = 1;
        st = compile_unit(ctx->code_base + ctx->code_used, ctx, library, text, length, room,
                          &written, index,
                          {.first_line = line, .several = several, .forward_refs = true});
        ctx->code_writing = 0;
        // Out of entries for the functions it refers to: grow, start again.
        if (st != ST_TOO_MANY_USER_FUNCTIONS || ctx->fun_count < ctx->fun_max) break;
        if (grow_function_table(ctx) != 0) break;
    }
    if (st) return st;
    const int64_t words = (written + 3) & ~int64_t(3);
    if (written < kFunctionHeaderWords ||
        ctx->code_used + words > int64_t(ctx->code_units) + ctx->sym_bytes / 2)
        return ST_CODE_OVERFLOW;

    auto* header = reinterpret_cast<FunctionBlockHeader*>(ctx->code_base + ctx->code_used);
    UserFunctionEntry* e = funtab_entry(ctx, index);
    const uint32_t flags = uint32_t(e->flags);
    header->flags = int16_t(header->flags & ~(FB_SANDBOXED | FB_HIDE));
    if (flags & kFunSandboxed) header->flags = int16_t(header->flags | FB_SANDBOXED);
    if (flags & kFunHidden) header->flags = int16_t(header->flags | FB_HIDE);
    e->code = int32_t(funtab_code_words(ctx) + 1);
    ctx->code_used = int32_t(ctx->code_used + words);
    return ST_OK;
}

// Where a source is read: the free part of one of the two stacks.
struct SourceRoom {
    bool on_data;
    char* buffer;
    int64_t capacity;
};

SourceRoom descriptor_room(EngineContext* ctx) {
    return {false, reinterpret_cast<char*>(ctx->desc_base + ctx->desc_top),
            4 * (int64_t(ctx->desc_cap) - ctx->desc_top)};
}

SourceRoom larger_room(EngineContext* ctx) {
    const int64_t data = 8 * (int64_t(ctx->data_cap) - ctx->data_top);
    const SourceRoom desc = descriptor_room(ctx);
    if (desc.capacity >= data) return desc;
    return {true, reinterpret_cast<char*>(ctx->data_base + ctx->data_top), data};
}

// Compiles a source read into room, keeping it on its stack meanwhile.
int compile_kept_source(EngineContext* ctx, int32_t index, const SourceRoom& room, int64_t length,
                        int32_t line) {
    const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top;
    if (room.on_data)
        ctx->data_top = int32_t(data_top + (length + 7) / 8);
    else
        ctx->desc_top = int32_t(desc_top + (length + 3) / 4);
    const int st = compile_function(ctx, index, room.buffer, length, true, line);
    ctx->desc_top = desc_top;
    ctx->data_top = data_top;
    return st;
}

} // namespace

int compile_function(EngineContext* ctx, int32_t index, const char* text, int64_t length,
                     bool several, int32_t line) {
    if (index < 1 || index >= table_end(ctx)) return ST_ILLEGAL;
    UserFunctionEntry* e = funtab_entry(ctx, index);
    if (!funtab_is_function(e)) return ST_ILLEGAL;
    if (e->code > 0) {
        ctx->err_line = 0;
        ctx->err_function = -1;
        ctx->err_as_caller = 0;
        return err_format(ctx, ST_FUNCTION_REDEFINED, -1, e->name, -1, nullptr);
    }
    e->code = kFunDeclared;
    if (text != nullptr) return compile_behind_code(ctx, index, text, length, several, line);

    const SourceRoom room = descriptor_room(ctx);
    int64_t n = 0;
    int32_t first = 1;
    const int st = load_function_source(index, ctx, room.buffer, room.capacity, &n, &first);
    if (st == ST_SOURCE_NOT_FOUND) return raise_with_name(ctx, ST_UNDEFINED_NAME, e->name);
    if (st == ST_DATA_OVERFLOW) return ST_STACK_OVERFLOW;
    if (st) return st;
    return compile_kept_source(ctx, index, room, n, first);
}

int define_cli_function(EngineContext* ctx, const char* text, int64_t length) {
    const int len = int(sizeof kTemporaryFunction) - 1;
    int32_t index = find_function(nullptr, kTemporaryFunction, len, ctx, 0, 0, false, nullptr);
    if (index < 0) {
        if (int st = funtab_reserve_entry(ctx)) return st;
        int32_t sym = 0;
        if (int st = sym_intern(ctx, kTemporaryFunction, len, kName32, &sym)) return st;
        index = ctx->fun_count++;
        *funtab_entry(ctx, index) = UserFunctionEntry{sym, 0, kFunPending, 0};
    } else {
        // A definition replaces the one before, which may still be compiled
        // when it was not removed after it ran.
        UserFunctionEntry* e = funtab_entry(ctx, index);
        e->flags = int32_t(uint32_t(e->flags) & ~(kFunPrivate | kFunHidden));
        funtab_changed(ctx);
        if (int st = release_function_code(index, ctx)) return st;
    }
    return compile_function(ctx, index, text, length, false, 1);
}

int load_pending_functions(EngineContext* ctx) {
    bool missing = false;
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        UserFunctionEntry* e = funtab_entry(ctx, i);
        if (!funtab_is_function(e) || e->code != kFunPending) continue;
        ctx->err_function = -1;
        e->code = kFunDeclared;
        const SourceRoom room = larger_room(ctx);
        int64_t n = 0;
        int32_t line = 1;
        const int st = load_function_source(i, ctx, room.buffer, room.capacity, &n, &line);
        if (st == ST_DATA_OVERFLOW) {
            // No room is no missing definition: the host grows the stack and
            // the function is still pending when this runs again.
            e->code = kFunPending;
            return room.on_data ? ST_DATA_OVERFLOW : ST_STACK_OVERFLOW;
        }
        if (st) {
            err_format(ctx, ST_FUNCTION_NOT_FOUND, -1, e->name, -1, nullptr);
            missing = true;
            continue;
        }
        if (int c = compile_kept_source(ctx, i, room, n, line)) return c;
        i = 0; // compiling may have made other entries pending
    }
    return missing ? ST_FUNCTION_NOT_FOUND : ST_OK;
}
