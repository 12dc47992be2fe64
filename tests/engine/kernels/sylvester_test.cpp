// Sylvester and Lyapunov equations: residuals of random and structured
// problems (single columns and 2-by-2 blocks), the discrete examples, exact
// scratch sizes with canaries behind them, and reported non-convergence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/kernels/sylvester.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

// NaN is placed below the diagonal of B or A in the failure test so that the Schur step cannot
// succeed.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Guarded fills its whole buffer with this value, and only the tail words are checked later. If
// any tail word changes, the kernel wrote past the size its scratch function reported.
constexpr double kCanary = -123.25;
constexpr size_t kCanaries = 8;

// Scratch of exactly the size asked for, with canary words behind it.
struct Guarded {
    std::vector<double> buf;
    explicit Guarded(ptrdiff_t n) : buf(static_cast<size_t>(n) + kCanaries, kCanary) {}
    double* data() { return buf.data(); }
    bool intact() const {
        // The tail starts kCanaries words before the end. Everything before it is the exact
        // scratch size the kernel was given.
        for (size_t k = buf.size() - kCanaries; k < buf.size(); ++k) {
            if (buf[k] != kCanary) return false;
        }
        return true;
    }
};

// Real inputs go through the complex helpers with zero imaginary parts, so the real part of the
// product is the real product.
Mat mul_r(const Mat& x, const Mat& y) {
    return real_part(mul(x.to_complex(), y.to_complex()));
}
Mat transpose_r(const Mat& x) {
    return real_part(transposed(x.to_complex()));
}
// Returns x + f*y entry by entry, so f = -1 gives a difference. Both matrices must have the same
// number of entries.
Mat add(Mat x, const Mat& y, double f = 1) {
    for (size_t k = 0; k < x.a.size(); ++k) {
        x.a[k] += f * y.a[k];
    }
    return x;
}
// Largest absolute entry; an empty matrix gives 0.
double max_abs(const Mat& x) {
    double m = 0;
    for (double v : x.a) {
        m = std::max(m, std::fabs(v));
    }
    return m;
}

// ok is the kernel's result, canaries is whether the scratch tail survived, and x starts as a copy
// of C that the kernel overwrites with X.
struct Solved {
    bool ok = false;
    bool canaries = false;
    Mat x;
};

// Solves A X + X B + C = 0 (B absent: the Lyapunov equation).
Solved sylvester(Mat a, const Mat* b, const Mat& c) {
    // The kernel gets pointers into local copies of A and B, so the caller's matrices stay as they
    // were for the residual check.
    Mat bw = b != nullptr ? *b : Mat();
    // The kernel solves in place of C. The failure test relies on x still equalling C when the
    // kernel returns false.
    Solved s{false, false, c};
    Guarded scratch(kern::sylvester_scratch(c.rows, c.cols));
    s.ok = kern::sylvester_solve(a.p(), b != nullptr ? bw.p() : nullptr, s.x.p(), c.rows, c.cols,
                                 scratch.data());
    s.canaries = scratch.intact();
    return s;
}

// Solves the discrete equation A X A^T - X + C = 0, the form checked in
// DiscreteResidualsOfStableMatrices.
Solved dlyap(Mat a, const Mat& c) {
    Solved s{false, false, c};
    Guarded scratch(kern::dlyap_scratch(c.rows));
    s.ok = kern::dlyap_solve(a.p(), s.x.p(), c.rows, scratch.data());
    s.canaries = scratch.intact();
    return s;
}

// A X + X B + C, relative to the size of the terms.
double sylvester_residual(const Mat& a, const Mat& b, const Mat& c, const Mat& x) {
    // The residual is divided by the largest term size, so the 1e-12 bound means relative
    // accuracy. For example, if |A||X| is 40, a raw residual of 4e-11 passes.
    Mat r = add(add(mul_r(a, x), mul_r(x, b)), c);
    return max_abs(r) /
           std::max({1.0, max_abs(c), max_abs(a) * max_abs(x), max_abs(b) * max_abs(x)});
}

// Adding s to each diagonal entry moves every eigenvalue of the matrix by s.
Mat shifted(Mat a, double s) {
    for (ptrdiff_t i = 0; i < a.rows; ++i) {
        a.at(i, i) += s;
    }
    return a;
}

TEST(Sylvester, ResidualsOfRandomProblems) {
    // Each matrix takes the next seed, so every problem is distinct and reproducible.
    uint64_t seed = 400;
    // m = 1 with n > 4m + 4 needs the m * n products to fit the scratch.
    const std::pair<ptrdiff_t, ptrdiff_t> sizes[] = {{1, 1}, {1, 20}, {3, 2},  {5, 5},
                                                     {4, 7}, {8, 3},  {12, 10}};
    for (auto [m, n] : sizes) {
        SCOPED_TRACE(std::to_string(m) + " by " + std::to_string(n));
        // A shift keeps the eigenvalues of A away from those of -B.
        Mat a = shifted(random_real(m, m, seed++), 3);
        Mat b = shifted(random_real(n, n, seed++), 3);
        Mat c = random_real(m, n, seed++);
        Solved s = sylvester(a, &b, c);
        ASSERT_TRUE(s.ok);
        EXPECT_TRUE(s.canaries);
        EXPECT_LE(sylvester_residual(a, b, c, s.x), 1e-12);
    }
}

