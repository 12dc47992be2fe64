// Diagonals, triangles, differences and Kronecker products.
//
// diag, tril and triu take 2-D arrays of every numeric, char and logical
// class and keep it; diff and kron take doubles. Sizes are checked as
// products of extents before anything is pushed, so an impossible size gives
// 110 and never a wrapped one.
#include <algorithm>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/rearrange.h"

namespace {

// The optional integer argument on top (k of diag, tril, triu), default 0.
int read_k(EngineContext* ctx, int nargin, int64_t* k) {
    *k = 0;
    // Without a second argument k stays 0 and nothing is read.
    if (nargin < 2) return 0;
    int32_t v;
    // k is the top item (position 0), so it is read before the array below it; a failing status is
    // returned with k still 0.
    if (int st = arg_get_int_scalar(ctx, 0, false, &v)) return st;
    *k = v;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// diag(v, k).

int core_diag(EngineContext* ctx, int nargin) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int64_t k;
    // k is read first because it is on top; the array v lies nargin - 1 positions down.
    if (int st = read_k(ctx, nargin, &k)) return st;
    const int pv = nargin - 1;
    ArrayView v;
    if (!array_view(ctx, pv, &v)) return ST_WRONG_ARG_TYPE;
    // An empty v is the result as it stands: only the k argument above it is dropped, so an empty
    // array of any number of dimensions passes through unchanged.
    if (v.count == 0) return stack_drop_below(ctx, 0, nargin - 1);
    if (v.ndims > 2) return ST_BAD_DIMENSION;
    const int64_t rows = v.dims[0], cols = v.dims[1];
    const int size = elem_bytes(v.code);
    const int parts = elem_is_complex(v.code) ? 2 : 1;
    uint8_t* out;
    // A row, a column or a 1-by-1 scalar is placed on a diagonal; any other 2-D matrix has a
    // diagonal taken out.
    if (rows == 1 || cols == 1) {
        // A vector of length d on diagonal k of a square matrix of d + |k|.
        const int64_t d = v.count, n = d + (k < 0 ? -k : k);
        // n is checked before it is narrowed to int32; the n * n total is then checked separately,
        // so a side that fits but an area that does not still gives an error status.
        if (n > INT32_MAX) return ST_TOO_LARGE;
        const int32_t dims[2] = {int32_t(n), int32_t(n)};
        int64_t total;
        if (int st = extents_product(dims, 2, INT32_MAX, &total)) return st;
        if (int st = push_array_like(ctx, v.kind, v.code, 2, dims, &out)) return st;
        // Every element, and the imaginary block after the real one, starts as zero, and only the
        // d diagonal places are written.
        std::memset(out, 0, size_t(total * size * parts));
        // The view is taken again after the push, one position deeper because the result now sits
        // on top, so reads use the argument as the stack now holds it.
        array_view(ctx, pv + 1, &v);
        for (int part = 0; part < parts; ++part) {
            const uint8_t* from = part ? array_imag(v) : v.data;
            uint8_t* to = out + part * total * size;
            for (int64_t j = 0; j < d; ++j) {
                // Storage is row by row (index r * n + c): for k >= 0 element j goes to (j, j +
                // k), for k < 0 to (j - k, j).
                const int64_t r = k >= 0 ? j : j - k, c = k >= 0 ? j + k : j;
                std::memcpy(to + (r * n + c) * size, from + j * size, size_t(size));
            }
        }
        return stack_drop_below(ctx, 1, nargin);
    }
    // The column of diagonal k of a matrix.
    int64_t len = 0;
    // Length stays 0 when diagonal k lies outside the matrix. Example with 3 rows and 5 columns: k
    // = 2 gives min(3, 3) = 3, and k = -1 gives min(2, 5) = 2.
    if (k < cols && -k < rows) len = k < 0 ? std::min(rows + k, cols) : std::min(rows, cols - k);
    // The diagonal starts at row -k for k < 0, or at column k otherwise.
    const int64_t r0 = k < 0 ? -k : 0, c0 = k < 0 ? 0 : k;
    const int32_t dims[2] = {int32_t(len), 1};
    if (int st = push_array_like(ctx, v.kind, v.code, 2, dims, &out)) return st;
    array_view(ctx, pv + 1, &v);
    // The copy is skipped when push_array_like gave no data pointer; an imaginary part starts len
    // elements after the real one.
    for (int part = 0; part < parts && out; ++part) {
        const uint8_t* from = part ? array_imag(v) : v.data;
        uint8_t* to = out + part * len * size;
        for (int64_t j = 0; j < len; ++j)
            std::memcpy(to + j * size, from + ((r0 + j) * cols + c0 + j) * size, size_t(size));
    }
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// tril(A, k) and triu(A, k), in place.

int core_tril_triu(EngineContext* ctx, int nargin, int selector) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int64_t k;
    if (int st = read_k(ctx, nargin, &k)) return st;
    const int pa = nargin - 1;
    ArrayView v;
    if (!array_view(ctx, pa, &v)) return ST_WRONG_ARG_TYPE;
    // For arrays of more than two dimensions, real or complex double arrays give a wrong-type
    // status and every other class gives a dimension status.
    if (v.ndims > 2)
        return v.kind == BLOCK_NUMERIC_ARRAY && elem_bytes(v.code) == 8 && elem_is_float(v.code)
                   ? ST_WRONG_ARG_TYPE
                   : ST_BAD_DIMENSION;
    const int64_t rows = v.dims[0], cols = v.dims[1];
    const int size = elem_bytes(v.code);
    for (int part = 0; part < (elem_is_complex(v.code) ? 2 : 1); ++part) {
        uint8_t* data = part ? array_imag(v) : v.data;
        for (int64_t i = 0; i < rows; ++i) {
            for (int64_t j = 0; j < cols; ++j) {
                // tril zeroes the places above diagonal k and triu those below it. Example with k
                // = 0 and row i = 1: tril clears columns 2 and up, triu clears column 0. Any
                // selector other than 'l' acts as triu.
                const bool clear = selector == 'l' ? j > i + k : j < i + k;
                // The argument's own data is changed, so no new array is pushed.
                if (clear) std::memset(data + (i * cols + j) * size, 0, size_t(size));
            }
        }
    }
    // Only the k argument is dropped, leaving the modified A as the result.
    return stack_drop_below(ctx, 0, nargin - 1);
}

// ---------------------------------------------------------------------------
// diff(A, n, dim).

int core_diff(EngineContext* ctx, int nargin) {
    // A lies nargin - 1 positions down, and n sits just above it (position 0 with two arguments, 1
    // with three).
    const int pa = nargin - 1;
    int64_t order = 1;
    if (nargin >= 2) {
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        double* x;
        if (int st = arg_get_ndarray(ctx, pa - 1, &nd, dims, &count, &x, nullptr))
            return as_overload(st);
        // n must be empty or a scalar; an empty n keeps the order at 1.
        if (count > 1) return ST_BAD_SIZE;
        if (count == 1) {
            // The negated test also rejects NaN; a value such as -0.5 passes and truncates to
            // order 0.
            if (!(x[0] > -1)) return ST_OUT_OF_RANGE; // negative (after truncation) or NaN
            // Very large orders saturate instead of converting out of the int64 range.
            order = x[0] >= 9.0e18 ? INT64_MAX : int64_t(x[0]);
        }
    }
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, pa, &nd, dims, &count, &re, &im)) return as_overload(st);
    int dim = -1;
    if (nargin == 3) {
        int32_t d;
        if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
        // dim is 1-based from the caller and is capped at kMaxDims before reduce_dim_setup sees
        // it.
        if (d < 1) return ST_BAD_DIMENSION;
        dim = int(std::min<int32_t>(d - 1, kMaxDims));
    }
    DimWalk w;
    // With dim still -1, reduce_dim_setup chooses the dimension; w gives its length, the stride
    // between its elements and the count of outer blocks, which the loops below use.
    reduce_dim_setup(&dim, &w, nd, dims);
    // Order 0 returns A unchanged, dropping only the arguments above it.
    if (order == 0) return stack_drop_below(ctx, 0, nargin - 1);
    // Differencing at least as many times as the dimension is long leaves nothing, so the result
    // is [].
    if (order >= w.length) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    int32_t out_dims[kMaxDims];
    std::copy(dims, dims + nd, out_dims);
    out_dims[dim] = int32_t(w.length - order);
    DataScratch scratch(ctx);
    double* line;
    // The scratch line holds one fiber along the dimension while it is differenced in place.
    if (int st = scratch.take(w.length, &line)) return st;
    double *ore, *oim = nullptr;
    if (int st = push_ndarray(ctx, nd, out_dims, &ore, im ? &oim : nullptr)) return st;
    // The pointers are taken again, one position deeper, now that the result is on top.
    arg_get_ndarray(ctx, pa + 1, nullptr, nullptr, nullptr, &re, &im);
    const int64_t kept = w.length - order;
    for (int part = 0; part < (im ? 2 : 1); ++part) {
        const double* from = part ? im : re;
        double* to = part ? oim : ore;
        for (int64_t o = 0; o < w.outer; ++o) {
            for (int64_t s = 0; s < w.stride; ++s) {
                const int64_t start = o * w.length * w.stride + s;
                for (int64_t m = 0; m < w.length; ++m)
                    line[m] = from[start + m * w.stride];
                // Each pass shortens the valid prefix by one. Working forward in place is possible
                // because line[m + 1] is read before it is overwritten. Example: [1 4 9 16] with
                // order 2 gives [3 5 7] and then [2 2], so 2 are kept.
                for (int64_t pass = 0; pass < order; ++pass)
                    for (int64_t m = 0; m + 1 < w.length - pass; ++m)
                        line[m] = line[m + 1] - line[m];
                const int64_t out_start = o * kept * w.stride + s;
                for (int64_t m = 0; m < kept; ++m)
                    to[out_start + m * w.stride] = line[m];
            }
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// kron(A, B).

int core_kron(EngineContext* ctx) {
    int32_t ra, ca, rb, cb;
    double *are, *aim, *bre, *bim;
    // A is the lower argument and B the top one.
    if (int st = arg_get_matrix(ctx, 1, &ra, &ca, &are, &aim)) return as_overload(st);
    if (int st = arg_get_matrix(ctx, 0, &rb, &cb, &bre, &bim)) return as_overload(st);
    const int32_t factors[4] = {ra, rb, ca, cb};
    int64_t rows, cols, total;
    // The result is ra*rb by ca*cb; each product, and the product of all four, is checked against
    // the int32 limit before the push.
    if (int st = extents_product(factors, 2, INT32_MAX, &rows)) return st;
    if (int st = extents_product(factors + 2, 2, INT32_MAX, &cols)) return st;
    if (int st = extents_product(factors, 4, INT32_MAX, &total)) return st;
    const bool complex = aim || bim;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), int32_t(cols), &re, complex ? &im : nullptr))
        return st;
    for (int64_t i = 0; i < ra; ++i) {
        for (int64_t j = 0; j < ca; ++j) {
            const int64_t a = i * ca + j;
            const double xr = are[a], xi = aim ? aim[a] : 0.0;
            for (int64_t u = 0; u < rb; ++u) {
                for (int64_t v = 0; v < cb; ++v) {
                    // Block (i, j) of the result starts at row i * rb and column j * cb, stored
                    // row by row, and holds A(i, j) times B.
                    const int64_t b = u * cb + v, to = (i * rb + u) * cols + j * cb + v;
                    const double yr = bre[b], yi = bim ? bim[b] : 0.0;
                    // These are the real and imaginary parts of the complex product; a missing
                    // imaginary part counts as 0.
                    re[to] = xr * yr - xi * yi;
                    if (im) im[to] = xr * yi + xi * yr;
                }
            }
        }
    }
    // Both inputs below the result are dropped.
    return stack_drop_below(ctx, 1, 2);
}
