// Reordering triangular Schur forms by plane rotations: each exchange of two
// adjacent diagonal entries rotates onto the eigenvector of the second, or
// exchanges the two outright where their coupling is negligible. Each
// stable eigenvalue moves forward past the unstable ones before it, so the
// number of exchanges is the number of such pairs.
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
    // T is triangular: its rows i, i + 1 start at column i, its columns end
    // at row i + 1.
    for (ptrdiff_t j = i; j < n; ++j) {
        const double a = t[i * n + j], b = t[(i + 1) * n + j];
        t[i * n + j] = c * a + s * b;
        t[(i + 1) * n + j] = -s * a + c * b;
    }
    for (double* m : {t, u}) {
        for (ptrdiff_t r = 0, rows = m == t ? i + 2 : n; r < rows; ++r) {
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
    for (ptrdiff_t j = i; j < n; ++j) {
        const Cx a = kern::load(t, i * n + j), b = kern::load(t, (i + 1) * n + j);
        kern::store(t, i * n + j, c * a + sc * b);
        kern::store(t, (i + 1) * n + j, c * b - s * a);
    }
    for (kern::SplitComplex m : {t, u}) {
        for (ptrdiff_t r = 0, rows = m.re == t.re ? i + 2 : n; r < rows; ++r) {
            const Cx a = kern::load(m, r * n + i), b = kern::load(m, r * n + i + 1);
            kern::store(m, r * n + i, c * a + s * b);
            kern::store(m, r * n + i + 1, c * b - sc * a);
        }
    }
    kern::store(t, (i + 1) * n + i, {0, 0});
}

double modulus(Cx a) {
    return kern::modulus(a.re, a.im);
}

// [x, y] := [x, y] G for the columns x = col i, y = col i + 1 over rows
// 0..rows-1, G = [g11 g12; g21 g22].
void rotate_columns(kern::SplitComplex m, ptrdiff_t n, ptrdiff_t rows, ptrdiff_t i, Cx g11, Cx g12,
                    Cx g21, Cx g22) {
    for (ptrdiff_t r = 0; r < rows; ++r) {
        const Cx x = kern::load(m, r * n + i), y = kern::load(m, r * n + i + 1);
        kern::store(m, r * n + i, x * g11 + y * g21);
        kern::store(m, r * n + i + 1, x * g12 + y * g22);
    }
}

// Exchanges the eigenvalues at i and i + 1 of the pencil: V's first column
// is the eigenvector of the second, (c_22 S - s_22 T) z = 0; Q's first
// column the direction S z and T z share, taken from the larger.
void exchange_pencil(kern::SplitComplex s, kern::SplitComplex t, kern::SplitComplex v, ptrdiff_t n,
                     ptrdiff_t i) {
    const ptrdiff_t a = i * n + i, b = i * n + i + 1, d = (i + 1) * n + i + 1;
    const Cx s11 = kern::load(s, a), s12 = kern::load(s, b), s22 = kern::load(s, d);
    const Cx t11 = kern::load(t, a), t12 = kern::load(t, b), t22 = kern::load(t, d);
    const Cx f = t22 * s11 - s22 * t11, g = t22 * s12 - s22 * t12;
    const double rz = std::sqrt(kern::norm2(f) + kern::norm2(g));
    if (!(rz > 0)) return;
    // z = (g, -f)/rz; the second column (conj f, conj g)/rz.
    const Cx z1 = (1 / rz) * g, z2 = (-1 / rz) * f;
    const Cx w1 = (1 / rz) * kern::conj(f), w2 = (1 / rz) * kern::conj(g);
    for (kern::SplitComplex m : {s, t})
        rotate_columns(m, n, i + 2, i, z1, w1, z2, w2);
    rotate_columns(v, n, n, i, z1, w1, z2, w2);
    // S z and T z now stand in column i, rows i and i + 1.
    Cx p = kern::load(s, a), q = kern::load(s, (i + 1) * n + i);
    const Cx tp = kern::load(t, a), tq = kern::load(t, (i + 1) * n + i);
    if (modulus(tp) + modulus(tq) > modulus(p) + modulus(q)) {
        p = tp;
        q = tq;
    }
    const double rq = std::sqrt(kern::norm2(p) + kern::norm2(q));
    if (!(rq > 0)) return;
    const Cx q1 = (1 / rq) * p, q2 = (1 / rq) * q;
    // Rows i, i + 1 := Q^H [row i; row i + 1] with Q = [q1, -conj q2; q2, conj q1].
    for (kern::SplitComplex m : {s, t}) {
        for (ptrdiff_t j = i; j < n; ++j) {
            const Cx x = kern::load(m, i * n + j), y = kern::load(m, (i + 1) * n + j);
            kern::store(m, i * n + j, kern::conj(q1) * x + kern::conj(q2) * y);
            kern::store(m, (i + 1) * n + j, q1 * y - q2 * x);
        }
        kern::store(m, (i + 1) * n + i, {0, 0});
    }
}

} // namespace

void schur_sort_stable(double* t_re, double* t_im, double* u_re, double* u_im, ptrdiff_t n,
                       bool discrete, double* measure) {
    for (ptrdiff_t k = 0; k < n; ++k) {
        const double re = t_re[k * n + k], im = t_im ? t_im[k * n + k] : 0.0;
        measure[k] = discrete ? re * re + im * im - 1 : re;
    }
    ptrdiff_t next = 0;
    for (ptrdiff_t k = 0; k < n; ++k) {
        if (measure[k] > 0) continue;
        for (ptrdiff_t i = k - 1; i >= next; --i) {
            if (t_im)
                exchange_complex({t_re, t_im}, {u_re, u_im}, n, i);
            else
                exchange_real(t_re, u_re, n, i);
            std::swap(measure[i], measure[i + 1]);
        }
        ++next;
    }
}

ptrdiff_t qz_sort_stable(kern::SplitComplex s, kern::SplitComplex t, kern::SplitComplex v,
                         ptrdiff_t n) {
    auto stable = [&](ptrdiff_t k) {
        return modulus(kern::load(s, k * n + k)) < modulus(kern::load(t, k * n + k));
    };
    ptrdiff_t next = 0;
    for (ptrdiff_t k = 0; k < n; ++k) {
        if (!stable(k)) continue;
        for (ptrdiff_t i = k - 1; i >= next; --i)
            exchange_pencil(s, t, v, n, i);
        ++next;
    }
    return next;
}
