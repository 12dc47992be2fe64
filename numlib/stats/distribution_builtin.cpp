// pdf, cdf and icdf: name, then x (or p), then the parameters; norm, unif
// and logn default to (0, 1). The result is a new array of the common size.
#include <cmath>

#include "numlib/stats/distribution_args.h"
#include "numlib/stats/distributions.h"
#include "numlib/stats/stats.h"

namespace {

const DistributionKernel* kernels_of(uintptr_t selector) {
    switch (selector) {
    case 'p':
        return kPdfKernels;
    case 'c':
        return kCdfKernels;
    default:
        return kIcdfKernels;
    }
}

} // namespace

int builtin_distribution(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const int n = nargin - 1;
    // The name's type first; its lookup waits for the numeric arguments.
    if (!value_is_char(ctx, n)) return ST_WRONG_ARG_TYPE;
    NumericArgs args;
    int st = read_numeric_args(ctx, n, ST_WRONG_ARG_TYPE, &args);
    if (st) return as_overload(st);
    int id;
    if ((st = read_distribution_name(ctx, n, &id))) return st;
    const DistributionRecord& rec = distribution_record(id);
    const int params = n - 1;
    if (!rec.defaults && params < rec.params) return ST_TOO_FEW_INPUTS;
    if (params > rec.params) return ST_TOO_MANY_INPUTS;
    const DistributionKernel kernel = kernels_of(selector)[id];
    if (!kernel) return ST_NOT_SUPPORTED;

    static const double kDefaults[2] = {0, 1};
    const double* p1 = params >= 1 ? args.re[n - 2] : &kDefaults[0];
    const double* p2 = params >= 2 ? args.re[n - 3] : &kDefaults[1];
    const int s1 = params >= 1 ? args.step[n - 2] : 0;
    const int s2 = params >= 2 ? args.step[n - 3] : 0;
    const double* x = args.re[n - 1];
    const int sx = args.step[n - 1];
    double* out;
    if ((st = push_ndarray(ctx, args.ndims, args.dims, &out, nullptr))) return st;
    for (int64_t k = 0; k < args.count; ++k)
        if (!kernel(x[k * sx], p1[k * s1], p2[k * s2], &out[k])) return ST_NO_CONVERGENCE;
    return stack_drop_below(ctx, 1, nargin);
}
