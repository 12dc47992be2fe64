// Reductions: any and all; sum, prod, mean, median, var, std, moment,
// skewness and kurtosis; the cumulative sums, products and extremes; min and
// max with their index output and their element-wise form; find and nnz;
// transpose, cov and trace.
//
// Every body takes the context, the counts its instruction carries (nargin,
// then nargout where it varies) and a selector where several opcodes share
// it. Its arguments are the top values (the first deepest); on success its
// results replace them, the first result on top. A function works along
// one dimension (counted from 1 by the user; without one, the first whose
// extent exceeds 1), walked by reduce_dim_setup; a dimension beyond the
// argument's has extent 1. Arguments are read where they lie and removed
// only once the result exists, so a full stack (1, 3) leaves them for the
// retry after growth. 47 lets the interpreter retry on doubles or as a
// method; 46 is raised as it is.
#pragma once

#include <cstdint>

#include "engine/core/indexing/subscripts.h"
#include "engine/engine.h"

// 285 any (selector 0) and 286 all (1): n is 1 or 2.
int core_any_all(EngineContext* ctx, int n, int selector);

// 190-198: 's' sum, 'p' prod, 'm' mean, 'd' median, 'v' var, 't' std,
// 'M' moment, 'e' skewness, 'k' kurtosis.
int core_reduce(EngineContext* ctx, int n, int selector);

// The median of the n doubles at data[0], data[stride], ...: a NaN among
// them, else the middle value (the mean of the two middle values for even
// n). The elements are reordered.
double median_select(double* data, int64_t stride, int64_t n);

// 200-203: kind 0 cumsum, 1 cumprod, 2 cummax, 3 cummin.
int core_cumulative(EngineContext* ctx, int n, int kind);

// 287 min (selector 0) and 288 max (1).
int core_min_max(EngineContext* ctx, int nargin, int nargout, int selector);

int core_find(EngineContext* ctx, int nargin, int nargout); // 291
int core_nnz(EngineContext* ctx);                           // 292
int core_transpose(EngineContext* ctx);                     // 137
int core_ctranspose(EngineContext* ctx);                    // 136
int core_cov(EngineContext* ctx, int n);                    // 199
int core_trace(EngineContext* ctx);                         // 212

// ---------------------------------------------------------------------------
// Shared by the reductions.

// The dimension argument at a position: an integer scalar counted from 1
// (below 1 gives 34), returned counted from 0.
int reduce_arg_dim(EngineContext* ctx, int position, int* dim);

// The walk along dim (below 0: the default dimension, written back) and the
// dimensions of a result with one element per line.
void reduce_shape(int* dim, DimWalk* walk, int ndims, const int32_t* dims, int32_t* out_dims);

// Calls f(line start, result index) for every line of a walk, in the order
// of the result's elements; element m of a line lies at start + m * stride.
template <class F> void for_each_line(const DimWalk& w, F f) {
    for (int64_t o = 0; o < w.outer; ++o) {
        int64_t start = o * w.length * w.stride;
        for (int64_t s = 0; s < w.stride; ++s)
            f(start + s, o * w.stride + s);
    }
}
