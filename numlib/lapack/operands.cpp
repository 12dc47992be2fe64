// Operands of the products and divisions (numlib/lapack/operands.h).
#include "numlib/lapack/operands.h"

#include "numlib/linalg/linalg_util.h"

namespace lapack {

int square_argument(EngineContext* ctx, linalg::Mat* a) {
    if (int st = args_check(ctx, 1, "C")) return st;
    linalg::get_mat(ctx, 0, a);
    return a->square() ? 0 : ST_BAD_SIZE;
}

bool get_double_array(EngineContext* ctx, int position, DoubleArray* a) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    return arg_get_ndarray(ctx, position, &ndims, dims, &a->count, &a->re, &a->im) == 0;
}

bool is_single_scalar(EngineContext* ctx, int position) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    float *re, *im;
    return arg_get_single_ndarray(ctx, position, &ndims, dims, &count, &re, &im) == 0 && count == 1;
}

void scale_array(const DoubleArray& a, double s) {
    for (int64_t k = 0; k < a.count; ++k)
        a.re[k] *= s;
    if (a.im)
        for (int64_t k = 0; k < a.count; ++k)
            a.im[k] *= s;
}

void divide_array(const DoubleArray& a, double s) {
    for (int64_t k = 0; k < a.count; ++k)
        a.re[k] /= s;
    if (a.im)
        for (int64_t k = 0; k < a.count; ++k)
            a.im[k] /= s;
}

} // namespace lapack
