// reshape, squeeze, permute, ipermute, sub2ind and ind2sub on N-d arrays of
// every class and on containers, against a simple reference.
#include <algorithm>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "engine/corefun/corefun.h"
#include "tests/engine/core/nd_reference.h"
#include "tests/engine/value_readers.h"

namespace {

using Values = std::vector<long double>;
using Dims = std::vector<int32_t>;

// Each test builds a fresh TestEngine, pushes operands onto its value stack with the reader
// helpers, calls one core_ function with an argument count or a flag, checks the returned status,
// and on success inspects the value on top for its dimensions, class and elements. Failing calls
// are only checked for their status, so a table row's expected dimensions matter only when its
// status is 0. Permutations are compared with naive_permute, which is built on naive_subscripts
// and naive_position. kClasses has seven entries, and the random permute test picks a class with
// round % 7, so that count must match the array.
const Cls kClasses[] = {Cls::Double, Cls::Single, Cls::Int8,   Cls::Uint16,
                        Cls::Int64,  Cls::Char,   Cls::Logical};

// Elements 1, 2, 3, ... (0 and 1 alternating for logical).
Values counting(Cls c, int64_t n) {
    // Non-logical classes get 1..n, so any reordering shows up in read_values. Logical elements
    // are 1 where i is a multiple of 3, so n = 4 gives 1, 0, 0, 1.
    Values v(n);
    for (int64_t i = 0; i < n; ++i)
        v[i] = c == Cls::Logical ? (i % 3 == 0) : i + 1;
    return v;
}

// A size argument of reshape: a vector, a scalar or the placeholder [].
struct Arg {
    // push_arg turns each kind into a different stack value: a double row, a real scalar or an
    // empty array.
    enum Kind { Vector, Scalar, Empty } kind;
    std::vector<double> v;
};
Arg V(std::vector<double> v) {
    return {Arg::Vector, std::move(v)};
}
Arg S(double x) {
    return {Arg::Scalar, {x}};
}
// E stands for the [] that reshape fills in from the element count, as in the case "reshape(1:6,
// [], 2)", which gives 3x2.
const Arg E = {Arg::Empty, {}};

// base is the input's dimensions, and the input is filled by counting. args are the size arguments
// that follow it. status is the expected return code. dims is the expected result shape.
struct ReshapeCase {
    const char* name;
    Dims base;
    std::vector<Arg> args;
    int status;
    Dims dims;
};

// By these rows, vector sizes are truncated ([2.9 3.2] becomes 2x3) while a non-integer scalar is
// rejected. A lone size or no size gives a column, and trailing ones are dropped (1, 6, 1 becomes
// 1x6). A placeholder that cannot divide the count fails: 6 / 4 is not whole. Two placeholders are
// a bad argument, and 17 size entries are out of range.
const ReshapeCase kReshapeCases[] = {
    {"reshape(1:6, [], 2)", {1, 6}, {E, S(2)}, 0, {3, 2}},
    {"reshape(1:6, [], 4)", {1, 6}, {E, S(4)}, ST_BAD_SIZE, {}},
    {"reshape(1:6, [2 3])", {1, 6}, {V({2, 3})}, 0, {2, 3}},
    {"reshape(1:6, [2.9 3.2])", {1, 6}, {V({2.9, 3.2})}, 0, {2, 3}},
    {"reshape(1:6, 6)", {1, 6}, {V({6})}, 0, {6, 1}},
    {"reshape(1:6)", {1, 6}, {}, 0, {6, 1}},
    {"reshape(x, [])", {1, 1}, {V({})}, 0, {1, 1}},
    {"reshape(1:6, [])", {1, 6}, {V({})}, ST_BAD_SIZE, {}},
    {"reshape([], 0, 5)", {0, 0}, {S(0), S(5)}, 0, {0, 0}},
    {"reshape([], 0, [])", {0, 0}, {S(0), E}, 0, {0, 0}},
    {"reshape(1:4, 4, 1073741825)", {1, 4}, {S(4), S(1073741825)}, ST_BAD_SIZE, {}},
    {"reshape(1:6, [], [])", {1, 6}, {E, E}, ST_BAD_ARGUMENT, {}},
    {"reshape(1:6, -1, -6)", {1, 6}, {S(-1), S(-6)}, ST_BAD_SIZE, {}},
    {"reshape(1:6, 2.5, 2)", {1, 6}, {S(2.5), S(2)}, ST_NON_INTEGER, {}},
    {"reshape(1:6, [1 2])", {1, 6}, {V({1, 2})}, ST_BAD_SIZE, {}},
    {"reshape(1:6, [2 -3])", {1, 6}, {V({2, -3})}, ST_BAD_SIZE, {}},
    {"reshape(17 entries)", {1, 1}, {V(std::vector<double>(17, 1))}, ST_OUT_OF_RANGE, {}},
    {"reshape(a, 4, 6)", {2, 3, 4}, {S(4), S(6)}, 0, {4, 6}},
    {"reshape(a, 24, 1)", {2, 3, 4}, {S(24), S(1)}, 0, {24, 1}},
    {"reshape(1:24, 2, 3, 4)", {1, 24}, {S(2), S(3), S(4)}, 0, {2, 3, 4}},
    {"reshape(1:24, 2, [], 2)", {1, 24}, {S(2), E, S(2)}, 0, {2, 6, 2}},
    {"reshape(1:6, 1, 6, 1)", {1, 6}, {S(1), S(6), S(1)}, 0, {1, 6}},
    {"reshape(a, [1 1 24])", {2, 3, 4}, {V({1, 1, 24})}, 0, {1, 1, 24}},
};

// Returns the push status so a failed push stops the test through ASSERT_EQ.
int push_arg(EngineContext* ctx, const Arg& a) {
    switch (a.kind) {
    case Arg::Vector:
        return push_row(ctx, a.v);
    case Arg::Scalar:
        return push_real(ctx, a.v[0]);
    default:
        return push_empty(ctx);
    }
}

TEST(Reshape, SizeTable_EveryClassKeepsItsElements) {
    for (Cls cls : kClasses) {
        for (const ReshapeCase& c : kReshapeCases) {
            SCOPED_TRACE(std::string(c.name) + " on " + cls_name(cls));
            TestEngine eng;
            EngineContext* ctx = eng.ctx();
            // Captured before anything is pushed, so the later difference counts only what
            // core_reshape leaves behind.
            const int32_t depth = ctx->desc_top;
            const Values values = counting(cls, dims_count(c.base));
            ASSERT_EQ(push_values(ctx, cls, values, c.base), 0);
            for (const Arg& a : c.args)
                ASSERT_EQ(push_arg(ctx, a), 0);
            // The argument count includes the array itself, so one more than the size arguments.
            int st = core_reshape(ctx, int(c.args.size()) + 1);
            ASSERT_EQ(st, c.status);
            if (st) continue;
            // The call must consume the array and its size arguments and leave one result, which
            // takes three descriptor slots.
            EXPECT_EQ(ctx->desc_top - depth, 3);
            EXPECT_EQ(dims_of(ctx), c.dims);
            Cls got;
            ASSERT_TRUE(class_of(ctx, 0, &got));
            EXPECT_EQ(got, cls);
            // Comparing with the input values in order shows that reshape only relabels dimensions
            // and never moves elements, for every class.
            EXPECT_EQ(read_values(ctx, 0), values);
        }
    }
}

// The array operand is a function reference, which reshape rejects as a wrong argument type before
// looking at the sizes.
TEST(Reshape, WrongTypes) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {1}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(core_reshape(ctx, 3), ST_WRONG_ARG_TYPE);
    // Clears the three operands left by the failed call, so the next case starts on an empty
    // stack.
    stack_drop_below(ctx, 0, 3);
    ASSERT_EQ(push_row(ctx, {1, 2}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1, 2}), 0);
    // Here the array is valid but the size is an int8 row, which gives ST_WRONG_TYPE.
    EXPECT_EQ(core_reshape(ctx, 2), ST_WRONG_TYPE) << "a size vector is a double matrix";
}

