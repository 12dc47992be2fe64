// Element-wise arithmetic: the class of every pair of operand classes,
// integer and floating-point edge cases on every path (two scalars, scalar
// with array, array with array), powers that turn complex, complex
// operands, shapes, unary minus and the conjugate.
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/corefun/arith.h"
#include "tests/engine/value_readers.h"

namespace {

// Pushes a and then b onto a new engine and runs the element-wise operation picked by sel on them;
// sel is an operator character such as '+', '%' or 'o', or ARITH_PLUS.
Result binary(Push a, Push b, int sel) {
    return run_body({a, b},
                    [sel](EngineContext* ctx) { return core_elementwise_binary(ctx, sel); });
}

// Builds the trace label for a failing case: the class name, both operands printed through double,
// and the operator character between them.
std::string describe(Cls c, int sel, long double a, long double b) {
    return std::string(cls_name(c)) + " " + std::to_string(double(a)) + " " + char(sel) + " " +
           std::to_string(double(b));
}

// ---------------------------------------------------------------------------
// Classes.

const Cls kClasses[] = {Cls::Double, Cls::Single, Cls::Int8,  Cls::Uint8,
                        Cls::Int16,  Cls::Uint16, Cls::Int32, Cls::Uint32,
                        Cls::Int64,  Cls::Uint64, Cls::Char,  Cls::Logical};

// The result class of a + b, row a, column b, in the order of kClasses:
// D double, S single, b/B int8/uint8, h/H 16, i/I 32, l/L 64 bits.
const char* const kResultClass[12] = {
    "DDDDDDDDDDDD", // double
    "DSSSSSSSSSSS", // single
    "DSbBhHiIlLHB", // int8
    "DSBBhHiIlLHB", // uint8
    "DShhhHiIlLHh", // int16
    "DSHHHHiIlLHH", // uint16
    "DSiiiiiIlLii", // int32
    "DSIIIIIIlLII", // uint32
    "DSlllllllLll", // int64
    "DSLLLLLLLLLL", // uint64
    "DSHHHHiIlLHH", // char
    "DSBBhHiIlLHB", // logical
};

// Turns a letter of kResultClass into its class; 'L' falls to the default, so any letter not
// listed also gives Uint64.
Cls class_of_letter(char c) {
    switch (c) {
    case 'D':
        return Cls::Double;
    case 'S':
        return Cls::Single;
    case 'b':
        return Cls::Int8;
    case 'B':
        return Cls::Uint8;
    case 'h':
        return Cls::Int16;
    case 'H':
        return Cls::Uint16;
    case 'i':
        return Cls::Int32;
    case 'I':
        return Cls::Uint32;
    case 'l':
        return Cls::Int64;
    default:
        return Cls::Uint64;
    }
}

// Walks all 144 pairs of kClasses, so row i and column j of kResultClass are both checked against
// the class the engine actually returns.
TEST(ElementwiseClasses, EveryPairGivesTheCommonClassAndTheSum) {
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            Cls ca = kClasses[i], cb = kClasses[j];
            // A logical operand takes 1 because a logical holds only 0 or 1; other operands take 3
            // and 2, so every sum is at most 5 and fits even int8.
            long double a = ca == Cls::Logical ? 1 : 3;
            long double b = cb == Cls::Logical ? 1 : 2;
            SCOPED_TRACE(std::string(cls_name(ca)) + " + " + cls_name(cb));
            Result r = binary(values(ca, {a}), values(cb, {b}), ARITH_PLUS);
            ASSERT_EQ(r.status, 0);
            // Compares names rather than enum values so that a failure prints readable classes.
            EXPECT_STREQ(cls_name(r.cls), cls_name(class_of_letter(kResultClass[i][j])));
            EXPECT_EQ(r.re, std::vector<long double>{a + b});
            EXPECT_EQ(r.values, 1);
        }
    }
}

// Char 'a' plus 'b' is 97 + 98 = 195 as uint16, true plus true is 2 as uint8, and int8 5 plus
// double 2.5 gives double 7.5, matching the 'D' in the int8 row.
TEST(ElementwiseClasses, CharAndLogicalOperandsBecomeNumeric) {
    Result r = binary(values(Cls::Char, {'a'}), values(Cls::Char, {'b'}), ARITH_PLUS);
    EXPECT_EQ(r.cls, Cls::Uint16);
    EXPECT_EQ(r.re[0], 195);
    r = binary(values(Cls::Logical, {1}), values(Cls::Logical, {1}), ARITH_PLUS);
    EXPECT_EQ(r.cls, Cls::Uint8);
    EXPECT_EQ(r.re[0], 2);
    r = binary(values(Cls::Int8, {5}), dbl({2.5}), ARITH_PLUS);
    EXPECT_EQ(r.cls, Cls::Double);
    EXPECT_EQ(r.re[0], 7.5);
}

