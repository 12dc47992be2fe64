// Subscripts and gathering of N-d arrays and containers.
//
// A gather never copies an element twice and never recomputes a position:
// the walk keeps one offset and moves it by the difference between
// neighbouring positions. Subscripts keep their values: checking turns them
// into int32 arrays of the same numbers, and resolving reads them in place
// (1-based); only deletion's sort-and-merge reorders an index list.
#include "engine/core/indexing/subscripts.h"

#include <algorithm>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/kernels/sort.h"

namespace {

// Reads a T from a byte pointer of any alignment by copying its bytes, so mask, index and element
// data can be read wherever they lie.
template <class T> T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The number of nonzero bytes, which is how many positions a logical mask selects; bytes {1,0,2}
// give 2.
int64_t count_nonzero(const uint8_t* p, int64_t n) {
    int64_t c = 0;
    for (int64_t i = 0; i < n; ++i)
        c += p[i] != 0;
    return c;
}

// ---------------------------------------------------------------------------
// The gathering walk.

int64_t axis_first(const GatherAxis& a) {
    // An index list is 1-based, so its first entry minus 1 is the 0-based position. A mask is
    // scanned to its first nonzero byte; walk returns before reaching here when count is 0, so
    // such a byte exists. A colon starts at 0.
    if (a.index) return int64_t(a.index[0]) - 1;
    if (a.mask) {
        int64_t p = 0;
        while (!a.mask[p])
            ++p;
        return p;
    }
    return 0;
}

// The position of selection k (k >= 1), pos being that of selection k - 1.
int64_t axis_next(const GatherAxis& a, int64_t k, int64_t pos) {
    if (a.index) return int64_t(a.index[k]) - 1;
    if (a.mask) {
        // count nonzero bytes were counted, so another one lies ahead.
        ++pos;
        while (!a.mask[pos])
            ++pos;
        return pos;
    }
    // A colon selects every position in order.
    return pos + 1;
}

// Copies every selection of the fastest axis from src.
template <int S> uint8_t* copy_run(uint8_t* dst, const uint8_t* src, const GatherAxis& a) {
    // Positions are scaled by the axis stride and then by S bytes; with index {3,1}, stride 4 and
    // S 8, the reads start at bytes 64 and 0, in that order.
    if (a.index) {
        for (int64_t k = 0; k < a.count; ++k, dst += S)
            std::memcpy(dst, src + (int64_t(a.index[k]) - 1) * a.stride * S, S);
    } else if (a.mask) {
        for (int64_t p = 0; p < a.extent; ++p) {
            if (!a.mask[p]) continue;
            std::memcpy(dst, src + p * a.stride * S, S);
            dst += S;
        }
    } else if (a.stride == 1) {
        // A colon with stride 1 is one contiguous run, copied in a single memcpy.
        std::memcpy(dst, src, size_t(a.count) * S);
        dst += a.count * S;
    } else {
        for (int64_t k = 0; k < a.count; ++k, dst += S)
            std::memcpy(dst, src + k * a.stride * S, S);
    }
    // The advanced destination is returned so that the next run continues right after this one.
    return dst;
}

// Works like an odometer: axis 0 is copied whole by copy_run, and axes 1 to n-1 advance one step
// per run, with a carry into the next axis when one wraps. With n 0 there are no axes and a single
// element is copied.
template <int S> void walk(uint8_t* dst, const uint8_t* src, const GatherAxis* axes, int n) {
    if (n == 0) {
        std::memcpy(dst, src, S);
        return;
    }
    // If any axis selects nothing the result is empty and nothing is written.
    for (int a = 0; a < n; ++a)
        if (axes[a].count <= 0) return;
    int64_t k[kMaxDims] = {};
    int64_t pos[kMaxDims] = {};
    int64_t offset = 0; // of the outer axes' positions
    // The starting offset is the sum of each outer axis's first position times its stride; axis
    // 0's own offset is added inside copy_run.
    for (int a = 1; a < n; ++a) {
        pos[a] = axis_first(axes[a]);
        offset += pos[a] * axes[a].stride;
    }
    for (;;) {
        dst = copy_run<S>(dst, src + offset * S, axes[0]);
        int a = 1;
        for (; a < n; ++a) {
            const GatherAxis& ax = axes[a];
            // Each step moves the offset by the position difference times the stride, never
            // rebuilding it. With index {2,5} and stride 3: first position 1 (offset 3), next 4
            // (offset plus 9), and on wrapping back to 1 the offset drops by 9 again.
            int64_t old = pos[a];
            bool more = ++k[a] < ax.count;
            if (!more) k[a] = 0;
            pos[a] = more ? axis_next(ax, k[a], old) : axis_first(ax);
            offset += (pos[a] - old) * ax.stride;
            if (more) break;
        }
        // Only when every outer axis has wrapped has each combination been copied.
        if (a == n) return;
    }
}

// ---------------------------------------------------------------------------
// Subscripts.

int check_subscript(EngineContext* ctx, int position) {
    // Logical masks and int32 numeric arrays are accepted as they are; every other array is
    // converted in place on the stack.
    if (value_is_logical(ctx, position)) return 0;
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_BAD_INDEX_TYPE;
    if (v.kind == BLOCK_NUMERIC_ARRAY && v.code == ELEM_INT32) return 0;
    if (elem_is_complex(v.code)) {
        // The conversion would keep the real parts: a complex index is refused.
        ArrayView im = v;
        im.data = array_imag(v);
        im.code = v.code & ~1u;
        for (int64_t i = 0; i < v.count; ++i)
            if (array_elem_real(im, i) != 0) return ST_NON_INTEGER_INDEX;
    }
    // The conversion's wrong-type, non-integer and out-of-range statuses become their index forms;
    // any other status, 0 included, passes through unchanged.
    switch (int st = convert_to_int_class(ctx, position, 4, false, true)) {
    case ST_WRONG_TYPE:
        return ST_BAD_INDEX_TYPE;
    case ST_NON_INTEGER:
        return ST_NON_INTEGER_INDEX;
    case ST_OUT_OF_RANGE:
        return ST_INDEX_OUT_OF_RANGE;
    default:
        return st;
    }
}

// A checked subscript on the stack: a mask or a 1-based int32 index list.
struct SubView {
    // Exactly one of mask and index is set; both point into the subscript's own data on the stack,
    // so they stay valid only while that value is there.
    const uint8_t* mask;
    int32_t* index;
    int64_t count;
    int ndims;
    int32_t dims[kMaxDims];
};

int subscript_view(EngineContext* ctx, int position, SubView* s) {
    ArrayView v;
    // Only a logical array or an int32 numeric array passes, which is what check_subscript leaves
    // behind.
    if (!array_view(ctx, position, &v)) return ST_BAD_INDEX_TYPE;
    bool logical = v.kind == BLOCK_LOGICAL_ARRAY;
    if (!logical && (v.kind != BLOCK_NUMERIC_ARRAY || v.code != ELEM_INT32))
        return ST_BAD_INDEX_TYPE;
    s->mask = logical ? v.data : nullptr;
    s->index = logical ? nullptr : reinterpret_cast<int32_t*>(v.data);
    s->count = v.count;
    s->ndims = v.ndims;
    std::memcpy(s->dims, v.dims, size_t(v.ndims) * 4);
    return 0;
}

// The largest index of a list, or 29 for one below 1.
int index_max(const SubView& s, int64_t* max) {
    // Any index below 1 refuses the list; an empty list gives a maximum of 0.
    int64_t m = 0;
    for (int64_t i = 0; i < s.count; ++i) {
        if (s.index[i] < 1) return ST_INDEX_OUT_OF_RANGE;
        m = std::max(m, int64_t(s.index[i]));
    }
    *max = m;
    return 0;
}

// One subscript: linear positions in storage order.
int resolve_linear(const SubView* s, const int32_t* bd, int bnd, bool empty, int64_t rhs_count,
                   bool grow, SubscriptPlan* p) {
    int64_t n;
    // n is the number of elements of the base, the extent of its single linear axis.
    if (extents_product(bd, bnd, &n)) return ST_TOO_LARGE;
    p->extent[0] = n;
    if (s == nullptr) { // a colon
        // A colon selects all n, except on an empty base with a known right-hand count: assigning
        // 3 values through x(:) on an empty x selects 3.
        p->count[0] = empty && rhs_count >= 0 ? rhs_count : n;
        return 0;
    }
    if (s->mask) {
        // A vector mask needs exactly n elements; any other mask must match the base's extent in
        // each dimension up to the larger of the two counts of dimensions.
        bool vector = s->ndims <= 2 && (s->dims[0] == 1 || s->dims[1] == 1);
        if (vector && s->count != n) return ST_BAD_MASK_SIZE;
        for (int k = 0; !vector && k < std::max(s->ndims, bnd); ++k)
            if (dim_extent(s->ndims, s->dims, k) != dim_extent(bnd, bd, k)) return ST_BAD_MASK_SIZE;
        p->count[0] = count_nonzero(s->mask, s->count);
        p->mask[0] = s->mask;
        return 0;
    }
    int64_t m;
    if (int st = index_max(*s, &m)) return st;
    // Growth beyond n is allowed only for a 2-d base that is a row (first extent 0 or 1, so 0-by-0
    // too) or a column. A 1-by-3 base indexed up to 5 grows to 1-by-5; a 4-by-1 base indexed up to
    // 6 grows to 6-by-1; a 3-by-2 base is refused.
    if (m > n) {
        // Only a vector grows, along its length.
        if (!grow || bnd > 2) return ST_INDEX_OUT_OF_RANGE;
        bool row = bd[0] <= 1, column = bd[0] > 1 && bd[1] <= 1;
        if (!row && !column) return ST_INDEX_OUT_OF_RANGE;
        p->grown[0] = row ? 1 : int32_t(m);
        p->grown[1] = row ? int32_t(m) : 1;
    }
    p->count[0] = s->count;
    p->index[0] = s->index;
    return 0;
}

// Subscript k of several.
int resolve_dim(const SubView* s, int k, int64_t dk, bool empty, int rhs_ndims,
                const int32_t* rhs_dims, bool grow, SubscriptPlan* p) {
    // dk is the base's extent along dimension k.
    p->extent[k] = dk;
    if (s == nullptr) {
        p->count[k] = dk;
        // On an empty base the colon takes the right-hand side's extent in that dimension, and
        // growth records it as the new extent.
        if (empty && rhs_dims) {
            p->count[k] = dim_extent(rhs_ndims, rhs_dims, k);
            if (grow) p->grown[k] = int32_t(p->count[k]);
        }
        return 0;
    }
    if (s->mask) {
        // A mask for one dimension needs exactly dk elements, whatever its own shape.
        if (s->count != dk) return ST_BAD_MASK_SIZE;
        p->count[k] = count_nonzero(s->mask, s->count);
        p->mask[k] = s->mask;
        return 0;
    }
    int64_t m;
    if (int st = index_max(*s, &m)) return st;
    if (m > dk) {
        if (!grow) return ST_INDEX_OUT_OF_RANGE;
        // grown[k] keeps the largest extent seen so far, starting from the base's own.
        p->grown[k] = int32_t(std::max(int64_t(p->grown[k]), m));
    }
    p->count[k] = s->count;
    p->index[k] = s->index;
    return 0;
}

// Sorts an index list and drops repeated indices; returns the new count.
int64_t sort_merge(int32_t* index, int64_t n) {
    // The list is sorted ascending and compacted in place; {4,2,4,1} becomes {1,2,4} and 3 is
    // returned.
    kern::sort_ints(index, n);
    int64_t w = 0;
    for (int64_t i = 0; i < n; ++i)
        if (w == 0 || index[i] != index[w - 1]) index[w++] = index[i];
    return w;
}

// Trailing singleton dimensions beyond the second are trimmed (2-by-3-by-1 becomes 2-by-3); growth
// is set when the grown shape has more dimensions than the base or any larger extent.
void finish_growth(int bnd, const int32_t* bd, SubscriptPlan* p) {
    while (p->grown_ndims > 2 && p->grown[p->grown_ndims - 1] == 1)
        --p->grown_ndims;
    p->growth = p->grown_ndims > bnd;
    for (int k = 0; k < p->grown_ndims && !p->growth; ++k)
        p->growth = p->grown[k] > dim_extent(bnd, bd, k);
}

// The shape of a gather's result.
int gather_shape(EngineContext* ctx, const ArrayView& base, const SubscriptPlan& p, int32_t* dims) {
    bool base2d = base.ndims == 2;
    // A single index list is the one pushed subscript, so it sits at position 0. The result takes
    // its shape, except that a column base with a row index gives a column, and a row base with a
    // column index gives a row.
    if (p.ndims == 1 && p.index[0]) {
        ArrayView ix;
        array_view(ctx, 0, &ix);
        bool ix2d = ix.ndims == 2;
        if (base2d && base.dims[1] == 1 && ix2d && ix.dims[0] == 1) {
            dims[0] = int32_t(p.count[0]);
            dims[1] = 1;
            return 2;
        }
        if (base2d && base.dims[0] == 1 && ix2d && ix.dims[1] == 1) {
            dims[0] = 1;
            dims[1] = ix.dims[0];
            return 2;
        }
        std::memcpy(dims, ix.dims, size_t(ix.ndims) * 4);
        return ix.ndims;
    }
    // When the first subscript is not a colon and the last is a mask, a 2-d row base gives a
    // 1-by-total row.
    bool first_colon = p.index[0] == nullptr && p.mask[0] == nullptr;
    if (!first_colon && p.mask[p.ndims - 1] && base2d && base.dims[0] == 1) {
        dims[0] = 1;
        dims[1] = int32_t(p.total);
        return 2;
    }
    // Otherwise each dimension's count is its extent; a single colon or mask gives a count-by-1
    // column.
    for (int k = 0; k < p.ndims; ++k)
        dims[k] = int32_t(p.count[k]);
    if (p.ndims > 1) return p.ndims;
    dims[1] = 1;
    return 2;
}

// The walk of a plan over a base: the column dimension runs fastest.
int plan_axes(const ArrayView& base, const SubscriptPlan& p, GatherAxis* axes) {
    // Walk axis 0 is the column dimension with stride 1, walk axis 1 the row dimension with stride
    // equal to the number of columns, then the pages; for a 2-by-3 base the strides are 1, 3 and,
    // for a third dimension, 6. A single subscript is one axis of stride 1.
    auto axis = [&](int k, int64_t stride) {
        return GatherAxis{p.count[k], stride, p.extent[k], p.index[k], p.mask[k]};
    };
    if (p.ndims == 1) {
        axes[0] = axis(0, 1);
        return 1;
    }
    axes[0] = axis(1, 1);
    axes[1] = axis(0, storage_stride(base.ndims, base.dims, 0));
    for (int k = 2; k < p.ndims; ++k)
        axes[k] = axis(k, storage_stride(base.ndims, base.dims, k));
    return p.ndims;
}

// ---------------------------------------------------------------------------
// Containers.

// Units of the `per` records of an element at offset `at` from a base, all
// lying within `limit` units of it; false when they do not.
bool element_units(uint64_t* base, int64_t limit, int64_t at, int64_t per, int64_t* units) {
    // Each record is 2 header units plus its size; the walk fails if a header or payload would
    // pass limit or a size is negative. Two records of sizes 1 and 3 take 3 + 5 = 8 units.
    if (at < 0 || at > limit) return false;
    int64_t p = at;
    for (int64_t r = 0; r < per; ++r) {
        if (p + 2 > limit) return false;
        int64_t size = as_record(base + p)->size;
        if (size < 0 || p + 2 + size > limit) return false;
        p += 2 + size;
    }
    *units = p - at;
    return true;
}

int push_empty_container(EngineContext* ctx, int32_t kind) {
    // A container with no payload units.
    return push_raw_value(ctx, VALUE_CONTAINER, 0, kind, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Positions and walks.

int64_t storage_stride(int ndims, const int32_t* dims, int64_t k) {
    // Columns are stored fastest: for dims 2-by-3-by-4, k 1 gives 1, k 0 gives 3, k 2 gives 6 and
    // k 3 gives 24.
    if (k == 1) return 1;
    int64_t s = dim_extent(ndims, dims, 1);
    if (k == 0) return s;
    s = wrap_mul(s, dim_extent(ndims, dims, 0));
    for (int j = 2; j < k && j < ndims; ++j)
        s = wrap_mul(s, int64_t(dims[j]));
    return s;
}

// With 0-based subscripts this matches the strides of storage_stride. For dims 2-by-3-by-4 and
// subs {1,2,3}: pages 3, rows 1 + 2*3 = 7, result 2 + 3*7 = 23, the same as 1*3 + 2*1 + 3*6.
int64_t array_linear_index(int n, const int64_t* subs, int ndims, const int32_t* dims) {
    if (n <= 0) return 0;
    if (n == 1) return subs[0];
    int64_t pages = 0;
    for (int k = n - 1; k >= 2; --k)
        pages = wrap_add(subs[k], wrap_mul(dim_extent(ndims, dims, k), pages));
    int64_t rows = wrap_add(subs[0], wrap_mul(dim_extent(ndims, dims, 0), pages));
    return wrap_add(subs[1], wrap_mul(dim_extent(ndims, dims, 1), rows));
}

void reduce_dim_setup(int* dim, DimWalk* walk, int ndims, const int32_t* dims) {
    // A negative dim picks the first dimension with an extent above 1, or 0 when there is none;
    // the choice is written back to the caller.
    if (*dim < 0) {
        *dim = 0;
        for (int k = 0; k < ndims; ++k) {
            if (dims[k] > 1) {
                *dim = k;
                break;
            }
        }
    }
    int d = *dim;
    walk->length = dim_extent(ndims, dims, d);
    walk->stride = storage_stride(ndims, dims, d);
    // The dimensions stored outside d: rows outside columns, pages outside both.
    int64_t outer = d == 1 ? dim_extent(ndims, dims, 0) : 1;
    for (int k = std::max(2, d + 1); k < ndims; ++k)
        outer = wrap_mul(outer, int64_t(dims[k]));
    walk->outer = outer;
}

void gather_walk(uint8_t* dst, const uint8_t* src, int size, const GatherAxis* axes, int n) {
    // Any element size other than 1, 2 or 4 is walked as 8 bytes.
    switch (size) {
    case 1:
        return walk<1>(dst, src, axes, n);
    case 2:
        return walk<2>(dst, src, axes, n);
    case 4:
        return walk<4>(dst, src, axes, n);
    default:
        return walk<8>(dst, src, axes, n);
    }
}

// ---------------------------------------------------------------------------
// Subscripts on the stack.

int subscripts_pushed(int t, uint32_t colon_mask) {
    // Counts the subscripts that are not colons; a subscript at 32 or beyond lies past the mask
    // and always counts. With t 3 and mask 0b010 the count is 2.
    int n = 0;
    for (int j = 0; j < t; ++j)
        n += j >= 32 || !((colon_mask >> j) & 1);
    return n;
}

bool subscripts_base_defers(const ValueDescriptor* base) {
    // Containers outside the list to free-list kinds, and inline functions or function references,
    // skip the checks below.
    uint32_t cls = desc_class(base);
    if (cls == VALUE_CONTAINER)
        return base->kind < CONTAINER_LIST || base->kind > CONTAINER_FREE_LIST;
    if (cls == VALUE_TYPED)
        return base->kind == BLOCK_INLINE_FUNCTION || base->kind == BLOCK_FUNCTION_REF;
    return false;
}

int subscripts_check(EngineContext* ctx, int t, uint32_t colon_mask, const ValueDescriptor* base,
                     int* pushed) {
    int n = subscripts_pushed(t, colon_mask);
    if (pushed) *pushed = n;
    if (base && subscripts_base_defers(base)) return 0;
    // From the first subscript, so the first bad one is reported.
    for (int position = n - 1; position >= 0; --position)
        if (int st = check_subscript(ctx, position)) return st;
    return 0;
}

int subscripts_resolve(EngineContext* ctx, int base_ndims, const int32_t* base_dims, int rhs_ndims,
                       const int32_t* rhs_dims, int t, uint32_t colon_mask, unsigned flags,
                       SubscriptPlan* plan) {
    const bool grow = flags & RESOLVE_GROW;
    // The base with at least two dimensions: none is 0-by-0, one d is d-by-1.
    int bnd = 2;
    int32_t bd[kMaxDims] = {0, 0};
    if (base_dims && base_ndims == 1) {
        bd[0] = base_dims[0];
        bd[1] = 1;
    } else if (base_dims && base_ndims >= 2) {
        if (base_ndims > kMaxDims) return ST_OUT_OF_RANGE;
        bnd = base_ndims;
        std::memcpy(bd, base_dims, size_t(bnd) * 4);
    }
    plan->pushed = subscripts_pushed(t, colon_mask);
    if (t > kMaxSubscripts) return ST_OUT_OF_RANGE;

    bool colon[kMaxDims] = {};
    int position[kMaxDims] = {};
    // Pushed subscripts are numbered from the deepest down and colons get -1; with t 3, mask 0b010
    // and 2 pushed, the positions are {1,-1,0}.
    for (int j = 0, above = plan->pushed; j < t; ++j) {
        colon[j] = (colon_mask >> j) & 1;
        position[j] = colon[j] ? -1 : --above;
    }
    if (t == 0) { // the whole base
        t = bnd;
        std::fill(colon, colon + t, true);
    }
    // Fewer subscripts than base dimensions are accepted only when the last one is a colon: A(1,2)
    // on a 2-by-3-by-4 base is refused, A(1,:) is accepted.
    if (t > 1 && t < bnd && !colon[t - 1]) return ST_WRONG_INDEX_COUNT;
    if (t > 1 && colon[t - 1]) {
        // A last colon stands for all remaining dimensions; colons beyond
        // the base's dimensions are dropped.
        if (t < bnd) std::fill(colon + t, colon + bnd, true);
        // A(:,:) on 2-by-3-by-4 widens to three colons; A(1,:,:,:) on 2-by-3 trims back to two
        // subscripts.
        t = std::max(t, bnd);
        while (t > bnd && colon[t - 1])
            --t;
    }

    plan->ndims = t;
    plan->growth = false;
    plan->grown_ndims = 0;
    // Every slot is reset, so dimensions beyond ndims read as count 0, extent 1 and no index or
    // mask.
    for (int k = 0; k < kMaxDims; ++k) {
        plan->count[k] = 0;
        plan->extent[k] = 1;
        plan->index[k] = nullptr;
        plan->mask[k] = nullptr;
    }
    const bool empty = bd[0] == 0;
    // An empty base read with any colon gives an empty 2-d plan at once, before any subscript is
    // viewed.
    if (empty && !grow && std::find(colon, colon + t, true) != colon + t) {
        plan->ndims = 2;
        plan->total = 0;
        return 0;
    }
    if (grow) {
        // Growth starts from the base's extents over the larger of t and its dimension count.
        plan->grown_ndims = std::max(t, bnd);
        for (int k = 0; k < plan->grown_ndims; ++k)
            plan->grown[k] = int32_t(dim_extent(bnd, bd, k));
    }

    SubView views[kMaxDims];
    for (int k = 0; k < t; ++k) {
        if (colon[k]) continue;
        if (int st = subscript_view(ctx, position[k], &views[k])) return st;
    }
    if (t == 1) {
        // The right-hand count stays -1 when there is no right-hand side, so a colon on an empty
        // base then keeps n.
        int64_t rhs_count = -1;
        if (rhs_dims && extents_product(rhs_dims, rhs_ndims, &rhs_count)) return ST_TOO_LARGE;
        if (int st = resolve_linear(colon[0] ? nullptr : &views[0], bd, bnd, empty, rhs_count, grow,
                                    plan))
            return st;
    } else {
        for (int k = 0; k < t; ++k) {
            if (int st = resolve_dim(colon[k] ? nullptr : &views[k], k, dim_extent(bnd, bd, k),
                                     empty, rhs_ndims, rhs_dims, grow, plan))
                return st;
        }
    }
    // Sorting and merging reorder the index lists in place on the stack.
    if (flags & RESOLVE_SORT_MERGE) {
        for (int k = 0; k < t; ++k)
            if (plan->index[k]) plan->count[k] = sort_merge(plan->index[k], plan->count[k]);
    }
    // total is the product of the counts, refused on overflow; any zero count gives 0.
    int64_t total = 1;
    for (int k = 0; k < t; ++k)
        if (__builtin_mul_overflow(total, plan->count[k], &total)) return ST_TOO_LARGE;
    plan->total = total;
    if (grow) finish_growth(bnd, bd, plan);
    return 0;
}

int gather_array(EngineContext* ctx, const ArrayView& base, int t, uint32_t colon_mask) {
    // The plan is resolved without growth or right-hand side, and its total must fit in int32.
    if (t > kMaxSubscripts) return ST_BAD_DIMENSION;
    SubscriptPlan plan;
    if (int st =
            subscripts_resolve(ctx, base.ndims, base.dims, 0, nullptr, t, colon_mask, 0, &plan))
        return st;
    if (plan.total > INT32_MAX) return ST_TOO_LARGE;
    int32_t dims[kMaxDims];
    int nd = gather_shape(ctx, base, plan, dims);
    uint8_t* out;
    if (int st = push_array_like(ctx, base.kind, base.code, nd, dims, &out)) return st;
    // The imaginary half is gathered with the same axes into the bytes just after total real
    // elements.
    if (plan.total > 0) {
        GatherAxis axes[kMaxDims];
        int n = plan_axes(base, plan, axes);
        int size = elem_bytes(base.code);
        gather_walk(out, base.data, size, axes, n);
        if (elem_is_complex(base.code))
            gather_walk(out + plan.total * size, array_imag(base), size, axes, n);
    }
    // The result stays on top while the plan's pushed subscripts beneath it are removed.
    return stack_drop_below(ctx, 1, plan.pushed);
}

int push_array_like(EngineContext* ctx, int32_t kind, uint32_t code, int ndims, const int32_t* dims,
                    uint8_t** data) {
    *data = nullptr;
    // The push follows the element code: 8-byte floats as double, other floats as single, then
    // char, logical, and integers of the code's byte size and signedness. data points to the real
    // part.
    bool complex = elem_is_complex(code);
    if (elem_is_float(code) && elem_bytes(code) == 8) {
        double *re, *im;
        int st = push_ndarray(ctx, ndims, dims, &re, complex ? &im : nullptr);
        if (st == 0) *data = reinterpret_cast<uint8_t*>(re);
        return st;
    }
    if (elem_is_float(code)) {
        float *re, *im;
        int st = push_single_ndarray(ctx, ndims, dims, &re, complex ? &im : nullptr);
        if (st == 0) *data = reinterpret_cast<uint8_t*>(re);
        return st;
    }
    if (kind == BLOCK_CHAR_ARRAY) {
        uint16_t* p;
        int st = push_char_array(ctx, ndims, dims, &p);
        if (st == 0) *data = reinterpret_cast<uint8_t*>(p);
        return st;
    }
    if (kind == BLOCK_LOGICAL_ARRAY) return push_logical_array(ctx, ndims, dims, data);
    void* p;
    int st = push_int_array(ctx, ndims, dims, elem_bytes(code), code & ELEM_UNSIGNED, &p);
    if (st == 0) *data = static_cast<uint8_t*>(p);
    return st;
}

double array_elem_real(const ArrayView& v, int64_t i) {
    // Floats are read directly; integer codes go through int_elem_double.
    int size = elem_bytes(v.code);
    const uint8_t* p = v.data + i * size;
    if (elem_is_float(v.code)) return size == 8 ? load<double>(p) : double(load<float>(p));
    return int_elem_double(p, v.code);
}

// ---------------------------------------------------------------------------
// Elements of containers.

int64_t container_count(const uint64_t* payload, int64_t units) {
    // Hops record by record, each 2 units plus its size; sizes 1 and 0 in 5 units give 2 records.
    int64_t n = 0;
    for (int64_t at = 0; at < units; ++n)
        at += 2 + reinterpret_cast<const ValueRecord*>(payload + at)->size;
    return n;
}

int container_offset_table(EngineContext* ctx, int position, bool absolute) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    int32_t f;
    uint64_t* first;
    if (int st = arg_get_container(ctx, position, '?', &nd, dims, &count, &f, &first)) return st;
    void* data;
    // The table has the container's dims with at least two dimensions.
    if (int st = push_int_array(ctx, std::max(nd, 2), dims, 4, false, &data)) return st;
    auto* out = static_cast<int32_t*>(data);
    // Offsets are counted from the data base when absolute, else from the first record.
    const uint64_t* from = absolute ? ctx->data_base : first;
    // Each element spans f records when f is non-negative, else one.
    int64_t per = f >= 0 ? f : 1;
    uint64_t* r = first;
    for (int64_t i = 0; i < count; ++i) {
        out[i] = int32_t(r - from);
        for (int64_t j = 0; j < per; ++j)
            r = record_next(r);
    }
    return 0;
}

int container_gather(EngineContext* ctx, int source, int32_t records_per_element) {
    ArrayView table;
    if (!array_view(ctx, 0, &table) || table.kind != BLOCK_NUMERIC_ARRAY ||
        table.code != ELEM_INT32)
        return ST_ILLEGAL;
    const auto* offsets = reinterpret_cast<const int32_t*>(table.data);
    int32_t b = records_per_element;
    uint64_t* base = ctx->data_base;
    // Without a source, offsets count from the data base and must lie below the table's own
    // payload.
    int64_t limit = value_payload(ctx, 0) - base; // below the table
    if (source >= 0) {
        uint64_t* first;
        if (int st = arg_get_container(ctx, source, '?', nullptr, nullptr, nullptr, &b, &first))
            return st;
        // With a source, its records per element replace the argument, offsets count from its
        // first record, and the limit is the end of its payload.
        limit = value_payload(ctx, source) + value_desc(ctx, source)->size - first;
        base = first;
    }
    const int64_t q = table.count;
    // An empty table or zero records per element yields an empty list or struct, and the table is
    // dropped.
    if (q == 0 || b == 0) {
        if (int st = push_empty_container(ctx, b < 0 ? CONTAINER_LIST : CONTAINER_STRUCT))
            return st;
        return stack_drop_below(ctx, 1, 1);
    }
    const int64_t per = b < 0 ? 1 : b;
    // A dims header is written for cells and for more than one struct element; a single struct has
    // none. Structs take one extra dimension slot.
    const bool has_dims = b < 0 || q > 1;
    const int64_t head = has_dims ? container_dims_units(table.ndims + (b >= 0 ? 1 : 0)) : 0;
    int64_t units = head;
    // The first pass checks every element and sums its units; the second copies, recomputing
    // lengths already checked.
    for (int64_t i = 0; i < q; ++i) {
        int64_t len;
        if (!element_units(base, limit, offsets[i], per, &len)) return ST_ILLEGAL;
        units += len;
    }
    int32_t kind = b < 0 ? CONTAINER_CELL : q == 1 ? CONTAINER_STRUCT : CONTAINER_STRUCT_ARRAY;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, kind, &out)) return st;
    if (has_dims) container_write_dims(out, table.ndims, table.dims, b >= 0 ? b : -1);
    out += head;
    for (int64_t i = 0; i < q; ++i) {
        int64_t len = 0;
        element_units(base, limit, offsets[i], per, &len);
        std::memcpy(out, base + offsets[i], size_t(len) * 8);
        out += len;
    }
    // The table under the new container is dropped.
    return stack_drop_below(ctx, 1, 1);
}

