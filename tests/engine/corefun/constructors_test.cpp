// Sizes and array constructors: the size-argument table for every
// constructor, class options, the special constants' bit patterns, eps, the
// shape functions over every kind of value, join, complex and imag.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/corefun/constructors.h"
#include "engine/corefun/corefun.h"
#include "tests/engine/value_readers.h"

namespace {

using Values = std::vector<long double>;
using Dims = std::vector<int32_t>;

// An argument: a row of doubles, an int8 scalar, a text or a list.
struct Arg {
    // Selects the push_args branch; v holds a row's numbers, the int8 scalar in v[0], or a list's
    // numbers, and text is set only for Text.
    enum Kind { Row, Int8, Text, List } kind;
    std::vector<double> v;
    const char* text = nullptr;
};
Arg R(std::vector<double> v) {
    return {Arg::Row, std::move(v)};
}
// Only v[0] is used: push_args pushes it as a 1-by-1 int8.
Arg I8(double x) {
    return {Arg::Int8, {x}};
}
Arg T(const char* s) {
    return {Arg::Text, {}, s};
}
// A one-element number list {1}, for the cases where the tables expect a list argument to be
// refused.
const Arg kList = {Arg::List, {1}};

// Pushes the arguments left to right, so the last one ends on top, and stops at the first nonzero
// status and returns it; an empty vector pushes nothing and returns 0.
int push_args(EngineContext* ctx, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        int st = 0;
        switch (a.kind) {
        case Arg::Row:
            st = push_row(ctx, a.v);
            break;
        case Arg::Int8:
            st = push_values(ctx, Cls::Int8, {a.v[0]});
            break;
        case Arg::Text:
            st = push_text(ctx, a.text);
            break;
        case Arg::List:
            st = push_number_list(ctx, a.v);
            break;
        }
        if (st) return st;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The size-argument rule, for every constructor that follows it.

struct SizeCase {
    const char* name;
    std::vector<Arg> args;
    // What every constructor must return for these arguments; dims is compared only when status is
    // 0.
    int status;
    Dims dims;
};

// One scalar n gives n-by-n (2.7 gives 2-by-2) and a row gives its extents. Trailing 1s past the
// second are dropped, so (2, 3, 1) gives 2-by-3. Any zero, negative or NaN extent gives 0-by-0.
// 16384 alone, i.e. 16384 by 16384, is too large while 1-by-16384 is not. Seventeen extents, as
// arguments or in one row, are refused too.
const SizeCase kSizeCases[] = {
    {"()", {}, 0, {1, 1}},
    {"([])", {R({})}, 0, {1, 1}},
    {"(3)", {R({3})}, 0, {3, 3}},
    {"(2.7)", {R({2.7})}, 0, {2, 2}},
    {"(2, 3)", {R({2}), R({3})}, 0, {2, 3}},
    {"([2 3])", {R({2, 3})}, 0, {2, 3}},
    {"([2 3 4])", {R({2, 3, 4})}, 0, {2, 3, 4}},
    {"(2, 3, 1)", {R({2}), R({3}), R({1})}, 0, {2, 3}},
    {"(3, 0)", {R({3}), R({0})}, 0, {0, 0}},
    {"(0)", {R({0})}, 0, {0, 0}},
    {"(-1)", {R({-1})}, 0, {0, 0}},
    {"([2 0 4])", {R({2, 0, 4})}, 0, {0, 0}},
    {"([2 NaN])", {R({2, NAN})}, 0, {0, 0}},
    {"(16384)", {R({16384})}, ST_TOO_LARGE, {}},
    {"(1, 16384)", {R({1}), R({16384})}, 0, {1, 16384}},
    {"(65536, 65536)", {R({65536}), R({65536})}, ST_TOO_LARGE, {}},
    {"(1e10, 1)", {R({1e10}), R({1})}, ST_NON_INTEGER, {}},
    {"(2.5, 2)", {R({2.5}), R({2})}, ST_NON_INTEGER, {}},
    {"([2 3], 2)", {R({2, 3}), R({2})}, ST_NON_SCALAR, {}},
    {"(17 ones)", std::vector<Arg>(17, R({1})), ST_TOO_LARGE, {}},
    {"(ones(1,17))", {R(std::vector<double>(17, 1))}, ST_TOO_LARGE, {}},
    {"(int8(2))", {I8(2)}, ST_WRONG_ARG_TYPE, {}},
    {"(2, int8(2))", {R({2}), I8(2)}, ST_WRONG_ARG_TYPE, {}},
    {"({2})", {kList}, ST_WRONG_ARG_TYPE, {}},
};

// The order must match the names array in ctor_name, which is indexed by the enumerator's value.
enum class Ctor { Zeros, Ones, Eye, True, False, Cell };
const char* ctor_name(Ctor c) {
    const char* names[] = {"zeros", "ones", "eye", "true", "false", "cell"};
    return names[int(c)];
}

// zeros, ones and eye share core_filled_array and true/false share core_true_false, told apart by
// the last character; n is the number of arguments already on the stack.
int construct(EngineContext* ctx, Ctor c, int n) {
    switch (c) {
    case Ctor::Zeros:
        return core_filled_array(ctx, n, 'z');
    case Ctor::Ones:
        return core_filled_array(ctx, n, 'o');
    case Ctor::Eye:
        return core_filled_array(ctx, n, 'e');
    case Ctor::True:
        return core_true_false(ctx, n, 't');
    case Ctor::False:
        return core_true_false(ctx, n, 'f');
    default:
        return core_cell(ctx, n);
    }
}

TEST(Constructors, SizeArgumentTable) {
    for (Ctor c : {Ctor::Zeros, Ctor::Ones, Ctor::Eye, Ctor::True, Ctor::False, Ctor::Cell}) {
        for (const SizeCase& s : kSizeCases) {
            SCOPED_TRACE(std::string(ctor_name(c)) + s.name);
            // A fresh engine for each pair, so a refused call cannot leave arguments behind for
            // the next case.
            TestEngine eng(1 << 22);
            EngineContext* ctx = eng.ctx();
            const int32_t depth = ctx->desc_top;
            ASSERT_EQ(push_args(ctx, s.args), 0);
            int st = construct(ctx, c, int(s.args.size()));
            int want = s.status;
            if (c == Ctor::Eye && want == 0 && s.dims.size() > 2) want = ST_BAD_SIZE; // eye is 2-D
            ASSERT_EQ(st, want);
            if (st) continue;
            // Success consumes every argument and leaves one value of three descriptor words,
            // whatever the number of arguments.
            EXPECT_EQ(ctx->desc_top - depth, 3);
            // A cell is a container, so its extents come from container_dims rather than dims_of.
            Dims got = c == Ctor::Cell ? container_dims(ctx) : dims_of(ctx);
            EXPECT_EQ(got, s.dims);
        }
    }
}

TEST(Constructors, FilledValues) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_args(ctx, {R({2}), R({3})}), 0);
    ASSERT_EQ(core_filled_array(ctx, 2, 'e'), 0);
    // eye(2,3) read in column order: the ones sit at (1,1) and (2,2), i.e. positions 0 and 4 of
    // the six.
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 0, 0, 0, 1, 0}));
    ASSERT_EQ(push_args(ctx, {R({2}), R({2})}), 0);
    ASSERT_EQ(core_filled_array(ctx, 2, 'o'), 0);
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 1, 1, 1}));
    // zeros([2 1 2]) has 2*1*2 = 4 elements.
    ASSERT_EQ(push_args(ctx, {R({2, 1, 2})}), 0);
    ASSERT_EQ(core_filled_array(ctx, 1, 'z'), 0);
    EXPECT_EQ(read_values(ctx, 0), (Values{0, 0, 0, 0}));
    ASSERT_EQ(push_args(ctx, {R({2})}), 0);
    ASSERT_EQ(core_true_false(ctx, 1, 't'), 0);
    EXPECT_TRUE(value_is_logical(ctx, 0));
    EXPECT_EQ(read_values(ctx, 0), (Values{1, 1, 1, 1}));
    // With no arguments false gives a 1-by-1 false; only the new top is read, and the earlier true
    // stays below it.
    ASSERT_EQ(core_true_false(ctx, 0, 'f'), 0);
    EXPECT_EQ(read_values(ctx, 0), (Values{0}));
    ASSERT_EQ(push_args(ctx, {R({1}), R({2})}), 0);
    // cell(1, 2) has two elements.
    ASSERT_EQ(core_cell(ctx, 2), 0);
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{-1, -1})) << "elements are []";
}

