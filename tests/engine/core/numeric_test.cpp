// Numeric arrays: pushes and their dimension rules, the getters' status
// codes for every class, size arguments, the common class and the operands
// of element-wise operations, and the in-place changes of the top value.
#include <cmath>
#include <functional>

#include "tests/engine/value_readers.h"

namespace {

// The getter table uses it to tell 2+0i, stored complex, from a real 2.
Push complex_scalar(double re, double im) {
    // Pushed as a complex plain value even when im is 0.
    return [=](EngineContext* c) {
        double *r, *i;
        if (int st = push_matrix(c, 1, 1, &r, &i)) return st;
        *r = re, *i = im;
        return 0;
    };
}
// A 1-by-1 single with an imaginary part, pushed as a two-dimensional single array.
Push complex_single(float re, float im) {
    return [=](EngineContext* c) {
        int32_t dims[2] = {1, 1};
        float *r, *i;
        if (int st = push_single_ndarray(c, 2, dims, &r, &i)) return st;
        *r = re, *i = im;
        return 0;
    };
}
// A one-field struct, the non-numeric value the tables use.
Push a_struct() {
    return [](EngineContext* c) { return push_struct(c, {{"a", 1}}); };
}

// ---------------------------------------------------------------------------
// Pushes.

struct DimCase {
    const char* name;
    Cls cls;
    std::vector<int32_t> dims;
    std::vector<int32_t> stored; // the dimensions read back
    bool plain;                  // a plain matrix
};

// Trailing 1s beyond the second dimension are dropped (2x3x1x1 reads 2x3, 1x1x3x1 reads 1x1x3),
// any zero or negative extent makes 0x0, one extent n reads n x 1 and none reads 1x1; only doubles
// left with two dimensions are plain.
const DimCase kDimCases[] = {
    {"double 2x3x1x1", Cls::Double, {2, 3, 1, 1}, {2, 3}, true},
    {"double 2x0x4", Cls::Double, {2, 0, 4}, {0, 0}, true},
    {"double 2x-1x4", Cls::Double, {2, -1, 4}, {0, 0}, true},
    {"double 2x2x2", Cls::Double, {2, 2, 2}, {2, 2, 2}, false},
    {"double 5", Cls::Double, {5}, {5, 1}, true},
    {"double none", Cls::Double, {}, {1, 1}, true},
    {"double 1x1x3x1", Cls::Double, {1, 1, 3, 1}, {1, 1, 3}, false},
    {"single 0x3x2", Cls::Single, {0, 3, 2}, {0, 0}, false},
    {"single 2x3", Cls::Single, {2, 3}, {2, 3}, false},
    {"int16 5", Cls::Int16, {5}, {5, 1}, false},
    {"int8 3x0", Cls::Int8, {3, 0}, {0, 0}, false},
    {"uint32 2x2x2x1", Cls::Uint32, {2, 2, 2, 1}, {2, 2, 2}, false},
    {"char 1x4", Cls::Char, {1, 4}, {1, 4}, false},
    {"logical 3x-2x2", Cls::Logical, {3, -2, 2}, {0, 0}, false},
};

TEST(NumericPush, DimensionsAreNormalised) {
    for (const DimCase& c : kDimCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // The element count comes from the normalised dimensions, e.g. 2x3 gives 6.
        int64_t count = dims_count(c.stored);
        // The dims pointer may be empty; use a placeholder for "none".
        int32_t none = 0;
        const int32_t* dims = c.dims.empty() ? &none : c.dims.data();
        int nd = int(c.dims.size());
        int st;
        // Each class has its own push; the integer classes share push_int_array, told the element
        // size and signedness.
        switch (c.cls) {
        case Cls::Double:
            st = push_ndarray(ctx, nd, dims, nullptr, nullptr);
            break;
        case Cls::Single:
            st = push_single_ndarray(ctx, nd, dims, nullptr, nullptr);
            break;
        case Cls::Char:
            st = push_char_array(ctx, nd, dims, nullptr);
            break;
        case Cls::Logical:
            st = push_logical_array(ctx, nd, dims, nullptr);
            break;
        default:
            st = push_int_array(ctx, nd, dims, cls_size(c.cls), cls_unsigned(c.cls), nullptr);
        }
        ASSERT_EQ(st, 0);
        int got_nd;
        int32_t got[kMaxDims];
        int64_t got_count;
        ASSERT_EQ(arg_get_dims(ctx, 0, &got_nd, got, &got_count), 0);
        EXPECT_EQ(std::vector<int32_t>(got, got + got_nd), c.stored);
        EXPECT_EQ(got_count, count);
        EXPECT_EQ(desc_is_plain(value_descriptor(ctx, 0)), c.plain);
        // A plain empty array has all three descriptor words zero.
        if (c.plain && count == 0) {
            EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 0, 0}));
        }
        Cls cls;
        // The class survives normalisation, even when the array ends up 0x0.
        ASSERT_TRUE(class_of(ctx, 0, &cls));
        EXPECT_EQ(cls, c.cls);
    }
}

