// Operands of the products and divisions (numlib/lapack/operands.h).
#include "numlib/lapack/operands.h"

#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/linalg/linalg_util.h"

namespace lapack {

// Fetches the sole argument in place, without popping it, and returns ST_BAD_SIZE when it is not
// square.
int square_argument(EngineContext* ctx, linalg::Mat* a) {
    if (int st = args_check(ctx, 1, "C")) return st;
    linalg::get_mat(ctx, 0, a);
    return a->square() ? 0 : ST_BAD_SIZE;
}

int form_call(EngineContext* ctx, int nargin, int nargout, linalg::Mat* a, bool* economy,
              int* outputs, bool* done) {
    // With two arguments the flag lies on top and the matrix under it, so position nargin - 1
    // reaches the matrix in either call form.
    if (int st = args_check(ctx, nargin, "C[i")) return st;
    *economy = false;
    if (nargin == 2) {
        bool full = true;
        if (int st = arg_get_bool(ctx, 0, &full)) return as_overload(st);
        *economy = !full;
    }
    linalg::get_mat(ctx, nargin - 1, a);
    *outputs = std::min(linalg::output_count(nargout), 3);
    *done = a->empty();
    // For an empty matrix, the matrix stays as the first output, the flag goes, and outputs - 1
    // empties follow; for example, nargout 3 with a flag leaves the matrix, [] and [].
    if (!*done) return 0;
    if (int st = linalg::check_room(ctx, *outputs - 1, 0, 0)) return st;
    if (nargin == 2) pop_top(ctx);
    for (int k = 1; k < *outputs; ++k)
        if (int st = push_empty(ctx)) return st;
    return 0;
}

// A complex matrix is interleaved; a real one is only transposed from the engine's row-major order
// into column-major.
void to_lapack(const linalg::Mat& a, double* z) {
    if (a.im)
        split_to_interleaved(a.rows, a.cols, a.re, a.im, z);
    else
        transpose_to_lapack(a.rows, a.cols, a.re, z);
}

void from_lapack(const double* z, const linalg::Mat& a) {
    if (a.im)
        interleaved_to_split(a.rows, a.cols, z, a.re, a.im);
    else
        transpose_from_lapack(a.rows, a.cols, z, a.re);
}

void pair_to_lapack(const linalg::Mat& a, const linalg::Mat& b, double* za, double* zb) {
    // If one operand is complex, both go interleaved, so the driver sees a single kind; the real
    // one is passed with its null im.
    if (a.im || b.im) {
        split_to_interleaved(a.rows, a.cols, a.re, a.im, za);
        split_to_interleaved(b.rows, b.cols, b.re, b.im, zb);
    } else {
        transpose_to_lapack(a.rows, a.cols, a.re, za);
        transpose_to_lapack(b.rows, b.cols, b.re, zb);
    }
}

bool get_double_array(EngineContext* ctx, int position, DoubleArray* a) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    // The shape is not kept: only the element count and the two parts reach *a.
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
    // The imaginary loop runs only for complex arrays; a real array has no second part to touch.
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
