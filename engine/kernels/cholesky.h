// Cholesky factorisation A = R^T * R (complex: R^H * R) of an n-by-n
// row-major matrix, in place and without scratch.
//
// Only the diagonal and the upper triangle are read; the strictly lower
// triangle is work space where the factor is built transposed, so that every
// inner product runs along rows. On success the upper triangle holds R with
// a real positive diagonal and the lower triangle exact zeros. A pivot that
// is not positive ends the factorisation with false (A is then partly
// overwritten); the caller reports "Bad argument".
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

namespace kern {

[[nodiscard]] bool cholesky(double* a, ptrdiff_t n);

// Reads and writes only the real parts of the diagonal; its imaginary parts
// are left as they were.
[[nodiscard]] bool cholesky_complex(SplitComplex a, ptrdiff_t n);

} // namespace kern