TEST(NumericPush, PayloadSizesAndLimits) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t d3[3] = {2, 2, 2};
    double *re, *im;
    ASSERT_EQ(push_ndarray(ctx, 3, d3, &re, &im), 0);
    // Header {0x41, 3, 2, 2, 2, pad} is 3 units, then 8 + 8 doubles.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_TYPED, 3 + 16, 5}));
    // The imaginary part starts right after the 8 real doubles.
    EXPECT_EQ(im - re, 8);
    // The real part begins after the 3 header units, counted in 8-byte payload units.
    EXPECT_EQ(reinterpret_cast<uint64_t*>(re), value_payload(ctx, 0) + 3);

    int32_t odd[2] = {1, 3};
    float *sre, *sim;
    ASSERT_EQ(push_single_ndarray(ctx, 2, odd, &sre, &sim), 0);
    // A single 1-by-3 takes 2 header units plus 3 units of two floats each.
    EXPECT_EQ(value_descriptor(ctx, 0)->size, 2 + 3); // 6 floats
    // Single imaginary parts follow the 3 real floats.
    EXPECT_EQ(sim - sre, 3);

    void* p;
    // 3 is no element size an integer array can have.
    EXPECT_EQ(push_int_array(ctx, 2, odd, 3, false, &p), ST_WRONG_TYPE);
    int32_t huge[3] = {65536, 65536, 2};
    // 65536 * 65536 * 2 = 2^33 elements are refused, whatever the element size.
    EXPECT_EQ(push_ndarray(ctx, 3, huge, nullptr, nullptr), ST_TOO_LARGE);
    EXPECT_EQ(push_int_array(ctx, 3, huge, 1, false, nullptr), ST_TOO_LARGE);
    int32_t many[17] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // 17 dimensions are refused.
    EXPECT_EQ(push_ndarray(ctx, 17, many, nullptr, nullptr), ST_TOO_LARGE);
    uint16_t* s;
    // A string of length 0 pushes an empty value.
    ASSERT_EQ(push_string(ctx, 0, &s), 0);
    EXPECT_EQ(read_values(ctx, 0).size(), 0u);
}

TEST(NumericPush, FailedPushChangesNothing) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ctx->data_top = ctx->data_cap - 5; // room for 4 units and the spare
    // 8 elements of 2 bytes need 2 units and of 1 byte 1 unit, each after a 3-unit header.
    int32_t dims[3] = {2, 2, 2};
    // The image taken before lets the test prove the failing push left no trace.
    StackImage before = stack_image(ctx);
    EXPECT_EQ(push_int_array(ctx, 3, dims, 2, false, nullptr), ST_DATA_OVERFLOW); // 3 + 2 units
    EXPECT_EQ(stack_image(ctx), before);
    EXPECT_EQ(push_int_array(ctx, 3, dims, 1, false, nullptr), 0); // 3 + 1 units
}

// ---------------------------------------------------------------------------
// Getter result codes for every class.

struct GetterCase {
    const char* name;
    Push make;
    int real;          // arg_get_real_scalar
    int isigned;       // arg_get_int_scalar without the unsigned flag
    int iuns;          // with it
    int boolean;       // arg_get_bool
    int truth;         // arg_get_truth
    double value;      // the scalar read where the getters succeed
    int32_t int_value; // the integer read where they succeed
    bool truth_value;
};

// 2^31 and 2^32, the edges of int32 and uint32.
const double kTwo31 = 2147483648.0;
const double kTwo32 = 4294967296.0;

