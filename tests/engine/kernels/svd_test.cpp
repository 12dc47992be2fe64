// Singular value decompositions: the exact small cases, reconstruction and
// orthogonality on tall, wide and rank-deficient matrices, agreement between
// the three kernels, and reported non-convergence.
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kernels/svd.h"

namespace {

using kern::ConstSplitComplex;
using kern::SplitComplex;
using cplx = std::complex<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row-major real m-by-n matrix of rank at most `rank` (all of them when 0).
std::vector<double> random_real(int m, int n, int rank, unsigned seed) {
    // The same seed always gives the same matrix.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(m * n);
    if (rank == 0) {
        for (auto& x : a)
            x = u(gen);
        return a;
    }
    // An m-by-rank factor times a rank-by-n factor, so the product's rank cannot exceed rank.
    std::vector<double> left(m * rank), right(rank * n);
    for (auto& x : left)
        x = u(gen);
    for (auto& x : right)
        x = u(gen);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < rank; ++k)
                s += left[i * rank + k] * right[k * n + j];
            a[i * n + j] = s;
        }
    }
    return a;
}

// u starts as a copy of the input, and the kernel overwrites it in place with the m-by-n left
// factor. v is n-by-n or empty.
struct RealSvd {
    std::vector<double> u, w, v;
    bool ok;
};

RealSvd run_real(const std::vector<double>& a, int m, int n, bool with_v) {
    RealSvd r{a, std::vector<double>(n), std::vector<double>(with_v ? n * n : 0), false};
    // Scratch is sized from n alone. Without V a null pointer is passed and v stays empty.
    std::vector<double> scratch(kern::svd_real_scratch(n));
    r.ok =
        kern::svd_real(n, r.u.data(), m, r.w.data(), with_v ? r.v.data() : nullptr, scratch.data());
    return r;
}

// Columns c1 and c2 of a row-major real matrix, dotted.
double col_dot(const std::vector<double>& a, int rows, int cols, int c1, int c2) {
    double s = 0;
    for (int r = 0; r < rows; ++r)
        s += a[r * cols + c1] * a[r * cols + c2];
    return s;
}

// Values must be non-negative and non-increasing.
void expect_descending(const std::vector<double>& w) {
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_GE(w[i], 0.0) << i;
        if (i > 0) {
            EXPECT_GE(w[i - 1], w[i]) << i;
        }
    }
}

TEST(SvdReal, DiagonalAndScalarExamples) {
    // For diag(1, 3) the values come sorted as 3, 1, and both factors are the swap with sign -1:
    // (-1)(3)(-1) = 3 rebuilds the lower corner. For the scalar -2 the sign lands in U: (-1)(2)(1)
    // = -2.
    RealSvd d = run_real({1, 0, 0, 3}, 2, 2, true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, (std::vector<double>{3, 1}));
    EXPECT_EQ(d.u, (std::vector<double>{0, -1, -1, 0}));
    EXPECT_EQ(d.v, (std::vector<double>{0, -1, -1, 0}));

    RealSvd s = run_real({-2}, 1, 1, true);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.w, (std::vector<double>{2}));
    EXPECT_EQ(s.u, (std::vector<double>{-1}));
    EXPECT_EQ(s.v, (std::vector<double>{1}));
}

struct Shape {
    int m, n, rank; // rank 0: full
};
// Wide shapes such as 3x7, 5x6 and 1x5 have more columns than rows, so at least n - m of the n
// values are zero.
const Shape kShapes[] = {{1, 1, 0}, {4, 4, 0}, {7, 3, 0}, {3, 7, 0}, {6, 5, 2},
                         {5, 6, 2}, {8, 8, 3}, {1, 5, 0}, {5, 1, 0}, {9, 4, 1}};

