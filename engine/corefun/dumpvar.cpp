// dumpvar, and the listing of variables on descriptor 2 that a debug stop
// shows.
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/frame_walk.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"
#include "engine/corefun/dump.h"

namespace {

constexpr int kMaxName = 64;

// The name argument's low bytes; 47 for a value that is no text.
int name_argument(EngineContext* ctx, int position, char* name, int* len) {
    if (!value_is_char(ctx, position)) return ST_WRONG_ARG_TYPE;
    int32_t n;
    if (int st = arg_get_string8_copy(ctx, position, name, kMaxName, &n)) return st;
    *len = n;
    return 0;
}

// The named arguments fd and NPrec, taken off the arguments; 130 for any
// other, and for fd when the text is asked for.
int take_named(EngineContext* ctx, int* nargin, bool output, int32_t* fd, bool* fd_given,
               int* precision) {
    const int32_t nprec = sym_find(ctx, "NPrec", 5);
    if (nprec != 0 && find_named_arg(ctx, *nargin, nprec) >= 0) {
        int32_t p;
        if (int st = named_arg_get_int(ctx, *nargin, nprec, false, &p)) return st;
        if (p < 0 || p > 17) return ST_BAD_ARGUMENT;
        *precision = p == 0 ? 1 : p; // 0 would ask for the round trip
        *nargin -= 2;
    }
    if (!output && find_named_arg(ctx, *nargin, ctx->sym_fd) >= 0) {
        if (int st = named_arg_get_int(ctx, *nargin, ctx->sym_fd, false, fd)) return st;
        *fd_given = true;
        *nargin -= 2;
    }
    return count_named_args(ctx, *nargin) > 0 ? ST_UNKNOWN_NAMED_ARG : 0;
}

} // namespace

int builtin_dumpvar(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    const bool output = nargout >= 1;
    int32_t fd = 1;
    bool fd_given = false;
    int precision = kDumpRoundTrip;
    int n = nargin;
    if (int st = take_named(ctx, &n, output, &fd, &fd_given, &precision)) return st;
    if (n > ((output || fd_given) ? 2 : 3)) return ST_TOO_MANY_INPUTS;
    if (n < 1) return ST_TOO_FEW_INPUTS;
    if (n == 3) {
        double x;
        if (int st = arg_get_real_scalar(ctx, 2, &x)) return as_overload(st);
        if (x != double(int32_t(x)) || !(x == x)) return ST_WRONG_ARG_TYPE;
        fd = int32_t(x);
        if (fd < 0) return ST_NOT_MY_DESCRIPTOR;
    }
    char name[kMaxName];
    int name_len = 0;
    if (n >= 2)
        if (int st = name_argument(ctx, 1, name, &name_len)) return st;
    const char* named = n >= 2 ? name : nullptr;

    if (!output) {
        if (int st =
                dump_value_text(ctx, 0, nullptr, nullptr, fd, named, name_len, false, precision))
            return st;
        if (int st = stack_drop_below(ctx, 0, n - 1)) return st;
        return nargout < 0 ? push_null(ctx) : 0;
    }
    // The text goes into a buffer on top of the value, which becomes the
    // result once the value under it is gone.
    int32_t units = -1;
    uint16_t* buffer;
    if (int st = push_string_buffer(ctx, &units, &buffer)) return st;
    int32_t pos = 0;
    if (int st =
            dump_value_at(ctx, 1, units, &pos, buffer, -1, named, name_len, false, precision)) {
        pop_top(ctx);
        return st;
    }
    if (int st = top_finish_string16(ctx, pos)) return st;
    return stack_drop_below(ctx, 1, n);
}

int dump_variables(int kind, EngineContext* ctx, int32_t cell, const char* name, int name_len,
                   int precision) {
    if (kind == 'g' || kind == 'p') {
        io_write(ctx, 2, kind == 'g' ? "global " : "persistant ", -1);
        io_write(ctx, 2, name, name_len);
        io_write_newline(ctx, 2);
    }
    if (cell == -1) return 0;
    if (int64_t(ctx->desc_top) + 4 > ctx->desc_cap) return ST_STACK_OVERFLOW;
    if (int st = push_value_record(ctx, varblock_data(ctx, cell))) return st;
    const int st = dump_value_text(ctx, 0, nullptr, nullptr, 2, name, name_len, false, precision);
    if (st) pop_top(ctx);
    return st;
}

int dump_frame_variables(EngineContext* ctx, int precision) {
    for (int32_t i = 0;; ++i) {
        const int32_t* slot = local_slot_word(ctx, i);
        if (slot == nullptr) return 0;
        if (*slot == -1) continue;
        int32_t *s, *home;
        if (local_find(ctx, i, &s, &home)) continue;
        int kind = 0;
        if (home != s) kind = home[1] == -1 ? 'g' : 'p'; // the owner of a global is -1
        const char* name = local_names_of_frame(i, ctx);
        if (name == nullptr) return 0;
        if (int st = dump_variables(kind, ctx, *home, name, name32_length(name), precision))
            return st;
    }
}