TEST(Constructors, ClassOptions) {
    // kClassOptions ends at the record whose name is null.
    for (const ClassOptionRecord* c = kClassOptions; c->name; ++c) {
        SCOPED_TRACE(c->name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(push_args(ctx, {R({2}), R({3}), T(c->name)}), 0);
        // eye(2, 3, name) must give that class with the same 2-by-3 identity pattern.
        ASSERT_EQ(core_filled_array(ctx, 3, 'e'), 0);
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_STREQ(cls_name(got), c->name);
        EXPECT_EQ(dims_of(ctx), (Dims{2, 3}));
        EXPECT_EQ(read_values(ctx, 0), (Values{1, 0, 0, 0, 1, 0}));
    }
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_args(ctx, {R({2}), T("uint64")}), 0);
    ASSERT_EQ(core_filled_array(ctx, 2, 'o'), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx, 0, &v));
    // uint64 elements are 8 bytes apart; each one's bits must read back as the integer 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(int_elem_bits(v.data + 8 * i, v.code), 1u);
    // A class name alone gives a 1-by-1 value.
    ASSERT_EQ(push_args(ctx, {T("int8")}), 0);
    ASSERT_EQ(core_filled_array(ctx, 1, 'z'), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{1, 1}));
    // Names are matched exactly: a different case or a trailing space is refused, and so are int,
    // char and logical.
    for (const char* bad : {"char", "Int8", "int", "int8 ", "logical"}) {
        ASSERT_EQ(push_args(ctx, {R({2}), T(bad)}), 0);
        EXPECT_EQ(core_filled_array(ctx, 2, 'z'), ST_UNKNOWN_OPTION) << bad;
        // Drops the two arguments pushed for the refused call, so each bad name is tried on the
        // same stack.
        stack_drop_below(ctx, 0, 2);
    }
}

