// Reading named arguments through the scalar getters of the numeric values.
#include "engine/core/args.h"
#include "engine/core/numeric.h"

// Reads the named pair's value, then drops it and its marker (at at + 1); a failing getter returns
// first and leaves the pair on the stack.
int named_arg_get_real(EngineContext* ctx, int n, int32_t name, double* x) {
    int at = find_named_arg(ctx, n, name);
    if (at < 0) return ST_UNKNOWN_NAMED_ARG;
    if (int st = arg_get_real_scalar(ctx, at, x)) return st;
    return stack_drop_below(ctx, at, 2);
}

// Same steps as above, with is_unsigned passed on to the integer getter.
int named_arg_get_int(EngineContext* ctx, int n, int32_t name, bool is_unsigned, int32_t* i) {
    int at = find_named_arg(ctx, n, name);
    if (at < 0) return ST_UNKNOWN_NAMED_ARG;
    if (int st = arg_get_int_scalar(ctx, at, is_unsigned, i)) return st;
    return stack_drop_below(ctx, at, 2);
}