TEST(Reshape, Containers) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // A 2x2 cell reshaped to 1x4 must stay a cell and keep its element order.
    ASSERT_EQ(push_number_cell(ctx, {1, 2, 3, 4}, {2, 2}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_real(ctx, 4), 0);
    ASSERT_EQ(core_reshape(ctx, 3), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 4}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2, 3, 4}));
    pop_top(ctx);

    // The list's shape is 1x4: reshaping it to [1 4] leaves the stack image identical. The list
    // left on top is then reused by the next two calls.
    ASSERT_EQ(push_number_list(ctx, {1, 2, 3, 4}), 0);
    StackImage before = stack_image(ctx);
    ASSERT_EQ(push_row(ctx, {1, 4}), 0);
    ASSERT_EQ(core_reshape(ctx, 2), 0);
    EXPECT_TRUE(stack_image(ctx) == before) << "a list that keeps its shape stays a list";
    ASSERT_EQ(push_row(ctx, {2, 2}), 0);
    // A shape other than a row turns the list into a cell.
    ASSERT_EQ(core_reshape(ctx, 2), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{2, 2}));
    ASSERT_EQ(push_row(ctx, {3, 1}), 0);
    // The cell holds 4 elements, so a 3x1 shape is a bad size.
    EXPECT_EQ(core_reshape(ctx, 2), ST_BAD_SIZE);
}