// ---------------------------------------------------------------------------
// inf, nan, realmin, realmax, flintmax.

struct ConstantCase {
    int selector;
    uint64_t double_bits;
    uint32_t single_bits;
};

// For each selector, the exact bits expected of the double result and of the single result.
const ConstantCase kConstants[] = {
    {'i', 0x7ff0000000000000ull, 0x7f800000u}, {'n', 0xfff8000000000000ull, 0xffc00000u},
    {'m', 0x0010000000000000ull, 0x00800000u}, {'M', 0x7fefffffffffffffull, 0x7f7fffffu},
    {'f', 0x4340000000000000ull, 0x4b800000u},
};

TEST(SpecialConstants, BitPatternsOfBothClasses) {
    for (const ConstantCase& c : kConstants) {
        SCOPED_TRACE(char(c.selector));
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        // With no arguments the constant is a double scalar.
        ASSERT_EQ(core_special_constant(ctx, 0, c.selector), 0);
        uint64_t d;
        // memcpy reads the payload's 8 bytes as an integer, so the bits can be compared exactly,
        // NaN included.
        std::memcpy(&d, value_payload(ctx, 0), 8);
        EXPECT_EQ(d, c.double_bits);
        EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 1, 1}));
        // The earlier double stays below; with a count of 1 the call takes only the class name on
        // top.
        ASSERT_EQ(push_text(ctx, "single"), 0);
        ASSERT_EQ(core_special_constant(ctx, 1, c.selector), 0);
        ArrayView v;
        ASSERT_TRUE(array_view(ctx, 0, &v));
        ASSERT_EQ(v.code, uint32_t(ELEM_SINGLE));
        uint32_t s;
        std::memcpy(&s, v.data, 4);
        EXPECT_EQ(s, c.single_bits);
        ASSERT_EQ(push_text(ctx, "double"), 0);
        // 'double' must give the same descriptor as no class name.
        ASSERT_EQ(core_special_constant(ctx, 1, c.selector), 0);
        EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 1, 1}));
    }
}

