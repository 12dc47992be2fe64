// Subscripts and gathering: the indexing table over classes, a gather
// against a naive reference on random shapes, resolution with growth and
// sort-and-merge, container gathers and the walks along one dimension.
#include "engine/core/indexing/subscripts.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "tests/engine/core/nd_reference.h"
#include "tests/engine/value_readers.h"

namespace {

using Values = std::vector<long double>;
using Dims = std::vector<int32_t>;

// One subscript of an indexing expression.
struct Sub {
    // Colon pushes nothing and only sets its bit in the colon mask; Index pushes v as doubles and
    // Mask pushes it as logicals, both shaped by dims; Raw calls push for subscripts that a plain
    // value list cannot express.
    enum Kind { Colon, Index, Mask, Raw } kind;
    Values v;
    Dims dims;
    // Read only for Raw subscripts and left null for the other kinds.
    int (*push)(EngineContext*) = nullptr;
};
Sub C() {
    return {Sub::Colon, {}, {}};
}
Sub I(Values v, Dims d = {}) {
    return {Sub::Index, std::move(v), std::move(d)};
}
Sub M(Values v, Dims d = {}) {
    return {Sub::Mask, std::move(v), std::move(d)};
}
// Takes a captureless function, such as the push_*_sub helpers below, so one table entry can push
// a non-integer, NaN, Inf, complex, struct or text subscript.
Sub R(int (*push)(EngineContext*)) {
    return {Sub::Raw, {}, {}, push};
}

// Pushes the subscripts that are not colons; returns the colon mask.
uint32_t push_subs(EngineContext* ctx, const std::vector<Sub>& subs) {
    // Bit j marks subscript j as a colon, so 17 subscripts use bits 0 to 16 at most. Non-colon
    // subscripts are pushed in order, which leaves the last one on top at position 0 and subscript
    // j at position t-1-j when none are colons.
    uint32_t colons = 0;
    for (size_t j = 0; j < subs.size(); ++j) {
        const Sub& s = subs[j];
        int st = 0;
        switch (s.kind) {
        case Sub::Colon:
            colons |= 1u << j;
            break;
        case Sub::Index:
            st = push_values(ctx, Cls::Double, s.v, s.dims);
            break;
        case Sub::Mask:
            st = push_values(ctx, Cls::Logical, s.v, s.dims);
            break;
        case Sub::Raw:
            st = s.push(ctx);
            break;
        }
        // EXPECT rather than ASSERT so the remaining subscripts are still pushed; a failed push
        // then shows up as a wrong count or status in the gather that follows.
        EXPECT_EQ(st, 0);
    }
    return colons;
}

// Checks and gathers base[subs] for the base at the position under the
// subscripts; returns the first failing status.
int check_and_gather(EngineContext* ctx, int t, uint32_t colons) {
    // pushed starts as the base's position under the subscripts. The check receives the base's
    // descriptor, so a base that defers indexing can leave its subscripts as they are, and it may
    // rewrite pushed, which is then used to locate the base for the view.
    int pushed = subscripts_pushed(t, colons);
    int st = subscripts_check(ctx, t, colons, value_descriptor(ctx, pushed), &pushed);
    if (st) return st;
    ArrayView base;
    EXPECT_TRUE(array_view(ctx, pushed, &base));
    // On success gather_array leaves the base with the result above it; on failure the base and
    // subscripts stay, as the tests below check.
    return gather_array(ctx, base, t, colons);
}

// status is the expected result of check_and_gather; dims and values are compared only when it is
// 0.
struct GatherCase {
    const char* name;
    Values base;
    Dims bdims;
    std::vector<Sub> subs;
    int status;
    Dims dims;
    Values values;
};

// Returns 1..n as long doubles, empty when n is 0 or less; iota(12) fills the 2-by-3-by-2 cube.
Values iota(int n) {
    Values v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

// These wrappers give each raw subscript the int(EngineContext*) signature that R stores.
int push_struct_sub(EngineContext* ctx) {
    return push_struct(ctx, {{"a", 1}});
}
int push_half(EngineContext* ctx) {
    return push_real(ctx, 1.5);
}
int push_nan_sub(EngineContext* ctx) {
    return push_nan(ctx);
}
int push_inf_sub(EngineContext* ctx) {
    return push_inf(ctx);
}
int push_complex_sub(EngineContext* ctx) {
    return push_complex(ctx, 1, 2);
}
int push_char_sub(EngineContext* ctx) {
    return push_text(ctx, "a");
}

// Storage is row by row: in kA, position 3 holds 3 and column 1 is {1, 3}. In kCube each page
// holds 6 values and each row 3, so row 1 of page 2 is {7, 8, 9}.
const Values kA = {1, 2, 3, 4};   // [1 2; 3 4]
const Values kRow = {10, 20, 30}; // 1-by-3
const Values kCube = iota(12);    // 2-by-3-by-2
const Dims kA_dims = {2, 2}, kRow_dims = {1, 3}, kCol_dims = {3, 1}, kCube_dims = {2, 3, 2};

// Each case runs once per class in the instantiation below, so every value stays small enough for
// every class. Worked example: "a(:,2,:)" takes column 2 of each row in each page, which is
// storage positions 1 and 4 on page 1 and 7 and 10 on page 2, giving {2, 5, 8, 11}. "A('a')" is
// out of range because a text index counts by its character code, as the int32 test below shows
// for 'b'.
const GatherCase kGatherCases[] = {
    // Linear indexing counts in storage order, row by row.
    {"A(2)", kA, kA_dims, {I({2})}, 0, {1, 1}, {2}},
    {"A(3)", kA, kA_dims, {I({3})}, 0, {1, 1}, {3}},
    {"A(:)", kA, kA_dims, {C()}, 0, {4, 1}, {1, 2, 3, 4}},
    {"A(mask)", kA, kA_dims, {M({1, 0, 0, 1}, {2, 2})}, 0, {2, 1}, {1, 4}},
    {"A(row mask)", kA, kA_dims, {M({0, 1, 1, 0})}, 0, {2, 1}, {2, 3}},
    {"A([1 2])", kA, kA_dims, {I({1, 2})}, 0, {1, 2}, {1, 2}},
    {"A([4;1])", kA, kA_dims, {I({4, 1}, {2, 1})}, 0, {2, 1}, {4, 1}},
    {"A([])", kA, kA_dims, {I({}, {0, 0})}, 0, {0, 0}, {}},
    {"A(2,:)", kA, kA_dims, {I({2}), C()}, 0, {1, 2}, {3, 4}},
    {"A(:,1)", kA, kA_dims, {C(), I({1})}, 0, {2, 1}, {1, 3}},
    {"A([2 1],[2 1])", kA, kA_dims, {I({2, 1}), I({2, 1})}, 0, {2, 2}, {4, 3, 2, 1}},
    {"A(mask,:)", kA, kA_dims, {M({0, 1}), C()}, 0, {1, 2}, {3, 4}},
    {"A(:,:,1)", kA, kA_dims, {C(), C(), I({1})}, 0, {2, 2}, {1, 2, 3, 4}},
    {"A(1,:,:)", kA, kA_dims, {I({1}), C(), C()}, 0, {1, 2}, {1, 2}},
    {"A(:,[])", kA, kA_dims, {C(), I({}, {0, 0})}, 0, {0, 0}, {}},
    // Vector bases keep their orientation.
    {"r([1;2])", kRow, kRow_dims, {I({1, 2}, {2, 1})}, 0, {1, 2}, {10, 20}},
    {"r([1 2])", kRow, kRow_dims, {I({1, 2})}, 0, {1, 2}, {10, 20}},
    {"r(mask)", kRow, kRow_dims, {M({1, 0, 1})}, 0, {1, 2}, {10, 30}},
    {"r(1,mask)", kRow, kRow_dims, {I({1}), M({1, 0, 1})}, 0, {1, 2}, {10, 30}},
    {"r([1 2;3 1])", kRow, kRow_dims, {I({1, 2, 3, 1}, {2, 2})}, 0, {2, 2}, {10, 20, 30, 10}},
    {"c([1 2])", kRow, kCol_dims, {I({1, 2})}, 0, {2, 1}, {10, 20}},
    {"c([1 2;3 1])", kRow, kCol_dims, {I({1, 2, 3, 1}, {2, 2})}, 0, {2, 2}, {10, 20, 30, 10}},
    {"c(mask)", kRow, kCol_dims, {M({1, 0, 1}, {3, 1})}, 0, {2, 1}, {10, 30}},
    {"c(:)", kRow, kCol_dims, {C()}, 0, {3, 1}, {10, 20, 30}},
    // A 1-by-1 base counts as a column first, then as a row.
    {"x([1 1 1])", {5}, {1, 1}, {I({1, 1, 1})}, 0, {3, 1}, {5, 5, 5}},
    {"x([1;1])", {5}, {1, 1}, {I({1, 1}, {2, 1})}, 0, {1, 2}, {5, 5}},
    {"x(1,1,1)", {5}, {1, 1}, {I({1}), I({1}), I({1})}, 0, {1, 1}, {5}},
    // Pages.
    {"a(1,:)", kCube, kCube_dims, {I({1}), C()}, 0, {1, 3, 2}, {1, 2, 3, 7, 8, 9}},
    {"a(1,2,2)", kCube, kCube_dims, {I({1}), I({2}), I({2})}, 0, {1, 1}, {8}},
    {"a(:,2,:)", kCube, kCube_dims, {C(), I({2}), C()}, 0, {2, 1, 2}, {2, 5, 8, 11}},
    {"a(2,[3 1],2)", kCube, kCube_dims, {I({2}), I({3, 1}), I({2})}, 0, {1, 2}, {12, 10}},
    {"a(:,:,2)", kCube, kCube_dims, {C(), C(), I({2})}, 0, {2, 3}, {7, 8, 9, 10, 11, 12}},
    {"a([1 12])", kCube, kCube_dims, {I({1, 12})}, 0, {1, 2}, {1, 12}},
    {"a(page mask)", kCube, kCube_dims, {C(), C(), M({0, 1})}, 0, {2, 3}, {7, 8, 9, 10, 11, 12}},
    {"a(shaped mask)",
     kCube,
     kCube_dims,
     {M({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, kCube_dims)},
     0,
     {2, 1},
     {1, 12}},
    {"a(:)", kCube, kCube_dims, {C()}, 0, {12, 1}, iota(12)},
    {"a()", kCube, kCube_dims, {}, 0, kCube_dims, iota(12)},
    {"A()", kA, kA_dims, {}, 0, kA_dims, kA},
    // Errors.
    {"a(1,2)", kCube, kCube_dims, {I({1}), I({2})}, ST_WRONG_INDEX_COUNT, {}, {}},
    {"A(0)", kA, kA_dims, {I({0})}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(-1)", kA, kA_dims, {I({-1})}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(5)", kA, kA_dims, {I({5})}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(1,3)", kA, kA_dims, {I({1}), I({3})}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(1,1,2)", kA, kA_dims, {I({1}), I({1}), I({2})}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(1.5)", kA, kA_dims, {R(push_half)}, ST_NON_INTEGER_INDEX, {}, {}},
    {"A(NaN)", kA, kA_dims, {R(push_nan_sub)}, ST_NON_INTEGER_INDEX, {}, {}},
    {"A(Inf)", kA, kA_dims, {R(push_inf_sub)}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(1+2i)", kA, kA_dims, {R(push_complex_sub)}, ST_NON_INTEGER_INDEX, {}, {}},
    {"A(struct)", kA, kA_dims, {R(push_struct_sub)}, ST_BAD_INDEX_TYPE, {}, {}},
    {"A('a')", kA, kA_dims, {R(push_char_sub)}, ST_INDEX_OUT_OF_RANGE, {}, {}},
    {"A(short mask)", kA, kA_dims, {M({1, 0, 1})}, ST_BAD_MASK_SIZE, {}, {}},
    {"A(3x2 mask)", kA, kA_dims, {M({1, 0, 0, 1, 1, 1}, {3, 2})}, ST_BAD_MASK_SIZE, {}, {}},
    {"A(mask,1)", kA, kA_dims, {M({1, 0, 1}), I({1})}, ST_BAD_MASK_SIZE, {}, {}},
    {"r(2x2 mask)", {1, 2, 3, 4}, {1, 4}, {M({1, 0, 0, 1}, {2, 2})}, ST_BAD_MASK_SIZE, {}, {}},
};

// Parameterised by the base class so one table covers numeric, text and integer storage.
class GatherTable : public ::testing::TestWithParam<Cls> {};

TEST_P(GatherTable, IndexingTable_ShapesValuesAndErrors) {
    const Cls cls = GetParam();
    for (const GatherCase& c : kGatherCases) {
        SCOPED_TRACE(std::string(c.name) + " on " + cls_name(cls));
        // A fresh engine for each case, so a failing case cannot leave values on the next one's
        // stack.
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        // Each value takes 3 descriptor words, so after a successful gather the base plus the
        // result make a growth of 6.
        const int32_t depth = ctx->desc_top;
        ASSERT_EQ(push_values(ctx, cls, c.base, c.bdims), 0);
        uint32_t colons = push_subs(ctx, c.subs);
        int st = check_and_gather(ctx, int(c.subs.size()), colons);
        ASSERT_EQ(st, c.status);
        // On a failed gather the shape and values are not meaningful, so only the status is
        // compared.
        if (st) continue;
        ASSERT_EQ(ctx->desc_top - depth, 6) << "base and result only";
        Cls got;
        // Position 0 is the result, which must keep the base's class.
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, cls);
        EXPECT_EQ(dims_of(ctx), c.dims);
        EXPECT_EQ(read_values(ctx, 0), c.values);
    }
}

// Logical bases are left out here because they are covered on their own below; the name generator
// turns each class into its test-name suffix.
INSTANTIATE_TEST_SUITE_P(Classes, GatherTable,
                         ::testing::Values(Cls::Double, Cls::Single, Cls::Int8, Cls::Uint16,
                                           Cls::Int64, Cls::Char),
                         [](const auto& info) { return std::string(cls_name(info.param)); });

// push_ndarray returns separate real and imaginary pointers. The result is read as 6 real parts
// followed by 6 imaginary parts, so r[6 + i] must be the negated real part at the same position.
TEST(Gather, ComplexBase_ImaginaryPartsFollowTheirElements) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t dims[3] = {2, 3, 2};
    double *re, *im;
    ASSERT_EQ(push_ndarray(ctx, 3, dims, &re, &im), 0);
    for (int i = 0; i < 12; ++i) {
        re[i] = i + 1;
        im[i] = -(i + 1);
    }
    uint32_t colons = push_subs(ctx, {I({2}), C()});
    ASSERT_EQ(check_and_gather(ctx, 2, colons), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx, 0, &v));
    // The element code shows the result stays complex double rather than dropping its imaginary
    // parts.
    ASSERT_EQ(v.code, uint32_t(ELEM_DOUBLE_COMPLEX));
    EXPECT_EQ(dims_of(ctx), (Dims{1, 3, 2}));
    const double* r = reinterpret_cast<const double*>(v.data);
    // Row 2 of each page of the 2-by-3-by-2 array: positions 3 to 5 on page 1 and 9 to 11 on page
    // 2, holding 1-based values 4 to 6 and 10 to 12.
    const double want[6] = {4, 5, 6, 10, 11, 12};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i], want[i]);
        EXPECT_EQ(r[6 + i], -want[i]);
    }
}

