// Reshaping, permutation and the conversion between subscripts and linear
// indices.
//
// Sizes, permutation entries, subscripts and indices given as doubles are
// truncated toward zero, and only after they are known to fit. Subscripts
// and indices outside the dimensions are refused (29), never wrapped.
#include "engine/corefun/reshape.h"

#include <algorithm>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/corefun.h"

namespace {

int wrong_type_to_retry(int st) {
    return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
}

// trunc(x) as a size from 0 to INT32_MAX.
bool size_entry(double x, int32_t* out) {
    int64_t v;
    if (!double_to_i64(x, &v) || v < 0 || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

// reshape(A, v): at most 16 entries (104), each a size (21). Fewer than two
// entries are padded with 1, so one entry d reads d-by-1.
int read_size_vector(EngineContext* ctx, int* nd, int32_t* dims) {
    int32_t rows, cols;
    double* x;
    if (int st = arg_get_matrix(ctx, 0, &rows, &cols, &x, nullptr)) return st;
    int64_t m = int64_t(rows) * cols;
    if (m > kMaxDims) return ST_OUT_OF_RANGE;
    for (int64_t i = 0; i < m; ++i)
        if (!size_entry(x[i], &dims[i])) return ST_BAD_SIZE;
    for (int64_t i = m; i < 2; ++i)
        dims[i] = 1;
    *nd = int(std::max<int64_t>(m, 2));
    return 0;
}

// reshape(A, d1, d2, ...): integer scalars, at most one [] (the dimension
// to compute, written to *free_dim), read from the last.
int read_size_scalars(EngineContext* ctx, int count, int* nd, int32_t* dims, int* free_dim) {
    if (count > kMaxDims) return ST_OUT_OF_RANGE;
    *free_dim = -1;
    for (int p = 0; p < count; ++p) {
        int i = count - 1 - p;
        const ValueDescriptor* d = value_desc(ctx, p);
        if (desc_is_plain(d) && d->size == 0) {
            if (*free_dim >= 0) return ST_BAD_ARGUMENT;
            *free_dim = i;
            dims[i] = 1;
            continue;
        }
        if (int st = arg_get_int_scalar(ctx, p, false, &dims[i])) return st;
    }
    for (int i = 0; i < count; ++i)
        if (dims[i] < 0) return ST_BAD_SIZE;
    *nd = count;
    return 0;
}

// Computes the free dimension and checks the product against the count.
int finish_sizes(int nd, int32_t* dims, int free_dim, int64_t count) {
    if (free_dim >= 0) {
        int64_t others = 1;
        for (int i = 0; i < nd && others > 0; ++i) {
            if (i != free_dim && __builtin_mul_overflow(others, int64_t(dims[i]), &others))
                others = INT64_MAX;
        }
        dims[free_dim] = others == 0 ? 0 : int32_t(count / others);
    }
    int64_t product;
    if (extents_product(dims, nd, &product) || product != count) return ST_BAD_SIZE;
    return 0;
}

// squeeze: dimensions of 1 dropped, then padded to two.
int squeeze_dims(int nd, const int32_t* in, int32_t* out) {
    int n = 0;
    for (int i = 0; i < nd; ++i)
        if (in[i] != 1) out[n++] = in[i];
    for (; n < 2; ++n)
        out[n] = 1;
    return n;
}

bool same_shape(int na, const int32_t* a, int nb, const int32_t* b) {
    int32_t x[kMaxDims], y[kMaxDims];
    int n = normalise_dims(na, a, x), m = normalise_dims(nb, b, y);
    return n == m && n >= 0 && std::memcmp(x, y, size_t(n) * 4) == 0;
}

// Permutes the array on top (47 for other values).
int permute_top_array(EngineContext* ctx, int ndims, const int32_t* order) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    const int rnd = std::max(ndims, v.ndims);
    int32_t o[kMaxDims], rdims[kMaxDims];
    for (int i = 0; i < rnd; ++i) {
        o[i] = i < ndims ? order[i] : i;
        rdims[i] = int32_t(dim_extent(v.ndims, v.dims, o[i]));
    }
    uint8_t* out;
    if (int st = push_array_like(ctx, v.kind, v.code, rnd, rdims, &out)) return st;
    if (out) {
        // The result in its storage order: its column dimension fastest.
        GatherAxis axes[kMaxDims];
        auto axis = [&](int i) {
            return GatherAxis{rdims[i], storage_stride(v.ndims, v.dims, o[i]), rdims[i], nullptr,
                              nullptr};
        };
        axes[0] = axis(1);
        axes[1] = axis(0);
        for (int i = 2; i < rnd; ++i)
            axes[i] = axis(i);
        const int size = elem_bytes(v.code);
        gather_walk(out, v.data, size, axes, rnd);
        if (elem_is_complex(v.code))
            gather_walk(out + v.count * size, array_imag(v), size, axes, rnd);
    }
    return stack_drop_below(ctx, 1, 1);
}

// The dims argument of sub2ind and ind2sub: entries truncated (104 when
// negative or too large), one entry d standing for d-by-d. nd may exceed
// kMaxDims; only that many entries are kept.
int read_dims_arg(EngineContext* ctx, int position, int* nd, int32_t* dims) {
    int32_t rows, cols;
    double* x;
    if (int st = arg_get_matrix(ctx, position, &rows, &cols, &x, nullptr)) return st;
    int64_t m = int64_t(rows) * cols;
    for (int64_t i = 0; i < m && i < kMaxDims; ++i)
        if (!size_entry(x[i], &dims[i])) return ST_OUT_OF_RANGE;
    if (m == 1) {
        dims[1] = dims[0];
        m = 2;
    }
    *nd = int(std::min<int64_t>(m, kMaxDims + 1));
    return 0;
}

// trunc(x) when it lies in 1..limit.
bool index_in(double x, int64_t limit, int64_t* out) {
    int64_t v;
    if (!double_to_i64(x, &v) || v < 1 || v > limit) return false;
    *out = v;
    return true;
}

int64_t dims_total(int nd, const int32_t* dims) {
    int64_t total;
    return extents_product(dims, nd, &total) ? INT64_MAX : total;
}

} // namespace

// ---------------------------------------------------------------------------
// reshape and squeeze.

int core_reshape(EngineContext* ctx, int n) {
    const int args = n < 0 ? 1 : n;
    if (args < 1) return ST_TOO_FEW_INPUTS;
    int and_;
    int32_t adims[kMaxDims];
    int64_t count;
    if (int st = arg_get_dims(ctx, args - 1, &and_, adims, &count)) return wrong_type_to_retry(st);
    and_ = std::max(and_, 2); // a list or struct reports one dimension and writes two

    int nd = 2;
    int32_t dims[kMaxDims];
    if (n < 0) {
        nd = squeeze_dims(and_, adims, dims);
    } else if (args == 1) {
        dims[0] = int32_t(count);
        dims[1] = 1;
    } else if (args == 2) {
        if (int st = read_size_vector(ctx, &nd, dims)) return st;
        if (int st = finish_sizes(nd, dims, -1, count)) return st;
    } else {
        int free_dim;
        if (int st = read_size_scalars(ctx, args - 1, &nd, dims, &free_dim)) return st;
        if (int st = finish_sizes(nd, dims, free_dim, count)) return st;
    }
    if (count == 0) {
        nd = 2;
        dims[0] = dims[1] = 0;
    }
    stack_drop_below(ctx, 0, args - 1);
    // A value that keeps its shape is left as it is (a list stays a list).
    if (same_shape(and_, adims, nd, dims)) return 0;
    return top_reshape(ctx, nd, dims);
}

// ---------------------------------------------------------------------------
// permute and ipermute.

int top_permute(EngineContext* ctx, int ndims, const int32_t* order) {
    if (desc_class(value_desc(ctx, 0)) != VALUE_CONTAINER)
        return permute_top_array(ctx, ndims, order);
    // A container: its table of element offsets is permuted and gathered.
    if (int st = container_offset_table(ctx, 0, false)) return wrong_type_to_retry(st);
    int st = permute_top_array(ctx, ndims, order);
    if (st == 0) st = container_gather(ctx, 1, 0);
    if (st) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

int core_permute(EngineContext* ctx, int inverse) {
    int32_t rows, cols;
    double* p;
    if (int st = arg_get_matrix(ctx, 0, &rows, &cols, &p, nullptr)) return st;
    const int64_t m = int64_t(rows) * cols;
    if (m > kMaxDims) return ST_OUT_OF_RANGE;
    int32_t order[kMaxDims];
    bool seen[kMaxDims] = {};
    for (int64_t i = 0; i < m; ++i) {
        int64_t j;
        if (!index_in(p[i], m, &j) || seen[j - 1]) return ST_NOT_PERMUTATION;
        seen[j - 1] = true;
        if (inverse)
            order[j - 1] = int32_t(i);
        else
            order[i] = int32_t(j - 1);
    }
    int64_t count;
    if (int st = arg_get_dims(ctx, 1, nullptr, nullptr, &count)) return wrong_type_to_retry(st);
    pop_top(ctx);
    if (count == 0) return 0;
    return top_permute(ctx, int(m), order);
}

// ---------------------------------------------------------------------------
// sub2ind and ind2sub.

int core_sub2ind(EngineContext* ctx, int n) {
    if (int st = args_check(ctx, n, nullptr)) return st;
    if (n < 2) return ST_TOO_FEW_INPUTS;
    if (n > kMaxDims + 1) return ST_TOO_MANY_INPUTS;
    int nd;
    int32_t dims[kMaxDims];
    if (int st = read_dims_arg(ctx, n - 1, &nd, dims)) return st;
    if (n == 2) {
        // One linear index: checked, and returned as it is.
        ArrayView v;
        if (!array_view(ctx, 0, &v)) return ST_WRONG_TYPE;
        int64_t total = dims_total(std::min(nd, kMaxDims), dims), k;
        for (int64_t i = 0; i < v.count; ++i)
            if (!index_in(array_elem_real(v, i), total, &k)) return ST_INDEX_OUT_OF_RANGE;
        return stack_drop_below(ctx, 1, 1);
    }
    const int nsubs = n - 1;
    if (nsubs < nd) return ST_TOO_FEW_INPUTS;
    double* re[kMaxDims];
    uint8_t non_scalar[kMaxDims];
    int rnd;
    int32_t rdims[kMaxDims];
    int64_t count;
    if (int st = args_binary_operands(ctx, nsubs, &rnd, rdims, &count, re, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, non_scalar))
        return st;
    double* out;
    if (int st = push_ndarray(ctx, rnd, rdims, &out, nullptr)) return st;
    for (int64_t e = 0; e < count; ++e) {
        int64_t subs[kMaxDims];
        for (int j = 0; j < nsubs; ++j) {
            int p = nsubs - 1 - j; // subscript j's operand
            if (!index_in(re[p][e * non_scalar[p]], dim_extent(nd, dims, j), &subs[j])) {
                pop_top(ctx);
                return ST_INDEX_OUT_OF_RANGE;
            }
            --subs[j];
        }
        out[e] = double(array_linear_index(nsubs, subs, nd, dims) + 1);
    }
    return stack_drop_below(ctx, 1, n);
}

int core_ind2sub(EngineContext* ctx, int nargout) {
    if (int st = args_check(ctx, 2, nullptr)) return st;
    int nd;
    int32_t dims[kMaxDims];
    if (int st = read_dims_arg(ctx, 1, &nd, dims)) return st;
    const int nout = std::max(nargout, 1);
    if (nout < nd) return ST_TOO_FEW_ARGOUT;
    if (nout > kMaxDims) return ST_TOO_MANY_OUTPUTS;
    int knd;
    int32_t kdims[kMaxDims];
    int64_t count;
    double* k;
    if (int st = arg_get_ndarray(ctx, 0, &knd, kdims, &count, &k, nullptr)) return st;
    const int64_t total = dims_total(nd, dims);
    int64_t index = 0;
    for (int64_t e = 0; e < count; ++e)
        if (!index_in(k[e], total, &index)) return ST_INDEX_OUT_OF_RANGE;
    // The outputs from the last, so that the first ends on top.
    double* out[kMaxDims];
    for (int j = nout - 1; j >= 0; --j) {
        if (int st = push_ndarray(ctx, knd, kdims, &out[j], nullptr)) {
            stack_drop_below(ctx, 0, nout - 1 - j);
            return st;
        }
    }
    for (int64_t e = 0; e < count; ++e) {
        index_in(k[e], total, &index);
        int64_t m = index - 1;
        // Storage order: the column first, then the row, then the pages.
        for (int i = 0; i < std::max(nout, 2); ++i) {
            int j = i < 2 ? 1 - i : i;
            int64_t d = dim_extent(nd, dims, j);
            if (j < nout) out[j][e] = double(m % d + 1);
            m /= d;
        }
    }
    return stack_drop_below(ctx, nout, 2);
}
