// Test helpers for the dense kernels: row-major real and complex matrices
// that own their storage, products, and the distances that reconstruction
// tests compare.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/kernels/kernel.h"

namespace dense_check {

using cplx = std::complex<double>;

// A complex matrix stored as the kernels want it: real parts, then
// imaginary parts, in one vector (so it also serves as a BlockComplex).
struct CMat {
    ptrdiff_t rows = 0;
    ptrdiff_t cols = 0;
    std::vector<double> data;

    CMat() = default;
    CMat(ptrdiff_t r, ptrdiff_t c) : rows(r), cols(c), data(static_cast<size_t>(2 * r * c), 0.0) {}

    ptrdiff_t count() const { return rows * cols; }
    double* re() { return data.data(); }
    double* im() { return data.data() + count(); }
    const double* re() const { return data.data(); }
    const double* im() const { return data.data() + count(); }
    kern::SplitComplex split() { return {re(), im()}; }
    kern::ConstSplitComplex csplit() const { return {re(), im()}; }
    kern::BlockComplex block() { return {data.data(), count()}; }

    cplx at(ptrdiff_t i, ptrdiff_t j) const { return {re()[i * cols + j], im()[i * cols + j]}; }
    void set(ptrdiff_t i, ptrdiff_t j, cplx v) {
        re()[i * cols + j] = v.real();
        im()[i * cols + j] = v.imag();
    }
};

// A real matrix.
struct Mat {
    ptrdiff_t rows = 0;
    ptrdiff_t cols = 0;
    std::vector<double> a;

    Mat() = default;
    Mat(ptrdiff_t r, ptrdiff_t c) : rows(r), cols(c), a(static_cast<size_t>(r * c), 0.0) {}
    Mat(ptrdiff_t r, ptrdiff_t c, std::vector<double> v) : rows(r), cols(c), a(std::move(v)) {}

    double* p() { return a.data(); }
    double at(ptrdiff_t i, ptrdiff_t j) const { return a[i * cols + j]; }
    double& at(ptrdiff_t i, ptrdiff_t j) { return a[i * cols + j]; }

    CMat to_complex() const {
        CMat c(rows, cols);
        std::copy(a.begin(), a.end(), c.re());
        return c;
    }
};

inline CMat random_complex(ptrdiff_t r, ptrdiff_t c, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CMat m(r, c);
    for (double& x : m.data) {
        x = u(gen);
    }
    return m;
}

inline CMat mul(const CMat& x, const CMat& y) {
    CMat z(x.rows, y.cols);
    for (ptrdiff_t i = 0; i < x.rows; ++i) {
        for (ptrdiff_t j = 0; j < y.cols; ++j) {
            cplx s = 0;
            for (ptrdiff_t k = 0; k < x.cols; ++k) {
                s += x.at(i, k) * y.at(k, j);
            }
            z.set(i, j, s);
        }
    }
    return z;
}

inline CMat transposed(const CMat& x);
inline CMat adjoint(const CMat& x) {
    CMat z = transposed(x);
    for (ptrdiff_t k = 0; k < z.count(); ++k) {
        z.im()[k] = -z.im()[k];
    }
    return z;
}

// The transpose without conjugation.
inline CMat transposed(const CMat& x) {
    CMat z(x.cols, x.rows);
    for (ptrdiff_t i = 0; i < x.rows; ++i) {
        for (ptrdiff_t j = 0; j < x.cols; ++j) {
            z.set(j, i, x.at(i, j));
        }
    }
    return z;
}

inline Mat real_part(const CMat& x) {
    return Mat(x.rows, x.cols, std::vector<double>(x.re(), x.re() + x.count()));
}

// The same numbers as the real parts of random_complex.
inline Mat random_real(ptrdiff_t r, ptrdiff_t c, uint64_t seed) {
    return real_part(random_complex(r, c, seed));
}

// The largest entry-wise distance.
inline double dist(const CMat& x, const CMat& y) {
    double d = 0;
    for (ptrdiff_t i = 0; i < x.rows; ++i) {
        for (ptrdiff_t j = 0; j < x.cols; ++j) {
            d = std::max(d, std::abs(x.at(i, j) - y.at(i, j)));
        }
    }
    return x.rows == y.rows && x.cols == y.cols ? d : INFINITY;
}

// The largest entry-wise magnitude, to scale tolerances.
inline double scale(const CMat& x) {
    double d = 1;
    for (ptrdiff_t i = 0; i < x.rows; ++i) {
        for (ptrdiff_t j = 0; j < x.cols; ++j) {
            d = std::max(d, std::abs(x.at(i, j)));
        }
    }
    return d;
}

// A tolerance of a few hundred rounding errors per dimension.
inline double tol(ptrdiff_t n, double s = 1) {
    return 200.0 * static_cast<double>(std::max<ptrdiff_t>(n, 1)) * kern::kEps * s;
}

inline CMat identity(ptrdiff_t n) {
    CMat m(n, n);
    for (ptrdiff_t i = 0; i < n; ++i) {
        m.re()[i * n + i] = 1;
    }
    return m;
}

// Q^H Q against the identity.
inline double orthogonality(const CMat& q) {
    return dist(mul(adjoint(q), q), identity(q.cols));
}

// Rows of a permuted copy: row i of the result is row perm[i] of x; or
// column j is column perm[j] of x.
inline CMat permute_rows(const CMat& x, const int32_t* perm) {
    CMat z(x.rows, x.cols);
    for (ptrdiff_t i = 0; i < x.rows; ++i) {
        for (ptrdiff_t j = 0; j < x.cols; ++j) {
            z.set(i, j, x.at(perm[i], j));
        }
    }
    return z;
}
inline CMat permute_cols(const CMat& x, const int32_t* perm) {
    return transposed(permute_rows(transposed(x), perm));
}

} // namespace dense_check
