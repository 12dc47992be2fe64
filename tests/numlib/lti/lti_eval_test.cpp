// The LTI evaluation routines: transfer functions and state-space models at
// complex points, and the default frequency ranges and time spans.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "engine/kernels/roots.h"
#include "numlib/lti/lti_eval.h"

namespace {

using cd = std::complex<double>;

// NaN matches NaN; other values agree to a few units of rounding.
bool same(double x, double want) {
    // NaN and infinite expectations need an exact match in kind and sign; finite ones allow 1e-15
    // relative to the expected value, with the 1 keeping the bound at 1e-15 absolute near zero.
    if (std::isnan(want)) return std::isnan(x);
    if (std::isinf(want)) return x == want;
    return std::fabs(x - want) <= 1e-15 * (1 + std::fabs(want));
}

TEST(TfEvalComplex, ClosedFormsAndPoles) {
    struct Case {
        std::vector<double> num, den;
        double s_re, s_im, re, im;
    };
    const double nan = std::nan(""), inf = INFINITY;
    // Coefficients run from the highest power down; at s = 1 + i the last case gives 2s = 2 + 2i
    // over s^2 + 4 = 4 + 2i, which is 0.6 + 0.2i. The pole cases fix what a zero denominator
    // yields: infinity for a real nonzero numerator, NaN with zero imaginary part for 0/0, and NaN
    // in both parts for a complex numerator.
    const Case cases[] = {
        {{1}, {1, 1}, 0, 1, 0.5, -0.5},      // 1/(s + 1) at i
        {{1}, {1, 1}, -1, 0, inf, 0},        // a pole, real numerator value
        {{0}, {1, 1}, -1, 0, nan, 0},        // 0/0
        {{1, 2}, {1, 0, 1}, 0, 1, nan, nan}, // (2 + i)/0 at the pole i
        {{2, 0}, {1, 0, 4}, 1, 1, 0.6, 0.2}, // (2 + 2i)/(4 + 2i)
    };
    for (const Case& c : cases) {
        double re, im;
        // Each degree passed is the coefficient count minus one.
        tf_eval_complex(c.num.data(), ptrdiff_t(c.num.size()) - 1, c.den.data(),
                        ptrdiff_t(c.den.size()) - 1, c.s_re, c.s_im, &re, &im);
        EXPECT_TRUE(same(re, c.re) && same(im, c.im))
            << "at " << c.s_re << "+" << c.s_im << "i: " << re << " " << im;
    }
}

TEST(TfEvalComplex, MatchesComplexHornerOnRandomModels) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int trial = 0; trial < 200; ++trial) {
        // Denominator degree n runs from 1 to 6 and numerator degree a from 0 to n, never above n;
        // trial 8 gives n = 3 and a = 0. The fixed seed makes every run draw the same models.
        const ptrdiff_t n = 1 + trial % 6, a = trial % (n + 1);
        std::vector<double> num(a + 1), den(n + 1);
        for (double& x : num)
            x = u(gen);
        for (double& x : den)
            x = u(gen);
        const cd s(u(gen), u(gen));
        // The reference value comes from complex Horner, leading coefficient first, which is the
        // same order tf_eval_complex is given.
        cd nv = 0, dv = 0;
        for (double x : num)
            nv = nv * s + x;
        for (double x : den)
            dv = dv * s + x;
        const cd want = nv / dv;
        double re, im;
        tf_eval_complex(num.data(), a, den.data(), n, s.real(), s.imag(), &re, &im);
        EXPECT_LE(std::abs(cd(re, im) - want), 1e-14 * std::abs(want)) << "trial " << trial;
    }
}

// Coefficient vector of the polynomial with the given real roots, one longer than the root list.
std::vector<double> poly_of(const std::vector<double>& roots) {
    std::vector<double> c(roots.size() + 1);
    kern::poly_from_real_roots(roots.data(), ptrdiff_t(roots.size()), c.data());
    return c;
}

// Square row-major matrix with d on its diagonal, so its eigenvalues are exactly the roots given
// to poly_of and the tf and ss forms describe the same poles.
std::vector<double> diagonal(const std::vector<double>& d) {
    const size_t n = d.size();
    std::vector<double> a(n * n, 0.0);
    for (size_t k = 0; k < n; ++k)
        a[k * n + k] = d[k];
    return a;
}