// ---------------------------------------------------------------------------
// Edge cases, run as two scalars, scalar with row, row with scalar and row
// with row; every path must give the same value.

struct EdgeCase {
    // Class of both operands, which is also the class the result must have.
    Cls cls;
    // Operator character passed to core_elementwise_binary.
    int sel;
    long double a, b;
    long double expected; // ignored when status is not 0
    // Status the call must return; 0 means success.
    int status;
};

// Limits are kept as long double so the cases can carry the 32- and 64-bit extremes as operands
// and expected values.
constexpr long double kI32Min = -2147483648.0L;
constexpr long double kI32Max = 2147483647.0L;
constexpr long double kI64Min = -9223372036854775808.0L;
constexpr long double kU64Max = 18446744073709551615.0L;

// Integers wrap rather than saturate: int8 100+100 is 200-256 = -56, and int16 300*300 is
// 90000-65536 = 24464. Division truncates toward zero (-7/2 is -3), a zero divisor gives 0, and
// the minimum divided by -1 stays the minimum. '%' takes the sign of the dividend (-7 rem 2 is
// -1), 'o' that of the divisor (-1 mod 3 is 2), and -100 mod INT32_MAX gives 2147483547 without
// overflow. '^' and 'r' on an integer class fail with ST_BAD_ARGUMENT.
const EdgeCase kIntCases[] = {
    {Cls::Int8, '+', 100, 100, -56, 0},
    {Cls::Uint8, '+', 200, 100, 44, 0},
    {Cls::Int8, '-', -128, 1, 127, 0},
    {Cls::Uint16, '-', 3, 5, 65534, 0},
    {Cls::Int16, '*', 300, 300, 24464, 0},
    {Cls::Uint64, '+', kU64Max, 1, 0, 0},
    {Cls::Int64, '-', kI64Min, 1, 9223372036854775807.0L, 0},
    {Cls::Int8, '/', -7, 2, -3, 0},
    {Cls::Int8, '/', 7, 0, 0, 0},
    {Cls::Uint32, '/', 7, 0, 0, 0},
    {Cls::Int8, '\\', 2, 7, 3, 0},
    {Cls::Int8, '/', -128, -1, -128, 0},
    {Cls::Int32, '/', kI32Min, -1, kI32Min, 0},
    {Cls::Int64, '/', kI64Min, -1, kI64Min, 0},
    {Cls::Int32, '%', kI32Min, -1, 0, 0},
    {Cls::Int64, '%', kI64Min, -1, 0, 0},
    {Cls::Int32, 'o', kI32Min, -1, 0, 0},
    {Cls::Int8, '%', -7, 2, -1, 0},
    {Cls::Int8, '%', 5, 0, 0, 0},
    {Cls::Int8, 'o', 5, 0, 5, 0},
    {Cls::Uint8, 'o', 5, 0, 0, 0},
    {Cls::Int8, 'o', -1, 3, 2, 0},
    {Cls::Int8, 'o', 1, -3, -2, 0},
    {Cls::Int16, 'o', -6, 3, 0, 0},
    {Cls::Int32, 'o', 100, kI32Max, 100, 0},
    {Cls::Int32, 'o', -100, kI32Max, 2147483547, 0},
    {Cls::Int32, 'o', 100, kI32Min, -2147483548, 0},
    {Cls::Int64, 'o', -1, 9223372036854775807.0L, 9223372036854775806.0L, 0},
    {Cls::Uint8, 'o', 200, 7, 4, 0},
    {Cls::Int8, '^', 2, 2, 0, ST_BAD_ARGUMENT},
    {Cls::Uint16, 'r', 2, 2, 0, ST_BAD_ARGUMENT},
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Floats follow IEEE results: rem by 0 is NaN, mod by 0 returns the dividend, 1/0 is Inf and 0/0
// is NaN. (-2)^Inf is Inf and (-0.5)^Inf is 0, while NaN^0 is 1. 'r' with a negative base and a
// fractional exponent gives NaN rather than a complex value. Single cases round in single
// precision, so 1e30*1e30 overflows to Inf.
const EdgeCase kFloatCases[] = {
    {Cls::Double, 'o', 0.3, 1, 0.3, 0},       {Cls::Double, 'o', 1e-20, 1, 1e-20, 0},
    {Cls::Double, 'o', -1, 3, 2, 0},          {Cls::Double, 'o', 1, -3, -2, 0},
    {Cls::Double, 'o', -0.5, 1, 0.5, 0},      {Cls::Double, 'o', 6, 3, 0, 0},
    {Cls::Double, 'o', 5, 0, 5, 0},           {Cls::Double, 'o', kNaN, 2, kNaN, 0},
    {Cls::Double, '%', 5, 0, kNaN, 0},        {Cls::Double, '%', -7, 2, -1, 0},
    {Cls::Double, '%', 7, -2, 1, 0},          {Cls::Double, '\\', 10, 5, 0.5, 0},
    {Cls::Double, '/', 1, 0, kInf, 0},        {Cls::Double, '/', 0, 0, kNaN, 0},
    {Cls::Double, '^', -2, 3, -8, 0},         {Cls::Double, '^', -2, 2, 4, 0},
    {Cls::Double, '^', -2, -1, -0.5, 0},      {Cls::Double, '^', -2, kInf, kInf, 0},
    {Cls::Double, '^', -2, -kInf, 0, 0},      {Cls::Double, '^', -0.5, kInf, 0, 0},
    {Cls::Double, '^', 0, -1, kInf, 0},       {Cls::Double, '^', 2, 0.5, std::numbers::sqrt2, 0},
    {Cls::Double, '^', kNaN, 0, 1, 0},        {Cls::Double, '^', kNaN, 0.5, kNaN, 0},
    {Cls::Double, 'r', -8, 1.0 / 3, kNaN, 0}, {Cls::Double, 'r', -2, 3, -8, 0},
    {Cls::Single, 'o', -1, 3, 2, 0},          {Cls::Single, '/', 1, 3, 1.0f / 3.0f, 0},
    {Cls::Single, '*', 1e30, 1e30, kInf, 0},  {Cls::Single, '^', -2, 3, -8, 0},
};

// The four paths of one case: {a} op {b}, {a a} op {b}, {a} op {b b} and
// {a a} op {b b}.
void check_every_path(const EdgeCase& c) {
    // Names the case, so a failure inside the shape loop shows which table entry it came from.
    SCOPED_TRACE(describe(c.cls, c.sel, c.a, c.b));
    // Bit 0 of shape makes a a row of two and bit 1 does the same for b; shape 3 is row with row.
    for (int shape = 0; shape < 4; ++shape) {
        std::vector<long double> a(shape & 1 ? 2 : 1, c.a), b(shape & 2 ? 2 : 1, c.b);
        SCOPED_TRACE("shape " + std::to_string(shape));
        Result r = binary(values(c.cls, a), values(c.cls, b), c.sel);
        // ASSERT leaves check_every_path on the first wrong status, so the remaining shapes of
        // that case are skipped.
        ASSERT_EQ(r.status, c.status);
        if (c.status != 0) continue;
        // Both operands share one class, so the result must keep it and must stay real.
        EXPECT_EQ(r.cls, c.cls);
        EXPECT_FALSE(r.complex);
        // Only two scalars give one element; in every other shape the scalar expands to two.
        ASSERT_EQ(r.re.size(), shape == 0 ? 1u : 2u);
        for (long double x : r.re)
            EXPECT_TRUE(same_number(x, c.expected)) << double(x) << " vs " << double(c.expected);
    }
}

TEST(ElementwiseIntegers, EdgeCasesAgreeOnEveryPath) {
    for (const EdgeCase& c : kIntCases)
        check_every_path(c);
}

TEST(ElementwiseFloats, EdgeCasesAgreeOnEveryPath) {
    for (const EdgeCase& c : kFloatCases)
        check_every_path(c);
}

// 6 - 4 on two real doubles: the result must occupy the first operand's place, so data_top returns
// to its value after the first push.
TEST(ElementwiseFloats, ScalarPathComputesInPlace) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 6), 0);
    int32_t top = ctx->data_top;
    ASSERT_EQ(push_real(ctx, 4), 0);
    ASSERT_EQ(core_elementwise_binary(ctx, '-'), 0);
    EXPECT_EQ(ctx->data_top, top);
    EXPECT_EQ(top_real(ctx), 2);
}

