// Reordering a triangular Schur form by plane rotations: each exchange of
// two adjacent diagonal entries rotates onto the eigenvector of the second,
// or exchanges the two outright where their coupling is negligible.
#include <cmath>
#include <utility>

#include "engine/kernels/complex_arith.h"
#include "numlib/lti/riccati.h"

namespace {

using kern::Cx;

// A coupling below this, relative to the diagonal entries, makes the
// rotation a pure exchange.
bool negligible(double coupling, double t11, double t22) {
    return coupling < 10 * kern::kEps * (t11 + t22);
}

void exchange_real(double* t, double* u, ptrdiff_t n, ptrdiff_t i) {
    const double t11 = t[i * n + i], t22 = t[(i + 1) * n + i + 1], t12 = t[i * n + i + 1];
    double c = 0, s = 1;
    if (!negligible(std::fabs(t12), std::fabs(t11), std::fabs(t22))) {
        const double h = (t22 - t11) / t12;
        c = 1 / std::sqrt(h * h + 1);
        s = c * h;
    }
    for (ptrdiff_t j = 0; j < n; ++j) {
        const double a = t[i * n + j], b = t[(i + 1) * n + j];
        t[i * n + j] = c * a + s * b;
        t[(i + 1) * n + j] = -s * a + c * b;
    }
    for (double* m : {t, u}) {
        for (ptrdiff_t r = 0; r < n; ++r) {
            const double a = m[r * n + i], b = m[r * n + i + 1];
            m[r * n + i] = c * a + s * b;
            m[r * n + i + 1] = -s * a + c * b;
        }
    }
    t[(i + 1) * n + i] = 0;
}

void exchange_complex(kern::SplitComplex t, kern::SplitComplex u, ptrdiff_t n, ptrdiff_t i) {
    const Cx t11 = kern::load(t, i * n + i), t22 = kern::load(t, (i + 1) * n + i + 1);
    const Cx t12 = kern::load(t, i * n + i + 1);
    double c = 0;
    Cx s{1, 0};
    const double coupling = kern::modulus(t12.re, t12.im);
    if (!negligible(coupling, kern::modulus(t11.re, t11.im), kern::modulus(t22.re, t22.im))) {
        const Cx rho = kern::smith_quotient(t22 - t11, t12);
        c = 1 / std::sqrt(kern::norm2(rho) + 1);
        s = c * rho;
    }
    const Cx sc = kern::conj(s);
    for (ptrdiff_t j = 0; j < n; ++j) {
        const Cx a = kern::load(t, i * n + j), b = kern::load(t, (i + 1) * n + j);
        kern::store(t, i * n + j, c * a + sc * b);
        kern::store(t, (i + 1) * n + j, c * b - s * a);
    }
    for (kern::SplitComplex m : {t, u}) {
        for (ptrdiff_t r = 0; r < n; ++r) {
            const Cx a = kern::load(m, r * n + i), b = kern::load(m, r * n + i + 1);
            kern::store(m, r * n + i, c * a + s * b);
            kern::store(m, r * n + i + 1, c * b - sc * a);
        }
    }
    kern::store(t, (i + 1) * n + i, {0, 0});
}

} // namespace

void schur_sort_stable(double* t_re, double* t_im, double* u_re, double* u_im, ptrdiff_t n,
                       bool discrete, double* measure) {
    for (ptrdiff_t k = 0; k < n; ++k) {
        const double re = t_re[k * n + k], im = t_im ? t_im[k * n + k] : 0.0;
        measure[k] = discrete ? re * re + im * im - 1 : re;
    }
    for (;;) {
        ptrdiff_t i = 0;
        while (i + 1 < n && !(measure[i] > 0 && measure[i + 1] <= 0))
            ++i;
        if (i + 1 >= n) return;
        if (t_im)
            exchange_complex({t_re, t_im}, {u_re, u_im}, n, i);
        else
            exchange_real(t_re, u_re, n, i);
        std::swap(measure[i], measure[i + 1]);
    }
}