TEST(Gather, LogicalBase_GivesLogical) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // [1 0; 1 1] stored row by row, so column 2 is positions 1 and 3, which gives {0, 1}.
    ASSERT_EQ(push_values(ctx, Cls::Logical, {1, 0, 1, 1}, {2, 2}), 0);
    uint32_t colons = push_subs(ctx, {C(), I({2})});
    ASSERT_EQ(check_and_gather(ctx, 2, colons), 0);
    Cls got;
    ASSERT_TRUE(class_of(ctx, 0, &got));
    EXPECT_EQ(got, Cls::Logical);
    EXPECT_EQ(read_values(ctx, 0), (Values{0, 1}));
}

TEST(Gather, EmptyBase_ColonGivesEmptyAndIndexIsOutOfRange) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_empty(ctx), 0);
    // Colon mask 1 with nothing pushed: the sole subscript is a colon and the empty base is
    // already on top.
    ASSERT_EQ(check_and_gather(ctx, 1, 1), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{0, 0}));
    // The base for this gather is the empty result of the previous one, which sits on top; each
    // later step likewise indexes the result left before it.
    uint32_t colons = push_subs(ctx, {C(), I({5})});
    ASSERT_EQ(check_and_gather(ctx, 2, colons), 0) << "a colon of an empty base wins";
    EXPECT_EQ(dims_of(ctx), (Dims{0, 0}));
    // No colons here, so the mask that push_subs returns is not needed and 0 is passed directly.
    push_subs(ctx, {I({1})});
    EXPECT_EQ(check_and_gather(ctx, 1, 0), ST_INDEX_OUT_OF_RANGE);
}

