// Test helpers for the matrix operators: dense matrices held by the test in
// long double complex arithmetic, pushed as plain values and read back, with
// the products and norms that judge a result independently of the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "tests/engine/engine_fixture.h"

using Z = std::complex<long double>;

struct Mat {
    int32_t rows = 0;
    int32_t cols = 0;
    bool complex = false;
    std::vector<Z> z; // row by row

    Z at(int64_t i, int64_t j) const { return z[size_t(i * cols + j)]; }
    Z& at(int64_t i, int64_t j) { return z[size_t(i * cols + j)]; }
};

inline Mat real_mat(int32_t rows, int32_t cols, const std::vector<double>& xs) {
    Mat m{rows, cols, false, {}};
    for (double x : xs)
        m.z.emplace_back(x, 0);
    return m;
}

inline Mat cplx_mat(int32_t rows, int32_t cols, const std::vector<double>& re,
                    const std::vector<double>& im) {
    Mat m{rows, cols, true, {}};
    for (size_t k = 0; k < re.size(); ++k)
        m.z.emplace_back(re[k], im[k]);
    return m;
}

inline Mat identity(int32_t n) {
    Mat m{n, n, false, std::vector<Z>(size_t(n) * n)};
    for (int32_t i = 0; i < n; ++i)
        m.at(i, i) = 1;
    return m;
}

// A matrix of pseudo-random entries in [-1, 1), plus `boost` on the
// diagonal (which makes a square one well conditioned).
inline Mat random_mat(int32_t rows, int32_t cols, bool complex, uint32_t seed, double boost = 0) {
    Mat m{rows, cols, complex, {}};
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 23) - 1;
    };
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            const double re = next() + (i == j ? boost : 0);
            const double im = complex ? next() : 0;
            m.z.emplace_back(re, im);
        }
    return m;
}

inline int push_mat(EngineContext* ctx, const Mat& m) {
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, m.rows, m.cols, &re, m.complex ? &im : nullptr)) return st;
    for (size_t k = 0; k < m.z.size(); ++k) {
        re[k] = double(m.z[k].real());
        if (im) im[k] = double(m.z[k].imag());
    }
    return 0;
}

// The plain matrix at a position; rows = -1 when the value is not one.
inline Mat read_mat(EngineContext* ctx, int position = 0) {
    Mat m;
    double *re, *im;
    if (arg_get_matrix(ctx, position, &m.rows, &m.cols, &re, &im) != 0) {
        m.rows = -1;
        return m;
    }
    m.complex = im != nullptr;
    for (int64_t k = 0; k < int64_t(m.rows) * m.cols; ++k)
        m.z.emplace_back(re[k], im ? im[k] : 0.0);
    return m;
}

inline Mat operator*(const Mat& a, const Mat& b) {
    Mat c{a.rows, b.cols, a.complex || b.complex, std::vector<Z>(size_t(a.rows) * b.cols)};
    for (int32_t i = 0; i < a.rows; ++i)
        for (int32_t j = 0; j < b.cols; ++j)
            for (int32_t k = 0; k < a.cols; ++k)
                c.at(i, j) += a.at(i, k) * b.at(k, j);
    return c;
}

inline Mat operator-(const Mat& a, const Mat& b) {
    Mat c = a;
    c.complex = a.complex || b.complex;
    for (size_t k = 0; k < c.z.size(); ++k)
        c.z[k] -= b.z[k];
    return c;
}

inline Mat transposed(const Mat& a) {
    Mat t{a.cols, a.rows, a.complex, {}};
    for (int32_t i = 0; i < a.cols; ++i)
        for (int32_t j = 0; j < a.rows; ++j)
            t.z.push_back(a.at(j, i));
    return t;
}

// The largest modulus of an entry.
inline long double norm(const Mat& m) {
    long double x = 0;
    for (const Z& v : m.z)
        x = std::max(x, std::abs(v));
    return x;
}

// The largest modulus of the difference, relative to the larger norm.
inline long double rel_diff(const Mat& a, const Mat& b) {
    if (a.rows != b.rows || a.cols != b.cols) return INFINITY;
    const long double scale = std::max({norm(a), norm(b), 1e-300L});
    return norm(a - b) / scale;
}

inline bool all_finite(const Mat& m) {
    for (const Z& v : m.z)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
    return true;
}
