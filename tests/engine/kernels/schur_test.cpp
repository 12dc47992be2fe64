// Real and complex Schur forms and functions of triangular matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/kernels/householder.h"
#include "engine/kernels/schur.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

// A random orthogonal matrix, the Q of a random matrix's QR.
Mat random_orthogonal(ptrdiff_t n, uint64_t seed) {
    Mat a = random_real(n, n, seed);
    Mat q(n, n);
    std::vector<double> scratch(kern::qr_scratch(n, n, false));
    // q receives the orthogonal factor of a's QR, so the result differs for each seed.
    kern::qr_decompose(a.p(), n, n, q.p(), nullptr, scratch.data());
    return q;
}

// Q * M * Q^T for a random orthogonal Q: a matrix with M's eigenvalues.
Mat similar(const Mat& m, uint64_t seed) {
    CMat q = random_orthogonal(m.rows, seed).to_complex();
    // Q and m are real, so the complex product has zero imaginary parts and keeping the real part
    // loses nothing.
    return real_part(mul(mul(q, m.to_complex()), adjoint(q)));
}

Mat companion(const std::vector<double>& roots) {
    // Coefficients of prod (x - r), highest first.
    std::vector<double> c = {1};
    for (double r : roots) {
        c.push_back(0);
        // Multiplying by (x - r) from the top down keeps c[k - 1] unchanged when c[k] reads it:
        // roots {1, 2} go {1} -> {1, -1} -> {1, -3, 2}.
        for (size_t k = c.size() - 1; k > 0; --k) {
            c[k] -= r * c[k - 1];
        }
    }
    auto n = static_cast<ptrdiff_t>(roots.size());
    Mat m(n, n);
    for (ptrdiff_t j = 0; j < n; ++j) {
        // The first row holds the negated lower coefficients and the subdiagonal holds ones, so
        // the characteristic polynomial is the product of (x - r).
        m.at(0, j) = -c[static_cast<size_t>(j + 1)];
    }
    for (ptrdiff_t i = 1; i < n; ++i) {
        m.at(i, i - 1) = 1;
    }
    return m;
}

// The cyclic shift, whose eigenvalues are the n-th roots of unity: plain
// QR sweeps do not move it, only exceptional shifts do.
Mat cyclic(ptrdiff_t n) {
    Mat p(n, n);
    for (ptrdiff_t i = 0; i < n; ++i) {
        p.at(i, (i + 1) % n) = 1;
    }
    return p;
}

struct RealSchur {
    bool ok = false;
    bool pair = false;
    Mat t;
    Mat q;
};

RealSchur run_schur_real(const Mat& a) {
    ptrdiff_t n = a.rows;
    // t starts as a copy of a and schur_real overwrites it in place with T; q receives the
    // orthogonal factor.
    RealSchur s{false, false, a, Mat(n, n)};
    std::vector<double> scratch(kern::schur_real_scratch(n));
    s.ok = kern::schur_real(s.t.p(), n, s.q.p(), scratch.data(), &s.pair);
    return s;
}

// Checks a real Schur form of a: reconstruction, orthogonality, exact zeros
// below the subdiagonal, and 2-by-2 blocks only for complex pairs.
void check_real_schur(const Mat& a, const RealSchur& s) {
    ptrdiff_t n = a.rows;
    ASSERT_TRUE(s.ok);
    CMat q = s.q.to_complex();
    EXPECT_LE(orthogonality(q), tol(n));
    CMat a_c = a.to_complex();
    EXPECT_LE(dist(mul(mul(q, s.t.to_complex()), adjoint(q)), a_c), tol(n, scale(a_c)));
    bool any_block = false;
    for (ptrdiff_t i = 1; i < n; ++i) {
        // Entries more than one below the diagonal must be exactly zero, not just small.
        for (ptrdiff_t j = 0; j + 1 < i; ++j) {
            EXPECT_EQ(s.t.at(i, j), 0) << i << "," << j;
        }
        // A zero subdiagonal entry means no 2-by-2 block ends at row i.
        if (s.t.at(i, i - 1) == 0) continue;
        any_block = true;
        // Two nonzero subdiagonal entries in a row would form a block larger than 2-by-2.
        if (i + 1 < n) {
            EXPECT_EQ(s.t.at(i + 1, i), 0) << "blocks overlap at " << i;
        }
        double a00 = s.t.at(i - 1, i - 1);
        double d = s.t.at(i, i);
        // A 2-by-2 block [a b; c d] has eigenvalues ((a + d) +- sqrt((a - d)^2 + 4bc)) / 2, so a
        // negative disc means a complex pair; the rotation [0 1; -1 0] gives -4.
        double disc = (a00 - d) * (a00 - d) + 4 * s.t.at(i - 1, i) * s.t.at(i, i - 1);
        EXPECT_LT(disc, 0) << "a block with real eigenvalues at " << i;
    }
    // The pair flag must be true exactly when at least one block exists.
    EXPECT_EQ(s.pair, any_block);

    // Without Q the same form.
    Mat t2 = a;
    std::vector<double> scratch(kern::schur_real_scratch(n));
    // pair2 starts opposite to the expected value, so passing shows schur_real wrote it.
    bool pair2 = !s.pair;
    ASSERT_TRUE(kern::schur_real(t2.p(), n, nullptr, scratch.data(), &pair2));
    // Without Q the triangular factor must match bit for bit.
    EXPECT_EQ(t2.a, s.t.a);
    EXPECT_EQ(pair2, s.pair);
}

