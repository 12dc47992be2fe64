// Matrix exponential and scalar powers of matrices: closed forms of
// diagonal, triangular and rotation generators, the scaling boundary, odd and
// even squaring counts, large and infinite norms, and powers against
// repeated products.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/kernels/expm.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Result {
    bool ok = false;
    Mat e;
    Mat a_after;
};

Result expm_of(const Mat& a) {
    ptrdiff_t n = a.rows;
    Result r{false, Mat(n, n), a};
    std::vector<double> scratch(kern::expm_real_scratch(n));
    r.ok = kern::expm_real(r.a_after.p(), n, r.e.p(), scratch.data());
    return r;
}

struct CResult {
    bool ok = false;
    CMat e;
};

CResult expm_of(CMat a) {
    ptrdiff_t n = a.rows;
    CResult r{false, CMat(n, n)};
    std::vector<double> scratch(kern::expm_complex_scratch(n));
    r.ok = kern::expm_complex(a.block(), n, r.e.block(), scratch.data());
    return r;
}

// Entry-wise distance relative to the larger of 1 and want's largest entry.
double rel_dist(const Mat& got, const Mat& want) {
    CMat w = want.to_complex();
    return dist(got.to_complex(), w) / scale(w);
}

Mat times(double f, Mat m) {
    for (double& v : m.a) {
        v *= f;
    }
    return m;
}
CMat times(double f, CMat m) {
    for (double& v : m.data) {
        v *= f;
    }
    return m;
}

Mat diag(std::vector<double> d) {
    auto n = static_cast<ptrdiff_t>(d.size());
    Mat m(n, n);
    for (ptrdiff_t i = 0; i < n; ++i) {
        m.at(i, i) = d[static_cast<size_t>(i)];
    }
    return m;
}

TEST(Expm, DiagonalAndTriangularGenerators) {
    // exp([[a, b], [0, c]]) = [[e^a, b (e^a - e^c) / (a - c)], [0, e^c]].
    auto triangular = [](double a, double b, double c) {
        return Mat(2, 2, {std::exp(a), b * (std::exp(a) - std::exp(c)) / (a - c), 0, std::exp(c)});
    };
    struct Case {
        std::string name;
        Mat a;
        Mat want;
    };
    const Case cases[] = {
        {"zero", Mat(3, 3), real_part(identity(3))},
        {"one by one", Mat(1, 1, {0.3}), Mat(1, 1, {std::exp(0.3)})},
        {"diagonal", diag({1, -2, 0.25, 10}),
         diag({std::exp(1.0), std::exp(-2.0), std::exp(0.25), std::exp(10.0)})},
        // Norms 0.6 and 1.2: one squaring, then two (the result then lies
        // in e directly rather than in the scratch).
        {"odd squarings", Mat(2, 2, {0.1, 0.5, 0, -0.2}), triangular(0.1, 0.5, -0.2)},
        {"even squarings", Mat(2, 2, {0.2, 1.0, 0, -0.4}), triangular(0.2, 1.0, -0.4)},
        {"many squarings", Mat(2, 2, {3, 40, 0, -5}), triangular(3, 40, -5)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Result r = expm_of(k.a);
        ASSERT_TRUE(r.ok);
        EXPECT_LE(rel_dist(r.e, k.want), 1e-13);
    }
}

TEST(Expm, ScalingStartsAtNormOneHalf) {
    // A is left divided by 2^s.
    Mat half(2, 2, {0.25, 0.25, 0, 0});
    Result r = expm_of(half);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.a_after.a, (std::vector<double>{0.125, 0.125, 0, 0}));

    Mat below(2, 2, {0.25, 0.25 - 0x1p-40, 0, 0});
    r = expm_of(below);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.a_after.a, below.a);
}

TEST(Expm, RotationGenerators) {
    // Beyond 2^29 the scaling must go on, or the Pade step sees a large norm.
    for (double t : {1e-3, 1.0, 10.0, 1e3, 1e6, 1e10}) {
        SCOPED_TRACE(t);
        Result r = expm_of(Mat(2, 2, {0, t, -t, 0}));
        ASSERT_TRUE(r.ok);
        Mat want(2, 2, {std::cos(t), std::sin(t), -std::sin(t), std::cos(t)});
        // Each squaring doubles the angle's rounding error.
        EXPECT_LE(rel_dist(r.e, want), 100 * DBL_EPSILON * std::max(1.0, t));
    }
}

