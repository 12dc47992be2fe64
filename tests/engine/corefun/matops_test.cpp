// The matrix operators on matrices: products of every shape and class,
// square solves judged by their residuals, the "pinv" route for other
// divisors, the three routes of the matrix power, inv and det, and the rule
// that a body short of room fails with 1 or 3 and leaves its operands as they
// were.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/builtins.h"
#include "engine/core/hooks.h"
#include "engine/core/numeric.h"
#include "engine/corefun/matops.h"
#include "tests/engine/corefun/matops_reference.h"
#include "tests/engine/value_readers.h"

namespace {

using Body = int (*)(EngineContext*);

// Pushes Mat operands into a TestEngine and runs the matrix operator bodies core_mtimes,
// core_mrdivide, core_mldivide, core_mpower, core_inv and core_det. Results are judged against the
// reference Mat arithmetic by rel_diff, norm or residuals. MatopsTest::run pushes the operands and
// calls the body. It counts the values left above the starting descriptor top and reads the top as
// a Mat only after a success. It then drops everything left, so each run starts from the same
// stack. MatopsRoomTest lowers one stack's capacity just above the operands and checks the room
// rules the section comment lays down.
Push mk(const Mat& m) {
    return [m](EngineContext* ctx) { return push_mat(ctx, m); };
}

// status starts at -1 so an Outcome a body never filled cannot pass as success; value stays empty
// unless the body succeeded and left a value.
struct Outcome {
    int status = -1;
    Mat value;
    int values = 0; // values on the stack afterwards
};

// Pushes the operands (the first deepest) into an engine and runs the body.
class MatopsTest : public ::testing::Test {
protected:
    TestEngine eng{1 << 20};
    // Initialized from eng, so eng must stay declared before it.
    EngineContext* ctx = eng.ctx();

