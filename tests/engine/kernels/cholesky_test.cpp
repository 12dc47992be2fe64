// Cholesky factorisation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/kernels/cholesky.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

// Each case factors a copy of a in place and compares the whole row-major result exactly. For {4,
// 2, 2, 3}: r00 = sqrt(4) = 2, r01 = 2 / 2 = 1, r11 = sqrt(3 - 1 * 1) = sqrt(2), and the entry
// below the diagonal comes back as 0. The 99 case shows that this zero is written, not read. {1,
// 2, 2, 1} fails at the second pivot, 1 - 2 * 2 = -3. {0} shows that a zero pivot fails as well as
// a negative one.
TEST(Cholesky, RealTable) {
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        ptrdiff_t n;
        std::vector<double> a;
        bool ok;
        // The expected factor, row-major, with the strict lower triangle 0.
        std::vector<double> r; // checked when ok
    };
    const Case cases[] = {
        {"two by two", 2, {4, 2, 2, 3}, true, {2, 1, 0, r2}},
        {"lower triangle not read", 2, {4, 2, 99, 3}, true, {2, 1, 0, r2}},
        {"negative second pivot", 2, {1, 2, 2, 1}, false, {}},
        {"zero pivot rejected", 1, {0}, false, {}},
        {"negative first pivot", 2, {-1, 0, 0, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kernel works in place and the table is const, so each case gets its own copy.
        std::vector<double> a = c.a;
        EXPECT_EQ(kern::cholesky(a.data(), c.n), c.ok);
        if (c.ok) {
            // Exact equality holds because 3 - 1 is exactly 2 and sqrt is correctly rounded.
            EXPECT_EQ(a, c.r);
        }
    }
}

// With n = 0 both kernels report success and write neither canary; the complex call uses the two
// adjacent doubles as one-element real and imaginary arrays.
TEST(Cholesky, EmptyMatrixTouchesNothing) {
    double canary[2] = {-1, -2};
    EXPECT_TRUE(kern::cholesky(canary, 0));
    EXPECT_TRUE(kern::cholesky_complex({canary, canary + 1}, 0));
    EXPECT_EQ(canary[0], -1);
    EXPECT_EQ(canary[1], -2);
}

// Trace: r00 = sqrt(2), r01 = (0 + 1i) / sqrt(2), so the imaginary part of r01 is 1/sqrt(2). r11 =
// sqrt(2 - |r01|^2) = sqrt(1.5). Both parts below the diagonal become 0.
TEST(Cholesky, ComplexExampleKeepsImaginaryDiagonal) {
    // [[2, i], [-i, 2]] with imaginary parts 0.5 and -3 on the diagonal,
    // which are neither read nor changed.
    double re[4] = {2, 0, 0, 2};
    double im[4] = {0.5, 1, -1, -3};
    ASSERT_TRUE(kern::cholesky_complex({re, im}, 2));
    EXPECT_EQ(re[0], std::sqrt(2.0));
    EXPECT_EQ(im[0], 0.5);
    EXPECT_EQ(re[1], 0);
    EXPECT_NEAR(im[1], 1 / std::sqrt(2.0), 1e-15);
    EXPECT_EQ(re[2], 0);
    EXPECT_EQ(im[2], 0);
    EXPECT_NEAR(re[3], std::sqrt(1.5), 1e-15);
    EXPECT_EQ(im[3], -3);

    // [[1, 2i], [-2i, 1]] gives a second pivot of 1 - |2i|^2 = -3, so the complex kernel must
    // fail.
    double bad_re[4] = {1, 0, 0, 1};
    double bad_im[4] = {0, 2, -2, 0};
    EXPECT_FALSE(kern::cholesky_complex({bad_re, bad_im}, 2));
}

// R^H R against the upper triangle and the real diagonal of a, with exact
// zeros below R's diagonal and a positive diagonal.
void check_factor(const CMat& a, const CMat& r) {
    ptrdiff_t n = a.rows;
    // rr is R^H R, which is compared with a on and above the diagonal only.
    CMat rr = mul(adjoint(r), r);
    for (ptrdiff_t i = 0; i < n; ++i) {
        EXPECT_GT(r.at(i, i).real(), 0);
        for (ptrdiff_t j = 0; j < i; ++j) {
            EXPECT_EQ(r.at(i, j), cplx(0, 0));
        }
        for (ptrdiff_t j = i; j < n; ++j) {
            // The diagonal of R^H R is real in exact arithmetic, so only real parts are compared
            // there. The tolerance is 200 * n * eps times the larger of 1 and a's largest modulus.
            cplx want = i == j ? cplx(a.at(i, i).real(), 0) : a.at(i, j);
            cplx got = i == j ? cplx(rr.at(i, i).real(), 0) : rr.at(i, j);
            EXPECT_LE(std::abs(got - want), tol(n, scale(a))) << i << "," << j;
        }
    }
}

TEST(Cholesky, ReconstructsPositiveDefiniteMatrices) {
    uint64_t seed = 900;
    for (ptrdiff_t n : {1, 3, 10, 40}) {
        for (bool complex : {false, true}) {
            SCOPED_TRACE("n=" + std::to_string(n) + (complex ? " complex" : " real"));
            CMat b =
                complex ? random_complex(n, n, seed++) : random_real(n, n, seed++).to_complex();
            // B B^H is Hermitian positive semidefinite; adding 0.1 to each diagonal entry makes
            // every eigenvalue at least 0.1, so every pivot stays positive.
            CMat a = mul(b, adjoint(b));
            for (ptrdiff_t i = 0; i < n; ++i) {
                a.re()[i * n + i] += 0.1;
                // Zeroing the imaginary diagonal keeps a exactly Hermitian, whatever rounding mul
                // left there.
                a.im()[i * n + i] = 0;
            }
            // Garbage in the lower triangle must not matter.
            CMat r = a;
            for (ptrdiff_t i = 1; i < n; ++i) {
                // Column 0 below the diagonal gets 1e300, which would overflow or wreck the factor
                // if the kernel read it.
                r.set(i, 0, {1e300, complex ? -7.0 : 0.0});
            }
            if (complex) {
                ASSERT_TRUE(kern::cholesky_complex(r.split(), n));
            } else {
                // The real kernel sees only the real half; the imaginary half stays zero, so
                // check_factor's complex comparison fits both kernels.
                ASSERT_TRUE(kern::cholesky(r.re(), n));
            }
            check_factor(a, r);
        }
    }
}

} // namespace
