// Indexed assignment and deletion through a variable reference: tables of
// array assignments (growth, conversion to the target's class, promotion to
// complex, scalar expansion, the size and type errors), of deletions (rows,
// columns, pages, masks, N-d arrays that become plain matrices) and of list,
// cell and struct-array cases; the block invariants hold after each one.
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/core/indexing/assign_chain.h"

namespace {

// Value factories: each returns a Push that builds its value on the engine when the case runs.
Push empty() {
    return [](EngineContext* c) { return push_empty(c); };
}
Push list(std::vector<double> xs) {
    return [xs](EngineContext* c) { return push_number_list(c, xs); };
}
Push cell(std::vector<double> xs, std::vector<int32_t> dims) {
    return [=](EngineContext* c) { return push_number_cell(c, xs, dims); };
}
Push strct(double a) {
    return [a](EngineContext* c) { return push_struct(c, {{"a", a}}); };
}
// A complex single array: real parts re, imaginary parts im.
Push single_complex(std::vector<float> re, std::vector<float> im, std::vector<int32_t> dims) {
    return [=](EngineContext* c) {
        float *r, *i;
        if (int st = push_single_ndarray(c, int(dims.size()), dims.data(), &r, &i)) return st;
        std::copy(re.begin(), re.end(), r);
        std::copy(im.begin(), im.end(), i);
        return 0;
    };
}
// A complex double row.
Push complex_row(std::vector<double> re, std::vector<double> im) {
    return [=](EngineContext* c) {
        double *r, *i;
        if (int st = push_matrix(c, 1, int32_t(re.size()), &r, &i)) return st;
        std::copy(re.begin(), re.end(), r);
        std::copy(im.begin(), im.end(), i);
        return 0;
    };
}
// Listed row by row: deleting a(2, :) leaves [8 1 6; 4 9 2].
const std::vector<long double> kMagic3 = {8, 1, 6, 3, 5, 7, 4, 9, 2};

struct Case {
    const char* what;
    Push before; // the value of a; null: a is undefined
    const char* path;
    Push value;
    int status;
    const char* after; // the text of a afterwards
};

class Assign : public ::testing::Test {
protected:
    EngineContext* ctx() { return e_.ctx(); }
    // Each case clears a, sets it when before is given and records the descriptor depth; after the
    // assignment the text of a, the variable area's block invariants and the depth are checked, so
    // neither a success nor a refusal may leave anything on the descriptor stack.
    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ": " + c.path);
            ASSERT_EQ(clear_local(ctx(), chain_.local("a")), 0);
            if (c.before) {
                ASSERT_EQ(chain_.set("a", c.before), 0);
            }
            const int32_t depth = ctx()->desc_top;
            EXPECT_EQ(chain_.assign(c.path, c.value), c.status) << current_error_text(ctx());
            EXPECT_EQ(chain_.text("a"), c.after);
            EXPECT_EQ(variable_area_fault(ctx()), "");
            EXPECT_EQ(ctx()->desc_top, depth);
        }
    }
    TestEngine e_;
    // Declared after e_, so e_ is built before the initializer calls e_.ctx().
    ChainRunner chain_{e_.ctx(), {"a", "s"}};
};