    Outcome run(const std::vector<Push>& operands, Body body) {
        // base is taken before the pushes, so values also counts operands that a failing body
        // leaves behind, as the error rows of the tables expect.
        const int base = ctx->desc_top;
        for (const Push& m : operands)
            EXPECT_EQ(m(ctx), 0);
        Outcome o;
        o.status = body(ctx);
        // Each value occupies three descriptor units; two operands left after a failure give 2.
        o.values = (ctx->desc_top - base) / 3;
        if (o.status == 0 && o.values > 0) o.value = read_mat(ctx);
        // Drops every value this run left, the result or the operands, so the fixture's stack is
        // back at base for the next run.
        stack_drop_below(ctx, 0, o.values);
        return o;
    }
    Outcome run(const Mat& a, const Mat& b, Body body) { return run({mk(a), mk(b)}, body); }
    Outcome run(const Mat& a, Body body) { return run({mk(a)}, body); }
};

// A zero imaginary part gives a real Mat, so scalar(5, 0) and scalar(5) are the same.
Mat scalar(double re, double im = 0) {
    return im == 0 ? real_mat(1, 1, {re}) : cplx_mat(1, 1, {re}, {im});
}
// The 0-by-0 real matrix, used as an empty operand and as the expected empty result.
const Mat kEmpty{0, 0, false, {}};

// ---------------------------------------------------------------------------
// Products.

TEST_F(MatopsTest, ProductsOfEveryShapeAndPartAgreeWithTheReference) {
    // Inner sizes below, at and beyond the unrolling by four.
    for (int32_t k : {1, 3, 4, 5, 9})
        for (int parts = 0; parts < 4; ++parts) {
            // Bit 0 of parts makes a complex and bit 1 makes b complex, covering all four mixes;
            // seeds depend on k so each inner size gets different entries.
            const Mat a = random_mat(3, k, parts & 1, 11u + k);
            const Mat b = random_mat(k, 5, parts & 2, 29u + k);
            const Outcome o = run(a, b, core_mtimes);
            ASSERT_EQ(o.status, 0) << k << " " << parts;
            EXPECT_EQ(o.values, 1);
            EXPECT_EQ(o.value.complex, a.complex || b.complex);
            EXPECT_LT(rel_diff(o.value, a * b), 1e-15) << k << " " << parts;
        }
}

// real_mat lists entries row by row: [1 2; 3 4]*[5; 6] = [5+12; 15+24] = [17; 39], and [1 2 3]*[4;
// 5; 6] = 4+10+18 = 32.
TEST_F(MatopsTest, ProductShapesAndSizeErrors) {
    const struct {
        const char* what;
        Mat a, b;
        int status;
        Mat want;
    } cases[] = {
        {"2x2 by 2x1", real_mat(2, 2, {1, 2, 3, 4}), real_mat(2, 1, {5, 6}), 0,
         real_mat(2, 1, {17, 39})},
        {"row by column", real_mat(1, 3, {1, 2, 3}), real_mat(3, 1, {4, 5, 6}), 0, scalar(32)},
        {"column by row", real_mat(2, 1, {1, 2}), real_mat(1, 2, {3, 4}), 0,
         real_mat(2, 2, {3, 4, 6, 8})},
        {"rows by rows", real_mat(1, 2, {1, 2}), real_mat(1, 2, {3, 4}), ST_INCOMPATIBLE_SIZE, {}},
        {"empty by matrix", kEmpty, real_mat(2, 2, {1, 2, 3, 4}), 0, kEmpty},
        {"matrix by empty", real_mat(1, 2, {1, 2}), kEmpty, 0, kEmpty},
        {"empty by empty", kEmpty, kEmpty, 0, kEmpty},
        {"scalar by matrix", scalar(2), real_mat(2, 2, {1, 2, 3, 4}), 0,
         real_mat(2, 2, {2, 4, 6, 8})},
        {"complex scalars", scalar(1, 2), scalar(3, -1), 0, scalar(5, 5)},
    };
    // Empty operands bypass the inner-size check: 1-by-2 by 0-by-0 gives 0-by-0 instead of
    // ST_INCOMPATIBLE_SIZE. For the complex scalars, (1+2i)(3-i) = 3 - i + 6i + 2 = 5 + 5i, exact,
    // so rel_diff must be 0.
    for (const auto& c : cases) {
        const Outcome o = run(c.a, c.b, core_mtimes);
        EXPECT_EQ(o.status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(o.values, 1) << c.what;
            EXPECT_EQ(o.value.rows, c.want.rows) << c.what;
            EXPECT_EQ(o.value.cols, c.want.cols) << c.what;
            EXPECT_EQ(rel_diff(o.value, c.want), 0) << c.what;
        } else {
            EXPECT_EQ(o.values, 2) << c.what; // the operands stay for the error
        }
    }
}

// Other classes reach the element-wise operator only through a scalar.
TEST_F(MatopsTest, OtherClassesNeedAScalar) {
    const Push i8 = values(Cls::Int8, {1, 2, 3, 4}, {2, 2});
    const Push s = values(Cls::Single, {1, 2, 3, 4}, {2, 2});
    const Push d = dbl({1, 2, 3, 4}, {2, 2});
    const Push chars = values(Cls::Char, {1, 2, 3, 4}, {2, 2});
    const Push logic = values(Cls::Logical, {1, 0, 0, 1}, {2, 2});
    // For int8, single, char and logical alike, a 2-by-2 product with the class on either side,
    // and a division by it, are refused with ST_BAD_SIZE.
    for (const Push& m : {i8, s, chars, logic}) {
        EXPECT_EQ(run_body({m, m}, core_mtimes).status, ST_BAD_SIZE);
        EXPECT_EQ(run_body({d, m}, core_mtimes).status, ST_BAD_SIZE);
        EXPECT_EQ(run_body({m, d}, core_mldivide).status, ST_BAD_SIZE);
    }
    // 100 times 1, 2, 3, 4 in int8: 200 - 256 = -56, 300 - 256 = 44, 400 - 512 = -112.
    Result r = run_body({values(Cls::Int8, {100}), i8}, core_mtimes);
    EXPECT_EQ(r.cls, Cls::Int8);
    EXPECT_EQ(r.re, (std::vector<long double>{100, -56, 44, -112})); // wraps
    // 1, 2, 3, 4 halved are 0.5, 1, 1.5, 2, expected as 0, 1, 1, 2.
    r = run_body({i8, values(Cls::Int8, {2})}, core_mrdivide);
    EXPECT_EQ(r.re, (std::vector<long double>{0, 1, 1, 2})); // divides toward zero
    // A uint8 divisor under a double gives 2/9 in double, unrounded.
    r = run_body({values(Cls::Uint8, {9}), dbl({2})}, core_mldivide);
    EXPECT_EQ(r.cls, Cls::Double);
    EXPECT_EQ(r.re, (std::vector<long double>{2.0 / 9}));
    // Shapes that differ let the interpreter convert to double and retry;
    // N-d arrays are not matrices.
    EXPECT_EQ(
        run_body({values(Cls::Int16, {1, 2, 3}, {1, 3}), values(Cls::Int16, {1, 2, 3}, {3, 1})},
                 core_mtimes)
            .status,
        ST_WRONG_ARG_TYPE);
    // A 2-by-2-by-2 double is refused even against a double matrix.
    EXPECT_EQ(run_body({dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), d}, core_mtimes).status,
              ST_WRONG_ARG_TYPE);
    // inv refuses single and det refuses int8, so these bodies take no other class than the ones
    // tested elsewhere.
    EXPECT_EQ(run_body({s}, core_inv).status, ST_WRONG_ARG_TYPE);
    EXPECT_EQ(run_body({i8}, core_det).status, ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// Division by square matrices.

TEST_F(MatopsTest, SquareSolvesLeaveSmallResiduals) {
    for (int parts = 0; parts < 4; ++parts) {
        // Bit 0 of parts makes the divisor complex, bit 1 the right-hand side; the result is
        // complex when either is.
        const Mat a = random_mat(5, 5, parts & 1, 7u, 4);
        const Mat b = random_mat(5, 3, parts & 2, 13u);
        Outcome o = run(a, b, core_mldivide);
        ASSERT_EQ(o.status, 0) << parts;
        EXPECT_EQ(o.values, 1);
        EXPECT_EQ(o.value.complex, a.complex || b.complex);
        EXPECT_LT(norm(a * o.value - b), 1e-14) << "a\\b " << parts;

        const Mat bt = random_mat(3, 5, parts & 2, 17u);
        // bt/a solves x*a = bt, so the residual is x*a - bt; bt has 5 columns to match a.
        o = run(bt, a, core_mrdivide);
        ASSERT_EQ(o.status, 0) << parts;
        EXPECT_EQ(o.value.complex, a.complex || b.complex);
        EXPECT_LT(norm(o.value * a - bt), 1e-14) << "b/a " << parts;
    }
}

TEST_F(MatopsTest, DivisionShapesAndSizeErrors) {
    const Mat d = real_mat(2, 2, {2, 0, 0, 3});
    const struct {
        const char* what;
        Mat a, b;
        Body body;
        int status;
        Mat want;
    } cases[] = {
        {"row / diagonal", real_mat(1, 2, {6, 6}), d, core_mrdivide, 0, real_mat(1, 2, {3, 2})},
        {"complex row / diagonal", cplx_mat(1, 2, {1, 2}, {1, 0}), real_mat(2, 2, {2, 0, 0, 4}),
         core_mrdivide, 0, cplx_mat(1, 2, {0.5, 0.5}, {0.5, 0})},
        {"scalar / matrix", scalar(6), d, core_mrdivide, ST_INCOMPATIBLE_SIZE, {}},
        {"row / wrong size", real_mat(1, 3, {1, 2, 3}), d, core_mrdivide, ST_INCOMPATIBLE_SIZE, {}},
        {"empty / matrix", kEmpty, d, core_mrdivide, 0, kEmpty},
        {"empty / empty", kEmpty, kEmpty, core_mrdivide, 0, kEmpty},
        {"scalar / empty", scalar(5), kEmpty, core_mrdivide, ST_INCOMPATIBLE_SIZE, {}},
        {"diagonal \\ column", d, real_mat(2, 1, {6, 6}), core_mldivide, 0, real_mat(2, 1, {3, 2})},
        {"matrix \\ scalar", d, scalar(6), core_mldivide, ST_INCOMPATIBLE_SIZE, {}},
        {"matrix \\ wrong size",
         d,
         real_mat(3, 1, {1, 2, 3}),
         core_mldivide,
         ST_INCOMPATIBLE_SIZE,
         {}},
        {"matrix \\ empty", d, kEmpty, core_mldivide, 0, kEmpty},
        {"complex \\ real", cplx_mat(2, 2, {0, 0, 0, 2}, {1, 0, 0, 0}), real_mat(2, 1, {1, 4}),
         core_mldivide, 0, cplx_mat(2, 1, {0, 2}, {-1, 0})},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.a, c.b, c.body);
        EXPECT_EQ(o.status, c.status) << c.what;
        // Skips rows expected to fail, and rows that failed unexpectedly (already reported above),
        // so no value is read from a failed run.
        if (c.status != 0 || o.status != 0) continue;
        EXPECT_EQ(o.values, 1) << c.what;
        EXPECT_EQ(o.value.rows, c.want.rows) << c.what;
        EXPECT_EQ(o.value.complex, c.want.complex) << c.what;
        EXPECT_LT(rel_diff(o.value, c.want), 1e-16) << c.what;
    }
}

TEST_F(MatopsTest, SingularAndIllConditionedSystems) {
    // A singular divisor is not detected: the solution holds infinities or NaN.
    const Mat singular = real_mat(2, 2, {1, 2, 2, 4});
    // [1 2; 2 4] has rank 1, yet the status is 0; only the values show the singularity.
    Outcome o = run(singular, real_mat(2, 1, {1, 1}), core_mldivide);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(all_finite(o.value));
    o = run(real_mat(1, 2, {1, 1}), singular, core_mrdivide);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(all_finite(o.value));

    // The Hilbert matrix of order 8 (condition near 1e10): elimination with
    // partial pivoting still leaves a residual at rounding level.
    Mat h{8, 8, false, {}};
    // The Hilbert matrix is symmetric, so the order in which entries fill z does not matter.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            h.z.emplace_back(1.0 / (i + j + 1), 0);
    const Mat b = random_mat(8, 1, false, 5u);
    o = run(h, b, core_mldivide);
    ASSERT_EQ(o.status, 0);
    // A backward-error bound: the residual is measured against n times the norms of h and x, not
    // of b, because x is large.
    EXPECT_LT(norm(h * o.value - b), 1e-15 * 8 * norm(h) * norm(o.value));
    // A large x confirms the system is ill-conditioned, so the residual check above is not met by
    // a small solution.
    EXPECT_GT(norm(o.value), 1e3 * norm(b)); // the solution itself is large
}

// A stand-in for the numerical library's pinv: the pseudo-inverse of a
// nonzero vector, its transpose over its squared length; 108 otherwise.
int pinv_of_vector(EngineContext* ctx, int, int, uintptr_t) {
    // The scaled entries are written through re and then transposed on top, so the handler's
    // result is pinv of the vector argument.
    int32_t rows, cols;
    double* re;
    // Matrices that are not vectors fail, which the last check of the pinv test relies on.
    if (arg_get_matrix(ctx, 0, &rows, &cols, &re, nullptr) || (rows != 1 && cols != 1))
        return ST_BAD_ARGUMENT;
    double sum = 0;
    for (int32_t k = 0; k < rows * cols; ++k)
        sum += re[k] * re[k];
    for (int32_t k = 0; k < rows * cols; ++k)
        re[k] /= sum;
    return top_transpose(ctx);
}

// One handler followed by a null record that ends the table; once registered, "pinv" is what the
// division operators call for non-square divisors.
const BuiltinRecord kPinvTable[] = {
    {handler_address(pinv_of_vector), 0, 0, "pinv", 1, 1, 1, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

TEST_F(MatopsTest, NonSquareDivisorsGoThroughPinv) {
    const Mat row = real_mat(1, 3, {1, 2, 3});
    const Mat ones = real_mat(3, 1, {1, 1, 1});
    // Before pinv is registered, a non-square divisor fails with ST_NON_SQUARE.
    EXPECT_EQ(run(row, row, core_mrdivide).status, ST_NON_SQUARE);
    EXPECT_EQ(run(ones, real_mat(3, 1, {1, 2, 3}), core_mldivide).status, ST_NON_SQUARE);

    ASSERT_EQ(register_builtin_table(ctx, kPinvTable), 0);
    // row/row = row*pinv(row) = [1 2 3]*[1; 2; 3]/14 = 14/14 = 1.
    Outcome o = run(row, row, core_mrdivide);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(rel_diff(o.value, scalar(1)), 1e-15);
    // The least-squares solution of an overdetermined system.
    o = run(ones, real_mat(3, 1, {1, 2, 6}), core_mldivide);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(rel_diff(o.value, scalar(3)), 1e-15);
    // The handler's failure is the operator's.
    EXPECT_EQ(
        run(real_mat(2, 2, {1, 2, 3, 4}), real_mat(2, 3, {1, 2, 3, 4, 5, 6}), core_mrdivide).status,
        ST_BAD_ARGUMENT);
}

// ---------------------------------------------------------------------------
// inv and det.

TEST_F(MatopsTest, InverseCases) {
    // A diagonal inverse is exact: 1/2 and 1/4.
    Outcome o = run(real_mat(2, 2, {2, 0, 0, 4}), core_inv);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(rel_diff(o.value, real_mat(2, 2, {0.5, 0, 0, 0.25})), 0);
    for (bool complex : {false, true}) {
        const Mat a = random_mat(6, 6, complex, 3u, 3);
        o = run(a, core_inv);
        ASSERT_EQ(o.status, 0);
        EXPECT_EQ(o.value.complex, complex);
        EXPECT_LT(norm(a * o.value - identity(6)), 1e-15);
    }
    EXPECT_EQ(run(real_mat(1, 3, {1, 2, 3}), core_inv).status, ST_NON_SQUARE);
    // A singular matrix does not fail inv; the result holds non-finite entries.
    o = run(real_mat(2, 2, {1, 2, 2, 4}), core_inv);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(all_finite(o.value));
    // The empty matrix inverts to an empty matrix.
    o = run(kEmpty, core_inv);
    EXPECT_EQ(o.value.rows, 0);
    o = run(scalar(4), core_inv);
    EXPECT_EQ(rel_diff(o.value, scalar(0.25)), 0);
    // A complex scalar neither overflows nor underflows.
    o = run(scalar(1e200, 1e200), core_inv);
    // 1/(1e200(1+i)) = (1-i)/(2e200) = 5e-201 - 5e-201i; the squared modulus 2e400 is out of
    // double range.
    EXPECT_LT(rel_diff(o.value, scalar(5e-201, -5e-201)), 1e-15);
}

TEST_F(MatopsTest, DeterminantCases) {
    // Row by row [1 2; 3 4]: 1*4 - 2*3 = -2.
    Outcome o = run(real_mat(2, 2, {1, 2, 3, 4}), core_det);
    ASSERT_EQ(o.status, 0);
    EXPECT_NEAR(double(o.value.z[0].real()), -2, 1e-15);
    // A non-square det fails with ST_INCOMPATIBLE_SIZE, unlike inv's ST_NON_SQUARE.
    EXPECT_EQ(run(real_mat(1, 3, {1, 2, 3}), core_det).status, ST_INCOMPATIBLE_SIZE);
    // The determinant of the 0-by-0 matrix is 1, the empty product.
    o = run(kEmpty, core_det);
    EXPECT_EQ(rel_diff(o.value, scalar(1)), 0);
    o = run(scalar(2, 3), core_det);
    EXPECT_TRUE(o.value.complex);
    EXPECT_EQ(rel_diff(o.value, scalar(2, 3)), 0);
    o = run(real_mat(2, 2, {1, 2, 2, 4}), core_det);
    EXPECT_EQ(rel_diff(o.value, scalar(0)), 0);
    // A complex matrix with a real determinant gives a real one.
    o = run(cplx_mat(2, 2, {1, 0, 0, 1}, {1, 0, 0, -1}), core_det);
    // [1+i 0; 0 1-i] gives (1+i)(1-i) = 2, and the zero imaginary part is dropped.
    EXPECT_FALSE(o.value.complex);
    EXPECT_EQ(rel_diff(o.value, scalar(2)), 0);
    // Against the cofactor expansion of a complex 3x3 matrix.
    const Mat a = random_mat(3, 3, true, 41u);
    // Cofactor expansion along the first row; the tolerance allows 8 rounding units of |want|.
    const Z want = a.at(0, 0) * (a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1)) -
                   a.at(0, 1) * (a.at(1, 0) * a.at(2, 2) - a.at(1, 2) * a.at(2, 0)) +
                   a.at(0, 2) * (a.at(1, 0) * a.at(2, 1) - a.at(1, 1) * a.at(2, 0));
    o = run(a, core_det);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(std::abs(o.value.z[0] - want), 1e-15 * std::abs(want) * 8);
}

// ---------------------------------------------------------------------------
// The matrix power.

Mat power_by_products(const Mat& a, int p) {
    // a^p by p products from the identity; p must be at least 0, and p = 0 gives the identity.
    Mat r = identity(a.rows);
    for (int k = 0; k < p; ++k)
        r = r * a;
    return r;
}

TEST_F(MatopsTest, IntegerPowersAgreeWithRepeatedProducts) {
    // Each product with [1 1; 0 1] adds 1 to the top-right entry, so the fifth power is [1 5; 0 1]
    // exactly.
    Outcome o = run(real_mat(2, 2, {1, 1, 0, 1}), scalar(5), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(rel_diff(o.value, real_mat(2, 2, {1, 5, 0, 1})), 0);
    for (bool complex : {false, true}) {
        const Mat a = random_mat(4, 4, complex, 23u, 2);
        for (int p : {1, 2, 3, 7, 12}) {
            o = run(a, scalar(p), core_mpower);
            ASSERT_EQ(o.status, 0) << p;
            EXPECT_EQ(o.value.complex, complex);
            EXPECT_LT(rel_diff(o.value, power_by_products(a, p)), 1e-14) << p;
        }
        // Negative powers: a^-p * a^p is the identity.
        for (int p : {1, 3}) {
            o = run(a, scalar(-p), core_mpower);
            ASSERT_EQ(o.status, 0) << -p;
            EXPECT_LT(norm(o.value * power_by_products(a, p) - identity(4)), 1e-13) << -p;
        }
        // A power 0 is the real identity.
        o = run(a, scalar(0), core_mpower);
        EXPECT_FALSE(o.value.complex);
        EXPECT_EQ(rel_diff(o.value, identity(4)), 0);
    }
    o = run(real_mat(2, 2, {2, 0, 0, 4}), scalar(-1), core_mpower);
    EXPECT_EQ(rel_diff(o.value, real_mat(2, 2, {0.5, 0, 0, 0.25})), 0);
}

TEST_F(MatopsTest, PowerShapesAndSizeErrors) {
    const Mat row = real_mat(1, 3, {1, 2, 3});
    // A non-square base fails the same way for integer and non-integer powers.
    EXPECT_EQ(run(row, scalar(2), core_mpower).status, ST_NON_SQUARE);
    EXPECT_EQ(run(row, scalar(0.5), core_mpower).status, ST_NON_SQUARE);
    // A matrix base with a matrix exponent is ST_INCOMPATIBLE_SIZE.
    EXPECT_EQ(run(real_mat(2, 2, {1, 2, 3, 4}), real_mat(1, 2, {1, 2}), core_mpower).status,
              ST_INCOMPATIBLE_SIZE);
    // A scalar raised to a non-square matrix is ST_NON_SQUARE.
    EXPECT_EQ(run(scalar(2), row, core_mpower).status, ST_NON_SQUARE);
    // An empty base gives one empty result for positive, negative and fractional powers alike.
    for (double p : {2.0, -1.0, 0.5}) {
        const Outcome o = run(kEmpty, scalar(p), core_mpower);
        EXPECT_EQ(o.status, 0) << p;
        EXPECT_EQ(o.values, 1) << p;
        EXPECT_EQ(o.value.rows, 0) << p;
    }
    // A scalar raised to the empty matrix also gives an empty result.
    const Outcome o = run(scalar(2), kEmpty, core_mpower);
    EXPECT_EQ(o.values, 1);
    EXPECT_EQ(o.value.rows, 0);
}

TEST_F(MatopsTest, OtherPowersGoThroughTheSchurForm) {
    // Distinct eigenvalues (0.8 and 0.3): the power 1024 agrees with products.
    const Mat a = real_mat(2, 2, {0.5, 0.3, 0.2, 0.6});
    Outcome o = run(a, scalar(1024), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(o.value.complex);
    // The looser tolerance covers the reference too, which takes 1024 products.
    EXPECT_LT(rel_diff(o.value, power_by_products(a, 1024)), 1e-10);

    // Square roots square back; a real result drops its imaginary part.
    const Mat m = random_mat(4, 4, false, 31u);
    Mat spd = m * transposed(m);
    for (int i = 0; i < 4; ++i)
        spd.at(i, i) += 1;
    o = run(spd, scalar(0.5), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(o.value.complex);
    EXPECT_LT(rel_diff(o.value * o.value, spd), 1e-13);
    o = run(spd, scalar(-0.5), core_mpower);
    ASSERT_EQ(o.status, 0);
    // spd^-0.5 squared is the inverse of spd, so the product with spd is the identity.
    EXPECT_LT(norm(o.value * o.value * spd - identity(4)), 1e-12);

    // A negative eigenvalue makes the square root complex.
    o = run(real_mat(2, 2, {-4, 0, 0, 9}), scalar(0.5), core_mpower);
    // diag(-4, 9)^0.5 = diag(sqrt(-4), 3) = diag(2i, 3).
    ASSERT_EQ(o.status, 0);
    EXPECT_TRUE(o.value.complex);
    EXPECT_LT(rel_diff(o.value, cplx_mat(2, 2, {0, 0, 0, 3}, {2, 0, 0, 0})), 1e-15);

    // A complex exponent: a^(1 + i) a^(1 - i) = a^2.
    const Mat p = real_mat(2, 2, {2, 1, 1, 3});
    const Outcome up = run(p, scalar(1, 1), core_mpower);
    const Outcome down = run(p, scalar(1, -1), core_mpower);
    ASSERT_EQ(up.status, 0);
    ASSERT_EQ(down.status, 0);
    EXPECT_LT(rel_diff(up.value * down.value, p * p), 1e-13);
}

// Equal eigenvalues, which Parlett's recurrence alone cannot couple.
TEST_F(MatopsTest, RepeatedEigenvaluesInTheSchurRoute) {
    // [1 1; 0 1]^n = [1 n; 0 1] for any n, so 1024 and 0.5 give exact expected values.
    Outcome o = run(real_mat(2, 2, {1, 1, 0, 1}), scalar(1024), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(o.value.complex);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {1, 1024, 0, 1})), 1e-15);
    // The same rule with n = 0.5 gives [1 0.5; 0 1].
    o = run(real_mat(2, 2, {1, 1, 0, 1}), scalar(0.5), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {1, 0.5, 0, 1})), 1e-15);
    // A Jordan block of order 3 with eigenvalue 4.
    const Mat j3 = real_mat(3, 3, {4, 1, 0, 0, 4, 1, 0, 0, 4});
    // Checked by squaring: (j3^1.5)^2 = j3^3.
    o = run(j3, scalar(1.5), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(rel_diff(o.value * o.value, power_by_products(j3, 3)), 1e-14);
    // Equal eigenvalues that another separates, with no chain between them.
    const Mat apart = real_mat(3, 3, {1, 0, 0, 0, 2, 1, 0, 0, 1});
    // Rows [1 0 0; 0 2 1; 0 0 1]: eigenvalue 1 sits at both ends with 2 between, and the corner
    // entries linking the two 1s are 0.
    o = run(apart, scalar(0.5), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(rel_diff(o.value * o.value, apart), 1e-15);
    // ... and with one: not available.
    EXPECT_EQ(run(real_mat(3, 3, {1, 1, 1, 0, 2, 1, 0, 0, 1}), scalar(0.5), core_mpower).status,
              ST_NO_CONVERGENCE);
    // A nilpotent matrix has no square root.
    EXPECT_EQ(run(real_mat(2, 2, {0, 1, 0, 0}), scalar(0.5), core_mpower).status,
              ST_NO_CONVERGENCE);
    // The identity has all eigenvalues equal and no coupling; its square root is itself.
    o = run(identity(3), scalar(0.5), core_mpower);
    EXPECT_LT(rel_diff(o.value, identity(3)), 1e-15);
}

TEST_F(MatopsTest, ScalarRaisedToAMatrix) {
    // 2^[2 1; 1 2] through the eigenvectors [1 1; 1 -1]: [5 3; 3 5].
    Outcome o = run(scalar(2), real_mat(2, 2, {2, 1, 1, 2}), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(o.value.complex);
    // Eigenvalues 3 and 1: 2^A has (8 + 2)/2 = 5 on the diagonal and (8 - 2)/2 = 3 off it.
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {5, 3, 3, 5})), 1e-14);
    o = run(scalar(2), identity(2), core_mpower);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {2, 0, 0, 2})), 1e-15);
    // N = [0 1; 0 0] has N^2 = 0, so 2^N = I + log(2)*N.
    o = run(scalar(2), real_mat(2, 2, {0, 1, 0, 0}), core_mpower);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {1, std::log(2.0), 0, 1})), 1e-15);
    // A negative base goes the complex way and is real again when it can be.
    o = run(scalar(-2), identity(2), core_mpower);
    ASSERT_EQ(o.status, 0);
    EXPECT_FALSE(o.value.complex);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {-2, 0, 0, -2})), 1e-14);
    // (-4)^(0.5*I) = sqrt(-4)*I = 2i*I.
    o = run(scalar(-4), real_mat(2, 2, {0.5, 0, 0, 0.5}), core_mpower);
    EXPECT_TRUE(o.value.complex);
    EXPECT_LT(rel_diff(o.value, cplx_mat(2, 2, {0, 0, 0, 0}, {2, 0, 0, 2})), 1e-15);
    // A complex base, or a complex matrix, gives a complex result.
    o = run(scalar(0, 1), identity(2), core_mpower);
    EXPECT_TRUE(o.value.complex);
    EXPECT_LT(rel_diff(o.value, cplx_mat(2, 2, {0, 0, 0, 0}, {1, 0, 0, 1})), 1e-15);
    // e^(i*pi*I) = -I by Euler's formula.
    o = run(scalar(std::exp(1.0)),
            cplx_mat(2, 2, {0, 0, 0, 0}, {std::numbers::pi, 0, 0, std::numbers::pi}), core_mpower);
    EXPECT_LT(rel_diff(o.value, real_mat(2, 2, {-1, 0, 0, -1})), 1e-14);
    // The logarithm of 0 is infinite.
    EXPECT_EQ(run(scalar(0), identity(2), core_mpower).status, ST_NO_CONVERGENCE);
}

