// Concatenation, list literals, structure merging and list2num: the class
// and container table for [a b], [a; b] and cat(3, a, b), the class rules
// at the edges, shapes and their errors.
#include <gtest/gtest.h>

#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/concat.h"
#include "engine/corefun/corefun.h"
#include "tests/engine/value_readers.h"

namespace {

using Values = std::vector<long double>;
using Dims = std::vector<int32_t>;

// The twelve classes give 144 ordered pairs. EveryPairOfClasses_FirstOperandDecides runs each pair
// under all three joins, which makes 432 cases.
const Cls kClasses[] = {Cls::Double, Cls::Single, Cls::Int8,  Cls::Uint8,
                        Cls::Int16,  Cls::Uint16, Cls::Int32, Cls::Uint32,
                        Cls::Int64,  Cls::Uint64, Cls::Char,  Cls::Logical};

// The three joins of the table: [a b], [a; b], cat(3, a, b).
enum class Join { Horz, Vert, Cat3 };
// This label is used only in SCOPED_TRACE, so a failing case names the join and the two classes.
const char* join_name(Join j) {
    return j == Join::Horz ? "[a b]" : j == Join::Vert ? "[a; b]" : "cat(3, a, b)";
}

// Joins the two values on top as `j` does.
int join(EngineContext* ctx, Join j) {
    // [a b] and [a; b] pass a count of 2 and a fixed dimension, where 1 means rows. cat(3, a, b)
    // instead pushes the dimension as a third value and passes -1. ShapeTable uses the same
    // convention: the dimension is taken from the lowest of the counted values.
    switch (j) {
    case Join::Horz:
        return core_horzcat(ctx, 2);
    case Join::Vert:
        return core_concat(ctx, 2, 1);
    default:
        if (int st = push_real(ctx, 3)) return st;
        stack_roll(ctx, 3, 2); // the dimension goes first
        return core_concat(ctx, 3, -1);
    }
}

// 2-by-2 operands of the table; b holds other numbers than a.
Values table_values(Cls c, bool second) {
    // Logical operands hold only 0 and 1, so they get their own patterns. The two patterns differ,
    // so swapping a and b would show.
    if (c == Cls::Logical) return second ? Values{0, 1, 1, 0} : Values{1, 0, 1, 1};
    return second ? Values{5, 6, 7, 8} : Values{1, 2, 3, 4};
}

// The expected elements of joining 2-by-2 a and b, b read in a's class.
Values joined(Join j, const Values& a, Values b, Cls cls) {
    // b is cast to a's class. The numbers 5 to 8 fit every non-logical class unchanged, so only
    // logical needs mapping. For example, 0, 1, 1, 0 stays as it is, while 5, 6, 7, 8 would become
    // 1, 1, 1, 1.
    if (cls == Cls::Logical)
        for (auto& x : b)
            x = x != 0;
    // The expected lists run row by row within each page, as NdShapesAndValues also shows. Row one
    // of [a b] is a0 a1 b0 b1, and row two is a2 a3 b2 b3.
    if (j == Join::Horz) return {a[0], a[1], b[0], b[1], a[2], a[3], b[2], b[3]};
    // For [a; b], b's rows follow a's rows. For cat(3), b is the second page. Either way the list
    // is a's elements followed by b's.
    Values out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Joining two 2-by-2 operands gives 2-by-4, 4-by-2, or 2-by-2-by-2.
Dims joined_dims(Join j) {
    return j == Join::Horz ? Dims{2, 4} : j == Join::Vert ? Dims{4, 2} : Dims{2, 2, 2};
}

TEST(Concat, EveryPairOfClasses_FirstOperandDecides) {
    for (Join j : {Join::Horz, Join::Vert, Join::Cat3}) {
        for (Cls ca : kClasses) {
            for (Cls cb : kClasses) {
                SCOPED_TRACE(std::string(join_name(j)) + " " + cls_name(ca) + ", " + cls_name(cb));
                TestEngine eng;
                EngineContext* ctx = eng.ctx();
                // The descriptor top is recorded before pushing. A rise of exactly 3 afterwards is
                // what a single remaining value leaves in every test here, so both operands must
                // have been replaced by one result.
                const int32_t depth = ctx->desc_top;
                ASSERT_EQ(push_values(ctx, ca, table_values(ca, false), {2, 2}), 0);
                ASSERT_EQ(push_values(ctx, cb, table_values(cb, true), {2, 2}), 0);
                ASSERT_EQ(join(ctx, j), 0);
                ASSERT_EQ(ctx->desc_top - depth, 3);
                Cls got;
                ASSERT_TRUE(class_of(ctx, 0, &got));
                EXPECT_EQ(got, ca);
                EXPECT_EQ(dims_of(ctx), joined_dims(j));
                EXPECT_EQ(read_values(ctx, 0),
                          joined(j, table_values(ca, false), table_values(cb, true), ca));
            }
        }
    }
}

// A 2-by-2 and a 2-by-3 differ in column count, so [a; b] fails. They also differ in dimension 2,
// so cat(3, a, b) fails too.
TEST(Concat, EveryPairOfClasses_MismatchedSizes) {
    for (Join j : {Join::Horz, Join::Vert, Join::Cat3}) {
        for (Cls ca : kClasses) {
            // Only four classes are used for b here, which keeps the table short.
            for (Cls cb : {Cls::Double, Cls::Int8, Cls::Char, Cls::Logical}) {
                SCOPED_TRACE(std::string(join_name(j)) + " " + cls_name(ca) + ", " + cls_name(cb));
                TestEngine eng;
                EngineContext* ctx = eng.ctx();
                ASSERT_EQ(push_values(ctx, ca, {1, 1, 1, 1}, {2, 2}), 0);
                ASSERT_EQ(push_values(ctx, cb, {1, 0, 1, 1, 1, 1}, {2, 3}), 0);
                // [a b] only needs equal row counts. A 2-by-3 would therefore succeed, so b is
                // replaced by a 3-by-2.
                if (j == Join::Horz) {
                    // 2-by-2 with 2-by-3 joins along columns; a 3-by-2 does not.
                    pop_top(ctx);
                    ASSERT_EQ(push_values(ctx, cb, {1, 0, 1, 1, 1, 1}, {3, 2}), 0);
                }
                // A failed [a b] or [a; b] must leave the stack exactly as it was. cat(3) is
                // exempt because join itself pushed and rolled the dimension value.
                StackImage before = stack_image(ctx);
                EXPECT_EQ(join(ctx, j), ST_INCOMPATIBLE_SIZE);
                if (j != Join::Cat3) {
                    EXPECT_TRUE(stack_image(ctx) == before) << "nothing converted";
                }
            }
        }
    }
}

// Container operands of the table, each 1-by-2.
enum class Kind { List, Cell, StructArray, Array };
// The names are indexed by the enum's value, so their order must match the Kind declaration.
const char* kind_name(Kind k) {
    const char* names[] = {"list", "cell", "struct array", "array"};
    return names[int(k)];
}

// Each operand holds `first` and `first + 1`. With 1 and 3 as the firsts, a correct join reads
// back as 1, 2, 3, 4.
int push_kind(EngineContext* ctx, Kind k, double first) {
    switch (k) {
    case Kind::List:
        return push_number_list(ctx, {first, first + 1});
    case Kind::Cell:
        return push_number_cell(ctx, {first, first + 1}, {1, 2});
    // The struct array is built with core_horzcat, so this case also depends on the struct join
    // under test.
    case Kind::StructArray: {
        if (int st = push_struct(ctx, {{"a", first}})) return st;
        if (int st = push_struct(ctx, {{"a", first + 1}})) return st;
        return core_horzcat(ctx, 2);
    }
    default:
        return push_row(ctx, {first, first + 1});
    }
}

TEST(Concat, EveryPairOfContainerKinds) {
    const Kind kinds[] = {Kind::List, Kind::Cell, Kind::StructArray, Kind::Array};
    for (Join j : {Join::Horz, Join::Vert, Join::Cat3}) {
        for (Kind ka : kinds) {
            for (Kind kb : kinds) {
                // Two plain arrays are skipped because the class tables already cover that case.
                if (ka == Kind::Array && kb == Kind::Array) continue;
                SCOPED_TRACE(std::string(join_name(j)) + " " + kind_name(ka) + ", " +
                             kind_name(kb));
                TestEngine eng;
                EngineContext* ctx = eng.ctx();
                ASSERT_EQ(push_kind(ctx, ka, 1), 0);
                ASSERT_EQ(push_kind(ctx, kb, 3), 0);
                // The `<=` comparison follows enum order, so only List and Cell pass. Any mix of
                // lists and cells gives a cell, and two struct arrays give a struct array. Every
                // other pairing must fail with ST_WRONG_ARG_TYPE.
                const bool lists = ka <= Kind::Cell && kb <= Kind::Cell;
                const bool structs = ka == Kind::StructArray && kb == Kind::StructArray;
                int st = join(ctx, j);
                if (!lists && !structs) {
                    EXPECT_EQ(st, ST_WRONG_ARG_TYPE);
                    continue;
                }
                ASSERT_EQ(st, 0);
                EXPECT_EQ(value_descriptor(ctx, 0)->kind,
                          lists ? CONTAINER_CELL : CONTAINER_STRUCT_ARRAY);
                // Two 1-by-2 containers joined give 1-by-4, 2-by-2, or 1-by-2-by-2.
                Dims want = j == Join::Horz   ? Dims{1, 4}
                            : j == Join::Vert ? Dims{2, 2}
                                              : Dims{1, 2, 2};
                EXPECT_EQ(container_dims(ctx), want);
                EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2, 3, 4}));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Class rules at the edges.

struct Operand {
    Cls cls;
    long double re;
    // A nonzero imaginary part makes push_operand push a complex double, whatever cls says.
    long double im = 0;
};

int push_operand(EngineContext* ctx, const Operand& o) {
    if (o.im != 0) return push_complex(ctx, double(o.re), double(o.im));
    return push_values(ctx, o.cls, {o.re}, {1, 1});
}

// `name` is only a trace label. `cls` and `values` are the class and elements expected from
// core_horzcat.
struct ClassCase {
    const char* name;
    std::vector<Operand> operands;
    Cls cls;
    Values values;
};

// The first operand's class rules, and later values are cast into it. 300 becomes int8 44 (300 -
// 256), -1 becomes uint8 255, and 2.7 becomes 2. Logical keeps any nonzero as 1, so 0.5 and 256
// give 1. int16(-1) becomes uint8 255, and 2+3i keeps only its real part 2 in int8.
const ClassCase kClassCases[] = {
    {"[1, 'a']", {{Cls::Double, 1}, {Cls::Char, 'a'}}, Cls::Double, {1, 97}},
    {"['a', 66]", {{Cls::Char, 'a'}, {Cls::Double, 66}}, Cls::Char, {97, 66}},
    {"[int8(100), 300]", {{Cls::Int8, 100}, {Cls::Double, 300}}, Cls::Int8, {100, 44}},
    {"[uint8(1), -1]", {{Cls::Uint8, 1}, {Cls::Double, -1}}, Cls::Uint8, {1, 255}},
    {"[uint8(1), 2.7]", {{Cls::Uint8, 1}, {Cls::Double, 2.7}}, Cls::Uint8, {1, 2}},
    {"[300, int8(100)]", {{Cls::Double, 300}, {Cls::Int8, 100}}, Cls::Double, {300, 100}},
    {"[true, 2]", {{Cls::Logical, 1}, {Cls::Double, 2}}, Cls::Logical, {1, 1}},
    {"[true, 256]", {{Cls::Logical, 1}, {Cls::Double, 256}}, Cls::Logical, {1, 1}},
    {"[false, 0.5]", {{Cls::Logical, 0}, {Cls::Double, 0.5}}, Cls::Logical, {0, 1}},
    {"[true, single(0)]", {{Cls::Logical, 1}, {Cls::Single, 0}}, Cls::Logical, {1, 0}},
    {"[true, uint16(512)]", {{Cls::Logical, 1}, {Cls::Uint16, 512}}, Cls::Logical, {1, 1}},
    {"['a', true]", {{Cls::Char, 'a'}, {Cls::Logical, 1}}, Cls::Char, {97, 1}},
    {"[single(1), 2]", {{Cls::Single, 1}, {Cls::Double, 2}}, Cls::Single, {1, 2}},
    {"[int16(-1), uint8(200)]", {{Cls::Int16, -1}, {Cls::Uint8, 200}}, Cls::Int16, {-1, 200}},
    {"[uint8(5), int16(-1)]", {{Cls::Uint8, 5}, {Cls::Int16, -1}}, Cls::Uint8, {5, 255}},
    {"[int8(1), 2+3i]", {{Cls::Int8, 1}, {Cls::Double, 2, 3}}, Cls::Int8, {1, 2}},
    {"[int64(-5), uint64(7)]", {{Cls::Int64, -5}, {Cls::Uint64, 7}}, Cls::Int64, {-5, 7}},
};

// Each case pushes its operands in order and joins all of them with one core_horzcat.
TEST(Concat, ClassRulesAtTheEdges) {
    for (const ClassCase& c : kClassCases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        for (const Operand& o : c.operands)
            ASSERT_EQ(push_operand(ctx, o), 0);
        ASSERT_EQ(core_horzcat(ctx, int(c.operands.size())), 0);
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, c.cls);
        EXPECT_EQ(read_values(ctx, 0), c.values);
    }
}

TEST(Concat, EmptyFirstOperandStillDecidesTheClass) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_empty(ctx), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {5}), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(top_real(ctx), 5);

