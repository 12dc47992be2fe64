// Predicates, casts and comparisons: the comparison and logical operators
// over every class pair with NaN, complex and integer-width cases; casts and
// typecasts at the edges of each class; char; element functions and tests;
// same and isequal, including values whose padding bytes differ.
#include <cmath>
#include <numbers>

#include "engine/corefun/compare.h"
#include "tests/engine/value_readers.h"

namespace {

const Cls kAll[] = {Cls::Double, Cls::Single, Cls::Int8,  Cls::Uint8,  Cls::Int16, Cls::Uint16,
                    Cls::Int32,  Cls::Uint32, Cls::Int64, Cls::Uint64, Cls::Char,  Cls::Logical};

const long double kNaN = NAN, kInf = INFINITY;

// Wraps push_null_value in the Push shape, so null values can appear in the same case tables as
// arrays and text.
int push_null_value_of(EngineContext* ctx) {
    return push_null_value(ctx);
}

// Builds the cell {1}. The real 1 is pushed first, then gathered into a one-element container, and
// that container is reshaped to 1x1. A nonzero status from any step is returned at once, so a
// failed build never reaches the reshape.
int push_cell_of_one(EngineContext* ctx) {
    if (int st = push_real(ctx, 1)) return st;
    if (int st = push_list_or_struct(ctx, 1, false, nullptr, 0)) return st;
    int32_t dims[2] = {1, 1};
    return top_reshape_container(ctx, 2, dims);
}

// An object of a class written in the language: a container of kind 9.
int push_object(EngineContext* ctx) {
    return push_raw(ctx, VALUE_CONTAINER, 9);
}

// Fixture behind most tests below. Each expect call resets the engine first, so no case sees
// values left over by an earlier one.
class CompareTest : public CorefunTest {
protected:
    // Runs a body on the values pushed; expects status st and, when 0, a
    // result of class c holding want.
    void expect(const char* what, std::function<int(EngineContext*)> body,
                std::initializer_list<Push> args, int st, Cls c = Cls::Logical,
                std::vector<long double> want = {}, std::vector<int32_t> dims = {}) {
        SCOPED_TRACE(what);
        engine_reset(ctx);
        // Descriptor top before the operands are pushed, so the check after the call can see that
        // the operands were consumed and not merely left below the result.
        int32_t base = ctx->desc_top;
        push_all(args);
        ASSERT_EQ(body(ctx), st);
        // On a failing status the helper stops here. Stack contents after a failure are checked
        // only in tests that do it themselves, such as the isequal and full-stack tests.
        if (st != 0) return;
        EXPECT_EQ(ctx->desc_top, base + 3); // the result alone
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, c) << cls_name(got);
        // near_values allows for rounding, so float results need not match bit for bit. The values
        // are printed on failure to show what came out.
        EXPECT_TRUE(near_values(read_values(ctx, 0), want)) << values_text(read_values(ctx, 0));
        // An empty dims list skips the shape check, so shape is verified only where a case
        // supplies one.
        if (!dims.empty()) {
            EXPECT_EQ(dims_of(ctx), dims);
        }
    }
};

// One case of a binary operator: its selector, operands, status and result.
struct BinaryCase {
    const char* what;
    // A character code naming the operator, such as '<' or '&', passed straight through to the
    // core call.
    int sel;
    Push a, b;
    // 0 means success; any other value is the status the call must return, and want is then empty.
    int st;
    std::vector<long double> want;
};

// Binds a selector into a body for expect. For example, compare('<') runs core_compare with '<' on
// whatever the case pushed.
auto compare(int sel) {
    return [sel](EngineContext* ctx) { return core_compare(ctx, sel); };
}
auto logical(int sel) {
    return [sel](EngineContext* ctx) { return core_logical_op(ctx, sel); };
}

} // namespace

// ---------------------------------------------------------------------------
// Comparison operators.

TEST_F(CompareTest, RelationsOverEveryClassPair) {
    // 'L' and 'G' select <= and >=, as the expected table below bears out.
    struct Rel {
        int sel;
        std::vector<long double> want;
    };
    // a = [0 1 1 0], b = [1 1 0 0]
    const Rel rels[] = {{'=', {0, 1, 0, 1}}, {'~', {1, 0, 1, 0}}, {'<', {1, 0, 0, 0}},
                        {'>', {0, 0, 1, 0}}, {'L', {1, 1, 0, 1}}, {'G', {0, 1, 1, 1}}};
    // Each ordered pair of the twelve classes, 144 pairs, runs all six relations twice: 1x4
    // against 1x4, then 1x4 against a scalar. Every class here can hold 0 and 1, so one table
    // serves all pairs. Worked: for '=', a and b agree only at positions 2 and 4, giving [0 1 0
    // 1].
    for (Cls a : kAll) {
        for (Cls b : kAll) {
            for (const Rel& r : rels) {
                std::string what = std::string(cls_name(a)) + " " + char(r.sel) + " " + cls_name(b);
                expect(what.c_str(), compare(r.sel),
                       {values(a, {0, 1, 1, 0}), values(b, {1, 1, 0, 0})}, 0, Cls::Logical, r.want,
                       {1, 4});
                // A one-element operand applies to every element of the other.
                std::vector<long double> against_one;
                // The expected results against the scalar 1 are computed with the same relation in
                // long double. For '<' that gives [1 0 0 1], and for 'G' it gives [0 1 1 0].
                for (long double x : {0, 1, 1, 0}) {
                    bool v = r.sel == '='   ? x == 1
                             : r.sel == '~' ? x != 1
                             : r.sel == '<' ? x < 1
                             : r.sel == '>' ? x > 1
                             : r.sel == 'L' ? x <= 1
                                            : x >= 1;
                    against_one.push_back(v);
                }
                expect(what.c_str(), compare(r.sel), {values(a, {0, 1, 1, 0}), values(b, {1})}, 0,
                       Cls::Logical, against_one, {1, 4});
            }
        }
    }
}

