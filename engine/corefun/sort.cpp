// sort(A), sort(A, dim), sort(A, mode), sort(A, dim, mode): every vector
// along a dimension sorted in place, so the result keeps A's class and
// shape; lists and cells of strings give a list of the strings in order.
//
// Real doubles go through the stable radix sort of the kernels and complex
// doubles through the complex sort; every other class through its
// comparator, whose permutation is applied through a copy in scratch space.
// Everything that can fail (pushes, scratch) comes before the first element
// moves, so a retry after growth finds A as it was.
#include <algorithm>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/rearrange.h"
#include "engine/corefun/sets.h"
#include "engine/corefun/sort_keys.h"
#include "engine/kernels/sort.h"
#include "engine/kernels/sort_radix.h"

namespace {

// The mode string on top: 'a' or 'd' first (empty: ascending), else 109.
int read_mode(EngineContext* ctx, bool* descending) {
    ArrayView v;
    array_view(ctx, 0, &v);
    *descending = false;
    if (v.count == 0) return 0;
    uint16_t first;
    std::memcpy(&first, v.data, 2);
    if (first != 'a' && first != 'd') return ST_UNKNOWN_OPTION;
    *descending = first == 'd';
    return 0;
}

int64_t perm_source(int64_t e, const void* perm) {
    return static_cast<const int32_t*>(perm)[e];
}

// A list or cell of strings at position pa sorted into a list; with two
// outputs the 1-by-n row of their positions lies under it. The nargin
// arguments are replaced.
int sort_strings(EngineContext* ctx, int nargin, bool descending, bool two) {
    const int pa = nargin - 1;
    DataScratch scratch(ctx);
    SetKeys keys;
    if (int st = set_keys(ctx, pa, scratch, &keys))
        return st == ST_WRONG_ARG_TYPE ? ST_WRONG_TYPE : st;
    const int64_t n = keys.count;
    int32_t* perm;
    if (int st = scratch.take(n, &perm)) return st;
    kern::sort_index_by_callback(n, compare_strings, perm, keys.table, descending);
    if (two) {
        double* index;
        if (int st = push_matrix(ctx, 1, int32_t(n), &index, nullptr)) return st;
        for (int64_t k = 0; k < n; ++k)
            index[k] = perm[k] + 1.0;
    }
    const int32_t dims[2] = {1, int32_t(n)};
    int st = rearrange_push(ctx, pa + (two ? 1 : 0), 2, dims, perm_source, perm);
    if (st == 0) {
        st = top_reshape_container(ctx, 0, nullptr);
        if (st) pop_top(ctx);
    }
    if (st) {
        if (two) pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, two ? 2 : 1, nargin);
}

// Applies a permutation to the n elements of `size` bytes at data[k *
// stride], through a copy.
void permute_vector(uint8_t* data, int64_t stride, int size, int64_t n, const int32_t* perm,
                    uint8_t* copy) {
    for (int64_t k = 0; k < n; ++k)
        std::memcpy(copy + k * size, data + k * stride * size, size_t(size));
    for (int64_t k = 0; k < n; ++k)
        std::memcpy(data + k * stride * size, copy + int64_t(perm[k]) * size, size_t(size));
}

// Sorts every vector of A (at position pa) along the walk; index (or null)
// receives the permutation + 1 at the same places.
int sort_array(EngineContext* ctx, const ArrayView& v, const DimWalk& w, bool descending,
               double* index) {
    const int64_t n = w.length;
    const bool real_double = v.code == ELEM_DOUBLE, complex_double = v.code == ELEM_DOUBLE_COMPLEX;
    DataScratch scratch(ctx);
    int32_t* perm = nullptr;
    uint8_t* copy = nullptr;
    const int size = elem_bytes(v.code);
    double *line = nullptr, *work = nullptr;
    int32_t* work_perm = nullptr;
    if (real_double) {
        // A vector along rows lies in one run and sorts where it is.
        const bool gather = w.stride != 1;
        if (int st = scratch_room(ctx, (gather ? 2 * n : n) + (index ? n + 2 : 0) + 4)) return st;
        if (gather) {
            if (int st = scratch.take(n, &line)) return st;
        }
        if (int st = scratch.take(n, &work)) return st;
        if (index) {
            if (int st = scratch.take(n, &perm)) return st;
            if (int st = scratch.take(n, &work_perm)) return st;
        }
    } else if (!complex_double) {
        if (int st = scratch.take(n, &perm)) return st;
        if (int st = scratch.take(n * size, &copy)) return st;
    }
    const kern::SortCompare compare = element_comparator(v.code);
    for (int64_t o = 0; o < w.outer; ++o) {
        for (int64_t s = 0; s < w.stride; ++s) {
            const int64_t start = o * w.length * w.stride + s;
            double* idx = index ? index + start : nullptr;
            if (real_double) {
                double* x = reinterpret_cast<double*>(v.data) + start;
                double* values = line ? line : x;
                if (line) {
                    for (int64_t k = 0; k < n; ++k)
                        line[k] = x[k * w.stride];
                }
                if (perm) {
                    for (int64_t k = 0; k < n; ++k)
                        perm[k] = int32_t(k);
                }
                kern::sort_values_stable(n, values, perm, descending, work, work_perm);
                if (line) {
                    for (int64_t k = 0; k < n; ++k)
                        x[k * w.stride] = line[k];
                }
                if (idx) {
                    for (int64_t k = 0; k < n; ++k)
                        idx[k * w.stride] = perm[k] + 1.0;
                }
                continue;
            }
            if (idx) {
                for (int64_t k = 0; k < n; ++k)
                    idx[k * w.stride] = double(k + 1);
            }
            if (complex_double) {
                double* re = reinterpret_cast<double*>(v.data) + start;
                double* im = reinterpret_cast<double*>(array_imag(v)) + start;
                kern::sort_complex_values(n, idx, {re, im}, w.stride, descending);
                continue;
            }
            uint8_t* data = v.data + start * size;
            uint8_t* imag = elem_is_complex(v.code) ? array_imag(v) + start * size : nullptr;
            CompareRecord r{data, imag, !descending, false, w.stride};
            kern::sort_index_by_callback(n, compare, perm, &r, descending);
            permute_vector(data, w.stride, size, n, perm, copy);
            if (imag) permute_vector(imag, w.stride, size, n, perm, copy);
            if (idx) {
                for (int64_t k = 0; k < n; ++k)
                    idx[k * w.stride] = perm[k] + 1.0;
            }
        }
    }
    return 0;
}

} // namespace