TEST(SpecialConstants, SizesAndErrors) {
    // The table differs from kSizeCases in these places. A fractional 2.5 is accepted. An int8 is
    // accepted only in inf(int8(2), 0). Other int8 sizes give ST_WRONG_TYPE rather than
    // ST_WRONG_ARG_TYPE. flintmax takes a class name but no sizes. Any selector outside the five
    // gives ST_ILLEGAL.
    struct Case {
        const char* name;
        int selector;
        std::vector<Arg> args;
        int status;
        Dims dims;
    } cases[] = {
        {"inf(2)", 'i', {R({2})}, 0, {2, 2}},
        {"inf(2, 'single')", 'i', {R({2}), T("single")}, 0, {2, 2}},
        {"nan(2, 3)", 'n', {R({2}), R({3})}, 0, {2, 3}},
        {"nan([2 3 2])", 'n', {R({2, 3, 2})}, 0, {2, 3, 2}},
        {"inf(2.5, 2)", 'i', {R({2.5}), R({2})}, 0, {2, 2}},
        {"inf(-1, 2)", 'i', {R({-1}), R({2})}, 0, {0, 0}},
        {"inf(int8(2), 0)", 'i', {I8(2), R({0})}, 0, {0, 0}},
        {"inf(2, [1 2])", 'i', {R({2}), R({1, 2})}, ST_NON_SCALAR, {}},
        {"inf(2, int8(2))", 'i', {R({2}), I8(2)}, ST_WRONG_TYPE, {}},
        {"inf(int8(2))", 'i', {I8(2)}, ST_WRONG_TYPE, {}},
        {"inf(16384)", 'i', {R({16384})}, ST_TOO_LARGE, {}},
        {"inf(65536, 65536)", 'i', {R({65536}), R({65536})}, ST_TOO_LARGE, {}},
        {"realmax('int8')", 'M', {T("int8")}, ST_UNKNOWN_OPTION, {}},
        {"flintmax('single')", 'f', {T("single")}, 0, {1, 1}},
        {"flintmax(2)", 'f', {R({2})}, ST_WRONG_ARG_TYPE, {}},
        {"flintmax(2, 'single')", 'f', {R({2}), T("single")}, ST_WRONG_ARG_TYPE, {}},
        {"selector x", 'x', {}, ST_ILLEGAL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine eng(1 << 20);
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        ASSERT_EQ(push_args(ctx, c.args), 0);
        // The argument count is the number of pushed arguments, so a case with no arguments passes
        // 0.
        int st = core_special_constant(ctx, int(c.args.size()), c.selector);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        EXPECT_EQ(ctx->desc_top - depth, 3);
        EXPECT_EQ(dims_of(ctx), c.dims);
    }
}

// ---------------------------------------------------------------------------
// eps.

TEST(Eps, DistanceToTheNextNumberAwayFromZero) {
    // eps(x) is the gap from |x| to the next larger magnitude, with the sign of x. Since 8 is 2^3,
    // its gap is 2^(3-52) = 2^-49. DBL_MAX has exponent 1023, so 2^971. Both 0 and the subnormal
    // 2^-1030 get the smallest subnormal, 2^-1074. Infinity and NaN give NaN.
    struct Case {
        double x, want;
    } cases[] = {
        {1, 0x1p-52},       {-1, -0x1p-52},         {0, 0x1p-1074},  {1.5, 0x1p-52}, {8, 0x1p-49},
        {DBL_MAX, 0x1p971}, {0x1p-1030, 0x1p-1074}, {INFINITY, NAN}, {NAN, NAN},
    };
    for (const Case& c : cases) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(push_real(ctx, c.x), 0);
        ASSERT_EQ(core_eps(ctx, 1), 0);
        // same_number must count NaN equal to NaN for the last two cases to pass.
        EXPECT_TRUE(same_number(top_real(ctx), c.want)) << c.x << " gives " << top_real(ctx);
    }
}