// ---------------------------------------------------------------------------
// Room: with less than it needs, a body fails with 1 or 3 and changes
// nothing, writes nothing beyond the capacity it was given, and succeeds
// with the result of an ample run once the room is there.

struct RoomCase {
    const char* what;
    std::vector<Mat> operands;
    Body body;
};

// Number of units past the lowered cap filled with a marker and checked afterwards, to catch
// writes beyond the capacity given.
constexpr int kCanary = 64;
// The marker; descriptor units store it truncated to int32_t.
constexpr uint64_t kCanaryUnit = 0x5eedc0de5eedc0deull;

class MatopsRoomTest : public MatopsTest {
protected:
    // Runs the case with `extra` free units (or words) above the operands.
    int run_limited(const RoomCase& c, bool descriptors, int extra) {
        // Operands are pushed with the full capacity; only the body runs under the lowered cap.
        for (const Mat& m : c.operands)
            EXPECT_EQ(push_mat(ctx, m), 0);
        // Both capacities are saved and restored at the end, so the next run has all the room
        // again.
        const int32_t desc_cap = ctx->desc_cap, data_cap = ctx->data_cap;
        // Only one stack is narrowed per run, so each failure can be checked against that stack's
        // own overflow status.
        if (descriptors)
            ctx->desc_cap = ctx->desc_top + extra;
        else
            ctx->data_cap = ctx->data_top + extra;
        if (descriptors)
            std::fill(ctx->desc_base + ctx->desc_cap, ctx->desc_base + ctx->desc_cap + kCanary,
                      int32_t(kCanaryUnit));
        else
            std::fill(ctx->data_base + ctx->data_cap, ctx->data_base + ctx->data_cap + kCanary,
                      kCanaryUnit);
        // A failing body must leave the stack image exactly as before, operands included, so that
        // a retry with more room can start over.
        const StackImage before = stack_image(ctx);
        const int st = c.body(ctx);
        if (st != 0) {
            EXPECT_TRUE(stack_image(ctx) == before) << c.what << " extra " << extra;
        }
        // The markers are checked after success as well as failure.
        for (int k = 0; k < kCanary; ++k) {
            if (descriptors) {
                EXPECT_EQ(ctx->desc_base[ctx->desc_cap + k], int32_t(kCanaryUnit)) << c.what;
            } else {
                EXPECT_EQ(ctx->data_base[ctx->data_cap + k], kCanaryUnit) << c.what << " " << extra;
            }
        }
        // Restored before returning so the caller's drop and read work with the full room.
        ctx->desc_cap = desc_cap;
        ctx->data_cap = data_cap;
        return st;
    }
};