int gather_records(EngineContext* ctx, const uint64_t* first, int64_t n, bool whole) {
    auto* run = const_cast<uint64_t*>(first);
    uint64_t* out;
    // With whole set, all n records are copied as one list and no table is read or dropped.
    if (whole) {
        uint64_t* end = run;
        for (int64_t i = 0; i < n; ++i)
            end = record_next(end);
        if (int st = push_raw_value(ctx, VALUE_CONTAINER, end - run, CONTAINER_LIST, &out))
            return st;
        std::memcpy(out, run, size_t(end - run) * 8);
        return 0;
    }
    ArrayView table;
    if (!array_view(ctx, 0, &table) || table.kind != BLOCK_NUMERIC_ARRAY ||
        table.code != ELEM_INT32)
        return ST_ILLEGAL;
    const auto* index = reinterpret_cast<const int32_t*>(table.data);
    // Each index is 1-based and must lie in 1..n; a repeated index copies that record again.
    for (int64_t i = 0; i < table.count; ++i)
        if (index[i] < 1 || index[i] > n) return ST_INDEX_OUT_OF_RANGE;
    // The place of every record of the run, found in one pass.
    DataScratch scratch(ctx);
    int32_t* at;
    // The offset of each record is found in one pass, so each table entry is a direct lookup
    // rather than a hop from the start.
    if (int st = scratch.take(n, &at)) return st;
    uint64_t* r = run;
    for (int64_t i = 0; i < n; ++i, r = record_next(r))
        at[i] = int32_t(r - run);
    int64_t units = 0;
    for (int64_t i = 0; i < table.count; ++i)
        units += 2 + as_record(run + at[index[i] - 1])->size;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_LIST, &out)) return st;
    for (int64_t i = 0; i < table.count; ++i) {
        uint64_t* from = run + at[index[i] - 1];
        int64_t len = 2 + as_record(from)->size;
        std::memcpy(out, from, size_t(len) * 8);
        out += len;
    }
    // The index table under the new list is dropped.
    return stack_drop_below(ctx, 1, 1);
}