    // A 0-by-0 int8 adds no elements but still sets the class. So the double 300 comes out as int8
    // 44.
    ASSERT_EQ(push_values(ctx, Cls::Int8, {}, {0, 0}), 0);
    ASSERT_EQ(push_real(ctx, 300), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    Cls got;
    ASSERT_TRUE(class_of(ctx, 0, &got));
    EXPECT_EQ(got, Cls::Int8);
    EXPECT_EQ(read_values(ctx, 0), (Values{44}));
}

TEST(Concat, ComplexOperandMakesTheResultComplex) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_complex(ctx, 0, 2), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int8, {3}), 0);
    ASSERT_EQ(core_horzcat(ctx, 3), 0);
    // The flags must be exactly VALUE_COMPLEX. The expected numbers are the three real parts 1, 0,
    // 3 and then the three imaginary parts 0, 2, 0. The int8 3 joins as 3+0i.
    ASSERT_EQ(value_descriptor(ctx, 0)->flags, uint32_t(VALUE_COMPLEX));
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 0, 3, 0, 2, 0}));
}

// ---------------------------------------------------------------------------
// Shapes.

TEST(Concat, NdShapesAndValues) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // This is a 2-by-2-by-2 array joined with a 2-by-1-by-2 array. Dimension 2 adds up to 3, and
    // the other dimensions must agree.
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {9, 10, 11, 12}, {2, 1, 2}), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{2, 3, 2}));
    // Page one is rows 1 2 9 and 3 4 10. Page two is rows 5 6 11 and 7 8 12.
    EXPECT_EQ(read_values(ctx, 0), (Values{1, 2, 9, 3, 4, 10, 5, 6, 11, 7, 8, 12}));

    ASSERT_EQ(push_values(ctx, Cls::Double, {13, 14, 15, 16, 17, 18}, {1, 3, 2}), 0);
    // The 1-by-3-by-2 array adds one row to each page: 13 14 15 on page one and 16 17 18 on page
    // two.
    ASSERT_EQ(core_concat(ctx, 2, 1), 0);
    EXPECT_EQ(dims_of(ctx), (Dims{3, 3, 2}));
    EXPECT_EQ(read_values(ctx, 0),
              (Values{1, 2, 9, 3, 4, 10, 13, 14, 15, 5, 6, 11, 7, 8, 12, 16, 17, 18}));
}

