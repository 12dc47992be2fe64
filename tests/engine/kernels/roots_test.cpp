// Polynomials from roots and roots of polynomials: the closed-form cases,
// zero roots at the top, round trips on random polynomials, and reported
// failure where the iteration gives up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/kernels/roots.h"
#include "tests/engine/kernels/dense_check.h"

namespace {

using dense_check::cplx;

// NaN builds roots that must not pair and coefficients every root finder must reject.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Roots or coefficients as two arrays.
struct Split {
    // Real and imaginary parts stay in separate vectors of equal length; view and cview give the
    // kernels pointers into both.
    std::vector<double> re;
    std::vector<double> im;
    // fill lets outputs be preset to a marker such as 7.0, so entries a kernel leaves unwritten
    // are visible.
    explicit Split(size_t n, double fill = 0) : re(n, fill), im(n, fill) {}
    Split(std::vector<double> r, std::vector<double> i) : re(std::move(r)), im(std::move(i)) {}
    kern::SplitComplex view() { return {re.data(), im.data()}; }
    kern::ConstSplitComplex cview() const { return {re.data(), im.data()}; }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(re.size()); }
    cplx at(size_t k) const { return {re[k], im[k]}; }
};

Split from_roots(const Split& roots) {
    // n roots give n + 1 coefficients, highest first: roots 1, 2, 3 give 1, -6, 11, -6.
    Split c(roots.re.size() + 1);
    kern::poly_from_complex_roots(roots.cview(), roots.size(), c.view());
    return c;
}

// Coefficients agree relative to the largest of them.
void expect_same_poly(const Split& got, const Split& want, double tol) {
    ASSERT_EQ(got.re.size(), want.re.size());
    // big starts at 1, so small coefficients are held to an absolute tolerance of tol.
    double big = 1;
    for (size_t k = 0; k < want.re.size(); ++k) {
        big = std::max(big, std::abs(want.at(k)));
    }
    for (size_t k = 0; k < want.re.size(); ++k) {
        EXPECT_LE(std::abs(got.at(k) - want.at(k)), tol * big)
            << "coefficient " << k << ": " << got.at(k) << " want " << want.at(k);
    }
}

enum class Method { iter, companion, iter_complex, companion_complex };
const char* name_of(Method m) {
    switch (m) {
    case Method::iter:
        return "poly_roots_iter";
    case Method::companion:
        return "poly_roots_companion";
    case Method::iter_complex:
        return "poly_roots_iter_complex";
    case Method::companion_complex:
        return "poly_roots_companion_complex";
    }
    return "";
}
bool is_real_method(Method m) {
    return m == Method::iter || m == Method::companion;
}

// ok is the kernel's return value; complex is set only by the real methods, reporting a non-real
// root; roots holds one slot per degree.
struct Found {
    bool ok = false;
    bool complex = false;
    Split roots{0};
};

// The roots of c by one method; the real methods read c.re only.
Found find_roots(Method m, Split c) {
    // The degree is one less than the number of coefficients.
    ptrdiff_t n = c.size() - 1;
    Found f;
    f.roots = Split(static_cast<size_t>(n), 7.0);
    switch (m) {
    case Method::iter:
        f.ok = kern::poly_roots_iter(c.re.data(), n, f.roots.view(), &f.complex);
        break;
    case Method::companion: {
        // The companion methods need a scratch buffer whose length comes from their matching
        // scratch function for degree n.
        std::vector<double> scratch(kern::poly_roots_companion_scratch(n));
        f.ok =
            kern::poly_roots_companion(c.re.data(), n, f.roots.view(), scratch.data(), &f.complex);
        break;
    }
    case Method::iter_complex:
        f.ok = kern::poly_roots_iter_complex(c.view(), n, f.roots.view());
        break;
    case Method::companion_complex: {
        std::vector<double> scratch(kern::poly_roots_companion_complex_scratch(n));
        f.ok = kern::poly_roots_companion_complex(c.cview(), n, f.roots.view(), scratch.data());
        break;
    }
    }
    return f;
}

const Method kAll[] = {Method::iter, Method::companion, Method::iter_complex,
                       Method::companion_complex};