TEST(Sylvester, DiagonalAndBlockStructures) {
    // A is already triangular with eigenvalues 1, 2 and 4. Against B's 3 and 5, no sum of an A and
    // a B eigenvalue is zero, so the solution is unique.
    Mat diag_a(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 4});
    // Eigenvalues 1 +- 2i and 3 +- i: two 2-by-2 blocks in the Schur form.
    Mat rot_b(4, 4, {1, 2, 0, 0, -2, 1, 0, 0, 0, 0, 3, 1, 0, 0, -1, 3});
    // The same seed gives the same matrix M on both sides, so this is the dense M rot_b M^T. The
    // shift of 5 then moves its eigenvalues by 5.
    Mat mixed_b = mul_r(mul_r(random_real(4, 4, 9), rot_b), transpose_r(random_real(4, 4, 9)));
    mixed_b = shifted(mixed_b, 5);
    struct Case {
        const char* name;
        Mat a;
        Mat b;
    };
    const Case cases[] = {
        {"diagonal A, diagonal B", diag_a, Mat(2, 2, {3, 0, 0, 5})},
        {"diagonal A, rotation blocks", diag_a, rot_b},
        {"random A, mixed blocks", shifted(random_real(3, 3, 10), 2), mixed_b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // C is m by n from the rows of A and B. The same seed serves every case.
        Mat c = random_real(k.a.rows, k.b.rows, 12);
        Solved s = sylvester(k.a, &k.b, c);
        ASSERT_TRUE(s.ok);
        EXPECT_TRUE(s.canaries);
        EXPECT_LE(sylvester_residual(k.a, k.b, c, s.x), 1e-12);
    }
}

TEST(Lyapunov, ContinuousResidualsAndSymmetry) {
    uint64_t seed = 500;
    for (ptrdiff_t n : {1, 2, 5, 9}) {
        SCOPED_TRACE(n);
        // The shift of -3 moves every eigenvalue of A three to the left.
        Mat a = shifted(random_real(n, n, seed++), -3);
        Mat q = random_real(n, n, seed++);
        // Q Q^T is symmetric, so X should come out symmetric as well, as checked two lines below.
        Mat c = mul_r(q, transpose_r(q));
        Solved s = sylvester(a, nullptr, c);
        ASSERT_TRUE(s.ok);
        EXPECT_TRUE(s.canaries);
        // With B absent, the equation solved is A X + X A^T + C = 0, so the residual uses A^T as
        // B.
        EXPECT_LE(sylvester_residual(a, transpose_r(a), c, s.x), 1e-12);
        EXPECT_LE(max_abs(add(s.x, transpose_r(s.x), -1)), 1e-12 * std::max(1.0, max_abs(s.x)));
    }
    // A rotation-like A gives a 2-by-2 block.
    Mat a(2, 2, {-1, 2, -2, -1});
    Mat c(2, 2, {1, 0, 0, 1});
    Solved s = sylvester(a, nullptr, c);
    ASSERT_TRUE(s.ok);
    // The 2-by-2 case is held to the tighter 1e-14 bound.
    EXPECT_LE(sylvester_residual(a, transpose_r(a), c, s.x), 1e-14);
}

TEST(Lyapunov, DiscreteExamples) {
    Mat c = random_real(3, 3, 21);
    // With A zero, the equation reduces to -X + C = 0, so X must equal C.
    Solved s = dlyap(Mat(3, 3), c);
    ASSERT_TRUE(s.ok);
    EXPECT_LE(max_abs(add(s.x, c, -1)), 1e-14);

    // 0.25 X - X + I = 0 gives 0.75 X = I, so X = 4/3 on the diagonal.
    s = dlyap(Mat(2, 2, {0.5, 0, 0, 0.5}), Mat(2, 2, {1, 0, 0, 1}));
    ASSERT_TRUE(s.ok);
    EXPECT_LE(max_abs(add(s.x, Mat(2, 2, {4.0 / 3, 0, 0, 4.0 / 3}), -1)), 1e-14);
}

TEST(Lyapunov, DiscreteResidualsOfStableMatrices) {
    uint64_t seed = 600;
    for (ptrdiff_t n : {1, 2, 4, 8}) {
        SCOPED_TRACE(n);
        // Row sums below 1 keep the spectral radius below 1.
        Mat a = random_real(n, n, seed++);
        for (double& v : a.a) {
            // Each entry is scaled by 0.9/n; for n = 4, that factor is 0.225.
            v *= 0.9 / static_cast<double>(n);
        }
        Mat c = random_real(n, n, seed++);
        Solved s = dlyap(a, c);
        ASSERT_TRUE(s.ok);
        EXPECT_TRUE(s.canaries);
        // r = A X A^T - X + C, the discrete residual, which should be near zero.
        Mat r = add(add(mul_r(mul_r(a, s.x), transpose_r(a)), s.x, -1), c);
        EXPECT_LE(max_abs(r), 1e-12 * std::max(1.0, max_abs(s.x)));
    }
}

TEST(Sylvester, SchurFailureLeavesCUnchanged) {
    Mat a = shifted(random_real(2, 2, 30), 2);
    Mat b = random_real(4, 4, 31);
    // A NaN in B makes the solve fail. X must then equal C bit for bit, and C holds no NaN, so ==
    // is meaningful.
    b.at(2, 1) = kNaN;
    Mat c = random_real(2, 4, 32);
    Solved s = sylvester(a, &b, c);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.x.a, c.a);

    // The same failure check for the Lyapunov form, with the NaN in A.
    Mat l = random_real(4, 4, 33);
    l.at(3, 0) = kNaN;
    Mat cl = random_real(4, 4, 34);
    s = sylvester(l, nullptr, cl);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.x.a, cl.a);
}

} // namespace
