// The matrix operators where a scalar is involved: two plain scalars are
// computed directly, one scalar makes the operator element-wise, other
// representations take the element-wise route only where a scalar allows
// it.
#include <cmath>

#include "engine/corefun/matops.h"
#include "tests/engine/value_readers.h"

namespace {

// Runs each scalar case through run_body with two pushed operands and a core operator body, and
// checks the Result for class, complexity, value count or status. Two plain scalars are checked in
// double and complex. One scalar against a vector is checked for element-wise results. Single,
// integer and list operands are checked for which combinations are refused, and with which status.
Result apply(Push a, Push b, int (*body)(EngineContext*)) {
    return run_body({a, b}, body);
}

TEST(MatrixOperatorScalars, TwoPlainScalars) {
    Result r = apply(dbl({2}), dbl({3}), core_mtimes);
    EXPECT_EQ(r.re[0], 6);
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(r.values, 1);

    r = apply(dbl({2}), cplx({1}, {2}), core_mtimes);
    EXPECT_TRUE(r.complex);
    EXPECT_EQ(r.re[0], 2);
    EXPECT_EQ(r.im[0], 4);

    r = apply(cplx({1}, {2}), dbl({2}), core_mrdivide);
    EXPECT_EQ(r.re[0], 0.5);
    EXPECT_EQ(r.im[0], 1);

    // 2/(1i): multiplying through by the conjugate gives 2*(-i)/1 = -2i, hence real part 0 and
    // imaginary part -2.
    r = apply(dbl({2}), cplx({0}, {1}), core_mrdivide);
    EXPECT_EQ(r.re[0], 0);
    EXPECT_EQ(r.im[0], -2);

    // The quotient of huge numbers stays exact.
    r = apply(dbl({1e200}), cplx({0}, {1e200}), core_mrdivide);
    // The divisor's squared modulus, 1e400, would overflow a double, so the exact -1i expected
    // here holds only if the quotient never forms that square.
    EXPECT_EQ(r.re[0], 0);
    EXPECT_EQ(r.im[0], -1);

    // mldivide divides the right operand by the left: 2\6 is 6/2 = 3.
    r = apply(dbl({2}), dbl({6}), core_mldivide);
    EXPECT_EQ(r.re[0], 3);
    // (2i)\4 is 4/(2i) = -2i.
    r = apply(cplx({0}, {2}), dbl({4}), core_mldivide);
    EXPECT_EQ(r.re[0], 0);
    EXPECT_EQ(r.im[0], -2);

    r = apply(dbl({-2}), dbl({3}), core_mpower);
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(r.re[0], -8);
    // The principal cube root is expected, not the real root -2: 2*e^(i*pi/3) = 1 + i*sqrt(3).
    r = apply(dbl({-8}), dbl({1.0 / 3}), core_mpower);
    EXPECT_TRUE(r.complex);
    EXPECT_NEAR(double(r.im[0]), std::sqrt(3.0), 1e-12);
    // A complex power with a zero imaginary part is real.
    r = apply(cplx({2}, {0}), dbl({0}), core_mpower);
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(r.re[0], 1);
    // i^1 keeps a nonzero imaginary part, so the result stays complex.
    r = apply(cplx({0}, {1}), dbl({1}), core_mpower);
    EXPECT_TRUE(r.complex);
}

TEST(MatrixOperatorScalars, OneScalarIsElementwise) {
    Result r = apply(dbl({2}), dbl({1, 2, 3}), core_mtimes);
    EXPECT_EQ(r.re, (std::vector<long double>{2, 4, 6}));
    // With one scalar on either side, both divisions work element by element: [2 4]/2 and 2\[2 4]
    // both give [1 2].
    r = apply(dbl({2, 4}), dbl({2}), core_mrdivide);
    EXPECT_EQ(r.re, (std::vector<long double>{1, 2}));
    r = apply(dbl({2}), dbl({2, 4}), core_mldivide);
    EXPECT_EQ(r.re, (std::vector<long double>{1, 2}));
}

TEST(MatrixOperatorScalars, OtherRepresentations) {
    Result r = apply(values(Cls::Single, {2}), values(Cls::Single, {1, 2}), core_mtimes);
    EXPECT_EQ(r.cls, Cls::Single);
    EXPECT_EQ(r.re, (std::vector<long double>{2, 4}));
    EXPECT_EQ(apply(values(Cls::Single, {1, 2, 3, 4}, {2, 2}),
                    values(Cls::Single, {1, 2, 3, 4}, {2, 2}), core_mtimes)
                  .status,
              ST_BAD_SIZE);
    // Shapes that differ let the interpreter convert to double and retry.
    EXPECT_EQ(
        apply(values(Cls::Single, {1, 2}), values(Cls::Single, {1, 2, 3}), core_mtimes).status,
        ST_WRONG_ARG_TYPE);
    EXPECT_EQ(apply(values(Cls::Int8, {2, 4}), values(Cls::Int8, {2}), core_mldivide).status,
              ST_BAD_SIZE);
    // An int8 base with a double exponent yields a double result.
    r = apply(values(Cls::Int8, {2}), dbl({2}), core_mpower);
    EXPECT_EQ(r.cls, Cls::Double);
    EXPECT_EQ(r.re[0], 4);
    // Two int8 operands are refused for the matrix power.
    EXPECT_EQ(apply(values(Cls::Int8, {2}), values(Cls::Int8, {2}), core_mpower).status,
              ST_BAD_ARGUMENT);
    // 7/2 = 3.5 and 9/2 = 4.5 are expected as 3 and 4, cut toward zero.
    r = apply(values(Cls::Int16, {7, 9}), values(Cls::Int16, {2}), core_mrdivide);
    EXPECT_EQ(r.re, (std::vector<long double>{3, 4}));
    // A list operand is refused with ST_WRONG_ARG_TYPE before any scalar rule applies.
    auto a_list = [](EngineContext* ctx) { return push_empty_list(ctx); };
    EXPECT_EQ(apply(a_list, dbl({2}), core_mtimes).status, ST_WRONG_ARG_TYPE);
}

} // namespace
