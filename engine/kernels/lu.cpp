// LU factorisation, Gaussian elimination and determinants.
//
// Each algorithm is written once over an element type: double for real
// matrices, Cx for complex ones. Pivot magnitudes are |x| or the squared
// modulus; a candidate is replaced only by a strictly greater magnitude, so
// the first maximum wins and a NaN is never chosen. The solvers and
// determinants never move rows: the permutation vector orders them.
#include "engine/kernels/lu.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/kernels/complex_arith.h"

namespace kern {
namespace {

// Element access for the two storage forms.
struct RealMat {
    double* p;
    double get(ptrdiff_t k) const { return p[k]; }
    void set(ptrdiff_t k, double v) const { p[k] = v; }
};
struct CxMat {
    double* re;
    double* im;
    Cx get(ptrdiff_t k) const { return {re[k], im[k]}; }
    void set(ptrdiff_t k, Cx v) const {
        re[k] = v.re;
        im[k] = v.im;
    }
};

double magnitude(double x) {
    return std::fabs(x);
}
double magnitude(Cx x) {
    return norm2(x);
}
bool is_zero(double x) {
    return x == 0;
}
double inverse(double x) {
    return 1 / x;
}
Cx inverse(Cx x) {
    return reciprocal(x);
}
double divide(double a, double b) {
    return a / b;
}
Cx divide(Cx a, Cx b) {
    return quotient(a, b);
}
double negate(double x) {
    return -x;
}
Cx negate(Cx x) {
    return {-x.re, -x.im};
}

void swap_rows(RealMat a, ptrdiff_t n, ptrdiff_t r, ptrdiff_t s) {
    std::swap_ranges(a.p + r * n, a.p + r * n + n, a.p + s * n);
}
void swap_rows(CxMat a, ptrdiff_t n, ptrdiff_t r, ptrdiff_t s) {
    std::swap_ranges(a.re + r * n, a.re + r * n + n, a.re + s * n);
    std::swap_ranges(a.im + r * n, a.im + r * n + n, a.im + s * n);
}

template <class Mat> void lu_factor(Mat a, ptrdiff_t m, ptrdiff_t n, int32_t* perm) {
    perm_identity(perm, m);
    for (ptrdiff_t k = 0; k < m - 1 && k < n; ++k) {
        ptrdiff_t p = k;
        double best = magnitude(a.get(k * n + k));
        for (ptrdiff_t i = k + 1; i < m; ++i) {
            double x = magnitude(a.get(i * n + k));
            if (x > best) {
                best = x;
                p = i;
            }
        }
        std::swap(perm[k], perm[p]);
        if (p != k) swap_rows(a, n, k, p);
        auto pivot = a.get(k * n + k);
        // A zero pivot column needs no elimination: P*A = L*U still holds
        // with a zero on U's diagonal.
        if (is_zero(pivot)) continue;
        for (ptrdiff_t i = k + 1; i < m; ++i) {
            auto l = divide(a.get(i * n + k), pivot);
            a.set(i * n + k, l);
            for (ptrdiff_t j = k + 1; j < n; ++j) {
                a.set(i * n + j, a.get(i * n + j) - l * a.get(k * n + j));
            }
        }
    }
}

// The position in first..n-1 of the largest magnitude among the entries
// at base + at(j), the running maximum starting at -1.
template <class Mat, class At>
ptrdiff_t pivot_position(Mat a, ptrdiff_t first, ptrdiff_t n, At at) {
    ptrdiff_t d = first;
    double best = -1;
    for (ptrdiff_t j = first; j < n; ++j) {
        double x = magnitude(a.get(at(j)));
        if (x > best) {
            best = x;
            d = j;
        }
    }
    return d;
}

// Row operations on B (rows of k entries): row r -= f * row p, row p *= h.
template <class BMat, class F> void row_scale(BMat b, ptrdiff_t k, ptrdiff_t p, F h) {
    for (ptrdiff_t c = 0; c < k; ++c) {
        b.set(p * k + c, h * b.get(p * k + c));
    }
}
template <class BMat, class F> void row_sub(BMat b, ptrdiff_t k, ptrdiff_t r, ptrdiff_t p, F f) {
    for (ptrdiff_t c = 0; c < k; ++c) {
        b.set(r * k + c, b.get(r * k + c) - f * b.get(p * k + c));
    }
}

// Elimination of A X = B through the permutation vector; row perm[i] of B
// then holds row i of X.
template <class AMat, class BMat>
void eliminate_left(AMat a, BMat b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    perm_identity(perm, n);
    for (ptrdiff_t s = 0; s < n; ++s) {
        ptrdiff_t d = pivot_position(a, s, n, [&](ptrdiff_t j) { return perm[j] * n + s; });
        std::swap(perm[s], perm[d]);
        ptrdiff_t p = perm[s];
        auto h = inverse(a.get(p * n + s));
        for (ptrdiff_t j = s + 1; j < n; ++j) {
            a.set(p * n + j, h * a.get(p * n + j));
        }
        row_scale(b, k, p, h);
        for (ptrdiff_t j = s + 1; j < n; ++j) {
            ptrdiff_t r = perm[j];
            auto f = a.get(r * n + s);
            if (is_zero(f)) continue;
            for (ptrdiff_t c = s + 1; c < n; ++c) {
                a.set(r * n + c, a.get(r * n + c) - f * a.get(p * n + c));
            }
            row_sub(b, k, r, p, f);
        }
    }
    for (ptrdiff_t s = n - 1; s >= 0; --s) {
        ptrdiff_t p = perm[s];
        for (ptrdiff_t j = 0; j < s; ++j) {
            ptrdiff_t r = perm[j];
            auto f = a.get(r * n + s);
            if (!is_zero(f)) row_sub(b, k, r, p, f);
        }
    }
}

// Column operations on B (k rows of n entries): col c -= f * col q,
// col q *= h.
template <class BMat, class F> void col_scale(BMat b, ptrdiff_t n, ptrdiff_t k, ptrdiff_t q, F h) {
    for (ptrdiff_t r = 0; r < k; ++r) {
        b.set(r * n + q, h * b.get(r * n + q));
    }
}
template <class BMat, class F>
void col_sub(BMat b, ptrdiff_t n, ptrdiff_t k, ptrdiff_t c, ptrdiff_t q, F f) {
    for (ptrdiff_t r = 0; r < k; ++r) {
        b.set(r * n + c, b.get(r * n + c) - f * b.get(r * n + q));
    }
}

// Elimination of X A = B on columns; column perm[i] of B then holds
// column i of X.
template <class AMat, class BMat>
void eliminate_right(AMat a, BMat b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    perm_identity(perm, n);
    for (ptrdiff_t s = 0; s < n; ++s) {
        ptrdiff_t d = pivot_position(a, s, n, [&](ptrdiff_t j) { return s * n + perm[j]; });
        std::swap(perm[s], perm[d]);
        ptrdiff_t q = perm[s];
        auto h = inverse(a.get(s * n + q));
        for (ptrdiff_t i = s + 1; i < n; ++i) {
            a.set(i * n + q, h * a.get(i * n + q));
        }
        col_scale(b, n, k, q, h);
        for (ptrdiff_t j = s + 1; j < n; ++j) {
            ptrdiff_t c = perm[j];
            auto f = a.get(s * n + c);
            if (is_zero(f)) continue;
            for (ptrdiff_t i = s + 1; i < n; ++i) {
                a.set(i * n + c, a.get(i * n + c) - f * a.get(i * n + q));
            }
            col_sub(b, n, k, c, q, f);
        }
    }
    for (ptrdiff_t s = n - 1; s >= 0; --s) {
        ptrdiff_t q = perm[s];
        for (ptrdiff_t j = 0; j < s; ++j) {
            ptrdiff_t c = perm[j];
            auto f = a.get(s * n + c);
            if (!is_zero(f)) col_sub(b, n, k, c, q, f);
        }
    }
}

// B[i][c] := B[perm[i]][c] for one block of n-by-k doubles, through tmp.
void unscramble_rows(double* b, ptrdiff_t n, ptrdiff_t k, const int32_t* perm, double* tmp) {
    for (ptrdiff_t c = 0; c < k; ++c) {
        for (ptrdiff_t i = 0; i < n; ++i) {
            tmp[i] = b[perm[i] * k + c];
        }
        for (ptrdiff_t i = 0; i < n; ++i) {
            b[i * k + c] = tmp[i];
        }
    }
}

// B[r][i] := B[r][perm[i]] for one block of k-by-n doubles, through tmp.
void unscramble_cols(double* b, ptrdiff_t n, ptrdiff_t k, const int32_t* perm, double* tmp) {
    for (ptrdiff_t r = 0; r < k; ++r) {
        double* row = b + r * n;
        for (ptrdiff_t i = 0; i < n; ++i) {
            tmp[i] = row[perm[i]];
        }
        for (ptrdiff_t i = 0; i < n; ++i) {
            row[i] = tmp[i];
        }
    }
}

template <class Mat, class Scale>
auto determinant(Mat a, ptrdiff_t n, int32_t* perm, decltype(a.get(0)) det, Scale scale_row) {
    perm_identity(perm, n);
    for (ptrdiff_t s = 0; s < n; ++s) {
        ptrdiff_t d = pivot_position(a, s, n, [&](ptrdiff_t j) { return perm[j] * n + s; });
        std::swap(perm[s], perm[d]);
        if (d != s) det = negate(det);
        ptrdiff_t p = perm[s];
        auto pivot = a.get(p * n + s);
        det = det * pivot;
        if (is_zero(pivot)) break;
        scale_row(a, p * n + s + 1, p * n + n, pivot);
        for (ptrdiff_t j = s + 1; j < n; ++j) {
            ptrdiff_t r = perm[j];
            auto f = a.get(r * n + s);
            for (ptrdiff_t c = s + 1; c < n; ++c) {
                a.set(r * n + c, a.get(r * n + c) - f * a.get(p * n + c));
            }
        }
    }
    return det;
}

} // namespace

void lu_factor_real(double* a, ptrdiff_t m, ptrdiff_t n, int32_t* perm) {
    lu_factor(RealMat{a}, m, n, perm);
}

void lu_factor_complex(SplitComplex a, ptrdiff_t m, ptrdiff_t n, int32_t* perm) {
    lu_factor(CxMat{a.re, a.im}, m, n, perm);
}

void gauss_solve(double* a, double* b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    eliminate_left(RealMat{a}, RealMat{b}, n, k, perm);
    unscramble_rows(b, n, k, perm, a);
}

void gauss_solve(double* a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    assert(b.count == n * k);
    eliminate_left(RealMat{a}, CxMat{b.re(), b.im()}, n, k, perm);
    unscramble_rows(b.re(), n, k, perm, a);
    unscramble_rows(b.im(), n, k, perm, a);
}

void gauss_solve_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    assert(a.count == n * n && b.count == n * k);
    eliminate_left(CxMat{a.re(), a.im()}, CxMat{b.re(), b.im()}, n, k, perm);
    unscramble_rows(b.re(), n, k, perm, a.re());
    unscramble_rows(b.im(), n, k, perm, a.re());
}