TEST(Gather, MoreThanSixteenSubscripts_BadDimension) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Double, {7}, {1, 1}), 0);
    // Seventeen subscripts, one past the sixteen that the gather accepts; the 1-by-1 base makes
    // every index 1 valid on its own.
    std::vector<Sub> subs(17, I({1}));
    uint32_t colons = push_subs(ctx, subs);
    EXPECT_EQ(check_and_gather(ctx, 17, colons), ST_BAD_DIMENSION);
    SubscriptPlan plan;
    // Resolution refuses 17 subscripts with its own status, even though the base dimensions are
    // null.
    EXPECT_EQ(subscripts_resolve(ctx, 2, nullptr, 0, nullptr, 17, colons, 0, &plan),
              ST_OUT_OF_RANGE);
}

TEST(Gather, FailedGather_LeavesTheSubscriptValues) {
    // A retry (as a method, or on doubles) must see the indices it was given.
    const std::vector<Sub> cases[] = {
        {I({1, 2}), I({3})},      // 29 on the second subscript
        {I({2}), M({1, 0, 1})},   // 33
        {I({1}), I({2}), I({2})}, // 29 beyond the base
        {I({4, 9}, {2, 1})},      // 29, one subscript
    };
    // Each case fails in a different way: out of range on a later subscript, a wrong mask length,
    // a subscript past the base's dimensions, and a single linear subscript.
    for (const auto& subs : cases) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        ASSERT_EQ(push_values(ctx, Cls::Double, kA, kA_dims), 0);
        uint32_t colons = push_subs(ctx, subs);
        const int t = int(subs.size());
        EXPECT_NE(check_and_gather(ctx, t, colons), 0);
        // Three descriptor words per value: the base plus t subscripts, with no partial result
        // left behind.
        ASSERT_EQ(ctx->desc_top - depth, 3 * (t + 1)) << "base and subscripts stay";
        for (int j = 0; j < t; ++j)
            EXPECT_EQ(read_values(ctx, t - 1 - j), subs[j].v) << "subscript " << j;
    }
}

