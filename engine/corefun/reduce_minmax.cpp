// min and max (along a dimension with the index of the extreme, or element
// by element of two arrays), find and nnz, on arrays of every numeric,
// char and logical class.
//
// NaN never wins against a number; complex values compare by squared
// modulus. A test x != x stands for "x is NaN" in loops shared by floating
// and integer types.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "engine/corefun/elements.h"
#include "engine/corefun/reduce.h"

namespace {

// Pushes an array of element code `code` (a char or logical array for those
// kinds, else numeric) and returns its real and imaginary parts.
int push_class_array(EngineContext* ctx, uint32_t code, int32_t kind, int ndims,
                     const int32_t* dims, bool complex, uint8_t** re, uint8_t** im) {
    *im = nullptr;
    if (elem_is_float(code)) {
        if (elem_bytes(code) == 8) {
            double *r, *i = nullptr;
            int st = push_ndarray(ctx, ndims, dims, &r, complex ? &i : nullptr);
            *re = reinterpret_cast<uint8_t*>(r);
            *im = reinterpret_cast<uint8_t*>(i);
            return st;
        }
        float *r, *i = nullptr;
        int st = push_single_ndarray(ctx, ndims, dims, &r, complex ? &i : nullptr);
        *re = reinterpret_cast<uint8_t*>(r);
        *im = reinterpret_cast<uint8_t*>(i);
        return st;
    }
    if (kind == BLOCK_CHAR_ARRAY) {
        uint16_t* p;
        int st = push_char_array(ctx, ndims, dims, &p);
        *re = reinterpret_cast<uint8_t*>(p);
        return st;
    }
    if (kind == BLOCK_LOGICAL_ARRAY) return push_logical_array(ctx, ndims, dims, re);
    void* p;
    int st = push_int_array(ctx, ndims, dims, elem_bytes(code), code & ELEM_UNSIGNED, &p);
    *re = static_cast<uint8_t*>(p);
    return st;
}

// Calls f with a value of the C++ type of a view's elements.
template <class F> void with_elem_type(uint32_t code, F f) {
    if (elem_is_float(code)) {
        if (elem_bytes(code) == 8)
            f(double{});
        else
            f(float{});
        return;
    }
    with_int_type(elem_bytes(code), code & ELEM_UNSIGNED, f);
}

// ---------------------------------------------------------------------------
// Along a dimension.

// Real and integer lines: a later element wins when it is a number and the
// best is NaN or it is strictly better.
template <class T>
void extremes_real(const T* x, T* out, double* index, const DimWalk& w, bool max) {
    for_each_line(w, [&](int64_t start, int64_t at) {
        T best = x[start];
        int64_t bi = 0;
        for (int64_t m = 1; m < w.length; ++m) {
            T e = x[start + m * w.stride];
            if (e == e && (best != best || (max ? e > best : e < best))) {
                best = e;
                bi = m;
            }
        }
        out[at] = best;
        if (index) index[at] = double(bi + 1);
    });
}

template <class T>
void extremes_complex(const T* re, const T* im, T* out_re, T* out_im, double* index,
                      const DimWalk& w, bool max) {
    auto squared = [](T r, T i) { return double(r) * r + double(i) * i; };
    for_each_line(w, [&](int64_t start, int64_t at) {
        int64_t b = start, bi = 0;
        for (int64_t m = 1; m < w.length; ++m) {
            int64_t e = start + m * w.stride;
            if (re[e] != re[e] || im[e] != im[e]) continue;
            bool best_nan = re[b] != re[b] || im[b] != im[b];
            double e2 = squared(re[e], im[e]), b2 = squared(re[b], im[b]);
            if (best_nan || (max ? e2 > b2 : e2 < b2)) {
                b = e;
                bi = m;
            }
        }
        out_re[at] = re[b];
        out_im[at] = im[b];
        if (index) index[at] = double(bi + 1);
    });
}

int extremes_along(EngineContext* ctx, int nargin, int nargout, bool max) {
    ArrayView v;
    if (!array_view(ctx, nargin - 1, &v)) return ST_WRONG_ARG_TYPE;
    int dim = -1;
    if (nargin == 3) {
        int64_t count;
        if (int st = arg_get_dims(ctx, 1, nullptr, nullptr, &count)) return as_overload(st);
        if (count != 0) return ST_BAD_SIZE;
        if (int st = reduce_arg_dim(ctx, 0, &dim)) return st;
    }
    DimWalk w;
    int32_t out_dims[kMaxDims];
    reduce_shape(&dim, &w, v.ndims, v.dims, out_dims);
    // A line without elements has no extreme: the result is empty along the
    // dimension, and nothing is read.
    if (w.length == 0) out_dims[dim] = 0;
    bool two = nargout >= 2;
    double* index = nullptr;
    if (two) {
        if (int st = push_ndarray(ctx, v.ndims, out_dims, &index, nullptr)) return st;
    }
    bool complex = elem_is_complex(v.code);
    uint8_t *re, *im;
    // Characters give uint16 and logicals uint8 values.
    if (int st = push_class_array(ctx, v.code, BLOCK_NUMERIC_ARRAY, v.ndims, out_dims, complex, &re,
                                  &im)) {
        return st;
    }
    if (w.length > 0) {
        with_elem_type(v.code, [&](auto t) {
            using T = decltype(t);
            auto* out = reinterpret_cast<T*>(re);
            const auto* x = reinterpret_cast<const T*>(v.data);
            if constexpr (std::is_floating_point_v<T>) {
                if (complex) {
                    extremes_complex<T>(x, reinterpret_cast<const T*>(array_imag(v)), out,
                                        reinterpret_cast<T*>(im), index, w, max);
                    return;
                }
            }
            extremes_real<T>(x, out, index, w, max);
        });
    }
    return stack_drop_below(ctx, two ? 2 : 1, nargin);
}

// ---------------------------------------------------------------------------
// Element by element: x from the first argument, y from the second; ties
// keep x.

template <class T>
void pair_real(const T* a, int64_t sa, const T* b, int64_t sb, T* out, int64_t n, bool max) {
    for (int64_t k = 0; k < n; ++k) {
        T x = a[k * sa], y = b[k * sb];
        bool take_y = y == y && (x != x || (max ? y > x : y < x));
        out[k] = take_y ? y : x;
    }
}

// One complex side: parts, the step and whether the operand is complex.
template <class T> struct PairSide {
    const T* re;
    const T* im;
    int64_t step;
    T re_at(int64_t k) const { return re[k * step]; }
    T im_at(int64_t k) const { return im ? im[k * step] : T(0); }
};

// A complex operand against a real one wins a tie of moduli for neither:
// the real operand is taken, whichever argument it is.
template <class T>
void pair_complex(PairSide<T> a, PairSide<T> b, T* re, T* im, int64_t n, bool max) {
    bool real_y_wins_tie = a.im != nullptr && b.im == nullptr;
    for (int64_t k = 0; k < n; ++k) {
        T xr = a.re_at(k), xi = a.im_at(k), yr = b.re_at(k), yi = b.im_at(k);
        bool take_y;
        if (yr != yr || yi != yi) {
            take_y = false;
        } else if (xr != xr || xi != xi) {
            take_y = true;
        } else {
            double x2 = double(xr) * xr + double(xi) * xi;
            double y2 = double(yr) * yr + double(yi) * yi;
            take_y = (max ? y2 > x2 : y2 < x2) || (y2 == x2 && real_y_wins_tie);
        }
        re[k] = take_y ? yr : xr;
        im[k] = take_y ? yi : xi;
    }
}

template <class T>
int pair_float(EngineContext* ctx, const BinaryOperands& o, T* const* re, T* const* im, bool max) {
    bool complex = im[0] || im[1];
    uint8_t *out_re, *out_im;
    uint32_t code = sizeof(T) == 8 ? ELEM_DOUBLE : ELEM_SINGLE;
    if (int st = push_class_array(ctx, code, BLOCK_NUMERIC_ARRAY, o.ndims, o.dims, complex, &out_re,
                                  &out_im)) {
        return st;
    }
    auto* r = reinterpret_cast<T*>(out_re);
    if (complex) {
        pair_complex<T>({re[1], im[1], o.non_scalar[1]}, {re[0], im[0], o.non_scalar[0]}, r,
                        reinterpret_cast<T*>(out_im), o.count, max);
    } else {
        pair_real<T>(re[1], o.non_scalar[1], re[0], o.non_scalar[0], r, o.count, max);
    }
    return stack_drop_below(ctx, 1, 2);
}

int extremes_pair(EngineContext* ctx, int nargout, bool max) {
    if (nargout >= 2) return ST_TOO_MANY_OUTPUTS;
    if (int st = args_common_class(ctx, 2)) return as_overload(st);
    BinaryOperands o;
    if (int st = read_binary_operands(ctx, &o, true)) return as_overload(st);
    if (o.re[0]) return pair_float<double>(ctx, o, o.re, o.im, max);
    if (o.sre[0]) return pair_float<float>(ctx, o, o.sre, o.sim, max);
    void* out;
    if (int st = push_int_array(ctx, o.ndims, o.dims, o.size[0], o.is_unsigned[0], &out)) return st;
    with_int_type(o.size[0], o.is_unsigned[0], [&](auto t) {
        using T = decltype(t);
        pair_real<T>(static_cast<const T*>(o.idata[1]), o.non_scalar[1],
                     static_cast<const T*>(o.idata[0]), o.non_scalar[0], static_cast<T*>(out),
                     o.count, max);
    });
    return stack_drop_below(ctx, 1, 2);
}

// ---------------------------------------------------------------------------
// find.

struct FindArgs {
    bool last = false;
    int64_t limit = -1; // none
};

int find_args(EngineContext* ctx, int nargin, FindArgs* f) {
    if (nargin == 3) {
        uint16_t* units;
        int32_t len;
        if (int st = arg_get_string16(ctx, 0, &units, &len)) return as_overload(st);
        if (len > 0 && units[0] != 'f' && units[0] != 'l') return ST_UNKNOWN_OPTION;
        f->last = len > 0 && units[0] == 'l';
    }
    if (nargin >= 2) {
        int32_t n;
        if (int st = arg_get_int_scalar(ctx, nargin - 2, false, &n)) return as_overload(st);
        if (n >= 0) f->limit = n;
    }
    return 0;
}

// Pushes a vector of n elements, a row or a column as find orients it.
int push_found(EngineContext* ctx, const ArrayView& v, bool row, int64_t n, bool values,
               uint8_t** re, uint8_t** im) {
    int32_t dims[2] = {row ? 1 : int32_t(n), row ? int32_t(n) : 1};
    if (n == 0) dims[0] = dims[1] = 0;
    if (values) {
        return push_class_array(ctx, v.code, v.kind, 2, dims, elem_is_complex(v.code), re, im);
    }
    double* p;
    int st = push_ndarray(ctx, 2, dims, &p, nullptr);
    *re = reinterpret_cast<uint8_t*>(p);
    *im = nullptr;
    return st;
}

} // namespace