void gauss_solve_right(double* a, double* b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    eliminate_right(RealMat{a}, RealMat{b}, n, k, perm);
    unscramble_cols(b, n, k, perm, a);
}

void gauss_solve_right_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k,
                               int32_t* perm) {
    assert(a.count == n * n && b.count == n * k);
    eliminate_right(CxMat{a.re(), a.im()}, CxMat{b.re(), b.im()}, n, k, perm);
    unscramble_cols(b.re(), n, k, perm, a.re());
    unscramble_cols(b.im(), n, k, perm, a.re());
}

void det_real(double* a, ptrdiff_t n, double* det, int32_t* perm) {
    // The real pivot row is divided element by element.
    auto divide_row = [](RealMat m, ptrdiff_t from, ptrdiff_t to, double p) {
        for (ptrdiff_t c = from; c < to; ++c) {
            m.p[c] /= p;
        }
    };
    *det = determinant(RealMat{a}, n, perm, 1.0, divide_row);
}

void det_complex(SplitComplex a, ptrdiff_t n, double* det_re, double* det_im, int32_t* perm) {
    // The complex pivot row is multiplied by the pivot's reciprocal.
    auto scale_row = [](CxMat m, ptrdiff_t from, ptrdiff_t to, Cx p) {
        Cx h = reciprocal(p);
        for (ptrdiff_t c = from; c < to; ++c) {
            m.set(c, m.get(c) * h);
        }
    };
    Cx det = determinant(CxMat{a.re, a.im}, n, perm, Cx{1, 0}, scale_row);
    *det_re = det.re;
    *det_im = det.im;
}

} // namespace kern