// ---------------------------------------------------------------------------
// Powers that turn complex, and complex operands.

TEST(ElementwisePower, NegativeBaseWithFractionMakesTheResultComplex) {
    // The principal cube root of -8 is 2(cos(pi/3) + i sin(pi/3)) = 1 + i*sqrt(3), and the result
    // must match complex_power exactly.
    Result r = binary(dbl({-8}), dbl({1.0 / 3}), '^');
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.complex);
    double re, im;
    complex_power(-8, 0, 1.0 / 3, 0, &re, &im);
    EXPECT_EQ(r.re[0], re);
    EXPECT_EQ(r.im[0], im);
    EXPECT_NEAR(re, 1.0, 1e-12);
    EXPECT_NEAR(im, std::sqrt(3.0), 1e-12);

    // Elements before the first complex one keep a zero imaginary part.
    r = binary(dbl({4, -1, 9}), dbl({0.5}), '^');
    ASSERT_TRUE(r.complex);
    // The real part for -1 is cos(pi/2), roughly 6e-17 in double, not 0; 4 and 9 give 2 and 3 with
    // zero imaginary parts.
    EXPECT_EQ(r.re, (std::vector<long double>{2, std::cos(std::numbers::pi / 2), 3}));
    EXPECT_EQ(r.im, (std::vector<long double>{0, 1, 0}));

    // A complex result of single operands stays single.
    r = binary(values(Cls::Single, {-8}), values(Cls::Single, {0.5}), '^');
    EXPECT_EQ(r.cls, Cls::Single);
    EXPECT_TRUE(r.complex);

    // An integral exponent keeps a negative base real.
    r = binary(dbl({-2}), dbl({3}), '^');
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(r.re[0], -8);

    // int8^int8 fails with ST_BAD_ARGUMENT (see kIntCases), but pairing int8 with a double operand
    // computes in double.
    r = binary(values(Cls::Int8, {2}), dbl({2}), '^');
    EXPECT_EQ(r.cls, Cls::Double);
    EXPECT_EQ(r.re[0], 4);
}