struct ShapeCase {
    const char* name;
    std::vector<Dims> operands; // ones of these shapes ([] for {0, 0})
    // `dim` is pushed below the operands, and core_concat reads it through the -1 argument.
    int dim;
    int status;
    // `dims` is checked only when `status` is 0.
    Dims dims;
};

// Dimensions beyond an array's own count must still match. A 2-by-2-by-2 and a 2-by-2 differ in
// dimension 3, so they cannot be joined. A 0-by-0 operand is skipped entirely, so [[]; [1 2]]
// gives 1-by-2, and all-empty operands give 0-by-0. Dimension 4 pads with a 1. Dimensions 17 and 0
// are rejected even when there is only one operand.
const ShapeCase kShapeCases[] = {
    {"cat(3, ones(2), ones(2))", {{2, 2}, {2, 2}}, 3, 0, {2, 2, 2}},
    {"cat(4, ones(2), ones(2))", {{2, 2}, {2, 2}}, 4, 0, {2, 2, 1, 2}},
    {"[ones(2,2,2), ones(2,2,2)]", {{2, 2, 2}, {2, 2, 2}}, 2, 0, {2, 4, 2}},
    {"[ones(2,2,2); ones(1,2,2)]", {{2, 2, 2}, {1, 2, 2}}, 1, 0, {3, 2, 2}},
    {"[ones(2,2,2), ones(2,2)]", {{2, 2, 2}, {2, 2}}, 2, ST_INCOMPATIBLE_SIZE, {}},
    {"[ones(2,2), ones(2,2,2)]", {{2, 2}, {2, 2, 2}}, 2, ST_INCOMPATIBLE_SIZE, {}},
    {"[ones(2), ones(3,1)]", {{2, 2}, {3, 1}}, 2, ST_INCOMPATIBLE_SIZE, {}},
    {"[[]; [1 2]]", {{0, 0}, {1, 2}}, 1, 0, {1, 2}},
    {"[[1 2], []]", {{1, 2}, {0, 0}}, 1, 0, {1, 2}},
    {"[[], [], []]", {{0, 0}, {0, 0}, {0, 0}}, 2, 0, {0, 0}},
    {"[[], 1, []]", {{0, 0}, {1, 1}, {0, 0}}, 2, 0, {1, 1}},
    {"cat(17, 1, 2)", {{1, 1}, {1, 1}}, 17, ST_BAD_DIMENSION, {}},
    {"cat(0, 1, 2)", {{1, 1}, {1, 1}}, 0, ST_BAD_DIMENSION, {}},
    {"cat(2)", {}, 2, 0, {0, 0}},
    {"cat(17, 1)", {{1, 1}}, 17, ST_BAD_DIMENSION, {}},
};