// Worked growth: [1 2; 3 4] with a(3, 3) = 9 becomes 3×3 with zeros in the new places, while a 2×2
// matrix given a(5) is refused with 29, the same status as an index below one.
TEST_F(Assign, ArrayElements) {
    run({
        {"a row in place", dbl({1, 2, 3}), "a(2)", real(9), 0, "[1 9 3]"},
        {"a column in place", dbl({1, 2}, {2, 1}), "a(2)", real(9), 0, "[1; 9]"},
        {"a matrix by one subscript", dbl({1, 2, 3, 4}, {2, 2}), "a(3)", real(9), 0, "[1 2; 9 4]"},
        {"a row grows", dbl({1, 2, 3}), "a(5)", real(9), 0, "[1 2 3 0 9]"},
        {"a column grows", dbl({1, 2}, {2, 1}), "a(4)", real(9), 0, "[1; 2; 0; 9]"},
        {"a matrix cannot grow by one subscript", dbl({1, 1, 1, 1}, {2, 2}), "a(5)", real(1), 29,
         "[1 1; 1 1]"},
        {"rows and columns grow", dbl({1, 2, 3, 4}, {2, 2}), "a(3, 3)", real(9), 0,
         "[1 2 0; 3 4 0; 0 0 9]"},
        {"a page grows", dbl({1, 2, 3, 4}, {2, 2}), "a(1, 1, 2)", real(5), 0,
         "2x2x2[1 2 3 4 5 0 0 0]"},
        {"undefined takes two subscripts", nullptr, "a(2, 3)", real(7), 0, "[0 0 0; 0 0 7]"},
        {"a colon on nothing takes v's shape", nullptr, "a(:)", dbl({1, 2, 3}), 0, "[1 2 3]"},
        {"an empty matrix grows", empty(), "a(3)", real(5), 0, "[0 0 5]"},
        {"scalar expansion", dbl({1, 2}), "a([1 2])", real(4), 0, "[4 4]"},
        {"the last of repeated positions wins", dbl({1, 2, 3}), "a([1 1])", dbl({7, 8}), 0,
         "[8 2 3]"},
        {"a mask selects", dbl({1, 2, 3}), "a(m[1 0 1])", dbl({7, 9}), 0, "[7 2 9]"},
        {"a column of a matrix", dbl({1, 2, 3, 4}, {2, 2}), "a(:, 1)", dbl({5, 6}, {2, 1}), 0,
         "[5 2; 6 4]"},
        {"a row of a matrix", dbl({1, 2, 3, 4}, {2, 2}), "a(2, :)", real(0), 0, "[1 2; 0 0]"},
        {"too many values", dbl({1, 2}), "a([1 2])", dbl({5, 6, 7}), 43, "[1 2]"},
        {"a cell into an array", dbl({1, 2}), "a(2)", list({3}), 46, "[1 2]"},
        {"an index below one", dbl({1, 2}), "a(0)", real(3), 29, "[1 2]"},
        {"a fraction", dbl({1, 2}), "a(1.5)", real(3), 28, "[1 2]"},
        {"a complex value promotes", dbl({1, 2}), "a(2)", imaginary(0, 3), 0, "[1+0i 0+3i]"},
        {"a real value into complex", complex_row({1, 2}, {1, 2}), "a(1)", real(5), 0,
         "[5+0i 2+2i]"},
    });
}

// Worked wraps: int8 200 is 200 - 256 = -56, 130 becomes -126, uint8 -5 becomes 251, and the char
// 65.7 is truncated to 65, 'A'; any nonzero number, 0.5 included, makes a logical true.
TEST_F(Assign, ValuesTakeTheClassOfTheTarget) {
    run({
        {"int8 wraps", values(Cls::Int8, {1, 2}), "a(2)", real(200), 0, "int8([1 -56])"},
        {"int8 truncates and grows", values(Cls::Int8, {1, -56}), "a(3)", real(1.5), 0,
         "int8([1 -56 1])"},
        {"int8 wraps upwards", values(Cls::Int8, {1, 2}), "a(1)", real(130), 0, "int8([-126 2])"},
        {"uint8 wraps negatives", values(Cls::Uint8, {1, 2}), "a(2)", real(-5), 0,
         "uint8([1 251])"},
        {"int16 takes int8", values(Cls::Int16, {1, 2}), "a(2)", values(Cls::Int8, {-3}), 0,
         "int16([1 -3])"},
        {"an integer takes the real part", values(Cls::Int32, {1, 2}), "a(1)", imaginary(4, 9), 0,
         "int32([4 2])"},
        {"single stays single", values(Cls::Single, {1, 2}), "a(2)", real(0.5), 0,
         "single([1 0.5])"},
        {"single into double", dbl({1, 2}), "a(1)", values(Cls::Single, {0.5}), 0, "[0.5 2]"},
        {"char truncates", text("abc"), "a(2)", real(65.7), 0, "'aAc'"},
        {"logical of 2 is true", values(Cls::Logical, {1, 0, 1}), "a(2)", real(2), 0,
         "logical([true true true])"},
        {"logical of 256 is true", values(Cls::Logical, {1, 0, 1}), "a(2)", real(256), 0,
         "logical([true true true])"},
        {"logical of 0.5 is true", values(Cls::Logical, {0, 0}), "a(1)", values(Cls::Single, {0.5}),
         0, "logical([true false])"},
        {"logical of 0 is false", values(Cls::Logical, {1, 1}), "a(2)", real(0), 0,
         "logical([true false])"},
        {"logical grows with false", values(Cls::Logical, {1}), "a(3)", real(7), 0,
         "logical([true false true])"},
    });
}

