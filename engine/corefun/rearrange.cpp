// Flips, rotations and repetitions of arrays and containers.
//
// Every one builds its result as a gathering: element e of the result is
// element source(e) of the argument, in storage order (the column index
// fastest, then the rows, then the pages). Arrays are moved as elements of
// their own size, so the class is kept; containers are rearranged through
// the int32 table of their element offsets and gathered back. The argument
// is removed only once the result exists.
#include <algorithm>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/rearrange.h"

namespace {

// Pushes the rearrangement of the array at a position; 47 for other values.
int rearrange_array(EngineContext* ctx, int position, int nd, const int32_t* dims,
                    RearrangeSource source, const void* user) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_ARG_TYPE;
    uint8_t* out;
    if (int st = push_array_like(ctx, v.kind, v.code, nd, dims, &out)) return st;
    if (out == nullptr) return 0;
    ArrayView r;
    array_view(ctx, 0, &r);
    const int size = elem_bytes(v.code);
    for (int part = 0; part < (elem_is_complex(v.code) ? 2 : 1); ++part) {
        const uint8_t* from = part ? array_imag(v) : v.data;
        uint8_t* to = part ? array_imag(r) : r.data;
        for (int64_t e = 0; e < r.count; ++e)
            std::memcpy(to + e * size, from + source(e, user) * size, size_t(size));
    }
    return 0;
}

// The shape of the value at a position (a list is 1-by-n); 47 for values
// that are neither arrays nor containers, and for objects.
int value_shape(EngineContext* ctx, int position, int* nd, int32_t* dims, int64_t* count) {
    if (args_check(ctx, position + 1, nullptr)) return ST_WRONG_ARG_TYPE;
    if (int st = arg_get_dims(ctx, position, nd, dims, count)) return as_overload(st);
    *nd = std::max(*nd, 2); // a list or struct reports one dimension and writes two
    return 0;
}

// ---------------------------------------------------------------------------
// Sources of the rearrangements.

struct FlipPlan {
    int64_t stride, length;
};
int64_t flip_source(int64_t e, const void* user) {
    const auto* p = static_cast<const FlipPlan*>(user);
    const int64_t i = (e / p->stride) % p->length;
    return e + (p->length - 1 - 2 * i) * p->stride;
}

struct RotPlan {
    int k;
    int64_t rows, cols; // of the argument's pages
};
int64_t rot_source(int64_t e, const void* user) {
    const auto* p = static_cast<const RotPlan*>(user);
    const int64_t page = p->rows * p->cols;
    const int64_t base = e / page * page, w = e % page;
    if (p->k == 2) return base + page - 1 - w;
    // The result's pages are cols-by-rows.
    const int64_t i = w / p->rows, j = w % p->rows;
    if (p->k == 1) return base + j * p->cols + (p->cols - 1 - i); // B(C-1-c, r) = A(r, c)
    return base + (p->rows - 1 - j) * p->cols + i;                // B(c, R-1-r) = A(r, c)
}

struct RepPlan {
    int nd;
    int64_t out_stride[kMaxDims]; // storage strides of the result and the argument
    int64_t in_stride[kMaxDims];
    int64_t out_extent[kMaxDims];
    int64_t in_extent[kMaxDims];
};
int64_t rep_source(int64_t e, const void* user) {
    const auto* p = static_cast<const RepPlan*>(user);
    int64_t from = 0;
    for (int d = 0; d < p->nd; ++d)
        from += (e / p->out_stride[d]) % p->out_extent[d] % p->in_extent[d] * p->in_stride[d];
    return from;
}

} // namespace

int rearrange_push(EngineContext* ctx, int position, int nd, const int32_t* dims,
                   RearrangeSource source, const void* user) {
    if (desc_class(value_desc(ctx, position)) != VALUE_CONTAINER)
        return rearrange_array(ctx, position, nd, dims, source, user);
    if (value_is_object(ctx, position)) return ST_WRONG_ARG_TYPE;
    if (int st = container_offset_table(ctx, position, false)) return as_overload(st);
    int st = rearrange_array(ctx, 0, nd, dims, source, user);
    if (st == 0) {
        st = container_gather(ctx, position + 2, 0);
        if (st) pop_top(ctx);
    }
    if (st) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// Flips.

namespace {

// The flip of the value under `above` arguments along the 0-based dimension
// dim replaces it and them; a flip that changes nothing leaves the value as
// it is (a container keeps its kind).
int flip_value(EngineContext* ctx, int above, int dim) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = value_shape(ctx, above, &nd, dims, &count)) return st;
    const int64_t length = dim_extent(nd, dims, dim);
    if (length <= 1 || count == 0) return stack_drop_below(ctx, 0, above);
    const FlipPlan plan{storage_stride(nd, dims, dim), length};
    if (int st = rearrange_push(ctx, above, nd, dims, flip_source, &plan)) return st;
    return stack_drop_below(ctx, 1, above + 1);
}

} // namespace

