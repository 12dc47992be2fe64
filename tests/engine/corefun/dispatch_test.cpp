// run_data_opcode as generated from the rows of opcodes.def: a row without a
// body, or one that the interpreter runs itself, answers 1000 and leaves the
// stacks; rows that share a body each pass it their own selector.
#include <cmath>
#include <string>
#include <vector>

#include "engine/code/opcodes.h"
#include "engine/core/upcalls.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

// Walks every opcode whose runner is not RUNNER_BODY and calls run_data_opcode with zeroed
// operands. Each such row must answer ST_NOT_SUPPORTED and leave the stack image exactly as the
// snapshot taken before the loop.
TEST(Dispatch, RowsWithoutABodyAnswer1000AndLeaveTheStacks) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The pushed 99 gives the stacks content, so a row that popped, pushed or overwrote anything
    // would change the image compared at each step.
    ASSERT_EQ(push_real(ctx, 99), 0);
    const StackImage before = stack_image(ctx);
    const CodeWord operands[8] = {};
    int rows = 0;
    for (int op = 0; op < kOpcodeCount; ++op) {
        if (opcode_runner(op) == RUNNER_BODY) continue;
        ++rows;
        // Streaming the mnemonic into each expectation names the failing row, because one loop
        // covers every row without a body.
        EXPECT_EQ(run_data_opcode(ctx, op, operands), ST_NOT_SUPPORTED) << opcode_mnemonic(op);
        EXPECT_EQ(stack_image(ctx), before) << opcode_mnemonic(op);
    }
    // Guards against a vacuous pass: if every row had a body, the loop would check nothing and
    // still succeed.
    EXPECT_GT(rows, 0);
}