TEST(SvdReal, ReconstructsWithOrthogonalFactors) {
    for (const Shape& s : kShapes) {
        // The seed depends only on the shape, so every run repeats the same matrices.
        auto a = random_real(s.m, s.n, s.rank, 100u + s.m * 10 + s.n);
        RealSvd r = run_real(a, s.m, s.n, true);
        ASSERT_TRUE(r.ok) << s.m << "x" << s.n;
        expect_descending(r.w);
        for (int i = 0; i < s.m; ++i) {
            for (int j = 0; j < s.n; ++j) {
                double x = 0;
                for (int k = 0; k < s.n; ++k)
                    x += r.u[i * s.n + k] * r.w[k] * r.v[j * s.n + k];
                EXPECT_NEAR(x, a[i * s.n + j], 1e-13)
                    << s.m << "x" << s.n << " at " << i << "," << j;
            }
        }
        for (int c1 = 0; c1 < s.n; ++c1) {
            for (int c2 = 0; c2 < s.n; ++c2) {
                EXPECT_NEAR(col_dot(r.v, s.n, s.n, c1, c2), c1 == c2, 1e-13);
                // U's columns are orthonormal where w is not zero.
                if (r.w[c1] > 1e-12 && r.w[c2] > 1e-12) {
                    EXPECT_NEAR(col_dot(r.u, s.m, s.n, c1, c2), c1 == c2, 1e-13);
                }
            }
        }
        // For full-rank shapes rank is min(m, n). For 3x7 that is 3, so w[3] to w[6] must be below
        // 1e-13 while w[2] stays above 1e-6.
        int rank = s.rank ? s.rank : std::min(s.m, s.n);
        for (int k = rank; k < s.n; ++k)
            EXPECT_LT(r.w[k], 1e-13) << s.m << "x" << s.n;
        EXPECT_GT(r.w[rank - 1], 1e-6);
    }
}

TEST(SvdReal, ValuesWithoutVectorsAreTheSame) {
    for (const Shape& s : kShapes) {
        auto a = random_real(s.m, s.n, s.rank, 7u + s.m + s.n);
        RealSvd with = run_real(a, s.m, s.n, true);
        RealSvd without = run_real(a, s.m, s.n, false);
        ASSERT_TRUE(without.ok);
        // Compared exactly, so accumulating V must not change a single bit of w.
        EXPECT_EQ(with.w, without.w) << s.m << "x" << s.n;
    }
}

TEST(SvdReal, NaNIsReportedAsNonConvergence) {
    for (const Shape& s : {Shape{1, 1, 0}, Shape{3, 3, 0}, Shape{4, 2, 0}, Shape{2, 4, 0}}) {
        auto a = random_real(s.m, s.n, 0, 3u);
        // A single NaN in the middle entry must make the kernel report failure, with or without V.
        a[a.size() / 2] = kNaN;
        EXPECT_FALSE(run_real(a, s.m, s.n, true).ok) << s.m << "x" << s.n;
        EXPECT_FALSE(run_real(a, s.m, s.n, false).ok) << s.m << "x" << s.n;
    }
    auto inf = random_real(3, 3, 0, 4u);
    inf[4] = INFINITY;
    EXPECT_FALSE(run_real(inf, 3, 3, true).ok);
}

TEST(SvdReal, ZeroMatrix) {
    // Values are exactly zero, and the columns of V still have exactly unit norm.
    RealSvd r = run_real(std::vector<double>(12, 0.0), 4, 3, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.w, (std::vector<double>{0, 0, 0}));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(col_dot(r.v, 3, 3, c, c), 1.0);
}

// ---------------------------------------------------------------------------
// Complex matrices as std::complex vectors, split for the kernels.

std::vector<cplx> random_complex(int m, int n, int rank, unsigned seed) {
    // For rank 0, the real and imaginary parts are two independent real matrices with seeds seed
    // and seed + 1000.
    auto re = random_real(m, n, rank, seed);
    auto im = random_real(m, n, rank, seed + 1000);
    std::vector<cplx> a(m * n);
    if (rank == 0) {
        for (int i = 0; i < m * n; ++i)
            a[i] = cplx(re[i], im[i]);
        return a;
    }
    // A complex product of rank `rank`: (L1 + i L2)(R1 + i R2).
    auto l = random_real(m, rank, 0, seed + 1);
    auto li = random_real(m, rank, 0, seed + 2);
    auto r = random_real(rank, n, 0, seed + 3);
    auto ri = random_real(rank, n, 0, seed + 4);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            cplx s = 0;
            for (int k = 0; k < rank; ++k) {
                s += cplx(l[i * rank + k], li[i * rank + k]) * cplx(r[k * n + j], ri[k * n + j]);
            }
            a[i * n + j] = s;
        }
    }
    return a;
}

// A complex vector as separate real and imaginary arrays, the layout SplitComplex points at. view
// exposes them for writing, and operator[] rebuilds one entry.
struct Split {
    std::vector<double> re, im;
    explicit Split(size_t n) : re(n), im(n) {}
    explicit Split(const std::vector<cplx>& z) : re(z.size()), im(z.size()) {
        for (size_t i = 0; i < z.size(); ++i) {
            re[i] = z[i].real();
            im[i] = z[i].imag();
        }
    }
    SplitComplex view() { return SplitComplex{re.data(), im.data()}; }
    cplx operator[](size_t i) const { return cplx(re[i], im[i]); }
};