// Characters read back as numbers, since a text cannot show 0 or 65535.
TEST_F(Assign, CharacterTargetsWrapAndStartFromZero) {
    // -1 reads back as 65535 and 65536 + 66.9 as 66, so character codes wrap modulo 65536 after
    // truncation; an undefined a given a(3) fills the first two places with code 0.
    struct Case {
        Push before;
        const char* path;
        Push value;
        std::vector<long double> after;
    };
    const Case cases[] = {
        {text("abc"), "a(2)", real(-1), {97, 65535, 99}},
        {text("abc"), "a(2)", real(65536 + 66.9), {97, 66, 99}},
        {nullptr, "a(3)", text("x"), {0, 0, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(clear_local(ctx(), chain_.local("a")), 0);
        if (c.before) {
            ASSERT_EQ(chain_.set("a", c.before), 0);
        }
        ASSERT_EQ(chain_.assign(c.path, c.value), 0);
        // Reads a through a copy on the stack, then pops it again.
        ASSERT_EQ(push_local_copy(ctx(), chain_.local("a")), 0);
        Cls cls;
        ASSERT_TRUE(class_of(ctx(), 0, &cls));
        EXPECT_EQ(cls, Cls::Char);
        EXPECT_EQ(read_values(ctx(), 0), c.after);
        pop_top(ctx());
    }
}

TEST_F(Assign, InPlaceAssignmentAllocatesNothing) {
    ASSERT_EQ(chain_.set("a", dbl({0, 0, 0, 0, 0})), 0);
    // The local's slot in the base frame, past the frame header, holds the cell where its value
    // lives.
    const int32_t cell = ctx()->desc_base[kFrameHeaderWords + chain_.local("a")];
    const int32_t used = variable_cells_used(ctx());
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(chain_.assign("a(" + std::to_string(i) + ")", real(i)), 0);
    // Five element stores kept the same cell and the same count of used cells, so no block was
    // moved or added.
    EXPECT_EQ(ctx()->desc_base[kFrameHeaderWords + chain_.local("a")], cell);
    EXPECT_EQ(variable_cells_used(ctx()), used);
    EXPECT_EQ(chain_.text("a"), "[1 2 3 4 5]");
}

// Deleting with two subscripts where neither covers its whole dimension is refused with 30.
// Repeated indices delete once, [4 1 4] leaving [2 3], and a mask leaving one element gives a
// scalar; a page deleted from a 2×2×2 double leaves a plain matrix, while a deleted row leaves it
// 1×2×2.
TEST_F(Assign, Deletion) {
    run({
        {"a row", dbl(kMagic3, {3, 3}), "a(2, :)", empty(), 0, "[8 1 6; 4 9 2]"},
        {"two columns", dbl(kMagic3, {3, 3}), "a(:, [1 3])", empty(), 0, "[1; 5; 9]"},
        {"along two dimensions", dbl(kMagic3, {3, 3}), "a([1 2], 1)", empty(), 30,
         "[8 1 6; 3 5 7; 4 9 2]"},
        {"everything", dbl(kMagic3, {3, 3}), "a(:)", empty(), 0, "[]"},
        {"every column", dbl(kMagic3, {3, 3}), "a(:, [3 1 2])", empty(), 0, "[]"},
        {"nothing", dbl(kMagic3, {3, 3}), "a([])", empty(), 0, "[8 1 6; 3 5 7; 4 9 2]"},
        {"an empty mask", dbl({1, 2}), "a(m[0 0])", empty(), 0, "[1 2]"},
        {"row-wise storage order", dbl({1, 2, 3, 4, 5, 6}, {2, 3}), "a([1 2])", empty(), 0,
         "[3 4 5 6]"},
        {"repeated indices", dbl({1, 2, 3, 4}), "a([4 1 4])", empty(), 0, "[2 3]"},
        {"a column stays a column", dbl({1, 2, 3}, {3, 1}), "a(2)", empty(), 0, "[1; 3]"},
        {"a mask", dbl({1, 2, 3}), "a(m[1 0 1])", empty(), 0, "2"},
        {"beyond the end", dbl({1, 2, 3, 4}, {2, 2}), "a(5)", empty(), 29, "[1 2; 3 4]"},
        {"an empty text deletes too", dbl({1, 2, 3}), "a(2)", text(""), 0, "[1 3]"},
        {"a page of an N-d double leaves a plain matrix", dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
         "a(:, :, 1)", empty(), 0, "[5 6; 7 8]"},
        {"a row of an N-d double", dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), "a(2, :)", empty(), 0,
         "1x2x2[1 2 5 6]"},
        {"a page of complex single moves the imaginary parts",
         single_complex({1, 2, 3, 4, 5, 6, 7, 8}, {-1, -2, -3, -4, -5, -6, -7, -8}, {2, 2, 2}),
         "a(:, :, 2)", empty(), 0, "single([1-1i 2-2i; 3-3i 4-4i])"},
        {"a column of int16", values(Cls::Int16, {1, 2, 3, 4, 5, 6}, {2, 3}), "a(:, 2)", empty(), 0,
         "int16([1 3; 4 6])"},
        {"a page of int8", values(Cls::Int8, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), "a(:, :, 2)",
         empty(), 0, "int8([1 2; 3 4])"},
        {"characters", text("hello"), "a([1 5])", empty(), 0, "'ell'"},
        {"a complex plain matrix", complex_row({1, 2}, {1, 2}), "a(1)", empty(), 0, "2+2i"},
        {"nothing from nothing", nullptr, "a(:)", empty(), 0, "[]"},
        {"an element of nothing", nullptr, "a(2)", empty(), 29, "undefined"},
    });
}

// Deleting a page of a 2×2×2 double leaves a value whose record has no flags set, 4 elements and a
// 6-cell block, which prints as a plain 2×2 matrix.
TEST_F(Assign, NdDoubleLeftWithTwoDimensionsIsAPlainMatrix) {
    ASSERT_EQ(chain_.set("a", dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2})), 0);
    ASSERT_EQ(chain_.assign("a(:, :, 2)", empty()), 0);
    const int32_t cell = ctx()->desc_base[kFrameHeaderWords + chain_.local("a")];
    const ValueRecord* r = as_record(varblock_data(ctx(), cell));
    EXPECT_EQ(r->flags, 0u);
    EXPECT_EQ(r->size, 4);
    EXPECT_EQ(r->kind, 2);
    EXPECT_EQ(varblock_cells(ctx(), cell), 6);
    EXPECT_EQ(chain_.text("a"), "[1 2; 3 4]");
}

