// The retry of failed instructions: the plan made from each kind of
// instruction (method, counts, the value that decides), the classes read
// through variable references, and the re-execution on doubles, which
// touches nothing when it does not apply.
#include <string>
#include <vector>

#include "engine/core/frames.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/retry.h"
#include "engine/core/variables.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

// Interns name and returns its symbol id. A failed intern is reported through EXPECT_EQ, so the
// test goes on with id 0 instead of stopping.
int32_t sym(EngineContext* ctx, const char* name) {
    int32_t id = 0;
    EXPECT_EQ(sym_intern(ctx, name, -1, 32, &id), 0);
    return id;
}

// Makes an object of class cls from a one-field struct: the kind word of the top descriptor is
// overwritten with the interned class symbol, which object_class_at and plan.user_class read back.
// If push_struct fails, its status is returned before any descriptor is touched.
int push_object(EngineContext* ctx, const char* cls) {
    if (int st = push_struct(ctx, {{"x", 1}})) return st;
    value_descriptor(ctx, 0)->kind = sym(ctx, cls);
    return 0;
}

// Pushes xs as a 1-by-n int8 row, so an empty xs gives a 1-by-0 row.
int push_int8(EngineContext* ctx, std::vector<long double> xs) {
    return push_values(ctx, Cls::Int8, xs, {1, int32_t(xs.size())});
}

// Does nothing and returns 0. Its only use is to give kTable's single entry a handler address.
int plain_handler(EngineContext*, int, int, uintptr_t) {
    return 0;
}

// A frame of a code fragment: only the values pushed after it are its own.
void enter_fragment_frame(EngineContext* ctx) {
    // ASSERT_EQ inside a void helper returns only from the helper, so a caller keeps running after
    // a failed frame entry unless it checks for fatal failures itself.
    ASSERT_EQ(enter_function(ctx, nullptr, nullptr, 0, 0, 0, 0), 0);
}

// register_builtin_table is given no count, so the empty record ends the table. The first test
// expects "myfun" to plan with nargin 3 and nargout 1 when the code is {kBuiltinOpcodeBase, 3, 1}.
const BuiltinRecord kTable[] = {
    {reinterpret_cast<const void*>(&plain_handler), 0, 0, "myfun", 0, 3, 0, 1},
    {},
};

// Each case gives the code, the expected method name, the counts and the shape. It also gives the
// candidate: the stack position of the value whose class decides, 0 at the top as typed_kind_at
// counts, or -1 where no value is singled out.
TEST(RetryPlan, MethodCountsAndDecidingValue) {
    struct {
        std::vector<CodeWord> code;
        const char* method;
        int nargin, nargout;
        RetryShape shape;
        int candidate;
    } cases[] = {
        {{OP_ABS}, "abs", 1, 1, RETRY_CALL, -1},
        {{OP_PLUS}, "plus", 2, 1, RETRY_CALL, -1},
        {{OP_SUM, 2}, "sum", 2, 1, RETRY_CALL, -1},
        {{kBuiltinOpcodeBase, 3, 1}, "myfun", 3, 1, RETRY_CALL, -1},
        {{OP_SHOWVAR, 0}, "disp", 1, 0, RETRY_DISPLAY, -1},
        {{OP_EXTRACTFIELD, -5, OP_POP}, "subsref", 2, 1, RETRY_INDEX, 0},
        {{OP_EXTRACTFIELD, -5, OP_SETVARFROMREF}, "subsasgn", 3, 1, RETRY_ASSIGN, 0},
        {{OP_EXTRACTINDFIELD, OP_POP}, "subsref", 2, 1, RETRY_INDEX, 1},
        {{OP_EXTRACTLISTEL, 2, 0, OP_SETVARFROMREF}, "subsasgn", 3, 1, RETRY_ASSIGN, 2},
        // A colon (mask bit) was never pushed: a(2, :, 3) has two indices.
        {{OP_EXTRACTMAT, 3, 2, 2}, "subsref", 2, 2, RETRY_INDEX, 2},
        {{OP_GETVARINDFROMREF, 2, 3, 1}, "subsref", 2, 1, RETRY_INDEX, 0},
        {{OP_SETVARINDFROMREF, 2, 1}, "subsasgn", 3, 1, RETRY_ASSIGN, 1},
        {{OP_GETEXPREND, 2, 1, 2}, "end", 3, 1, RETRY_INDEX, 2},
        {{OP_MATRIXCOL, 1, 2, 2}, "matrixcol", 3, 1, RETRY_INDEX, 1},
    };
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(register_builtin_table(ctx, kTable), 0);
    enter_fragment_frame(ctx);
    // With four reals in the fragment's frame, every table case finds all its operands. The
    // 9-argument call and OP_GETEXPREND with 7 ask for more than four and are refused below.
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(push_real(ctx, k), 0);
    for (const auto& c : cases) {
        RetryPlan plan;
        ASSERT_TRUE(retry_plan(ctx, c.code.data(), &plan)) << c.method;
        EXPECT_STREQ(plan.method, c.method);
        EXPECT_EQ(plan.nargin, c.nargin) << c.method;
        EXPECT_EQ(plan.nargout, c.nargout) << c.method;
        EXPECT_EQ(plan.shape, c.shape) << c.method;
        EXPECT_EQ(plan.candidate, c.candidate) << c.method;
        // plan.at must be the very pointer passed in, not a pointer to a copy of the words.
        EXPECT_EQ(plan.at, c.code.data());
    }
    // No fixed stack effect and no method form; operands not all there.
    RetryPlan plan;
    const CodeWord inc[] = {OP_INC, 0};
    const CodeWord struct_element[] = {OP_EXTRACTSTRUCTARRAYEL, 1, 0, 0};
    const CodeWord many[] = {kBuiltinOpcodeBase, 9, 1};
    const CodeWord far_index[] = {OP_GETEXPREND, 7, 1, 1};
    // code[0] is printed so that a failure names the opcode that was wrongly accepted.
    for (const CodeWord* code : {inc, struct_element, many, far_index})
        EXPECT_FALSE(retry_plan(ctx, code, &plan)) << code[0];
}

