// Ranges and the small matrix functions: the colon table over every class
// (counts, exact elements, integer limits, steps that count down, zero and
// NaN steps), complex ranges, isempty, magic squares, cross and dot.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/corefun/ranges.h"
#include "engine/kernels/magic.h"
#include "tests/engine/value_readers.h"

namespace {

using Values = std::vector<long double>;

// Pushes scalar or array arguments into the fixture's TestEngine, calls core_colon, core_range,
// core_isempty, core_magic, core_cross or core_dot, and reads the value left on top. Most table
// loops call engine_reset_stacks before each case, so a failed case leaves nothing for the next.
// Successful cases also expect exactly one new value, three descriptor units above base. Expected
// elements are compared exactly as long doubles, so integer ranges near the int64 and uint64
// limits are checked to the last unit.
constexpr long double kInt64Min = -9223372036854775807.0L - 1;
constexpr long double kInt64Max = 9223372036854775807.0L;

// A scalar argument of a class; doubles may be complex.
struct Arg {
    Cls cls;
    long double re;
    double im = 0;
};

int push_arg(EngineContext* ctx, const Arg& a) {
    // A double with im 0 is pushed as real, so {D, 1, 0} and {D, 1} are the same argument; im is
    // ignored for other classes.
    if (a.cls == Cls::Double && a.im != 0) return push_complex(ctx, double(a.re), a.im);
    return push_values(ctx, a.cls, {a.re});
}

class Ranges : public ::testing::Test {
protected:
    EngineContext* ctx() const { return eng_.ctx(); }

    // Pushes the arguments and runs colon; the status.
    int colon(const std::vector<Arg>& args) {
        // Arguments are pushed first to last, and their count, two or three, tells core_colon
        // whether a step is present.
        for (const Arg& a : args)
            EXPECT_EQ(push_arg(ctx(), a), 0);
        return core_colon(ctx(), int(args.size()));
    }