int core_flip(EngineContext* ctx, int mode) {
    int dim = mode - 1;
    if (mode == 0) {
        int32_t d;
        if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
        if (d < 1) return ST_BAD_DIMENSION;
        dim = int(std::min<int32_t>(d - 1, kMaxDims));
    }
    const int above = mode == 0 ? 1 : 0;
    if (value_is_object(ctx, above)) return ST_WRONG_ARG_TYPE;
    const int st = flip_value(ctx, above, dim);
    return st == ST_WRONG_ARG_TYPE ? ST_WRONG_TYPE : st;
}

int core_fliplr(EngineContext* ctx) {
    if (!desc_is_container(value_desc(ctx, 0), CONTAINER_LIST)) return core_flip(ctx, 2);
    // A list is reversed and stays a list.
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = value_shape(ctx, 0, &nd, dims, &count)) return st;
    if (count <= 1) return 0;
    const FlipPlan plan{1, count};
    if (int st = rearrange_push(ctx, 0, nd, dims, flip_source, &plan)) return st;
    if (int st = top_reshape_container(ctx, 0, nullptr)) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// rot90(A, k).

int core_rot90(EngineContext* ctx, int nargin) {
    int32_t k = 1;
    if (nargin == 2) {
        if (int st = arg_get_int_scalar(ctx, 0, false, &k)) return st;
    }
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = value_shape(ctx, nargin - 1, &nd, dims, &count)) return st;
    RotPlan plan{int(uint32_t(k) & 3), dims[0], dims[1]};
    if (plan.k == 0 || (count == 0 && plan.k == 2)) return stack_drop_below(ctx, 0, nargin - 1);
    if (plan.k != 2) std::swap(dims[0], dims[1]);
    if (int st = rearrange_push(ctx, nargin - 1, nd, dims, rot_source, &plan)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// repmat(A, m, n) and repmat(A, [m n ...]).

namespace {

// A factor truncated toward zero: below 1 counts as 0, beyond int32 as
// INT32_MAX (whose product then proves too large).
int32_t factor_of(double x) {
    if (!(x >= 1)) return 0;
    return x >= double(INT32_MAX) ? INT32_MAX : int32_t(x);
}

int read_factors(EngineContext* ctx, int nargin, int* nf, int32_t* f) {
    if (nargin == 3) {
        for (int p = 0; p < 2; ++p) {
            if (!desc_is_plain(value_desc(ctx, p))) return ST_WRONG_ARG_TYPE;
            int32_t v;
            if (int st = arg_get_int_scalar(ctx, p, false, &v)) return st;
            f[1 - p] = std::max(v, 0);
        }
        *nf = 2;
        return 0;
    }
    int32_t rows, cols;
    double* x;
    if (arg_get_matrix(ctx, 0, &rows, &cols, &x, nullptr)) return ST_WRONG_ARG_TYPE;
    const int64_t m = int64_t(rows) * cols;
    if (m == 0 || m > kMaxDims) return ST_OUT_OF_RANGE;
    for (int64_t i = 0; i < m; ++i)
        f[i] = factor_of(x[i]);
    if (m == 1) f[1] = f[0];
    *nf = int(std::max<int64_t>(m, 2));
    return 0;
}

// The empty result of a repetition by a factor below 1.
int push_empty_like(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) == VALUE_CONTAINER)
        return d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL ? push_empty_list(ctx)
                                                                      : push_empty_struct(ctx);
    ArrayView v;
    array_view(ctx, position, &v);
    const int32_t zero[2] = {0, 0};
    uint8_t* data;
    return push_array_like(ctx, v.kind, v.code, 2, zero, &data);
}

} // namespace

int core_repmat(EngineContext* ctx, int nargin) {
    const int pa = nargin - 1;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = value_shape(ctx, pa, &nd, dims, &count)) return st;
    int nf;
    int32_t f[kMaxDims];
    if (int st = read_factors(ctx, nargin, &nf, f)) return st;
    if (std::any_of(f, f + nf, [](int32_t x) { return x < 1; })) {
        if (int st = push_empty_like(ctx, pa)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    if (nd > kMaxDims) return ST_OUT_OF_RANGE;
    const int out_nd = std::max(nd, nf);
    int32_t out[kMaxDims];
    for (int d = 0; d < out_nd; ++d) {
        const int64_t extent = dim_extent(nd, dims, d) * (d < nf ? f[d] : 1);
        if (extent > INT32_MAX) return ST_TOO_LARGE;
        out[d] = int32_t(extent);
    }
    if (int st = push_tiled(ctx, pa, out_nd, out)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int push_tiled(EngineContext* ctx, int position, int nd, const int32_t* out) {
    int in_nd;
    int32_t in[kMaxDims];
    int64_t count;
    if (int st = arg_get_dims(ctx, position, &in_nd, in, &count)) return as_overload(st);
    in_nd = std::max(in_nd, 2);
    int64_t total;
    if (int st = extents_product(out, nd, INT32_MAX, &total)) return st;
    RepPlan plan;
    plan.nd = nd;
    for (int d = 0; d < nd; ++d) {
        plan.in_extent[d] = dim_extent(in_nd, in, d);
        plan.out_extent[d] = out[d];
        plan.in_stride[d] = storage_stride(in_nd, in, d);
        plan.out_stride[d] = storage_stride(nd, out, d);
    }
    return rearrange_push(ctx, position, nd, out, rep_source, &plan);
}
