// The Schur-Cohn stability test of the margins, and the reordering of Schur
// forms and generalised Schur forms that the Riccati solvers use.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "numlib/lti/margin.h"
#include "numlib/lti/riccati.h"

namespace {

using cd = std::complex<double>;

// Coefficients run from the highest power down, so {1, -0.5} is z - 0.5 and {-2, 1} is -2z + 1,
// both with root 0.5. Stable needs every root strictly inside the unit circle, so the root on it
// in z - 1 fails. Leading zeros are expected to be skipped, and an all-zero or constant polynomial
// counts as stable.
TEST(PolyIsSchurStable, RootsInsideOnAndOutsideTheCircle) {
    struct Case {
        std::vector<double> c;
        bool stable;
    };
    const Case cases[] = {
        {{1, -0.5}, true},         // 0.5
        {{1, 0, 0.25}, true},      // +-0.5i
        {{1, -1.5, 0.56}, true},   // 0.7, 0.8
        {{1, -1}, false},          // 1, on the circle
        {{1, 0, 1}, false},        // +-i
        {{1, -1.5, 0.5}, false},   // 1 and 0.5
        {{1, -2}, false},          // 2
        {{1, 0.5, 0.5, 4}, false}, // a product of roots of magnitude 4
        {{0, 0, 1, -0.5}, true},   // leading zeros
        {{-2, 1}, true},           // negative leading coefficient: 0.5
        {{-1, 3}, false},          // 3
        {{0, 0, 0}, true},         // zeros only
        {{5}, true},               // a constant has no root
    };
    for (const Case& c : cases) {
        // Each case hands the call a fresh writable copy. The degree passed is the coefficient
        // count less one, so {0, 0, 1, -0.5} gives 3, with its leading zeros included.
        std::vector<double> work = c.c;
        EXPECT_EQ(poly_is_schur_stable(work.data(), ptrdiff_t(work.size()) - 1), c.stable)
            << "case with " << c.c.size() << " coefficients, first " << c.c[0] << ", last "
            << c.c.back();
    }
}

// Checks that t is upper triangular, u unitary and u t u^H = t0.
void expect_sorted_form(const std::vector<cd>& t, const std::vector<cd>& u,
                        const std::vector<cd>& t0, int n) {
    // Entries below the diagonal must be exactly zero, not merely small.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(t[i * n + j], cd(0)) << i << "," << j;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            cd uu = 0, back = 0;
            for (int k = 0; k < n; ++k) {
                // uu builds entry (i, j) of u^H u and back builds entry (i, j) of u t u^H, so one
                // pass over k checks both that u is unitary and that it carries t back to t0.
                uu += std::conj(u[k * n + i]) * u[k * n + j];
                for (int l = 0; l < n; ++l)
                    back += u[i * n + k] * t[k * n + l] * std::conj(u[j * n + l]);
            }
            EXPECT_NEAR(std::abs(uu - cd(i == j ? 1 : 0)), 0, 1e-14) << i << "," << j;
            EXPECT_NEAR(std::abs(back - t0[i * n + j]), 0, 1e-14) << i << "," << j;
        }
    }
}

// t is the row-major starting form and diagonal is the expected diagonal after sorting; the length
// of diagonal sets n.
struct SortCase {
    std::vector<cd> t;
    bool discrete;
    std::vector<cd> diagonal;
};

// Splits the form into real and imaginary arrays and starts u at the identity, so u comes back as
// the accumulated transformation. After the sort it rebuilds complex matrices for the diagonal and
// similarity checks. Real cases pass null imaginary parts and read them back as zero.
void run_sort(const SortCase& c, bool complex) {
    const int n = int(c.diagonal.size());
    std::vector<double> t_re(n * n), t_im(n * n), u_re(n * n, 0.0), u_im(n * n, 0.0), measure(n);
    for (int k = 0; k < n * n; ++k) {
        t_re[k] = c.t[k].real();
        t_im[k] = c.t[k].imag();
    }
    for (int k = 0; k < n; ++k)
        u_re[k * n + k] = 1;
    schur_sort_stable(t_re.data(), complex ? t_im.data() : nullptr, u_re.data(),
                      complex ? u_im.data() : nullptr, n, c.discrete, measure.data());
    std::vector<cd> t(n * n), u(n * n);
    for (int k = 0; k < n * n; ++k) {
        t[k] = cd(t_re[k], complex ? t_im[k] : 0.0);
        u[k] = cd(u_re[k], complex ? u_im[k] : 0.0);
    }
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(std::abs(t[k * n + k] - c.diagonal[k]), 0, 1e-14) << "diagonal " << k;
    expect_sorted_form(t, u, c.t, n);
}

