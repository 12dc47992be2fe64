// Cholesky factorisation, column by column: L[i][k] = R[k][i] lives in the
// strictly lower triangle until one final pass moves it into place.
#include "engine/kernels/cholesky.h"

#include <cmath>

#include "engine/kernels/complex_arith.h"

namespace kern {

bool cholesky(double* a, ptrdiff_t n) {
    for (ptrdiff_t j = 0; j < n; ++j) {
        const double* lj = a + j * n;
        double s = 0;
        for (ptrdiff_t k = 0; k < j; ++k) {
            s += lj[k] * lj[k];
        }
        double d = a[j * n + j] - s;
        // A NaN pivot passes and spreads.
        if (d <= 0) return false;
        double r = std::sqrt(d);
        for (ptrdiff_t i = j + 1; i < n; ++i) {
            double* li = a + i * n;
            double t = 0;
            for (ptrdiff_t k = 0; k < j; ++k) {
                t += lj[k] * li[k];
            }
            li[j] = (a[j * n + i] - t) / r;
        }
        a[j * n + j] = r;
    }
    for (ptrdiff_t j = 1; j < n; ++j) {
        for (ptrdiff_t k = 0; k < j; ++k) {
            a[k * n + j] = a[j * n + k];
            a[j * n + k] = 0;
        }
    }
    return true;
}

bool cholesky_complex(SplitComplex a, ptrdiff_t n) {
    for (ptrdiff_t j = 0; j < n; ++j) {
        double s = 0;
        for (ptrdiff_t k = 0; k < j; ++k) {
            s += norm2(load(a, j * n + k));
        }
        double d = a.re[j * n + j] - s;
        if (d <= 0) return false;
        double r = std::sqrt(d);
        for (ptrdiff_t i = j + 1; i < n; ++i) {
            Cx t = {0, 0};
            for (ptrdiff_t k = 0; k < j; ++k) {
                t = t + load(a, i * n + k) * conj(load(a, j * n + k));
            }
            Cx x = load(a, j * n + i) - t;
            store(a, i * n + j, {x.re / r, x.im / r});
        }
        a.re[j * n + j] = r;
    }
    // L holds R's transpose, not its conjugate transpose: moved as it is.
    for (ptrdiff_t j = 1; j < n; ++j) {
        for (ptrdiff_t k = 0; k < j; ++k) {
            store(a, k * n + j, load(a, j * n + k));
            store(a, j * n + k, {0, 0});
        }
    }
    return true;
}

} // namespace kern