TEST(Gather, FullDataStack_RetryAfterGrowthGivesTheSameResult) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // 300 columns give a 2-by-300 base of 600 values, large enough that its gathered copy cannot
    // fit in the slack.
    const int cols = 300;
    // A filler leaves room for the base and its subscripts, not the result.
    const int32_t filler = ctx->data_cap - ctx->data_top - 2 * cols - 2 - 50;
    ASSERT_GT(filler, 0);
    // A single filler value of zeros fills the data stack up to a fixed slack, so only the base
    // and the two indices still fit.
    ASSERT_EQ(push_zeros(ctx, false, 1, filler), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, iota(2 * cols), {2, cols}), 0);
    uint32_t colons = push_subs(ctx, {I({2, 1}), C()});
    ASSERT_EQ(check_and_gather(ctx, 2, colons), ST_DATA_OVERFLOW);
    // The overflow leaves the [2 1] subscript on top unchanged, so the same call can be repeated.
    EXPECT_EQ(read_values(ctx, 0), (Values{2, 1}));
    // Growth may move the context, so ctx is read again before the retry; colons is still valid
    // because the stack contents did not change.
    ASSERT_EQ(eng.grow(eng.size() * 2, ST_DATA_OVERFLOW), 0);
    ctx = eng.ctx();
    ASSERT_EQ(check_and_gather(ctx, 2, colons), 0);
    Values want = iota(2 * cols);
    // Rows 2 then 1 of a row-by-row store: values 301 to 600 come first, then 1 to 300, which is
    // iota rotated by one row.
    std::rotate(want.begin(), want.begin() + cols, want.end());
    EXPECT_EQ(read_values(ctx, 0), want);
}

TEST(Gather, CheckedIndicesKeepTheirValuesAndBecomeInt32) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // Three subscripts with no base descriptor and no position: uint8 [3 1], the text "b", and a
    // logical mask.
    ASSERT_EQ(push_values(ctx, Cls::Uint8, {3, 1}), 0);
    ASSERT_EQ(push_text(ctx, "b"), 0);
    ASSERT_EQ(push_values(ctx, Cls::Logical, {1, 0}), 0);
    ASSERT_EQ(subscripts_check(ctx, 3, 0, nullptr, nullptr), 0);
    EXPECT_EQ(read_values(ctx, 2), (Values{3, 1}));
    // The text subscript is replaced by its character code as a number.
    EXPECT_EQ(read_values(ctx, 1), (Values{98}));
    ArrayView v;
    // The numeric subscript keeps its values but is now stored as int32 elements.
    ASSERT_TRUE(array_view(ctx, 2, &v));
    EXPECT_EQ(v.code, uint32_t(ELEM_INT32));
    EXPECT_TRUE(value_is_logical(ctx, 0)) << "masks stay logical";
}

