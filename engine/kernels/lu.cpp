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

// The position j in first..n-1 whose entry a[at(j)] has the largest
// magnitude, the running maximum starting at -1.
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

// Where the entries of a system lie: entry (equation e, unknown v) of A at
// e * a_eq + v * a_var, entry (equation e, item c) of B at e * b_eq +
// c * b_item. A X = B has its equations in rows, X A = B in columns.
struct Layout {
    ptrdiff_t a_eq;
    ptrdiff_t a_var;
    ptrdiff_t b_eq;
    ptrdiff_t b_item;
    ptrdiff_t a(ptrdiff_t e, ptrdiff_t v) const { return e * a_eq + v * a_var; }
    ptrdiff_t b(ptrdiff_t e, ptrdiff_t c) const { return e * b_eq + c * b_item; }
};

Layout rows_layout(ptrdiff_t n, ptrdiff_t k) {
    return {n, 1, k, 1};
}
Layout columns_layout(ptrdiff_t n) {
    return {1, n, 1, n};
}

// Equation r of B -= f * equation p, over the k items.
template <class BMat, class F>
void subtract_equation(BMat b, Layout at, ptrdiff_t k, ptrdiff_t r, ptrdiff_t p, F f) {
    for (ptrdiff_t c = 0; c < k; ++c) {
        b.set(at.b(r, c), b.get(at.b(r, c)) - f * b.get(at.b(p, c)));
    }
}

// Elimination and back substitution through the permutation vector:
// equation perm[i] of B then holds unknown i of X.
template <class AMat, class BMat>
void eliminate(AMat a, BMat b, Layout at, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    perm_identity(perm, n);
    for (ptrdiff_t s = 0; s < n; ++s) {
        ptrdiff_t d = pivot_position(a, s, n, [&](ptrdiff_t j) { return at.a(perm[j], s); });
        std::swap(perm[s], perm[d]);
        ptrdiff_t p = perm[s];
        auto h = inverse(a.get(at.a(p, s)));
        for (ptrdiff_t v = s + 1; v < n; ++v) {
            a.set(at.a(p, v), h * a.get(at.a(p, v)));
        }
        for (ptrdiff_t c = 0; c < k; ++c) {
            b.set(at.b(p, c), h * b.get(at.b(p, c)));
        }
        for (ptrdiff_t j = s + 1; j < n; ++j) {
            ptrdiff_t r = perm[j];
            auto f = a.get(at.a(r, s));
            if (is_zero(f)) continue;
            for (ptrdiff_t v = s + 1; v < n; ++v) {
                a.set(at.a(r, v), a.get(at.a(r, v)) - f * a.get(at.a(p, v)));
            }
            subtract_equation(b, at, k, r, p, f);
        }
    }
    for (ptrdiff_t s = n - 1; s >= 0; --s) {
        ptrdiff_t p = perm[s];
        for (ptrdiff_t j = 0; j < s; ++j) {
            ptrdiff_t r = perm[j];
            auto f = a.get(at.a(r, s));
            if (!is_zero(f)) subtract_equation(b, at, k, r, p, f);
        }
    }
}

// Puts unknown i of one block of B (real or imaginary parts) into
// equation i, item by item through tmp.
void unscramble(double* b, Layout at, ptrdiff_t n, ptrdiff_t k, const int32_t* perm, double* tmp) {
    for (ptrdiff_t c = 0; c < k; ++c) {
        for (ptrdiff_t i = 0; i < n; ++i) {
            tmp[i] = b[at.b(perm[i], c)];
        }
        for (ptrdiff_t i = 0; i < n; ++i) {
            b[at.b(i, c)] = tmp[i];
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
    Layout at = rows_layout(n, k);
    eliminate(RealMat{a}, RealMat{b}, at, n, k, perm);
    unscramble(b, at, n, k, perm, a);
}

void gauss_solve(double* a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    assert(b.count == n * k);
    Layout at = rows_layout(n, k);
    eliminate(RealMat{a}, CxMat{b.re(), b.im()}, at, n, k, perm);
    unscramble(b.re(), at, n, k, perm, a);
    unscramble(b.im(), at, n, k, perm, a);
}

void gauss_solve_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    assert(a.count == n * n && b.count == n * k);
    Layout at = rows_layout(n, k);
    eliminate(CxMat{a.re(), a.im()}, CxMat{b.re(), b.im()}, at, n, k, perm);
    unscramble(b.re(), at, n, k, perm, a.re());
    unscramble(b.im(), at, n, k, perm, a.re());
}

void gauss_solve_right(double* a, double* b, ptrdiff_t n, ptrdiff_t k, int32_t* perm) {
    Layout at = columns_layout(n);
    eliminate(RealMat{a}, RealMat{b}, at, n, k, perm);
    unscramble(b, at, n, k, perm, a);
}

void gauss_solve_right_complex(BlockComplex a, BlockComplex b, ptrdiff_t n, ptrdiff_t k,
                               int32_t* perm) {
    assert(a.count == n * n && b.count == n * k);
    Layout at = columns_layout(n);
    eliminate(CxMat{a.re(), a.im()}, CxMat{b.re(), b.im()}, at, n, k, perm);
    unscramble(b.re(), at, n, k, perm, a.re());
    unscramble(b.im(), at, n, k, perm, a.re());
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
