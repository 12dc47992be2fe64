// Discrete Fourier transforms of any length.
//
// Forward: X[k] = sum over m of x[m] exp(-2 pi i m k / N); the inverse uses
// exp(+2 pi i m k / N) and divides by N. The mixed-radix transform splits N
// into odd factors combined by direct sums and hands powers of two to the
// radix-2 kernel; a length with a prime factor above 128 is taken whole as a
// convolution of power-of-two transforms (Bluestein), in O(N log N). The
// caller's break poll is asked regularly.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

enum FftResult : int {
    FFT_DONE = 0,
    FFT_STOPPED = 1,  // the break poll answered true; the caller runs its abort hooks
    FFT_NO_ROOM = 2,  // work area too small; nothing was written
    FFT_BAD_ARGS = 3, // negative sizes, or an odd count of real sequences
};

// Doubles of work area fft_mixed_radix needs for length n: two twiddle tables
// of n values and the deepest stack of factor levels, or for the convolution
// the chirp and three arrays of the power of two it runs at.
ptrdiff_t fft_work_size(ptrdiff_t n);

// Transforms count sequences of length n, interleaved: element m of sequence
// s lies at s + m * stride, in the input and in the output alike. A null
// in.im means real input: neighbouring sequences 2p and 2p + 1 are then
// transformed as one complex sequence and split afterwards, so count must be
// even. The input arrays serve as the second buffer and are overwritten; they
// must not overlap the output. brk may be null.
int fft_mixed_radix(SplitComplex out, ptrdiff_t stride, SplitComplex in, ptrdiff_t n,
                    ptrdiff_t count, bool inverse, double* work, ptrdiff_t work_len,
                    const BreakPoll* brk);

// One complex sequence of length n, a power of two (1 included): read at
// m * in_stride for m < in_count (later elements read as zero), written at
// k * step. Input and output must not overlap.
void fft_radix2(ptrdiff_t step, SplitComplex out, ConstSplitComplex in, ptrdiff_t in_count,
                ptrdiff_t in_stride, ptrdiff_t n, bool inverse);

} // namespace kern
