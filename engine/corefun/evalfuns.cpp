#include "engine/corefun/evalfuns.h"

#include <cstring>

#include "engine/core/args.h"
#include "engine/core/containers.h"
#include "engine/core/hooks.h"
#include "engine/core/status.h"
#include "engine/core/strings.h"
#include "engine/corefun/strfuns.h"
#include "engine/textio/stream.h"

namespace {

// The stopwatch of tic and toc: the context's slot, kind 1.
int stopwatch(EngineContext* ctx, int reset, double* seconds) {
    if (ctx->clock_fn == nullptr) return ST_BAD_BUILTIN;
    uint8_t* slot = ctx->clock_slots ? ctx->clock_slots + ctx->clock_slot_offset : nullptr;
    *seconds = ctx->clock_fn(slot, 1, reset, ctx->clock_arg);
    return 0;
}

// Position of the first occurrence of sep in s[from, n), or -1.
int32_t find_units(const uint16_t* s, int32_t n, int32_t from, const uint16_t* sep, int32_t m) {
    for (int32_t i = from; i + m <= n; ++i)
        if (std::memcmp(s + i, sep, size_t(m) * sizeof(uint16_t)) == 0) return i;
    return -1;
}

} // namespace

int builtin_split(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 2, "SS")) return st;
    uint16_t* s;
    uint16_t* sep;
    int32_t n;
    int32_t m;
    if (arg_get_string16(ctx, 1, &s, &n) != 0 || arg_get_string16(ctx, 0, &sep, &m) != 0)
        return ST_WRONG_ARG_TYPE;
    // The pieces are pushed above both arguments, whose payloads stay put.
    if (int st = push_empty_list(ctx)) return st;
    int32_t c = 0;
    while (c < n) {
        // An empty separator would never advance the search: the rest is one piece.
        const int32_t at = m == 0 ? -1 : find_units(s, n, c, sep, m);
        const int32_t end = at < 0 ? n : at;
        if (end > c) {
            uint16_t* out;
            if (int st = push_string(ctx, end - c, &out)) return st;
            std::memcpy(out, s + c, size_t(end - c) * sizeof(uint16_t));
            if (int st = list_append_top(ctx)) return st;
        }
        if (at < 0) break;
        c = at + m;
    }
    return stack_drop_below(ctx, 1, 2);
}

int builtin_findstr(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    static const char kWarning[] =
        "Warning: call to obsolete function findstr, replaced by strfind";
    if (int st = io_write(ctx, 2, kWarning, int(sizeof kWarning) - 1)) return st;
    if (int st = io_write_newline(ctx, 2)) return st;
    return core_strfind(ctx);
}

int builtin_tic(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 0) return ST_BAD_ARGUMENT;
    double ignored;
    return stopwatch(ctx, 1, &ignored);
}

int builtin_toc(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 0) return ST_BAD_ARGUMENT;
    double seconds;
    if (int st = stopwatch(ctx, 0, &seconds)) return st;
    return push_real(ctx, seconds);
}

int not_supported_stub(EngineContext*, int, int, uintptr_t) {
    return ST_NOT_SUPPORTED;
}

const BuiltinRecord kHostLibraryTable[] = {
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {handler_address(builtin_tic), 0, 0, "tic", 0, 0, 0, 0},
    {handler_address(builtin_toc), 0, 0, "toc", 0, 0, 0, 1},
    {nullptr, 0, 0, "@unix", 0, 0, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "setenv", 2, 2, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "unsetenv", 1, 1, 0, 0},
    BuiltinRecord{},
};
