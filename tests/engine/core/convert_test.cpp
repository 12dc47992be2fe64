// Numeric class conversion: every source class to every numeric class at the
// edges of its range, checked against an independent model; strict mode;
// the shapes and room rules of the in-place conversions; logical.
#include <cfloat>
#include <cmath>
#include <functional>

#include "tests/engine/value_readers.h"

namespace {

// Checks the engine's numeric class conversions against a model that works in long double. Each
// test builds a fresh TestEngine, pushes values through the reader helpers, converts one stack
// position in place, and reads back the values, class, descriptor words or whole stack image.
// Position 0 is the top of the stack. Most tests push a sentinel real 42 above the converted value
// and check it afterwards, so a conversion that changes the size of a value must keep what lies
// above it. Refused conversions must return a status and leave the stack image unchanged. kTwo63
// is 2^63, the int64 boundary.
const long double kTwo63 = 9223372036854775808.0L;
// 2^64 is a power of two, so it is exact even where long double is a plain double. It is the
// uint64 upper bound and the 64-bit wrap modulus.
const long double kTwo64 = 18446744073709551616.0L;

// kAll holds all twelve source classes, but only the ten numeric classes in kTargets are
// conversion targets. Char and Logical appear only as sources here.
const Cls kAll[] = {Cls::Double, Cls::Single, Cls::Int8,  Cls::Uint8,  Cls::Int16, Cls::Uint16,
                    Cls::Int32,  Cls::Uint32, Cls::Int64, Cls::Uint64, Cls::Char,  Cls::Logical};
const Cls kTargets[] = {Cls::Double, Cls::Single, Cls::Int8,   Cls::Uint8, Cls::Int16,
                        Cls::Uint16, Cls::Int32,  Cls::Uint32, Cls::Int64, Cls::Uint64};

// Edge values of each source class (representable in it).
std::vector<long double> edges(Cls c) {
    const long double nan = NAN, inf = INFINITY;
    switch (c) {
    // Each edge sits on a boundary for some target. -0.5 and 255.5 test truncation toward zero.
    // nextafter(2^63, 0) is the largest double below 2^63. kTwo63 + 2048 is the next double above
    // 2^63, because doubles there are 2048 apart. 16777217 is 2^24 + 1, which a float cannot hold.
    case Cls::Double:
        return {nan,
                inf,
                -inf,
                kTwo63,
                std::nextafter(-0x1p63, -INFINITY),
                255.5,
                -0.5,
                -1,
                kTwo64,
                1e19,
                200.7,
                -200.7,
                1000.9,
                -1000.9,
                3e9,
                65535.9,
                0x1p31,
                -0x1p31 - 0.5,
                16777217,
                std::nextafter(0x1p63, 0.0),
                kTwo63 + 2048};
    // Every value here is rounded through float in model first. 200.75 and 2^24 are exact floats.
    // The nextafterf value is the float just below -2^63, one step outside the int64 range.
    case Cls::Single:
        return {nan,   inf,      -inf,  kTwo63, std::nextafterf(-0x1p63f, -INFINITY),
                255.5, -0.5,     -1,    200.75, -200.75,
                3e9,   16777216, 0x1p31};
    case Cls::Int8:
        return {-128, -1, 0, 127};
    case Cls::Uint8:
        return {0, 128, 255};
    case Cls::Int16:
        return {-32768, -1, 255, 256, 32767};
    case Cls::Uint16:
        return {255, 32768, 65535};
    case Cls::Int32:
        return {-2147483648.0L, -1, 65536, 2147483647};
    case Cls::Uint32:
        return {65535, 2147483648.0L, 4294967295.0L};
    case Cls::Int64:
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. 4294967301 is 2^32 + 5, which
        // wraps to 5 in 32 bits.
        return {-kTwo63, -1, 9007199254740993.0L, 4294967301.0L, kTwo63 - 1};
    case Cls::Uint64:
        return {9007199254740993.0L, kTwo63, kTwo64 - 1};
    case Cls::Char:
        return {0, 233, 65535};
    case Cls::Logical:
        return {0, 1};
    }
    // Reached only for a class the switch does not list, which then gets no edges.
    return {};
}

// An integer value wrapped to the width and signedness of the target.
long double wrap(long double t, Cls target) {
    int bits = 8 * cls_size(target);
    // m is 2^bits for the target width, for example 256 for int8 or uint8.
    long double m = std::ldexp(1.0L, bits);
    long double r = std::fmod(t, m); // exact in long double for these values
    // fmod keeps the sign of t, so a negative remainder is moved into [0, m). For example, -1 to
    // uint8 gives fmod = -1, and -1 + 256 = 255.
    if (r < 0) r += m;
    // For signed targets, the upper half is moved down. For example, 200 to int8 gives 200 >= 128,
    // so the result is 200 - 256 = -56.
    if (!cls_unsigned(target) && r >= m / 2) r -= m;
    return r;
}

// The model of the language's cast of a number: truncate toward zero, wrap
// to the width; NaN and infinities give 0 below 64 bits; 64-bit targets:
// int64 outside its range gives its smallest value, uint64 is exact in
// [0, 2^64), wraps from [-2^63, 0) and gives 2^63 for everything else.
long double model_int(long double x, Cls target) {
    int bits = 8 * cls_size(target);
    bool uns = cls_unsigned(target);
    // Below 64 bits, NaN and infinities give 0. For 64 bits, they give 2^63 for uint64 and -2^63
    // for int64, the same as the out-of-range results below.
    if (std::isnan(x) || std::isinf(x)) return bits < 64 ? 0 : (uns ? kTwo63 : -kTwo63);
    long double t = std::trunc(x);
    if (bits == 64) {
        // Anything outside [-2^63, 2^63) gives -2^63 on both sides. For example, 1e19 gives -2^63.
        if (!uns) return t >= -kTwo63 && t < kTwo63 ? t : -kTwo63;
        if (t >= 0 && t < kTwo64) return t;
        // A negative value in int64 range wraps once. For example, -1 gives 2^64 - 1.
        if (t >= -kTwo63 && t < 0) return t + kTwo64;
        // Values at or above 2^64, and values below -2^63, give 2^63.
        return kTwo63;
    }
    return wrap(t, target);
}

long double model(long double x, Cls source, Cls target) {
    // A single source is rounded to float first, so the model sees the value actually stored. For
    // example, 3e9 stays 3e9, but a non-float edge would move.
    if (source == Cls::Single) x = float(x);
    // Converting to double rounds to nearest. 2^53 + 1 is a tie between 2^53 and 2^53 + 2, and
    // goes to the even one, 2^53.
    if (target == Cls::Double) return double(x);
    if (target == Cls::Single) return float(x); // all edges lie within the float range
    // Integer, char and logical sources keep their low bits. For example, uint64 2^63 to int64
    // gives -2^63, and int64 2^53 + 1 to int8 gives 1.
    if (source != Cls::Double && source != Cls::Single) return wrap(x, target); // bits kept
    return model_int(x, target);
}

// Float targets take the single flag and no changed pointer. Integer targets take a byte width and
// signedness. The strict flag reaches only the integer path.
int convert(EngineContext* ctx, int pos, Cls target, bool strict = false) {
    if (target == Cls::Double || target == Cls::Single)
        return convert_to_float_class(ctx, pos, target == Cls::Single, nullptr);
    return convert_to_int_class(ctx, pos, cls_size(target), cls_unsigned(target), strict);
}

// Runs all 120 source and target pairs, one fresh engine per pair, so a failure in one pair cannot
// affect the next.
TEST(Convert, EveryPairOfClassesAtTheEdges) {
    for (Cls from : kAll) {
        for (Cls to : kTargets) {
            SCOPED_TRACE(testing::Message() << cls_name(from) << " to " << cls_name(to));
            TestEngine e;
            EngineContext* ctx = e.ctx();
            std::vector<long double> in = edges(from);
            ASSERT_EQ(push_values(ctx, from, in), 0);
            ASSERT_EQ(push_real(ctx, 42), 0);
            // Position 1 is the edge array under the sentinel pushed just before.
            ASSERT_EQ(convert(ctx, 1, to), 0);
            Cls got;
            ASSERT_TRUE(class_of(ctx, 1, &got));
            EXPECT_EQ(got, to);
            std::vector<long double> out = read_values(ctx, 1);
            // Conversion must keep the element count, whatever the width change.
            ASSERT_EQ(out.size(), in.size());
            // Plain == can never hold for NaN, and NaN edges converted to double or single are NaN
            // in the model as well.
            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_TRUE(same_number(out[i], model(in[i], from, to)))
                    << "element " << i << ": " << double(in[i]) << " gave " << double(out[i])
                    << ", expected " << double(model(in[i], from, to));
            EXPECT_EQ(top_real(ctx), 42);
        }
    }
}

TEST(Convert, LenientExamples) {
    struct Case {
        std::vector<long double> in;
        Cls to;
        std::vector<long double> out;
    };
    // Worked values. 200.7 truncates to 200, then 200 - 256 = -56. -200.7 gives -200 + 256 = 56.
    // 127.5 gives 127 and NaN gives 0. 3e9 minus 2^32 is -1294967296. 1e19 is past int64 but below
    // 2^64, so it is -2^63 as int64 and exact as uint64.
    const Case cases[] = {
        {{200.7, -200.7, 127.5, NAN}, Cls::Int8, {-56, 56, 127, 0}},
        {{-1}, Cls::Uint8, {255}},
        {{2.9}, Cls::Int16, {2}},
        {{3e9}, Cls::Int32, {3e9 - 4294967296.0}},
        {{1e19}, Cls::Int64, {-kTwo63}},
        {{1e19}, Cls::Uint64, {1e19}},
        {{-1}, Cls::Uint64, {kTwo64 - 1}},
        {{kTwo64, NAN}, Cls::Uint64, {kTwo63, kTwo63}},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_values(ctx, Cls::Double, c.in), 0);
        // No sentinel here: the only value is at position 0.
        ASSERT_EQ(convert(ctx, 0, c.to), 0);
        std::vector<long double> out = read_values(ctx, 0);
        ASSERT_EQ(out.size(), c.out.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], c.out[i]) << cls_name(c.to) << " of " << double(c.in[i]);
    }
}