// arg_get_real_scalar accepts only doubles, complex only with a zero imaginary part; the int
// getter refuses fractions, NaN and values beyond 32 bits; without the unsigned flag 2^31 is
// refused but -2^31 read, with it 2^31 reads as the bit pattern INT32_MIN and negatives are
// refused, so uint64 2^32 - 1 reads as -1; arg_get_truth is true for [1 NaN], false for [1 0], []
// and a null value.
const GetterCase kGetterCases[] = {
    // name                 make                     real  int   uint  bool  truth  value  int truth
    {"2", dbl({2}), 0, 0, 0, 0, 0, 2, 2, true},
    {"2.5", dbl({2.5}), 0, 102, 103, 0, 0, 2.5, 0, true},
    {"-1", dbl({-1}), 0, 0, 103, 0, 0, -1, -1, true},
    {"NaN", dbl({NAN}), 0, 102, 103, 0, 0, NAN, 0, true},
    {"2^31", dbl({kTwo31}), 0, 102, 0, 0, 0, kTwo31, INT32_MIN, true},
    {"2^32", dbl({kTwo32}), 0, 102, 103, 0, 0, kTwo32, 0, true},
    {"-2^31", dbl({-kTwo31}), 0, 0, 103, 0, 0, -kTwo31, INT32_MIN, true},
    {"0", dbl({0}), 0, 0, 0, 0, 0, 0, 0, false},
    {"2+0i", complex_scalar(2, 0), 0, 0, 0, 46, 0, 2, 2, true},
    {"2+1i", complex_scalar(2, 1), 46, 46, 46, 46, 0, 0, 0, true},
    {"0+0i", complex_scalar(0, 0), 0, 0, 0, 46, 0, 0, 0, false},
    {"[1 2]", dbl({1, 2}), 105, 105, 105, 46, 0, 0, 0, true},
    {"[1 0]", dbl({1, 0}), 105, 105, 105, 46, 0, 0, 0, false},
    {"[1 NaN]", dbl({1, NAN}), 105, 105, 105, 46, 0, 0, 0, true},
    {"[]", dbl({}, {0, 0}), 105, 105, 105, 46, 0, 0, 0, false},
    {"2x2x2 ones", dbl({1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2}), 46, 105, 105, 46, 0, 0, 0, true},
    {"single 2", values(Cls::Single, {2}), 46, 0, 0, 0, 0, 0, 2, true},
    {"single 2.5", values(Cls::Single, {2.5}), 46, 102, 103, 0, 0, 0, 0, true},
    {"single -3", values(Cls::Single, {-3}), 46, 0, 103, 0, 0, 0, -3, true},
    {"single 0+1i", complex_single(0, 1), 46, 46, 46, 0, 0, 0, 0, true},
    {"single [1 2]", values(Cls::Single, {1, 2}), 46, 105, 105, 46, 0, 0, 0, true},
    {"int8 2", values(Cls::Int8, {2}), 46, 0, 0, 0, 0, 0, 2, true},
    {"int8 -1", values(Cls::Int8, {-1}), 46, 0, 103, 0, 0, 0, -1, true},
    {"uint8 200", values(Cls::Uint8, {200}), 46, 0, 0, 0, 0, 0, 200, true},
    {"int16 [1 2]", values(Cls::Int16, {1, 2}), 46, 105, 105, 46, 0, 0, 0, true},
    {"int32 -1", values(Cls::Int32, {-1}), 46, 0, 103, 0, 0, 0, -1, true},
    {"uint32 2^31", values(Cls::Uint32, {kTwo31}), 46, 102, 0, 0, 0, 0, INT32_MIN, true},
    {"uint32 5", values(Cls::Uint32, {5}), 46, 0, 0, 0, 0, 0, 5, true},
    {"int64 2^32+5", values(Cls::Int64, {kTwo32 + 5}), 46, 102, 103, 0, 0, 0, 0, true},
    {"int64 -1", values(Cls::Int64, {-1}), 46, 0, 103, 0, 0, 0, -1, true},
    {"int64 -2^31", values(Cls::Int64, {-kTwo31}), 46, 0, 103, 0, 0, 0, INT32_MIN, true},
    {"int64 2^32", values(Cls::Int64, {kTwo32}), 46, 102, 103, 0, 0, 0, 0, true},
    {"uint64 2^32-1", values(Cls::Uint64, {kTwo32 - 1}), 46, 102, 0, 0, 0, 0, -1, true},
    {"uint64 2^64-1", values(Cls::Uint64, {18446744073709551615.0L}), 46, 102, 103, 0, 0, 0, 0,
     true},
    {"int64 2^32 (low half 0)", values(Cls::Int64, {kTwo32}), 46, 102, 103, 0, 0, 0, 0, true},
    {"char 'A'", values(Cls::Char, {65}), 46, 0, 0, 0, 0, 0, 65, true},
    {"char empty", values(Cls::Char, {}, {0, 0}), 46, 105, 105, 46, 0, 0, 0, false},
    {"logical true", values(Cls::Logical, {1}), 46, 0, 0, 0, 0, 0, 1, true},
    {"logical [1 0]", values(Cls::Logical, {1, 0}), 46, 105, 105, 46, 0, 0, 0, false},
    {"struct", a_struct(), 46, 46, 46, 46, 45, 0, 0, false},
    {"empty list", push_empty_list, 46, 46, 46, 46, 45, 0, 0, false},
    {"null value", push_null_value, 46, 46, 46, 46, 0, 0, 0, false},
};