// Each case pushes its arguments, runs its opcode and compares the text of the result. The
// statistics rows share one input, so their answers can be traced: for {1, 1, 4} the mean is 2,
// the deviations are -1, -1, 2 and the squares sum to 6. Var is 6/2 = 3, std is √3 = 1.73205, the
// third moment is (−1−1+8)/3 = 2, skewness is 2/2^1.5 = 0.707107 and kurtosis is (18/3)/2² = 1.5.
TEST(Dispatch, RowsThatShareABodyPassTheirOwnSelector) {
    struct Case {
        int opcode;
        // The leading operand words the row reads; they are padded with zeros to four before the
        // call.
        std::vector<CodeWord> operands;
        // Pushers run in order before the opcode, and each must return 0.
        std::vector<Push> args;
        // The expected text of the value left on top. For TYPECAST, 240 63 is the high end of the
        // little-endian IEEE double 1.0.
        std::string result;
    } cases[] = {
        {OP_PUSHINF, {0}, {}, "inf"},
        {OP_REALMIN, {0}, {}, "2.22507e-308"},
        {OP_REALMAX, {0}, {}, "1.79769e+308"},
        {OP_FLINTMAX, {0}, {}, "9.0072e+15"},
        {OP_PUSHTRUE, {0}, {}, "true"},
        {OP_PUSHFALSE, {0}, {}, "false"},
        {OP_ZEROS, {1}, {dbl({2})}, "[0 0; 0 0]"},
        {OP_ONES, {1}, {dbl({2})}, "[1 1; 1 1]"},
        {OP_EYE, {1}, {dbl({2})}, "[1 0; 0 1]"},
        {OP_LENGTH, {}, {dbl({0, 0, 0, 0, 0, 0}, {2, 3})}, "3"},
        {OP_NUMEL, {}, {dbl({0, 0, 0, 0, 0, 0}, {2, 3})}, "6"},
        {OP_SUM, {1}, {dbl({1, 1, 4})}, "6"},
        {OP_PROD, {1}, {dbl({1, 1, 4})}, "4"},
        {OP_MEAN, {1}, {dbl({1, 1, 4})}, "2"},
        {OP_MEDIAN, {1}, {dbl({1, 1, 4})}, "1"},
        {OP_VAR, {1}, {dbl({1, 1, 4})}, "3"},
        {OP_STD, {1}, {dbl({1, 1, 4})}, "1.73205"},
        {OP_MOMENT, {2}, {dbl({1, 1, 4}), dbl({3})}, "2"},
        {OP_SKEWNESS, {1}, {dbl({1, 1, 4})}, "0.707107"},
        {OP_KURTOSIS, {1}, {dbl({1, 1, 4})}, "1.5"},
        {OP_CUMSUM, {1}, {dbl({2, 1, 3})}, "[2 3 6]"},
        {OP_CUMPROD, {1}, {dbl({2, 1, 3})}, "[2 2 6]"},
        {OP_CUMMAX, {1}, {dbl({2, 1, 3})}, "[2 2 3]"},
        {OP_CUMMIN, {1}, {dbl({2, 1, 3})}, "[2 1 1]"},
        {OP_ISVECTOR, {}, {dbl({1, 2, 3}, {3, 1})}, "true"},
        {OP_ISCOLUMN, {}, {dbl({1, 2, 3})}, "false"},
        {OP_ISROW, {}, {dbl({1, 2, 3}, {3, 1})}, "false"},
        {OP_ISMATRIX, {}, {dbl({1, 2, 3, 4}, {2, 2})}, "true"},
        {OP_ISFINITE, {}, {dbl({1, INFINITY, NAN})}, "logical([true false false])"},
        {OP_ISINF, {}, {dbl({1, INFINITY, NAN})}, "logical([false true false])"},
        {OP_ISNAN, {}, {dbl({1, INFINITY, NAN})}, "logical([false false true])"},
        {OP_EQ, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([false true false])"},
        {OP_NE, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([true false true])"},
        {OP_LT, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([true false false])"},
        {OP_GT, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([false false true])"},
        {OP_LE, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([true true false])"},
        {OP_GE, {}, {dbl({1, 2, 3}), dbl({2, 2, 2})}, "logical([false true true])"},
        {OP_AND, {}, {dbl({0, 1, 1}), dbl({0, 0, 1})}, "logical([false false true])"},
        {OP_OR, {}, {dbl({0, 1, 1}), dbl({0, 0, 1})}, "logical([false true true])"},
        {OP_XOR, {}, {dbl({0, 1, 1}), dbl({0, 0, 1})}, "logical([false true false])"},
        {OP_SAME, {}, {dbl({1}), dbl({1})}, "true"},
        {OP_UNSAME, {}, {dbl({1}), dbl({1})}, "false"},
        {OP_ANY, {1}, {dbl({0, 1})}, "true"},
        {OP_ALL, {1}, {dbl({0, 1})}, "false"},
        {OP_MIN, {1, 1}, {dbl({3, 1, 2})}, "1"},
        {OP_MAX, {1, 1}, {dbl({3, 1, 2})}, "3"},
        {OP_ISLETTER, {}, {text("a1 ")}, "logical([true false false])"},
        {OP_ISDIGIT, {}, {text("a1 ")}, "logical([false true false])"},
        {OP_ISSPACE, {}, {text("a1 ")}, "logical([false false true])"},
        {OP_UPPER, {}, {text("aB")}, "'AB'"},
        {OP_LOWER, {}, {text("aB")}, "'ab'"},
        {OP_STRCMP, {2}, {text("a"), text("A")}, "false"},
        {OP_STRCMPI, {2}, {text("a"), text("A")}, "true"},
        {OP_DEBLANK, {}, {text(" a ")}, "' a'"},
        {OP_STRTRIM, {}, {text(" a ")}, "'a'"},
        {OP_SETSTR, {}, {dbl({65, 66})}, "'AB'"},
        {OP_CAST, {}, {dbl({1}), text("uint8")}, "uint8(1)"},
        {OP_TYPECAST, {}, {dbl({1}), text("uint8")}, "uint8([0 0 0 0 0 0 240 63])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opcode_mnemonic(c.opcode));
        // A fresh engine for each case keeps one case's leftovers from shifting the next case's
        // depth.
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // The depth is taken before the arguments go on, so the check below covers the arguments
        // and the result together.
        const int32_t depth = ctx->desc_top;
        for (const Push& m : c.args)
            ASSERT_EQ(m(ctx), 0);
        std::vector<CodeWord> operands = c.operands;
        // Cases that list no operands still hand the opcode four zero words.
        operands.resize(4, 0);
        ASSERT_EQ(run_data_opcode(ctx, c.opcode, operands.data()), 0);
        // Every case, whatever its number of arguments, must end three descriptors above the depth
        // it started from.
        EXPECT_EQ(ctx->desc_top, depth + 3);
        EXPECT_EQ(value_text(ctx), c.result);
    }
    // The text of a NaN shows its sign bit, which is no concern here.
    TestEngine e;
    const CodeWord none[1] = {0};
    ASSERT_EQ(run_data_opcode(e.ctx(), OP_PUSHNAN, none), 0);
    // The value is read back as numbers so that only NaN-ness is tested, not its printed form.
    const std::vector<long double> x = read_values(e.ctx(), 0);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_TRUE(std::isnan(x[0]));
}

} // namespace