// NaN is unequal even to itself, so [1 NaN] == [1 NaN] is [1 0], and <= and >= on NaN are false.
// For complex operands, == needs both parts equal, while < looks only at the real parts.
TEST_F(CompareTest, NaNComplexWidthAndShapeCases) {
    // Integer expectations: int8(-1) against a uint8 reads as 255 because the widths match, so -1
    // < 1 is false and == 255 is true. int16(-1) keeps its sign against uint8. 2^53+1 and 2^53
    // round to the same double, yet > must still find them different, so 64-bit integers are
    // compared exactly.
    const BinaryCase cases[] = {
        {"[1 NaN] == [1 NaN]", '=', dbl({1, kNaN}), dbl({1, kNaN}), 0, {1, 0}},
        {"[1 NaN] ~= [1 NaN]", '~', dbl({1, kNaN}), dbl({1, kNaN}), 0, {0, 1}},
        {"NaN < 1, NaN <= NaN", 'L', dbl({kNaN, kNaN}), dbl({1, kNaN}), 0, {0, 0}},
        {"NaN >= NaN", 'G', dbl({kNaN}), dbl({kNaN}), 0, {0}},
        {"Inf > realmax", '>', dbl({kInf}), dbl({1.7976931348623157e308}), 0, {1}},
        {"-0 == 0", '=', dbl({-0.0}), dbl({0}), 0, {1}},
        {"(1+2i) < 1.5 compares real parts", '<', cplx({1}, {2}), dbl({1.5}), 0, {1}},
        {"(1+2i) == 1", '=', cplx({1}, {2}), dbl({1}), 0, {0}},
        {"(1+0i) == 1", '=', cplx({1}, {0}), dbl({1}), 0, {1}},
        {"(1+NaN i) ~= (1+NaN i)", '~', cplx({1}, {NAN}), cplx({1}, {NAN}), 0, {1}},
        {"1+2i == [1+2i, 1-2i]", '=', cplx({1}, {2}), cplx({1, 1}, {2, -2}), 0, {1, 0}},
        {"single(0.1) == 0.1", '=', values(Cls::Single, {0.1L}), dbl({0.1L}), 0, {0}},
        {"int8(-1) < uint8(1) reads 255",
         '<',
         values(Cls::Int8, {-1}),
         values(Cls::Uint8, {1}),
         0,
         {0}},
        {"int8(-1) == uint8(255)", '=', values(Cls::Int8, {-1}), values(Cls::Uint8, {255}), 0, {1}},
        {"int16(-1) < uint8(1)", '<', values(Cls::Int16, {-1}), values(Cls::Uint8, {1}), 0, {1}},
        {"int64 beyond 2^53",
         '>',
         values(Cls::Int64, {9007199254740993.0L}),
         values(Cls::Int64, {9007199254740992.0L}),
         0,
         {1}},
        {"uint64 max > 0",
         '>',
         values(Cls::Uint64, {18446744073709551615.0L}),
         values(Cls::Uint64, {0}),
         0,
         {1}},
        {"int64 min < max",
         '<',
         values(Cls::Int64, {-9223372036854775808.0L}),
         values(Cls::Int64, {9223372036854775807.0L}),
         0,
         {1}},
        {"'b' > 'a'", '>', text("b"), text("a"), 0, {1}},
        {"'abc' == 'abd'", '=', text("abc"), text("abd"), 0, {1, 1, 0}},
        {"'ab' == 'abc'", '=', text("ab"), text("abc"), ST_INCOMPATIBLE_SIZE, {}},
        {"[1 2] < [1 2 3]", '<', dbl({1, 2}), dbl({1, 2, 3}), ST_INCOMPATIBLE_SIZE, {}},
        {"2x3 vs 3x2",
         '=',
         dbl({1, 2, 3, 4, 5, 6}, {2, 3}),
         dbl({1, 2, 3, 4, 5, 6}, {3, 2}),
         ST_INCOMPATIBLE_SIZE,
         {}},
        {"null == null", '=', push_null_value_of, push_null_value_of, 0, {1}},
        {"null == []", '=', push_null_value_of, dbl({}, {0, 0}), 0, {0}},
        {"[] ~= null", '~', dbl({}, {0, 0}), push_null_value_of, 0, {1}},
        {"null < 1", '<', push_null_value_of, dbl({1}), ST_WRONG_ARG_TYPE, {}},
        {"{1} == 1", '=', push_cell_of_one, dbl({1}), ST_WRONG_ARG_TYPE, {}},
        {"[] == []", '=', dbl({}, {0, 0}), dbl({}, {0, 0}), 0, {}},
    };
    // Every case expects a logical result. Shapes are left unchecked here; the next test covers
    // them.
    for (const BinaryCase& c : cases)
        expect(c.what, compare(c.sel), {c.a, c.b}, c.st, Cls::Logical, c.want);
}

TEST_F(CompareTest, ResultKeepsTheShapeOfNdOperands) {
    // Only 5 through 8 exceed 4, so the last four elements are true, and the result keeps the
    // 2x2x2 dims of the array operand.
    expect("2x2x2 > 4", compare('>'), {dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), dbl({4})}, 0,
           Cls::Logical, {0, 0, 0, 0, 1, 1, 1, 1}, {2, 2, 2});
    // An empty operand against a scalar gives an empty logical that keeps the 0x0 dims.
    expect("[] < 1", compare('<'), {dbl({}, {0, 0}), dbl({1})}, 0, Cls::Logical, {}, {0, 0});
}

// An overflow must leave the stack exactly as it was. The same call can then be repeated once the
// data area has grown.
TEST_F(CompareTest, FullStackLeavesTheOperandsForTheRetry) {
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {3, 2, 1}), 0);
    // Take all free room but one unit, so that no result fits.
    int64_t free_bytes;
    void* start;
    // Reports the bytes still free and where they start. Only the byte count is used here.
    data_free_space(ctx, &free_bytes, &start);
    void* filler;
    // The filler leaves 24 bytes, three eights, free. It sits above the operands until the roll
    // that follows.
    ASSERT_EQ(push_block(ctx, free_bytes - 8 * 3, BLOCK_NUMERIC_ARRAY + 100, &filler), 0);
    ASSERT_EQ(stack_roll(ctx, 3, 2), 0); // the operands back on top
    StackImage before = stack_image(ctx);
    // The call must fail with ST_DATA_OVERFLOW, and the stack image must match byte for byte, so
    // no operand was consumed or converted.
    ASSERT_EQ(core_compare(ctx, '<'), ST_DATA_OVERFLOW);
    EXPECT_TRUE(stack_image(ctx) == before);
    // Doubles the engine size. The context is fetched again afterwards, and the retry runs on that
    // context instead of the old pointer.
    ASSERT_EQ(eng.grow(eng.size() * 2, ST_DATA_OVERFLOW), 0);
    EngineContext* c = eng.ctx();
    ASSERT_EQ(core_compare(c, '<'), 0);
    // [1 2 3] < [3 2 1] compares elementwise, giving [1 0 0].
    EXPECT_EQ(read_values(c, 0), (std::vector<long double>{1, 0, 0}));
}