TEST(RetryPlan, TheFirstObjectAndTypedValueFromTheDeepest) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // This row is the deepest value, and neither the object search nor the typed-value search may
    // take it.
    ASSERT_EQ(push_row(ctx, std::vector<double>(12, 1.0)), 0); // its kind word is 12
    ASSERT_EQ(push_object(ctx, "A"), 0);
    ASSERT_EQ(push_int8(ctx, {1}), 0);
    ASSERT_EQ(push_object(ctx, "B"), 0);
    // The second word is the argument count (the table case 3, 1 gives nargin 3), so all four
    // pushed values are operands. Searching from the deepest, A is met before B and becomes
    // user_class, and typed_kind comes from the int8 value.
    const CodeWord code[] = {kBuiltinOpcodeBase, 4, 1};
    ASSERT_EQ(register_builtin_table(ctx, kTable), 0);
    RetryPlan plan;
    ASSERT_TRUE(retry_plan(ctx, code, &plan));
    EXPECT_EQ(plan.user_class, sym(ctx, "A"));
    EXPECT_EQ(plan.typed_kind, BLOCK_NUMERIC_ARRAY);
    EXPECT_EQ(typed_kind_at(ctx, 3), 0); // a plain matrix is no typed value
}

// Local 0 holds the object P and local 1 the text. Their references are pushed in that order, so
// position 1 refers to P and position 0 to the text. Both readers look through the reference to
// the variable's value.
TEST(RetryPlan, ClassesThroughVariableReferences) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_object(ctx, "P"), 0);
    ASSERT_EQ(set_local(ctx, 0), 0);
    ASSERT_EQ(push_text(ctx, "ab"), 0);
    ASSERT_EQ(set_local(ctx, 1), 0);
    ASSERT_EQ(push_local_ref(ctx, 0, false), 0);
    ASSERT_EQ(push_local_ref(ctx, 1, false), 0);
    EXPECT_EQ(object_class_at(ctx, 1), sym(ctx, "P"));
    EXPECT_EQ(typed_kind_at(ctx, 1), 0);
    EXPECT_EQ(object_class_at(ctx, 0), 0);
    EXPECT_EQ(typed_kind_at(ctx, 0), BLOCK_CHAR_ARRAY);
}

// ---------------------------------------------------------------------------
// Re-execution on doubles.

TEST(Retry, ConvertsTheArgumentsAndRunsTheInstructionAgain) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The int8 row on top makes plus fail with ST_WRONG_ARG_TYPE. The retry converts the operands
    // in place, returns 0 and points resume back at the same instruction, so the interpreter runs
    // plus again; the retry does not run it itself.
    ASSERT_EQ(push_real(ctx, 2), 0);
    ASSERT_EQ(push_int8(ctx, {-5, 3}), 0);
    const CodeWord code[] = {OP_PLUS, OP_POP};
    const CodeWord* resume = nullptr;
    ASSERT_EQ(retry_failed_instruction(ctx, code, ST_WRONG_ARG_TYPE, &resume), 0);
    EXPECT_EQ(resume, code);
    EXPECT_EQ(value_text(ctx, 0), "[-5 3]");
    EXPECT_EQ(value_text(ctx, 1), "2");
}