TEST(Eps, ClassesShapesAndTexts) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // With no arguments eps is the double gap at 1.
    ASSERT_EQ(core_eps(ctx, 0), 0);
    EXPECT_EQ(top_real(ctx), 0x1p-52);
    ASSERT_EQ(push_values(ctx, Cls::Single, {1, -2, 0, 8}, {2, 1, 2}), 0);
    ASSERT_EQ(core_eps(ctx, 1), 0);
    Cls got;
    ASSERT_TRUE(class_of(ctx, 0, &got));
    EXPECT_EQ(got, Cls::Single);
    EXPECT_EQ(dims_of(ctx), (Dims{2, 1, 2}));
    // Single precision has 23 fraction bits. So 1 gives 2^-23, -2 gives -2^-22, 0 gives the
    // smallest single subnormal 2^-149, and 8 gives 2^(3-23) = 2^-20.
    EXPECT_EQ(read_values(ctx, 0), (Values{0x1p-23, -0x1p-22, 0x1p-149, 0x1p-20}));
    ASSERT_EQ(push_complex(ctx, 1, 2), 0);
    ASSERT_EQ(core_eps(ctx, 1), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 1, 1})) << "the imaginary part goes";
    EXPECT_EQ(top_real(ctx), 0x1p-52);
    // A class name alone gives the gap at 1 in that class.
    ASSERT_EQ(push_text(ctx, "single"), 0);
    ASSERT_EQ(core_eps(ctx, 1), 0);
    EXPECT_EQ(read_values(ctx, 0), (Values{0x1p-23}));
    ASSERT_TRUE(class_of(ctx, 0, &got));
    EXPECT_EQ(got, Cls::Single);
    ASSERT_EQ(push_text(ctx, "double"), 0);
    ASSERT_EQ(core_eps(ctx, 1), 0);
    EXPECT_EQ(top_real(ctx), 0x1p-52);
    ASSERT_EQ(push_text(ctx, "x"), 0);
    EXPECT_EQ(core_eps(ctx, 1), ST_UNKNOWN_OPTION);
    // An integer argument is refused with ST_WRONG_TYPE.
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    EXPECT_EQ(core_eps(ctx, 1), ST_WRONG_TYPE);
}

// ---------------------------------------------------------------------------
// ndims, size, length, numel over every kind of value.

struct ShapeValue {
    const char* name;
    // Pushes one fresh copy of the value; the test calls it once for each function it checks.
    int (*push)(EngineContext*);
    double ndims;
    std::vector<double> size;
    double length, numel;
};

// A 2-by-3-by-4 int8 array of 24 ones.
int push_cube(EngineContext* ctx) {
    return push_values(ctx, Cls::Int8, Values(24, 1), {2, 3, 4});
}
// Three one-field structs, concatenated horizontally into a 1-by-3 struct array.
int push_struct_row3(EngineContext* ctx) {
    for (int i = 0; i < 3; ++i)
        if (int st = push_struct(ctx, {{"a", double(i)}})) return st;
    return core_horzcat(ctx, 3);
}