// A nonzero status means the conversion is refused; out is then empty and unused.
struct StrictCase {
    const char* name;
    Cls from;
    std::vector<long double> in;
    Cls to;
    int status;
    std::vector<long double> out;
};

// 102 marks a fraction or NaN, and 104 marks a value outside the target range, infinities
// included. Same-width signed and unsigned swaps pass with their bits reinterpreted. For example,
// char 40000 becomes 40000 - 65536 = -25536. A negative int8 widened to uint16 is refused. 2^64 -
// 2048 is the largest double below 2^64, so it is accepted.
const StrictCase kStrictCases[] = {
    {"2.5 to int16", Cls::Double, {2.5}, Cls::Int16, 102, {}},
    {"40000 to int16", Cls::Double, {40000}, Cls::Int16, 104, {}},
    {"NaN to int8", Cls::Double, {NAN}, Cls::Int8, 102, {}},
    {"Inf to int32", Cls::Double, {INFINITY}, Cls::Int32, 104, {}},
    {"-0.5 to uint8", Cls::Double, {-0.5}, Cls::Uint8, 102, {}},
    {"[0 255] to uint8", Cls::Double, {0, 255}, Cls::Uint8, 0, {0, 255}},
    {"256 to uint8", Cls::Double, {1, 256}, Cls::Uint8, 104, {}},
    {"-1 to uint32", Cls::Double, {-1}, Cls::Uint32, 104, {}},
    {"2^63 to int64", Cls::Double, {kTwo63}, Cls::Int64, 104, {}},
    {"-2^63 to int64", Cls::Double, {-kTwo63}, Cls::Int64, 0, {-kTwo63}},
    {"2^64-2048 to uint64", Cls::Double, {kTwo64 - 2048}, Cls::Uint64, 0, {kTwo64 - 2048}},
    {"2^64 to uint64", Cls::Double, {kTwo64}, Cls::Uint64, 104, {}},
    {"single 2.5 to int8", Cls::Single, {2.5}, Cls::Int8, 102, {}},
    {"int8 -1 to uint8 (relabelled)", Cls::Int8, {-1}, Cls::Uint8, 0, {255}},
    {"int8 -1 to uint16", Cls::Int8, {-1}, Cls::Uint16, 104, {}},
    {"uint8 200 to int16", Cls::Uint8, {200}, Cls::Int16, 0, {200}},
    {"char 40000 to int16 (relabelled)", Cls::Char, {40000}, Cls::Int16, 0, {-25536}},
    {"char 40000 to int8", Cls::Char, {40000}, Cls::Int8, 104, {}},
    {"uint16 65535 to int32", Cls::Uint16, {65535}, Cls::Int32, 0, {65535}},
    {"int64 2^40 to int32", Cls::Int64, {1099511627776.0L}, Cls::Int32, 104, {}},
    {"uint32 2^31 to int32 (relabelled)",
     Cls::Uint32,
     {2147483648.0L},
     Cls::Int32,
     0,
     {-2147483648.0L}},
    {"uint64 2^63 to int32", Cls::Uint64, {kTwo63}, Cls::Int32, 104, {}},
    {"int16 -5 to int64", Cls::Int16, {-5}, Cls::Int64, 0, {-5}},
    {"logical to int8", Cls::Logical, {1, 0}, Cls::Int8, 0, {1, 0}},
};

