// The entries of f(T) that Parlett's recurrence (triangular_matrix_function)
// leaves to its caller: those between equal diagonal entries of the upper
// triangular T, filled from f's Taylor series on each run of equal entries.
//
// T and F are n-by-n, row-major, split complex; F holds f(T_kk) on its
// diagonal and zeros above it on entry. F's strict lower triangle is work
// space and is zero again on return.
#pragma once

#include <cstddef>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/kernel.h"

namespace kern {

// The Taylor coefficient f^(j)(lambda) / j! for j >= 1 into *out; false when
// f has no such series at lambda.
using TaylorCoefficient = bool (*)(Cx lambda, ptrdiff_t j, const void* data, Cx* out);

// False when an entry is beyond this method: a run whose coupling needs a
// coefficient that f does not have, or equal diagonal entries that a chain
// of nonzero entries joins across other ones. F is then partly written.
[[nodiscard]] bool confluent_entries(ConstSplitComplex t, SplitComplex f, ptrdiff_t n,
                                     TaylorCoefficient coefficient, const void* data);

} // namespace kern