// ---------------------------------------------------------------------------
// Logical operators and not.

TEST_F(CompareTest, LogicalOperatorsOverEveryClassPair) {
    // a = [0 1 1 0], b = [1 1 0 0]; singles are retried on doubles.
    struct Op {
        int sel;
        std::vector<long double> want;
    };
    // With a = [0 1 1 0] and b = [1 1 0 0], '^' is true where exactly one side is nonzero, giving
    // [1 0 1 0].
    const Op ops[] = {{'&', {0, 1, 0, 0}}, {'|', {1, 1, 1, 0}}, {'^', {1, 0, 1, 0}}};
    for (Cls a : kAll) {
        for (Cls b : kAll) {
            for (const Op& op : ops) {
                std::string what =
                    std::string(cls_name(a)) + " " + char(op.sel) + " " + cls_name(b);
                // Any pair with a single operand must give ST_WRONG_ARG_TYPE. The other 121 pairs,
                // 11 by 11, must succeed with the same table.
                bool single = a == Cls::Single || b == Cls::Single;
                expect(what.c_str(), logical(op.sel),
                       {values(a, {0, 1, 1, 0}), values(b, {1, 1, 0, 0})},
                       single ? ST_WRONG_ARG_TYPE : 0, Cls::Logical, op.want, {1, 4});
            }
        }
    }
}

TEST_F(CompareTest, LogicalOperators) {
    // Any nonzero value counts as true: 2 & 0 is false, 2 | 0 is true, NaN counts as true, and a
    // complex value with a zero real part still counts through its imaginary part.
    const BinaryCase cases[] = {
        {"and", '&', dbl({1, 0, 2, 0}), dbl({1, 1, 0, 0}), 0, {1, 0, 0, 0}},
        {"or", '|', dbl({1, 0, 2, 0}), dbl({1, 1, 0, 0}), 0, {1, 1, 1, 0}},
        {"xor", '^', dbl({1, 0, 2, 0}), dbl({1, 1, 0, 0}), 0, {0, 1, 1, 0}},
        {"scalar | row", '|', dbl({0}), dbl({0, 3}), 0, {0, 1}},
        {"NaN counts as true", '&', dbl({kNaN}), dbl({1}), 0, {1}},
        {"an imaginary part counts", '&', cplx({0}, {1}), dbl({1}), 0, {1}},
        {"int8 & logical",
         '&',
         values(Cls::Int8, {-1, 0}),
         values(Cls::Logical, {1, 1}),
         0,
         {1, 0}},
        {"char | uint64", '|', text("a"), values(Cls::Uint64, {0}), 0, {1}},
        {"single is retried on doubles",
         '&',
         values(Cls::Single, {1}),
         dbl({1}),
         ST_WRONG_ARG_TYPE,
         {}},
        {"sizes", '&', dbl({1, 2}), dbl({1, 2, 3}), ST_INCOMPATIBLE_SIZE, {}},
        {"cell", '|', push_cell_of_one, dbl({1}), ST_WRONG_ARG_TYPE, {}},
        {"object", '|', dbl({1}), push_object, ST_WRONG_ARG_TYPE, {}},
    };
    for (const BinaryCase& c : cases)
        expect(c.what, logical(c.sel), {c.a, c.b}, c.st, Cls::Logical, c.want);
}