// Expected ndims, size, length and numel for each kind of value. Length is the largest extent,
// e.g. 4 for the cube, and 0 when the value is empty. A list or a single struct reports one
// dimension although size still gives two extents.
const ShapeValue kShapeValues[] = {
    {"2x3",
     [](EngineContext* c) {
         return push_values(c, Cls::Double, Values(6, 1), {2, 3});
     },
     2,
     {2, 3},
     3,
     6},
    {"int8 2x3x4", push_cube, 3, {2, 3, 4}, 4, 24},
    {"[]", push_empty, 2, {0, 0}, 0, 0},
    {"'abc'", [](EngineContext* c) { return push_text(c, "abc"); }, 2, {1, 3}, 3, 3},
    {"list of 3",
     [](EngineContext* c) {
         return push_number_list(c, {1, 2, 3});
     },
     1,
     {1, 3},
     3,
     3},
    {"empty list", [](EngineContext* c) { return push_number_list(c, {}); }, 1, {0, 0}, 0, 0},
    {"struct",
     [](EngineContext* c) {
         return push_struct(c, {{"a", 1}, {"b", 2}});
     },
     1,
     {1, 1},
     1,
     1},
    // The struct without fields is the empty struct, as isempty says.
    {"struct without fields", push_empty_struct, 1, {0, 0}, 0, 0},
    {"cell 3x1",
     [](EngineContext* c) {
         return push_number_cell(c, {1, 2, 3}, {3, 1});
     },
     2,
     {3, 1},
     3,
     3},
    {"struct array 1x3", push_struct_row3, 2, {1, 3}, 3, 3},
};

TEST(Sizes, NdimsSizeLengthNumelOfEveryKind) {
    for (const ShapeValue& s : kShapeValues) {
        SCOPED_TRACE(s.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        // Five copies, one for each call below; every call consumes the copy on top, and each
        // result is popped before the next call.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(s.push(ctx), 0);
        ASSERT_EQ(core_ndims(ctx), 0);
        EXPECT_EQ(top_real(ctx), s.ndims);
        pop_top(ctx);
        // One argument and one output gives the row of all extents.
        ASSERT_EQ(core_size(ctx, 1, 1), 0);
        EXPECT_EQ(plain_values(ctx), s.size);
        pop_top(ctx);
        // The last argument selects the function: 0 asks for length and 1 for numel.
        ASSERT_EQ(core_length_numel(ctx, 0), 0);
        EXPECT_EQ(top_real(ctx), s.length);
        pop_top(ctx);
        ASSERT_EQ(core_length_numel(ctx, 1), 0);
        EXPECT_EQ(top_real(ctx), s.numel);
        pop_top(ctx);
        // Three outputs: the extents, then 1 (0 for an empty value).
        ASSERT_EQ(core_size(ctx, 1, 3), 0);
        // For example, 'abc' with three outputs gives 1, 3 and then 1; [] gives 0, 0 and then 0.
        double rest = s.numel > 0 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(top_real(ctx, i), i < int(s.size.size()) ? s.size[i] : rest) << i;
    }
}

TEST(Sizes, ValuesWithoutAShape) {
    // The unary + turns each captureless lambda into a plain function pointer, so the braced list
    // has one element type.
    for (auto push :
         {+[](EngineContext* c) { return push_null_value(c); },
          +[](EngineContext* c) { return push_raw(c, VALUE_TYPED, BLOCK_FUNCTION_REF, {1}); },
          +[](EngineContext* c) { return push_raw(c, VALUE_CONTAINER, CONTAINER_FREE_LIST); }}) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(push(ctx), 0);
        EXPECT_EQ(core_ndims(ctx), ST_WRONG_ARG_TYPE);
        EXPECT_EQ(core_size(ctx, 1, 1), ST_WRONG_ARG_TYPE);
        EXPECT_EQ(core_length_numel(ctx, 0), ST_WRONG_ARG_TYPE);
        EXPECT_EQ(core_length_numel(ctx, 1), ST_WRONG_ARG_TYPE);
    }
}

