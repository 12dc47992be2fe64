// The expression compiler's notifications to the compile hook. Every entry
// point returns at once when no hook is installed, so compiling without one
// costs a pointer test per construct.
#include <cstring>

#include "engine/builtin.h"
#include "engine/compiler/compile_hook.h"
#include "engine/compiler/expr_pass.h"
#include "engine/core/context_fields.h"
#include "engine/core/names.h"

namespace {

bool hooked(const ExprPass* p) {
    return p->ctx != nullptr && p->ctx->compile_hook != nullptr;
}

// Only references stay pending while a target's own chain is compiled; an
// argument list or any other construct makes what follows nested.
bool at_target_top(ExprPass* p) {
    if (!(p->flags & EXPR_TARGET)) return false;
    for (int d = 0; d < expr_depth(p); ++d)
        if (expr_entry(p, d)[EW_KIND] != EK_VARREF) return false;
    return true;
}

} // namespace

int expr_notify(ExprPass* p, int kind, int consumed, int produced, const char* text, int len) {
    if (!hooked(p)) return ST_OK;
    const int st = compile_hook_notify(p->ctx, text, len, kind, consumed, produced);
    return st ? expr_fail(p, st) : ST_OK;
}

int expr_notify_part(ExprPass* p, char kind, int consumed, int produced, const char* text,
                     int len) {
    if (!hooked(p)) return ST_OK;
    const bool upper = at_target_top(p) && kind >= 'a' && kind <= 'z';
    return expr_notify(p, upper ? kind - 'a' + 'A' : kind, consumed, produced, text, len);
}

int expr_notify_call(ExprPass* p, int32_t sym, int consumed, int produced) {
    if (!hooked(p)) return ST_OK;
    const char* text = "???";
    int len = 3;
    if (sym != 0 && sym_name(p->ctx, sym, &text, &len) != 0) {
        text = "???";
        len = 3;
    }
    return expr_notify(p, 'c', consumed, produced, text, len);
}

int expr_notify_record(ExprPass* p, const BuiltinRecord* rec, int consumed, int produced) {
    if (!hooked(p) || rec == nullptr) return ST_OK;
    if (rec->name[0] == '+') return expr_notify(p, 'c', consumed, produced, "$generic", -1);
    return expr_notify(p, 'c', consumed, produced, rec->name, name32_length(rec->name));
}

int expr_notify_literal(ExprPass* p, int64_t at) {
    if (!hooked(p) || at >= p->cp) return ST_OK;
    const int st = compile_hook_literal(p->ctx, p->code + at);
    return st ? expr_fail(p, st) : ST_OK;
}
