// LU factorisation, left and right solvers and determinants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/kernels/lu.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

// L * U from a factored m-by-n matrix: the multipliers below the diagonal
// (unit diagonal, m-by-m L) and U on and above it (m-by-n).
CMat lu_product(const CMat& f) {
    // Splits the packed factors: entries strictly below the diagonal go into the unit lower L, the
    // rest into U. When m > n, the columns of L past n stay identity columns.
    ptrdiff_t m = f.rows;
    ptrdiff_t n = f.cols;
    CMat l = identity(m);
    CMat u(m, n);
    for (ptrdiff_t i = 0; i < m; ++i) {
        for (ptrdiff_t j = 0; j < n; ++j) {
            if (j < i) {
                l.set(i, j, f.at(i, j));
            } else {
                u.set(i, j, f.at(i, j));
            }
        }
    }
    return mul(l, u);
}

// The sign of a permutation vector.
double perm_sign(const std::vector<int32_t>& p) {
    // A cycle of length L takes L - 1 exchanges, so only even-length cycles flip the sign: {1, 0}
    // gives -1, and {1, 2, 0}, one 3-cycle, gives +1. p must be a permutation of 0..size-1.
    double s = 1;
    std::vector<bool> seen(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        if (seen[i]) continue;
        size_t len = 0;
        // Following p[j] until it reaches a seen index walks exactly one cycle.
        for (size_t j = i; !seen[j]; j = static_cast<size_t>(p[j])) {
            seen[j] = true;
            ++len;
        }
        if (len % 2 == 0) s = -s;
    }
    return s;
}

// perm[i] is the original row placed at position i.
struct LuCase {
    const char* name;
    ptrdiff_t m;
    ptrdiff_t n;
    std::vector<double> a;     // empty: random
    std::vector<int32_t> perm; // empty: not checked
};

// In "first maximum wins", column 0 holds |1|, |-2| and |2|, so row 1, the first maximum, is the
// pivot. Elimination leaves 5 + 0.5 * 6 = 8 and 7 + 6 = 13 in column 1, so row 2 comes next,
// giving {1, 2, 0}.
std::vector<LuCase> lu_cases() {
    // In "zero column skipped", column 0 is all zero, so no row moves for it. Column 1 then picks
    // 5 over 3, giving {0, 2, 1}.
    return {
        {"square random", 6, 6, {}, {}},
        {"tall random", 7, 3, {}, {}},
        {"wide random", 3, 6, {}, {}},
        {"exact 2x2", 2, 2, {2, 1, 4, 3}, {1, 0}},
        {"tie column keeps the diagonal row", 3, 1, {1, -1, 1}, {0, 1, 2}},
        {"first maximum wins", 3, 2, {1, 5, -2, 6, 2, 7}, {1, 2, 0}},
        {"zero column skipped", 3, 3, {0, 1, 2, 0, 3, 4, 0, 5, 7}, {0, 2, 1}},
        {"singular rank 1", 4, 4, {1, 2, 3, 4, 2, 4, 6, 8, -1, -2, -3, -4, 3, 6, 9, 12}, {}},
        {"hadamard ties", 4, 4, {1, 1, 1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, -1, -1, 1}, {}},
        {"wide 2x3 eliminates column 0 only", 2, 3, {1, 2, 3, 4, 5, 6}, {1, 0}},
        {"single row unchanged", 1, 4, {3, -1, 4, 1}, {0}},
    };
}

