// Householder reflections, Hessenberg reduction and QR.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/kernels/householder.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using namespace dense_check;

// H * x for the reflection (v, tau), complex.
std::vector<cplx> reflect(const std::vector<cplx>& x, const std::vector<cplx>& v, double tau) {
    // s is v^H x, and y = x - tau v s, that is, H = I - tau v v^H applied to x. For x = (3, 4), v
    // = (2, 1) and tau = 0.4: s = 10, so y = (3 - 8, 4 - 4) = (-5, 0).
    cplx s = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        s += std::conj(v[k]) * x[k];
    }
    std::vector<cplx> y = x;
    for (size_t k = 0; k < x.size(); ++k) {
        y[k] -= tau * s * v[k];
    }
    return y;
}

// In each nonzero case tau * |v|^2 = 2 (0.4 * 5, 1 * 2, 0.5 * 4), which makes H orthogonal. x maps
// to -sign(x0) |x| e1, with x0 = 0 taken as positive. The zero vector gives v = 0, so H = I.
TEST(HouseholderVector, RealTable) {
    struct Case {
        std::vector<double> x;
        std::vector<double> v;
        double tau;
        std::vector<double> hx;
    };
    const Case cases[] = {
        {{3, 4}, {2, 1}, 0.4, {-5, 0}}, {{-3, 4}, {-2, 1}, 0.4, {5, 0}},
        {{0, 5}, {1, 1}, 1, {-5, 0}},   {{0, 0, 0}, {0, 0, 0}, 1, {0, 0, 0}},
        {{7}, {2}, 0.5, {-7}},          {{-7}, {-2}, 0.5, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x));
        auto n = static_cast<ptrdiff_t>(c.x.size());
        // v starts at 99 so that every entry must be overwritten.
        std::vector<double> v(c.x.size(), 99.0);
        double tau = kern::householder_vector(c.x.data(), 1, n, v.data());
        EXPECT_EQ(v, c.v);
        // Exact equality: these small integer inputs must give v and tau without rounding.
        EXPECT_EQ(tau, c.tau);
        std::vector<cplx> x(c.x.begin(), c.x.end());
        std::vector<cplx> hx = reflect(x, {v.begin(), v.end()}, tau);
        for (size_t k = 0; k < hx.size(); ++k) {
            // Only real parts are checked, to within 1e-15.
            EXPECT_NEAR(hx[k].real(), c.hx[k], 1e-15);
        }
    }
}

TEST(HouseholderVector, ReadsWithStrideAndWritesContiguously) {
    // With stride 3 the kernel reads x[0], x[3] and x[6], which are 3, 4 and 0, and skips the 99s.
    const double x[7] = {3, 99, 99, 4, 99, 99, 0};
    double v[3] = {-1, -1, -1};
    double tau = kern::householder_vector(x, 3, 3, v);
    // v fills three consecutive slots with the same values as the contiguous (3, 4) case, plus a
    // trailing 0.
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(tau, 0.4);
}