TEST(PolyFromRoots, Examples) {
    std::vector<double> c(4);
    std::vector<double> roots = {1, 2, 3};
    kern::poly_from_real_roots(roots.data(), 3, c.data());
    EXPECT_EQ(c, (std::vector<double>{1, -6, 11, -6}));

    struct Case {
        const char* name;
        Split roots;
        bool real;
        Split want;
    };
    // The bool is the expected return, true when the product has real coefficients. In the
    // no-partner case (1 + 2i)(5 - 2i) = 9 + 8i and the roots sum to 6, giving z^2 - 6z + 9 + 8i;
    // for i, -i, i one i pairs with -i and the other stays, giving (z^2 + 1)(z - i).
    const Case cases[] = {
        {"conjugate pair", Split({1, 1}, {2, -2}), true, Split({1, -2, 5}, {0, 0, 0})},
        {"no partner", Split({1, 5}, {2, -2}), false, Split({1, -6, 9}, {0, 0, 8})},
        {"NaN never pairs", Split({1, 1}, {kNaN, -kNaN}), false, Split({1, kNaN, kNaN}, {0, 0, 0})},
        {"partner used once", Split({0, 0, 0}, {1, -1, 1}), false,
         Split({1, 0, 1, 0}, {0, -1, 0, -1})},
        {"no roots", Split(0), true, Split(std::vector<double>{1}, std::vector<double>{0})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Split c(k.roots.re.size() + 1, 7.0);
        EXPECT_EQ(kern::poly_from_complex_roots(k.roots.cview(), k.roots.size(), c.view()), k.real);
        // NaN never compares equal, so for NaN cases only the constant term's real part is
        // checked.
        if (std::isnan(k.want.re.back())) {
            EXPECT_TRUE(std::isnan(c.re.back()));
        } else {
            EXPECT_EQ(c.re, k.want.re);
            EXPECT_EQ(c.im, k.want.im);
        }
    }
}

TEST(PolyRootsIter, ClosedFormQuadratics) {
    // z^2 + 1 gives the roots i and -i, positive imaginary part first.
    Found f = find_roots(Method::iter, Split({1, 0, 1}, {0, 0, 0}));
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.complex);
    EXPECT_EQ(f.roots.re, (std::vector<double>{0, 0}));
    EXPECT_EQ(f.roots.im, (std::vector<double>{1, -1}));

    // A pair closer than 1e-7 is taken as a double real root.
    f = find_roots(Method::iter, Split({1, 0, 1e-16}, {0, 0, 0}));
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.complex);
    EXPECT_EQ(f.roots.re, (std::vector<double>{0, 0}));
    EXPECT_EQ(f.roots.im, (std::vector<double>{0, 0}));

    // 2z - 4 has the single root 2.
    f = find_roots(Method::iter, Split({2, -4}, {0, 0}));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.roots.re, std::vector<double>{2});
}

TEST(PolyRoots, TrailingZerosGiveZeroRootsAtTheTop) {
    // (z - 1)(z - 2) z^2, with 3 as leading coefficient.
    for (Method m : kAll) {
        SCOPED_TRACE(name_of(m));
        // 3z^4 - 9z^3 + 6z^2 = 3z^2(z - 1)(z - 2); the two zero roots must come last, and the
        // others are checked by sum 3 and product 2 so their order is free.
        Found f = find_roots(m, Split({3, -9, 6, 0, 0}, {0, 0, 0, 0, 0}));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.roots.re[2], 0);
        EXPECT_EQ(f.roots.re[3], 0);
        EXPECT_EQ(f.roots.im[2], 0);
        EXPECT_EQ(f.roots.im[3], 0);
        EXPECT_NEAR(f.roots.re[0] + f.roots.re[1], 3, 1e-12);
        EXPECT_NEAR(f.roots.re[0] * f.roots.re[1], 2, 1e-12);
    }
}

TEST(PolyRoots, CompanionOfRealRootsReportsNoComplexRoot) {
    // The first set is all real; the second holds 1 + i, 1 - i and 3.
    Found f = find_roots(Method::companion, from_roots(Split({1, -2, 3, 0.5}, {0, 0, 0, 0})));
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.complex);
    f = find_roots(Method::companion, from_roots(Split({1, 1, 3}, {1, -1, 0})));
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.complex);
}

// Random roots, real ones and conjugate pairs for the real methods, any for
// the complex ones, within the unit disc scaled by spread.
Split random_roots(size_t n, bool real_poly, double spread, std::mt19937_64& gen) {
    std::uniform_real_distribution<double> u(-spread, spread);
    Split r(n);
    for (size_t k = 0; k < n; ++k) {
        r.re[k] = u(gen);
        if (!real_poly) {
            r.im[k] = u(gen);
        } else if (k + 1 < n && u(gen) > 0) {
            r.re[k + 1] = r.re[k];
            r.im[k] = std::fabs(u(gen)) + 0.1;
            r.im[k + 1] = -r.im[k];
            ++k;
        }
    }
    return r;
}

TEST(PolyRoots, RoundTripsOnRandomPolynomials) {
    std::mt19937_64 gen(2024);
    for (Method m : kAll) {
        for (size_t n : {3, 4, 5, 8, 12}) {
            for (int trial = 0; trial < 4; ++trial) {
                SCOPED_TRACE(std::string(name_of(m)) + " degree " + std::to_string(n) + " trial " +
                             std::to_string(trial));
                // The exact roots are not kept, so the check compares coefficients rebuilt from
                // the found roots.
                Split c = from_roots(random_roots(n, is_real_method(m), 2.0, gen));
                // A leading coefficient other than 1.
                for (size_t k = 0; k <= n; ++k) {
                    // Scaling every coefficient by -1.5 leaves the roots unchanged; back comes out
                    // monic and gets the same factor before the comparison.
                    c.re[k] *= -1.5;
                    c.im[k] *= -1.5;
                }
                Found f = find_roots(m, c);
                ASSERT_TRUE(f.ok);
                Split back = from_roots(f.roots);
                for (size_t k = 0; k <= n; ++k) {
                    back.re[k] *= -1.5;
                    back.im[k] *= -1.5;
                }
                expect_same_poly(back, c, 1e-8);
            }
        }
    }
}

