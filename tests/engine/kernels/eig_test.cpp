// Eigenvalues by Hessenberg elimination and shifted QR, Jacobi rotations,
// characteristic polynomials, balancing and infinity norms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/kernels/eig.h"
#include "engine/kernels/roots.h"
#include "engine/kernels/schur.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Eigenvalues as parallel real and imaginary arrays, plus the kernel's success flag.
struct Eigen {
    bool ok = false;
    std::vector<double> wr;
    std::vector<double> wi;
    std::vector<cplx> values() const {
        std::vector<cplx> v;
        for (size_t i = 0; i < wr.size(); ++i) {
            v.emplace_back(wr[i], wi[i]);
        }
        return v;
    }
};

// The matrix is taken by value, so the caller's copy is untouched. The matrix is first reduced in
// place to Hessenberg form, and the QR iteration then runs on that reduced matrix.
Eigen qr_eigenvalues(Mat a) {
    ptrdiff_t n = a.rows;
    // Both slot arrays start at 7.0, so a test can tell which slots a failed run wrote.
    Eigen e{false, std::vector<double>(n, 7.0), std::vector<double>(n, 7.0)};
    std::vector<int32_t> perm(n);
    // perm is output the QR step does not take, and it is not inspected here.
    kern::hessenberg_elim(a.p(), n, perm.data());
    e.ok = kern::hessenberg_qr_eig(a.p(), n, e.wr.data(), e.wi.data());
    return e;
}

// The eigenvalues of a complex matrix as the diagonal of its Schur form.
std::vector<cplx> schur_eigenvalues(CMat t) {
    ptrdiff_t n = t.rows;
    std::vector<double> scratch(kern::schur_complex_scratch(n));
    // Passing null Schur vectors asks for the triangular form alone. EXPECT_TRUE only records a
    // failure, so the diagonal is returned even then.
    EXPECT_TRUE(kern::schur_complex(t.split(), n, {nullptr, nullptr}, scratch.data()));
    std::vector<cplx> v;
    for (ptrdiff_t i = 0; i < n; ++i) {
        v.push_back(t.at(i, i));
    }
    return v;
}

// Every value of got is within tol of a distinct value of want.
void expect_same_set(std::vector<cplx> got, std::vector<cplx> want, double tol) {
    // Each value of got is matched greedily to its nearest remaining value in want, which is then
    // erased. A repeated eigenvalue must therefore match as many distinct entries: got {1, 1}
    // against want {1, 3} fails its second match by 2.
    ASSERT_EQ(got.size(), want.size());
    for (cplx g : got) {
        size_t best = 0;
        for (size_t k = 1; k < want.size(); ++k) {
            if (std::abs(want[k] - g) < std::abs(want[best] - g)) best = k;
        }
        EXPECT_LE(std::abs(want[best] - g), tol) << "eigenvalue " << g;
        want.erase(want.begin() + static_cast<ptrdiff_t>(best));
    }
}

// Complex pairs take adjacent slots, the positive imaginary part first.
void expect_pairs_adjacent(const Eigen& e) {
    // A nonzero imaginary part must be positive, and the next slot must hold its exact conjugate.
    // ++i then skips the partner. A -0 compares equal to 0, so a signed-zero pair is passed over.
    for (size_t i = 0; i < e.wi.size(); ++i) {
        if (e.wi[i] == 0) continue;
        ASSERT_GT(e.wi[i], 0) << i;
        ASSERT_LT(i + 1, e.wi.size());
        EXPECT_EQ(e.wi[i + 1], -e.wi[i]);
        EXPECT_EQ(e.wr[i + 1], e.wr[i]);
        ++i;
    }
}

// c holds the coefficients with the leading one first. Row 0 holds -c[k+1] / c[0] and the
// subdiagonal holds ones. For {1, -6, 11, -6} the first row is 6, -11, 6, whose characteristic
// polynomial is x^3 - 6x^2 + 11x - 6.
Mat companion_of(const std::vector<double>& c) {
    auto n = static_cast<ptrdiff_t>(c.size()) - 1;
    Mat m(n, n);
    for (ptrdiff_t j = 0; j < n; ++j) {
        m.at(0, j) = -c[static_cast<size_t>(j + 1)] / c[0];
    }
    for (ptrdiff_t i = 1; i < n; ++i) {
        m.at(i, i - 1) = 1;
    }
    return m;
}