TEST(NumericGetters, ResultCodesPerClass) {
    for (const GetterCase& c : kGetterCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(c.make(ctx), 0);
        ASSERT_EQ(push_real(ctx, 99), 0); // the value under test is at position 1
        // The image lets the test check that no getter changes the stack.
        StackImage before = stack_image(ctx);

        // Outputs start from -7 and are checked only where the getter succeeds.
        double x = -7;
        EXPECT_EQ(arg_get_real_scalar(ctx, 1, &x), c.real);
        if (c.real == 0) {
            EXPECT_TRUE(same_number(x, c.value));
        }
        int32_t n = -7;
        EXPECT_EQ(arg_get_int_scalar(ctx, 1, false, &n), c.isigned);
        if (c.isigned == 0) {
            EXPECT_EQ(n, c.int_value);
        }
        n = -7;
        EXPECT_EQ(arg_get_int_scalar(ctx, 1, true, &n), c.iuns);
        if (c.iuns == 0) {
            EXPECT_EQ(n, c.int_value);
        }
        bool b = false;
        EXPECT_EQ(arg_get_bool(ctx, 1, &b), c.boolean);
        if (c.boolean == 0) {
            EXPECT_EQ(b, c.truth_value);
        }
        // b starts opposite to the expected truth, so a getter that skips the write fails.
        b = !c.truth_value;
        EXPECT_EQ(arg_get_truth(ctx, 1, &b), c.truth);
        if (c.truth == 0) {
            EXPECT_EQ(b, c.truth_value);
        }
        EXPECT_EQ(stack_image(ctx), before);
    }
}

TEST(NumericGetters, PopVariantsPopOnlyOnSuccess) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2}), 0);
    int32_t depth = ctx->desc_top;
    double x;
    // A 1-by-2 row is no scalar, and the failed pop leaves it in place.
    EXPECT_EQ(pop_real_scalar(ctx, &x), ST_NON_SCALAR);
    EXPECT_EQ(ctx->desc_top, depth);
    pop_top(ctx);
    int32_t n;
    EXPECT_EQ(pop_int_scalar(ctx, false, &n), 0);
    EXPECT_EQ(n, 1);
    // The row and the scalar are both gone, 6 below the depth with them.
    EXPECT_EQ(ctx->desc_top, depth - 6);

    ASSERT_EQ(push_complex(ctx, 1, 2), 0);
    double re, im;
    // Each push below is matched by its pop, so the depth ends where the first two pops left it.
    EXPECT_EQ(pop_complex_scalar(ctx, &re, &im), 0);
    EXPECT_EQ(re, 1);
    EXPECT_EQ(im, 2);
    ASSERT_EQ(push_bool(ctx, true), 0);
    bool b = false;
    EXPECT_EQ(pop_bool(ctx, &b), 0);
    EXPECT_TRUE(b);
    ASSERT_EQ(push_null_value(ctx), 0);
    b = true;
    // A null value's truth is false, and the pop still succeeds.
    EXPECT_EQ(pop_truth(ctx, &b), 0);
    EXPECT_FALSE(b);
    EXPECT_EQ(ctx->desc_top, depth - 6);
}

