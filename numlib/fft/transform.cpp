// The shared transform: a resized copy of x, then one strided pass per
// dimension (FFTW's or the mixed-radix kernel's), alternating between two
// buffers.
#include <algorithm>

#include "engine/kernels/fft.h"
#include "numlib/fft/fft.h"
#include "numlib/linalg/linalg_util.h"

namespace fftarea {

namespace {

// Units an array header may take beyond its elements.
constexpr int64_t kHeaderUnits = 10;

// Storage order, fastest first: dimension 1, then 0, then 2, 3, ...
int storage_dim(int t) {
    // Maps a storage rank to a dimension by swapping ranks 0 and 1: t = 0 gives dimension 1, t = 1
    // gives 0, and t = 2 gives 2.
    return t < 2 ? 1 - t : t;
}

// Elements between neighbours along dimension k.
int64_t stride_of(const Shape& s, int k) {
    // The stride is the product of the extents of every dimension stored faster than k. For dims
    // {3, 4, 5}: k = 1 gives 1, k = 0 gives 4, and k = 2 gives 4 * 3 = 12.
    int64_t stride = 1;
    for (int t = 0; storage_dim(t) != k; ++t)
        stride *= s.dims[storage_dim(t)];
    return stride;
}

// An extent of zero makes the count zero.
int64_t count_of(const Shape& s) {
    int64_t n = 1;
    for (int k = 0; k < s.ndims; ++k)
        n *= s.dims[k];
    return n;
}

bool same_shape(const Shape& from, const Shape& to) {
    // Dimensions missing from the shorter shape count as 1, so {3, 4} matches {3, 4, 1}.
    for (int k = 0; k < std::max(from.ndims, to.ndims); ++k)
        if ((k < from.ndims ? from.dims[k] : 1) != (k < to.ndims ? to.dims[k] : 1)) return false;
    return true;
}

// dst (shape to) := src (shape from), cut or padded with zeros.
void copy_resized(const double* src, const Shape& from, double* dst, const Shape& to) {
    if (same_shape(from, to)) {
        std::copy_n(src, count_of(to), dst);
        return;
    }
    const int nd = to.ndims;
    int64_t src_stride[kMaxDims];
    int32_t idx[kMaxDims] = {};
    for (int k = 0; k < nd; ++k)
        src_stride[k] = k < from.ndims && from.dims[k] > 0 ? stride_of(from, k) : 0;
    const int64_t n = count_of(to);
    for (int64_t e = 0; e < n; ++e) {
        bool inside = true;
        int64_t at = 0;
        for (int k = 0; k < nd; ++k) {
            const int32_t size = k < from.ndims ? from.dims[k] : 1;
            // An element is copied only if every index lies within the source extents. Copying {2,
            // 2} into {3, 3}, index (2, 0) falls outside and becomes 0.
            inside = inside && idx[k] < size;
            at += idx[k] * src_stride[k];
        }
        dst[e] = inside ? src[at] : 0.0;
        // This advances idx like an odometer in storage order, dimension 1 first. It therefore
        // stays in step with e, which walks dst linearly.
        for (int t = 0; t < nd; ++t) {
            const int k = storage_dim(t);
            if (++idx[k] < to.dims[k]) break;
            idx[k] = 0;
        }
    }
}

// Adapts the kernel's integer callback argument back to the context so the kernel can poll for a
// break itself.
int poll(uintptr_t arg) {
    return poll_break(reinterpret_cast<EngineContext*>(arg));
}

int kernel_status(int st) {
    if (st == kern::FFT_STOPPED) return ST_HALTED;
    // Any kernel result other than done or stopped is reported as overflow.
    if (st != kern::FFT_DONE) return ST_DATA_OVERFLOW;
    return 0;
}

// One FFTW pass straight from x, which FFTW leaves as it was: no copy.
int direct_pass(EngineContext* ctx, int nargin, int position, const Shape& target, int dim,
                bool inverse) {
    int64_t total;
    if (int st = extents_product(target.dims, target.ndims, &total)) return st;
    const int64_t len = target.dims[dim];
    const int64_t stride = stride_of(target, dim), block = len * stride;
    const int64_t work = fftw_scratch_size(block);
    // This reserves room for one complex result array plus its header, and for FFTW's scratch.
    if (int st = linalg::check_room(ctx, 1, 2 * total + kHeaderUnits, work)) return st;
    double *yr, *yi;
    push_ndarray(ctx, target.ndims, target.dims, &yr, &yi);
    double* scratch = work > 0 ? linalg::reserve(ctx, work) : nullptr;
    Shape from;
    int64_t count;
    double *xr, *xi;
    // The push moved x one slot deeper, so it is read again at position + 1.
    arg_get_ndarray(ctx, position + 1, &from.ndims, from.dims, &count, &xr, &xi);
    // Each block holds stride interleaved sequences of length len.
    for (int64_t o = 0; o < total / block; ++o) {
        if (poll_break(ctx)) return ST_HALTED;
        const kern::SplitComplex bo{yr + o * block, yi + o * block};
        const kern::SplitComplex bi{xr + o * block, xi ? xi + o * block : nullptr};
        if (int st = fftw_pass(bo, bi, len, stride, inverse, scratch)) return st;
    }
    // Only the result stays; the nargin arguments below it are removed.
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

int transform(EngineContext* ctx, int nargin, int position, const Shape& target, const bool* along,
              bool inverse, bool fftw) {
    Shape from;
    int64_t count;
    double *xr, *xi;
    if (int st =
            as_overload(arg_get_ndarray(ctx, position, &from.ndims, from.dims, &count, &xr, &xi)))
        return st;
    int64_t total;
    if (int st = extents_product(target.dims, target.ndims, &total)) return st;
    int passes = 0;
    // The mixed-radix kernel always reserves at least its work for length 1. Each transformed
    // dimension may raise that.
    int64_t work = fftw ? 0 : kern::fft_work_size(1);
    for (int k = 0; k < target.ndims; ++k) {
        if (!along[k] || target.dims[k] <= 1) continue;
        ++passes;
        const int64_t need = fftw ? fftw_scratch_size(target.dims[k] * stride_of(target, k))
                                  : kern::fft_work_size(target.dims[k]);
        work = std::max(work, need);
    }
    int first = 0;
    // first is the one dimension transformed when passes == 1.
    while (first < target.ndims && !(along[first] && target.dims[first] > 1))
        ++first;
    // The kernel takes two real sequences as one complex sequence: a real
    // input with an even count of interleaved sequences needs no imaginary
    // part in a single pass. FFTW takes any count of real sequences.
    const bool real_in = !xi && passes == 1 && (fftw || stride_of(target, first) % 2 == 0);
    if (fftw && passes == 1 && same_shape(from, target))
        return direct_pass(ctx, nargin, position, target, first, inverse);
    // Two complex arrays of total elements each, plus two headers.
    const int64_t units = 2 * total * 2 + 2 * kHeaderUnits;
    if (int st = linalg::check_room(ctx, 2, units, work)) return st;
    double *wr, *wi = nullptr, *yr, *yi;
    // real_in implies a single pass. In that case w is only ever read, so it needs no imaginary
    // part.
    push_ndarray(ctx, target.ndims, target.dims, &wr, real_in ? nullptr : &wi);
    push_ndarray(ctx, target.ndims, target.dims, &yr, &yi);
    // Two arrays were pushed above x, so it is now at position + 2.
    arg_get_ndarray(ctx, position + 2, &from.ndims, from.dims, &count, &xr, &xi);
    copy_resized(xr, from, wr, target);
    if (wi) {
        if (xi) {
            copy_resized(xi, from, wi, target);
        } else {
            // A real x that needs complex passes starts with a zero imaginary part.
            std::fill_n(wi, total, 0.0);
        }
    }
    double* scratch = work > 0 ? linalg::reserve(ctx, work) : nullptr;
    const kern::BreakPoll brk{poll, reinterpret_cast<uintptr_t>(ctx)};
    kern::SplitComplex in{wr, wi}, out{yr, yi};
    bool in_w = true;
    for (int k = 0; k < target.ndims; ++k) {
        const int64_t len = target.dims[k];
        if (!along[k] || len <= 1) continue;
        const int64_t stride = stride_of(target, k), block = len * stride;
        // Example: dims {4, 8} along dimension 0 give stride 8 and block 32. That is one block of
        // 8 interleaved sequences.
        for (int64_t o = 0; o < total / block; ++o) {
            const kern::SplitComplex bo{out.re + o * block, out.im + o * block};
            const kern::SplitComplex bi{in.re + o * block, in.im ? in.im + o * block : nullptr};
            if (fftw) {
                // FFTW passes are polled once per block. The kernel instead polls through brk.
                if (poll_break(ctx)) return ST_HALTED;
                if (int st = fftw_pass(bo, bi, len, stride, inverse, scratch)) return st;
                continue;
            }
            if (int st = kernel_status(kern::fft_mixed_radix(bo, stride, bi, len, stride, inverse,
                                                             scratch, work, &brk)))
                return st;
        }
        // Each pass writes out from in, and the swap makes its result the next pass's input. in_w
        // records whether the latest data sits in w.
        std::swap(in, out);
        in_w = !in_w;
    }
    // in_w holds after zero or an even number of passes, so the data is in w and y on top is
    // discarded. Otherwise y is kept and w is dropped with the nargin arguments.
    if (in_w) {
        // No pass ran: the copy is the result.
        pop_top(ctx);
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 1, nargin + 1);
}

} // namespace fftarea
