// Wide operands in the 16-bit code stream: word order, reads and writes at
// any word position, and double literals that compile to the same words
// wherever their unit lies.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/code/code_operands.h"
#include "engine/code/opcodes.h"

namespace {

TEST(CodeOperands, LowWordFirst) {
    CodeWord words[4] = {};
    code_write<int32_t>(words, 0x12345678);
    EXPECT_EQ(uint16_t(words[0]), 0x5678);
    EXPECT_EQ(uint16_t(words[1]), 0x1234);
    code_write<int64_t>(words, int64_t(0x0102030405060708));
    EXPECT_EQ(uint16_t(words[0]), 0x0708);
    EXPECT_EQ(uint16_t(words[3]), 0x0102);
    code_write<uint32_t>(words, 40000); // a kind-8 length: both halves unsigned
    EXPECT_EQ(uint16_t(words[0]), 40000);
    EXPECT_EQ(words[1], 0);
}

TEST(CodeOperands, RoundTripAtEveryWordPosition) {
    // Positions 1 and 3 put the operand on addresses that no int32, int64
    // or double may be read from directly.
    const double reals[] = {-0.1, 1e308, -std::numeric_limits<double>::infinity(), 5e-324};
    for (int at = 0; at < 4; ++at) {
        CodeWord buf[12];
        std::memset(buf, 0x5a, sizeof buf);
        code_write<int32_t>(buf + at, -123456789);
        EXPECT_EQ(code_read<int32_t>(buf + at), -123456789);
        code_write<uint32_t>(buf + at, 0xFFFFFFFFu);
        EXPECT_EQ(code_read<uint32_t>(buf + at), 0xFFFFFFFFu);
        code_write<int64_t>(buf + at, std::numeric_limits<int64_t>::min() + 5);
        EXPECT_EQ(code_read<int64_t>(buf + at), std::numeric_limits<int64_t>::min() + 5);
        for (double x : reals) {
            code_write<double>(buf + at, x);
            EXPECT_EQ(code_read<double>(buf + at), x);
        }
        code_write<double>(buf + at, std::nan(""));
        EXPECT_TRUE(std::isnan(code_read<double>(buf + at)));
        EXPECT_EQ(uint16_t(buf[at + 4]), 0x5a5a) << "nothing written past the operand";
    }
}

TEST(CodeOperands, PaddingCountsFromTheUnitStart) {
    const int expected[] = {3, 2, 1, 0, 3, 2, 1, 0};
    for (int pos = 0; pos < 8; ++pos) {
        EXPECT_EQ(code_double_padding(pos), expected[pos]) << pos;
        EXPECT_EQ((pos + code_double_padding(pos) + 1) % 4, 0) << pos;
    }
}

TEST(CodeOperands, SameWordsWhereverTheUnitLies) {
    // The same unit compiled into storage whose memory alignment differs by
    // one word gives the same words: alignment follows the unit, not memory.
    std::vector<CodeWord> storage(40, 0x7777);
    CodeWord* units[2] = {storage.data(), storage.data() + 21};
    std::vector<CodeWord> words[2];
    for (int u = 0; u < 2; ++u) {
        CodeWord* unit = units[u];
        int64_t pos = 0;
        unit[pos++] = OP_PUSH1;
        ASSERT_EQ(code_emit_double(unit, &pos, 18, OP_PUSHREAL, 0.25), 0);
        unit[pos++] = OP_PLUS;
        ASSERT_EQ(code_emit_double(unit, &pos, 18, OP_PUSHIMAG, -3.5), 0);
        EXPECT_TRUE(code_is_valid(unit, pos));
        words[u].assign(unit, unit + pos);
    }
    EXPECT_EQ(words[0], words[1]);
    // push1, two nops, -pushreal 0.25, plus, two nops, -pushimag -3.5
    ASSERT_EQ(words[0].size(), 16u);
    EXPECT_EQ(words[0][3], OP_PUSHREAL);
    EXPECT_EQ(code_read<double>(&words[0][4]), 0.25);
    EXPECT_EQ(words[0][8], OP_PLUS);
    EXPECT_EQ(words[0][11], OP_PUSHIMAG);
    EXPECT_EQ(code_read<double>(&words[0][12]), -3.5);
}

TEST(CodeOperands, EmitRefusesTooLittleRoom) {
    CodeWord unit[8];
    std::memset(unit, 0x5a, sizeof unit);
    int64_t pos = 1; // needs 2 nops + 5 words = up to position 8
    EXPECT_EQ(code_emit_double(unit, &pos, 7, OP_PUSHREAL, 1.5), 6);
    EXPECT_EQ(pos, 1);
    for (CodeWord cw : unit)
        EXPECT_EQ(uint16_t(cw), 0x5a5a);
    EXPECT_EQ(code_emit_double(unit, &pos, 8, OP_PUSHREAL, 1.5), 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(code_read<double>(unit + 4), 1.5);
}

} // namespace