// Cases: a list written past its end becomes a cell padded with [] (a 1×3 list given a(5) becomes
// 1×5), a number into a list is refused with 47, and one value fills every place it is assigned
// to.
TEST_F(Assign, ListsCellsAndStructArrays) {
    run({
        {"deleting an element", list({1, 2, 3}), "a(2)", empty(), 0, "{1, 3}"},
        {"deleting with an empty list", list({1, 2, 3}), "a(2)", list({}), 0, "{1, 3}"},
        {"a list grows into a cell", list({1, 2, 3}), "a(5)", list({9}), 0,
         "cell 1x5{1, 2, 3, [], 9}"},
        {"a number into a list", list({1, 2, 3}), "a(2)", real(5), 47, "{1, 2, 3}"},
        {"two elements", list({1, 2, 3}), "a([1 3])", list({7, 8}), 0, "{7, 2, 8}"},
        {"the last of repeated positions wins", list({1, 2, 3}), "a([1 1])", list({7, 8}), 0,
         "{8, 2, 3}"},
        {"one value expands", list({1, 2, 3}), "a([1 2])", list({7}), 0, "{7, 7, 3}"},
        {"too many values", list({1, 2, 3}), "a([1 2])", list({7, 8, 9}), 43, "{1, 2, 3}"},
        {"a struct is one element", list({1, 2, 3}), "a(2)", strct(5), 0, "{1, struct(a=5), 3}"},
        {"a cell's elements", list({1, 2, 3}), "a([2 3])", cell({7, 8}, {2, 1}), 0, "{1, 7, 8}"},
        {"everything", list({1, 2, 3}), "a(:)", empty(), 0, "{}"},
        {"a list grows a page", list({1, 2}), "a(1, 2, 2)", list({5}), 0,
         "cell 1x2x2{1, 2, [], 5}"},
        {"a column of a cell", cell({1, 2, 3, 4}, {2, 2}), "a(:, 1)", empty(), 0, "cell 2x1{2, 4}"},
        {"a row of a cell", cell({1, 2, 3, 4}, {2, 2}), "a(2, :)", list({7, 8}), 0,
         "cell 2x2{1, 2, 7, 8}"},
        {"a cell grows", cell({1, 2, 3, 4}, {2, 2}), "a(3, 3)", list({9}), 0,
         "cell 3x3{1, 2, [], 3, 4, [], [], [], 9}"},
        {"a cell by mask", cell({1, 2, 3, 4}, {2, 2}), "a(m[1 1 0 1])", list({0}), 0,
         "cell 2x2{0, 0, 3, 0}"},
        {"nothing stays nothing", nullptr, "a([1 2])", list({1, 2, 3}), 43, "undefined"},
        {"nothing takes braces of nothing", nullptr, "a(3)", list({5}), 0, "cell 1x3{[], [], 5}"},
        {"a struct loses its element", strct(1), "a(1)", empty(), 0, "sarray 0x0[]"},
        {"a struct takes no elements", strct(1), "a(1)", strct(2), 47, "struct(a=1)"},
    });
}

