// inferiorto and superiorto: a method records that its class ranks below or
// above other classes, as a precedence entry of the user-function table
// {2, method class, code position of a class list + 1, 1 superior / 0
// inferior}. The list lies in the code area: a 16-bit count, then the class
// symbols as 16-bit words.
//
// The names are interned before the list is written: new symbols take the
// gap between the code and the symbol store, so a list placed first could
// be overwritten by them.
#include "engine/core/args.h"
#include "engine/core/context.h"
#include "engine/core/frame.h"
#include "engine/core/funtab.h"
#include "engine/corefun/classes.h"
#include "engine/corefun/structs.h"

namespace {

int32_t method_class(EngineContext* ctx) {
    if (ctx->frame < 0) return 0;
    return ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS];
}

// Code units in use behind the function table.
int64_t code_in_use(const EngineContext* ctx) {
    return int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
}

// Interns the names among the top n values, the first deepest, into ids.
int intern_names(EngineContext* ctx, int n, int32_t* ids) {
    for (int i = 0; i < n; ++i)
        if (int st = arg_field_symbol(ctx, n - 1 - i, true, &ids[i])) return st;
    return 0;
}

bool same_list(EngineContext* ctx, const UserFunctionEntry* e, const int32_t* ids, int n) {
    const int64_t at = int64_t(e->code) - 1;
    if (at < 0 || at + 1 + n > code_in_use(ctx)) return false;
    const CodeWord* list = code_origin(ctx) + at;
    if (list[0] != n) return false;
    for (int i = 0; i < n; ++i)
        if (list[1 + i] != ids[i]) return false;
    return true;
}

bool recorded_already(EngineContext* ctx, int32_t cls, const int32_t* ids, int n) {
    const int32_t count = ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
    for (int32_t i = 1; i < count; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name == FUN_ENTRY_PRECEDENCE && e->flags == cls && same_list(ctx, e, ids, n))
            return true;
    }
    return false;
}

// Room for one more entry of the user-function table.
int table_room(EngineContext* ctx) {
    return ctx->fun_count < ctx->fun_max ? 0 : ST_TOO_MANY_USER_FUNCTIONS;
}

// Room for `units` more code units below the symbol store.
int code_room(EngineContext* ctx, int64_t units) {
    const int64_t free_bytes = 2 * (int64_t(ctx->code_units) - ctx->code_used) + ctx->sym_bytes;
    return 2 * units <= free_bytes ? 0 : ST_CODE_OVERFLOW;
}

void add_entry(EngineContext* ctx, int32_t cls, const int32_t* ids, int n, int superior) {
    const int64_t at = code_in_use(ctx);
    CodeWord* list = code_origin(ctx) + at;
    list[0] = CodeWord(n);
    for (int i = 0; i < n; ++i)
        list[1 + i] = CodeWord(ids[i]); // symbols fit: the store holds at most 32767 bytes
    ctx->code_used += n + 1;
    UserFunctionEntry* e = funtab_entry(ctx, ctx->fun_count++);
    *e = UserFunctionEntry{FUN_ENTRY_PRECEDENCE, cls, int32_t(at + 1), superior ? 1 : 0};
}

} // namespace

int core_precedence(EngineContext* ctx, int superior, int nargin) {
    const int32_t cls = method_class(ctx);
    if (cls == 0) return ST_NOT_IN_METHOD;
    if (nargin <= 0) return 0;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    // The symbols wait in the free descriptor words above the top.
    if (int64_t(ctx->desc_top) + nargin + 1 > ctx->desc_cap) return ST_STACK_OVERFLOW;
    int32_t* ids = ctx->desc_base + ctx->desc_top;
    if (int st = intern_names(ctx, nargin, ids)) return st;
    if (!recorded_already(ctx, cls, ids, nargin)) {
        if (int st = table_room(ctx)) return st;
        if (int st = code_room(ctx, int64_t(nargin) + 1)) return st;
        add_entry(ctx, cls, ids, nargin, superior);
    }
    return stack_drop_below(ctx, 0, nargin);
}