TEST(Concat, ShapeTable) {
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const int32_t depth = ctx->desc_top;
        ASSERT_EQ(push_real(ctx, c.dim), 0);
        for (const Dims& d : c.operands)
            ASSERT_EQ(push_values(ctx, Cls::Double, Values(dims_count(d), 1), d), 0);
        // The count includes the dimension value, so cat(2) with no operands passes 1.
        int st = core_concat(ctx, int(c.operands.size()) + 1, -1);
        ASSERT_EQ(st, c.status);
        if (st) continue;
        EXPECT_EQ(ctx->desc_top - depth, 3);
        EXPECT_EQ(dims_of(ctx), c.dims);
    }
}

// Each case pushes a different dimension value below the operands 1 and 2. An int8 2 is accepted.
// A non-integer, a char, a list and a row each fail with their own status.
TEST(Concat, DimensionArgument_ClassesAndErrors) {
    struct Case {
        int (*push)(EngineContext*);
        int status;
    } cases[] = {
        {[](EngineContext* c) { return push_values(c, Cls::Int8, {2}); }, 0},
        {[](EngineContext* c) { return push_real(c, 1.5); }, ST_NON_INTEGER},
        {[](EngineContext* c) { return push_text(c, "a"); }, ST_BAD_DIMENSION},
        {[](EngineContext* c) { return push_number_list(c, {2}); }, ST_WRONG_ARG_TYPE},
        {[](EngineContext* c) {
             return push_row(c, {1, 2});
         },
         ST_NON_SCALAR},
    };
    for (const Case& c : cases) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(c.push(ctx), 0);
        ASSERT_EQ(push_real(ctx, 1), 0);
        ASSERT_EQ(push_real(ctx, 2), 0);
        EXPECT_EQ(core_concat(ctx, 3, -1), c.status);
    }
}