TEST_F(MatopsRoomTest, ShortOfRoomChangesNothingAndRetrySucceeds) {
    const Mat a = random_mat(4, 4, false, 3u, 3);
    const Mat z = random_mat(4, 4, true, 5u, 3);
    const Mat b = random_mat(4, 2, false, 9u);
    const Mat bz = random_mat(2, 4, true, 9u);
    const RoomCase cases[] = {
        {"a*b", {a, b}, core_mtimes},
        {"z*a", {z, a}, core_mtimes},
        {"z\\b", {z, b}, core_mldivide},
        {"bz/a", {bz, a}, core_mrdivide},
        {"b'/z", {real_mat(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}), z}, core_mrdivide},
        {"inv(z)", {z}, core_inv},
        {"det(a)", {a}, core_det},
        {"det([])", {kEmpty}, core_det},
        {"a^5", {a, scalar(5)}, core_mpower},
        {"z^-3", {z, scalar(-3)}, core_mpower},
        {"a^0", {a, scalar(0)}, core_mpower},
        {"a^0.5", {a, scalar(0.5)}, core_mpower},
        {"j^0.5", {real_mat(3, 3, {4, 1, 0, 0, 4, 1, 0, 0, 4}), scalar(0.5)}, core_mpower},
        {"2^a", {scalar(2), a}, core_mpower},
        {"-2^a", {scalar(-2), a}, core_mpower},
        {"2i^a", {scalar(0, 2), a}, core_mpower},
    };
    for (const RoomCase& c : cases) {
        const int base = ctx->desc_top;
        std::vector<Push> makers;
        for (const Mat& m : c.operands)
            makers.push_back(mk(m));
        // The ample run is the reference result; it must succeed.
        const Outcome ample = run(makers, c.body);
        ASSERT_EQ(ample.status, 0) << c.what;
        for (bool descriptors : {false, true}) {
            int extra = 0, st;
            // extra grows one unit at a time; each failure must be the narrowed stack's overflow,
            // and the loop ends at the least room the body needs.
            while ((st = run_limited(c, descriptors, extra)) != 0) {
                ASSERT_EQ(st, descriptors ? ST_STACK_OVERFLOW : ST_DATA_OVERFLOW) << c.what;
                // Drops what the failed attempt left, the operands, since run_limited pushes them
                // again.
                stack_drop_below(ctx, 0, (ctx->desc_top - base) / 3);
                ++extra;
            }
            // Exactly one value, the result, replaces the operands.
            EXPECT_EQ((ctx->desc_top - base) / 3, 1) << c.what;
            // Bit-for-bit equal to the ample run: tight room must not change the numbers.
            EXPECT_EQ(rel_diff(read_mat(ctx), ample.value), 0) << c.what;
            stack_drop_below(ctx, 0, 1);
        }
    }
}

} // namespace