int core_min_max(EngineContext* ctx, int nargin, int nargout, int selector) {
    if (nargin < 1 || nargin > 3 || (selector != 0 && selector != 1)) return ST_BAD_ARGUMENT;
    bool max = selector == 1;
    if (nargin == 2) return extremes_pair(ctx, nargout, max);
    return extremes_along(ctx, nargin, nargout, max);
}

int core_find(EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 1 || nargin > 3) return ST_BAD_ARGUMENT;
    int outputs = nargout < 1 ? 1 : nargout > 3 ? 3 : nargout;
    FindArgs f;
    if (int st = find_args(ctx, nargin, &f)) return st;
    ArrayView v;
    if (!array_view(ctx, nargin - 1, &v)) return ST_WRONG_ARG_TYPE;
    if (v.ndims > 2 && outputs >= 2) return ST_BAD_SIZE;

    // The storage positions from `from` on hold the `found` elements listed.
    int64_t found = 0, from = 0;
    with_truth(v, [&](auto truth) {
        int64_t limit = f.limit < 0 ? v.count : f.limit;
        if (f.last) {
            from = v.count;
            while (from > 0 && found < limit)
                if (truth(--from)) ++found;
        } else {
            for (int64_t w = 0; w < v.count && found < limit; ++w)
                found += truth(w) ? 1 : 0;
        }
    });
    bool row = v.ndims == 2 && v.dims[0] == 1;
    int64_t cols = v.ndims >= 2 ? v.dims[1] : 1;

    // The last output is pushed first.
    uint8_t* data[3][2];
    for (int k = outputs - 1; k >= 0; --k) {
        if (int st = push_found(ctx, v, row, found, k == 2, &data[k][0], &data[k][1])) return st;
    }
    int size = elem_bytes(v.code);
    with_truth(v, [&](auto truth) {
        int64_t i = 0;
        for (int64_t w = from; i < found; ++w) {
            if (!truth(w)) continue;
            if (outputs == 1) {
                reinterpret_cast<double*>(data[0][0])[i] = double(w + 1);
            } else {
                reinterpret_cast<double*>(data[0][0])[i] = double(w / cols + 1);
                reinterpret_cast<double*>(data[1][0])[i] = double(w % cols + 1);
            }
            if (outputs == 3) {
                std::memcpy(data[2][0] + i * size, v.data + w * size, size_t(size));
                if (data[2][1])
                    std::memcpy(data[2][1] + i * size, array_imag(v) + w * size, size_t(size));
            }
            ++i;
        }
    });
    return stack_drop_below(ctx, outputs, nargin);
}

int core_nnz(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    int64_t n = 0;
    with_truth(v, [&](auto truth) {
        for (int64_t k = 0; k < v.count; ++k)
            n += truth(k) ? 1 : 0;
    });
    if (int st = push_real(ctx, double(n))) return st;
    return stack_drop_below(ctx, 1, 1);
}