// A single operand comes back as it is, even a function reference that could not be joined with
// anything. cat(5, f) also succeeds. With no operands, core_horzcat pushes the same descriptor
// words that list2num gives for an empty list.
TEST(Concat, SingleOperandIsReturnedAsItIs) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t depth = ctx->desc_top;
    ASSERT_EQ(push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {42}), 0);
    ASSERT_EQ(core_horzcat(ctx, 1), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_TYPED, 1, BLOCK_FUNCTION_REF}));
    ASSERT_EQ(push_real(ctx, 5), 0);
    // This places the dimension 5 relative to the function value, as core_concat with -1 expects.
    stack_roll(ctx, 2, 1);
    ASSERT_EQ(core_concat(ctx, 2, -1), 0) << "cat(5, f)";
    EXPECT_EQ(ctx->desc_top - depth, 3);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, BLOCK_FUNCTION_REF);
    ASSERT_EQ(core_horzcat(ctx, 0), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 0, 0}));
}

// A function reference can pass through alone, but beside an array it is rejected.
TEST(Concat, FunctionValueAmongArrays_WrongType) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {42}), 0);
    EXPECT_EQ(core_horzcat(ctx, 2), ST_WRONG_ARG_TYPE);
}

// ---------------------------------------------------------------------------
// Containers.