TEST_F(Assign, StructArrayElements) {
    // s is undefined: s(3).g makes a 1×3 struct array, and s(1).f then adds f to every element.
    ASSERT_EQ(chain_.assign("s(3).g", real(2)), 0);
    ASSERT_EQ(chain_.assign("s(1).f", real(1)), 0);
    const std::string before = chain_.text("s");
    ASSERT_EQ(before, "sarray 1x3[g=[], f=1; g=[], f=[]; g=2, f=[]]");
    // A struct put into one element of the struct array is refused with 47 and s keeps its text.
    EXPECT_EQ(chain_.assign("s(2)", strct(4)), 47);
    EXPECT_EQ(chain_.text("s"), before);
    EXPECT_EQ(chain_.assign("s([1 3])", empty()), 0);
    EXPECT_EQ(chain_.text("s"), "sarray 1x1[g=[], f=[]]");
    EXPECT_EQ(chain_.assign("s(1)", empty()), 0);
    EXPECT_EQ(chain_.text("s"), "sarray 0x0[]");
    // An emptied struct array has no field names left to give new elements.
    EXPECT_EQ(chain_.assign("s(2).h", real(5)), 0);
    EXPECT_EQ(chain_.text("s"), "sarray 1x2[h=[]; h=5]");
    EXPECT_EQ(variable_area_fault(ctx()), "");
}

TEST_F(Assign, SubscriptsThatAreNotIndicesAreRefusedWithTheName) {
    ASSERT_EQ(chain_.set("a", dbl({1, 2})), 0);
    // Two subscripts beyond a 1×2 row grow it to 3×2, with the one value filling every new place.
    EXPECT_EQ(chain_.assign("a([1 2 3], [1 2])", real(1)), 0);
    EXPECT_EQ(chain_.text("a"), "[1 1; 1 1; 1 1]");
    // Built by hand: the value, the reference to a, a text subscript and a raw list entry, then a
    // two-subscript assignment refused with 27.
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_local_ref(ctx(), chain_.local("a"), true), 0);
    ASSERT_EQ(push_text(ctx(), "x"), 0);
    ASSERT_EQ(push_raw(ctx(), VALUE_CONTAINER, CONTAINER_LIST), 0);
    EXPECT_EQ(multilevel_assign(ctx(), 2, 0), 27);
    stack_drop_below(ctx(), 0, 4);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_real(ctx(), 2), 0);
    EXPECT_EQ(multilevel_assign(ctx(), 1, 0), 12); // no reference under the subscript
}

} // namespace