TEST(Convert, StrictModeRefusesValuesThatWouldChange) {
    for (const StrictCase& c : kStrictCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_values(ctx, c.from, c.in), 0);
        ASSERT_EQ(push_real(ctx, 42), 0);
        // The image is taken after the sentinel push, so a refusal must leave both values
        // untouched.
        StackImage before = stack_image(ctx);
        ASSERT_EQ(convert(ctx, 1, c.to, true), c.status);
        if (c.status != 0) {
            // A refused conversion must not touch even the element that would convert cleanly.
            EXPECT_EQ(stack_image(ctx), before);
            continue;
        }
        Cls got;
        ASSERT_TRUE(class_of(ctx, 1, &got));
        EXPECT_EQ(got, c.to);
        EXPECT_EQ(read_values(ctx, 1), c.out);
    }
}

// ---------------------------------------------------------------------------
// Shapes of float results.

TEST(Convert, FloatResultsKeepShapeAndLayout) {
    // Two-dimensional real doubles get flags 0, one 8-byte unit per element, and a third word that
    // here equals the column count: 2x3 gives 6 and 3, and 0x0 gives 0 and 0. Singles and arrays
    // with three dimensions get VALUE_TYPED. Their size is one unit per dimension plus the data
    // rounded up to whole units. For example, double 2x3 to single is 2 + 24/8 = 5, and char 1x5
    // to single is 2 + ceil(20/8) = 5.
    struct Case {
        const char* name;
        Cls from;
        std::vector<int32_t> dims;
        Cls to;
        std::vector<int32_t> desc; // flags, size, kind of the result
    };
    const Case cases[] = {
        {"int8 scalar", Cls::Int8, {1, 1}, Cls::Double, {0, 1, 1}},
        {"uint8 2x2", Cls::Uint8, {2, 2}, Cls::Double, {0, 4, 2}},
        {"uint8 2x2x2", Cls::Uint8, {2, 2, 2}, Cls::Double, {VALUE_TYPED, 3 + 8, 5}},
        {"int64 2x3", Cls::Int64, {2, 3}, Cls::Double, {0, 6, 3}},
        {"char 1x5", Cls::Char, {1, 5}, Cls::Single, {VALUE_TYPED, 2 + 3, 5}},
        {"int64 1x3 to single", Cls::Int64, {1, 3}, Cls::Single, {VALUE_TYPED, 2 + 2, 5}},
        {"single 3x1", Cls::Single, {3, 1}, Cls::Double, {0, 3, 1}},
        {"single 2x1x2", Cls::Single, {2, 1, 2}, Cls::Double, {VALUE_TYPED, 3 + 4, 5}},
        {"double 2x2x2", Cls::Double, {2, 2, 2}, Cls::Single, {VALUE_TYPED, 3 + 4, 5}},
        {"double 2x3", Cls::Double, {2, 3}, Cls::Single, {VALUE_TYPED, 2 + 3, 5}},
        {"int16 0x0", Cls::Int16, {0, 0}, Cls::Double, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        int64_t count = dims_count(c.dims);
        std::vector<long double> in;
        for (int64_t i = 0; i < count; ++i)
            in.push_back(c.from == Cls::Int8 ? -128 : int(i) + 1);
        ASSERT_EQ(push_values(ctx, c.from, in, c.dims), 0);
        ASSERT_EQ(push_real(ctx, 42), 0);
        bool changed = false;
        ASSERT_EQ(convert_to_float_class(ctx, 1, c.to == Cls::Single, &changed), 0);
        // Each case changes the class, even single 3x1 to double, so changed must be set.
        EXPECT_TRUE(changed);
        EXPECT_EQ(desc_words(ctx, 1), c.desc);
        EXPECT_EQ(read_values(ctx, 1), in);
        EXPECT_EQ(top_real(ctx), 42);
    }
}

TEST(Convert, ComplexSingleToDoubleAndBack) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t dims[2] = {2, 3};
    float *re, *im;
    // The re and im buffers make the 2x3 array complex.
    ASSERT_EQ(push_single_ndarray(ctx, 2, dims, &re, &im), 0);
    for (int i = 0; i < 6; ++i)
        re[i] = float(i) + 0.5f, im[i] = -float(i);
    ASSERT_EQ(convert_to_float_class(ctx, 0, false, nullptr), 0);
    // 12 units are six real and six imaginary doubles, and 3 is the column count.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_COMPLEX, 12, 3}));
    double *dre, *dim;
    int32_t rows, cols;
    ASSERT_EQ(arg_get_matrix(ctx, 0, &rows, &cols, &dre, &dim), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dre[i], i + 0.5);
        EXPECT_EQ(dim[i], -i);
    }
    // Converting back to single must keep the imaginary part; the last element checks the end of
    // that half.
    ASSERT_EQ(convert_to_float_class(ctx, 0, true, nullptr), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx, 0, &v));
    EXPECT_EQ(v.code, ELEM_SINGLE_COMPLEX);
    EXPECT_EQ(reinterpret_cast<float*>(array_imag(v))[5], -5.0f);
}