TEST(ConcatContainers, ListsJoinIntoACell) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1}), 0);
    ASSERT_EQ(push_number_list(ctx, {2, 3}), 0);
    ASSERT_EQ(push_number_list(ctx, {}), 0);
    ASSERT_EQ(core_horzcat(ctx, 3), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_CELL);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 3}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2, 3}));
}

// When every operand is empty, the result stays an empty list or an empty struct rather than
// becoming a cell or a struct array.
TEST(ConcatContainers, NothingGivesTheEmptyListOrStruct) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {}), 0);
    ASSERT_EQ(push_number_list(ctx, {}), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_LIST}));
    ASSERT_EQ(push_empty_struct(ctx), 0);
    ASSERT_EQ(push_empty_struct(ctx), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_STRUCT}));
}

// The union of fields starts with the last operand's fields, b and c, and then adds a, which only
// the earlier operand had. An element without a field holds []; field_number reads that as -1.
TEST(ConcatContainers, StructFieldsUnite_LastOperandsFieldsFirst) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_struct(ctx, {{"a", 1}, {"b", 2}}), 0);
    ASSERT_EQ(push_struct(ctx, {{"b", 3}, {"c", 4}}), 0);
    ASSERT_EQ(core_horzcat(ctx, 2), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT_ARRAY);
    EXPECT_EQ(container_dims(ctx), (Dims{1, 2}));
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(field_number(ctx, 1, "a"), 1);
    EXPECT_EQ(field_number(ctx, 1, "b"), 2);
    EXPECT_EQ(field_number(ctx, 1, "c"), -1) << "a missing field is []";
    EXPECT_EQ(field_number(ctx, 2, "a"), -1);
    EXPECT_EQ(field_number(ctx, 2, "c"), 4);
}

TEST(ConcatContainers, StructsVertically_AColumnStructArray) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    for (double x : {1.0, 2.0, 3.0})
        ASSERT_EQ(push_struct(ctx, {{"a", x}}), 0);
    // Passing 1 as the dimension stacks the three one-field structs into a 3-by-1 struct array.
    ASSERT_EQ(core_concat(ctx, 3, 1), 0);
    EXPECT_EQ(container_dims(ctx), (Dims{3, 1}));
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{1, 2, 3}));
}

TEST(ConcatContainers, ConformFields_UntouchedWhenAlreadyExact) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_struct(ctx, {{"a", 1}, {"b", 2}}), 0);
    // These are the struct's own field ids, in its own order, so conforming to them must change
    // nothing at all.
    int32_t ids[2] = {sym_find(ctx, "a", 1), sym_find(ctx, "b", 1)};
    StackImage before = stack_image(ctx);
    ASSERT_EQ(struct_conform_fields(ctx, ids, 2), 0);
    EXPECT_TRUE(stack_image(ctx) == before);
    std::swap(ids[0], ids[1]);
    // After the swap, ids[0] is b. Conforming to that single id leaves a struct with only field b.
    // A plain number on top is refused with ST_WRONG_TYPE.
    ASSERT_EQ(struct_conform_fields(ctx, ids, 1), 0);
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"b"}));
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(struct_conform_fields(ctx, ids, 1), ST_WRONG_TYPE);
}

// ---------------------------------------------------------------------------
// List literals, value sequences and list2num.

int32_t intern(EngineContext* ctx, const char* name) {
    int32_t id = 0;
    sym_intern(ctx, name, -1, 32, &id);
    return id;
}

// A marker followed by a value makes a named field. The fields keep source order, so zed comes
// before alpha.
TEST(ListLiteral, NamePairsMakeAStructInSourceOrder) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t depth = ctx->desc_top;
    ASSERT_EQ(push_named_arg_marker(ctx, intern(ctx, "zed")), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_named_arg_marker(ctx, intern(ctx, "alpha")), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    ASSERT_EQ(core_build_list(ctx, 4), 0);
    EXPECT_EQ(ctx->desc_top - depth, 3);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT);
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"zed", "alpha"}));
    EXPECT_EQ(field_number(ctx, 1, "zed"), 1);
    EXPECT_EQ(field_number(ctx, 1, "alpha"), 2);
}