TEST(Gather, DeferringBase_LeavesSubscriptsUnchecked) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // A function-reference base, whose descriptor lets the check leave the struct subscript as it
    // is instead of reporting a bad index type.
    ASSERT_EQ(push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {0}), 0);
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    ASSERT_EQ(subscripts_check(ctx, 1, 0, value_descriptor(ctx, 1), nullptr), 0);
    EXPECT_TRUE(value_is_struct(ctx, 0));
}

// ---------------------------------------------------------------------------
// A gather against a naive reference on random shapes, classes and subscripts.

TEST(Gather, RandomShapesAndClasses_MatchNaiveReference) {
    // A fixed seed so that a failing round can be reproduced by its number in the trace.
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Cls classes[] = {Cls::Double, Cls::Single, Cls::Int8, Cls::Uint16,
                           Cls::Int32,  Cls::Uint64, Cls::Char, Cls::Logical};
    for (int round = 0; round < 400; ++round) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const Cls cls = classes[pick(0, 7)];
        int nd = pick(2, 4);
        Dims bd(nd);
        for (int32_t& d : bd)
            d = pick(1, 4);
        int64_t n = dims_count(bd);
        Values base(n);
        for (auto& x : base)
            x = cls == Cls::Logical ? pick(0, 1) : pick(0, 100);
        ASSERT_EQ(push_values(ctx, cls, base, bd), 0);
        // Stored dimensions drop trailing 1s.
        ArrayView bv;
        // The stored shape can be shorter than bd, for example {3, 1, 1} may be kept with fewer
        // dimensions, so the reference must use the dimensions the engine actually holds.
        ASSERT_TRUE(array_view(ctx, 0, &bv));
        bd.assign(bv.dims, bv.dims + bv.ndims);
        nd = bv.ndims;

        // About one round in four uses a single linear subscript; the others use one subscript per
        // stored dimension, or one more whose extent is 1.
        const int t = pick(0, 3) == 0 ? 1 : nd + pick(0, 1);
        std::vector<Sub> subs;
        std::vector<std::vector<int64_t>> sel(t); // 0-based positions per subscript
        for (int j = 0; j < t; ++j) {
            // A linear subscript ranges over all n elements, a subscript on a stored dimension
            // over that dimension, and an extra trailing one over 1.
            int64_t extent = t == 1 ? n : (j < nd ? bd[j] : 1);
            int kind = pick(0, 2);
            // A colon in the last place of several subscripts spans all remaining dimensions, as
            // the Resolve test shows, so such a pick falls through to an index list.
            if (kind == 0 && !(j == t - 1 && t > 1)) { // no last colon: it would swallow pages
                subs.push_back(C());
                for (int64_t p = 0; p < extent; ++p)
                    sel[j].push_back(p);
            } else if (kind == 1 || kind == 0) {
                // Zero to four indices, each in 1..extent and repeats allowed, with a random
                // orientation; an empty list is given as 0-by-0.
                Values v(pick(0, 4));
                for (auto& x : v) {
                    x = pick(1, int(extent));
                    sel[j].push_back(int64_t(x) - 1);
                }
                Dims d = pick(0, 1) ? Dims{1, int32_t(v.size())} : Dims{int32_t(v.size()), 1};
                if (v.empty()) d = {0, 0};
                subs.push_back(I(v, d));
            } else {
                // The mask is exactly one entry per position along the subscript, so its length
                // always matches.
                Values m(extent);
                for (int64_t p = 0; p < extent; ++p) {
                    m[p] = pick(0, 1);
                    if (m[p] != 0) sel[j].push_back(p);
                }
                subs.push_back(M(m));
            }
        }
        // The reference: selections in storage order, the column fastest.
        Values want;
        // The product of the selection sizes is zero when any selection is empty; the loop then
        // adds nothing and want stays empty.
        int64_t total = 1;
        for (auto& s : sel)
            total *= int64_t(s.size());
        std::vector<size_t> k(t, 0);
        for (int64_t e = 0; e < total; ++e) {
            if (t == 1) {
                want.push_back(base[sel[0][k[0]]]);
            } else {
                std::vector<int64_t> s(t);
                for (int j = 0; j < t; ++j)
                    s[j] = sel[j][k[j]];
                want.push_back(base[naive_position(s, bd)]);
            }
            // Advance: subscript 1 fastest, then 0, then 2, 3, ...
            for (int q = 0; q < t; ++q) {
                // Maps the odometer digit q to a subscript: for t = 3 the order is 1, 0, 2.
                // Subscript 1 goes fastest because storage is row by row, and a linear subscript
                // uses only 0.
                int j = t == 1 ? 0 : q < 2 ? 1 - q : q;
                if (++k[j] < sel[j].size()) break;
                k[j] = 0;
            }
        }
        uint32_t colons = push_subs(ctx, subs);
        SCOPED_TRACE(::testing::Message() << "round " << round << " class " << cls_name(cls));
        ASSERT_EQ(check_and_gather(ctx, t, colons), 0);
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, cls);
        EXPECT_EQ(read_values(ctx, 0), want);
        if (t > 1) {
            Dims counts;
            for (auto& s : sel)
                counts.push_back(int32_t(s.size()));
            // Trailing counts of 1 beyond the second dimension are dropped, as the engine drops
            // them when it stores a value.
            while (counts.size() > 2 && counts.back() == 1)
                counts.pop_back();
            if (total == 0) counts = {0, 0};
            // A 1-by-m base indexed by a non-colon first subscript and a mask last is left out of
            // the shape check; its values are still compared above.
            bool row_rule = subs[0].kind != Sub::Colon && subs[t - 1].kind == Sub::Mask &&
                            nd == 2 && bd[0] == 1;
            if (!row_rule) {
                EXPECT_EQ(dims_of(ctx), counts);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Resolution for assignments and deletion.

TEST(Resolve, GrowthOfVectorsAndByDimension) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    SubscriptPlan plan;
    // resolve takes the base shape, then a right-hand-side shape, then the subscript count, colon
    // mask and flags.
    const int32_t row[2] = {1, 2}, square[2] = {2, 2};

    push_subs(ctx, {I({5, 3})});
    ASSERT_EQ(subscripts_check(ctx, 1, 0, nullptr, nullptr), 0);
    // Growing a 1-by-2 row with [5 3] keeps it a row and stretches it to the largest index, giving
    // 1-by-5.
    ASSERT_EQ(subscripts_resolve(ctx, 2, row, 0, nullptr, 1, 0, RESOLVE_GROW, &plan), 0);
    EXPECT_TRUE(plan.growth);
    EXPECT_EQ(Dims(plan.grown, plan.grown + plan.grown_ndims), (Dims{1, 5}));
    // Removes the checked subscript so that each step starts again from an empty stack.
    pop_top(ctx);

    push_subs(ctx, {I({5})}); // a matrix does not grow by linear index
    ASSERT_EQ(subscripts_check(ctx, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(subscripts_resolve(ctx, 2, square, 0, nullptr, 1, 0, RESOLVE_GROW, &plan),
              ST_INDEX_OUT_OF_RANGE);
    pop_top(ctx);

    const int32_t column[2] = {3, 1};
    push_subs(ctx, {I({6})});
    ASSERT_EQ(subscripts_check(ctx, 1, 0, nullptr, nullptr), 0);
    // A 3-by-1 column grows along its length: index 6 gives 6-by-1.
    ASSERT_EQ(subscripts_resolve(ctx, 2, column, 0, nullptr, 1, 0, RESOLVE_GROW, &plan), 0);
    EXPECT_EQ(Dims(plan.grown, plan.grown + plan.grown_ndims), (Dims{6, 1}));
    pop_top(ctx);

    push_subs(ctx, {I({2}), I({3})});
    ASSERT_EQ(subscripts_check(ctx, 2, 0, nullptr, nullptr), 0);
    // With no base dimensions, subscripts (2, 3) set the grown shape directly to 2-by-3.
    ASSERT_EQ(subscripts_resolve(ctx, 0, nullptr, 0, nullptr, 2, 0, RESOLVE_GROW, &plan), 0);
    EXPECT_TRUE(plan.growth);
    EXPECT_EQ(Dims(plan.grown, plan.grown + plan.grown_ndims), (Dims{2, 3}));
    stack_drop_below(ctx, 0, 2);

    push_subs(ctx, {I({1}), I({2})});
    ASSERT_EQ(subscripts_check(ctx, 2, 0, nullptr, nullptr), 0);
    // (1, 2) lies inside the 2-by-2 base, so no growth is planned.
    ASSERT_EQ(subscripts_resolve(ctx, 2, square, 0, nullptr, 2, 0, RESOLVE_GROW, &plan), 0);
    EXPECT_FALSE(plan.growth);
}

TEST(Resolve, ColonOfEmptyBaseTakesTheRightHandSide) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    SubscriptPlan plan;
    const int32_t rhs[2] = {1, 4};
    // No subscripts are pushed because every one is a colon. On an empty base the colon takes its
    // count from the 1-by-4 right-hand side: 4 for a single colon.
    ASSERT_EQ(subscripts_resolve(ctx, 0, nullptr, 2, rhs, 1, 1, RESOLVE_GROW, &plan), 0);
    EXPECT_EQ(plan.count[0], 4);
    // Mask 3 makes both subscripts colons, which take the right-hand side's 1 and 4 and give a
    // grown 1-by-4 shape.
    ASSERT_EQ(subscripts_resolve(ctx, 0, nullptr, 2, rhs, 2, 3, RESOLVE_GROW, &plan), 0);
    EXPECT_EQ(plan.count[0], 1);
    EXPECT_EQ(plan.count[1], 4);
    EXPECT_EQ(Dims(plan.grown, plan.grown + plan.grown_ndims), (Dims{1, 4}));
}

TEST(Resolve, SortMerge_SortsAndDropsRepeats) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    SubscriptPlan plan;
    const int32_t row[2] = {1, 5};
    push_subs(ctx, {I({3, 1, 3})});
    ASSERT_EQ(subscripts_check(ctx, 1, 0, nullptr, nullptr), 0);
    // [3 1 3] is sorted and its repeated 3 merged, leaving two indices and a total of 2.
    ASSERT_EQ(subscripts_resolve(ctx, 2, row, 0, nullptr, 1, 0, RESOLVE_SORT_MERGE, &plan), 0);
    ASSERT_EQ(plan.count[0], 2);
    EXPECT_EQ(plan.index[0][0], 1) << "index lists stay 1-based";
    EXPECT_EQ(plan.index[0][1], 3);
    EXPECT_EQ(plan.total, 2);
}

TEST(Resolve, LastColonSpansTheRemainingDimensions) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    SubscriptPlan plan;
    const int32_t cube[3] = {2, 3, 4};
    push_subs(ctx, {I({1})});
    ASSERT_EQ(subscripts_check(ctx, 1, 0, nullptr, nullptr), 0);
    // Mask 2 makes the second and last subscript a colon, so it spans 3 * 4 = 12 positions; with
    // the first subscript fixed at 1 the total is 12 over 3 dimensions.
    ASSERT_EQ(subscripts_resolve(ctx, 3, cube, 0, nullptr, 2, 2, 0, &plan), 0);
    EXPECT_EQ(plan.ndims, 3);
    EXPECT_EQ(plan.total, 12);
}

