// Ranges and the small matrix functions isempty, magic, cross and dot.
//
// Every range is counted once from its bounds and filled with first + k *
// step (for integers in the class's width, wrapping), so its last element
// does not drift and colon, the literal range and the loops agree. Bodies
// push their result before they drop their arguments: a body that fails
// for lack of room leaves the arguments for the retry after growth.
#include "engine/corefun/ranges.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/corefun.h"
#include "engine/kernels/magic.h"

namespace {

constexpr int64_t kMaxRealRange = INT32_MAX;
constexpr int64_t kMaxComplexRange = (int64_t(1) << 30) - 1;
constexpr double kMaxMagicOrder = 16383;

// The bounds of colon as numbers: {first, step, last}, step 1 when absent.
struct Bounds {
    double re[3] = {0, 1, 0};
    double im[3] = {0, 0, 0};
    uint64_t bits[3] = {0, 1, 0};
};

int bound_position(int nargin, int which) {
    // first deepest, then the step (of three), last on top
    return which == 0 ? nargin - 1 : which == 2 ? 0 : 1;
}

// Reads the 1-element bounds of one class after their conversion.
int read_class_bounds(EngineContext* ctx, int nargin, Bounds* b) {
    for (int which = 0; which < 3; ++which) {
        if (which == 1 && nargin == 2) continue;
        ArrayView v;
        if (!array_view(ctx, bound_position(nargin, which), &v)) return ST_WRONG_TYPE;
        if (v.count != 1) return ST_NON_SCALAR;
        if (elem_is_int(v.code)) {
            b->bits[which] = int_elem_bits(v.data, v.code);
            continue;
        }
        if (elem_bytes(v.code) != 4) return ST_WRONG_TYPE;
        float re, im = 0;
        std::memcpy(&re, v.data, 4);
        if (elem_is_complex(v.code)) std::memcpy(&im, array_imag(v), 4);
        b->re[which] = re;
        b->im[which] = im;
    }
    return 0;
}

// Doubles must be plain scalars; the getter's status otherwise.
int read_double_bounds(EngineContext* ctx, int nargin, Bounds* b) {
    for (int which = 0; which < 3; ++which) {
        if (which == 1 && nargin == 2) continue;
        if (int st = arg_get_complex_scalar(ctx, bound_position(nargin, which), &b->re[which],
                                            &b->im[which]))
            return st;
    }
    return 0;
}

int push_float_range(EngineContext* ctx, bool single, const Bounds& b) {
    const bool complex = b.im[0] != 0 || b.im[1] != 0 || b.im[2] != 0;
    if (!complex) return core_range(ctx, single, b.re[0], b.re[2], b.re[1]);
    const double first[2] = {b.re[0], b.im[0]}, step[2] = {b.re[1], b.im[1]};
    const double last[2] = {b.re[2], b.im[2]};
    return core_range_complex(ctx, single, first, last, step);
}

int push_int_range(EngineContext* ctx, const ArrayView& cls, const Bounds& b, bool down) {
    const bool is_unsigned = cls.code & ELEM_UNSIGNED;
    const uint64_t count =
        int_range_count(cls.code, b.bits[0], b.bits[1], b.bits[2], down && is_unsigned);
    if (count > uint64_t(INT32_MAX)) return ST_TOO_LARGE;
    const int32_t dims[2] = {count ? 1 : 0, int32_t(count)};
    uint8_t* out;
    if (int st = push_array_like(ctx, cls.kind, cls.code, 2, dims, &out)) return st;
    const int size = elem_bytes(cls.code);
    for (uint64_t k = 0; k < count; ++k)
        int_elem_store(out + k * size, int_range_element(b.bits[0], b.bits[1], k), size);
    return 0;
}

// Real double arrays (cross) or double arrays (dot) among the arguments.
bool double_array(EngineContext* ctx, int position, bool complex_ok, ArrayView* v) {
    if (!array_view(ctx, position, v)) return false;
    return v->code == ELEM_DOUBLE || (complex_ok && v->code == ELEM_DOUBLE_COMPLEX);
}

bool same_shape(const ArrayView& a, const ArrayView& b) {
    if (a.ndims != b.ndims) return false;
    for (int k = 0; k < a.ndims; ++k)
        if (a.dims[k] != b.dims[k]) return false;
    return true;
}

// Every extent 1 or n.
bool is_vector_of(const ArrayView& v, int64_t n) {
    for (int k = 0; k < v.ndims; ++k)
        if (v.dims[k] != 1 && v.dims[k] != n) return false;
    return v.count == n;
}

// The optional dimension argument on top (0-based into dim); 34 below 1.
int read_dim_argument(EngineContext* ctx, int nargin, int* dim) {
    *dim = -1;
    if (nargin < 3) return 0;
    int32_t d;
    if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
    if (d < 1) return ST_BAD_DIMENSION;
    *dim = d - 1;
    return 0;
}

// The operands of cross and dot: two double arrays (real ones unless
// complex_ok; 47 otherwise) and the optional dimension on top.
int read_operands(EngineContext* ctx, int nargin, bool complex_ok, ArrayView* a, ArrayView* b,
                  int* dim) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    if (int st = read_dim_argument(ctx, nargin, dim)) return st;
    if (!double_array(ctx, nargin - 1, complex_ok, a) ||
        !double_array(ctx, nargin - 2, complex_ok, b))
        return ST_WRONG_ARG_TYPE;
    return 0;
}

