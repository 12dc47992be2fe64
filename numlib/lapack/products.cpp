// mtimes: the matrix product through DGEMM, with real scalars scaling in
// place and the other scalar cases handed to times.
//
// Row-major storage of a matrix is column-major storage of its transpose,
// so C = A*B is computed as C' = B'*A' on the operands' own payloads,
// straight into the result's: no copies. A complex product takes the four
// real products of its parts.
#include <algorithm>

#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

namespace {

using linalg::Mat;

// C' = alpha * B' * A' + beta * C' for the engine's m-by-n A, n-by-k B and
// m-by-k C, given as payloads.
void gemm(int64_t m, int64_t n, int64_t k, double alpha, const double* a, const double* b,
          double beta, double* c) {
    const int mi = int(m), ni = int(n), ki = int(k);
    dgemm_("N", "N", &ki, &mi, &ni, &alpha, b, &ki, a, &ni, &beta, c, &ki, 1, 1);
}

void product(const Mat& a, const Mat& b, const Mat& c) {
    const int64_t m = a.rows, n = a.cols, k = b.cols;
    gemm(m, n, k, 1, a.re, b.re, 0, c.re);
    if (a.im && b.im) {
        gemm(m, n, k, -1, a.im, b.im, 1, c.re);
        gemm(m, n, k, 1, a.re, b.im, 0, c.im);
        gemm(m, n, k, 1, a.im, b.re, 1, c.im);
    } else if (a.im) {
        gemm(m, n, k, 1, a.im, b.re, 0, c.im);
    } else if (b.im) {
        gemm(m, n, k, 1, a.re, b.im, 0, c.im);
    }
}

} // namespace

int lapack_mtimes(EngineContext* ctx, int, int, uintptr_t) {
    lapack::DoubleArray x, y;
    const bool x_double = lapack::get_double_array(ctx, 1, &x);
    const bool y_double = lapack::get_double_array(ctx, 0, &y);
    if (x_double && y_double) {
        if (x.count == 1 && !x.im) {
            lapack::scale_array(y, x.re[0]);
            return stack_drop_below(ctx, 1, 1);
        }
        if (y.count == 1 && !y.im) {
            lapack::scale_array(x, y.re[0]);
            pop_top(ctx);
            return 0;
        }
    }
    Mat a, b;
    if (linalg::get_mat(ctx, 1, &a) || linalg::get_mat(ctx, 0, &b)) {
        // Arrays of more dimensions have no matrix product; a scalar of
        // them still scales element by element.
        if (x_double && y_double)
            return x.count == 1 || y.count == 1 ? lapack::call_elementwise(ctx, "times")
                                                : ST_BAD_SIZE;
        if (lapack::is_single_scalar(ctx, 1) || lapack::is_single_scalar(ctx, 0))
            return lapack::call_elementwise(ctx, "times");
        return ST_WRONG_ARG_TYPE;
    }
    if (a.count() == 1 || b.count() == 1) return lapack::call_elementwise(ctx, "times");
    if (a.rows == 0 || b.rows == 0) {
        stack_drop_below(ctx, 0, 2);
        return push_empty(ctx);
    }
    if (a.cols != b.rows) return ST_INCOMPATIBLE_SIZE;
    Mat c;
    if (int st = linalg::push_mat(ctx, a.rows, b.cols, a.im || b.im, &c)) return st;
    linalg::get_mat(ctx, 2, &a);
    linalg::get_mat(ctx, 1, &b);
    lapack::begin_call(a.rows, a.cols, b.cols);
    product(a, b, c);
    if (int st = lapack::end_call(0)) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, 2);
}
