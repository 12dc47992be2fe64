// The Fourier-transform builtins of the engine's main table.
#pragma once

#include "engine/builtin.h"

// fft ('f') and ifft ('i') along one dimension.
int builtin_fft(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// fft2 ('2'), ifft2 ('I'), fftn ('f') and ifftn ('i').
int builtin_fftn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

namespace fftarea {

// An array shape: sizes of dimensions 0.. (at least two entries).
struct Shape {
    int ndims = 2;
    int32_t dims[kMaxDims] = {};
};

// Transforms the double array at position `position` (of shape x),
// resized to `target` (zero-padded or truncated along every dimension),
// along each dimension flagged in `along`, forward or inverse. Leaves the
// complex result on top in place of the `nargin` arguments.
int transform(EngineContext* ctx, int nargin, int position, const Shape& target, const bool* along,
              bool inverse);

} // namespace fftarea
