// Bartels-Stewart: with A = U A' U^T (A' Hessenberg, or quasi-triangular
// for the Lyapunov equation) and B = V B' V^T (B' lower quasi-triangular),
// the equation becomes A' Y + Y B' = -U^T C V with X = U Y V^T, which is
// solved column by column from the last, two columns at a time where B' has
// a 2-by-2 block.
//
// Scratch layout: U (m*m), V (n*n), Y (m*n), then one shared area R used in
// turn by the reductions, the products with U and V, and the column systems
// (pivots, matrix, right-hand side).
#include "engine/kernels/sylvester.h"

#include <algorithm>

#include "engine/kernels/householder.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/schur.h"

namespace kern {

namespace {

// A matrix read through element strides, so that products take transposes
// where they lie.
struct View {
    const double* p;
    ptrdiff_t row;
    ptrdiff_t col;
    double at(ptrdiff_t i, ptrdiff_t j) const { return p[i * row + j * col]; }
};
View plain(const double* p, ptrdiff_t cols) {
    return {p, cols, 1};
}
View transposed(const double* p, ptrdiff_t cols) {
    return {p, 1, cols};
}

// out (rows-by-cols, row-major) := factor * x * y over the inner dimension.
void multiply(View x, View y, ptrdiff_t rows, ptrdiff_t inner, ptrdiff_t cols, double factor,
              double* out) {
    for (ptrdiff_t i = 0; i < rows; ++i) {
        for (ptrdiff_t j = 0; j < cols; ++j) {
            double s = 0;
            for (ptrdiff_t k = 0; k < inner; ++k) {
                s += x.at(i, k) * y.at(k, j);
            }
            out[i * cols + j] = factor * s;
        }
    }
}

void transpose_in_place(double* a, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
        for (ptrdiff_t j = i + 1; j < n; ++j) {
            std::swap(a[i * n + j], a[j * n + i]);
        }
    }
}

// The reduced equation A' Y + Y B' = C' and the area for its column systems.
struct Reduced {
    const double* a; // A', m-by-m
    View b;          // B', n-by-n
    const double* c; // C', m-by-n
    double* y;       // Y, m-by-n
    double* area;    // 2m pivots, then a matrix and its right-hand side
    ptrdiff_t m;
    ptrdiff_t n;

    // Entry i of the right-hand side of column k once the columns after j
    // are known.
    double rhs(ptrdiff_t i, ptrdiff_t k, ptrdiff_t j) const {
        double s = c[i * n + k];
        for (ptrdiff_t t = j + 1; t < n; ++t) {
            s -= y[i * n + t] * b.at(t, k);
        }
        return s;
    }

    // Block (bi, bj) of the size-by-size system matrix := shift * I, plus
    // A' when with_a.
    void put_block(double* mat, ptrdiff_t size, ptrdiff_t bi, ptrdiff_t bj, bool with_a,
                   double shift) const {
        for (ptrdiff_t i = 0; i < m; ++i) {
            for (ptrdiff_t k = 0; k < m; ++k) {
                double v = with_a ? a[i * m + k] : 0;
                mat[(bi * m + i) * size + bj * m + k] = i == k ? v + shift : v;
            }
        }
    }

    void solve_column(ptrdiff_t j) const {
        double* mat = area + 2 * m;
        double* x = mat + m * m;
        put_block(mat, m, 0, 0, true, b.at(j, j));
        for (ptrdiff_t i = 0; i < m; ++i) {
            x[i] = rhs(i, j, j);
        }
        gauss_solve(mat, x, m, 1, ints_in(area));
        for (ptrdiff_t i = 0; i < m; ++i) {
            y[i * n + j] = x[i];
        }
    }

    // Columns j-1 and j together, coupled by the 2-by-2 block of B'.
    void solve_pair(ptrdiff_t j) const {
        ptrdiff_t size = 2 * m;
        double* mat = area + size;
        double* x = mat + size * size;
        put_block(mat, size, 0, 0, true, b.at(j - 1, j - 1));
        put_block(mat, size, 0, 1, false, b.at(j, j - 1));
        put_block(mat, size, 1, 0, false, b.at(j - 1, j));
        put_block(mat, size, 1, 1, true, b.at(j, j));
        for (ptrdiff_t i = 0; i < m; ++i) {
            x[i] = rhs(i, j - 1, j);
            x[m + i] = rhs(i, j, j);
        }
        gauss_solve(mat, x, size, 1, ints_in(area));
        for (ptrdiff_t i = 0; i < m; ++i) {
            y[i * n + j - 1] = x[i];
            y[i * n + j] = x[m + i];
        }
    }

    // The Schur form leaves exact zeros between its blocks.
    void solve() const {
        ptrdiff_t j = n - 1;
        while (j >= 0) {
            if (j > 0 && b.at(j - 1, j) != 0) {
                solve_pair(j);
                j -= 2;
            } else {
                solve_column(j);
                j -= 1;
            }
        }
    }
};

} // namespace

ptrdiff_t sylvester_scratch(ptrdiff_t m, ptrdiff_t n) {
    ptrdiff_t shared = std::max({hessenberg_scratch(m), schur_real_scratch(m),
                                 schur_real_scratch(n), m * n, 4 * m * m + 4 * m});
    return m * m + n * n + m * n + shared;
}

bool sylvester_solve(double* a, double* b, double* c, ptrdiff_t m, ptrdiff_t n, double* scratch) {
    double* u = scratch;
    double* v = u + m * m;
    double* y = v + n * n;
    double* r = y + m * n;
    View b_reduced = {nullptr, 0, 0};
    if (b != nullptr) {
        hessenberg_reduce(a, m, u, r);
        // The Schur form of B^T, transposed back, is lower quasi-triangular.
        transpose_in_place(b, n);
        if (!schur_real(b, n, v, r, nullptr)) return false;
        transpose_in_place(b, n);
        b_reduced = plain(b, n);
    } else {
        if (!schur_real(a, m, v, r, nullptr)) return false;
        u = v;
        b_reduced = transposed(a, m);
    }
    multiply(plain(c, n), plain(v, n), m, n, n, 1, r);
    multiply(transposed(u, m), plain(r, n), m, m, n, -1, c);
    Reduced{a, b_reduced, c, y, r, m, n}.solve();
    multiply(plain(y, n), transposed(v, n), m, n, n, 1, r);
    multiply(plain(u, m), plain(r, n), m, m, n, 1, c);
    return true;
}

bool dlyap_solve(double* a, double* c, ptrdiff_t n, double* scratch) {
    // A := (A + I)^-1 (A - I), the pivots in the n doubles after A + I.
    double* w = scratch;
    std::copy(a, a + n * n, w);
    for (ptrdiff_t i = 0; i < n; ++i) {
        w[i * n + i] += 1;
        a[i * n + i] -= 1;
    }
    gauss_solve(w, a, n, n, ints_in(w + n * n));
    // C := 0.5 (A - I) C (A^T - I), through T = A C - C.
    double* t = scratch;
    multiply(plain(a, n), plain(c, n), n, n, n, 1, t);
    for (ptrdiff_t k = 0; k < n * n; ++k) {
        t[k] -= c[k];
    }
    multiply(plain(t, n), transposed(a, n), n, n, n, 1, c);
    for (ptrdiff_t k = 0; k < n * n; ++k) {
        c[k] = 0.5 * (c[k] - t[k]);
    }
    return sylvester_solve(a, nullptr, c, n, n, scratch);
}

} // namespace kern
