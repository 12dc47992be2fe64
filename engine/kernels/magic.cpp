// Magic squares of odd, doubly even and singly even orders.
#include "engine/kernels/magic.h"

#include <utility>

namespace kern {
namespace {

// Swaps column c between the top and bottom halves (rows r and r + m).
void swap_halves(double* a, ptrdiff_t n, ptrdiff_t m, ptrdiff_t c) {
    for (ptrdiff_t r = 0; r < m; ++r)
        std::swap(a[r * n + c], a[(r + m) * n + c]);
}

// Order n = 2m with m odd: four shifted copies of the odd square, then column
// swaps between the halves that make the rows and diagonals agree.
void magic_singly_even(ptrdiff_t n, double* a) {
    ptrdiff_t m = n / 2;
    magic_odd(m, a, n);
    double mm = static_cast<double>(m * m);
    for (ptrdiff_t r = 0; r < m; ++r) {
        for (ptrdiff_t c = 0; c < m; ++c) {
            double q = a[r * n + c];
            a[r * n + c + m] = q + 2 * mm;
            a[(r + m) * n + c] = q + 3 * mm;
            a[(r + m) * n + c + m] = q + mm;
        }
    }
    ptrdiff_t k = (m - 1) / 2;
    for (ptrdiff_t c = 0; c < k; ++c)
        swap_halves(a, n, m, c);
    // In the middle row the left block of swaps covers columns 1..k.
    std::swap(a[k * n], a[(k + m) * n]);
    std::swap(a[k * n + k], a[(k + m) * n + k]);
    for (ptrdiff_t c = n - (m - 3) / 2; m >= 3 && c < n; ++c)
        swap_halves(a, n, m, c);
}

} // namespace

void magic_odd(ptrdiff_t m, double* a, ptrdiff_t stride) {
    ptrdiff_t r = 0;
    ptrdiff_t c = (m - 1) / 2;
    ptrdiff_t number = 1;
    for (ptrdiff_t block = 0; block < m; ++block) {
        for (ptrdiff_t i = 0; i < m; ++i) {
            a[r * stride + c] = static_cast<double>(number++);
            if (i + 1 < m) {
                r = (r == 0) ? m - 1 : r - 1;
                c = (c == m - 1) ? 0 : c + 1;
            } else {
                r = (r == m - 1) ? 0 : r + 1; // the cell below after each block
            }
        }
    }
}

void magic_square(ptrdiff_t n, double* a) {
    if (n % 2 == 1) {
        magic_odd(n, a, n);
    } else if (n % 4 == 0) {
        double top = static_cast<double>(n * n + 1);
        for (ptrdiff_t i = 1; i <= n; ++i) {
            for (ptrdiff_t j = 1; j <= n; ++j) {
                double v = static_cast<double>((i - 1) * n + j);
                bool keep = (i % 4 < 2) != (j % 4 < 2);
                a[(i - 1) * n + j - 1] = keep ? v : top - v;
            }
        }
    } else {
        magic_singly_even(n, a);
    }
}

} // namespace kern
