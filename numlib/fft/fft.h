// The Fourier-transform builtins of the engine's main table.
#pragma once

#include "engine/builtin.h"
#include "engine/kernels/kernel.h"

// fft ('f') and ifft ('i') along one dimension.
int builtin_fft(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// fft2 ('2'), ifft2 ('I'), fftn ('f') and ifftn ('i').
int builtin_fftn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The same on FFTW, registered with the lapack group: `ozm --no-lapack`
// leaves them out, and the builtins above run on the engine's kernel.
int fftw_fft(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int fftw_fftn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

namespace fftarea {

// An array shape: sizes of dimensions 0.. (at least two entries).
struct Shape {
    int ndims = 2;
    int32_t dims[kMaxDims] = {};
};

// Transforms the double array at position `position` (of shape x),
// resized to `target` (zero-padded or truncated along every dimension),
// along each dimension flagged in `along`, forward or inverse, on FFTW or
// on the engine's kernel. Leaves the complex result on top in place of the
// `nargin` arguments.
int transform(EngineContext* ctx, int nargin, int position, const Shape& target, const bool* along,
              bool inverse, bool fftw);

// Blocks of this many elements and more run on interleaved copies.
constexpr int64_t kInterleavedFrom = 4096;

// The scratch a pass of n * count elements takes, in doubles (one more
// than the copy, to align it for FFTW's vector code).
inline int64_t fftw_scratch_size(int64_t elements) {
    return elements >= kInterleavedFrom ? 2 * elements + 1 : 0;
}

// One pass on FFTW: count sequences of length n, element m of sequence s at
// s + m * count, from in (real when in.im is null) to out, forward or
// inverse (divided by n). A long pass needs fftw_scratch_size(n * count)
// doubles of scratch; with none it runs on the split arrays, at about twice
// the time. 0, or 3 when FFTW cannot plan it.
int fftw_pass(kern::SplitComplex out, kern::SplitComplex in, int64_t n, int64_t count, bool inverse,
              double* scratch);

} // namespace fftarea