// The dimension dot reduces without a dimension argument, for operands of
// equal shape: down the rows when the last dimension with an extent above 1
// is the second, along the columns when it is the first, else along it.
int dot_default_dim(const ArrayView& a) {
    int last = -1;
    for (int k = 0; k < a.ndims; ++k)
        if (a.dims[k] != 1) last = k;
    if (last < 0 || last == 1) return 0;
    return last == 0 ? 1 : last;
}

} // namespace

// ---------------------------------------------------------------------------
// Ranges.

int core_range(EngineContext* ctx, bool single, double first, double last, double step) {
    const int64_t n = range_count(first, step, last);
    if (n > kMaxRealRange) return ST_TOO_LARGE;
    if (n == 0) return push_empty(ctx);
    if (single) {
        const int32_t dims[2] = {1, int32_t(n)};
        float* re;
        if (int st = push_single_ndarray(ctx, 2, dims, &re, nullptr)) return st;
        for (int64_t k = 0; k < n; ++k)
            re[k] = range_single(range_element(first, step, k));
        return 0;
    }
    double* re;
    if (int st = push_matrix(ctx, 1, int32_t(n), &re, nullptr)) return st;
    for (int64_t k = 0; k < n; ++k)
        re[k] = range_element(first, step, k);
    return 0;
}

int core_range_complex(EngineContext* ctx, bool single, const double first[2], const double last[2],
                       const double step[2]) {
    const int64_t n = range_count_complex(first, step, last);
    if (n > kMaxComplexRange) return ST_TOO_LARGE;
    if (n == 0) return push_empty(ctx);
    bool imaginary = false;
    const int32_t dims[2] = {1, int32_t(n)};
    if (single) {
        float *re, *im;
        if (int st = push_single_ndarray(ctx, 2, dims, &re, &im)) return st;
        for (int64_t k = 0; k < n; ++k) {
            re[k] = range_single(range_element(first[0], step[0], k));
            im[k] = range_single(range_element(first[1], step[1], k));
            imaginary = imaginary || im[k] != 0;
        }
    } else {
        double *re, *im;
        if (int st = push_matrix(ctx, 1, int32_t(n), &re, &im)) return st;
        for (int64_t k = 0; k < n; ++k) {
            re[k] = range_element(first[0], step[0], k);
            im[k] = range_element(first[1], step[1], k);
            imaginary = imaginary || im[k] != 0;
        }
    }
    return imaginary ? 0 : top_make_real(ctx);
}

int core_colon(EngineContext* ctx, int nargin) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    const bool down = nargin == 3 && colon_step_counts_down(ctx, 1);
    if (int st = args_common_class(ctx, nargin)) return as_overload(st);
    ArrayView cls;
    if (!array_view(ctx, 0, &cls)) return ST_WRONG_TYPE;
    Bounds b;
    int st;
    if (elem_is_float(cls.code) && elem_bytes(cls.code) == 8) {
        st = read_double_bounds(ctx, nargin, &b);
        if (st == 0) st = push_float_range(ctx, false, b);
    } else {
        st = read_class_bounds(ctx, nargin, &b);
        if (st == 0)
            st = elem_is_float(cls.code) ? push_float_range(ctx, true, b)
                                         : push_int_range(ctx, cls, b, down);
    }
    if (st) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// isempty and magic.

