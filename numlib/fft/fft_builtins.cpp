// fft, ifft along one dimension; fft2, ifft2, fftn, ifftn along several.
#include <cmath>

#include "numlib/fft/fft.h"

namespace {

using fftarea::Shape;

// True only when the read succeeds and a side is 0; an empty n, as in fft(x, [], 2), keeps the
// length of x.
bool is_empty_double(EngineContext* ctx, int position) {
    int32_t rows, cols;
    return arg_get_matrix(ctx, position, &rows, &cols, nullptr, nullptr) == 0 &&
           (rows == 0 || cols == 0);
}

// The shape of the double array at a position, with at least `ndims`
// dimensions (sizes 1 added).
int shape_at(EngineContext* ctx, int position, int ndims, Shape* s) {
    int64_t count;
    double *re, *im;
    if (int st = as_overload(arg_get_ndarray(ctx, position, &s->ndims, s->dims, &count, &re, &im)))
        return st;
    // Sizes of 1 are appended up to ndims; a shape that already has that many dimensions stays as
    // read.
    while (s->ndims < ndims)
        s->dims[s->ndims++] = 1;
    return 0;
}

// A transform whose result has no elements: the empty matrix for a length
// of 0 or less, else x as it is.
int empty_result(EngineContext* ctx, int nargin, bool cut) {
    // With cut, the empty matrix replaces all nargin arguments; otherwise the nargin - 1 arguments
    // above x are popped.
    if (cut) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    for (int k = 1; k < nargin; ++k)
        pop_top(ctx);
    return 0;
}

// One size from a double: 102 when not an integer, 110 beyond the sizes an
// array can have; a size below 0 counts as 0.
int size_from(double v, int32_t* out) {
    // NaN fails this comparison too; 2.5 gives ST_NON_INTEGER, and -3 gives 0.
    if (!(v == std::floor(v))) return ST_NON_INTEGER;
    if (v > double(INT32_MAX)) return ST_TOO_LARGE;
    *out = v < 0 ? 0 : int32_t(v);
    return 0;
}

bool any_zero(const Shape& s) {
    for (int k = 0; k < s.ndims; ++k)
        if (s.dims[k] == 0) return true;
    return false;
}

int fft_along(EngineContext* ctx, int nargin, uintptr_t selector, bool fftw) {
    // x is the deepest argument: n sits at nargin - 2, and dim at 0 when it is given.
    const int xp = nargin - 1;
    Shape s;
    if (int st = shape_at(ctx, xp, 2, &s)) return st;
    int dim = -1;
    if (nargin == 3) {
        int32_t d;
        if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
        if (d < 1) return ST_BAD_DIMENSION;
        dim = d - 1;
    }
    int32_t n = -1;
    if (nargin >= 2 && !is_empty_double(ctx, nargin - 2)) {
        if (int st = arg_get_int_scalar(ctx, nargin - 2, false, &n)) return st;
        if (n < 0) n = 0;
    }
    // A first dimension of 0 returns x before dim or n is looked at, even when n is 0.
    if (s.dims[0] == 0) return empty_result(ctx, nargin, false);
    if (dim < 0) {
        // Default dim: the first size that is not 1, so 0 for a 3x4 matrix, 1 for a 1x5 row and 0
        // for a scalar.
        dim = 0;
        while (dim < s.ndims && s.dims[dim] == 1)
            ++dim;
        if (dim == s.ndims) dim = 0;
    }
    if (n == 0) return empty_result(ctx, nargin, true);
    Shape target = s;
    // A length of 1 on such a dimension already matches its size, so only n > 1 extends the shape.
    if (n > 0 && dim >= s.ndims && n > 1) {
        // A dimension beyond the array's has size 1; padding it extends the
        // dimensions, up to the most an array can have.
        if (dim >= kMaxDims) return ST_TOO_LARGE;
        while (target.ndims <= dim)
            target.dims[target.ndims++] = 1;
    }
    if (n > 0 && dim < target.ndims) target.dims[dim] = n;
    if (any_zero(target)) return empty_result(ctx, nargin, false);
    bool along[kMaxDims] = {};
    // A dim at or past kMaxDims can only have size 1 here, so no dimension is flagged.
    if (dim < kMaxDims) along[dim] = true;
    return fftarea::transform(ctx, nargin, xp, target, along, selector == 'i', fftw);
}

int fft_dims(EngineContext* ctx, int nargin, uintptr_t selector, bool fftw) {
    if (int st = args_check(ctx, nargin, "A[Rr")) return st;
    // fft2 and ifft2 ('2', 'I') transform only the first two dimensions; 'i' and 'I' select the
    // inverses.
    const bool two = selector == '2' || selector == 'I';
    const bool inverse = selector == 'i' || selector == 'I';
    const int xp = nargin - 1;
    Shape s;
    if (int st = shape_at(ctx, xp, 2, &s)) return st;
    Shape target = s;
    bool cut = false;
    if (nargin >= 2) {
        int32_t rows, cols;
        double* v;
        arg_get_matrix(ctx, xp - 1, &rows, &cols, &v, nullptr);
        int64_t m = int64_t(rows) * cols;
        double pair[2];
        // With three arguments the two scalar sizes form the pair, so fft2(x, 4, 8) gives sizes 4
        // and 8.
        if (nargin == 3) {
            if (m != 1) return ST_WRONG_ARG_TYPE;
            pair[0] = v[0];
            arg_get_real_scalar(ctx, 0, &pair[1]);
            v = pair;
            m = 2;
        } else if (two && m == 1) {
            pair[0] = pair[1] = v[0];
            v = pair;
            m = 2;
        }
        // fft2 takes at most two sizes; fftn needs one per dimension of x, and extra sizes add
        // trailing dimensions.
        if (two ? m > 2 : m < s.ndims) return ST_BAD_SIZE;
        if (m > kMaxDims) return ST_TOO_LARGE;
        Shape sizes;
        for (int64_t k = 0; k < m; ++k)
            if (int st = size_from(v[k], &sizes.dims[k])) return st;
        while (target.ndims < m)
            target.dims[target.ndims++] = 1;
        for (int64_t k = 0; k < m; ++k) {
            target.dims[k] = sizes.dims[k];
            // Any size of 0 makes the result the empty matrix rather than x.
            cut = cut || sizes.dims[k] == 0;
        }
    }
    if (cut) return empty_result(ctx, nargin, true);
    if (any_zero(target)) return empty_result(ctx, nargin, false);
    bool along[kMaxDims] = {};
    for (int k = 0; k < target.ndims; ++k)
        along[k] = !two || k < 2;
    return fftarea::transform(ctx, nargin, xp, target, along, inverse, fftw);
}

} // namespace

int builtin_fft(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    return fft_along(ctx, nargin, selector, false);
}

int builtin_fftn(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    return fft_dims(ctx, nargin, selector, false);
}

int fftw_fft(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    return fft_along(ctx, nargin, selector, true);
}

int fftw_fftn(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    return fft_dims(ctx, nargin, selector, true);
}