struct NamedMatrix {
    std::string name;
    Mat a;
};

std::vector<NamedMatrix> real_matrices() {
    std::vector<NamedMatrix> v;
    uint64_t seed = 500;
    // Seeds increase from a fixed start, so each matrix differs yet every run repeats.
    for (ptrdiff_t n : {1, 2, 3, 4, 5, 8, 12, 30, 60}) {
        v.push_back({"random " + std::to_string(n), random_real(n, n, seed++)});
    }
    CMat b = random_real(10, 10, seed++).to_complex();
    v.push_back({"symmetric", real_part(mul(b, adjoint(b)))});
    v.push_back({"companion 1..6", companion({1, 2, 3, 4, 5, 6})});
    v.push_back({"companion repeated roots", companion({2, 2, 2, -1, -1})});
    for (ptrdiff_t n : {5, 6}) {
        v.push_back({"cyclic permutation " + std::to_string(n), cyclic(n)});
    }
    v.push_back({"zero", Mat(4, 4)});
    v.push_back({"identity", real_part(identity(4))});
    Mat jordan(4, 4);
    for (ptrdiff_t i = 0; i < 4; ++i) {
        jordan.at(i, i) = 2;
        if (i > 0) jordan.at(i - 1, i) = 1;
    }
    v.push_back({"jordan block", jordan});
    // Two 2-by-2 rotation blocks, eigenvalues +-i and +-2i, already in real Schur form.
    Mat rot(4, 4, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0});
    v.push_back({"rotation blocks", rot});
    v.push_back({"rotations mixed", similar(rot, seed++)});
    Mat graded = random_real(6, 6, seed++);
    for (ptrdiff_t i = 0; i < 6; ++i) {
        for (ptrdiff_t j = 0; j < 6; ++j) {
            // Entry (i, j) is scaled by 10^(i - j), spreading magnitudes from 1e-5 to 1e5.
            graded.at(i, j) *= std::pow(10.0, static_cast<double>(i - j));
        }
    }
    v.push_back({"graded", graded});
    return v;
}

TEST(SchurReal, ReconstructsRandomAndStructuredMatrices) {
    for (const NamedMatrix& m : real_matrices()) {
        SCOPED_TRACE(m.name);
        check_real_schur(m.a, run_schur_real(m.a));
    }
}

TEST(SchurReal, LargeCyclicPermutationsConverge) {
    // Rounding left below the subdiagonal after exceptional shifts once made
    // these exhaust the sweep limit.
    for (ptrdiff_t n : {85, 96}) {
        SCOPED_TRACE(n);
        Mat a = cyclic(n);
        check_real_schur(a, run_schur_real(a));
    }
}

TEST(SchurReal, SymmetricMatrixHasNoBlocks) {
    CMat b = random_real(7, 7, 77).to_complex();
    Mat a = real_part(mul(b, adjoint(b)));
    RealSchur s = run_schur_real(a);
    check_real_schur(a, s);
    EXPECT_FALSE(s.pair);
}