// ---------------------------------------------------------------------------
// Positions and walks.

TEST(Walks, ArrayLinearIndex_RowByRowThenPages) {
    const int32_t dims[3] = {2, 3, 4};
    const int64_t one[1] = {7}, two[2] = {1, 2}, three[3] = {1, 2, 3};
    // Subscripts are 0-based and row by row. One subscript is already linear; (1, 2) is 1*3 + 2 =
    // 5; adding page 3 adds 3 * 6. No subscripts give 0.
    EXPECT_EQ(array_linear_index(0, nullptr, 3, dims), 0);
    EXPECT_EQ(array_linear_index(1, one, 3, dims), 7);
    EXPECT_EQ(array_linear_index(2, two, 3, dims), 5);
    EXPECT_EQ(array_linear_index(3, three, 3, dims), 3 * 6 + 5);
    const int64_t beyond[4] = {1, 2, 3, 0};
    // A fourth subscript of 0 past the three dimensions adds nothing, so the position stays 23.
    EXPECT_EQ(array_linear_index(4, beyond, 3, dims), 23);
}

TEST(Walks, ReduceDimSetup_DefaultDimension) {
    struct Case {
        Dims dims;
        int want;
    } cases[] = {{{1, 5}, 1}, {{1, 1}, 0}, {{0, 5}, 1}, {{3, 1}, 0}, {{1, 1, 4}, 2}};
    for (const Case& c : cases) {
        int dim = -1;
        DimWalk w;
        reduce_dim_setup(&dim, &w, int(c.dims.size()), c.dims.data());
        EXPECT_EQ(dim, c.want);
    }
}