TEST(LtiFreqRange, TableOfPoles) {
    struct Case {
        std::vector<double> poles;
        bool log_axis;
        double lo, hi;
    };
    const std::vector<double> seven = {-1, -2, -3, -4, -5, -6, -2e6};
    // Both forms of the same poles must give the same range; with -1 and -100 the log range 0.1 to
    // 1000 reaches one decade below the slowest pole magnitude and one above the fastest.
    const Case cases[] = {
        {{}, false, 1, 10},           {{}, true, 1, 10},
        {{-1, -100}, false, 0, 1000}, {{-1, -100}, true, 0.1, 1000},
        {{0}, false, 0, 10},          {{0}, true, 1e-3, 10},
        {seven, false, 0, 1e6},       {seven, true, 100, 1e6},
    };
    for (const Case& c : cases) {
        const ptrdiff_t n = ptrdiff_t(c.poles.size());
        const std::vector<double> den = poly_of(c.poles), a = diagonal(c.poles);
        // One scratch buffer sized for both forms serves both calls in turn.
        std::vector<double> scratch(lti_tf_scratch(n) + lti_ss_scratch(n) + 1);
        double lo, hi;
        lti_freq_range_tf(den.data(), n, c.log_axis, &lo, &hi, scratch.data());
        // The tolerance scales with hi, so an expected lower end of 0 still gets a nonzero
        // tolerance.
        EXPECT_NEAR(lo, c.lo, 1e-9 * c.hi) << n << " poles, log " << c.log_axis;
        EXPECT_NEAR(hi, c.hi, 1e-9 * c.hi) << n << " poles, log " << c.log_axis;
        lti_freq_range_ss(a.data(), n, c.log_axis, &lo, &hi, scratch.data());
        EXPECT_NEAR(lo, c.lo, 1e-9 * c.hi) << n << " states, log " << c.log_axis;
        EXPECT_NEAR(hi, c.hi, 1e-9 * c.hi) << n << " states, log " << c.log_axis;
    }
}

TEST(LtiTimeSpan, TableOfPoles) {
    struct Case {
        std::vector<double> poles;
        double span;
    };
    // The tolerance is 1e-9 times the span, so the cases expecting 0, a pole at -1e-6 and a double
    // pole at 0, must match exactly.
    const Case cases[] = {
        {{}, 10}, {{-1, -2}, 15}, {{-2e-6}, 1e6}, {{-1e-6}, 0}, {{0, 0}, 0},
    };
    for (const Case& c : cases) {
        const ptrdiff_t n = ptrdiff_t(c.poles.size());
        const std::vector<double> den = poly_of(c.poles), a = diagonal(c.poles);
        std::vector<double> scratch(lti_tf_scratch(n) + lti_ss_scratch(n) + 1);
        EXPECT_NEAR(lti_time_span_tf(den.data(), n, scratch.data()), c.span, 1e-9 * c.span) << n;
        EXPECT_NEAR(lti_time_span_ss(a.data(), n, scratch.data()), c.span, 1e-9 * c.span) << n;
    }
}

TEST(LtiTimeSpan, DiscretePolesCountByTheirContinuousMagnitude) {
    // z = 0.5 with T = 0.1: |ln 0.5| / 0.1, contributing 10 * 0.1 / ln 2.
    const double den[] = {1, -0.5}, a[] = {0.5};
    double scratch[8];
    const double want = 1 / std::log(2.0);
    // den is z - 0.5, of degree 1, and a holds the same pole as a 1-by-1 state matrix.
    EXPECT_NEAR(lti_time_span_dtf(den, 1, 0.1, scratch), want, 1e-12);
    EXPECT_NEAR(lti_time_span_dss(a, 1, 0.1, scratch), want, 1e-12);
    EXPECT_NEAR(want, 1.4427, 1e-4);
    const double constant[] = {3};
    // A constant denominator has no poles and gives 10, the same as the continuous case with no
    // poles.
    EXPECT_EQ(lti_time_span_dtf(constant, 0, 0.1, scratch), 10);
}

// G(s) = C (sI - A)^-1 B + D by Gaussian elimination in complex arithmetic.
std::vector<cd> direct_response(const std::vector<double>& a, const std::vector<double>& b,
                                const std::vector<double>& c, const std::vector<double>& d, int n,
                                int m, int p, cd s) {
    // g holds the p-by-m response row-major; each input column i is solved separately from (sI -
    // A) x = B(:, i), then y = C x + D(:, i) fills column i.
    std::vector<cd> g(p * m);
    for (int i = 0; i < m; ++i) {
        std::vector<cd> mat(n * n), x(n);
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < n; ++k)
                mat[r * n + k] = (r == k ? s : cd(0)) - a[r * n + k];
            x[r] = b[r * m + i];
        }
        for (int k = 0; k < n; ++k) {
            // Partial pivoting on the largest modulus in column k, swapping whole rows of the
            // matrix and the right side together.
            int piv = k;
            for (int r = k + 1; r < n; ++r)
                if (std::abs(mat[r * n + k]) > std::abs(mat[piv * n + k])) piv = r;
            for (int j = 0; j < n; ++j)
                std::swap(mat[k * n + j], mat[piv * n + j]);
            std::swap(x[k], x[piv]);
            for (int r = k + 1; r < n; ++r) {
                const cd f = mat[r * n + k] / mat[k * n + k];
                // Starting at j = k is enough, since the columns left of k are already zero in
                // both rows.
                for (int j = k; j < n; ++j)
                    mat[r * n + j] -= f * mat[k * n + j];
                x[r] -= f * x[k];
            }
        }
        // Back substitution on the upper triangle left by elimination.
        for (int k = n - 1; k >= 0; --k) {
            for (int j = k + 1; j < n; ++j)
                x[k] -= mat[k * n + j] * x[j];
            x[k] /= mat[k * n + k];
        }
        for (int j = 0; j < p; ++j) {
            cd y = d[j * m + i];
            for (int k = 0; k < n; ++k)
                y += c[j * n + k] * x[k];
            g[j * m + i] = y;
        }
    }
    return g;
}