TEST(NumericGetters, ArrayGettersByClass) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t base = ctx->desc_top;
    // Three values: char at position 2, single at 1, a 3-by-2 double on top at 0.
    ASSERT_EQ(push_values(ctx, Cls::Char, {72, 105}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Single, {1, 2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4, 5, 6}, {3, 2}), 0);

    int32_t rows, cols;
    double *re, *im;
    ASSERT_EQ(arg_get_matrix(ctx, 0, &rows, &cols, &re, &im), 0);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    // re[3] is the fourth element, 4; a real matrix gives no imaginary pointer.
    EXPECT_EQ(re[3], 4);
    EXPECT_EQ(im, nullptr);
    // The matrix and N-d double getters refuse a single.
    EXPECT_EQ(arg_get_matrix(ctx, 1, &rows, &cols, &re, &im), ST_WRONG_TYPE);
    EXPECT_EQ(arg_get_ndarray(ctx, 1, nullptr, nullptr, nullptr, &re, &im), ST_WRONG_TYPE);

    float *sre, *sim;
    int64_t count;
    // Outputs not wanted are passed as null; only the count and the data are asked for.
    ASSERT_EQ(arg_get_single_ndarray(ctx, 1, nullptr, nullptr, &count, &sre, &sim), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sre[2], 3.0f);
    EXPECT_EQ(sim, nullptr);
    // The integer array getter refuses a single.
    EXPECT_EQ(arg_get_int_array(ctx, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ST_WRONG_TYPE);

    int size;
    uint8_t uns;
    void* data;
    // Characters read through the integer getter as unsigned 2-byte elements; element 1 is the
    // second character, 105.
    ASSERT_EQ(arg_get_int_array(ctx, 2, nullptr, nullptr, &count, &size, &uns, &data), 0);
    EXPECT_EQ(size, 2); // characters read as uint16
    EXPECT_EQ(uns, 1);
    EXPECT_EQ(static_cast<uint16_t*>(data)[1], 105);
    EXPECT_TRUE(value_is_char(ctx, 2));
    EXPECT_FALSE(value_is_logical(ctx, 2));

    // top_get_matrix reads the top value and removes it, as the depth check after it shows.
    ASSERT_EQ(top_get_matrix(ctx, &rows, &cols, &re, nullptr), 0);
    EXPECT_EQ(re[5], 6);
    EXPECT_EQ(ctx->desc_top, base + 6); // two values left
}

// ---------------------------------------------------------------------------
// Sizes.

struct SizeCase {
    const char* name;
    std::vector<Push> args; // the first pushed first
    int status;
    std::vector<int32_t> dims;
    int64_t total;
};

// One scalar n gives n-by-n, truncated (2.7 gives 2x2), and negative or NaN gives 0x0; 16383
// squared is accepted, 16384 squared refused; a vector gives its dimensions, any zero extent gives
// 0x0 even beside 1e20, and [] gives no dimensions with a total of 1; several scalars give one
// extent each, where 2.5 is refused rather than truncated; char and integer arguments are refused.
const SizeCase kSizeCases[] = {
    {"none", {}, 0, {1, 1}, 1},
    {"3", {dbl({3})}, 0, {3, 3}, 9},
    {"2.7", {dbl({2.7})}, 0, {2, 2}, 4},
    {"-4", {dbl({-4})}, 0, {0, 0}, 0},
    {"NaN", {dbl({NAN})}, 0, {0, 0}, 0},
    {"16383", {dbl({16383})}, 0, {16383, 16383}, 16383ll * 16383},
    {"16384", {dbl({16384})}, 110, {}, 0},
    {"[2 3 4]", {dbl({2, 3, 4})}, 0, {2, 3, 4}, 24},
    {"[2 0 3]", {dbl({2, 0, 3})}, 0, {0, 0}, 0},
    {"[1e20 2]", {dbl({1e20, 2})}, 110, {}, 0},
    {"[1e20 0]", {dbl({1e20, 0})}, 0, {0, 0}, 0},
    {"[2 NaN]", {dbl({2, NAN})}, 0, {0, 0}, 0},
    {"[65536 65536]", {dbl({65536, 65536})}, 110, {}, 0},
    {"[] (no dims)", {dbl({}, {0, 0})}, 0, {}, 1},
    {"17-element vector", {dbl(std::vector<long double>(17, 1))}, 110, {}, 0},
    {"2, 3", {dbl({2}), dbl({3})}, 0, {2, 3}, 6},
    {"2, -1", {dbl({2}), dbl({-1})}, 0, {0, 0}, 0},
    {"2, 2.5", {dbl({2}), dbl({2.5})}, 102, {}, 0},
    {"2, [1 2]", {dbl({2}), dbl({1, 2})}, 105, {}, 0},
    {"char", {values(Cls::Char, {3})}, 46, {}, 0},
    {"2, int8", {dbl({2}), values(Cls::Int8, {3})}, 46, {}, 0},
    {"50000, 50000", {dbl({50000}), dbl({50000})}, 110, {}, 0},
    {"17 scalars", std::vector<Push>(17, dbl({1})), 110, {}, 0},
};