// By these cases, dimensions of one are removed and the result is padded back to at least two
// dimensions. A 1xN row becomes Nx1, and matrices with no singleton dimension stay as they are.
TEST(Squeeze, DropsDimensionsOfOne) {
    struct Case {
        Dims in, out;
    } cases[] = {
        {{1, 5}, {5, 1}},       {{5, 1}, {5, 1}},
        {{1, 1, 3}, {3, 1}},    {{2, 1, 3}, {2, 3}},
        {{2, 3}, {2, 3}},       {{1, 1}, {1, 1}},
        {{0, 0}, {0, 0}},       {{1, 1, 1, 2}, {2, 1}},
        {{1, 2, 1, 3}, {2, 3}}, {{2, 1, 2, 1, 2}, {2, 2, 2}},
    };
    for (Cls cls : kClasses) {
        for (const Case& c : cases) {
            TestEngine eng;
            EngineContext* ctx = eng.ctx();
            const Values values = counting(cls, dims_count(c.in));
            ASSERT_EQ(push_values(ctx, cls, values, c.in), 0);
            // An argument count of -1 selects squeeze in core_reshape.
            ASSERT_EQ(core_reshape(ctx, -1), 0);
            EXPECT_EQ(dims_of(ctx), c.out) << cls_name(cls);
            EXPECT_EQ(read_values(ctx, 0), values);
        }
    }
}

// ---------------------------------------------------------------------------
// permute and ipermute.

// The elements of an array of dimensions d permuted by order (result
// dimension i is dimension order[i]), computed element by element.
Values naive_permute(const Values& a, const Dims& d, const std::vector<int>& order, Dims* rd) {
    rd->clear();
    for (int o : order)
        rd->push_back(o < int(d.size()) ? d[o] : 1);
    Values out(a.size());
    for (int64_t e = 0; e < int64_t(a.size()); ++e) {
        std::vector<int64_t> r = naive_subscripts(e, *rd);
        std::vector<int64_t> s(std::max(order.size(), d.size()), 0);
        for (size_t i = 0; i < order.size(); ++i)
            s[order[i]] = r[i];
        out[e] = a[naive_position(s, d)];
    }
    // Trailing singleton dimensions are dropped, but at least two are kept, so a result of 3x2x1
    // is reported as 3x2.
    while (rd->size() > 2 && rd->back() == 1)
        rd->pop_back();
    return out;
}