TEST(Convert, SingleRoundsToNearest) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // 2^24 + 1 is a tie between 2^24 and 2^24 + 2 and rounds to even, 2^24. ±1e300 overflows to
    // ±infinity. 0x1p128 - 0x1p104 equals FLT_MAX exactly.
    ASSERT_EQ(push_values(ctx, Cls::Double, {16777217, 1e300, -1e300, 0x1p128 - 0x1p104}), 0);
    ASSERT_EQ(convert_to_float_class(ctx, 0, true, nullptr), 0);
    std::vector<long double> out = read_values(ctx, 0);
    EXPECT_EQ(out[0], 16777216);
    EXPECT_EQ(out[1], INFINITY);
    EXPECT_EQ(out[2], -INFINITY);
    EXPECT_EQ(out[3], FLT_MAX); // below the midpoint to 2^128

    // Floats near 2^64 are 2^40 apart, so 2^64 - 1 rounds up to 2^64. This second array sits on
    // top of the first and is converted at position 0.
    ASSERT_EQ(push_values(ctx, Cls::Uint64, {kTwo64 - 1, 16777217}), 0);
    ASSERT_EQ(convert_to_float_class(ctx, 0, true, nullptr), 0);
    out = read_values(ctx, 0);
    EXPECT_EQ(out[0], kTwo64);
    EXPECT_EQ(out[1], 16777216);
}

