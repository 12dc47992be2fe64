// The Schur-Cohn stability test of the margins, and the reordering of Schur
// forms that the Riccati solvers use.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "numlib/lti/margin.h"
#include "numlib/lti/riccati.h"

namespace {

using cd = std::complex<double>;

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
        std::vector<double> work = c.c;
        EXPECT_EQ(poly_is_schur_stable(work.data(), ptrdiff_t(work.size()) - 1), c.stable)
            << "case with " << c.c.size() << " coefficients, first " << c.c[0] << ", last "
            << c.c.back();
    }
}

// Checks that t is upper triangular, u unitary and u t u^H = t0.
void expect_sorted_form(const std::vector<cd>& t, const std::vector<cd>& u,
                        const std::vector<cd>& t0, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(t[i * n + j], cd(0)) << i << "," << j;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            cd uu = 0, back = 0;
            for (int k = 0; k < n; ++k) {
                uu += std::conj(u[k * n + i]) * u[k * n + j];
                for (int l = 0; l < n; ++l)
                    back += u[i * n + k] * t[k * n + l] * std::conj(u[j * n + l]);
            }
            EXPECT_NEAR(std::abs(uu - cd(i == j ? 1 : 0)), 0, 1e-14) << i << "," << j;
            EXPECT_NEAR(std::abs(back - t0[i * n + j]), 0, 1e-14) << i << "," << j;
        }
    }
}

struct SortCase {
    std::vector<cd> t;
    bool discrete;
    std::vector<cd> diagonal;
};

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

} // namespace