TEST(Walks, ReduceDimSetup_VisitsEveryElementOnceAlongTheDimension) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        Dims dims(4);
        for (int32_t& d : dims)
            d = std::uniform_int_distribution<int>(1, 4)(rng);
        const int64_t n = dims_count(dims);
        // Dimensions 4 and 5 lie beyond the array and still have to produce a walk that covers
        // every element.
        for (int d = 0; d < 6; ++d) { // dimensions 4 and 5 lie beyond the array
            int dim = d;
            DimWalk w;
            reduce_dim_setup(&dim, &w, 4, dims.data());
            // outer, stride and length together must split the n elements exactly.
            ASSERT_EQ(w.outer * w.stride * w.length, n);
            std::vector<int> seen(n, 0);
            for (int64_t o = 0; o < w.outer; ++o) {
                for (int64_t i = 0; i < w.stride; ++i) {
                    for (int64_t l = 0; l < w.length; ++l) {
                        // Element l along the dimension lies stride apart, and each outer block
                        // spans length * stride elements.
                        int64_t at = o * w.length * w.stride + l * w.stride + i;
                        ++seen[at];
                        std::vector<int64_t> s = naive_subscripts(at, dims);
                        // Padding with zeros gives subscripts for dimensions past the array, which
                        // must always match l there.
                        s.resize(6, 0);
                        EXPECT_EQ(s[d], l);
                    }
                }
            }
            for (int64_t i = 0; i < n; ++i)
                EXPECT_EQ(seen[i], 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Containers.

// Indexes the container on top through its offset table.
int index_container(EngineContext* ctx, const std::vector<Sub>& subs) {
    // The offset table, with false as the third argument, is pushed above the container and serves
    // as the numeric base that the subscripts index.
    if (int st = container_offset_table(ctx, 0, false)) return st;
    uint32_t colons = push_subs(ctx, subs);
    int t = int(subs.size());
    int st = check_and_gather(ctx, t, colons);
    if (st) return st;
    stack_drop_below(ctx, 1, 1); // the table
    // After the table is dropped, the container sits at position 1 with the gathered offsets on
    // top, which container_gather turns into the indexed container.
    return container_gather(ctx, 1, 0);
}

TEST(ContainerGather, CellIndexedThroughItsOffsetTable) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1, 2, 3, 4}), 0);
    const int32_t d[2] = {2, 2};
    // Reshaped to 2-by-2 and stored row by row, so row 2 is the numbers {3, 4}.
    ASSERT_EQ(top_reshape_container(ctx, 2, d), 0);
    ASSERT_EQ(index_container(ctx, {I({2}), C()}), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 2}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{3, 4}));
}

TEST(ContainerGather, ListIndexedGivesCellOfTheIndexShape) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {10, 20, 30}), 0);
    ASSERT_EQ(index_container(ctx, {I({3, 1, 3}, {3, 1})}), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 3})) << "a row base keeps its orientation";
    // Index [3 1 3] repeats its element 3, so the cell holds 30, 10, 30.
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{30, 10, 30}));
}