TEST(LtiFreqResponse, MatchesDirectSolveAndKeepsInputs) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 3, m = 2, p = 2;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<double> a(n * n), b(n * m), c(p * n), d(p * m);
        for (auto* v : {&a, &b, &c, &d})
            for (double& x : *v)
                x = u(gen);
        // The imaginary part lies in (0, 2), keeping s off the real axis, where the real
        // eigenvalues of the random real A lie.
        const cd s(u(gen), 1 + u(gen));
        const auto g = direct_response(a, b, c, d, n, m, p, s);
        // Copies used afterwards to check, byte for byte, that no routine wrote into its inputs.
        const auto a0 = a, b0 = b, c0 = c, d0 = d;
        // One input: column 0 of B and D.
        std::vector<double> b_col(n), d_col(p), y_re(p), y_im(p);
        for (int k = 0; k < n; ++k)
            b_col[k] = b[k * m];
        for (int j = 0; j < p; ++j)
            d_col[j] = d[j * m];
        std::vector<double> scratch(lti_freq_response_ss_scratch(n, p));
        // This routine takes the output count p before the state count n, unlike the sv routine's
        // order n, p, m.
        lti_freq_response_ss(a.data(), b_col.data(), c.data(), d_col.data(), p, n, s.real(),
                             s.imag(), y_re.data(), y_im.data(), scratch.data());
        for (int j = 0; j < p; ++j)
            EXPECT_LE(std::abs(cd(y_re[j], y_im[j]) - g[j * m]), 1e-12 * std::abs(g[j * m]));
        // Singular values of the 2-by-2 G: square roots of the eigenvalues
        // of G^H G.
        const cd h00 = std::norm(g[0]) + std::norm(g[2]), h11 = std::norm(g[1]) + std::norm(g[3]);
        const cd h01 = std::conj(g[0]) * g[1] + std::conj(g[2]) * g[3];
        const double tr = (h00 + h11).real() / 2, det = (h00 * h11).real() - std::norm(h01);
        const double root = std::sqrt(tr * tr - det);
        const double want[2] = {std::sqrt(tr + root), std::sqrt(tr - root)};
        std::vector<double> sv(m), scratch_sv(lti_freq_response_sv_scratch(n, p, m));
        ASSERT_TRUE(lti_freq_response_sv(a.data(), b.data(), c.data(), d.data(), n, p, m, s.real(),
                                         s.imag(), sv.data(), scratch_sv.data()));
        EXPECT_NEAR(sv[0], want[0], 1e-12 * want[0]);
        // The smaller value comes from tr - root, which loses digits to cancellation, so it is
        // checked against the larger value with a looser factor.
        EXPECT_NEAR(sv[1], want[1], 1e-10 * want[0]);
        // One input and one output: the singular value is |G|.
        double sv1;
        std::vector<double> scratch1(lti_freq_response_sv_scratch(n, 1, 1));
        ASSERT_TRUE(lti_freq_response_sv(a.data(), b_col.data(), c.data(), d_col.data(), n, 1, 1,
                                         s.real(), s.imag(), &sv1, scratch1.data()));
        EXPECT_NEAR(sv1, std::abs(g[0]), 1e-12 * std::abs(g[0]));
        // memcmp compares bit patterns, so even writing the same value in another form, such as -0
        // for 0, counts as a change.
        EXPECT_EQ(std::memcmp(a.data(), a0.data(), a.size() * 8), 0);
        EXPECT_EQ(std::memcmp(b.data(), b0.data(), b.size() * 8), 0);
        EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * 8), 0);
        EXPECT_EQ(std::memcmp(d.data(), d0.data(), d.size() * 8), 0);
    }
}

TEST(LtiFreqRange, KeepsTheCallersPolynomialAndMatrix) {
    const std::vector<double> den = poly_of({-1, -3, -5}), a = diagonal({-1, -3, -5});
    const auto den0 = den, a0 = a;
    // One buffer sized by lti_ss_scratch(3) serves the tf call as well.
    std::vector<double> scratch(lti_ss_scratch(3));
    double lo, hi;
    lti_freq_range_tf(den.data(), 3, true, &lo, &hi, scratch.data());
    lti_freq_range_ss(a.data(), 3, true, &lo, &hi, scratch.data());
    EXPECT_EQ(den, den0);
    EXPECT_EQ(a, a0);
}

} // namespace