TEST_F(CompareTest, NotGivesZeroOrOneInEveryByte) {
    // A logical holding 2 (made by hand) still inverts to false.
    uint8_t corrupt[2] = {1, 2};
    // Writes the byte 2 straight into a 1x2 logical array, a value the conversions would not
    // produce.
    Push bad_logical = [&](EngineContext* c) {
        return push_array(c, BLOCK_LOGICAL_ARRAY, ELEM_UINT8, {1, 2}, 1, corrupt);
    };
    expect("not [0.5 0 -1]", core_not, {dbl({0.5, 0, -1})}, 0, Cls::Logical, {0, 1, 0}, {1, 3});
    expect("not int8", core_not, {values(Cls::Int8, {0, -128})}, 0, Cls::Logical, {1, 0});
    expect("not char", core_not, {text("a")}, 0, Cls::Logical, {0});
    // Each nonzero byte, 2 included, reads as true, so not gives [0 0]. Every result byte is 0 or
    // 1.
    expect("not corrupt logical", core_not, {bad_logical}, 0, Cls::Logical, {0, 0});
    expect("not complex", core_not, {cplx({0, 0}, {1, 0})}, 0, Cls::Logical, {0, 1});
    // Single input is rejected by not, as it is by the binary logical operators.
    expect("not single", core_not, {values(Cls::Single, {1})}, ST_WRONG_ARG_TYPE);
    expect("not cell", core_not, {push_cell_of_one}, ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// cast, typecast, char.

TEST_F(CompareTest, CastTruncatesAndWrapsAtTheEdgesOfEachClass) {
    struct Case {
        Push x;
        const char* name;
        int st;
        Cls c;
        std::vector<long double> want;
    };
    // 2^63, the magnitude of the int64 minimum and one past the int64 maximum.
    const long double two63 = 9223372036854775808.0L;
    // Casts truncate toward zero, then wrap. For int8, 300 gives 44 (300 - 256) and 200 gives -56,
    // while 128 gives -128 and 2.7 gives 2. For int16, 65541 gives 5 and -32769 gives 32767. NaN
    // and Inf become 0 in int32, while int64 maps both 2^63 and NaN to -2^63. For uint64, -1 gives
    // 2^64-1 and 1e20 gives 2^63.
    const Case cases[] = {
        {dbl({300, 200, -1, 2.7, -2.7, 128}), "int8", 0, Cls::Int8, {44, -56, -1, 2, -2, -128}},
        {dbl({-1, 256, 255.9}), "uint8", 0, Cls::Uint8, {255, 0, 255}},
        {dbl({kNaN, kInf, -kInf}), "int32", 0, Cls::Int32, {0, 0, 0}},
        {dbl({65541, -32769}), "int16", 0, Cls::Int16, {5, 32767}},
        {dbl({4294967296.0L + 7, -1}), "uint32", 0, Cls::Uint32, {7, 4294967295.0L}},
        {dbl({two63, kNaN, -1}), "int64", 0, Cls::Int64, {-two63, -two63, -1}},
        {dbl({-1, 1e20}), "uint64", 0, Cls::Uint64, {18446744073709551615.0L, two63}},
        {values(Cls::Single, {300.5}), "int8", 0, Cls::Int8, {44}},
        {values(Cls::Int8, {-1}), "uint8", 0, Cls::Uint8, {255}},
        {values(Cls::Uint8, {200}), "int16", 0, Cls::Int16, {200}},
        {values(Cls::Int32, {65537}), "int16", 0, Cls::Int16, {1}},
        {values(Cls::Int64, {9007199254740993.0L}),
         "double",
         0,
         Cls::Double,
         {9007199254740992.0L}},
        {dbl({1e40}), "single", 0, Cls::Single, {kInf}},
        {values(Cls::Single, {1.5}), "double", 0, Cls::Double, {1.5}},
        {dbl({65.9, 65536 + 66}), "char", 0, Cls::Char, {65, 66}},
        {values(Cls::Logical, {1, 0}), "char", 0, Cls::Char, {1, 0}},
        {dbl({2, 0, kNaN}), "logical", 0, Cls::Logical, {1, 0, 1}},
        {values(Cls::Single, {0.5, 0}), "logical", 0, Cls::Logical, {1, 0}},
        {values(Cls::Uint16, {256}), "logical", 0, Cls::Logical, {1}},
        {text("A"), "double", 0, Cls::Double, {65}},
        {dbl({1}), "Int8", ST_UNKNOWN_OPTION, Cls::Double, {}},
        {dbl({1}), "int", ST_UNKNOWN_OPTION, Cls::Double, {}},
        {dbl({1}), "uint128", ST_UNKNOWN_OPTION, Cls::Double, {}},
        {push_cell_of_one, "int8", ST_WRONG_ARG_TYPE, Cls::Double, {}},
    };
    // Selector 0 of core_cast performs a cast, and 1, in the next test, performs a typecast. The
    // class name is pushed as text after the value.
    for (const Case& c : cases) {
        std::string what = std::string("cast to ") + c.name;
        expect(
            what.c_str(), [](EngineContext* e) { return core_cast(e, 0); }, {c.x, text(c.name)},
            c.st, c.c, c.want);
    }
    // A class name given as a number, not as text, is rejected with ST_WRONG_ARG_TYPE.
    expect(
        "a name that is no text", [](EngineContext* e) { return core_cast(e, 0); },
        {dbl({1}), dbl({1})}, ST_WRONG_ARG_TYPE);
}

TEST_F(CompareTest, TypecastReinterpretsTheBytes) {
    struct Case {
        Push x;
        const char* name;
        int st;
        Cls c;
        std::vector<long double> want;
        std::vector<int32_t> dims;
    };
    // Typecast keeps the bytes in little-endian order. Single 1 becomes the bytes 0 0 128 63, and
    // uint8 [1 2 3 4] becomes 0x201 (1 + 2*256) and 0x403. 'AB' is two 16-bit units, giving
    // 0x00420041. Complex 1+2i yields only the two words of its real part. Byte counts that do not
    // fill the target, such as three bytes to uint16, give ST_BAD_SIZE.
    const Case cases[] = {
        {values(Cls::Single, {1}), "uint8", 0, Cls::Uint8, {0, 0, 128, 63}, {1, 4}},
        {values(Cls::Uint8, {1, 2, 3}), "uint16", ST_BAD_SIZE, Cls::Double, {}, {}},
        {values(Cls::Uint8, {0, 0, 0, 0, 0, 0, 240, 63}, {8, 1}),
         "double",
         0,
         Cls::Double,
         {1},
         {1, 1}},
        {values(Cls::Uint8, {1, 2, 3, 4}, {2, 2}),
         "uint16",
         0,
         Cls::Uint16,
         {0x201, 0x403},
         {2, 1}},
        {values(Cls::Int16, {-1}), "uint8", 0, Cls::Uint8, {255, 255}, {1, 2}},
        {values(Cls::Uint8, {0, 2, 1}), "logical", 0, Cls::Logical, {0, 1, 1}, {1, 3}},
        {text("AB"), "uint32", 0, Cls::Uint32, {0x420041}, {1, 1}},
        {cplx({1}, {2}), "uint32", 0, Cls::Uint32, {0, 0x3ff00000}, {1, 2}},
        {dbl({}, {0, 0}), "int8", 0, Cls::Int8, {}, {0, 0}},
        {values(Cls::Uint8, {65, 0}), "char", 0, Cls::Char, {65}, {1, 1}},
        {values(Cls::Int8, {1}), "single", ST_BAD_SIZE, Cls::Double, {}, {}},
    };
    for (const Case& c : cases) {
        std::string what = std::string("typecast to ") + c.name;
        expect(
            what.c_str(), [](EngineContext* e) { return core_cast(e, 1); }, {c.x, text(c.name)},
            c.st, c.c, c.want, c.dims);
    }
}

TEST_F(CompareTest, CharStacksPaddedRows) {
    // n is the argument count passed to core_char. chr(0) gives an empty 0x0 char array.
    auto chr = [](int n) { return [n](EngineContext* e) { return core_char(e, n); }; };
    expect("char()", chr(0), {}, 0, Cls::Char, {}, {0, 0});
    expect("char(65)", chr(1), {dbl({65})}, 0, Cls::Char, {65}, {1, 1});
    // -1 becomes 65535, a 16-bit unit with every bit set.
    expect("char(int8(-1)) extends the sign", chr(1), {values(Cls::Int8, {-1})}, 0, Cls::Char,
           {65535});
    expect("char keeps 3 dimensions", chr(1), {dbl({65, 66}, {1, 1, 2})}, 0, Cls::Char, {65, 66},
           {1, 1, 2});
    // Each argument becomes a row, and shorter rows are padded with blanks to the widest. 'ab'
    // becomes 'ab ' under 'cde', giving a 2x3 result.
    expect("char('ab', 'cde')", chr(2), {text("ab"), text("cde")}, 0, Cls::Char,
           {'a', 'b', ' ', 'c', 'd', 'e'}, {2, 3});
    // The empty argument adds no row, and the 2x2 matrix adds two rows, so the result has three
    // rows of width two.
    expect("char('x', [], [66 67; 68 69])", chr(3),
           {text("x"), dbl({}, {0, 0}), dbl({66, 67, 68, 69}, {2, 2})}, 0, Cls::Char,
           {'x', ' ', 66, 67, 68, 69}, {3, 2});
    // A lone 3-D argument keeps its shape, but a 3-D argument mixed with others cannot be stacked
    // and gives ST_BAD_SIZE.
    expect("char('a', 3-d)", chr(2), {text("a"), dbl({1, 2}, {1, 1, 2})}, ST_BAD_SIZE);
    expect("char of a cell", chr(1), {push_cell_of_one}, ST_WRONG_ARG_TYPE);
    expect("char of an object", chr(2), {text("a"), push_object}, ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// Element functions.

TEST_F(CompareTest, AbsAngleSign) {
    struct Case {
        const char* what;
        int (*body)(EngineContext*);
        Push x;
        int st;
        std::vector<long double> re, im; // im empty: a real result
    };
    // sqrt(0.5) is each part of the sign of a complex value whose parts have equal magnitude.
    const double r2 = std::sqrt(0.5), pi = std::numbers::pi;
    // The expected finite results rule out a plain sum of squares: squaring 1e300 overflows to
    // Inf, and squaring 3e-200 gives 9e-400, which underflows to 0. Near the top, 1.7e308*sqrt(2)
    // exceeds the largest double, yet sign must still give parts of +-sqrt(0.5). Sign of NaN is
    // expected as 0.
    const Case cases[] = {
        {"abs(-3+4i)", core_abs, cplx({-3}, {4}), 0, {5}, {}},
        {"abs real", core_abs, dbl({-2, 0, kNaN, -kInf}), 0, {2, 0, kNaN, kInf}, {}},
        {"abs does not overflow",
         core_abs,
         cplx({1e300}, {1e300}),
         0,
         {1e300 * std::sqrt(2.0)},
         {}},
        {"abs does not underflow", core_abs, cplx({3e-200}, {4e-200}), 0, {5e-200}, {}},
        {"abs(int8)", core_abs, values(Cls::Int8, {-5}), ST_WRONG_ARG_TYPE, {}, {}},
        {"angle real", core_angle, dbl({-2, 3, -0.0, kNaN}), 0, {pi, 0, 0, pi}, {}},
        {"angle complex", core_angle, cplx({0, -1}, {1, 0}), 0, {pi / 2, pi}, {}},
        {"angle(single)", core_angle, values(Cls::Single, {1}), ST_WRONG_ARG_TYPE, {}, {}},
        {"sign real", core_sign, dbl({-5, 0, 7, kNaN, -kInf}), 0, {-1, 0, 1, 0, -1}, {}},
        {"sign(3+4i)", core_sign, cplx({3, 0}, {4, 0}), 0, {0.6, 0}, {0.8, 0}},
        {"sign large", core_sign, cplx({1e200}, {1e200}), 0, {r2}, {r2}},
        {"sign tiny", core_sign, cplx({1e-200}, {-1e-200}), 0, {r2}, {-r2}},
        {"sign subnormal", core_sign, cplx({5e-324}, {0}), 0, {1}, {0}},
        {"sign near the top", core_sign, cplx({1.7e308}, {-1.7e308}), 0, {r2}, {-r2}},
        {"sign infinite", core_sign, cplx({INFINITY}, {1}), 0, {1}, {0}},
        {"sign(char)", core_sign, text("a"), ST_WRONG_ARG_TYPE, {}, {}},
    };
    // Runs each case directly instead of through expect, so both the real and imaginary results
    // can be read with a 1e-15 tolerance.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset(ctx);
        push_all({c.x});
        ASSERT_EQ(c.body(ctx), c.st);
        if (c.st) continue;
        EXPECT_TRUE(near_values(read_values(ctx, 0), c.re, 1e-15))
            << values_text(read_values(ctx, 0));
        // An empty im list requires a real result, one with no imaginary part.
        EXPECT_TRUE(near_values(read_imag(ctx), c.im, 1e-15));
    }
}

TEST_F(CompareTest, AbsOfAnNdComplexArrayIsRealAndKeepsItsShape) {
    // Moduli by element: |3+4i|=5, |0-2i|=2, |-6+8i|=10, |1+1i|=sqrt(2), |5+12i|=13. Zeros stay 0.
    push_all({cplx({3, 0, 0, -6, 1, 1, 0, 5}, {4, 0, -2, 8, 0, 1, 0, 12}, {2, 2, 2})});
    ASSERT_EQ(core_abs(ctx), 0);
    EXPECT_EQ(dims_of(ctx), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_TRUE(read_imag(ctx).empty());
    EXPECT_TRUE(near_values(read_values(ctx, 0), {5, 0, 2, 10, 1, std::sqrt(2.0L), 0, 13}, 1e-15));
}

TEST_F(CompareTest, ClassTests) {
    struct Row {
        Cls c;
        bool ischar, islogical, isnumeric, isfloat, isinteger;
    };
    // Char and logical count as integer classes in these tests but not as numeric ones.
    const Row rows[] = {
        {Cls::Double, 0, 0, 1, 1, 0}, {Cls::Single, 0, 0, 1, 1, 0}, {Cls::Int8, 0, 0, 1, 0, 1},
        {Cls::Uint64, 0, 0, 1, 0, 1}, {Cls::Char, 1, 0, 0, 0, 1},   {Cls::Logical, 0, 1, 0, 0, 1},
    };
    // The order matches the booleans in Row, so bodies[k] is checked against want[k].
    int (*bodies[])(EngineContext*) = {core_ischar, core_islogical, core_isnumeric, core_isfloat,
                                       core_isinteger};
    for (const Row& r : rows) {
        bool want[] = {r.ischar, r.islogical, r.isnumeric, r.isfloat, r.isinteger};
        for (int k = 0; k < 5; ++k) {
            std::string what = std::string(cls_name(r.c)) + " test " + std::to_string(k);
            expect(what.c_str(), bodies[k], {values(r.c, {1, 0})}, 0, Cls::Logical,
                   {want[k] ? 1.0L : 0.0L}, {1, 1});
        }
        expect("isscalar", core_isscalar, {values(r.c, {1})}, 0, Cls::Logical, {1});
        expect("isscalar row", core_isscalar, {values(r.c, {1, 0})}, 0, Cls::Logical, {0});
    }
    // A cell gives false from all five class tests rather than an error, whereas isscalar of a
    // cell is an error.
    for (int k = 0; k < 5; ++k)
        expect("cell", bodies[k], {push_cell_of_one}, 0, Cls::Logical, {0});
    expect("isscalar({1})", core_isscalar, {push_cell_of_one}, ST_WRONG_ARG_TYPE);
    expect("isnumeric(complex)", core_isnumeric, {cplx({1}, {1})}, 0, Cls::Logical, {1});
    expect("isscalar(2x2x2)", core_isscalar, {dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2})}, 0,
           Cls::Logical, {0});
}

TEST_F(CompareTest, ShapeTests) {
    struct Row {
        Push x;
        bool v, c, r, m;
    };
    // Per the rows, 'c' holds for n-by-1, 'r' for 1-by-n, 'v' for either, and 'm' for any
    // two-dimensional array. A 0x0 empty passes all four, and 1x1x2 passes none.
    const Row rows[] = {
        {dbl({}, {0, 0}), 1, 1, 1, 1},
        {dbl({1}), 1, 1, 1, 1},
        {dbl({1, 2, 3}), 1, 0, 1, 1},
        {dbl({1, 2, 3}, {3, 1}), 1, 1, 0, 1},
        {values(Cls::Int8, {1, 2, 3, 4, 5, 6}, {2, 3}), 0, 0, 0, 1},
        {dbl({1, 2}, {1, 1, 2}), 0, 0, 0, 0},
        {text("abc"), 1, 0, 1, 1},
    };
    const int sels[] = {'v', 'c', 'r', 'm'};
    for (const Row& row : rows) {
        bool want[] = {row.v, row.c, row.r, row.m};
        for (int k = 0; k < 4; ++k) {
            int sel = sels[k];
            expect("shape", [sel](EngineContext* e) { return core_is_shape(e, sel); }, {row.x}, 0,
                   Cls::Logical, {want[k] ? 1.0L : 0.0L});
        }
    }
    expect(
        "cell", [](EngineContext* e) { return core_is_shape(e, 'm'); }, {push_cell_of_one},
        ST_WRONG_ARG_TYPE);
}

TEST_F(CompareTest, UplusAndSwapbytes) {
    // Uplus turns char into uint16 codes and logical into uint8, and leaves integer classes as
    // they are.
    expect("uplus('a')", core_uplus, {text("a")}, 0, Cls::Uint16, {97});
    expect("uplus(true)", core_uplus, {values(Cls::Logical, {1})}, 0, Cls::Uint8, {1});
    expect("uplus(int8)", core_uplus, {values(Cls::Int8, {-3})}, 0, Cls::Int8, {-3});
    expect("uplus(cell)", core_uplus, {push_cell_of_one}, ST_WRONG_ARG_TYPE);
    // Bytes are reversed within each element: 0x0102 becomes 0x0201, int32 1 becomes 0x01000000,
    // and a one-byte int8 is unchanged.
    expect("swapbytes uint16", core_swapbytes, {values(Cls::Uint16, {0x0102, 0xff00})}, 0,
           Cls::Uint16, {0x0201, 0x00ff});
    expect("swapbytes int32", core_swapbytes, {values(Cls::Int32, {1})}, 0, Cls::Int32,
           {0x01000000});
    expect("swapbytes int8", core_swapbytes, {values(Cls::Int8, {-7})}, 0, Cls::Int8, {-7});
    expect("swapbytes char", core_swapbytes, {text("A")}, 0, Cls::Char, {0x4100});
    // 1 is 00 00 80 3f as a single and 00 ... f0 3f as a double.
    expect("swapbytes single", core_swapbytes, {values(Cls::Single, {1})}, 0, Cls::Single,
           {std::ldexp(0x803fL, -149)});
    // Double 1 swapped gives a subnormal worth 0xf03f * 2^-1074. The result class is double, and
    // expect reads only the real part here.
    expect("swapbytes complex double", core_swapbytes, {cplx({1}, {5})}, 0, Cls::Double,
           {std::ldexp(0xf03fL, -1074)});
    expect("swapbytes cell", core_swapbytes, {push_cell_of_one}, ST_WRONG_ARG_TYPE);
}

TEST_F(CompareTest, MakingAComplexSingleRealLeavesZeroPadding) {
    // Three complex singles: after dropping the imaginary parts the last
    // unit holds one real part and four bytes of padding.
    ASSERT_EQ(push_complex_values(ctx, {1, 2, 3}, {7, 8, 9}, {1, 3}, true), 0);
    ASSERT_EQ(core_swapbytes(ctx), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx, 0, &v));
    // The end is the payload start plus the size from the descriptor, so every byte past the three
    // 4-byte reals up to that end must be zero.
    const uint8_t* end =
        reinterpret_cast<const uint8_t*>(value_payload(ctx, 0) + value_descriptor(ctx, 0)->size);
    for (const uint8_t* p = v.data + 12; p < end; ++p)
        EXPECT_EQ(*p, 0);
}

TEST_F(CompareTest, FloatPredicates) {
    auto fp = [](int sel) {
        return [sel](EngineContext* e) { return core_float_predicate(e, sel); };
    };
    Push x = dbl({1, kInf, -kInf, kNaN}, {2, 2});
    expect("isfinite", fp('f'), {x}, 0, Cls::Logical, {1, 0, 0, 0}, {2, 2});
    expect("isinf", fp('i'), {x}, 0, Cls::Logical, {0, 1, 1, 0});
    expect("isnan", fp('n'), {x}, 0, Cls::Logical, {0, 0, 0, 1});
    // Elements: (1, NaN), (1, Inf), (NaN, 0). An element is NaN if either part is NaN, and Inf if
    // a part is infinite and none is NaN. All three are non-finite.
    Push z = cplx({1, 1, NAN}, {NAN, INFINITY, 0});
    expect("isfinite complex", fp('f'), {z}, 0, Cls::Logical, {0, 0, 0});
    expect("isinf complex", fp('i'), {z}, 0, Cls::Logical, {0, 1, 0});
    expect("isnan complex", fp('n'), {z}, 0, Cls::Logical, {1, 0, 1});
    // Integer and single inputs are both rejected by the float predicates.
    expect("isnan int8", fp('n'), {values(Cls::Int8, {1})}, ST_WRONG_ARG_TYPE);
    expect("isnan single", fp('n'), {values(Cls::Single, {1})}, ST_WRONG_ARG_TYPE);
}

TEST_F(CompareTest, CharacterClassesAndCaseAreAsciiOnWholeUnits) {
    // Units whose low byte is a digit, a letter or a blank are not ASCII.
    std::vector<long double> units = {'a',  'Z', '5', ' ', '\t',  '\v',  '\n',
                                      '\r', '@', '[', 223, 0x130, 0x161, 0x120};
    Push s = values(Cls::Char, units);
    auto cls = [](int sel) { return [sel](EngineContext* e) { return core_char_class(e, sel); }; };
    expect("isletter", cls('l'), {s}, 0, Cls::Logical, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expect("isdigit", cls('d'), {s}, 0, Cls::Logical, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expect("isspace", cls('s'), {s}, 0, Cls::Logical, {0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0});
    // The character-class tests take only char input, so the number 48 is rejected.
    expect("isdigit(48)", cls('d'), {dbl({48})}, ST_WRONG_ARG_TYPE);
    auto conv = [](int sel) {
        return [sel](EngineContext* e) { return core_case_convert(e, sel); };
    };
    // Only a-z change. Their neighbours '{' and '`', and the units 223 and 0x161, stay as they
    // are.
    expect("upper", conv('u'), {values(Cls::Char, {'a', 'z', '{', '`', 'A', 223, 0x161})}, 0,
           Cls::Char, {'A', 'Z', '{', '`', 'A', 223, 0x161});
    // Lower keeps the 7x1 shape and changes only A-Z, leaving '@', '[', 0xc0 and 0x141 alone.
    expect("lower", conv('l'), {values(Cls::Char, {'A', 'Z', '@', '[', 'a', 0xc0, 0x141}, {7, 1})},
           0, Cls::Char, {'a', 'z', '@', '[', 'a', 0xc0, 0x141}, {7, 1});
    expect("upper(97)", conv('u'), {dbl({97})}, ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// same and isequal.

namespace {

// Pushes a block of kind BLOCK_FUNCTION_REF filled with fixed bytes. isequal rejects such values,
// alone or inside a cell.
int push_function_ref(EngineContext* ctx) {
    uint8_t bytes[8] = {3, 0, 0, 0, 's', 'i', 'n', 0};
    void* p;
    if (int st = push_block(ctx, 8, BLOCK_FUNCTION_REF, &p)) return st;
    std::memcpy(p, bytes, 8);
    return 0;
}

// Three singles [1 2 3] with four bytes of junk in their padding.
int push_singles_with_junk(EngineContext* ctx) {
    if (int st = push_values(ctx, Cls::Single, {1, 2, 3})) return st;
    ArrayView v;
    array_view(ctx, 0, &v);
    uint32_t junk = 0xdeadbeef;
    // Bytes 12 to 15 follow the three 4-byte singles. The same test still expects equality, so
    // padding must not take part in the comparison.
    std::memcpy(v.data + 12, &junk, 4);
    return 0;
}

int push_empty_string(EngineContext* ctx) {
    // A string of length zero; isequal expects it to equal the 0x0 double [].
    return push_string(ctx, 0, nullptr);
}

// [1 2] whose descriptor carries a loop counter in flag bits 7-31.
int push_counted_row(EngineContext* ctx) {
    if (int st = push_values(ctx, Cls::Double, {1, 2})) return st;
    // Sets the value 5 in the flag bits from bit 7 up. Same must ignore these bits and still match
    // a plain [1 2].
    value_descriptor(ctx, 0)->flags |= 5u << 7;
    return 0;
}

} // namespace

TEST_F(CompareTest, SameComparesClassShapeAndBits) {
    struct Case {
        const char* what;
        Push a, b;
        bool same;
    };
    // Same compares class, shape and bits. NaN matches NaN, but 0 and -0 differ, as do 1 and
    // int8(1). Struct field order matters, and cells are compared element by element.
    const Case cases[] = {
        {"NaN, NaN", dbl({kNaN}), dbl({kNaN}), true},
        {"0, -0", dbl({0}), dbl({-0.0}), false},
        {"1, int8(1)", dbl({1}), values(Cls::Int8, {1}), false},
        {"'a', uint16(97)", text("a"), values(Cls::Uint16, {97}), false},
        {"[1 2], [1; 2]", dbl({1, 2}), dbl({1, 2}, {2, 1}), false},
        {"complex(1, 0), 1", cplx({1}, {0}), dbl({1}), false},
        {"odd strings", text("abc"), text("abc"), true},
        {"junk in padding", values(Cls::Single, {1, 2, 3}), push_singles_with_junk, true},
        {"loop counter", dbl({1, 2}), push_counted_row, true},
        {"struct fields in order", strct({{"a", real(1)}, {"b", real(2)}}),
         strct({{"a", real(1)}, {"b", real(2)}}), true},
        {"struct fields permuted", strct({{"a", real(1)}, {"b", real(2)}}),
         strct({{"b", real(2)}, {"a", real(1)}}), false},
        {"cells with padded strings", cell({text("x"), push_singles_with_junk}, {1, 2}),
         cell({text("x"), values(Cls::Single, {1, 2, 3})}, {1, 2}), true},
        {"cell shapes", cell({dbl({1}), dbl({2})}, {1, 2}), cell({dbl({1}), dbl({2})}, {2, 1}),
         false},
        {"null, null", push_null_value_of, push_null_value_of, true},
    };
    for (const Case& c : cases) {
        expect(c.what, [](EngineContext* e) { return core_same(e, 0); }, {c.a, c.b}, 0,
               Cls::Logical, {c.same ? 1.0L : 0.0L}, {1, 1});
        // Selector 1 gives the negation of selector 0 for every case, with no shape check.
        expect(c.what, [](EngineContext* e) { return core_same(e, 1); }, {c.a, c.b}, 0,
               Cls::Logical, {c.same ? 0.0L : 1.0L});
    }
}

TEST_F(CompareTest, IsequalComparesValues) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        int st;
        bool eq;
    };
    // Isequal compares values across classes, taking any number of arguments. 'a' equals 97, 0
    // equals -0, and NaN differs from NaN. Single 16777216 equals int64 16777217 because the int64
    // rounds to 16777216 as a single. Equal-width integers compare by bits, so uint8(255) differs
    // from int16(-1). Struct field order does not matter.
    const Case cases[] = {
        {"NaN, NaN", {dbl({kNaN}), dbl({kNaN})}, 0, false},
        {"1, true, 1.0", {dbl({1}), values(Cls::Logical, {1}), dbl({1})}, 0, true},
        {"one argument", {dbl({kNaN})}, 0, true},
        {"first pair differs", {dbl({1}), dbl({2}), dbl({2})}, 0, false},
        {"last pair differs", {dbl({2}), dbl({2}), dbl({3})}, 0, false},
        {"[1 2], [1; 2]", {dbl({1, 2}), dbl({1, 2}, {2, 1})}, 0, false},
        {"'a', 97", {text("a"), dbl({97})}, 0, true},
        {"0, -0", {dbl({0}), dbl({-0.0})}, 0, true},
        {"complex(1, 0), 1", {cplx({1}, {0}), dbl({1})}, 0, true},
        {"1+1i, 1", {cplx({1}, {1}), dbl({1})}, 0, false},
        {"single(0.1), 0.1", {values(Cls::Single, {0.1L}), dbl({0.1L})}, 0, false},
        {"single(3), int32(3)", {values(Cls::Single, {3}), values(Cls::Int32, {3})}, 0, true},
        {"int64 rounds to single as the conversion does",
         {values(Cls::Single, {16777216}), values(Cls::Int64, {16777217})},
         0,
         true},
        {"int8(-1), uint8(255): same width keeps the bits",
         {values(Cls::Int8, {-1}), values(Cls::Uint8, {255})},
         0,
         true},
        {"int8(-1), int16(-1)", {values(Cls::Int8, {-1}), values(Cls::Int16, {-1})}, 0, true},
        {"uint8(255), int16(-1)", {values(Cls::Uint8, {255}), values(Cls::Int16, {-1})}, 0, false},
        {"int64 beyond 2^53",
         {values(Cls::Int64, {9007199254740993.0L}), values(Cls::Int64, {9007199254740992.0L})},
         0,
         false},
        {"[], ''", {dbl({}, {0, 0}), push_empty_string}, 0, true},
        {"structs with permuted fields",
         {strct({{"a", real(1)}, {"b", real(2)}}), strct({{"b", real(2)}, {"a", real(1)}})},
         0,
         true},
        {"struct with a missing field",
         {strct({{"a", real(1)}, {"b", real(2)}}), strct({{"a", real(1)}, {"c", real(2)}})},
         0,
         false},
        {"struct with another value", {strct({{"a", real(1)}}), strct({{"a", real(2)}})}, 0, false},
        {"struct and number", {strct({{"a", real(1)}}), dbl({1})}, 0, false},
        {"equal struct arrays",
         {struct_row(
              {strct({{"a", real(1)}, {"b", real(2)}}), strct({{"a", real(3)}, {"b", real(4)}})}),
          struct_row(
              {strct({{"b", real(2)}, {"a", real(1)}}), strct({{"b", real(4)}, {"a", real(3)}})})},
         0,
         true},
        {"struct arrays differing in the second element",
         {struct_row({strct({{"a", real(1)}}), strct({{"a", real(3)}})}),
          struct_row({strct({{"a", real(1)}}), strct({{"a", real(4)}})})},
         0,
         false},
        {"struct arrays of other lengths",
         {struct_row({strct({{"a", real(1)}}), strct({{"a", real(3)}})}),
          struct_row({strct({{"a", real(1)}}), strct({{"a", real(3)}}), strct({{"a", real(5)}})})},
         0,
         false},
        {"cells",
         {cell({dbl({1}), text("x")}, {1, 2}), cell({values(Cls::Int8, {1}), text("x")}, {1, 2})},
         0,
         true},
        {"cells of other shapes",
         {cell({dbl({1}), dbl({2})}, {1, 2}), cell({dbl({1}), dbl({2})}, {2, 1})},
         0,
         false},
        {"nested",
         {list({cell({strct({{"a", real(1)}})}, {1, 1})}),
          list({cell({strct({{"a", real(1)}})}, {1, 1})})},
         0,
         true},
        {"list and cell", {list({dbl({1})}), cell({dbl({1})}, {1, 1})}, 0, false},
        {"lists of other lengths", {list({dbl({1})}), list({dbl({1}), dbl({2})})}, 0, false},
        {"function values", {push_function_ref, push_function_ref}, ST_WRONG_TYPE, false},
        {"in a cell too",
         {cell({push_function_ref}, {1, 1}), cell({push_function_ref}, {1, 1})},
         ST_WRONG_TYPE,
         false},
        {"object", {dbl({1}), push_object}, ST_WRONG_ARG_TYPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset(ctx);
        int32_t base = ctx->desc_top;
        // Pushes each argument directly, asserting success, so an argument that fails to build
        // stops the case.
        for (const Push& p : c.args)
            ASSERT_EQ(p(ctx), 0);
        StackImage before = stack_image(ctx);
        // The argument count is passed in, so one to three arguments are compared in a single
        // call. A lone argument is always equal.
        ASSERT_EQ(core_isequal(ctx, int(c.args.size())), c.st);
        if (c.st) {
            EXPECT_TRUE(stack_image(ctx) == before); // nothing converted in place
            continue;
        }
        // On success the arguments are replaced by a single logical 0 or 1.
        EXPECT_EQ(ctx->desc_top, base + 3);
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, Cls::Logical);
        EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{c.eq ? 1.0L : 0.0L}));
    }
}
