// A function of a matrix from its complex Schur form: Parlett's recurrence
// on the triangular factor, then the back-transformation with the unitary
// factor. The recurrence divides by differences of diagonal entries, so
// close eigenvalues lose accuracy; the error estimate grows with the
// smallest such difference.
#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/schur.h"

namespace kern {

namespace {

// The largest column sum of moduli over the upper triangle of T.
double triangle_column_norm(ConstSplitComplex t, ptrdiff_t n) {
    double best = 0;
    for (ptrdiff_t c = 0; c < n; ++c) {
        double s = 0;
        for (ptrdiff_t k = 0; k <= c; ++k) {
            s += modulus(t.re[k * n + c], t.im[k * n + c]);
        }
        best = std::max(best, s);
    }
    return best;
}

// F := U * F * U^H for the upper triangular F, through W in w.
void back_transform(SplitComplex w, ConstSplitComplex u, ptrdiff_t n, SplitComplex f) {
    for (ptrdiff_t i = 0; i < n; ++i) {
        std::fill(w.re + i * n, w.re + i * n + n, 0.0);
        std::fill(w.im + i * n, w.im + i * n + n, 0.0);
        for (ptrdiff_t k = 0; k < n; ++k) {
            Cx uik = load(u, i * n + k);
            for (ptrdiff_t j = k; j < n; ++j) {
                store(w, i * n + j, load(w, i * n + j) + uik * load(f, k * n + j));
            }
        }
    }
    for (ptrdiff_t i = 0; i < n; ++i) {
        for (ptrdiff_t j = 0; j < n; ++j) {
            Cx s = {0, 0};
            for (ptrdiff_t k = 0; k < n; ++k) {
                s = s + load(w, i * n + k) * conj(load(u, j * n + k));
            }
            store(f, i * n + j, s);
        }
    }
}

// Whether F's imaginary part exceeds rounding: its largest column sum
// against 10 eps times that of the moduli.
bool imaginary_part_significant(ConstSplitComplex f, ptrdiff_t n) {
    double im_norm = 0;
    double norm = 0;
    for (ptrdiff_t c = 0; c < n; ++c) {
        double si = 0;
        double s = 0;
        for (ptrdiff_t k = 0; k < n; ++k) {
            si += std::fabs(f.im[k * n + c]);
            s += modulus(f.re[k * n + c], f.im[k * n + c]);
        }
        im_norm = std::max(im_norm, si);
        norm = std::max(norm, s);
    }
    return im_norm > 10 * kEps * norm;
}

} // namespace

double parlett_recurrence(ConstSplitComplex t, ptrdiff_t n, SplitComplex f) {
    auto tt = [&](ptrdiff_t i, ptrdiff_t j) { return load(t, i * n + j); };
    auto ff = [&](ptrdiff_t i, ptrdiff_t j) { return load(f, i * n + j); };
    double least = norm2(tt(0, 0));
    for (ptrdiff_t d = 1; d < n; ++d) {
        for (ptrdiff_t r = 0; r + d < n; ++r) {
            ptrdiff_t c = r + d;
            Cx num = tt(r, c) * (ff(c, c) - ff(r, r));
            for (ptrdiff_t k = r + 1; k < c; ++k) {
                num = num + (tt(r, k) * ff(k, c) - ff(r, k) * tt(k, c));
            }
            Cx den = tt(c, c) - tt(r, r);
            // Equal eigenvalues leave the caller's value in place.
            if (!is_zero(den)) store(f, r * n + c, smith_quotient(num, den));
            least = std::min(least, norm2(den));
        }
    }
    return least;
}

void triangular_matrix_function(SplitComplex t, ConstSplitComplex u, ptrdiff_t n, SplitComplex f,
                                bool* imag_significant, double* estimate) {
    if (n <= 0) {
        if (imag_significant != nullptr) *imag_significant = false;
        if (estimate != nullptr) *estimate = 0;
        return;
    }
    ConstSplitComplex tc = {t.re, t.im};
    double least = parlett_recurrence(tc, n, f);
    if (estimate != nullptr) {
        double nu = triangle_column_norm(tc, n);
        double sigma = std::sqrt(least);
        double e = sigma > kEps ? nu * kEps / sigma : nu;
        *estimate = std::clamp(e, kEps, 1.0);
    }
    back_transform(t, u, n, f);
    if (imag_significant != nullptr)
        *imag_significant = imaginary_part_significant({f.re, f.im}, n);
}

} // namespace kern