// The assignment opcodes run by the interpreter, and the core function
// subsasgn, whose assignment runs as a code fragment of its own.
class AssignOpcodes : public Assign {
protected:
    // Enters the words as a fragment with nargin arguments and the given outputs, then runs it to
    // the end; a failure to enter is returned without running.
    int run_code(const std::vector<int16_t>& code, int nargin, int outputs) {
        int st =
            enter_code_fragment(0, outputs, ctx(), code.data(), int32_t(code.size()), nargin, 0);
        return st ? st : engine_run(ctx(), 0);
    }
    // A subs struct {type, subs}.
    int push_subs(const std::string& type, const Push& subs) {
        if (int st = push_text(ctx(), type)) return st;
        if (int st = push_list_or_struct(ctx(), 1, false, "type", 4)) return st;
        if (int st = subs(ctx())) return st;
        return push_list_or_struct(ctx(), 1, true, "subs", 4);
    }
};

// a is undefined: a.b{2}(3) = 7 makes b a two-element list whose second element grows to [0 0 7],
// and a.b{1} = 5 then fills its first; each program ends with OP_PUSHVOID, and run_code asks for
// one output.
TEST_F(AssignOpcodes, ChainOfInstructions) {
    const int16_t b = int16_t(test_symbol(ctx(), "b"));
    const int16_t a = int16_t(chain_.local("a"));
    // a.b{2}(3) = 7; a.b{1} = 5
    const std::vector<int16_t> code = Asm()
                                          .op(OP_PUSHREALINT, {7})
                                          .op(OP_PUSHVARREFSET, {a})
                                          .op(OP_EXTRACTFIELD, {b})
                                          .op(OP_PUSHREALINT, {2})
                                          .op(OP_EXTRACTLISTEL, {1, 0})
                                          .op(OP_PUSHREALINT, {3})
                                          .op(OP_SETVARINDFROMREF, {1, 0})
                                          .op(OP_PUSHREALINT, {5})
                                          .op(OP_PUSHVARREFSET, {a})
                                          .op(OP_EXTRACTFIELD, {b})
                                          .op(OP_PUSHREALINT, {1})
                                          .op(OP_EXTRACTLISTEL, {1, 0})
                                          .op(OP_SETVARFROMREF)
                                          .op(OP_PUSHVOID)
                                          .words();
    ASSERT_EQ(run_code(code, 0, 1), 0) << current_error_text(ctx());
    EXPECT_EQ(chain_.text("a"), "struct(b={5, [0 0 7]})");

    // s.(name)(2).(name) = 4, the names given as texts.
    const int16_t s = int16_t(chain_.local("s"));
    // OP_PUSHSTRING takes a length then the characters, so {1, 'f'} pushes "f" as the field name
    // to extract by.
    const std::vector<int16_t> by_name = Asm()
                                             .op(OP_PUSHREALINT, {4})
                                             .op(OP_PUSHVARREFSET, {s})
                                             .op(OP_PUSHSTRING, {1, 'f'})
                                             .op(OP_EXTRACTINDFIELD)
                                             .op(OP_PUSHREALINT, {2})
                                             .op(OP_PUSHSTRING, {1, 'g'})
                                             .op(OP_EXTRACTSTRUCTARRAYELIND, {1, 0})
                                             .op(OP_SETVARFROMREF)
                                             .op(OP_PUSHVOID)
                                             .words();
    ASSERT_EQ(run_code(by_name, 0, 1), 0) << current_error_text(ctx());
    EXPECT_EQ(chain_.text("s"), "struct(f=sarray 1x2[g=[]; g=4])");
    EXPECT_EQ(variable_area_fault(ctx()), "");
}