TEST(LuFactor, ReconstructsPermutedMatrix) {
    uint64_t seed = 1;
    for (const LuCase& c : lu_cases()) {
        SCOPED_TRACE(c.name);
        Mat a = c.a.empty() ? random_real(c.m, c.n, seed++) : Mat(c.m, c.n, c.a);
        Mat f = a;
        // perm starts at -7 so that every entry must be written.
        std::vector<int32_t> perm(static_cast<size_t>(c.m), -7);
        kern::lu_factor_real(f.p(), c.m, c.n, perm.data());
        if (!c.perm.empty()) {
            EXPECT_EQ(perm, c.perm);
        }
        // The rows of A, reordered by perm, must equal L U.
        CMat pa = permute_rows(a.to_complex(), perm.data());
        EXPECT_LE(dist(pa, lu_product(f.to_complex())), tol(c.n, scale(pa)));
        // A single row has nothing to eliminate, so f stays bitwise equal to a.
        if (c.m == 1) {
            EXPECT_EQ(f.a, a.a);
        }

        // The complex kernel on the same matrix turned by a unit phase keeps
        // the ties and the pivot order.
        CMat z(c.m, c.n);
        // z = (0.6 + 0.8i) a, and |0.6 + 0.8i| = 1.
        for (ptrdiff_t i = 0; i < c.m * c.n; ++i) {
            z.re()[i] = 0.6 * a.a[i];
            z.im()[i] = 0.8 * a.a[i];
        }
        // Random cases replace z with a new random complex matrix.
        if (c.a.empty()) z = random_complex(c.m, c.n, seed++);
        CMat zf = z;
        std::vector<int32_t> zperm(static_cast<size_t>(c.m), -7);
        kern::lu_factor_complex(zf.split(), c.m, c.n, zperm.data());
        if (!c.perm.empty()) {
            EXPECT_EQ(zperm, c.perm);
        }
        CMat pz = permute_rows(z, zperm.data());
        EXPECT_LE(dist(pz, lu_product(zf)), tol(c.n, scale(pz)));
    }
}

TEST(LuFactor, ExactFactorsOfSmallMatrix) {
    // Row 1 is the pivot, since 4 > 2. The multiplier 2 / 4 = 0.5 is stored below the diagonal,
    // and U(1,1) = 1 - 0.5 * 3 = -0.5; all of these are exact.
    Mat a(2, 2, {2, 1, 4, 3});
    int32_t perm[2];
    kern::lu_factor_real(a.p(), 2, 2, perm);
    EXPECT_EQ(a.a, (std::vector<double>{4, 3, 0.5, -0.5}));
}

TEST(LuFactor, EmptyMatrixWritesNothing) {
    int32_t perm[1] = {-7};
    double a[1] = {5};
    // With zero rows neither perm nor a is written. The complex call passes the same array as both
    // parts.
    kern::lu_factor_real(a, 0, 1, perm);
    kern::lu_factor_complex({a, a}, 0, 1, perm);
    EXPECT_EQ(perm[0], -7);
    EXPECT_EQ(a[0], 5);
}

TEST(LuFactor, TinyComplexMatrixStillFactors) {
    // Squared moduli of these entries underflow to zero.
    CMat z = random_complex(4, 4, 99);
    for (double& x : z.data) {
        x *= 1e-170;
    }
    CMat f = z;
    int32_t perm[4];
    kern::lu_factor_complex(f.split(), 4, 4, perm);
    CMat pz = permute_rows(z, perm);
    // The tolerance is scaled by 1e-170 to match the data.
    EXPECT_LE(dist(pz, lu_product(f)), tol(4, 1e-170));
}

// A * X - B for the left solver, or X * A - B for the right one.
double residual(const CMat& a, const CMat& x, const CMat& b, bool right) {
    // Dividing by scale(x) makes the bound relative.
    CMat ax = right ? mul(x, a) : mul(a, x);
    return dist(ax, b) / scale(x);
}