int core_sort(EngineContext* ctx, int nargin, int nargout) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    if (nargout == 0) return stack_drop_below(ctx, 0, nargin);
    const bool two = nargout >= 2;
    bool descending = false;
    int rest = nargin; // A and the dimension
    if (nargin >= 2 && value_is_char(ctx, 0)) {
        if (int st = read_mode(ctx, &descending)) return st;
        --rest;
    }
    if (rest > 2) return ST_TOO_MANY_INPUTS;
    const int pa = nargin - 1;
    if (desc_class(value_desc(ctx, pa)) == VALUE_CONTAINER) {
        // The list must be the only argument besides the mode.
        if (rest == 2) return ST_WRONG_TYPE;
        return sort_strings(ctx, nargin, descending, two);
    }
    ArrayView v;
    if (!array_view(ctx, pa, &v)) return ST_WRONG_TYPE;
    int dim = -1;
    if (rest == 2) {
        int32_t d;
        if (int st = arg_get_int_scalar(ctx, pa - 1, false, &d)) return st;
        if (d < 1) return ST_BAD_DIMENSION;
        dim = int(std::min<int32_t>(d - 1, kMaxDims));
    }
    DimWalk w;
    reduce_dim_setup(&dim, &w, v.ndims, v.dims);
    double* index = nullptr;
    if (two) {
        if (int st = push_ndarray(ctx, v.ndims, v.dims, &index, nullptr)) return st;
        array_view(ctx, pa + 1, &v);
    }
    if (int st = sort_array(ctx, v, w, descending, index)) {
        if (two) pop_top(ctx);
        return st;
    }
    if (!two) return stack_drop_below(ctx, 0, nargin - 1);
    // A, the other arguments, I  ->  I, A
    stack_drop_below(ctx, 1, nargin - 1);
    return stack_move_top_under(ctx, 2);
}