TEST(Convert, InPlaceWideningNeedsOneUnitPerElement) {
    // A uint8 1x8 array (2 + 1 units) to double needs 8 free units.
    for (int free_units : {8, 7}) {
        SCOPED_TRACE(free_units);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // The real capacity is saved so it can be restored before the engine is torn down.
        int32_t cap = ctx->data_cap;
        ASSERT_EQ(push_values(ctx, Cls::Uint8, {1, 2, 3, 4, 5, 6, 7, 255}), 0);
        // Room above the top is limited to exactly free_units. With 7 units, the widening must
        // fail rather than write past the cap.
        ctx->data_cap = ctx->data_top + free_units;
        StackImage before = stack_image(ctx);
        int st = convert_to_float_class(ctx, 0, false, nullptr);
        if (free_units == 8) {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{1, 2, 3, 4, 5, 6, 7, 255}));
        } else {
            // The overflow must leave the uint8 array as it was.
            EXPECT_EQ(st, ST_DATA_OVERFLOW);
            EXPECT_EQ(stack_image(ctx), before);
        }
        ctx->data_cap = cap;
    }
}

TEST(Convert, RunOfValuesStopsAtTheFirstWrongType) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1, 2}), 0);
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int16, {3}), 0);
    bool changed = false;
    // A negative position converts a run of the top three values, starting with the deepest. The
    // struct stops the run, so the int16 on top is never reached. The int8 was already converted,
    // so the call reports wrong type and changed together.
    EXPECT_EQ(convert_to_float_class(ctx, -3, false, &changed), ST_WRONG_TYPE);
    EXPECT_TRUE(changed);
    Cls c;
    ASSERT_TRUE(class_of(ctx, 2, &c));
    EXPECT_EQ(c, Cls::Double);
    ASSERT_TRUE(class_of(ctx, 0, &c));
    EXPECT_EQ(c, Cls::Int16);
    EXPECT_TRUE(value_is_struct(ctx, 1));

    changed = true;
    // A value already double is accepted and reports changed as false, which overwrites the true
    // set just before.
    EXPECT_EQ(convert_to_float_class(ctx, 2, false, &changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(convert_to_int_class(ctx, 1, 1, false, false), ST_WRONG_TYPE);
    // A width of 3 bytes is no integer class, so the call is refused with the same status as the
    // struct.
    EXPECT_EQ(convert_to_int_class(ctx, 0, 3, false, false), ST_WRONG_TYPE);
}

// ---------------------------------------------------------------------------
// Logical.

TEST(Convert, ToLogical) {
    // make builds the value to convert and returns its push status. out is empty where status is
    // nonzero.
    struct Case {
        const char* name;
        std::function<int(EngineContext*)> make;
        int status;
        std::vector<long double> out;
    };
    // Any nonzero part makes an element true: NaN counts as true, and so does a zero real with
    // imaginary 2. Uint64 2^32 is true through its high word alone. Single and struct inputs are
    // refused with 46.
    const Case cases[] = {
        {"[0 NaN 2i]",
         [](EngineContext* c) {
             double *re, *im;
             if (int st = push_matrix(c, 1, 3, &re, &im)) return st;
             re[0] = 0, re[1] = NAN, re[2] = 0;
             im[0] = 0, im[1] = 0, im[2] = 2;
             return 0;
         },
         0,
         {0, 1, 1}},
        {"int8 [0 -3]",
         [](EngineContext* c) {
             return push_values(c, Cls::Int8, {0, -3});
         },
         0,
         {0, 1}},
        {"uint64 [2^32 0]",
         [](EngineContext* c) {
             return push_values(c, Cls::Uint64, {4294967296.0L, 0});
         },
         0,
         {1, 0}},
        {"char [0 65]",
         [](EngineContext* c) {
             return push_values(c, Cls::Char, {0, 65});
         },
         0,
         {0, 1}},
        {"double 2x1x2",
         [](EngineContext* c) {
             return push_values(c, Cls::Double, {0, 1, 2, 0}, {2, 1, 2});
         },
         0,
         {0, 1, 1, 0}},
        {"single", [](EngineContext* c) { return push_values(c, Cls::Single, {1}); }, 46, {}},
        {"struct",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         },
         46,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(c.make(ctx), 0);
        ASSERT_EQ(push_real(ctx, 42), 0);
        int nd0;
        int32_t dims0[kMaxDims];
        // The shape is recorded before conversion so it can be compared afterwards, including the
        // 2x1x2 case.
        arg_get_dims(ctx, 1, &nd0, dims0, nullptr);
        StackImage before = stack_image(ctx);
        ASSERT_EQ(value_to_logical(ctx, 1), c.status);
        if (c.status != 0) {
            // A refusal must leave the stack, sentinel included, exactly as it was.
            EXPECT_EQ(stack_image(ctx), before);
            continue;
        }
        EXPECT_TRUE(value_is_logical(ctx, 1));
        EXPECT_EQ(read_values(ctx, 1), c.out);
        int nd;
        int32_t dims[kMaxDims];
        arg_get_dims(ctx, 1, &nd, dims, nullptr);
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), std::vector<int32_t>(dims0, dims0 + nd0));
        EXPECT_EQ(top_real(ctx), 42);
    }
}

} // namespace

namespace {

// An odd count of 64-bit integers narrowed to singles in place leaves no
// bytes of the old elements in the last unit.
TEST(Convert, NarrowingToSingleClearsTheLastHalfUnit) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t dims[2] = {1, 3};
    void* data = nullptr;
    // A 1x3 array of signed 8-byte integers.
    ASSERT_EQ(push_int_array(ctx, 2, dims, 8, false, &data), 0);
    const int64_t values[3] = {-1, -1, -1};
    // All bits are set, so any old byte left behind shows as nonzero.
    std::memcpy(data, values, sizeof values);
    bool changed = false;
    ASSERT_EQ(convert_to_float_class(ctx, 0, true, &changed), 0);
    // Three singles fill 12 bytes, so the last 8-byte unit holds only the third single in bytes 0
    // to 3. Bytes 4 to 7 must be cleared.
    const uint8_t* last = reinterpret_cast<const uint8_t*>(value_payload(ctx, 0)) +
                          8 * (value_descriptor(ctx, 0)->size - 1);
    for (int b = 4; b < 8; ++b)
        EXPECT_EQ(last[b], 0) << b;
}

} // namespace