// Permutes the value on top by the 1-based permutation p.
int permute(EngineContext* ctx, const std::vector<double>& p, bool inverse) {
    if (int st = push_row(ctx, p)) return st;
    // The flag selects the inverse: 1 runs ipermute and 0 runs permute, with the same 1-based row
    // p on top.
    return core_permute(ctx, inverse ? 1 : 0);
}

TEST(Permute, RandomArraysOfEveryClass_MatchReferenceAndInvert) {
    // The fixed seed makes the 120 rounds the same on every run.
    std::mt19937 rng(99);
    for (int round = 0; round < 120; ++round) {
        const Cls cls = kClasses[round % 7];
        // nd is 2 to 4, and each dimension is 1 to 4.
        const int nd = 2 + int(rng() % 3);
        Dims d(nd);
        for (int32_t& x : d)
            x = 1 + int32_t(rng() % 4);
        // An order one longer than nd moves a singleton dimension from past the end of the array
        // into the result.
        std::vector<int> order(nd + int(rng() % 2)); // sometimes a dimension beyond
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<double> p;
        for (int o : order)
            p.push_back(o + 1);

        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const Values values = counting(cls, dims_count(d));
        ASSERT_EQ(push_values(ctx, cls, values, d), 0);
        // The reference uses the dimensions as stored after the push, not d. Trailing ones in d
        // may already be gone, and the inverse permute is expected to restore exactly these stored
        // dimensions.
        Dims stored = dims_of(ctx);
        Dims want_dims;
        const Values want = naive_permute(values, stored, order, &want_dims);
        SCOPED_TRACE(::testing::Message() << "round " << round << " " << cls_name(cls));
        ASSERT_EQ(permute(ctx, p, false), 0);
        EXPECT_EQ(dims_of(ctx), want_dims);
        EXPECT_EQ(read_values(ctx, 0), want);
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, cls);
        // Applying ipermute with the same p must undo the permute: the stored dims and the
        // original values come back.
        ASSERT_EQ(permute(ctx, p, true), 0);
        EXPECT_EQ(dims_of(ctx), stored);
        EXPECT_EQ(read_values(ctx, 0), values);
    }
}

TEST(Permute, ComplexArraysKeepTheirImaginaryParts) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    double *re, *im;
    const int32_t d[2] = {2, 3};
    // push_ndarray hands back writable real and imaginary buffers, which are filled in place
    // before the permute.
    ASSERT_EQ(push_ndarray(ctx, 2, d, &re, &im), 0);
    for (int i = 0; i < 6; ++i) {
        re[i] = i + 1;
        im[i] = 10 * (i + 1);
    }
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    // plain_values lists the real parts and then the imaginary parts. The imaginary parts must
    // follow the same permutation, each being ten times its real part.
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 4, 2, 5, 3, 6, 10, 40, 20, 50, 30, 60}));
}

// Each failing permutation is a duplicate, a zero, an index missing from 1..n, or a NaN. Seventeen
// entries is more than the allowed length, so it is out of range.
TEST(Permute, Errors) {
    struct Case {
        const char* name;
        std::vector<double> p;
        int status;
    } cases[] = {
        {"[1 1]", {1, 1}, ST_NOT_PERMUTATION},
        {"[0 1]", {0, 1}, ST_NOT_PERMUTATION},
        {"[1 3]", {1, 3}, ST_NOT_PERMUTATION},
        {"[2 NaN]", {2, NAN}, ST_NOT_PERMUTATION},
        {"17 entries", std::vector<double>(17, 1), ST_OUT_OF_RANGE},
    };
    for (const Case& c : cases) {
        // An empty array is checked first too.
        for (bool empty : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (empty ? " of []" : ""));
            TestEngine eng;
            EngineContext* ctx = eng.ctx();
            ASSERT_EQ(empty ? push_empty(ctx) : push_row(ctx, {1, 2}), 0);
            EXPECT_EQ(permute(ctx, c.p, false), c.status);
        }
    }
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_row(ctx, {1, 2}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {2, 1}), 0);
    // An int8 permutation vector gives ST_WRONG_TYPE, and a function reference as the array gives
    // ST_WRONG_ARG_TYPE.
    EXPECT_EQ(core_permute(ctx, 0), ST_WRONG_TYPE);
    stack_drop_below(ctx, 0, 2);
    ASSERT_EQ(push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {1}), 0);
    EXPECT_EQ(permute(ctx, {2, 1}, false), ST_WRONG_ARG_TYPE);
}