// Continuous cases treat a negative real part as stable and discrete ones a magnitude below 1.
// Stable entries move to the front in their old order and unstable ones follow, so {2, -1, -3}
// becomes {-1, -3, 2}, and the discrete {-3, 0} puts 0 first.
TEST(SchurSortStable, RealTriangularForms) {
    const SortCase cases[] = {
        // An unstable entry before two stable ones.
        {{2, 1, 0.5, 0, -1, 3, 0, 0, -3}, false, {-1, -3, 2}},
        // No coupling between the two: a pure exchange.
        {{2, 0, 0, -1}, false, {-1, 2}},
        // Discrete: |z| < 1 is stable.
        {{2, 1, 0, 0.5}, true, {0.5, 2}},
        {{-3, 0.25, 0, 0}, true, {0, -3}},
        // Already in order.
        {{-1, 4, 0, 1}, false, {-1, 1}},
    };
    for (const SortCase& c : cases)
        run_sort(c, false);
}

// In the continuous cases 1 + i has a positive real part and goes last, while -1 + 2i and -2 keep
// their order. In the discrete case 0.5i, of magnitude 0.5, moves ahead of 1 + i, of magnitude
// about 1.41.
TEST(SchurSortStable, ComplexTriangularForms) {
    const cd i(0, 1);
    const SortCase cases[] = {
        {{1. + i, 0, 0.3, 0, -1. + 2. * i, 1, 0, 0, -2}, false, {-1. + 2. * i, -2, 1. + i}},
        {{1. + i, 2. - i, 0, -0.5 * i}, false, {-0.5 * i, 1. + i}},
        {{1. + i, 0, 0, 0.5 * i}, true, {0.5 * i, 1. + i}},
    };
    for (const SortCase& c : cases)
        run_sort(c, true);
}

// A small complex solve: x := a^-1 b for n-by-n a (copied) and n-by-k b.
std::vector<cd> solve(std::vector<cd> a, std::vector<cd> b, int n, int k) {
    // Gaussian elimination. For each column c the pivot is the row from c down with the largest
    // magnitude; that row is swapped in a and b alike, then the entries below it are cleared. a
    // and b are taken by value, so the caller's matrices stay untouched.
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(a[r * n + c]) > std::abs(a[p * n + c])) p = r;
        for (int j = 0; j < n; ++j)
            std::swap(a[c * n + j], a[p * n + j]);
        for (int j = 0; j < k; ++j)
            std::swap(b[c * k + j], b[p * k + j]);
        for (int r = c + 1; r < n; ++r) {
            const cd f = a[r * n + c] / a[c * n + c];
            for (int j = c; j < n; ++j)
                a[r * n + j] -= f * a[c * n + j];
            for (int j = 0; j < k; ++j)
                b[r * k + j] -= f * b[c * k + j];
        }
    }
    // Back substitution from the last row up: row c subtracts the rows below it, already solved,
    // before dividing by its pivot.
    for (int c = n - 1; c >= 0; --c) {
        for (int j = 0; j < k; ++j) {
            cd v = b[c * k + j];
            for (int i = c + 1; i < n; ++i)
                v -= a[c * n + i] * b[i * k + j];
            b[c * k + j] = v / a[c * n + c];
        }
    }
    return b;
}