TEST(Expm, LargeFiniteNorms) {
    // The nilpotent part is exact through every squaring.
    Result r = expm_of(Mat(2, 2, {0, 1e200, 0, 0}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.e.a, (std::vector<double>{1, 1e200, 0, 1}));

    r = expm_of(diag({-1e300, 0}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.e.a, (std::vector<double>{0, 0, 0, 1}));

    r = expm_of(Mat(1, 1, {-DBL_MAX}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.e.a, std::vector<double>{0});
}

TEST(Expm, InfiniteNormFailsAndNanSpreads) {
    Mat a(2, 2, {1, INFINITY, 0, 1});
    EXPECT_FALSE(expm_of(a).ok);
    CMat c = a.to_complex();
    EXPECT_FALSE(expm_of(c).ok);
    c = Mat(2, 2, {1, 0, 0, 1}).to_complex();
    c.im()[1] = -INFINITY;
    EXPECT_FALSE(expm_of(c).ok);

    Result r = expm_of(Mat(2, 2, {1, kNaN, 0, 1}));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(std::isnan(r.e.at(0, 1)));
}

TEST(Expm, ComplexAgreesWithRealEmbedding) {
    // exp of [[B, -C], [C, B]] is [[Re E, -Im E], [Im E, Re E]] for
    // E = exp(B + iC).
    uint64_t seed = 11;
    for (ptrdiff_t n : {1, 2, 4, 7}) {
        SCOPED_TRACE(n);
        CMat a = times(3, random_complex(n, n, seed++));
        Mat big(2 * n, 2 * n);
        for (ptrdiff_t i = 0; i < n; ++i) {
            for (ptrdiff_t j = 0; j < n; ++j) {
                big.at(i, j) = big.at(n + i, n + j) = a.at(i, j).real();
                big.at(n + i, j) = a.at(i, j).imag();
                big.at(i, n + j) = -a.at(i, j).imag();
            }
        }
        CResult r = expm_of(a);
        ASSERT_TRUE(r.ok);
        Result ref = expm_of(big);
        ASSERT_TRUE(ref.ok);
        CMat want(n, n);
        for (ptrdiff_t i = 0; i < n; ++i) {
            for (ptrdiff_t j = 0; j < n; ++j) {
                want.set(i, j, {ref.e.at(i, j), ref.e.at(n + i, j)});
            }
        }
        EXPECT_LE(dist(r.e, want), 1e-12 * scale(want));
    }
}

TEST(Expm, ComplexDiagonalIsThePhase) {
    CMat a(2, 2);
    a.set(0, 0, {0, 2.5});
    a.set(1, 1, {-1, -0.5});
    CResult r = expm_of(a);
    ASSERT_TRUE(r.ok);
    EXPECT_LE(std::abs(r.e.at(0, 0) - std::exp(cplx(0, 2.5))), 1e-14);
    EXPECT_LE(std::abs(r.e.at(1, 1) - std::exp(cplx(-1, -0.5))), 1e-14);
    EXPECT_EQ(r.e.at(0, 1), cplx(0, 0));
}

Mat power_real(double x, const Mat& a, bool* ok) {
    ptrdiff_t n = a.rows;
    Mat work = a;
    Mat e(n, n);
    std::vector<double> scratch(kern::expm_real_scratch(n));
    *ok = kern::scalar_pow_matrix_real(work.p(), n, x, e.p(), scratch.data());
    return e;
}

CMat power_complex(cplx z, CMat a, bool* ok) {
    ptrdiff_t n = a.rows;
    CMat e(n, n);
    std::vector<double> scratch(kern::expm_complex_scratch(n));
    *ok = kern::scalar_pow_matrix_complex(a.block(), n, z.real(), z.imag(), e.block(),
                                          scratch.data());
    return e;
}

TEST(ScalarPowMatrix, RealAgainstRepeatedProducts) {
    bool ok = false;
    Mat a = random_real(4, 4, 5);
    EXPECT_EQ(power_real(1, a, &ok).a, real_part(identity(4)).a);
    EXPECT_TRUE(ok);

    // 2^diag(d) = diag(2^d); x^(3I) = x^3 I.
    EXPECT_LE(rel_dist(power_real(2, diag({3, -1, 0.5}), &ok), diag({8, 0.5, std::sqrt(2.0)})),
              1e-14);
    EXPECT_LE(rel_dist(power_real(1.7, diag({3, 3}), &ok), diag({1.7 * 1.7 * 1.7, 4.913})), 1e-14);

    // x^(3A) = x^A x^A x^A.
    CMat p = power_real(2.5, a, &ok).to_complex();
    ASSERT_TRUE(ok);
    CMat want = mul(mul(p, p), p);
    EXPECT_LE(dist(power_real(2.5, times(3, a), &ok).to_complex(), want), 1e-12 * scale(want));

    power_real(0, a, &ok);
    EXPECT_FALSE(ok);
}

TEST(ScalarPowMatrix, ComplexAgainstRepeatedProducts) {
    bool ok = false;
    // z^(3I) = z^3 I, for a negative real z too.
    for (cplx z : {cplx(-2, 0), cplx(0.5, 1.5), cplx(0, -1)}) {
        SCOPED_TRACE(z);
        CMat three = identity(2);
        three.re()[0] = three.re()[3] = 3;
        CMat e = power_complex(z, three, &ok);
        ASSERT_TRUE(ok);
        EXPECT_LE(std::abs(e.at(0, 0) - z * z * z), 1e-13 * std::norm(z) * std::abs(z));
        EXPECT_LE(std::abs(e.at(0, 1)), 1e-13);

        // z^(2A) = z^A z^A.
        CMat a = random_complex(3, 3, 17);
        CMat p = power_complex(z, a, &ok);
        ASSERT_TRUE(ok);
        CMat want = mul(p, p);
        EXPECT_LE(dist(power_complex(z, times(2, a), &ok), want), 1e-12 * scale(want));
    }
    power_complex(0, identity(2), &ok);
    EXPECT_FALSE(ok);
}

} // namespace
