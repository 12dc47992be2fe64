// Reading a distribution's name and its numeric arguments.
#include "numlib/stats/distribution_args.h"

#include "numlib/stats/distributions.h"

int read_distribution_name(EngineContext* ctx, int position, int* id) {
    // A copy: the name stays a character array, so that the builtin can run
    // again after the block grew.
    char name[16];
    int32_t n;
    int st = arg_get_string8_copy(ctx, position, name, sizeof name, &n);
    if (st == ST_TOO_LARGE) return ST_UNKNOWN_OPTION;
    if (st) return as_overload(st);
    *id = find_distribution(name, n);
    return *id < 0 ? ST_UNKNOWN_OPTION : 0;
}

int read_numeric_args(EngineContext* ctx, int n, int wrong_type, NumericArgs* args) {
    auto read = [&] {
        return args_binary_operands(ctx, n, &args->ndims, args->dims, &args->count, args->re,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    args->step);
    };
    int st = read();
    if (st != ST_WRONG_TYPE) return st;
    bool changed = false;
    st = convert_to_float_class(ctx, -n, false, &changed);
    if (st != 0 && st != ST_WRONG_TYPE) return st;
    if (!changed) return wrong_type;
    st = read();
    return st == ST_WRONG_TYPE ? wrong_type : st;
}