TEST(SchurReal, OneComplexPairGivesOneBlock) {
    // diag(2, [1 1; -1 1], -3) has eigenvalues 2, 1 +- i and -3, hence one block.
    Mat m(4, 4, {2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0, 0, 0, -3});
    Mat a = similar(m, 123);
    RealSchur s = run_schur_real(a);
    check_real_schur(a, s);
    int blocks = 0;
    for (ptrdiff_t i = 1; i < 4; ++i) {
        blocks += s.t.at(i, i - 1) != 0;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(s.pair);
}

TEST(SchurReal, SmallExamples) {
    RealSchur one = run_schur_real(Mat(1, 1, {-2.5}));
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(one.t.a, std::vector<double>{-2.5});
    EXPECT_EQ(one.q.a, std::vector<double>{1});
    EXPECT_FALSE(one.pair);

    RealSchur rot = run_schur_real(Mat(2, 2, {0, 1, -1, 0}));
    EXPECT_TRUE(rot.ok);
    // The rotation is already in form, so T comes back unchanged and Q is the identity.
    EXPECT_EQ(rot.t.a, (std::vector<double>{0, 1, -1, 0}));
    EXPECT_EQ(rot.q.a, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_TRUE(rot.pair);

    RealSchur s = run_schur_real(Mat(2, 2, {1, 2, 3, 4}));
    EXPECT_TRUE(s.ok);
    // Trace 5 and determinant -2 give (5 +- sqrt 33) / 2, the smaller one first.
    EXPECT_NEAR(s.t.at(0, 0), (5 - std::sqrt(33.0)) / 2, 1e-15);
    EXPECT_NEAR(s.t.at(1, 1), (5 + std::sqrt(33.0)) / 2, 1e-14);
    EXPECT_EQ(s.t.at(1, 0), 0);
    EXPECT_FALSE(s.pair);
    check_real_schur(Mat(2, 2, {1, 2, 3, 4}), s);
}

TEST(SchurReal, NonConvergenceIsReported) {
    Mat a = random_real(4, 4, 9);
    // A NaN on the subdiagonal keeps the iteration from converging.
    a.at(2, 1) = NAN;
    std::vector<double> scratch(kern::schur_real_scratch(4));
    bool pair = true;
    Mat q(4, 4);
    EXPECT_FALSE(kern::schur_real(a.p(), 4, q.p(), scratch.data(), &pair));
    EXPECT_TRUE(pair) << "the flag is written only on success";

    CMat z = random_complex(3, 3, 10);
    // Element 4 of a 3-by-3 row-major matrix is (1, 1).
    z.im()[4] = INFINITY;
    CMat zq(3, 3);
    std::vector<double> zs(kern::schur_complex_scratch(3));
    EXPECT_FALSE(kern::schur_complex(z.split(), 3, zq.split(), zs.data()));
}

TEST(SchurReal, EmptyMatrixConverges) {
    bool pair = true;
    // Order zero with null pointers succeeds and clears the pair flag.
    EXPECT_TRUE(kern::schur_real(nullptr, 0, nullptr, nullptr, &pair));
    EXPECT_FALSE(pair);
    EXPECT_TRUE(kern::schur_complex({nullptr, nullptr}, 0, {nullptr, nullptr}, nullptr));
}

// Checks a complex Schur form: reconstruction, a unitary Q, exact zeros
// below the subdiagonal and at most rounding-sized subdiagonal entries.
void check_complex_schur(const CMat& a, const CMat& t, const CMat& q, double sub_tol) {
    ptrdiff_t n = a.rows;
    EXPECT_LE(orthogonality(q), tol(n));
    EXPECT_LE(dist(mul(mul(q, t), adjoint(q)), a), tol(n, scale(a)));
    for (ptrdiff_t i = 1; i < n; ++i) {
        for (ptrdiff_t j = 0; j + 1 < i; ++j) {
            EXPECT_EQ(t.at(i, j), cplx(0, 0)) << i << "," << j;
        }
        // A sub_tol of 0 requires an exactly zero subdiagonal.
        EXPECT_LE(std::abs(t.at(i, i - 1)), sub_tol * scale(a)) << i;
    }
}

TEST(SchurRealToComplex, TriangularWithPositiveImaginaryPartFirst) {
    for (const NamedMatrix& m : real_matrices()) {
        SCOPED_TRACE(m.name);
        ptrdiff_t n = m.a.rows;
        RealSchur s = run_schur_real(m.a);
        ASSERT_TRUE(s.ok);
        std::vector<ptrdiff_t> blocks;
        for (ptrdiff_t i = 1; i < n; ++i) {
            if (s.t.at(i, i - 1) != 0) blocks.push_back(i);
        }
        CMat t = s.t.to_complex();
        CMat q = s.q.to_complex();
        // The imaginary parts are set to 99, so any entry schur_real_to_complex leaves unwritten
        // breaks the reconstruction.
        std::fill(t.im(), t.im() + n * n, 99.0);
        std::fill(q.im(), q.im() + n * n, 99.0);
        kern::schur_real_to_complex(t.split(), n, q.split());
        check_complex_schur(m.a.to_complex(), t, q, 0);
        for (ptrdiff_t i : blocks) {
            // Each 2-by-2 block becomes two conjugate diagonal entries, positive imaginary part
            // first.
            EXPECT_GT(t.at(i - 1, i - 1).imag(), 0);
            EXPECT_NEAR(t.at(i, i).imag(), -t.at(i - 1, i - 1).imag(), tol(n, scale(t)));
        }
    }
}

TEST(SchurRealToComplex, RotationBecomesDiagonal) {
    CMat t = Mat(2, 2, {0, 1, -1, 0}).to_complex();
    kern::schur_real_to_complex(t.split(), 2, {nullptr, nullptr});
    EXPECT_NEAR(std::abs(t.at(0, 0) - cplx(0, 1)), 0, 1e-15);
    EXPECT_NEAR(std::abs(t.at(1, 1) - cplx(0, -1)), 0, 1e-15);
    EXPECT_EQ(t.at(1, 0), cplx(0, 0));
}

TEST(SchurComplex, ReconstructsRandomAndRealMatrices) {
    uint64_t seed = 700;
    std::vector<NamedMatrix> reals = real_matrices();
    std::vector<std::pair<std::string, CMat>> cases;
    for (ptrdiff_t n : {1, 2, 3, 5, 10, 30}) {
        cases.emplace_back("random " + std::to_string(n), random_complex(n, n, seed++));
    }
    for (const NamedMatrix& m : reals) {
        cases.emplace_back(m.name, m.a.to_complex());
    }
    for (auto& [name, a] : cases) {
        SCOPED_TRACE(name);
        ptrdiff_t n = a.rows;
        CMat t = a;
        CMat q(n, n);
        std::vector<double> scratch(kern::schur_complex_scratch(n));
        ASSERT_TRUE(kern::schur_complex(t.split(), n, q.split(), scratch.data()));
        check_complex_schur(a, t, q, tol(n));
        CMat t2 = a;
        ASSERT_TRUE(kern::schur_complex(t2.split(), n, {nullptr, nullptr}, scratch.data()));
        // Leaving out Q must not change T by a single bit.
        EXPECT_EQ(t2.data, t.data);
    }
}

TEST(SchurComplex, TwoByTwoSplitInClosedForm) {
    CMat a(2, 2);
    a.set(0, 0, {1, 2});
    a.set(0, 1, {-0.5, 1});
    a.set(1, 0, {3, -1});
    a.set(1, 1, {0.25, 0});
    CMat t = a;
    CMat q(2, 2);
    std::vector<double> scratch(kern::schur_complex_scratch(2));
    ASSERT_TRUE(kern::schur_complex(t.split(), 2, q.split(), scratch.data()));
    check_complex_schur(a, t, q, 1e-15);
    // The eigenvalues are mid +- root; plus records which one t(0, 0) is near, and t(1, 1) must be
    // the other.
    cplx mid = (a.at(0, 0) + a.at(1, 1)) / 2.0;
    cplx root = std::sqrt((a.at(0, 0) - a.at(1, 1)) * (a.at(0, 0) - a.at(1, 1)) / 4.0 +
                          a.at(0, 1) * a.at(1, 0));
    bool plus = std::abs(t.at(0, 0) - (mid + root)) < std::abs(t.at(0, 0) - (mid - root));
    EXPECT_NEAR(std::abs(t.at(0, 0) - (plus ? mid + root : mid - root)), 0, 1e-14);
    EXPECT_NEAR(std::abs(t.at(1, 1) - (plus ? mid - root : mid + root)), 0, 1e-14);
}

// The Schur form of a as T and U for the matrix function, through the real
// form when a is real (exactly real factors) or the complex one.
void schur_for_function(const CMat& a, bool real, CMat* t, CMat* u) {
    ptrdiff_t n = a.rows;
    *t = a;
    *u = CMat(n, n);
    std::vector<double> scratch(kern::schur_complex_scratch(n));
    if (real) {
        // The real path factors only the real parts and passes no pair flag, then converts T and U
        // to complex triangular and unitary form.
        ASSERT_TRUE(kern::schur_real(t->re(), n, u->re(), scratch.data(), nullptr));
        kern::schur_real_to_complex(t->split(), n, u->split());
    } else {
        ASSERT_TRUE(kern::schur_complex(t->split(), n, u->split(), scratch.data()));
    }
}

// sqrt(A) by the matrix function; returns F.
CMat sqrtm(const CMat& a, bool real, bool* imag_flag, double* estimate) {
    ptrdiff_t n = a.rows;
    CMat t;
    CMat u;
    schur_for_function(a, real, &t, &u);
    CMat f(n, n);
    for (ptrdiff_t k = 0; k < n; ++k) {
        // The caller fills F's diagonal with sqrt of T's diagonal; the kernel takes F from there
        // using T and U.
        f.set(k, k, std::sqrt(t.at(k, k)));
    }
    kern::triangular_matrix_function(t.split(), u.csplit(), n, f.split(), imag_flag, estimate);
    return f;
}

TEST(TriangularMatrixFunction, SquareRootSquaresBack) {
    struct Case {
        const char* name;
        CMat a;
        bool real;
        bool imag;
    };
    CMat b = random_real(6, 6, 31).to_complex();
    CMat spd = mul(b, adjoint(b));
    for (ptrdiff_t i = 0; i < 6; ++i) {
        spd.re()[i * 6 + i] += 1;
    }
    Mat neg(3, 3, {-4, 0, 0, 0, 1, 0, 0, 0, 9});
    const Case cases[] = {
        {"spd", spd, true, false},
        {"negative eigenvalue", similar(neg, 32).to_complex(), true, true},
        {"complex", random_complex(5, 5, 33), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // flag starts opposite to the expected value, so it must be written.
        bool flag = !c.imag;
        double est = -1;
        CMat f = sqrtm(c.a, c.real, &flag, &est);
        // The computed square root squared must give back A.
        EXPECT_LE(dist(mul(f, f), c.a), 1e-11 * scale(c.a));
        EXPECT_EQ(flag, c.imag);
        // The estimate must lie between kEps and 1.
        EXPECT_GE(est, kern::kEps);
        EXPECT_LE(est, 1);
    }
}

TEST(TriangularMatrixFunction, OneByOneAndEmpty) {
    CMat t = Mat(1, 1, {4}).to_complex();
    CMat u(1, 1);
    u.set(0, 0, {0.6, 0.8});
    CMat f = Mat(1, 1, {2}).to_complex();
    bool flag = true;
    double est = 0;
    kern::triangular_matrix_function(t.split(), u.csplit(), 1, f.split(), &flag, &est);
    // For order one the estimate is exactly kEps and F keeps the value 2 given for sqrt 4.
    EXPECT_EQ(est, kern::kEps);
    EXPECT_NEAR(std::abs(f.at(0, 0) - 2.0), 0, 1e-15);

    kern::triangular_matrix_function({nullptr, nullptr}, {nullptr, nullptr}, 0, {nullptr, nullptr},
                                     &flag, &est);
    EXPECT_FALSE(flag);
    // Order zero clears the flag and sets the estimate to 0.
    EXPECT_EQ(est, 0);
}

TEST(TriangularMatrixFunction, EqualEigenvaluesKeepTheCallersCoupling) {
    CMat t = Mat(2, 2, {0.25, 0.125, 0, 0.25}).to_complex();
    CMat u = identity(2);
    CMat f = Mat(2, 2, {5, 0, 0, 5}).to_complex();
    bool flag = true;
    double est = 0;
    kern::triangular_matrix_function(t.split(), u.csplit(), 2, f.split(), &flag, &est);
    // Both eigenvalues are 0.25, so the off-diagonal of F stays at the 0 it was given.
    EXPECT_EQ(f.at(0, 1), cplx(0, 0));
    EXPECT_EQ(f.at(0, 0), cplx(5, 0));
    EXPECT_EQ(est, 0.375); // the largest column sum of |T|
    EXPECT_FALSE(flag);
}

} // namespace