struct ComplexSvd {
    Split u, v;
    std::vector<double> w;
    bool ok;
};

// U gets ua columns (m-by-ua, row-major) and V gets vb columns; 0 for either passes null pointers.
// The kernel reads the split copy x, so a stays untouched, and w has n entries.
ComplexSvd run_complex(const std::vector<cplx>& a, int m, int n, int ua, int vb) {
    Split x(a);
    ComplexSvd r{Split(size_t(m) * ua), Split(size_t(n) * vb), std::vector<double>(n), false};
    std::vector<double> scratch(kern::svd_complex_scratch(m, n, ua, vb));
    SplitComplex u = ua ? r.u.view() : SplitComplex{nullptr, nullptr};
    SplitComplex v = vb ? r.v.view() : SplitComplex{nullptr, nullptr};
    r.ok = kern::svd_complex(n, x.view(), m, r.w.data(), u, ua, v, vb, scratch.data());
    return r;
}

// Conjugated columns c1 of a times column c2: the Gram entry.
cplx gram(const Split& a, int rows, int cols, int c1, int c2) {
    cplx s = 0;
    for (int r = 0; r < rows; ++r)
        s += std::conj(a[r * cols + c1]) * a[r * cols + c2];
    return s;
}

TEST(SvdComplex, ReconstructsWithUnitaryFactors) {
    for (const Shape& s : kShapes) {
        int p = std::min(s.m, s.n);
        // ua is either m, for a square U, or p = min(m, n). The row stride of U is ua throughout.
        for (int ua : {s.m, p}) {
            auto a = random_complex(s.m, s.n, s.rank, 500u + s.m * 10 + s.n);
            ComplexSvd r = run_complex(a, s.m, s.n, ua, s.n);
            ASSERT_TRUE(r.ok) << s.m << "x" << s.n;
            expect_descending(r.w);
            for (int i = 0; i < s.m; ++i) {
                for (int j = 0; j < s.n; ++j) {
                    cplx x = 0;
                    // Only p terms are summed: values beyond p are zero, and with ua = p, U has no
                    // further columns.
                    for (int k = 0; k < p; ++k) {
                        x += r.u[i * ua + k] * r.w[k] * std::conj(r.v[j * s.n + k]);
                    }
                    EXPECT_LT(std::abs(x - a[i * s.n + j]), 1e-13)
                        << s.m << "x" << s.n << " at " << i << "," << j;
                }
            }
            // All ua columns must be orthonormal, including those past the rank, whereas the real
            // test skips columns with zero values.
            for (int c1 = 0; c1 < ua; ++c1) {
                for (int c2 = 0; c2 < ua; ++c2) {
                    EXPECT_LT(std::abs(gram(r.u, s.m, ua, c1, c2) - double(c1 == c2)), 1e-13)
                        << "U of " << s.m << "x" << s.n << " columns " << c1 << "," << c2;
                }
            }
            for (int c1 = 0; c1 < s.n; ++c1) {
                for (int c2 = 0; c2 < s.n; ++c2) {
                    EXPECT_LT(std::abs(gram(r.v, s.n, s.n, c1, c2) - double(c1 == c2)), 1e-13)
                        << "V of " << s.m << "x" << s.n;
                }
            }
            int rank = s.rank ? s.rank : p;
            for (int k = rank; k < s.n; ++k)
                EXPECT_LT(r.w[k], 1e-13) << s.m << "x" << s.n;
        }
    }
}

TEST(SvdComplex, ValuesAgreeAcrossKernels) {
    for (const Shape& s : kShapes) {
        auto a = random_complex(s.m, s.n, s.rank, 900u + s.m + s.n);
        // ua = vb = 0 yields values only. They must match the separate values kernel, which reads
        // a const input and uses its own scratch.
        ComplexSvd full = run_complex(a, s.m, s.n, 0, 0);
        ASSERT_TRUE(full.ok);
        Split x(a);
        std::vector<double> w(s.n), scratch(kern::svd_complex_values_scratch(s.m, s.n));
        ASSERT_TRUE(kern::svd_complex_values(ConstSplitComplex{x.re.data(), x.im.data()}, s.m, s.n,
                                             w.data(), scratch.data()));
        for (int k = 0; k < s.n; ++k)
            EXPECT_NEAR(w[k], full.w[k], 1e-13) << s.m << "x" << s.n;
    }
    // Real input: the values of the real kernel.
    auto a = random_real(5, 3, 0, 42u);
    RealSvd real = run_real(a, 5, 3, false);
    std::vector<double> zero(15, 0.0), w(3), scratch(kern::svd_complex_values_scratch(5, 3));
    ASSERT_TRUE(kern::svd_complex_values(ConstSplitComplex{a.data(), zero.data()}, 5, 3, w.data(),
                                         scratch.data()));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(w[k], real.w[k], 1e-14);

    // The 1x1 matrix i has singular value |i| = 1.
    double one_re = 0, one_im = 1, w1 = 0;
    std::vector<double> s1(kern::svd_complex_values_scratch(1, 1));
    ASSERT_TRUE(
        kern::svd_complex_values(ConstSplitComplex{&one_re, &one_im}, 1, 1, &w1, s1.data()));
    EXPECT_NEAR(w1, 1.0, 1e-15);
}

