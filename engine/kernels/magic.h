// Magic squares: the numbers 1..n^2 as exact doubles, row by row, with equal
// row, column and diagonal sums for every order n >= 3.
#pragma once

#include <cstddef>

namespace kern {

// Fills the m-by-m block a[r * stride + c] (m odd, m >= 1) by the up-and-right
// walk that starts in the middle of the top row.
void magic_odd(ptrdiff_t m, double* a, ptrdiff_t stride);

// Fills the n-by-n array a (stride n), n >= 1; order 2 gives 1 3 / 4 2.
void magic_square(ptrdiff_t n, double* a);

} // namespace kern