TEST(NumericSizes, SizeArguments) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        for (const Push& m : c.args)
            ASSERT_EQ(m(ctx), 0);
        ASSERT_EQ(push_real(ctx, 99), 0); // an argument after the sizes
        // nd and total start at -1 so unwritten outputs show.
        int nd = -1;
        int32_t dims[kMaxDims];
        int64_t total = -1;
        int count = int(c.args.size());
        ASSERT_EQ(args_get_size(ctx, count, count, &nd, dims, &total), c.status);
        // A refused size is checked by status alone.
        if (c.status != 0) continue;
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), c.dims);
        EXPECT_EQ(total, c.total);
    }
}

// ---------------------------------------------------------------------------
// Common class and operands.

struct CommonCase {
    const char* name;
    std::vector<Cls> in;
    int status;
    Cls out;
};

// int8 or int16 with uint16 gives uint16, uint16 with int32 gives int32, an integer with single
// gives single, any double gives double, two logicals give uint8, char with int8 gives uint16 and
// uint64 with int64 gives uint64; int8 and uint16 give the same in either order.
const CommonCase kCommonCases[] = {
    {"int8 uint16", {Cls::Int8, Cls::Uint16}, 0, Cls::Uint16},
    {"uint16 int8", {Cls::Uint16, Cls::Int8}, 0, Cls::Uint16},
    {"int16 uint16", {Cls::Int16, Cls::Uint16}, 0, Cls::Uint16},
    {"uint16 int32", {Cls::Uint16, Cls::Int32}, 0, Cls::Int32},
    {"int32 single", {Cls::Int32, Cls::Single}, 0, Cls::Single},
    {"single double int8", {Cls::Single, Cls::Double, Cls::Int8}, 0, Cls::Double},
    {"logical logical", {Cls::Logical, Cls::Logical}, 0, Cls::Uint8},
    {"char int8", {Cls::Char, Cls::Int8}, 0, Cls::Uint16},
    {"int8 int8", {Cls::Int8, Cls::Int8}, 0, Cls::Int8},
    {"uint64 int64", {Cls::Uint64, Cls::Int64}, 0, Cls::Uint64},
};

TEST(NumericOperands, CommonClass) {
    for (const CommonCase& c : kCommonCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        for (Cls cls : c.in)
            ASSERT_EQ(push_values(ctx, cls, {1, 0, 1}), 0);
        int n = int(c.in.size());
        ASSERT_EQ(args_common_class(ctx, n), c.status);
        // Every operand is converted in place to the common class.
        for (int pos = 0; pos < n; ++pos) {
            Cls got;
            ASSERT_TRUE(class_of(ctx, pos, &got));
            EXPECT_EQ(got, c.out) << "position " << pos;
            EXPECT_EQ(read_values(ctx, pos), (std::vector<long double>{1, 0, 1}));
        }
    }
}

TEST(NumericOperands, CommonClassStopsBeforeConvertingOnAWrongType) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1}), 0);
    StackImage before = stack_image(ctx);
    // The struct stops the call before any conversion, so the int8 and the double are left as they
    // were.
    EXPECT_EQ(args_common_class(ctx, 3), ST_WRONG_TYPE);
    EXPECT_EQ(stack_image(ctx), before);
}

struct OperandCase {
    const char* name;
    Push deep, top;
    int status;
    int64_t count;
    uint8_t flags[2]; // non-scalar flags of positions 0 (top) and 1
};

// Only scalars expand: a scalar against 2x3 gives 6 elements and [] against a scalar gives 0,
// while 2x2x2 against 2x4 is refused though both hold 8; flags mark the non-scalar operand, top
// first.
const OperandCase kOperandCases[] = {
    {"2x3 and scalar", dbl({1, 2, 3, 4, 5, 6}, {2, 3}), dbl({7}), 0, 6, {0, 1}},
    {"scalar and 2x3", dbl({7}), dbl({1, 2, 3, 4, 5, 6}, {2, 3}), 0, 6, {1, 0}},
    {"2x3 and 3x2", dbl({1, 2, 3, 4, 5, 6}, {2, 3}), dbl({1, 2, 3, 4, 5, 6}, {3, 2}), 20, 0, {}},
    {"[] and scalar", dbl({}, {0, 0}), dbl({7}), 0, 0, {0, 1}},
    {"[] and 2x2", dbl({}, {0, 0}), dbl({1, 2, 3, 4}, {2, 2}), 20, 0, {}},
    {"scalars", dbl({1}), dbl({2}), 0, 1, {0, 0}},
    {"2x2x2 twice",
     dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
     dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
     0,
     8,
     {1, 1}},
    {"2x2x2 and 2x4",
     dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
     dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 4}),
     20,
     0,
     {}},
    {"int8 without integer pointers", values(Cls::Int8, {1}), dbl({1}), 46, 0, {}},
    {"struct", a_struct(), dbl({1}), 46, 0, {}},
};