// A positional value after a named pair fails, and so does a named pair after a positional value.
// A trailing marker with no value fails too. A marker without a name gives ST_INVALID_KEY, and a
// repeated name gives ST_NAMED_ARG_REASSIGN.
TEST(ListLiteral, MisplacedOrBadMarkers) {
    struct Case {
        const char* name;
        std::vector<const char*> items; // "=x" a marker named x, "" none, else a value
        int status;
    } cases[] = {
        {"{1, 2}", {"v", "v"}, 0},
        {"{x, a=1}", {"v", "=a", "v"}, ST_NAMED_ARG_NOT_ACCEPTED},
        {"{a=1, x}", {"=a", "v", "v"}, ST_NAMED_ARG_NOT_ACCEPTED},
        {"{a=1, b}", {"=a", "v", "=b"}, ST_NAMED_ARG_NOT_ACCEPTED},
        {"{x, y, a=1}", {"v", "v", "=a", "v"}, ST_NAMED_ARG_NOT_ACCEPTED},
        {"{=1}", {"=", "v"}, ST_INVALID_KEY},
        {"{a=1, a=2}", {"=a", "v", "=a", "v"}, ST_NAMED_ARG_REASSIGN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        for (const char* item : c.items) {
            // A bare "=" pushes a marker with id 0, which stands for one with no name.
            if (item[0] == '=')
                ASSERT_EQ(push_named_arg_marker(ctx, item[1] ? intern(ctx, item + 1) : 0), 0);
            else
                ASSERT_EQ(push_real(ctx, 1), 0);
        }
        EXPECT_EQ(core_build_list(ctx, int(c.items.size())), c.status);
    }
}

// Pushes a value sequence of the numbers.
int push_sequence(EngineContext* ctx, const std::vector<double>& xs) {
    if (int st = push_number_list(ctx, xs)) return st;
    // The kind is relabelled in place, so the same elements become a value sequence that joins
    // expand.
    value_descriptor(ctx, 0)->kind = CONTAINER_FREE_LIST;
    return 0;
}

// The sequence 2, 3 expands in place between 1 and 4, and the empty sequence adds nothing. In a
// list literal, the sequence 5, 6 likewise expands ahead of 7.
TEST(ListLiteral, SequencesExpandForBracketsAndBraces) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_sequence(ctx, {2, 3}), 0);
    ASSERT_EQ(push_sequence(ctx, {}), 0);
    ASSERT_EQ(push_real(ctx, 4), 0);
    ASSERT_EQ(core_horzcat(ctx, 4), 0);
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 2, 3, 4}));

    ASSERT_EQ(push_sequence(ctx, {5, 6}), 0);
    ASSERT_EQ(push_real(ctx, 7), 0);
    ASSERT_EQ(core_makelist(ctx, 2), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_LIST);
    EXPECT_EQ(element_numbers(ctx), (std::vector<double>{5, 6, 7}));
}

TEST(ListLiteral, VerticalJoinDoesNotExpandSequences) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_sequence(ctx, {2}), 0);
    // Only horizontal joins and list literals expand a sequence. A vertical join refuses it with
    // ST_WRONG_ARG_TYPE.
    EXPECT_EQ(core_concat(ctx, 2, 1), ST_WRONG_ARG_TYPE);
}

TEST(List2num, ElementsJoinAlongColumns) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_number_list(ctx, {1, 2, 3}), 0);
    ASSERT_EQ(core_list2num(ctx), 0);
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{1, 2, 3}));
    pop_top(ctx);

    ASSERT_EQ(push_text(ctx, "ab"), 0);
    ASSERT_EQ(push_text(ctx, "c"), 0);
    // This wraps the two texts just pushed into a list. The next test confirms this by checking
    // the kind and a count of 2.
    ASSERT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), 0);
    const int32_t d[2] = {2, 1};
    // The list is reshaped to 2-by-1, yet its elements still join along columns into the char row
    // 'abc'. The container's shape does not pick the direction.
    ASSERT_EQ(top_reshape_container(ctx, 2, d), 0);
    ASSERT_EQ(core_list2num(ctx), 0);
    EXPECT_TRUE(value_is_char(ctx, 0));
    EXPECT_EQ(read_values(ctx, 0), (Values{'a', 'b', 'c'}));
    pop_top(ctx);

    // An empty list gives the same descriptor words as core_horzcat with no operands.
    ASSERT_EQ(push_number_list(ctx, {}), 0);
    ASSERT_EQ(core_list2num(ctx), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{0, 0, 0}));
    pop_top(ctx);

    ASSERT_EQ(push_real(ctx, 5), 0);
    EXPECT_EQ(core_list2num(ctx), ST_WRONG_TYPE);
}