// Each case starts from a fresh engine and passes in the status the instruction failed with. A
// retry that does not apply must return that status unchanged, leave the stack image as it was and
// leave resume null.
TEST(Retry, LeavesEverythingAsItWasWhenItDoesNotApply) {
    struct {
        const char* what;
        std::vector<CodeWord> code;
        std::function<int(EngineContext*)> push;
        int status;
    } cases[] = {
        {"46 is raised at once",
         {OP_ABS},
         [](EngineContext* c) { return push_int8(c, {1}); },
         ST_WRONG_TYPE},
        {"not a trigger",
         {OP_ABS},
         [](EngineContext* c) { return push_int8(c, {1}); },
         ST_INDEX_OUT_OF_RANGE},
        {"doubles already",
         {OP_ABS},
         [](EngineContext* c) { return push_real(c, 1); },
         ST_WRONG_ARG_TYPE},
        {"3-d doubles",
         {OP_ABS},
         [](EngineContext* c) {
             // Two doubles shaped 1-by-1-by-2: already doubles, but three-dimensional.
             return push_values(c, Cls::Double, {1, 2}, {1, 1, 2});
         },
         ST_WRONG_ARG_TYPE},
        {"a struct first",
         {OP_PLUS},
         [](EngineContext* c) {
             if (int st = push_struct(c, {{"x", 1}})) return st;
             return push_int8(c, {1});
         },
         ST_WRONG_ARG_TYPE},
        {"index values are no operands",
         {OP_EXTRACTMAT, 1, 0, 1},
         [](EngineContext* c) {
             // Both values are int8, yet the case expects no change, because for indexing the
             // index values are not operands to convert.
             if (int st = push_int8(c, {1, 2})) return st;
             return push_int8(c, {1});
         },
         ST_ELEMENT_OF_NON_LIST},
        {"a display",
         {OP_SHOWWITHVARNAME, 0},
         [](EngineContext* c) { return push_int8(c, {1}); },
         ST_WRONG_ARG_TYPE},
        {"fewer values than arguments",
         {OP_PLUS},
         [](EngineContext* c) {
             // The fragment frame begins here, so plus finds only this one int8 value of its two
             // operands.
             enter_fragment_frame(c);
             return push_int8(c, {1});
         },
         ST_WRONG_ARG_TYPE},
        {"a native object without libraries",
         {OP_ABS},
         [](EngineContext* c) {
             void* data;
             // An 8-byte block whose kind lies past BLOCK_FIRST_NATIVE_CLASS, in an engine with no
             // libraries registered.
             return push_block(c, 8, BLOCK_FIRST_NATIVE_CLASS + 1, &data);
         },
         ST_WRONG_ARG_TYPE},
    };
    for (const auto& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(c.push(ctx), 0) << c.what;
        // The image is taken after the pushes, so any conversion or pop made by the retry shows up
        // as a difference.
        const StackImage before = stack_image(ctx);
        const CodeWord* resume = nullptr;
        EXPECT_EQ(retry_failed_instruction(ctx, c.code.data(), c.status, &resume), c.status)
            << c.what;
        EXPECT_EQ(stack_image(ctx), before) << c.what;
        EXPECT_EQ(resume, nullptr) << c.what;
    }
}

TEST(Retry, AClassWithoutTheMethodNamesIt) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_int8(ctx, {1}), 0);
    // The object is on top, above the int8 value. The retry looks for plus in the object's class,
    // does not find it, and returns ST_UNDEFINED_FUNCTION without converting anything.
    ASSERT_EQ(push_object(ctx, "AVeryLongClassNameOfThirtyTwoXYZ"), 0);
    const StackImage before = stack_image(ctx);
    const CodeWord code[] = {OP_PLUS, OP_POP};
    const CodeWord* resume = nullptr;
    // The expected err_where has 32 characters: the first 28 of the 32-character class name, two
    // colons and the first two letters of plus.
    EXPECT_EQ(retry_failed_instruction(ctx, code, ST_WRONG_ARG_TYPE, &resume),
              ST_UNDEFINED_FUNCTION);
    // The class name is cut so that the method's name fits.
    EXPECT_STREQ(ctx->err_where, "AVeryLongClassNameOfThirtyTw::pl");
    EXPECT_EQ(stack_image(ctx), before);
    EXPECT_EQ(resume, nullptr);
}

TEST(Retry, AConversionWithoutRoomReplacesTheStatus) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // 64 int8 elements widen to 64 doubles in place: far more than is free.
    ASSERT_EQ(push_int8(ctx, std::vector<long double>(64, 1)), 0);
    double* fill;
    // Fills all of the free data area except 8 units with a double matrix, so the widened int8
    // values cannot fit.
    ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - 8, &fill, nullptr), 0);
    // Moves the filler under the int8 row, so the row is again the top value and the operand of
    // abs. The retry then returns ST_DATA_OVERFLOW in place of the status it was given.
    stack_move_top_under(ctx, 2);
    const CodeWord code[] = {OP_ABS};
    const CodeWord* resume = nullptr;
    EXPECT_EQ(retry_failed_instruction(ctx, code, ST_WRONG_ARG_TYPE, &resume), ST_DATA_OVERFLOW);
}

} // namespace