TEST(Permute, ShapesAndEmpty) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Double, Values(6, 1), {2, 3}), 0);
    // With [3 1 2], result dimension 1 is the input's third dimension (1), then 2, then 3, so a
    // 2x3 becomes 1x2x3.
    ASSERT_EQ(permute(ctx, {3, 1, 2}, false), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{1, 2, 3}));
    pop_top(ctx);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {}, {0, 0}), 0);
    StackImage before = stack_image(ctx);
    // A valid permutation of an empty array must leave the stack image identical.
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    EXPECT_TRUE(stack_image(ctx) == before);
}

TEST(Permute, Containers) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // Permuting a cell moves its elements like those of an array and keeps the cell kind.
    ASSERT_EQ(push_number_cell(ctx, {1, 2, 3, 4, 5, 6}, {2, 3}), 0);
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{3, 2}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    pop_top(ctx);

    // A list of three permuted by [2 1] must become a 3x1 cell, not a list.
    ASSERT_EQ(push_number_list(ctx, {1, 2, 3}), 0);
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL) << "a list gives a cell";
    EXPECT_EQ(container_dims(ctx), (Dims{3, 1}));
    pop_top(ctx);

    for (double x : {1.0, 2.0})
        ASSERT_EQ(push_struct(ctx, {{"a", x}, {"b", 0}}), 0);
    // horzcat joins the two structs into a 1x2 struct array, which [2 1] turns into 2x1 and keeps
    // as a struct array.
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT_ARRAY);
    EXPECT_EQ(container_dims(ctx), (Dims{2, 1}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2}));
    pop_top(ctx);

    // A single struct stays a struct, not a struct array.
    ASSERT_EQ(push_struct(ctx, {{"a", 7}}), 0);
    ASSERT_EQ(permute(ctx, {2, 1}, false), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT);
}

// ---------------------------------------------------------------------------
// sub2ind and ind2sub.

// sub2ind(dims, subs...) with every argument a row of doubles.
int sub2ind(EngineContext* ctx, const std::vector<std::vector<double>>& args) {
    for (const auto& a : args)
        if (int st = push_row(ctx, a)) return st;
    // The argument count includes the dimensions argument as well as the subscripts.
    return core_sub2ind(ctx, int(args.size()));
}