TEST(List2num, FailedJoin_PutsTheListBack) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t depth = ctx->desc_top;
    // A 1-by-2 row and a 2-by-1 column cannot be joined along columns.
    ASSERT_EQ(push_row(ctx, {1, 2}), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {3, 4}, {2, 1}), 0);
    ASSERT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), 0);
    EXPECT_EQ(core_list2num(ctx), ST_INCOMPATIBLE_SIZE);
    // After the failure, only the list remains, with its 2 elements and its kind unchanged.
    EXPECT_EQ(ctx->desc_top - depth, 3);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_LIST);
    int64_t count;
    EXPECT_EQ(arg_get_list(ctx, 0, &count, nullptr), 0);
    EXPECT_EQ(count, 2);
}

// ---------------------------------------------------------------------------
// structmerge.

TEST(StructMerge, SecondWins_FieldsOfTheFirstFirst) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const int32_t depth = ctx->desc_top;
    ASSERT_EQ(push_struct(ctx, {{"a", 1}, {"b", 2}}), 0);
    // Field b is shared, and the second struct's value 3 wins. The first struct's fields come
    // first. The second struct's new field c follows, even though it came before b there.
    ASSERT_EQ(push_struct(ctx, {{"c", 4}, {"b", 3}}), 0);
    ASSERT_EQ(core_structmerge(ctx), 0);
    EXPECT_EQ(ctx->desc_top - depth, 3);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, CONTAINER_STRUCT);
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(field_number(ctx, 1, "a"), 1);
    EXPECT_EQ(field_number(ctx, 1, "b"), 3);
    EXPECT_EQ(field_number(ctx, 1, "c"), 4);
}

// A 1-by-n struct array with field `name` holding first, first + 1, ...
int push_struct_row(EngineContext* ctx, const char* name, int n, double first) {
    // Each element is its own one-field struct. core_horzcat then joins the n structs into a row.
    for (int i = 0; i < n; ++i)
        if (int st = push_struct(ctx, {{name, first + i}})) return st;
    return core_horzcat(ctx, n);
}

TEST(StructMerge, OneElementSideIsUsedForEveryElement) {
    // Both orders of the 3-element row and the 1-element struct must give the same 1-by-3 result,
    // with c = 9 copied into every element.
    for (bool one_first : {true, false}) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(push_struct_row(ctx, "a", 3, 1), 0);
        ASSERT_EQ(push_struct(ctx, {{"c", 9}}), 0);
        if (one_first) stack_roll(ctx, 2, 1);
        ASSERT_EQ(core_structmerge(ctx), 0);
        EXPECT_EQ(container_dims(ctx), (Dims{1, 3}));
        for (int e = 1; e <= 3; ++e) {
            EXPECT_EQ(field_number(ctx, e, "a"), e);
            EXPECT_EQ(field_number(ctx, e, "c"), 9);
        }
    }
}

TEST(StructMerge, SizesAndTypes) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    ASSERT_EQ(push_struct_row(ctx, "a", 2, 1), 0);
    ASSERT_EQ(push_struct_row(ctx, "b", 3, 1), 0);
    // A 2-element row and a 3-element row differ in size, so the merge fails.
    EXPECT_EQ(core_structmerge(ctx), ST_INCOMPATIBLE_SIZE);
    // The result has only field a, and element 2 holds 6. This shows that the popped value was the
    // b row, that the failed merge left the 1, 2 row below it, and that the second operand's
    // values win.
    pop_top(ctx);
    ASSERT_EQ(push_struct_row(ctx, "a", 2, 5), 0);
    ASSERT_EQ(core_structmerge(ctx), 0);
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"a"}));
    EXPECT_EQ(field_number(ctx, 2, "a"), 6);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // A plain number cannot be merged, so the call fails with ST_WRONG_ARG_TYPE.
    EXPECT_EQ(core_structmerge(ctx), ST_WRONG_ARG_TYPE);
}

} // namespace