// S * J * S^-1 for a unimodular integer S: the Jordan block J of 2 with
// size 3, exactly represented.
Mat defective() {
    Mat s(3, 3, {1, 1, 0, 0, 1, 1, 0, 0, 1});
    Mat s_inv(3, 3, {1, -1, 1, 0, 1, -1, 0, 0, 1});
    Mat j(3, 3, {2, 1, 0, 0, 2, 1, 0, 0, 2});
    // The products of small integers are exact, so the complex mul introduces no rounding.
    return real_part(mul(mul(s.to_complex(), j.to_complex()), s_inv.to_complex()));
}

// A tolerance of 0 demands exact values. The defective case allows 1e-4, well above eps^(1/3),
// which is about 6e-6.
TEST(HessenbergQrEig, StructuredMatrices) {
    double c = std::cos(0.7);
    double s = std::sin(0.7);
    struct Case {
        const char* name;
        Mat a;
        std::vector<cplx> want;
        double tol;
    };
    const Case cases[] = {
        {"companion of (x-1)(x-2)(x-3)", companion_of({1, -6, 11, -6}), {1, 2, 3}, 1e-12},
        {"companion of x^4 - 1", companion_of({1, 0, 0, 0, -1}), {1, -1, {0, 1}, {0, -1}}, 1e-12},
        {"plane rotation", Mat(2, 2, {0, 1, -1, 0}), {{0, 1}, {0, -1}}, 0},
        {"rotation in 3-d", Mat(3, 3, {c, -s, 0, s, c, 0, 0, 0, 1}), {{c, s}, {c, -s}, 1}, 1e-14},
        // A defective eigenvalue moves by about eps^(1/3).
        {"defective", defective(), {2, 2, 2}, 1e-4},
        {"zero", Mat(3, 3), {0, 0, 0}, 0},
        {"one by one", Mat(1, 1, {-4.5}), {-4.5}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Eigen e = qr_eigenvalues(k.a);
        ASSERT_TRUE(e.ok);
        expect_same_set(e.values(), k.want, k.tol);
        expect_pairs_adjacent(e);
    }
}

// [[3, -1], [1, 1]] has trace 4 and determinant 4, so its characteristic polynomial is (x - 2)^2.
// The double root comes back as 2 twice, with +0 then -0 as imaginary parts.
TEST(HessenbergQrEig, DoubleRootOfUnreducedBlockIsAPairWithSignedZeros) {
    // p = 1, w = -1: q = p^2 + w is exactly 0.
    Eigen e = qr_eigenvalues(Mat(2, 2, {3, -1, 1, 1}));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.wr, (std::vector<double>{2, 2}));
    EXPECT_EQ(e.wi[0], 0);
    EXPECT_FALSE(std::signbit(e.wi[0]));
    EXPECT_TRUE(std::signbit(e.wi[1]));
}

// Random real matrices are checked against the diagonal of the complex Schur form of the same
// matrix.
TEST(HessenbergQrEig, AgreesWithComplexSchurOnRandomMatrices) {
    uint64_t seed = 900;
    for (ptrdiff_t n : {2, 3, 4, 7, 12, 25}) {
        SCOPED_TRACE(n);
        Mat a = random_real(n, n, seed++);
        Eigen e = qr_eigenvalues(a);
        ASSERT_TRUE(e.ok);
        expect_pairs_adjacent(e);
        expect_same_set(e.values(), schur_eigenvalues(a.to_complex()), 1e-9);
    }
}

TEST(HessenbergQrEig, NonFiniteEntriesAreReportedAsFailure) {
    for (ptrdiff_t n : {1, 2, 4}) {
        for (double bad : {kNaN, double(INFINITY), -double(INFINITY)}) {
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(bad));
            Mat a = random_real(n, n, 3);
            // For n = 1 this is the only entry; for larger n it sits in the first column of the
            // last row.
            a.at(n - 1, 0) = bad;
            Eigen e = qr_eigenvalues(a);
            EXPECT_FALSE(e.ok);
            // Failure leaves every slot at its sentinel, not just some of them.
            EXPECT_EQ(e.wr, std::vector<double>(n, 7.0)) << "no slot is written";
        }
    }
}