// These rows expect the last subscript to vary fastest: ([2 3], 2, 1) gives (2-1)*3 + 1 = 4. A
// scalar dimension n means n x n, so (3, 2, 2) gives (2-1)*3 + 2 = 5. Subscripts are truncated
// (1.7 becomes 1). Scalar subscripts broadcast against vectors. One subscript alone is a linear
// index and is only range-checked. Extra subscripts must be 1.
TEST(Sub2ind, Table) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> args;
        int status;
        std::vector<double> want;
    } cases[] = {
        {"([2 3], 2, 1)", {{2, 3}, {2}, {1}}, 0, {4}},
        {"([2 3], 1, 3)", {{2, 3}, {1}, {3}}, 0, {3}},
        {"([2 3], 1.7, 2.2)", {{2, 3}, {1.7}, {2.2}}, 0, {2}},
        {"([2 3], [1 2], 3)", {{2, 3}, {1, 2}, {3}}, 0, {3, 6}},
        {"(3, 2, 2)", {{3}, {2}, {2}}, 0, {5}},
        {"([2 3 4], 2, 3, 4)", {{2, 3, 4}, {2}, {3}, {4}}, 0, {24}},
        {"([2 3], 2, 3, 1)", {{2, 3}, {2}, {3}, {1}}, 0, {6}},
        {"([2 3], 5)", {{2, 3}, {5}}, 0, {5}},
        {"([2 3], 1, 4)", {{2, 3}, {1}, {4}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], 0, 1)", {{2, 3}, {0}, {1}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], 3, 1)", {{2, 3}, {3}, {1}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], 2, 3, 2)", {{2, 3}, {2}, {3}, {2}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], NaN, 1)", {{2, 3}, {NAN}, {1}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], 7)", {{2, 3}, {7}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], 0)", {{2, 3}, {0}}, ST_INDEX_OUT_OF_RANGE, {}},
        {"([2 3], [1 2], [1 2 3])", {{2, 3}, {1, 2}, {1, 2, 3}}, ST_INCOMPATIBLE_SIZE, {}},
        {"([2 3 4], 1, 2)", {{2, 3, 4}, {1}, {2}}, ST_TOO_FEW_INPUTS, {}},
        {"([2 3])", {{2, 3}}, ST_TOO_FEW_INPUTS, {}},
        {"([2 -3], 1, 1)", {{2, -3}, {1}, {1}}, ST_OUT_OF_RANGE, {}},
        {"18 arguments", std::vector<std::vector<double>>(18, {1}), ST_TOO_MANY_INPUTS, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        int st = sub2ind(ctx, c.args);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        // One result value, which takes three descriptor slots, remains after the arguments are
        // consumed.
        EXPECT_EQ(ctx->desc_top - depth, 3);
        EXPECT_EQ(plain_values(ctx), c.want);
    }
}