// Each case calls complex_power directly; the last is 2^i = e^(i ln 2) = cos(ln 2) + i sin(ln 2).
TEST(ElementwisePower, ComplexPowerRules) {
    struct Case {
        double ar, ai, br, bi, re, im;
    } cases[] = {
        {0, 0, 0, 0, 1, 0},    // 0^0
        {0, 0, -1, 0, 0, 0},   // a zero base gives 0, also for a negative exponent
        {5, 7, 0, 0, 1, 0},    // a zero exponent gives 1
        {0, 1, 2, 0, -1, 0},   // i^2, up to rounding
        {-1, 0, 0.5, 0, 0, 1}, // sqrt(-1)
        {2, 0, 0, 1, std::cos(std::log(2.0)), std::sin(std::log(2.0))},
    };
    for (const Case& c : cases) {
        double re, im;
        complex_power(c.ar, c.ai, c.br, c.bi, &re, &im);
        EXPECT_NEAR(re, c.re, 1e-15) << c.ar << "," << c.ai << " ^ " << c.br << "," << c.bi;
        EXPECT_NEAR(im, c.im, 1e-15) << c.ar << "," << c.ai << " ^ " << c.br << "," << c.bi;
    }
}

TEST(ElementwiseComplex, OperatorsOnComplexOperands) {
    // The result stays complex when every imaginary part is zero.
    Result r = binary(cplx({1}, {2}), cplx({1}, {-2}), '+');
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.complex);
    // Adding 1+2i to 1-2i gives 2+0i, still flagged complex.
    EXPECT_TRUE(r.plain);
    EXPECT_EQ(r.re[0], 2);
    EXPECT_EQ(r.im[0], 0);

    // 3 - (1+2i) = 2 - 2i.
    r = binary(dbl({3}), cplx({1}, {2}), '-');
    EXPECT_EQ(r.re[0], 2);
    EXPECT_EQ(r.im[0], -2);

    // A real operand scales the other's parts: no 0 x Inf term.
    r = binary(cplx({kInf}, {1}), dbl({2}), '*');
    // Treating 2 as 2+0i would make the imaginary part Inf*0 + 1*2, which is NaN; the result must
    // be exactly 2.
    EXPECT_EQ(r.re[0], kInf);
    EXPECT_EQ(r.im[0], 2);
    r = binary(cplx({1}, {2}), cplx({3}, {4}), '*');
    // (1+2i)(3+4i) = 3 + 4i + 6i + 8i^2 = -5 + 10i.
    EXPECT_EQ(r.re[0], -5);
    EXPECT_EQ(r.im[0], 10);

    // Smith's division keeps quotients of huge numbers finite.
    r = binary(cplx({1}, {1}), cplx({1e300}, {1e300}), '/');
    // A naive quotient divides by 1e600 + 1e600, which overflows to Inf and gives 0; the exact
    // answer, 1e-300, must come back.
    EXPECT_EQ(r.re[0], 1e-300);
    EXPECT_EQ(r.im[0], 0);
    // '\\' divides its second operand by its first, so this is the same quotient as above.
    r = binary(cplx({1e300}, {1e300}), cplx({1}, {1}), '\\');
    EXPECT_EQ(r.re[0], 1e-300);
    // A real dividend over complex zero gives Inf + 0i, while complex over complex zero gives NaN
    // in both parts.
    r = binary(dbl({2}), cplx({0}, {0}), '/');
    EXPECT_EQ(r.re[0], kInf);
    EXPECT_EQ(r.im[0], 0);
    r = binary(cplx({2}, {1}), cplx({0}, {0}), '/');
    EXPECT_TRUE(std::isnan(double(r.re[0])) && std::isnan(double(r.im[0])));

    // (1+i)^2 = 2i and 2^2 = 4, compared exactly.
    r = binary(cplx({1, 2}, {1, 0}), dbl({2}), '^');
    EXPECT_EQ(r.re, (std::vector<long double>{0, 4}));
    EXPECT_EQ(r.im, (std::vector<long double>{2, 0}));

    // realpow ignores the imaginary parts.
    r = binary(cplx({2}, {3}), dbl({2}), 'r');
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(r.re[0], 4);

    r = binary(cplx({1}, {2}, {}, true), values(Cls::Single, {2}), '*');
    // A complex single times a single stays single: the imaginary part is 2*2 = 4.
    EXPECT_EQ(r.cls, Cls::Single);
    EXPECT_TRUE(r.complex);
    EXPECT_EQ(r.im[0], 4);
}