TEST(HouseholderVector, ComplexExampleAndExtremeScales) {
    double xr[2] = {0, 4};
    double xi[2] = {3, 0};
    double vr[2];
    double vi[2];
    // x = (3i, 4), so |x| = 5 and x0 has phase i, giving H x = (-5i, 0). With v = (2i, 1), v^H x =
    // (-2i)(3i) + 4 = 10, and tau * 10 * v = (8i, 4), which leaves (3i - 8i, 4 - 4).
    double tau = kern::householder_vector_complex({xr, xi}, 1, 2, {vr, vi});
    EXPECT_EQ(tau, 0.4);
    EXPECT_EQ(vr[0], 0);
    EXPECT_EQ(vi[0], 2);
    EXPECT_EQ(vr[1], 1);
    EXPECT_EQ(vi[1], 0);

    // H * x = -phase(x0) * |x| * e1 also where squared moduli underflow or
    // overflow.
    for (double s : {1.0, 1e-170, 1e200}) {
        SCOPED_TRACE(s);
        std::vector<cplx> x = {{0.3 * s, -0.4 * s}, {1.2 * s, 0}, {0, 0.5 * s}};
        double ar[3];
        double ai[3];
        for (int k = 0; k < 3; ++k) {
            ar[k] = x[k].real();
            ai[k] = x[k].imag();
        }
        double wr[3];
        double wi[3];
        double t = kern::householder_vector_complex({ar, ai}, 1, 3, {wr, wi});
        std::vector<cplx> v = {{wr[0], wi[0]}, {wr[1], wi[1]}, {wr[2], wi[2]}};
        std::vector<cplx> hx = reflect(x, v, t);
        // |x|^2 / s^2 = 0.09 + 0.16 + 1.44 + 0.25 = 1.94.
        double norm = std::sqrt(0.09 + 0.16 + 1.44 + 0.25) * s;
        // The expected first entry is -|x| times the unit phase of x0, the same rule as in the
        // real table.
        cplx expect = -norm * (x[0] / std::abs(x[0]));
        // Both bounds are relative to the norm, so they apply at every scale.
        EXPECT_LE(std::abs(hx[0] - expect), 1e-14 * norm);
        EXPECT_LE(std::abs(hx[1]) + std::abs(hx[2]), 1e-14 * norm);
    }
}

TEST(HouseholderApply, EmptyBandChangesNothing) {
    Mat a = random_real(3, 3, 5);
    // b starts as a copy of a. Each call below is given an empty band, so b must stay bitwise
    // equal to a.
    Mat b = a;
    const double v[3] = {1, 2, 3};
    kern::householder_apply_left(b.p(), 3, 3, 3, 3, 6, v, 0.5);
    kern::householder_apply_left(b.p(), 3, 3, 3, 2, 2, v, 0.5);
    kern::householder_apply_right(b.p(), 3, 3, 3, 4, 6, v, 0.5);
    EXPECT_EQ(a.a, b.a);
}

TEST(HouseholderApply, ComplexRightClampsTheColumnEnd) {
    // A 3-by-4 matrix with canary words after each part; the band asks for
    // columns 2..5, of which only 2 and 3 exist.
    const ptrdiff_t r = 3;
    const ptrdiff_t c = 4;
    const double canary = -12345.5;
    // Room for the 12 matrix entries plus 8 canary words in each part.
    std::vector<double> re(r * c + 8, canary);
    std::vector<double> im(r * c + 8, canary);
    CMat a = random_complex(r, c, 17);
    std::copy(a.re(), a.re() + r * c, re.begin());
    std::copy(a.im(), a.im() + r * c, im.begin());
    const double vr[4] = {1, 0.5, 0.25, 2};
    const double vi[4] = {0, -0.5, 1, 1};
    // The band 2..6 runs on the canary buffers and 2..4 runs on a, which holds the same data.
    // Equal results show the band was cut at column 4.
    kern::householder_apply_right_complex({re.data(), im.data()}, c, r, c, 2, 6, {vr, vi}, 0.8);
    kern::householder_apply_right_complex(a.split(), c, r, c, 2, 4, {vr, vi}, 0.8);
    EXPECT_TRUE(std::equal(a.re(), a.re() + r * c, re.begin()));
    EXPECT_TRUE(std::equal(a.im(), a.im() + r * c, im.begin()));
    // The canary words past the matrix must be untouched.
    for (ptrdiff_t k = r * c; k < r * c + 8; ++k) {
        EXPECT_EQ(re[k], canary);
        EXPECT_EQ(im[k], canary);
    }
}

