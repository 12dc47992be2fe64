// Reductions of matrices as a whole: transpose (of every value that has
// two dimensions to exchange), the covariance matrix and the trace.
#include <cstring>

#include "engine/core/numeric.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/reduce.h"
#include "engine/corefun/reshape.h"

// Only the two statuses ST_NON_MATRIX and ST_WRONG_TYPE from top_transpose lead to the general
// path. Any other status, including success, is returned unchanged. On the general path, a value
// with no elements stays as it is. Otherwise the first two dimensions are swapped through
// top_permute, and every later dimension keeps its place.
int core_transpose(EngineContext* ctx) {
    int st = top_transpose(ctx);
    if (st != ST_NON_MATRIX && st != ST_WRONG_TYPE) return st;
    // Arrays of more dimensions and containers: the first two exchanged.
    int64_t count;
    if (int get = arg_get_dims(ctx, 0, nullptr, nullptr, &count)) {
        return get == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : get;
    }
    static const int32_t kSwap[2] = {1, 0};
    return count == 0 ? 0 : top_permute(ctx, 2, kSwap);
}

// The transpose, then the conjugate of complex doubles and of numeric arrays.
int core_ctranspose(EngineContext* ctx) {
    if (int st = core_transpose(ctx)) return st;
    const ValueDescriptor* d = value_desc(ctx, 0);
    const bool complex_plain = desc_is_plain(d) && (d->flags & VALUE_COMPLEX);
    const bool numeric = desc_class(d) == VALUE_TYPED && d->kind == BLOCK_NUMERIC_ARRAY;
    // The conjugate acts on the transposed value, which is now on top.
    return complex_plain || numeric ? core_conj(ctx) : 0;
}

// With n == 2 the real scalar w is on top and the matrix is below it. With n == 1 the matrix is on
// top and w stays 0.
int core_cov(EngineContext* ctx, int n) {
    if (n < 1 || n > 2) return ST_BAD_ARGUMENT;
    double w = 0;
    if (n == 2) {
        if (int st = arg_get_real_scalar(ctx, 0, &w))
            return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
    }
    int32_t rows, cols;
    double *xr, *xi;
    if (arg_get_matrix(ctx, n - 1, &rows, &cols, &xr, &xi)) return ST_WRONG_ARG_TYPE;
    // A single row leaves the pushed zeros unchanged, so the result is a real cols-by-cols zero
    // matrix even when the input is complex.
    bool complex = xi != nullptr && rows > 1;
    double *cr, *ci = nullptr;
    if (int st = push_zeros(ctx, complex, cols, cols)) return st;
    // The result now sits at position 0, and ci stays null when it is real.
    arg_get_matrix(ctx, 0, nullptr, nullptr, &cr, &ci);
    if (rows > 1) {
        // The argument is being replaced: its columns are centred in place.
        for (int32_t j = 0; j < cols; ++j) {
            double sr = 0, si = 0;
            for (int32_t k = 0; k < rows; ++k) {
                sr += xr[int64_t(k) * cols + j];
                if (xi) si += xi[int64_t(k) * cols + j];
            }
            for (int32_t k = 0; k < rows; ++k) {
                xr[int64_t(k) * cols + j] -= sr / rows;
                if (xi) xi[int64_t(k) * cols + j] -= si / rows;
            }
        }
        // A zero weight divides by rows - 1 and any other weight divides by rows. For example, 4
        // rows give 3 or 4.
        double d = w == 0 ? rows - 1 : rows;
        for (int32_t i = 0; i < cols; ++i) {
            for (int32_t j = 0; j < cols; ++j) {
                double sr = 0, si = 0;
                for (int32_t k = 0; k < rows; ++k) {
                    double ar = xr[int64_t(k) * cols + i], br = xr[int64_t(k) * cols + j];
                    double ai = xi ? xi[int64_t(k) * cols + i] : 0.0;
                    double bi = xi ? xi[int64_t(k) * cols + j] : 0.0;
                    // conj(a) * b
                    sr += ar * br + ai * bi;
                    // (ar - i·ai)(br + i·bi) has real part ar·br + ai·bi and imaginary part ar·bi
                    // - ai·br.
                    si += ar * bi - ai * br;
                }
                cr[int64_t(i) * cols + j] = sr / d;
                // A diagonal entry is conj(a)·a, which is real, so its imaginary part is written
                // as exactly 0 rather than as a rounding remainder.
                if (ci) ci[int64_t(i) * cols + j] = i == j ? 0.0 : si / d;
            }
        }
    }
    return stack_drop_below(ctx, 1, n);
}

int core_trace(EngineContext* ctx) {
    int32_t rows, cols;
    double *re, *im;
    if (arg_get_matrix(ctx, 0, &rows, &cols, &re, &im)) return ST_WRONG_ARG_TYPE;
    double sr = 0, si = 0;
    // Only min(rows, cols) diagonal entries are summed. For a 2-by-3 matrix, these are the entries
    // at offsets 0 and 4.
    int32_t n = rows < cols ? rows : cols;
    for (int32_t i = 0; i < n; ++i) {
        sr += re[int64_t(i) * cols + i];
        if (im) si += im[int64_t(i) * cols + i];
    }
    // A complex input whose diagonal imaginary parts sum to zero gives a real scalar.
    if (int st = si != 0 ? push_complex(ctx, sr, si) : push_real(ctx, sr)) return st;
    return stack_drop_below(ctx, 1, 1);
}