TEST(ElementwiseComplex, RemAndModRefuseComplexOperands) {
    // rem and mod refuse a complex operand even when its imaginary part is 0.
    EXPECT_EQ(binary(cplx({1}, {1}), dbl({2}), '%').status, ST_WRONG_TYPE);
    EXPECT_EQ(binary(dbl({1}), cplx({2}, {0}), 'o').status, ST_WRONG_TYPE);
}

// ---------------------------------------------------------------------------
// Shapes and operands that are not numbers.

TEST(ElementwiseShapes, ScalarsExpandOtherShapesMustAgree) {
    // Only a scalar expands: three elements against two fail, and so does a row against a column
    // of the same length.
    EXPECT_EQ(binary(dbl({1, 2, 3}), dbl({1, 2}), '+').status, ST_INCOMPATIBLE_SIZE);
    EXPECT_EQ(binary(dbl({1, 2}), dbl({1, 2}, {2, 1}), '+').status, ST_INCOMPATIBLE_SIZE);

    // The scalar is added to all six elements and the 2x3 shape is kept.
    Result r = binary(dbl({1, 2, 3, 4, 5, 6}, {2, 3}), dbl({1}), '+');
    EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(r.re, (std::vector<long double>{2, 3, 4, 5, 6, 7}));

    r = binary(dbl({10}), dbl({1, 2, 3, 4}, {2, 2}), '-');
    EXPECT_EQ(r.re, (std::vector<long double>{9, 8, 7, 6}));

    // A 1x0 operand plus a scalar succeeds and gives a 0x0 result.
    r = binary(dbl({}, {1, 0}), dbl({1}), '+');
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.plain);
    EXPECT_EQ(r.dims, (std::vector<int32_t>{0, 0}));

    r = binary(dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), dbl({1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2}),
               '*');
    // Equal 3-d shapes combine element by element and keep their three dimensions.
    EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_FALSE(r.plain);
    EXPECT_EQ(r.re[7], 8);

    // An empty int16 operand gives an empty int16 result.
    r = binary(values(Cls::Int16, {}, {0, 3}), values(Cls::Int16, {4}), '+');
    EXPECT_EQ(r.cls, Cls::Int16);
    EXPECT_TRUE(r.re.empty());
}

TEST(ElementwiseShapes, OperandsThatAreNoNumbersAskForAnOverload) {
    auto a_struct = [](EngineContext* ctx) { return push_struct(ctx, {{"a", 1}}); };
    // A struct or null value on either side fails with ST_WRONG_ARG_TYPE.
    EXPECT_EQ(binary(a_struct, dbl({1}), '+').status, ST_WRONG_ARG_TYPE);
    EXPECT_EQ(binary(dbl({1, 2}), a_struct, '*').status, ST_WRONG_ARG_TYPE);
    EXPECT_EQ(binary(
                  dbl({1}), [](EngineContext* ctx) { return push_null_value(ctx); }, '+')
                  .status,
              ST_WRONG_ARG_TYPE);
}