TEST(NumericOperands, BinaryOperandsExpandOnlyScalars) {
    for (const OperandCase& c : kOperandCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // deep goes in first, so it is position 1 and top is position 0.
        ASSERT_EQ(c.deep(ctx), 0);
        ASSERT_EQ(c.top(ctx), 0);
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        double* re[2];
        double* im[2];
        uint8_t flags[2];
        // Only double pointers are asked for; the single, integer and size outputs are null, and
        // the int8 case is refused for that.
        ASSERT_EQ(args_binary_operands(ctx, 2, &nd, dims, &count, re, im, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, flags),
                  c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(flags[0], c.flags[0]);
        EXPECT_EQ(flags[1], c.flags[1]);
        // None of the operands is complex, so no imaginary pointer is set.
        EXPECT_EQ(im[0], nullptr);
    }
}

TEST(NumericOperands, MixedClassesGiveEachOperandsPointers) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Positions: uint16 row at 2, single at 1, complex scalar on top at 0.
    ASSERT_EQ(push_values(ctx, Cls::Uint16, {1, 2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Single, {4}), 0);
    ASSERT_EQ(push_complex(ctx, 5, 6), 0);
    double* re[3];
    double* im[3];
    float* sre[3];
    void* idata[3];
    int size[3];
    uint8_t uns[3], flags[3];
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    ASSERT_EQ(args_binary_operands(ctx, 3, &nd, dims, &count, re, im, sre, nullptr, idata, size,
                                   uns, flags),
              0);
    // The uint16 row sets the shape 1x3, and the two scalars expand to it.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), (std::vector<int32_t>{1, 3}));
    // Each operand is reached through the pointer of its own class: doubles for the complex
    // scalar, floats for the single, raw data of size 2 and unsigned for the uint16.
    EXPECT_EQ(*re[0], 5);
    EXPECT_EQ(*im[0], 6);
    EXPECT_EQ(*sre[1], 4.0f);
    // The single has no double pointer.
    EXPECT_EQ(re[1], nullptr);
    EXPECT_EQ(static_cast<uint16_t*>(idata[2])[2], 3);
    EXPECT_EQ(size[2], 2);
    EXPECT_EQ(uns[2], 1);
    // Only the uint16 row is flagged non-scalar.
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 1);
}

// ---------------------------------------------------------------------------
// Imaginary parts and transposition.

TEST(NumericInPlace, MakeComplexAndRealRoundTrip) {
    struct Case {
        const char* name;
        Push make;
        int32_t complex_size; // payload units once complex
    };
    // Plain 1x3 grows from 3 to 6 units with no header, 2x2x2 keeps its 3 header units and adds 8
    // to its 8, single 1x3 holds 6 floats in 3 units and single 1x1 its 2 floats in 1.
    const Case cases[] = {
        {"plain 1x3", dbl({1, 2, 3}), 6},
        {"double 2x2x2", dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), 3 + 16},
        {"single 1x3", values(Cls::Single, {1, 2, 3}), 2 + 3},
        {"single 1x1", values(Cls::Single, {7}), 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(c.make(ctx), 0);
        std::vector<long double> values = read_values(ctx, 0);
        std::vector<int32_t> real_desc = desc_words(ctx, 0);
        // Nonzero bits past data_top show whether top_make_complex zeroes the new imaginary part
        // rather than keeping what was there.
        ctx->data_base[ctx->data_top] = ~0ull; // garbage where the imaginary parts go
        ctx->data_base[ctx->data_top + 1] = ~0ull;
        void* im;
        ASSERT_EQ(top_make_complex(ctx, &im), 0);
        EXPECT_EQ(value_descriptor(ctx, 0)->size, c.complex_size);
        ArrayView v;
        ASSERT_TRUE(array_view(ctx, 0, &v));
        EXPECT_TRUE(elem_is_complex(v.code));
        EXPECT_EQ(im, array_imag(v));
        // Every byte of the new imaginary part must be zero.
        for (int64_t i = 0; i < v.count * elem_bytes(v.code); ++i)
            EXPECT_EQ(static_cast<uint8_t*>(im)[i], 0);
        EXPECT_EQ(read_values(ctx, 0), values);
        // A value already complex keeps its imaginary part; the call gives the same pointer.
        void* again;
        ASSERT_EQ(top_make_complex(ctx, &again), 0);
        EXPECT_EQ(again, im);
        // Making it real again restores the original descriptor words and the real values.
        ASSERT_EQ(top_make_real(ctx), 0);
        EXPECT_EQ(desc_words(ctx, 0), real_desc);
        EXPECT_EQ(read_values(ctx, 0), values);
    }
}