TEST(Hessenberg, SimilarityWithExactZeros) {
    // The seed advances with every matrix, so each order and kind gets new data.
    uint64_t seed = 40;
    for (ptrdiff_t n : {1, 2, 3, 4, 7, 20}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        // One buffer sized by hessenberg_complex_scratch serves both the real and the complex
        // kernel.
        std::vector<double> scratch(kern::hessenberg_complex_scratch(n));
        for (bool complex : {false, true}) {
            CMat a =
                complex ? random_complex(n, n, seed++) : random_real(n, n, seed++).to_complex();
            CMat h = a;
            CMat q(n, n);
            if (complex) {
                kern::hessenberg_reduce_complex(h.split(), n, q.split(), scratch.data());
            } else {
                kern::hessenberg_reduce(h.re(), n, q.re(), scratch.data());
            }
            // Q must be unitary, and Q H Q^H must give back A.
            EXPECT_LE(orthogonality(q), tol(n));
            EXPECT_LE(dist(mul(mul(q, h), adjoint(q)), a), tol(n));
            // Entries with j <= i - 2, below the first subdiagonal, must be exactly zero, not just
            // small.
            for (ptrdiff_t i = 2; i < n; ++i) {
                for (ptrdiff_t j = 0; j + 1 < i; ++j) {
                    EXPECT_EQ(h.at(i, j), cplx(0, 0)) << i << "," << j;
                }
            }
            // A matrix of order 1 or 2 is already Hessenberg, so H stays as it was and Q is the
            // identity.
            if (n <= 2) {
                EXPECT_EQ(h.data, a.data);
                EXPECT_EQ(q.data, identity(n).data);
            }
            // Without Q the same reduction.
            CMat h2 = a;
            if (complex) {
                kern::hessenberg_reduce_complex(h2.split(), n, {nullptr, nullptr}, scratch.data());
            } else {
                kern::hessenberg_reduce(h2.re(), n, nullptr, scratch.data());
            }
            EXPECT_EQ(h2.data, h.data);
        }
    }
}

struct QrCase {
    const char* name;
    ptrdiff_t m;
    ptrdiff_t n;
    std::vector<double> a; // empty: random
};

std::vector<QrCase> qr_cases() {
    return {
        {"square", 6, 6, {}},
        {"tall", 8, 3, {}},
        {"wide", 3, 7, {}},
        {"wide 2x3", 2, 3, {1, 2, 3, 4, 5, 6}},
        {"rank one", 4, 3, {1, 2, 3, 2, 4, 6, -1, -2, -3, 3, 6, 9}},
        {"zero", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero column", 3, 3, {1, 0, 2, 3, 0, 4, 5, 0, 6}},
        {"equal norms", 2, 2, {3, 4, 4, 3}},
        {"one by one", 1, 1, {3}},
        {"single column", 4, 1, {}},
        {"single row", 1, 4, {}},
    };
}

// Runs the real or complex QR with and without Q and pivoting and checks
// A * P = Q * R, Q unitary, R upper trapezoidal with exact zeros.
void check_qr(const CMat& a, bool complex, bool pivot) {
    ptrdiff_t m = a.rows;
    ptrdiff_t n = a.cols;
    CMat r = a;
    CMat q(m, m);
    // perm starts at -1. Without pivoting it is filled with the identity below.
    std::vector<int32_t> perm(static_cast<size_t>(n), -1);
    // Scratch is sized for the complex pivoted case, and this one buffer serves every call here.
    std::vector<double> scratch(kern::qr_complex_scratch(m, n, true));
    // A null permutation pointer turns pivoting off.
    int32_t* p = pivot ? perm.data() : nullptr;
    if (complex) {
        kern::qr_decompose_complex(r.split(), m, n, q.split(), p, scratch.data());
    } else {
        kern::qr_decompose(r.re(), m, n, q.re(), p, scratch.data());
    }
    if (!pivot) kern::perm_identity(perm.data(), n);
    EXPECT_LE(orthogonality(q), tol(m));
    // Q R must equal A with its columns in the order given by perm.
    CMat ap = permute_cols(a, perm.data());
    EXPECT_LE(dist(mul(q, r), ap), tol(m, scale(a)));
    // R must hold exact zeros below the diagonal, in the first min(i, n) columns of row i.
    for (ptrdiff_t i = 1; i < m; ++i) {
        for (ptrdiff_t j = 0; j < std::min(i, n); ++j) {
            EXPECT_EQ(r.at(i, j), cplx(0, 0));
        }
    }
    // Forming Q does not change R.
    CMat r2 = a;
    if (complex) {
        kern::qr_decompose_complex(r2.split(), m, n, {nullptr, nullptr}, p, scratch.data());
    } else {
        kern::qr_decompose(r2.re(), m, n, nullptr, p, scratch.data());
    }
    // The run without Q must give a bitwise equal R, with the same pivot choices.
    EXPECT_EQ(r2.data, r.data);
    if (pivot) {
        // Pivoting orders R's diagonal by magnitude (up to rounding).
        for (ptrdiff_t j = 1; j < std::min(m, n); ++j) {
            // The magnitudes |R(j, j)| must not grow along the diagonal, within a rounding
            // tolerance.
            EXPECT_LE(std::abs(r.at(j, j)), std::abs(r.at(j - 1, j - 1)) + tol(m, scale(a)));
        }
    }
}

TEST(Qr, ReconstructsWithAndWithoutPivoting) {
    uint64_t seed = 60;
    for (const QrCase& c : qr_cases()) {
        for (bool complex : {false, true}) {
            for (bool pivot : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (complex ? " complex" : " real") +
                             (pivot ? " pivoted" : ""));
                CMat a;
                if (!c.a.empty()) {
                    // Fixed complex cases use (1 + 0.5i) times the real matrix, so rank and zero
                    // columns stay as in the real case.
                    a = Mat(c.m, c.n, c.a).to_complex();
                    if (complex) {
                        for (ptrdiff_t k = 0; k < a.count(); ++k) {
                            a.im()[k] = 0.5 * a.re()[k];
                        }
                    }
                } else {
                    a = complex ? random_complex(c.m, c.n, seed++)
                                : random_real(c.m, c.n, seed++).to_complex();
                }
                check_qr(a, complex, pivot);
            }
        }
    }
}