TEST(HessenbergElim, SmallOrdersAreUntouchedAndSimilarityKeepsEigenvalues) {
    // Orders 1 and 2 are already Hessenberg, and their entries must stay bit-for-bit the same.
    for (ptrdiff_t n : {1, 2}) {
        Mat a = random_real(n, n, 40 + static_cast<uint64_t>(n));
        Mat b = a;
        std::vector<int32_t> perm(n, -5);
        kern::hessenberg_elim(b.p(), n, perm.data());
        EXPECT_EQ(b.a, a.a);
    }
    // Entries above the subdiagonal describe a matrix similar to A.
    Mat a = random_real(6, 6, 41);
    Mat h = a;
    std::vector<int32_t> perm(6);
    kern::hessenberg_elim(h.p(), 6, perm.data());
    for (ptrdiff_t i = 2; i < 6; ++i) {
        for (ptrdiff_t j = 0; j + 1 < i; ++j) {
            // Only the entries on and above the subdiagonal form the similar matrix, so those
            // below are cleared before comparing.
            h.at(i, j) = 0;
        }
        // For k = 1..4, each recorded index perm[k] is at least k.
        EXPECT_GE(perm[static_cast<size_t>(i - 1)], i - 1);
    }
    expect_same_set(schur_eigenvalues(h.to_complex()), schur_eigenvalues(a.to_complex()), 1e-10);
}

// d and v hold the eigenvalues and the eigenvector columns; after holds the input matrix as the
// kernel leaves it.
struct Jacobi {
    std::vector<double> d;
    Mat v;
    Mat after;
};

Jacobi run_jacobi(const Mat& a) {
    ptrdiff_t n = a.rows;
    // after starts as a copy of a, so the kernel's in-place writes can be inspected.
    Jacobi r{std::vector<double>(n), Mat(n, n), a};
    std::vector<double> scratch(kern::sym_eig_jacobi_scratch(n));
    kern::sym_eig_jacobi(r.after.p(), n, r.d.data(), r.v.p(), scratch.data());
    return r;
}

TEST(SymEigJacobi, EigenpairsOfRandomSymmetricMatrices) {
    uint64_t seed = 70;
    for (ptrdiff_t n : {1, 2, 3, 5, 10, 30}) {
        SCOPED_TRACE(n);
        CMat b = random_real(n, n, seed++).to_complex();
        // B B^T is symmetric, as the Jacobi kernel needs.
        Mat a = real_part(mul(b, transposed(b)));
        Jacobi r = run_jacobi(a);
        CMat v = r.v.to_complex();
        EXPECT_LE(orthogonality(v), tol(n));
        CMat av = mul(a.to_complex(), v);
        for (ptrdiff_t i = 0; i < n; ++i) {
            for (ptrdiff_t j = 0; j < n; ++j) {
                // Column j of A V must equal d[j] times column j of V.
                EXPECT_NEAR(av.at(i, j).real(), r.d[static_cast<size_t>(j)] * r.v.at(i, j),
                            tol(n, scale(av)));
            }
        }
        // The diagonal and the lower triangle keep their input.
        for (ptrdiff_t i = 0; i < n; ++i) {
            for (ptrdiff_t j = 0; j <= i; ++j) {
                // The kernel may change only the strict upper triangle.
                EXPECT_EQ(r.after.at(i, j), a.at(i, j));
            }
        }
    }
}

TEST(SymEigJacobi, DiagonalInputReturnsAtOnce) {
    // The 99s lie below the diagonal and the upper triangle is zero. Since the kernel reads only
    // the upper part, the matrix counts as diagonal: d is the diagonal, and V is the identity.
    Mat a(3, 3, {4, 0, 0, 99, -1, 0, 99, 99, 2});
    Jacobi r = run_jacobi(a);
    EXPECT_EQ(r.d, (std::vector<double>{4, -1, 2}));
    EXPECT_EQ(r.v.a, real_part(identity(3)).a);
    EXPECT_EQ(r.after.a, a.a);
    // Without v the same values.
    Mat b = a;
    std::vector<double> d(3);
    std::vector<double> scratch(kern::sym_eig_jacobi_scratch(3));
    // A null v is accepted and changes no eigenvalue.
    kern::sym_eig_jacobi(b.p(), 3, d.data(), nullptr, scratch.data());
    EXPECT_EQ(d, r.d);
}