TEST(GaussSolve, ResidualsOfRandomSystems) {
    uint64_t seed = 100;
    for (ptrdiff_t n : {1, 2, 5, 9}) {
        for (ptrdiff_t k : {1, 3}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " k=" + std::to_string(k));
            // perm is reused for every solve. Each solve overwrites its own copy of A and of the
            // right-hand side.
            std::vector<int32_t> perm(static_cast<size_t>(n));
            Mat a = random_real(n, n, seed++);
            Mat b = random_real(n, k, seed++);
            Mat w = a;
            Mat x = b;
            kern::gauss_solve(w.p(), x.p(), n, k, perm.data());
            EXPECT_LE(residual(a.to_complex(), x.to_complex(), b.to_complex(), false), tol(n));

            Mat br = random_real(k, n, seed++);
            w = a;
            x = br;
            // The right solver takes B as k-by-n and solves X A = B.
            kern::gauss_solve_right(w.p(), x.p(), n, k, perm.data());
            EXPECT_LE(residual(a.to_complex(), x.to_complex(), br.to_complex(), true), tol(n));

            CMat ca = random_complex(n, n, seed++);
            CMat cb = random_complex(n, k, seed++);
            CMat cw = ca;
            CMat cx = cb;
            kern::gauss_solve_complex(cw.block(), cx.block(), n, k, perm.data());
            EXPECT_LE(residual(ca, cx, cb, false), tol(n));

            CMat cbr = random_complex(k, n, seed++);
            cw = ca;
            cx = cbr;
            kern::gauss_solve_right_complex(cw.block(), cx.block(), n, k, perm.data());
            EXPECT_LE(residual(ca, cx, cbr, true), tol(n));
        }
    }
}

TEST(GaussSolve, ComplexRightHandSideSolvesEachBlockAlike) {
    const ptrdiff_t n = 6;
    const ptrdiff_t k = 2;
    Mat a = random_real(n, n, 7);
    CMat b = random_complex(n, k, 8);
    std::vector<int32_t> perm(n);

    Mat w = a;
    CMat x = b;
    // A real A with a complex B through block(): the result must match, bit for bit, solving the
    // real and imaginary parts on their own.
    kern::gauss_solve(w.p(), x.block(), n, k, perm.data());
    Mat re(n, k, std::vector<double>(b.re(), b.re() + n * k));
    Mat im(n, k, std::vector<double>(b.im(), b.im() + n * k));
    w = a;
    kern::gauss_solve(w.p(), re.p(), n, k, perm.data());
    w = a;
    kern::gauss_solve(w.p(), im.p(), n, k, perm.data());
    EXPECT_EQ(std::vector<double>(x.re(), x.re() + n * k), re.a);
    EXPECT_EQ(std::vector<double>(x.im(), x.im() + n * k), im.a);
}

TEST(GaussSolve, RightSolveIsTheTransposedLeftSolve) {
    const ptrdiff_t n = 5;
    const ptrdiff_t k = 3;
    std::vector<int32_t> perm(n);
    CMat a = random_complex(n, n, 21);
    CMat b = random_complex(k, n, 22);
    CMat w = a;
    CMat x = b;
    // Solving X A = B directly must match, bit for bit, the transpose of the left solve of A^T Y =
    // B^T. The transpose is plain, not conjugate.
    kern::gauss_solve_right_complex(w.block(), x.block(), n, k, perm.data());
    CMat wt = transposed(a);
    CMat xt = transposed(b);
    kern::gauss_solve_complex(wt.block(), xt.block(), n, k, perm.data());
    EXPECT_EQ(x.data, transposed(xt).data);

    // The real kernels, on the real parts.
    Mat ar = real_part(a);
    Mat br = real_part(b);
    Mat art = real_part(transposed(a));
    Mat brt = real_part(transposed(b));
    kern::gauss_solve_right(ar.p(), br.p(), n, k, perm.data());
    kern::gauss_solve(art.p(), brt.p(), n, k, perm.data());
    EXPECT_EQ(br.a, real_part(transposed(brt.to_complex())).a);
}

TEST(GaussSolve, OneByOneMultipliesByTheReciprocal) {
    double a[1] = {4};
    double b[2] = {2, 6};
    int32_t perm[1];
    // n = 1 with two right-hand columns: 2 * 0.25 and 6 * 0.25 are exact.
    kern::gauss_solve(a, b, 1, 2, perm);
    EXPECT_EQ(b[0], 0.5);
    EXPECT_EQ(b[1], 1.5);
}