TEST(Qr, OneByOneSigns) {
    double scratch[1];
    double a[1] = {3};
    double q[1];
    // For a = 3 the reflection sends 3 to -3, so R = -3 and Q = -1, following -sign(x0) |x|.
    kern::qr_decompose(a, 1, 1, q, nullptr, scratch);
    EXPECT_EQ(a[0], -3);
    EXPECT_EQ(q[0], -1);
    a[0] = 0;
    // A zero entry leaves R at 0 and Q at 1.
    kern::qr_decompose(a, 1, 1, q, nullptr, scratch);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(q[0], 1);
}

TEST(Qr, PivotingOrder) {
    struct Case {
        const char* name;
        ptrdiff_t m;
        ptrdiff_t n;
        std::vector<double> a;
        std::vector<int32_t> perm;
    };
    // The row-stored [[1, 5], [2, 1]] has column norms sqrt(5) and sqrt(26), so column 1 comes
    // first. In [[3, 4], [4, 3]] both norms are 5, and the lower index stays first.
    const Case cases[] = {
        {"largest second column first", 2, 2, {1, 5, 2, 1}, {1, 0}},
        {"equal norms keep the lower index", 2, 2, {3, 4, 4, 3}, {0, 1}},
        {"zero matrix stops at once", 2, 2, {0, 0, 0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a = c.a;
        std::vector<double> q(static_cast<size_t>(c.m * c.m));
        std::vector<int32_t> perm(static_cast<size_t>(c.n));
        std::vector<double> scratch(kern::qr_scratch(c.m, c.n, true));
        kern::qr_decompose(a.data(), c.m, c.n, q.data(), perm.data(), scratch.data());
        EXPECT_EQ(perm, c.perm);
    }
    double z[4] = {0, 0, 0, 0};
    double q[4];
    int32_t perm[2];
    double scratch[4];
    // A zero 2-by-2 with pivoting: Q comes out as the identity and R stays zero.
    kern::qr_decompose(z, 2, 2, q, perm, scratch);
    EXPECT_EQ(std::vector<double>(q, q + 4), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<double>(z, z + 4), (std::vector<double>{0, 0, 0, 0}));
}

} // namespace