std::vector<double> charpoly_of(Mat a, bool* ok) {
    ptrdiff_t n = a.rows;
    // n + 1 coefficients, leading first, all starting at 7.0 so a failed run can be seen.
    std::vector<double> c(n + 1, 7.0);
    std::vector<double> scratch(kern::charpoly_real_scratch(n));
    *ok = kern::charpoly_real(a.p(), n, c.data(), scratch.data());
    return c;
}

std::vector<cplx> charpoly_of(CMat a) {
    ptrdiff_t n = a.rows;
    CMat c(1, n + 1);
    std::vector<int32_t> perm(n);
    // Coefficients are returned as a 1-by-(n+1) matrix; perm is scratch only.
    kern::charpoly_complex(a.split(), n, c.split(), perm.data());
    std::vector<cplx> v;
    for (ptrdiff_t k = 0; k <= n; ++k) {
        v.push_back(c.at(0, k));
    }
    return v;
}

void expect_coefficients(const std::vector<cplx>& got, const std::vector<cplx>& want, double t) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        // The tolerance is relative to the larger of 1 and |want|: with t = 1e-10, a coefficient
        // of 6 may be off by 6e-10.
        EXPECT_LE(std::abs(got[k] - want[k]), t * std::max(1.0, std::abs(want[k])))
            << "coefficient " << k << ": " << got[k] << " want " << want[k];
    }
}

TEST(Charpoly, RealExamples) {
    bool ok = false;
    EXPECT_EQ(charpoly_of(Mat(1, 1, {2.5}), &ok), (std::vector<double>{1, -2.5}));
    EXPECT_TRUE(ok);
    // The empty matrix has the constant polynomial 1.
    EXPECT_EQ(charpoly_of(Mat(0, 0), &ok), (std::vector<double>{1}));
    EXPECT_TRUE(ok);
    // The roots are 1, -2 and 3, and the kernel must give back the coefficients the companion
    // matrix was built from.
    std::vector<double> c = charpoly_of(companion_of({1, -2, -5, 6}), &ok);
    ASSERT_TRUE(ok);
    for (size_t k = 0; k < c.size(); ++k) {
        EXPECT_NEAR(c[k], (std::vector<double>{1, -2, -5, 6})[k], 1e-12);
    }
}

TEST(Charpoly, RealReportsFailedIteration) {
    Mat a = random_real(4, 4, 8);
    a.at(3, 0) = kNaN;
    bool ok = true;
    std::vector<double> c = charpoly_of(a, &ok);
    EXPECT_FALSE(ok);
    // On failure, no coefficient slot is written.
    EXPECT_EQ(c, std::vector<double>(5, 7.0)) << "c must stay unwritten";
}