TEST(ContainerGather, StructArrayIndexedGivesStructOrStructArray) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    for (double x : {1.0, 2.0, 3.0})
        ASSERT_EQ(push_struct(ctx, {{"a", x}, {"b", -x}}), 0);
    // The three structs on the stack become one list, then a struct array that is reshaped to
    // 1-by-3.
    ASSERT_EQ(push_list_or_struct(ctx, 3, false, nullptr, 0), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    const int32_t row[2] = {1, 3};
    ASSERT_EQ(top_reshape_container(ctx, 2, row), 0);

    // A duplicate keeps the struct array on the stack for the mask gather after the first gather
    // has used the copy.
    ASSERT_EQ(stack_dup(ctx, 0, 1), 0);
    ASSERT_EQ(index_container(ctx, {I({2})}), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT);
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{2}));
    stack_drop_below(ctx, 0, 2);

    // Mask [1 0 1] keeps elements 1 and 3, a struct array of two, while the scalar index above
    // gave a single struct.
    ASSERT_EQ(index_container(ctx, {M({1, 0, 1})}), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT_ARRAY);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 2}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 3}));
}

TEST(ContainerGather, GatherOfNothing_GivesEmptyListOrStruct) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1, 2}), 0);
    ASSERT_EQ(index_container(ctx, {I({}, {0, 0})}), 0);
    // The empty gather yields a container with zero elements that keeps the list kind.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_LIST}));
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    // A zero mask on the single struct yields an empty container of struct kind.
    ASSERT_EQ(index_container(ctx, {M({0})}), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_STRUCT}));
}

TEST(ContainerGather, OffsetTable_AbsoluteAndRelative) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1, 2, 3}), 0);
    uint64_t* first = value_payload(ctx, 0);
    ASSERT_EQ(container_offset_table(ctx, 0, false), 0);
    // Relative offsets start at 0 for the first element and step 3 words per number element.
    EXPECT_EQ(read_values(ctx, 0), (Values{0, 3, 6}));
    // true gives offsets measured from the start of the data stack; position 1 is the list, since
    // the first table is now on top.
    ASSERT_EQ(container_offset_table(ctx, 1, true), 0);
    const long double base = first - ctx->data_base;
    EXPECT_EQ(read_values(ctx, 0), (Values{base, base + 3, base + 6}));
    // The three elements fill 9 words starting at the payload, so the count over those words is 3.
    EXPECT_EQ(container_count(first, 9), 3);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // A plain number is not a container, so no offset table can be built for it.
    EXPECT_EQ(container_offset_table(ctx, 0, false), ST_WRONG_TYPE);
}

TEST(ContainerGather, GatherOfBadOffsets_Refused) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1, 2}), 0);
    // Offset 40 points past the list's few records and is refused.
    ASSERT_EQ(push_values(ctx, Cls::Int32, {0, 40}), 0);
    EXPECT_EQ(container_gather(ctx, 1, 0), ST_ILLEGAL);
    pop_top(ctx);
    // Offsets given as doubles rather than int32 are refused as well.
    ASSERT_EQ(push_values(ctx, Cls::Double, {0}), 0);
    EXPECT_EQ(container_gather(ctx, 1, 0), ST_ILLEGAL);
}

TEST(ContainerGather, GatherRecords_WholeRunOrByIndex) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t depth = ctx->desc_top;
    ASSERT_EQ(push_number_list(ctx, {10, 20, 30}), 0);
    const uint64_t* run = value_payload(ctx, 0);
    // true takes the first 2 records of the run in order.
    ASSERT_EQ(gather_records(ctx, run, 2, true), 0);
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{10, 20}));
    pop_top(ctx);

    ASSERT_EQ(push_values(ctx, Cls::Int32, {3, 1, 3}), 0);
    // false reads 1-based int32 indices from the top and replaces them with the gathered records.
    ASSERT_EQ(gather_records(ctx, run, 3, false), 0);
    EXPECT_EQ(ctx->desc_top - depth, 6) << "the index array is removed";
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{30, 10, 30}));
    pop_top(ctx);

    ASSERT_EQ(push_values(ctx, Cls::Int32, {4}), 0);
    // Index 4 is past the 3 records.
    EXPECT_EQ(gather_records(ctx, run, 3, false), ST_INDEX_OUT_OF_RANGE);
    pop_top(ctx);
    ASSERT_EQ(push_values(ctx, Cls::Uint8, {1}), 0);
    // Indices must be int32; uint8 indices are refused.
    EXPECT_EQ(gather_records(ctx, run, 3, false), ST_ILLEGAL);
}

TEST(ContainerGather, DataScratch_IsOutOfReachOfPushesAndGivenBack) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t cap = ctx->data_cap;
    {
        DataScratch scratch(ctx);
        int32_t* words;
        // Counts are in int32 words, two per data slot, so this takes all but two free slots of
        // the data stack.
        ASSERT_EQ(scratch.take(int64_t(cap - ctx->data_top - 2) * 2, &words), 0);
        // The two remaining slots hold the first push_real but not a second; the scratch words
        // cannot be reached by pushes.
        EXPECT_EQ(push_real(ctx, 1), 0);
        EXPECT_EQ(push_real(ctx, 2), ST_DATA_OVERFLOW);
        int32_t* more;
        EXPECT_EQ(scratch.take(4, &more), ST_DATA_OVERFLOW);
    }
    // Once the scratch is destroyed, data_cap is back to its value from before the take.
    EXPECT_EQ(ctx->data_cap, cap);
}

} // namespace