TEST(SvdComplex, NarrowFactorsHoldTheLeadingColumns) {
    for (const Shape& s : {Shape{6, 4, 0}, Shape{3, 5, 0}, Shape{4, 4, 2}}) {
        auto a = random_complex(s.m, s.n, s.rank, 77u + s.m);
        ComplexSvd full = run_complex(a, s.m, s.n, s.m, s.n);
        // Two columns of U and one of V must equal, bit for bit, the leading columns of the full
        // factors. lead.u has row stride 2 and full.u row stride m, and lead.v holds column 0 of
        // V.
        ComplexSvd lead = run_complex(a, s.m, s.n, 2, 1);
        ASSERT_TRUE(full.ok && lead.ok);
        EXPECT_EQ(lead.w, full.w);
        for (int i = 0; i < s.m; ++i) {
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(lead.u[i * 2 + j], full.u[i * s.m + j]);
        }
        for (int i = 0; i < s.n; ++i)
            EXPECT_EQ(lead.v[i], full.v[i * s.n]);
    }
}

TEST(SvdComplex, RowVectorGivesItsNorm) {
    // |1+2i|^2 + |-2|^2 + |-4i|^2 = 5 + 4 + 16 = 25, so w[0] = 5 and the other two of the n = 3
    // values are zero. U is 1x1 with modulus 1.
    std::vector<cplx> row = {cplx(1, 2), cplx(-2, 0), cplx(0, -4)};
    ComplexSvd r = run_complex(row, 1, 3, 1, 3);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.w[0], 5.0, 1e-14);
    EXPECT_LT(r.w[1], 1e-15);
    EXPECT_LT(r.w[2], 1e-15);
    EXPECT_NEAR(std::abs(r.u[0]), 1.0, 1e-15);
}

TEST(SvdComplex, TinyColumnsCountAsZero) {
    // Squared norms below 1e-292: no reflection, exact zero values.
    std::vector<cplx> a = {cplx(3, 0), cplx(1e-150, 1e-150), cplx(0, 4), cplx(0, -1e-150)};
    ComplexSvd r = run_complex(a, 2, 2, 2, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.w[0], 5.0, 1e-14);
    EXPECT_EQ(r.w[1], 0.0);
}

TEST(SvdComplex, ZeroMatrixGivesIdentityFactors) {
    // For a zero 3x2 matrix, U comes back as the exact 3x3 identity.
    ComplexSvd r = run_complex(std::vector<cplx>(6, 0.0), 3, 2, 3, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.w, (std::vector<double>{0, 0}));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r.u[i * 3 + j], cplx(i == j ? 1.0 : 0.0));
    }
}

TEST(SvdComplex, NaNIsReportedAsNonConvergence) {
    // A NaN must fail all three paths: svd_complex with full factors, svd_complex with none, and
    // svd_complex_values.
    for (const Shape& s : {Shape{1, 1, 0}, Shape{3, 3, 0}, Shape{4, 2, 0}, Shape{2, 4, 0}}) {
        auto a = random_complex(s.m, s.n, 0, 8u);
        a[a.size() / 2] = cplx(kNaN, 0);
        EXPECT_FALSE(run_complex(a, s.m, s.n, s.m, s.n).ok) << s.m << "x" << s.n;
        EXPECT_FALSE(run_complex(a, s.m, s.n, 0, 0).ok) << s.m << "x" << s.n;
        Split x(a);
        std::vector<double> w(s.n), scratch(kern::svd_complex_values_scratch(s.m, s.n));
        EXPECT_FALSE(kern::svd_complex_values(ConstSplitComplex{x.re.data(), x.im.data()}, s.m, s.n,
                                              w.data(), scratch.data()));
    }
}

} // namespace