TEST(QzSortStable, StableEigenvaluesFirstAndAnEquivalentPencil) {
    const cd i(0, 1);
    // Eigenvalues s/t: 2 (unstable), 0.5i, infinite (t = 0), -0.3, 1.5 - i, 0.1.
    const int n = 6;
    std::vector<cd> s0(n * n, 0.0), t0(n * n, 0.0);
    const cd sd[] = {2., 0.5 * i, 1., -0.3, 1.5 - i, 0.1};
    const cd td[] = {1., 1., 0., 1., 1., 1.};
    for (int r = 0; r < n; ++r) {
        s0[r * n + r] = sd[r];
        t0[r * n + r] = td[r];
        for (int c = r + 1; c < n; ++c) {
            s0[r * n + c] = cd(0.3 * (r + 1), -0.2 * c);
            t0[r * n + c] = cd(-0.1 * c, 0.25 * r);
        }
    }
    std::vector<double> s_re(n * n), s_im(n * n), t_re(n * n), t_im(n * n), v_re(n * n, 0.0),
        v_im(n * n, 0.0);
    for (int k = 0; k < n * n; ++k) {
        s_re[k] = s0[k].real();
        s_im[k] = s0[k].imag();
        t_re[k] = t0[k].real();
        t_im[k] = t0[k].imag();
    }
    for (int k = 0; k < n; ++k)
        v_re[k * n + k] = 1;
    // V starts at the identity so it returns as the accumulated right transformation; the result
    // is the number of stable eigenvalues, which now lead.
    const ptrdiff_t stable = qz_sort_stable({s_re.data(), s_im.data()}, {t_re.data(), t_im.data()},
                                            {v_re.data(), v_im.data()}, n);
    EXPECT_EQ(stable, 3);
    std::vector<cd> s(n * n), t(n * n), v(n * n);
    for (int k = 0; k < n * n; ++k) {
        s[k] = cd(s_re[k], s_im[k]);
        t[k] = cd(t_re[k], t_im[k]);
        v[k] = cd(v_re[k], v_im[k]);
    }
    // The stable ones in their old order, then the others in theirs.
    const cd order[] = {0.5 * i, -0.3, 0.1};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::abs(s[k * n + k] / t[k * n + k] - order[k]), 0, 1e-14) << k;
    // The unstable ones keep their order too: 2 in row 3, then the infinite one, seen as a zero t
    // diagonal in row 4, then 1.5 - i.
    EXPECT_NEAR(std::abs(s[3 * n + 3] / t[3 * n + 3] - 2.), 0, 1e-14);
    EXPECT_NEAR(std::abs(t[4 * n + 4]), 0, 1e-14);
    EXPECT_NEAR(std::abs(s[5 * n + 5] / t[5 * n + 5] - (1.5 - i)), 0, 1e-14);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < r; ++c) {
            EXPECT_EQ(s[r * n + c], cd(0)) << r << "," << c;
            EXPECT_EQ(t[r * n + c], cd(0)) << r << "," << c;
        }
    }
    // S0 V = Q S and T0 V = Q T with one unitary Q: Q = (S0 V) S^-1.
    auto mul = [&](const std::vector<cd>& a, const std::vector<cd>& b) {
        std::vector<cd> out(n * n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < n; ++c)
                    out[r * n + c] += a[r * n + k] * b[k * n + c];
        return out;
    };
    auto adjoint = [&](const std::vector<cd>& a) {
        std::vector<cd> out(n * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                out[c * n + r] = std::conj(a[r * n + c]);
        return out;
    };
    // Q^H = S (S0 V)^-1 from S^H Q^H = (S0 V)^H.
    const std::vector<cd> qh = solve(adjoint(s), adjoint(mul(s0, v)), n, n);
    const std::vector<cd> q = adjoint(qh);
    const std::vector<cd> qq = mul(qh, q), vv = mul(adjoint(v), v), tv = mul(t0, v), qt = mul(q, t);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const cd eye = r == c ? 1. : 0.;
            EXPECT_NEAR(std::abs(qq[r * n + c] - eye), 0, 1e-13) << r << "," << c;
            EXPECT_NEAR(std::abs(vv[r * n + c] - eye), 0, 1e-13) << r << "," << c;
            EXPECT_NEAR(std::abs(tv[r * n + c] - qt[r * n + c]), 0, 1e-13) << r << "," << c;
        }
    }
}

} // namespace
