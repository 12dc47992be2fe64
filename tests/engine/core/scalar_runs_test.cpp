// Runs of scalar statements, which the interpreter keeps in registers, in a
// block that always moves when it grows: instructions that ask for room in
// the middle of them run again with the values the run left on the stack,
// and a loop made only of them still answers a break. Such loops also run
// from decoded copies of their code (engine/core/loop_traces.h), which must
// follow the code when it moves or is replaced.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

TEST(ScalarRuns, GrowthBetweenRunsKeepsTheirValues) {
    // A row of 1001 scalar expressions, and a recursion 3000 deep whose
    // frames hold scalar statements: the stacks of a 64 KB block fill up
    // part way, at whatever instruction comes next.
    std::string row = "v = [";
    for (int k = 1; k <= 1000; ++k)
        row += "s + " + std::to_string(k) + " * 0.5, ";
    row += "s];\n";
    const std::string texts[] = {
        "s = 0;\nfor i = 1:5\n  s = s + i;\n  " + row +
            "  assert(numel(v) == 1001 && v(1) == s + 0.5 && v(end) == s);\n"
            "  assert(sum(v) - 1001 * s == 0.25 * 1000 * 1001);\nend\nassert(s == 15);",
        "function r = down(n)\n  if n <= 0\n    r = 0;\n  else\n    m = n * 2;\n"
        "    r = -m / 4 + down(n - 1) + m - n;\n  end\nendfunction\n"
        "assert(down(3000) == 0.5 * 3000 * 3001 / 2);",
        // Calls of a function and a builtin whose lookups are remembered,
        // while the variables grow the block.
        "function r = half(x)\n  r = x * 0.5;\nendfunction\nc = num2cell(1:3000);\n"
        "s = 0;\nfor k = 1:3000\n  s = s + half(numel(c{k})) + half(k);\n  v{k} = s;\nend\n"
        "assert(s == 1500 + 0.25 * 3000 * 3001 && numel(v) == 3000);",
        // A loop of scalar statements alone between growths of the block,
        // in a function and at the top level: its code moves between runs.
        "function r = tri(n)\n  r = 0;\n  for j = 1:n\n    r = r + j * 0.5;\n  end\nendfunction\n"
        "s = 0;\nfor k = 1:400\n  s = s + tri(k);\n  v{k} = zeros(1, k);\n  t = 0;\n"
        "  for j = 1:k\n    if j > 2\n      t = t + j;\n    end\n  end\n"
        "  assert(t == k * (k + 1) / 2 - min(k, 2) * (min(k, 2) + 1) / 2);\nend\n"
        "assert(s == 0.25 * 400 * 401 * 801 / 6 + 0.25 * 400 * 401 / 2);",
        // Calls of real scalar arguments take their blocks as the variable
        // area grows and moves under them, 4000 deep.
        "function r = sum_to(n, acc)\n  if n <= 0\n    r = acc;\n  else\n"
        "    r = sum_to(n - 1, acc + n * 0.5);\n  end\nendfunction\n"
        "assert(sum_to(4000, 1) == 1 + 0.25 * 4000 * 4001);"};
    for (int level : {1, 4}) {
        for (const std::string& text : texts) {
            PatternBlocks memory;
            HostKit kit(memory);
            ASSERT_EQ(start_system_engine(kit, 1 << 16), 0);
            kit.ctx()->optimization = level;
            const size_t before = kit.size();
            EXPECT_EQ(run_text(kit, text), 0) << "level " << level << ": " << text.substr(0, 40);
            EXPECT_GT(kit.size(), before);
        }
    }
}

int g_polls = 0;
int break_after_polls(uintptr_t) {
    return ++g_polls > 3;
}

TEST(ScalarRuns, LoopOfRunsIsHalted) {
    for (const std::string text :
         {"s = 0; for i = 1:1e9, s = s + i * 0.5; end",
          "function f()\n  s = 0; k = 0;\n  while k >= 0\n    k = k + 1; s = s - k / 2;\n  "
          "end\nendfunction\nf()",
          "function r = one(x)\n  r = x;\nendfunction\nk = 0;\n"
          "while true\n  k = one(k) + numel(k);\nend",
          "function f()\n  s = 0;\n  for i = 1:1e9\n    if s >= 0\n      s = s + i * 0.5;\n"
          "    else\n      s = -s;\n    end\n  end\nendfunction\nf()",
          "k = 0;\nwhile k >= 0\n  k = k + 1;\n  if k > 5\n    k = 0;\n    continue\n  end\nend",
          // Calls alone, no loop: a recursion far deeper than the polls.
          "function r = down(n)\n  r = 1 + down(n + 1);\nendfunction\ndown(0)"}) {
        SCOPED_TRACE(text);
        HostKit kit;
        ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
        kit.ctx()->break_fn = break_after_polls;
        g_polls = 0;
        EXPECT_EQ(run_text(kit, text), ST_HALTED);
        kit.ctx()->break_fn = nullptr;
        EXPECT_EQ(run_text(kit, "z = 2; z = z * 3; assert(z == 6)"), 0);
    }
}

TEST(ScalarRuns, ReplacedLoopRunsItsNewCode) {
    // The same loop with another literal, defined again after each run and
    // after clear -f, in engines whose blocks move at every growth: a copy
    // made of the old code must not run in place of the new.
    auto define = [](int factor) {
        return "function r = scaled(n)\n  r = 0;\n  for i = 1:n\n    r = r + i * " +
               std::to_string(factor) + ";\n  end\nendfunction\n";
    };
    for (int level : {1, 4}) {
        PatternBlocks memory;
        HostKit kit(memory);
        ASSERT_EQ(start_system_engine(kit, 1 << 16), 0);
        kit.ctx()->optimization = level;
        for (int factor : {2, 3, 2, 5}) {
            SCOPED_TRACE(factor);
            const std::string check = "assert(scaled(10) == 55 * " + std::to_string(factor) + ");";
            EXPECT_EQ(run_text(kit, define(factor) + check), 0);
            EXPECT_EQ(run_text(kit, "v = zeros(1, 5000); " + check + " clear -f"), 0);
        }
    }
}

} // namespace