TEST_F(AssignOpcodes, SubsasgnReturnsTheAssignedCopy) {
    struct Case {
        const char* what;
        Push a;
        std::function<int()> s;
        Push v;
        int status;
        const char* result;
    };
    const Case cases[] = {
        {"a plain subscript", dbl({1, 2, 3}), [&] { return push_real(ctx(), 2); }, real(9), 0,
         "[1 9 3]"},
        {"a colon text", dbl({1, 2}), [&] { return push_text(ctx(), ":"); }, real(4), 0, "[4 4]"},
        {"() with a row and a colon", dbl(kMagic3, {3, 3}),
         [&] {
             return push_subs("()", [](EngineContext* c) {
                 if (int st = push_real(c, 2)) return st;
                 if (int st = push_text(c, ":")) return st;
                 return push_list_or_struct(c, 2, false, nullptr, 0);
             });
         },
         real(0), 0, "[8 1 6; 0 0 0; 4 9 2]"},
        {"{} on a list", list({1, 2}), [&] { return push_subs("{}", real(3)); }, text("x"), 0,
         "{1, 2, 'x'}"},
        {"() deletes from a cell", cell({1, 2, 3, 4}, {2, 2}),
         [&] {
             return push_subs("()", [](EngineContext* c) {
                 if (int st = push_text(c, ":")) return st;
                 if (int st = push_real(c, 1)) return st;
                 return push_list_or_struct(c, 2, false, nullptr, 0);
             });
         },
         empty(), 0, "cell 2x1{2, 4}"},
        {"a field named by s", strct(1), [&] { return push_text(ctx(), "b"); }, real(2), 0,
         "struct(a=1, b=2)"},
        {". in a subs struct", strct(1), [&] { return push_subs(".", text("a")); }, real(5), 0,
         "struct(a=5)"},
        {"another type", dbl({1}), [&] { return push_subs("[]", real(1)); }, real(1), 109, ""},
        {"a text subscript", dbl({1}), [&] { return push_subs("()", text("a")); }, real(1), 27, ""},
        {"a struct array", dbl({1}), [&] { return push_subs("()", real(1)); }, real(1), 47, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 47 case puts the struct array s, made 1×2 by s(2).f = 1, in place of the case's a.
        if (c.status == 47) {
            ASSERT_EQ(chain_.assign("s(2).f", real(1)), 0);
            ASSERT_EQ(push_local_copy(ctx(), chain_.local("s")), 0);
        } else {
            ASSERT_EQ(c.a(ctx()), 0);
        }
        ASSERT_EQ(c.s(), 0);
        ASSERT_EQ(c.v(ctx()), 0);
        if (c.status) {
            // A refusal leaves a, s and v for an object's method to take.
            const StackImage before = stack_image(ctx());
            EXPECT_EQ(core_subsasgn(ctx()), c.status);
            EXPECT_EQ(stack_image(ctx()), before);
        } else {
            const int32_t used = variable_cells_used(ctx());
            // The fragment takes a, s and v as three arguments and gives one result, which
            // set_local then stores into a for its text.
            EXPECT_EQ(run_code({OP_SUBSASGN}, 3, 1), 0) << current_error_text(ctx());
            EXPECT_EQ(variable_cells_used(ctx()), used); // the fragment's variable is gone
            ASSERT_EQ(set_local(ctx(), chain_.local("a")), 0);
            EXPECT_EQ(chain_.text("a"), c.result);
        }
        // Both resets clear the stacks and the engine between cases, and the variable area must
        // still keep its block invariants.
        engine_reset_stacks(ctx());
        engine_reset(ctx());
        EXPECT_EQ(variable_area_fault(ctx()), "");
    }
}

TEST_F(AssignOpcodes, SubsasgnLeavesTheCallersVariableAlone) {
    ASSERT_EQ(chain_.set("a", dbl({1, 2, 3})), 0);
    const int16_t a = int16_t(chain_.local("a")), s = int16_t(chain_.local("s"));
    // s = subsasgn(a, 2, 9)
    const std::vector<int16_t> code = Asm()
                                          .op(OP_GETVAR, {a})
                                          .op(OP_PUSHREALINT, {2})
                                          .op(OP_PUSHREALINT, {9})
                                          .op(OP_SUBSASGN)
                                          .op(OP_SETVAR, {s})
                                          .op(OP_PUSHVOID)
                                          .words();
    // OP_GETVAR pushes a's value and the result goes to s, so a must still read [1 2 3]
    // afterwards.
    ASSERT_EQ(run_code(code, 0, 1), 0) << current_error_text(ctx());
    EXPECT_EQ(chain_.text("a"), "[1 2 3]");
    EXPECT_EQ(chain_.text("s"), "[1 9 3]");
}
