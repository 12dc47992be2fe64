// random(name, parameters..., size...): draws in storage order, each element
// with its own words and the parameters of its place. Array parameters fix
// the result's size, which a size argument must repeat (an empty one takes
// it as it is). Nothing is removed or drawn until the result is pushed, so
// that a refusal for room lets the call run again.
#include <cmath>
#include <cstring>

#include "numlib/stats/distribution_args.h"
#include "numlib/stats/distributions.h"
#include "numlib/stats/stats.h"

namespace {

bool same_shape(int nd, const int32_t* dims, int nd2, const int32_t* dims2) {
    return nd == nd2 && std::memcmp(dims, dims2, size_t(nd) * sizeof(int32_t)) == 0;
}

// With the parameters rolled above the sizes: checks and fills the result.
int draw_into_result(EngineContext* ctx, int id, int nsize, int size_nd, const int32_t* size_dims) {
    const int params = distribution_record(id).params;
    NumericArgs args;
    if (int st = read_numeric_args(ctx, params, ST_WRONG_TYPE, &args)) return st;
    const bool scalars = args.count == 1 && args.step[0] == 0 && args.step[params - 1] == 0;
    int nd = args.ndims;
    const int32_t* dims = args.dims;
    if (scalars && size_nd > 0) {
        nd = size_nd;
        dims = size_dims;
    } else if (!scalars && size_nd > 0 && !same_shape(nd, dims, size_nd, size_dims)) {
        return ST_INCOMPATIBLE_SIZE;
    } else if (!scalars && size_nd == 0 && nsize == 0) {
        return ST_INCOMPATIBLE_SIZE; // the default 1-by-1 size does not match
    }
    const double* p1 = args.re[params - 1];
    const double* p2 = args.re[0];
    const int s1 = args.step[params - 1];
    const int s2 = params == 2 ? args.step[0] : 0;
    int64_t total = 1;
    for (int i = 0; i < nd; ++i)
        total *= dims[i];
    double* out;
    if (int st = push_ndarray(ctx, nd, dims, &out, nullptr)) return st;
    const DrawKernel kernel = kDrawKernels[id];
    for (int64_t k = 0; k < total; ++k) {
        const double a = p1[k * s1], b = p2[k * s2];
        if (draw_parameters(id, a, b) == DRAW_NAN)
            out[k] = NAN;
        else if (!kernel(rand_state(ctx), a, b, &out[k]))
            return ST_NO_CONVERGENCE;
    }
    return 0;
}

} // namespace

int builtin_random(EngineContext* ctx, int nargin, int, uintptr_t) {
    int id;
    if (!value_is_char(ctx, nargin - 1)) return ST_WRONG_ARG_TYPE;
    if (int st = read_distribution_name(ctx, nargin - 1, &id)) return st;
    const int params = distribution_record(id).params;
    if (nargin < 1 + params) return ST_TOO_FEW_INPUTS;
    const int nsize = nargin - 1 - params;

    // The size: none is 1-by-1; an empty vector (size_nd 0) takes the
    // parameters' size.
    int size_nd = 0;
    int32_t size_dims[kMaxDims];
    bool empty_vector = false;
    if (nsize == 1) {
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        empty_vector = arg_get_dims(ctx, 0, &nd, dims, &count) == 0 && count == 0;
    }
    // Sizes of other numeric classes are read as doubles: the name keeps
    // the engine's retry on doubles from serving here.
    for (int p = 0; p < nsize; ++p)
        if (int st = convert_to_float_class(ctx, p, false, nullptr); st && st != ST_WRONG_TYPE)
            return st;
    if (!empty_vector) {
        int64_t total;
        if (int st = args_get_size(ctx, nsize, nsize - 1, &size_nd, size_dims, &total))
            return as_overload(st);
        if (nsize == 0) size_nd = 0;
    }

    if (nsize > 0) stack_roll(ctx, nsize + params, params);
    int st = draw_into_result(ctx, id, nsize, size_nd, size_dims);
    if (st == 0) return stack_drop_below(ctx, 1, nargin);
    if (st != ST_NO_CONVERGENCE && nsize > 0) stack_roll(ctx, nsize + params, nsize);
    return st;
}
