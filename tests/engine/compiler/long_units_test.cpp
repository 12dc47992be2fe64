// Jumps are 16-bit: a unit whose jumps stay within 32767 words runs right
// however long it is, and a jump that cannot reach its target fails the
// compilation with 185 instead of landing anywhere else.
#include "tests/engine/compiler/source_runner.h"

namespace {

std::string lines(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

// Each "y = y + 1;" is nine words with its statement information.
constexpr int kUnder = 3600; // 32400 words
constexpr int kOver = 3700;  // 33300 words

struct LongCase {
    const char* label;
    std::string source;
    int status;
    int32_t line; // of the statement whose jump does not fit
    const char* result;
};

std::vector<LongCase> cases() {
    const std::string head = "function y = main()\n  y = 0; k = 0;\n";
    return {
        {"WhileJustUnder",
         head + "  while k < 2\n    k = k + 1;\n" + lines("    y = y + 1;\n", kUnder) + "  end\n",
         0, 0, "7200"},
        {"WhileJustOver",
         head + "  while k < 2\n    k = k + 1;\n" + lines("    y = y + 1;\n", kOver) + "  end\n",
         ST_COMPILE_OVERFLOW, 5 + kOver, nullptr},
        {"IfOver", head + "  if k == 0\n" + lines("    y = y + 1;\n", kOver) + "  end\n",
         ST_COMPILE_OVERFLOW, 4 + kOver, nullptr},
        {"ForOver", head + "  for k = 1:2\n" + lines("    y = y + 1;\n", kOver) + "  end\n",
         ST_COMPILE_OVERFLOW, 4 + kOver, nullptr},
        {"BreakOver",
         head + "  while 1\n    break\n" + lines("    y = y + 1;\n", kOver) + "  end\n",
         ST_COMPILE_OVERFLOW, 5 + kOver, nullptr},
        {"SwitchCaseOver",
         head + "  switch k\n  case 0\n" + lines("    y = y + 1;\n", kOver) + "  case 1\n  end\n",
         ST_COMPILE_OVERFLOW, 5 + kOver, nullptr},
        // Long code whose own jumps are short.
        {"LongStraightCode",
         head + lines("  y = y + 1;\n", 2 * kOver) +
             "  for k = 1:3\n    y = y + 1;\n  end\n"
             "  if y > 0\n    y = y + 1;\n  end\n",
         0, 0, "7404"},
    };
}

TEST(LongUnits, JumpsBeyondSixteenBitsGive185) {
    for (const LongCase& c : cases()) {
        for (int level : {1, 4}) {
            SourceRunner r(level, size_t(1) << 23);
            const int st = r.define(c.source);
            ASSERT_EQ(st, c.status) << c.label << " at level " << level;
            if (st != 0) {
                EXPECT_EQ(r.ctx()->err_line, c.line) << c.label;
                continue;
            }
            std::vector<std::string> out;
            ASSERT_EQ(r.call("main", {}, 1, &out), 0) << c.label << ": " << r.shown_errors();
            EXPECT_EQ(out, std::vector<std::string>{c.result}) << c.label << " at level " << level;
        }
    }
}

} // namespace