TEST(Sizes, SizeAlongADimension) {
    // Each case pushes the value and then one dimension argument, and calls core_size with two
    // arguments; want is the single extent expected. A dimension past the value's own gives 1, as
    // in size(5, 3); an int8 or a text dimension is accepted; 0 and 1.5 are refused, and so are
    // two outputs together with a dimension.
    struct Case {
        const char* name;
        int (*push)(EngineContext*);
        std::vector<Arg> dim;
        int nargout;
        int status;
        double want;
    } cases[] = {
        {"size([], 3)", push_empty, {R({3})}, 1, 0, 0},
        {"size(5, 3)", [](EngineContext* c) { return push_real(c, 5); }, {R({3})}, 1, 0, 1},
        {"size(cube, 3)", push_cube, {R({3})}, 1, 0, 4},
        {"size(cube, int8(2))", push_cube, {I8(2)}, 1, 0, 3},
        {"size(list, 2)",
         [](EngineContext* c) {
             return push_number_list(c, {1, 2});
         },
         {R({2})},
         1,
         0,
         2},
        {"size(list, 1)",
         [](EngineContext* c) {
             return push_number_list(c, {1, 2});
         },
         {R({1})},
         1,
         0,
         1},
        {"size(cube, 0)", push_cube, {R({0})}, 1, ST_BAD_DIMENSION, 0},
        {"size(cube, 1.5)", push_cube, {R({1.5})}, 1, ST_NON_INTEGER, 0},
        {"size(cube, 'a')", push_cube, {T("a")}, 1, 0, 1},
        {"size(cube, {1})", push_cube, {kList}, 1, ST_WRONG_ARG_TYPE, 0},
        {"[a, b] = size(cube, 1)", push_cube, {R({1})}, 2, ST_TOO_MANY_OUTPUTS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        ASSERT_EQ(c.push(ctx), 0);
        ASSERT_EQ(push_args(ctx, c.dim), 0);
        int st = core_size(ctx, 2, c.nargout);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        // The value and the dimension are both consumed; one three-word result remains.
        EXPECT_EQ(ctx->desc_top - depth, 3);
        EXPECT_EQ(top_real(ctx), c.want);
    }
}

// ---------------------------------------------------------------------------
// join and instruction 73.

TEST(Join, ListsAndCellsInOrder_ValuesBelowUntouched) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 99), 0);
    // A snapshot of the stack holding only 99, compared again once the join result is popped.
    StackImage below = stack_image(ctx);
    ASSERT_EQ(push_number_list(ctx, {1, 2}), 0);
    ASSERT_EQ(push_number_cell(ctx, {3, 4}, {2, 1}), 0);
    ASSERT_EQ(push_number_list(ctx, {}), 0);
    ASSERT_EQ(push_number_list(ctx, {5}), 0);
    // Lists and cells are joined in stack order, and the empty list adds nothing: 1 2, then 3 4,
    // then 5.
    ASSERT_EQ(core_join(ctx, 4), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_LIST);
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2, 3, 4, 5}));
    pop_top(ctx);
    // The join must consume exactly its four arguments and leave the value below unchanged.
    EXPECT_TRUE(stack_image(ctx) == below);

    // Joining nothing gives an empty list.
    ASSERT_EQ(core_join(ctx, 0), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_LIST}));
    ASSERT_EQ(push_real(ctx, 1), 0);
    // The top two are now the empty list and the number 1; a plain number is refused.
    EXPECT_EQ(core_join(ctx, 2), ST_WRONG_ARG_TYPE);
}