TEST(PolyRootsIterComplex, NegligibleImaginaryPartsTakeTheRealPath) {
    // (z - 1)(z + 2)(z - 3) with imaginary parts near 1e-20; the complex iteration must give
    // bit-for-bit the roots the real one gets from c.re.
    Split c({1, -2, -5, 6}, {1e-20, -2e-20, 0, 6e-20});
    Found complex = find_roots(Method::iter_complex, c);
    Found real = find_roots(Method::iter, c);
    ASSERT_TRUE(complex.ok);
    ASSERT_TRUE(real.ok);
    EXPECT_EQ(complex.roots.re, real.roots.re);
    EXPECT_EQ(complex.roots.im, real.roots.im);
}

TEST(PolyRoots, LinearComplexUsesScaledDivision) {
    // (2 + i) z + (3 - i): the root -(3 - i) / (2 + i) = -1 + i.
    for (Method m : {Method::iter_complex, Method::companion_complex}) {
        SCOPED_TRACE(name_of(m));
        // Coefficients (2 + i) and (3 - i), highest first.
        Found f = find_roots(m, Split({2, 3}, {1, -1}));
        ASSERT_TRUE(f.ok);
        EXPECT_NEAR(f.roots.re[0], -1, 1e-15);
        EXPECT_NEAR(f.roots.im[0], 1, 1e-15);
    }
}

TEST(PolyRootsIter, StartWhereTheStepIsUndefinedIsNotARoot) {
    // (z - 1)^3 + 8: at the first start z = 1, p' = p'' = 0, so Laguerre's
    // denominator vanishes while p = 8. The roots are -1 and 2 +- i sqrt 3.
    Split c({1, -3, 3, 7}, {0, 0, 0, 0});
    Found f = find_roots(Method::iter, c);
    ASSERT_TRUE(f.ok);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_GT(std::abs(f.roots.at(k) - 1.0), 1) << "root " << f.roots.at(k);
    }
    expect_same_poly(from_roots(f.roots), c, 1e-10);
}

TEST(PolyRootsIter, ClusteredRootsEndAtTheRoundingLevel) {
    // Close roots keep the steps above the tolerance; once the polynomial's
    // value is down to rounding the point still counts as a root.
    Split r({-2.484331, -2.327570, -2.031676, -1.893057, -1.886849, -1.759756, -1.728719,
             -1.563404, -1.554723, -1.538964, -1.529401, -1.278203, -1.115835, -0.751057,
             -0.476131, -0.140264, -0.124251, 0.844345,  0.899718,  1.831364,  2.584310},
            std::vector<double>(21, 0.0));
    // 21 real roots, many within 0.1 of each other between -1.9 and -1.5.
    Split c = from_roots(r);
    Found f = find_roots(Method::iter, c);
    ASSERT_TRUE(f.ok);
    expect_same_poly(from_roots(f.roots), c, 1e-9);
}

TEST(PolyRoots, NonFiniteCoefficientsAreReportedNotGuessed) {
    for (Method m : kAll) {
        SCOPED_TRACE(name_of(m));
        // A NaN and then an infinite coefficient; each method must return false.
        Split c({1, kNaN, 2, 3, 1}, {0, 0.5, 0, 0, 0});
        Found f = find_roots(m, c);
        EXPECT_FALSE(f.ok);
        c = Split({1, 2, INFINITY, 3, 1}, {0, 0.5, 0, 0, 0});
        f = find_roots(m, c);
        EXPECT_FALSE(f.ok);
    }
}

TEST(Laguerre, ConvergesFromTheCallersStart) {
    // z^3 - 6z^2 + 11z - 6 from 1.5 in real mode: a real root.
    std::vector<double> c = {1, -6, 11, -6};
    double xr = 1.5;
    double xi = -1;
    // In real mode xi is left as given (still -1 afterwards) and only xr moves to a root of (z -
    // 1)(z - 2)(z - 3).
    ASSERT_TRUE(kern::laguerre_root(c.data(), 3, &xr, &xi, kern::kLaguerreScale));
    EXPECT_EQ(xi, -1);
    EXPECT_TRUE(std::fabs(xr - 1) < 1e-8 || std::fabs(xr - 2) < 1e-8 || std::fabs(xr - 3) < 1e-8);

    // z^3 - 1 from 1 - i in complex mode: one of the cube roots of unity.
    Split cc({1, 0, 0, -1}, {0, 0, 0, 0});
    xr = -1;
    xi = 1;
    ASSERT_TRUE(kern::laguerre_root_complex(cc.cview(), 3, &xr, &xi, kern::kLaguerreScale));
    // Any cube root of unity passes, so the check uses |z^3 - 1| rather than a fixed root.
    EXPECT_NEAR(std::abs(std::pow(cplx(xr, xi), 3) - 1.0), 0, 1e-12);
}

} // namespace