TEST(GaussSolve, SingularAndNanInputsSpreadWithoutError) {
    int32_t perm[2];
    double singular[4] = {1, 2, 2, 4};
    double b[2] = {1, 1};
    // With rows (1, 2) and (2, 4), pivoting on 2 gives U(1,1) = 2 - 0.5 * 4 = 0. The solve divides
    // by this zero and reports nothing.
    kern::gauss_solve(singular, b, 2, 1, perm);
    EXPECT_FALSE(std::isfinite(b[0]) && std::isfinite(b[1]));

    // The NaN is never chosen as pivot, and its row is not skipped.
    double with_nan[4] = {2, 1, NAN, 3};
    double c[2] = {1, 1};
    // Column 0 holds 2 and NaN. The 2 keeps row 0 as the pivot, and the NaN multiplier carries
    // into the solution.
    kern::gauss_solve(with_nan, c, 2, 1, perm);
    EXPECT_EQ(perm[0], 0);
    EXPECT_TRUE(std::isnan(c[0]) || std::isnan(c[1]));
}

TEST(Determinant, RealTable) {
    struct Case {
        const char* name;
        ptrdiff_t n;
        std::vector<double> a;
        double det;
    };
    // The empty matrix gives 1, the exchange -1, the 3-cycle +1, and the zero column 0. The
    // triangular case gives 2 * 4 * -0.5 = -4.
    const Case cases[] = {
        {"empty", 0, {}, 1},
        {"exchange", 2, {0, 1, 1, 0}, -1},
        {"cyclic permutation", 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 1},
        {"zero column", 3, {1, 0, 2, 3, 0, 4, 5, 0, 7}, 0},
        {"triangular", 3, {2, 5, 7, 0, 4, 1, 0, 0, -0.5}, -4},
        {"scalar", 1, {-3}, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a = c.a;
        std::vector<int32_t> perm(static_cast<size_t>(c.n));
        // det starts at 99, so the kernel must write it, even for n = 0.
        double det = 99;
        kern::det_real(a.data(), c.n, &det, perm.data());
        EXPECT_EQ(det, c.det);
    }
}

// det(A) as the signed product of U's diagonal from the LU kernels.
cplx det_by_lu(CMat a, bool complex) {
    ptrdiff_t n = a.rows;
    std::vector<int32_t> perm(static_cast<size_t>(n));
    if (complex) {
        kern::lu_factor_complex(a.split(), n, n, perm.data());
    } else {
        kern::lu_factor_real(a.re(), n, n, perm.data());
    }
    // The sign of perm, then times each diagonal entry of U.
    cplx d = perm_sign(perm);
    for (ptrdiff_t i = 0; i < n; ++i) {
        d *= a.at(i, i);
    }
    return d;
}

TEST(Determinant, AgreesWithLuOnRandomMatrices) {
    for (ptrdiff_t n : {2, 5, 8}) {
        for (bool complex : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (complex ? " complex" : " real"));
            std::vector<int32_t> perm(static_cast<size_t>(n));
            CMat a = random_complex(n, n, static_cast<uint64_t>(300 + n));
            // In the real case the imaginary part is cleared, so the real LU kernel and det_real
            // see the same matrix.
            if (!complex) std::fill(a.im(), a.im() + n * n, 0.0);
            cplx expect = det_by_lu(a, complex);
            double re = 0;
            double im = 0;
            if (complex) {
                kern::det_complex(a.split(), n, &re, &im, perm.data());
            } else {
                kern::det_real(a.re(), n, &re, perm.data());
            }
            // The tolerance is scaled by |det|.
            EXPECT_LE(std::abs(cplx(re, im) - expect), tol(n, std::abs(expect)));
        }
    }
}

TEST(Determinant, ComplexExamples) {
    int32_t perm[2];
    double re = 0;
    double im = 0;
    double ar[1] = {0};
    double ai[1] = {1};
    // For the 1-by-1 matrix [i], the determinant is the entry itself.
    kern::det_complex({ar, ai}, 1, &re, &im, perm);
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 1);

    // An exchange negates both parts: det [[0, i], [i, 0]] = -(i * i) = 1.
    double br[4] = {0, 0, 0, 0};
    double bi[4] = {0, 1, 1, 0};
    kern::det_complex({br, bi}, 2, &re, &im, perm);
    EXPECT_EQ(re, 1);
    EXPECT_EQ(im, 0);
}

} // namespace