TEST(Charpoly, ComplexTriangularAndDiagonalMatrices) {
    const cplx i1(0, 1);
    struct Case {
        const char* name;
        CMat a;
        std::vector<cplx> want;
    };
    // Builds an n-by-n matrix from a row-major list.
    auto from = [](ptrdiff_t n, std::vector<cplx> v) {
        CMat m(n, n);
        for (ptrdiff_t k = 0; k < n * n; ++k) {
            m.set(k / n, k % n, v[static_cast<size_t>(k)]);
        }
        return m;
    };
    // With eigenvalues i and 2: (z - i)(z - 2) = z^2 - (2 + i) z + 2i. For 1, -i and 2, the
    // coefficients are -(3 - i), then 1(-i) + 2 - 2i = 2 - 3i, then -(1)(-i)(2) = 2i.
    const Case cases[] = {
        {"upper triangular", from(2, {i1, 1, 0, 2}), {1, -(2.0 + i1), 2.0 * i1}},
        {"diagonal", from(2, {i1, 0, 0, 2}), {1, -(2.0 + i1), 2.0 * i1}},
        {"lower triangular", from(2, {i1, 0, 3, 2}), {1, -(2.0 + i1), 2.0 * i1}},
        {"diagonal of three",
         from(3, {1, 0, 0, 0, -i1, 0, 0, 0, 2}),
         {1, -(3.0 - i1), 2.0 - 3.0 * i1, 2.0 * i1}},
        // A 2-by-2 block after a split: (z - 1)(z^2 - 1 - i).
        {"split then block",
         from(3, {1, 5, 7, 0, 0, 1.0 + i1, 0, 1, 0}),
         {1, -1, -(1.0 + i1), 1.0 + i1}},
        {"one by one", from(1, {3.0 - i1}), {1, -(3.0 - i1)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        expect_coefficients(charpoly_of(k.a), k.want, 1e-14);
    }
    // A 0-by-0 matrix gives the single coefficient 1.
    EXPECT_EQ(charpoly_of(CMat(0, 0)), std::vector<cplx>{1});
}

TEST(Charpoly, ComplexAgreesWithEigenvaluesAndRealForm) {
    uint64_t seed = 300;
    for (ptrdiff_t n : {2, 3, 4, 6}) {
        SCOPED_TRACE(n);
        CMat a = random_complex(n, n, seed++);
        std::vector<cplx> eig = schur_eigenvalues(a);
        CMat roots(1, n);
        for (ptrdiff_t k = 0; k < n; ++k) {
            roots.set(0, k, eig[static_cast<size_t>(k)]);
        }
        CMat want(1, n + 1);
        // The reference coefficients are rebuilt from the Schur eigenvalues.
        kern::poly_from_complex_roots(roots.csplit(), n, want.split());
        std::vector<cplx> w;
        for (ptrdiff_t k = 0; k <= n; ++k) {
            w.push_back(want.at(0, k));
        }
        expect_coefficients(charpoly_of(a), w, 1e-10);

        // A real matrix gives the same through both kernels.
        Mat r = random_real(n, n, seed++);
        bool ok = false;
        std::vector<double> cr = charpoly_of(r, &ok);
        ASSERT_TRUE(ok);
        // The real and complex kernels must agree on the same real matrix.
        expect_coefficients(charpoly_of(r.to_complex()), std::vector<cplx>(cr.begin(), cr.end()),
                            1e-10);
    }
}

TEST(Charpoly, ComplexNanSpreadsInsteadOfSplitting) {
    CMat a(2, 2);
    a.set(0, 0, 1);
    // A split at the NaN would give the finite coefficients of (z - 1)(z - 2); the test requires
    // NaN to reach c[1] or c[2].
    a.set(1, 0, kNaN);
    a.set(1, 1, 2);
    std::vector<cplx> c = charpoly_of(a);
    EXPECT_TRUE(std::isnan(c[1].real()) || std::isnan(c[2].real()));
}

// D^-1 M D for entries of M in [0.5, 1] with random signs and D =
// diag(2^(6 i)): entries spread over many orders of magnitude.
Mat badly_scaled(ptrdiff_t n, uint64_t seed) {
    Mat a = random_real(n, n, seed);
    for (ptrdiff_t i = 0; i < n; ++i) {
        for (ptrdiff_t j = 0; j < n; ++j) {
            // |m| lies in [0.5, 1] with a's sign. Entry (i, j) is then scaled by 2^(6(j - i)), so
            // for n = 9 the corners reach 2^48 and 2^-48.
            double m = std::copysign(0.5 + 0.5 * std::fabs(a.at(i, j)), a.at(i, j));
            a.at(i, j) = std::ldexp(m, static_cast<int>(6 * (j - i)));
        }
    }
    return a;
}

void expect_exact_balance(const Mat& a, const Mat& b, const std::vector<double>& scale) {
    ptrdiff_t n = a.rows;
    for (ptrdiff_t i = 0; i < n; ++i) {
        int e = 0;
        // frexp returns exactly 0.5 only for a power of two.
        double f = std::frexp(scale[static_cast<size_t>(i)], &e);
        EXPECT_EQ(f, 0.5) << "scale " << i << " is not a power of two";
        EXPECT_GT(scale[static_cast<size_t>(i)], 0x1p-49);
        EXPECT_LT(scale[static_cast<size_t>(i)], 0x1p49);
        for (ptrdiff_t j = 0; j < n; ++j) {
            // Scaling by powers of two is exact, so B = D^-1 A D must hold bit-for-bit.
            EXPECT_EQ(b.at(i, j),
                      a.at(i, j) / scale[static_cast<size_t>(i)] * scale[static_cast<size_t>(j)]);
        }
    }
}

TEST(Balance, ExactPowersOfTwoThatShrinkTheNorm) {
    for (ptrdiff_t n : {2, 5, 9}) {
        SCOPED_TRACE(n);
        Mat a = badly_scaled(n, 60 + static_cast<uint64_t>(n));
        Mat b = a;
        std::vector<double> scale(n);
        kern::balance_matrix(b.p(), n, scale.data());
        expect_exact_balance(a, b, scale);
        // Balanced, the norm is that of M within a small factor.
        EXPECT_LE(kern::matrix_norm_inf(b.p(), n), 4.0 * static_cast<double>(n));

        CMat c = random_complex(n, n, 90 + static_cast<uint64_t>(n));
        for (ptrdiff_t k = 0; k < n * n; ++k) {
            c.re()[k] = a.a[static_cast<size_t>(k)];
            // k % n is the column and k / n the row, so the imaginary parts get the same 2^(6(j -
            // i)) spread. The complex balancing overwrites scale.
            c.im()[k] = std::ldexp(c.im()[k], static_cast<int>(6 * (k % n - k / n)));
        }
        CMat d = c;
        kern::balance_matrix_complex(d.split(), n, scale.data());
        expect_exact_balance(real_part(c), real_part(d), scale);
    }
}

TEST(Balance, ZeroRowOrColumnIsNeverScaled) {
    Mat a = badly_scaled(4, 5);
    for (ptrdiff_t j = 0; j < 4; ++j) {
        a.at(1, j) = 0;
        a.at(j, 3) = 0;
    }
    Mat b = a;
    std::vector<double> scale(4);
    kern::balance_matrix(b.p(), 4, scale.data());
    // The zeroed row 1 and column 3 must keep scale 1.
    EXPECT_EQ(scale[1], 1);
    EXPECT_EQ(scale[3], 1);
    expect_exact_balance(a, b, scale);
}

TEST(Balance, InfiniteAndNanEntriesEnd) {
    Mat a = badly_scaled(3, 6);
    a.at(0, 2) = INFINITY;
    a.at(2, 1) = kNaN;
    std::vector<double> scale(3);
    kern::balance_matrix(a.p(), 3, scale.data());
    // Even with Inf and NaN present, balancing must end with scales inside the bounds.
    for (double s : scale) {
        EXPECT_GT(s, 0x1p-49);
        EXPECT_LT(s, 0x1p49);
    }
}

TEST(MatrixNormInf, Table) {
    struct Case {
        const char* name;
        ptrdiff_t n;
        std::vector<double> re;
        std::vector<double> im;
        double want;
    };
    // The norm is the largest row sum of absolute values. For rows |1| + |-2| = 3 and |3| + |-4| =
    // 7 it is 7. A NaN row sum is passed over. The complex row |3 + 4i| + 0 = 5 beats |1| + |i| =
    // 2, and 3e300 squared would overflow, so the modulus must avoid squaring.
    const Case cases[] = {
        {"real", 2, {1, -2, 3, -4}, {}, 7},
        {"NaN row passed over", 2, {kNaN, 1, 3, -4}, {}, 7},
        {"infinite entry", 2, {INFINITY, 1, 3, -4}, {}, INFINITY},
        {"empty", 0, {}, {}, 0},
        {"complex moduli", 2, {3, 0, 1, 0}, {4, 0, 0, 1}, 5},
        {"complex huge parts do not overflow", 1, {3e300}, {4e300}, 5e300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.im.empty()) {
            EXPECT_EQ(kern::matrix_norm_inf(k.re.data(), k.n), k.want);
        } else {
            // A modulus may round, so complex results are compared within a few ulps.
            EXPECT_DOUBLE_EQ(kern::matrix_norm_inf_complex({k.re.data(), k.im.data()}, k.n),
                             k.want);
        }
    }
}

} // namespace