    TestEngine eng_{1 << 20};
};

TEST_F(Ranges, ColonTable) {
    struct Case {
        const char* what;
        std::vector<Arg> args; // first[, step], last
        int status;
        Cls cls;
        Values values;
    };
    const Cls D = Cls::Double, I8 = Cls::Int8, U8 = Cls::Uint8, U16 = Cls::Uint16;
    // Any zero or NaN step, or NaN bound, gives an empty range with status 0, even 1:0:1. Mixed
    // integer bounds and a negative int8 step keep the bounds' class. 1:2^31 is ST_TOO_LARGE. For
    // int64 in quarters, the step 2^62 from -2^63 gives four elements; the next, 2^63, is past the
    // maximum.
    const Case cases[] = {
        {"1:5", {{D, 1}, {D, 5}}, 0, D, {1, 2, 3, 4, 5}},
        {"5:1 is empty", {{D, 5}, {D, 1}}, 0, D, {}},
        {"1:0.5:2", {{D, 1}, {D, 0.5}, {D, 2}}, 0, D, {1, 1.5, 2}},
        {"5:-1:1", {{D, 5}, {D, -1}, {D, 1}}, 0, D, {5, 4, 3, 2, 1}},
        {"a zero step is empty", {{D, 1}, {D, 0}, {D, 5}}, 0, D, {}},
        {"5:0:1", {{D, 5}, {D, 0}, {D, 1}}, 0, D, {}},
        {"1:0:1", {{D, 1}, {D, 0}, {D, 1}}, 0, D, {}},
        {"a NaN bound", {{D, 1}, {D, NAN}}, 0, D, {}},
        {"a NaN step", {{D, 1}, {D, NAN}, {D, 5}}, 0, D, {}},
        {"running away from a huge last", {{D, 1}, {D, -1e300}}, 0, D, {}},
        {"2^31 elements", {{D, 1}, {D, 2147483648.0}}, ST_TOO_LARGE, D, {}},
        {"an infinite last", {{D, 1}, {D, INFINITY}}, ST_TOO_LARGE, D, {}},
        {"int8 row", {{I8, 1}, {I8, 3}}, 0, I8, {1, 2, 3}},
        {"int8 down by 2", {{I8, 5}, {I8, -2}, {I8, 1}}, 0, I8, {5, 3, 1}},
        {"int8 to its limit",
         {{I8, 120}, {I8, 127}},
         0,
         I8,
         {120, 121, 122, 123, 124, 125, 126, 127}},
        {"int8 down to its limit",
         {{I8, -120}, {I8, -1}, {I8, -128}},
         0,
         I8,
         {-120, -121, -122, -123, -124, -125, -126, -127, -128}},
        {"uint8 to its limit", {{U8, 250}, {U8, 255}}, 0, U8, {250, 251, 252, 253, 254, 255}},
        {"a step past last gives no element", {{I8, 5}, {I8, 10}, {I8, 1}}, 0, I8, {}},
        {"an integer step of 0 is empty", {{U8, 1}, {U8, 0}, {U8, 3}}, 0, U8, {}},
        {"uint8 bounds, a negative int8 step", {{U8, 5}, {I8, -2}, {U8, 1}}, 0, U8, {5, 3, 1}},
        {"uint16 bounds, a negative int8 step",
         {{U16, 10}, {I8, -2}, {U16, 2}},
         0,
         U16,
         {10, 8, 6, 4, 2}},
        {"the whole int64 range",
         {{Cls::Int64, kInt64Min}, {Cls::Int64, kInt64Max}},
         ST_TOO_LARGE,
         D,
         {}},
        {"int64 across its range in quarters",
         {{Cls::Int64, kInt64Min}, {Cls::Int64, 4611686018427387904.0L}, {Cls::Int64, kInt64Max}},
         0,
         Cls::Int64,
         {kInt64Min, -4611686018427387904.0L, 0, 4611686018427387904.0L}},
        {"uint64 near its top",
         {{Cls::Uint64, 18446744073709551613.0L}, {Cls::Uint64, 18446744073709551615.0L}},
         0,
         Cls::Uint64,
         {18446744073709551613.0L, 18446744073709551614.0L, 18446744073709551615.0L}},
        {"single row", {{Cls::Single, 1}, {Cls::Single, 3}}, 0, Cls::Single, {1, 2, 3}},
        {"a double bound makes a double range", {{I8, 1}, {D, 3}}, 0, D, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset_stacks(ctx());
        const int32_t base = ctx()->desc_top;
        const int st = colon(c.args);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        // One value, three descriptor units, was added.
        EXPECT_EQ(ctx()->desc_top, base + 3);
        Cls cls;
        ASSERT_TRUE(class_of(ctx(), 0, &cls));
        EXPECT_EQ(cls, c.cls);
        const Values got = read_values(ctx(), 0);
        ASSERT_EQ(got.size(), c.values.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k], c.values[k]) << "element " << k;
        const int32_t n = int32_t(got.size());
        // A non-empty range is 1-by-n; an empty one is 0-by-0.
        EXPECT_EQ(dims_of(ctx()), (std::vector<int32_t>{n ? 1 : 0, n}));
        stack_drop_below(ctx(), 0, 1);
    }
}

TEST_F(Ranges, ElementsAreFirstPlusMultiplesOfStep) {
    struct Case {
        double first, step, last;
        int64_t count;
    };
    // 0:0.1:0.3 has 4 elements although 3*0.1 is slightly above 0.3 in doubles, so the last
    // element may overshoot last by rounding.
    const Case cases[] = {
        {0, 0.1, 1, 11},  {0, 0.1, 0.3, 4},   {1, 0.2, 2, 6},         {-1, 0.1, 1, 21},
        {1, -0.1, 0, 11}, {0, 1.0 / 3, 1, 4}, {1e15, 1, 1e15 + 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ":" << c.step << ":" << c.last);
        // core_range takes first, last, step in that order, unlike colon's first, step, last.
        ASSERT_EQ(core_range(ctx(), false, c.first, c.last, c.step), 0);
        const std::vector<double> x = plain_values(ctx());
        ASSERT_EQ(int64_t(x.size()), c.count);
        for (int64_t k = 0; k < c.count; ++k)
            EXPECT_EQ(x[size_t(k)], c.first + double(k) * c.step);
        stack_drop_below(ctx(), 0, 1);
    }
    // Ten additions of 0.1 fall short of 1; the range ends on 1 itself.
    ASSERT_EQ(core_range(ctx(), false, 0, 1, 0.1), 0);
    EXPECT_EQ(plain_values(ctx()).back(), 1.0);
}

TEST_F(Ranges, LiteralRangeInstructionOperands) {
    // -2, 1, 4: the step 3 lands exactly on last.
    ASSERT_EQ(core_range(ctx(), false, -2, 4, 3), 0);
    EXPECT_EQ(plain_values(ctx()), (std::vector<double>{-2, 1, 4}));
}

TEST_F(Ranges, ComplexBounds) {
    // 0:1i:2i; plain_values gives the real parts 0, 0, 0 and then the imaginary parts 0, 1, 2.
    ASSERT_EQ(colon({{Cls::Double, 0}, {Cls::Double, 0, 1}, {Cls::Double, 0, 2}}), 0);
    const ValueDescriptor* d = value_descriptor(ctx(), 0);
    EXPECT_TRUE(d->flags & VALUE_COMPLEX);
    EXPECT_EQ(plain_values(ctx()), (std::vector<double>{0, 0, 0, 0, 1, 2}));
    stack_drop_below(ctx(), 0, 1);

    // (1+i):(1+i) has the single element 1 + 1i.
    ASSERT_EQ(colon({{Cls::Double, 1, 1}, {Cls::Double, 1, 1}}), 0);
    EXPECT_EQ(plain_values(ctx()), (std::vector<double>{1, 1}));
    EXPECT_EQ(value_descriptor(ctx(), 0)->kind, 1);
    stack_drop_below(ctx(), 0, 1);

    // A projection that runs away, and a zero step between distinct bounds.
    ASSERT_EQ(colon({{Cls::Double, 0, 1}, {Cls::Double, 1}, {Cls::Double, -3, 1}}), 0);
    // The step 1 moves the real part away from -3, so the range is empty.
    EXPECT_EQ(value_descriptor(ctx(), 0)->size, 0);
    stack_drop_below(ctx(), 0, 1);
    ASSERT_EQ(colon({{Cls::Double, 0, 1}, {Cls::Double, 0}, {Cls::Double, 3, 1}}), 0);
    EXPECT_EQ(value_descriptor(ctx(), 0)->size, 0);
}

TEST_F(Ranges, ColonArgumentErrors) {
    push_values(ctx(), Cls::Int8, {1, 2});
    push_values(ctx(), Cls::Int8, {5});
    // A non-scalar first argument fails with ST_NON_SCALAR.
    EXPECT_EQ(core_colon(ctx(), 2), ST_NON_SCALAR);
    engine_reset_stacks(ctx());
    push_real(ctx(), 1);
    push_empty_list(ctx());
    // A list argument fails with ST_WRONG_ARG_TYPE.
    EXPECT_EQ(core_colon(ctx(), 2), ST_WRONG_ARG_TYPE);
    // With one argument colon fails with ST_TOO_FEW_INPUTS.
    EXPECT_EQ(core_colon(ctx(), 1), ST_TOO_FEW_INPUTS);
}

TEST_F(Ranges, IsEmpty) {
    struct Case {
        const char* what;
        int (*push)(EngineContext*);
        int status;
        bool empty;
    };
    // A struct without fields and an empty list count as empty, a one-number list and a one-field
    // struct do not; a null value is refused.
    const Case cases[] = {
        {"[]", [](EngineContext* c) { return push_empty(c); }, 0, true},
        {"a scalar", [](EngineContext* c) { return push_real(c, 0); }, 0, false},
        {"int8 0-by-3",
         [](EngineContext* c) {
             return push_values(c, Cls::Int8, {}, {0, 3});
         },
         0, true},
        {"a char row", [](EngineContext* c) { return push_text(c, "ab"); }, 0, false},
        {"an empty list", [](EngineContext* c) { return push_empty_list(c); }, 0, true},
        {"a list", [](EngineContext* c) { return push_number_list(c, {1}); }, 0, false},
        {"a struct without fields", [](EngineContext* c) { return push_empty_struct(c); }, 0, true},
        {"a struct",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         },
         0, false},
        {"a 0-by-3 cell",
         [](EngineContext* c) {
             const int32_t dims[2] = {0, 3};
             return push_empty_cell(c, 2, dims);
         },
         0, true},
        {"a 2-by-2 cell",
         [](EngineContext* c) {
             const int32_t dims[2] = {2, 2};
             return push_empty_cell(c, 2, dims);
         },
         0, false},
        {"null", [](EngineContext* c) { return push_null_value(c); }, ST_WRONG_ARG_TYPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset_stacks(ctx());
        const int32_t base = ctx()->desc_top;
        ASSERT_EQ(c.push(ctx()), 0);
        ASSERT_EQ(core_isempty(ctx()), c.status);
        if (c.status) continue;
        EXPECT_EQ(ctx()->desc_top, base + 3);
        bool b;
        ASSERT_EQ(arg_get_bool(ctx(), 0, &b), 0);
        EXPECT_EQ(b, c.empty);
    }
}

TEST_F(Ranges, MagicSquares) {
    // The exact squares of the three constructions.
    struct Case {
        double n;
        std::vector<double> rows;
    } cases[] = {
        {3, {8, 1, 6, 3, 5, 7, 4, 9, 2}},
        {4, {16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1}},
        {6, {35, 1,  6,  26, 19, 24, 3,  32, 7,  21, 23, 25, 31, 9,  2,  22, 27, 20,
             8,  28, 33, 17, 10, 15, 30, 5,  34, 12, 14, 16, 4,  36, 29, 13, 18, 11}},
        {4.9, {16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1}},
    };
    // One order of each kind: odd (3), a multiple of 4 (4) and even but not a multiple of 4 (6);
    // 4.9 gives the order-4 square, so the order is cut down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        push_real(ctx(), c.n);
        ASSERT_EQ(core_magic(ctx()), 0);
        EXPECT_EQ(plain_values(ctx()), c.rows);
        stack_drop_below(ctx(), 0, 1);
    }
    // Rows, columns and diagonals of every order to 40 sum alike.
    for (int n = 3; n <= 40; ++n) {
        SCOPED_TRACE(n);
        push_real(ctx(), n);
        ASSERT_EQ(core_magic(ctx()), 0);
        const std::vector<double> a = plain_values(ctx());
        ASSERT_EQ(value_descriptor(ctx(), 0)->kind, n);
        // The magic constant n(n^2 + 1)/2, 15 for n = 3 and 34 for n = 4.
        const double sum = n * (double(n) * n + 1) / 2;
        // Indexed 1 to n^2; with n^2 entries, seeing every value means each appears exactly once.
        std::vector<bool> seen(size_t(n * n) + 1);
        double d1 = 0, d2 = 0;
        for (int i = 0; i < n; ++i) {
            double row = 0, col = 0;
            for (int j = 0; j < n; ++j) {
                // A transposed magic square is still magic, so whether a is stored by rows or
                // columns does not affect these sums.
                row += a[size_t(i * n + j)];
                col += a[size_t(j * n + i)];
                seen[size_t(a[size_t(i * n + j)])] = true;
            }
            EXPECT_EQ(row, sum);
            EXPECT_EQ(col, sum);
            d1 += a[size_t(i * n + i)];
            d2 += a[size_t(i * n + n - 1 - i)];
        }
        EXPECT_EQ(d1, sum);
        EXPECT_EQ(d2, sum);
        for (int v = 1; v <= n * n; ++v)
            EXPECT_TRUE(seen[size_t(v)]) << v;
        stack_drop_below(ctx(), 0, 1);
    }
}