// A result pushed above its operands needs room and leaves them as they
// were without it; real doubles build theirs in the operands' place.
TEST(ElementwiseShapes, NoRoomForTheResult) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Single, {1, 2, 3, 4}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Single, {1}), 0);
    // Leaves too little data room for a four-element single result pushed above both operands.
    ctx->data_cap = ctx->data_top + 3;
    EXPECT_EQ(core_elementwise_binary(ctx, '+'), ST_DATA_OVERFLOW);
    // After the overflow, the four-element operand must still read as it was.
    EXPECT_EQ(read_values(ctx, 1), (std::vector<long double>{1, 2, 3, 4}));
    stack_drop_below(ctx, 0, 2);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // A real double result is built in the operands' place, so one spare unit is enough.
    ctx->data_cap = ctx->data_top + 1;
    EXPECT_EQ(core_elementwise_binary(ctx, '+'), 0);
    EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Unary minus and the conjugate.

Result unary(Push a, int (*body)(EngineContext*)) {
    // Pushes one value onto a new engine and runs body on it.
    return run_body({a}, body);
}

TEST(UnaryMinus, NegatesEveryClassWithoutSaturation) {
    // Negation wraps: uint8 -5 is 256-5 = 251, and int8 -(-128) stays -128.
    Result r = unary(values(Cls::Uint8, {5}), core_uminus);
    EXPECT_EQ(r.cls, Cls::Uint8);
    EXPECT_EQ(r.re[0], 251);
    r = unary(values(Cls::Int8, {-128, 5}), core_uminus);
    EXPECT_EQ(r.re, (std::vector<long double>{-128, -5}));
    r = unary(values(Cls::Char, {'a'}), core_uminus);
    // Char 'a' (97) negates as uint16 to 65536-97 = 65439; logical [1 0] becomes uint8 [255 0].
    EXPECT_EQ(r.cls, Cls::Uint16);
    EXPECT_EQ(r.re[0], 65439);
    r = unary(values(Cls::Logical, {1, 0}), core_uminus);
    EXPECT_EQ(r.cls, Cls::Uint8);
    EXPECT_EQ(r.re, (std::vector<long double>{255, 0}));
    r = unary(values(Cls::Int64, {kI64Min}), core_uminus);
    EXPECT_EQ(r.re[0], kI64Min);
    r = unary(cplx({1}, {-2}), core_uminus);
    EXPECT_EQ(r.re[0], -1);
    EXPECT_EQ(r.im[0], 2);
    r = unary(cplx({1, 2}, {3, 4}, {}, true), core_uminus);
    EXPECT_EQ(r.im, (std::vector<long double>{-3, -4}));
    r = unary(dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), core_uminus);
    EXPECT_EQ(r.re[7], -8);
    // An empty list is not numeric, so core_uminus fails with ST_WRONG_ARG_TYPE.
    EXPECT_EQ(unary([](EngineContext* c) { return push_empty_list(c); }, core_uminus).status,
              ST_WRONG_ARG_TYPE);
}

TEST(Conjugate, NegatesImaginaryPartsOnly) {
    // Conjugation flips only the imaginary sign: 1+2i becomes 1-2i.
    Result r = unary(cplx({1}, {2}), core_conj);
    EXPECT_EQ(r.re[0], 1);
    EXPECT_EQ(r.im[0], -2);
    r = unary(cplx({1}, {0}), core_conj);
    // A complex value with a zero imaginary part stays complex.
    EXPECT_TRUE(r.complex);
    r = unary(cplx({1, 2}, {3, -4}, {1, 2}, true), core_conj);
    EXPECT_EQ(r.im, (std::vector<long double>{-3, 4}));
    r = unary(dbl({-1, 2}), core_conj);
    EXPECT_EQ(r.re, (std::vector<long double>{-1, 2}));
    r = unary(values(Cls::Char, {'a'}), core_conj);
    // Unlike unary minus, which turns char into uint16, conjugation keeps the char class.
    EXPECT_EQ(r.cls, Cls::Char);
    EXPECT_EQ(unary([](EngineContext* c) { return push_empty_struct(c); }, core_conj).status,
              ST_WRONG_ARG_TYPE);
}

} // namespace