TEST(Sub2ind, TypesOfArguments) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_row(ctx, {2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {1}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(core_sub2ind(ctx, 3), ST_WRONG_TYPE);
    stack_drop_below(ctx, 0, 3);
    ASSERT_EQ(push_row(ctx, {2, 3}), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // Subscripts that are objects are a wrong argument type, while an int8 subscript is a wrong
    // type.
    ASSERT_EQ(push_raw(ctx, VALUE_CONTAINER, -1), 0); // an object
    EXPECT_EQ(core_sub2ind(ctx, 3), ST_WRONG_ARG_TYPE);
    stack_drop_below(ctx, 0, 3);
    ASSERT_EQ(push_row(ctx, {2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Uint8, {6}), 0);
    ASSERT_EQ(core_sub2ind(ctx, 2), 0) << "one index of any class is returned as it is";
    // With one subscript, the index must come back as it is and still flagged VALUE_TYPED, not
    // converted to double.
    EXPECT_TRUE(value_descriptor(ctx, 0)->flags == VALUE_TYPED);
}

// ind2sub(dims, k) with nargout outputs; the outputs' values, first first.
int ind2sub(EngineContext* ctx, std::vector<double> dims, std::vector<double> k, int nargout,
            std::vector<std::vector<double>>* outs) {
    if (int st = push_row(ctx, dims)) return st;
    if (int st = push_row(ctx, k)) return st;
    // On failure the outputs are left untouched and the status is passed back.
    if (int st = core_ind2sub(ctx, nargout)) return st;
    outs->clear();
    // At least one output is read, each by its position in the results.
    for (int j = 0; j < std::max(nargout, 1); ++j)
        outs->push_back(plain_values(ctx, j));
    return 0;
}

// This is the inverse of the sub2ind order: with [2 3], k = 4 gives row (4-1)/3 + 1 = 2 and column
// (4-1)%3 + 1 = 1. Fewer than two outputs is an error unless the dims are [], a nargout of -1
// stands for a statement, and indices are truncated before the range check. An index into a
// zero-sized shape is always out of range.
TEST(Ind2sub, Table) {
    struct Case {
        const char* name;
        std::vector<double> dims, k;
        int nargout;
        int status;
        std::vector<std::vector<double>> want;
    } cases[] = {
        {"[i,j] = ind2sub([2 3], 4)", {2, 3}, {4}, 2, 0, {{2}, {1}}},
        {"[i,j] = ind2sub([2 3], [1 6 2])", {2, 3}, {1, 6, 2}, 2, 0, {{1, 2, 1}, {1, 3, 2}}},
        {"[i,j,p] = ind2sub([2 3], 4)", {2, 3}, {4}, 3, 0, {{2}, {1}, {1}}},
        {"[i,j] = ind2sub(3, 5)", {3}, {5}, 2, 0, {{2}, {2}}},
        {"[i,j] = ind2sub([2 3], 4.9)", {2, 3}, {4.9}, 2, 0, {{2}, {1}}},
        {"i = ind2sub([2 3], 4)", {2, 3}, {4}, 1, ST_TOO_FEW_ARGOUT, {}},
        {"i = ind2sub(5, 3)", {5}, {3}, 1, ST_TOO_FEW_ARGOUT, {}},
        {"statement", {2, 3}, {4}, -1, ST_TOO_FEW_ARGOUT, {}},
        {"17 outputs", {2, 3}, {4}, 17, ST_TOO_MANY_OUTPUTS, {}},
        {"ind2sub([2 3], 7)", {2, 3}, {7}, 2, ST_INDEX_OUT_OF_RANGE, {}},
        {"ind2sub([2 3], 0)", {2, 3}, {0}, 2, ST_INDEX_OUT_OF_RANGE, {}},
        {"ind2sub([2 3], -1)", {2, 3}, {-1}, 2, ST_INDEX_OUT_OF_RANGE, {}},
        {"ind2sub([0 3], 1)", {0, 3}, {1}, 2, ST_INDEX_OUT_OF_RANGE, {}},
        {"ind2sub([], 1)", {}, {1}, 1, 0, {{1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        std::vector<std::vector<double>> outs;
        int st = ind2sub(ctx, c.dims, c.k, c.nargout, &outs);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        // Each output takes three descriptor slots.
        EXPECT_EQ(ctx->desc_top - depth, 3 * int(c.want.size()));
        EXPECT_EQ(outs, c.want);
    }
}

// The subscripts from ind2sub, made 0-based, must map back to k-1 under naive_position. This ties
// the reference's element order to the engine's. They must also map back to k under sub2ind.
TEST(Ind2sub, RoundTripThroughSub2ind) {
    const Dims d = {2, 3, 4};
    for (int k = 1; k <= 24; ++k) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        std::vector<std::vector<double>> s;
        ASSERT_EQ(ind2sub(ctx, {2, 3, 4}, {double(k)}, 3, &s), 0);
        std::vector<int64_t> subs = {int64_t(s[0][0]) - 1, int64_t(s[1][0]) - 1,
                                     int64_t(s[2][0]) - 1};
        EXPECT_EQ(naive_position(subs, d), k - 1);
        // Clears the three ind2sub outputs, so top_real reads the sub2ind result.
        stack_drop_below(ctx, 0, 3);
        ASSERT_EQ(sub2ind(ctx, {{2, 3, 4}, s[0], s[1], s[2]}), 0);
        EXPECT_EQ(top_real(ctx), k);
    }
}

TEST(Ind2sub, WrongTypes) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_row(ctx, {2, 3}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {4}), 0);
    // Both the index and the dims must be double: an int8 in either place gives ST_WRONG_TYPE.
    EXPECT_EQ(core_ind2sub(ctx, 2), ST_WRONG_TYPE);
    stack_drop_below(ctx, 0, 2);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {2, 3}), 0);
    ASSERT_EQ(push_real(ctx, 4), 0);
    EXPECT_EQ(core_ind2sub(ctx, 2), ST_WRONG_TYPE);
}

} // namespace