TEST(NumericInPlace, MakeComplexNeedsRoomAndRightClass) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3}), 0);
    int32_t cap = ctx->data_cap;
    ctx->data_cap = ctx->data_top + 3; // the growth would use the spare unit
    StackImage before = stack_image(ctx);
    // The refusal leaves the stack untouched.
    EXPECT_EQ(top_make_complex(ctx, nullptr), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    // One unit more is enough.
    ctx->data_cap += 1;
    EXPECT_EQ(top_make_complex(ctx, nullptr), 0);
    // The capacity is restored before the next push.
    ctx->data_cap = cap;
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    // An int8 value can be made neither complex nor real.
    EXPECT_EQ(top_make_complex(ctx, nullptr), ST_WRONG_TYPE);
    EXPECT_EQ(top_make_real(ctx), ST_WRONG_TYPE);
}

struct TransposeCase {
    const char* name;
    Push make;
    int status;
    std::vector<int32_t> dims;
    std::vector<long double> values;
};

// With the column index fastest, 2x3 {1, ..., 6} has rows 1 2 3 and 4 5 6, so the 3x2 result holds
// 1, 4, 2, 5, 3, 6; a 1x4 only changes shape; arrays of three dimensions are refused even with a
// middle extent of 1.
const TransposeCase kTransposeCases[] = {
    {"double 2x3", dbl({1, 2, 3, 4, 5, 6}, {2, 3}), 0, {3, 2}, {1, 4, 2, 5, 3, 6}},
    {"double 1x4", dbl({1, 2, 3, 4}), 0, {4, 1}, {1, 2, 3, 4}},
    {"int16 3x2",
     values(Cls::Int16, {1, -2, 3, -4, 5, -6}, {3, 2}),
     0,
     {2, 3},
     {1, 3, 5, -2, -4, -6}},
    {"uint64 2x2",
     values(Cls::Uint64, {1, 2, 3, 18446744073709551615.0L}, {2, 2}),
     0,
     {2, 2},
     {1, 3, 2, 18446744073709551615.0L}},
    {"char 1x3", values(Cls::Char, {97, 98, 99}), 0, {3, 1}, {97, 98, 99}},
    {"logical 2x2", values(Cls::Logical, {1, 0, 0, 0}, {2, 2}), 0, {2, 2}, {1, 0, 0, 0}},
    {"single 2x2", values(Cls::Single, {1, 2, 3, 4}, {2, 2}), 0, {2, 2}, {1, 3, 2, 4}},
    {"double 2x2x2", dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), 25, {}, {}},
    {"int8 2x1x2", values(Cls::Int8, {1, 2, 3, 4}, {2, 1, 2}), 25, {}, {}},
    {"struct", a_struct(), 46, {}, {}},
};

TEST(NumericInPlace, Transpose) {
    for (const TransposeCase& c : kTransposeCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // 42 beneath the value shows that transposition touches only the top.
        ASSERT_EQ(push_real(ctx, 42), 0);
        ASSERT_EQ(c.make(ctx), 0);
        StackImage before = stack_image(ctx);
        ASSERT_EQ(top_transpose(ctx), c.status);
        // A refused transpose leaves the stack as it was.
        if (c.status != 0) {
            EXPECT_EQ(stack_image(ctx), before);
            continue;
        }
        int nd;
        int32_t dims[kMaxDims];
        ASSERT_EQ(arg_get_dims(ctx, 0, &nd, dims, nullptr), 0);
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), c.dims);
        EXPECT_EQ(read_values(ctx, 0), c.values);
        EXPECT_EQ(top_real(ctx, 1), 42);
    }
}

TEST(NumericInPlace, TransposeComplexDoesNotConjugate) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    double *re, *im;
    ASSERT_EQ(push_matrix(ctx, 2, 3, &re, &im), 0);
    for (int i = 0; i < 6; ++i)
        re[i] = i + 1, im[i] = -(i + 1);
    ASSERT_EQ(top_transpose(ctx), 0);
    int32_t rows, cols;
    ASSERT_EQ(arg_get_matrix(ctx, 0, &rows, &cols, &re, &im), 0);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    const double want[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(re[i], want[i]);
        EXPECT_EQ(im[i], -want[i]);
    }
}

} // namespace