TEST(Join, PrependPair_ValuesBeforeTheList) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 99), 0);
    StackImage below = stack_image(ctx);
    ASSERT_EQ(push_real(ctx, 7), 0);
    ASSERT_EQ(push_text(ctx, "x"), 0);
    ASSERT_EQ(push_number_cell(ctx, {8, 9}, {1, 2}), 0);
    // Every argument but the last becomes one element, and the last argument's elements follow.
    ASSERT_EQ(core_join_pair(ctx, 3), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_LIST);
    // 7 and the text come first, then the cell's 8 and 9; element_numbers gives -1 for the text.
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{7, -1, 8, 9}));
    pop_top(ctx);
    EXPECT_TRUE(stack_image(ctx) == below);

    ASSERT_EQ(push_number_cell(ctx, {1}, {1, 1}), 0);
    // With one argument, a lone cell becomes a list of its elements.
    ASSERT_EQ(core_join_pair(ctx, 1), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_LIST);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // The last argument must be a cell or a list; the number 1 on top is refused.
    EXPECT_EQ(core_join_pair(ctx, 2), ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// complex and imag.

TEST(Complex, PartsAndSizes) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_real(ctx, 0), 0);
    ASSERT_EQ(core_complex(ctx), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_COMPLEX, 2, 1}))
        << "stays complex with a zero imaginary part";
    pop_top(ctx);
    ASSERT_EQ(push_row(ctx, {1, 2}), 0);
    ASSERT_EQ(push_real(ctx, 3), 0);
    ASSERT_EQ(core_complex(ctx), 0);
    // complex([1 2], 3): the scalar imaginary part is repeated, giving the real parts 1 2 and then
    // the imaginary parts 3 3.
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 2, 3, 3}));
    pop_top(ctx);
    ASSERT_EQ(push_real(ctx, 3), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2}, {2, 1}), 0);
    ASSERT_EQ(core_complex(ctx), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{2, 1}));
    // complex(3, [1; 2]): the scalar real part takes the column's 2-by-1 shape.
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{3, 3, 1, 2}));
    pop_top(ctx);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), 0);
    ASSERT_EQ(push_real(ctx, -1), 0);
    // A scalar imaginary part also pairs with a 2-by-2-by-2 real array.
    ASSERT_EQ(core_complex(ctx), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx, 0, &v));
    EXPECT_EQ(v.code, uint32_t(ELEM_DOUBLE_COMPLEX));
    EXPECT_EQ(dims_of(ctx), (Dims{2, 2, 2}));
    pop_top(ctx);
    ASSERT_EQ(push_row(ctx, {1, 2}), 0);
    ASSERT_EQ(push_row(ctx, {1, 2, 3}), 0);
    // A 1-by-2 and a 1-by-3 cannot be paired; neither is a scalar.
    EXPECT_EQ(core_complex(ctx), ST_INCOMPATIBLE_SIZE);
    // Drops the two refused arguments before the int8 case.
    stack_drop_below(ctx, 0, 2);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // An int8 real part is refused.
    EXPECT_EQ(core_complex(ctx), ST_WRONG_ARG_TYPE);
}

TEST(Imag, ImaginaryPartsOrZeros) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 5), 0);
    // A real value's imaginary parts are zeros of its shape.
    ASSERT_EQ(core_imag(ctx), 0);
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{0}));
    pop_top(ctx);
    double *re, *im;
    // push_matrix hands back writable pointers to the real and imaginary parts, filled in the next
    // line.
    ASSERT_EQ(push_matrix(ctx, 1, 2, &re, &im), 0);
    re[0] = 1, re[1] = 3, im[0] = 2, im[1] = 0;
    ASSERT_EQ(core_imag(ctx), 0);
    // The result is real: the first descriptor word is 0 here, not VALUE_COMPLEX.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 2, 2}));
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{2, 0}));
    pop_top(ctx);
    const int32_t cube[3] = {1, 2, 2};
    // A 1-by-2-by-2 complex array; its imaginary parts are set to 10 through 13 below.
    ASSERT_EQ(push_ndarray(ctx, 3, cube, &re, &im), 0);
    for (int i = 0; i < 4; ++i)
        re[i] = i, im[i] = 10 + i;
    ASSERT_EQ(core_imag(ctx), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{1, 2, 2}));
    EXPECT_EQ(read_values(ctx, 0), (Values{10, 11, 12, 13}));
    // Pushed on top of the previous result without popping; core_imag takes only the top value.
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    EXPECT_EQ(core_imag(ctx), ST_WRONG_ARG_TYPE);
}

} // namespace