TEST_F(Ranges, MagicEdgesAndErrors) {
    struct Case {
        double n;
        int status;
    } cases[] = {{0, 0}, {-2, 0}, {0.5, 0}, {NAN, 0}, {16384, ST_TOO_LARGE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        engine_reset_stacks(ctx());
        push_real(ctx(), c.n);
        // 0, -2, 0.5 and NaN each give an empty result with status 0; 16384 is ST_TOO_LARGE.
        ASSERT_EQ(core_magic(ctx()), c.status);
        if (c.status == 0) {
            EXPECT_EQ(value_descriptor(ctx(), 0)->size, 0);
        }
    }
    engine_reset_stacks(ctx());
    // An int8 order is refused.
    push_values(ctx(), Cls::Int8, {3});
    EXPECT_EQ(core_magic(ctx()), ST_WRONG_ARG_TYPE);
    // A square that does not fit leaves its argument for the retry.
    TestEngine small(kMinBlockBytes + 4096);
    // A 100-by-100 double square needs 80000 bytes of data.
    push_real(small.ctx(), 100);
    EXPECT_EQ(core_magic(small.ctx()), ST_DATA_OVERFLOW);
    EXPECT_EQ(top_real(small.ctx()), 100);
}

// Pushes a real double array of the given dimensions and values.
void push_doubles(EngineContext* ctx, const std::vector<double>& x, std::vector<int32_t> dims) {
    // Widened to long double because push_values takes its values that way.
    std::vector<long double> v(x.begin(), x.end());
    ASSERT_EQ(push_values(ctx, Cls::Double, v, dims), 0);
}

TEST_F(Ranges, Cross) {
    struct Case {
        const char* what;
        std::vector<double> a, b;
        std::vector<int32_t> da, db;
        int dim; // 0 for none
        int status;
        std::vector<double> result;
    };
    // Without a dimension, cross works along the first dimension of extent 3: columns of 3-by-3
    // and rows of 2-by-3; a pair with no such extent is ST_BAD_SIZE.
    const Case cases[] = {
        {"rows", {1, 0, 0}, {0, 1, 0}, {1, 3}, {1, 3}, 0, 0, {0, 0, 1}},
        {"a row and a column", {1, 0, 0}, {0, 1, 0}, {1, 3}, {3, 1}, 0, 0, {0, 0, 1}},
        {"columns of 3-by-3",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0, 0, 1, 1, 0, 0, 0, 1, 0},
         {3, 3},
         {3, 3},
         0,
         0,
         // columns e1 x e2, e2 x e3, e3 x e1
         {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {"rows of 2-by-3",
         {1, 0, 0, 0, 1, 0},
         {0, 1, 0, 0, 0, 1},
         {2, 3},
         {2, 3},
         0,
         0,
         {0, 0, 1, 1, 0, 0}},
        {"along dimension 2",
         {1, 0, 0, 0, 1, 0},
         {0, 1, 0, 0, 0, 1},
         {2, 3},
         {2, 3},
         2,
         0,
         {0, 0, 1, 1, 0, 0}},
        {"no extent 3", {1, 2, 3, 4}, {1, 2, 3, 4}, {2, 2}, {2, 2}, 0, ST_BAD_SIZE, {}},
        {"dimension 3 of 3-by-3",
         std::vector<double>(9, 1),
         std::vector<double>(9, 1),
         {3, 3},
         {3, 3},
         3,
         ST_BAD_SIZE,
         {}},
        {"shapes differ",
         std::vector<double>(6, 1),
         std::vector<double>(6, 1),
         {2, 3},
         {3, 2},
         0,
         ST_INCOMPATIBLE_SIZE,
         {}},
        {"dimension 0", {1, 0, 0}, {0, 1, 0}, {1, 3}, {1, 3}, -1, ST_BAD_DIMENSION, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset_stacks(ctx());
        const int32_t base = ctx()->desc_top;
        push_doubles(ctx(), c.a, c.da);
        push_doubles(ctx(), c.b, c.db);
        // A negative dim pushes 0 as the dimension argument, which is refused with
        // ST_BAD_DIMENSION.
        if (c.dim) push_real(ctx(), c.dim < 0 ? 0 : c.dim);
        // Three arguments when a dimension is pushed, two otherwise.
        ASSERT_EQ(core_cross(ctx(), c.dim ? 3 : 2), c.status);
        if (c.status) continue;
        EXPECT_EQ(ctx()->desc_top, base + 3);
        EXPECT_EQ(plain_values(ctx()), c.result);
        // The result keeps the shape of the first operand.
        EXPECT_EQ(dims_of(ctx()), c.da);
    }
    engine_reset_stacks(ctx());
    push_values(ctx(), Cls::Int8, {1, 0, 0});
    push_doubles(ctx(), {0, 1, 0}, {1, 3});
    EXPECT_EQ(core_cross(ctx(), 2), ST_WRONG_ARG_TYPE);
}

TEST_F(Ranges, Dot) {
    struct Case {
        const char* what;
        std::vector<double> a, b;
        std::vector<int32_t> da, db;
        int dim;
        int status;
        std::vector<double> result;
        std::vector<int32_t> dims;
    };
    // Values are listed row by row: column sums of the 3-by-4 are 15, 18, 21, 24 and row sums 10,
    // 26, 42. For 2-by-2-by-2, 2*(1+5) = 12 and so on across the two pages, giving a 2-by-2
    // result.
    const Case cases[] = {
        {"rows", {1, 2, 3}, {4, 5, 6}, {1, 3}, {1, 3}, 0, 0, {32}, {1, 1}},
        {"a row and a column", {1, 2, 3}, {4, 5, 6}, {1, 3}, {3, 1}, 0, 0, {32}, {1, 1}},
        {"3-by-4 down the columns",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         std::vector<double>(12, 1),
         {3, 4},
         {3, 4},
         0,
         0,
         {15, 18, 21, 24},
         {1, 4}},
        {"3-by-4 along the rows",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         std::vector<double>(12, 1),
         {3, 4},
         {3, 4},
         2,
         0,
         {10, 26, 42},
         {3, 1}},
        {"2-by-2-by-2 along pages",
         {1, 2, 3, 4, 5, 6, 7, 8},
         std::vector<double>(8, 2),
         {2, 2, 2},
         {2, 2, 2},
         0,
         0,
         {12, 16, 20, 24},
         {2, 2}},
        {"shapes differ",
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         {2, 3},
         {3, 2},
         0,
         ST_INCOMPATIBLE_SIZE,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset_stacks(ctx());
        const int32_t base = ctx()->desc_top;
        push_doubles(ctx(), c.a, c.da);
        push_doubles(ctx(), c.b, c.db);
        if (c.dim) push_real(ctx(), c.dim);
        ASSERT_EQ(core_dot(ctx(), c.dim ? 3 : 2), c.status);
        if (c.status) continue;
        EXPECT_EQ(read_values(ctx(), 0), Values(c.result.begin(), c.result.end()));
        // The reduced dimension becomes 1, except for the third, which is dropped.
        EXPECT_EQ(dims_of(ctx()), c.dims);
        EXPECT_EQ(ctx()->desc_top, base + 3);
    }
    // The first argument is conjugated: dot([1i 2], [1i 2]) is 5.
    engine_reset_stacks(ctx());
    // Two 1-by-2 complex matrices [1i 2] are filled through the data pointers push_matrix returns.
    for (int k = 0; k < 2; ++k) {
        double *re, *im;
        push_matrix(ctx(), 1, 2, &re, &im);
        re[0] = 0, re[1] = 2, im[0] = 1, im[1] = 0;
    }
    ASSERT_EQ(core_dot(ctx(), 2), 0);
    // conj(i)*i + 2*2 = 1 + 4 = 5; the values read are 5 and an imaginary part of 0.
    EXPECT_EQ(plain_values(ctx()), (std::vector<double>{5, 0}));
}

} // namespace