int core_isempty(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    ArrayView v;
    bool empty;
    if (array_view(ctx, 0, &v)) {
        empty = v.count == 0;
    } else if (desc_class(d) != VALUE_CONTAINER || d->kind < CONTAINER_LIST ||
               d->kind > CONTAINER_STRUCT_ARRAY) {
        return ST_WRONG_ARG_TYPE;
    } else if (d->kind == CONTAINER_LIST || d->kind == CONTAINER_STRUCT) {
        empty = d->size == 0; // a struct without fields is empty
    } else {
        // Cells and struct arrays keep a dimension record even when empty.
        int64_t count;
        if (int st = arg_get_container(ctx, 0, '?', nullptr, nullptr, &count, nullptr, nullptr))
            return st;
        empty = count == 0;
    }
    if (int st = push_bool(ctx, empty)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int core_magic(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const bool complex = d->flags & VALUE_COMPLEX;
    if (!desc_is_plain(d) || d->kind != 1 || d->size != (complex ? 2 : 1)) return ST_WRONG_ARG_TYPE;
    double n;
    std::memcpy(&n, value_payload(ctx, 0), 8); // the real part
    if (n > kMaxMagicOrder) return ST_TOO_LARGE;
    int64_t m = 0;
    if (n > 0) double_to_i64(n, &m);
    double* a;
    if (m == 0) {
        if (int st = push_empty(ctx)) return st;
    } else {
        if (int st = push_matrix(ctx, int32_t(m), int32_t(m), &a, nullptr)) return st;
        kern::magic_square(m, a);
    }
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// cross and dot.

int core_cross(EngineContext* ctx, int nargin) {
    ArrayView a, b;
    int dim;
    if (int st = read_operands(ctx, nargin, false, &a, &b, &dim)) return st;
    if (dim >= 0) {
        if (!same_shape(a, b)) return ST_INCOMPATIBLE_SIZE;
    } else if (a.count != 3 || b.count != 3) {
        // Arrays of vectors: the first dimension of extent 3 holds them.
        if (!same_shape(a, b)) return ST_INCOMPATIBLE_SIZE;
        for (int k = a.ndims - 1; k >= 0; --k)
            if (a.dims[k] == 3) dim = k;
        if (dim < 0) return ST_BAD_SIZE;
    }
    DimWalk w;
    reduce_dim_setup(&dim, &w, a.ndims, a.dims);
    if (w.length != 3) return ST_BAD_SIZE;
    // Two 3-element vectors are contiguous whatever their shapes, so b is
    // read at a's offsets.
    auto* x = reinterpret_cast<double*>(a.data);
    const auto* y = reinterpret_cast<const double*>(b.data);
    const int64_t s = w.stride;
    for (int64_t o = 0; o < w.outer; ++o) {
        for (int64_t i = 0; i < s; ++i) {
            const int64_t p = o * 3 * s + i;
            const double a1 = x[p], a2 = x[p + s], a3 = x[p + 2 * s];
            const double b1 = y[p], b2 = y[p + s], b3 = y[p + 2 * s];
            x[p] = a2 * b3 - a3 * b2;
            x[p + s] = a3 * b1 - a1 * b3;
            x[p + 2 * s] = a1 * b2 - a2 * b1;
        }
    }
    return stack_drop_below(ctx, 0, nargin - 1);
}

int core_dot(EngineContext* ctx, int nargin) {
    ArrayView a, b;
    int dim;
    if (int st = read_operands(ctx, nargin, true, &a, &b, &dim)) return st;
    if (dim < 0 && is_vector_of(a, a.count) && is_vector_of(b, a.count)) {
        // A row and a column may be mixed: both are contiguous.
    } else if (!same_shape(a, b)) {
        return ST_INCOMPATIBLE_SIZE;
    } else if (dim < 0) {
        dim = dot_default_dim(a);
    }
    if (a.ndims > kMaxDims) return ST_OUT_OF_RANGE;
    DimWalk w;
    reduce_dim_setup(&dim, &w, a.ndims, a.dims);
    int32_t dims[kMaxDims];
    std::memcpy(dims, a.dims, sizeof dims);
    if (dim < a.ndims) dims[dim] = 1;
    const bool complex = elem_is_complex(a.code) || elem_is_complex(b.code);
    double *re, *im = nullptr;
    if (int st = push_ndarray(ctx, a.ndims, dims, &re, complex ? &im : nullptr)) return st;
    array_view(ctx, nargin, &a);
    array_view(ctx, nargin - 1, &b);
    const auto* ar = reinterpret_cast<const double*>(a.data);
    const auto* br = reinterpret_cast<const double*>(b.data);
    const auto* ai =
        elem_is_complex(a.code) ? reinterpret_cast<const double*>(array_imag(a)) : nullptr;
    const auto* bi =
        elem_is_complex(b.code) ? reinterpret_cast<const double*>(array_imag(b)) : nullptr;
    for (int64_t o = 0; o < w.outer; ++o) {
        for (int64_t i = 0; i < w.stride; ++i) {
            double sr = 0, si = 0;
            for (int64_t k = 0, p = o * w.length * w.stride + i; k < w.length; ++k, p += w.stride) {
                const double xr = ar[p], xi = ai ? ai[p] : 0, yr = br[p], yi = bi ? bi[p] : 0;
                sr += xr * yr + xi * yi;
                si += xr * yi - xi * yr;
            }
            re[o * w.stride + i] = sr;
            if (im) im[o * w.stride + i] = si;
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}
