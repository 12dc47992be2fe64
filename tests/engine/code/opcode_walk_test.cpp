// The walkers over code words: instruction lengths for every operand kind,
// the purity test of a sequence and the argument counts of calls.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/code/opcodes.h"
#include "engine/engine.h"

namespace {

using Code = std::vector<CodeWord>;

// Passes the value through a function call because brace lists refuse narrowing conversions. This
// lets length words such as 0xFFFF and 40000 stand in the code lists below, and the 65535 case
// shows the walkers read them as unsigned.
CodeWord w(int v) {
    return CodeWord(v);
}

TEST(InstructionLength, EveryOperandKind) {
    struct Case {
        const char* what;
        Code code;
        int64_t length;
    };
    // Bytes go two to a word, rounded up, after the opcode and length word. So 5 bytes take 1 + 1
    // + 3 words and 65535 bytes take 2 + 32768. A 32-bit length takes two words, so 40000 bytes
    // give 3 + 20000. Int32 takes two operand words, int64 and double take four, and 360 and 32767
    // both read as builtin calls with two operands.
    const Case cases[] = {
        {"no operand", {OP_NOP}, 1},
        {"one word", {OP_GETVAR, 3}, 2},
        {"three words", {OP_EXTRACTMAT, 1, 0, 1}, 4},
        {"int32", {OP_PUSHINT32LONG, 0, 0}, 3},
        {"int64", {OP_PUSHINT64LONG, 0, 0, 0, 0}, 5},
        {"double", {OP_PUSHREAL, 0, 0, 0, 0}, 5},
        {"bytes, 5", {OP_PUSHSTRING, 5, 0, 0, 0}, 5},
        {"bytes, 4", {OP_PUSHSTRING, 4, 0, 0}, 4},
        {"bytes, 0", {OP_PUSHSTRING, 0}, 2},
        {"bytes, 65535 (unsigned length)", {OP_PUSHSTRING, w(0xFFFF)}, 32770},
        {"chars16, 5", {OP_PUSHWSTRING, 5, 0, 0, 0, 0, 0}, 7},
        {"bytes32, 40000", {OP_PUSHBYTES, w(40000), 0}, 20003},
        {"bytes32, 2^32 - 1 in 64 bits", {OP_PUSHBYTES, w(0xFFFF), w(0xFFFF)}, 2147483651},
        {"builtin call", {360, 2, 1}, 3},
        {"last builtin number", {32767, 0, 0}, 3},
        {"no instruction", {-1}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instruction_length(c.code.data()), c.length) << c.what;
}

// instruction_length_within answers 0 whenever the instruction needs more than avail words, even
// when the opcode or its length word is missing. A length of over two billion words is refused
// even with avail 1 << 20.
TEST(InstructionLength, WithinBoundsRefusesCutInstructions) {
    struct Case {
        const char* what;
        Code code;
        int64_t avail;
        int64_t length;
    };
    const Case cases[] = {
        {"nothing to read", {OP_NOP}, 0, 0},
        {"whole", {OP_GETVAR, 3}, 2, 2},
        {"operand missing", {OP_GETVAR, 3}, 1, 0},
        {"length word missing", {OP_PUSHSTRING, 5}, 1, 0},
        {"bytes cut short", {OP_PUSHSTRING, 5, 0, 0, 0}, 4, 0},
        {"bytes whole", {OP_PUSHSTRING, 5, 0, 0, 0}, 5, 5},
        {"32-bit length cut", {OP_PUSHBYTES, 1, 0}, 2, 0},
        {"huge length", {OP_PUSHBYTES, w(0xFFFF), w(0xFFFF)}, 1 << 20, 0},
        {"double cut", {OP_PUSHREAL, 0, 0, 0, 0}, 4, 0},
        {"builtin cut", {400, 1, 1}, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instruction_length_within(c.code.data(), c.avail), c.length) << c.what;
}

TEST(InstructionLength, DoublesAfterPaddingAtEveryPosition) {
    // A literal at each position of a unit: its nop padding and the literal
    // are separate instructions, and the walk lands on the next one.
    for (int start = 0; start < 4; ++start) {
        // The push1 fill makes the padding the only nop words, so the count below is exact. It
        // also leaves a whole pure instruction after the literal for the final check.
        std::vector<CodeWord> unit(16, OP_PUSH1);
        int64_t pos = start;
        // pos is read as the start and moved past the literal; the size bounds the writes, and 0
        // means success.
        ASSERT_EQ(code_emit_double(unit.data(), &pos, int64_t(unit.size()), OP_PUSHREAL, 2.5), 0);
        int64_t at = start;
        int nops = 0;
        while (unit[size_t(at)] == OP_NOP) {
            EXPECT_EQ(instruction_length(&unit[size_t(at)]), 1);
            ++at;
            ++nops;
        }
        EXPECT_EQ(nops, code_double_padding(start)) << start;
        // For example, if the literal opens on word 3 from start 0, the loop counts three nops and
        // the operand begins on word 4.
        EXPECT_EQ((at + 1) % 4, 0) << "operand on a multiple of four words, start " << start;
        EXPECT_EQ(instruction_length(&unit[size_t(at)]), 5);
        EXPECT_EQ(at + 5, pos);
        EXPECT_EQ(code_read<double>(&unit[size_t(at) + 1]), 2.5);
        // The range reaches one word past the literal, so it takes in a trailing push1.
        EXPECT_TRUE(code_is_valid(unit.data() + start, pos - start + 1)) << start;
    }
}

TEST(CodeIsValid, PureWholeInstructionsOnly) {
    // Copies the bytes of 2.0 into four code words so the padded-double case carries a real
    // operand.
    const double two = 2.0;
    CodeWord lit[4];
    std::memcpy(lit, &two, sizeof two);
    struct Case {
        const char* what;
        Code code;
        int64_t count; // -1: the whole sequence
        bool valid;
    };
    const Case cases[] = {
        {"empty", {}, -1, true},
        {"literals and an operator", {OP_PUSHREALINT, 3, OP_GETVAR, 1, OP_PLUS}, -1, true},
        {"padded double",
         {OP_NOP, OP_NOP, OP_NOP, OP_PUSHREAL, lit[0], lit[1], lit[2], lit[3]},
         -1,
         true},
        {"string and indexing",
         {OP_PUSHSTRING, 3, 0x6261, 0x0063, OP_EXTRACTMAT, 1, 0, 1},
         -1,
         true},
        {"an assignment", {OP_PUSH1, OP_SETVAR, 0}, -1, false},
        {"a display", {OP_PUSH1, OP_SHOW, 1}, -1, false},
        {"a builtin call", {OP_PUSH1, 360, 1, 1}, -1, false},
        {"a negative word", {OP_PUSH1, -7}, -1, false},
        {"operand cut by the count", {OP_GETVAR, 1}, 1, false},
        {"string longer than the code", {OP_PUSHSTRING, 5, 0, 0}, -1, false},
        {"32-bit length beyond the code", {OP_PUSHBYTES, w(40000), 0, 0}, -1, false},
        {"negative count", {OP_NOP}, -1 - 1, false},
    };
    for (const Case& c : cases) {
        // Only -1 means the whole sequence, so the negative-count case writes -1 - 1 to reach
        // code_is_valid with -2.
        const int64_t count = c.count == -1 ? int64_t(c.code.size()) : c.count;
        EXPECT_EQ(code_is_valid(c.code.data(), count), c.valid) << c.what;
    }
}

// Status 0 comes with the values an instruction takes and leaves. For size, sum, sscanf and calls
// these come from operand words; otherwise they are fixed. Jumps, -call and negative words give
// 108 and their counts go unchecked.
TEST(InstructionArgCounts, FromNibblesAndOperands) {
    struct Case {
        const char* what;
        Code code;
        int status;
        int nargin;
        int nargout;
    };
    const Case cases[] = {
        {"size: both from operands", {OP_SIZE, 2, 3}, 0, 2, 3},
        {"sum: inputs from the operand", {OP_SUM, 2}, 0, 2, 1},
        {"sscanf: outputs from the first operand", {OP_SSCANF, 3}, 0, 2, 3},
        {"unique", {OP_UNIQUE, 2}, 0, 1, 2},
        {"plus: fixed", {OP_PLUS}, 0, 2, 1},
        {"pushemptya pushes one value", {OP_PUSHEMPTYA}, 0, 0, 1},
        {"statement call", {OP_FPRINTF, 2, -1}, 0, 2, -1},
        {"builtin call", {365, 4, -1}, 0, 4, -1},
        {"jump has no stack effect", {OP_JUMP, 5}, 108, 0, 0},
        {"-call has no stack effect", {OP_CALL, -40, 1, 1}, 108, 0, 0},
        {"no instruction", {-3}, 108, 0, 0},
    };
    for (const Case& c : cases) {
        // The -99 starting values prove that a status-0 call writes both counts.
        int in = -99, out = -99;
        EXPECT_EQ(instruction_arg_counts(c.code.data(), &in, &out), c.status) << c.what;
        if (c.status != 0) continue;
        EXPECT_EQ(in, c.nargin) << c.what;
        EXPECT_EQ(out, c.nargout) << c.what;
    }
    const Code size = {OP_SIZE, 1, 2};
    int out = 0;
    // Either output pointer may be null: size 1 2 still reports two outputs through out alone, and
    // the call succeeds with neither.
    EXPECT_EQ(instruction_arg_counts(size.data(), nullptr, &out), 0);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(instruction_arg_counts(size.data(), nullptr, nullptr), 0);
}

} // namespace
