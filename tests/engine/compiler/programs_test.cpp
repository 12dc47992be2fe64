// Programs in source text with every control structure, compiled with
// compile_unit and run by the interpreter at optimisation levels 1 and 4:
// both give the results expected (as text) and show the same.
#include "tests/engine/compiler/source_runner.h"

namespace {

// One corpus entry: its source is compiled whole, `main` is called once per level, and both its
// outputs and its printed text are compared exactly, so each field must match to the character.
struct Program {
    // The label becomes the test name through the generator given to INSTANTIATE_TEST_SUITE_P, so
    // it must be unique within kPrograms and hold only letters, digits and underscores, as
    // googletest requires of parameter names.
    const char* label;
    const char* source; // functions; `main` is called without arguments
    // The size of this list is the number of outputs asked of `main`, and each string is one
    // output's text in order, e.g. "int8(5)" keeps the class of a non-double value and "'boom'"
    // quotes a char value; an empty list calls `main` for no outputs.
    std::vector<std::string> results;
    // The empty default means the run must print nothing, which holds when every statement ends in
    // a semicolon; in ALocalNeverStartsACommand the unterminated "x -1" is read as the expression
    // x - 1 because x is a local, so it shows 4 rather than running x as a command.
    const char* shown = ""; // what the run shows on descriptor 1
};

// Expected results are traced by hand, e.g. WhileBreakContinue adds the odd k from 1 to 9
// (1+3+5+7+9 = 25, five of them), HandlersKeepLoopAndSwitchValues gives 1 + 100 + 3 + 4 = 108, and
// in EmptyLoopsLeaveWhatTheLoopLeaves the empty range 1:0 never assigns k, so it stays 7, while
// 0:0.25:1 leaves its last value 1.
const Program kPrograms[] = {
    {"IfElseifElse",
     "function r = main()\n"
     "  r = [];\n"
     "  for x = [-5 0 3 50]\n"
     "    r = [r, classify(x)];\n"
     "  end\n"
     "function c = classify(x)\n"
     "  if x < 0\n"
     "    c = -1;\n"
     "  elseif x == 0\n"
     "    c = 0;\n"
     "  elseif x < 10\n"
     "    c = 1;\n"
     "  else\n"
     "    c = 2;\n"
     "  end\n",
     {"[-1 0 1 2]"}},
    {"ConstantConditions",
     "function r = main()\n"
     "  r = 1;\n"
     "  if 0\n    r = 2;\n  end\n"
     "  while false\n    r = 3;\n  end\n"
     "  if 1\n    r = r + 10;\n  end\n"
     "  while 1\n    r = r + 1;\n    if r > 12, break; end\n  end\n",
     {"13"}},
    {"SwitchNumbersAndCellCases",
     "function r = main()\n"
     "  r = [];\n"
     "  for v = [1 2 3 7]\n"
     "    switch v\n"
     "      case 1\n        r = [r, 10];\n"
     "      case {2, 3}\n        r = [r, 20 + v];\n"
     "      otherwise\n        r = [r, 0];\n"
     "    end\n"
     "  end\n",
     {"[10 22 23 0]"}},
    {"SwitchText",
     "function r = main()\n"
     "  r = [word('abc'), word('zz'), word('xy')];\n"
     "function n = word(s)\n"
     "  n = -1;\n"
     "  switch s\n"
     "    case 'abc'\n      n = 1;\n"
     "    case {'xy', 'uv'}\n      n = 2;\n"
     "  end\n",
     {"[1 -1 2]"}},
    {"WhileBreakContinue",
     "function [s, n] = main()\n"
     "  s = 0; n = 0; k = 0;\n"
     "  while true\n"
     "    k = k + 1;\n"
     "    if k > 10, break; end\n"
     "    if mod(k, 2) == 0, continue; end\n"
     "    s = s + k;\n"
     "    n = n + 1;\n"
     "  end\n",
     {"25", "5"}},
    {"ForOverRangesAndMatrixColumns",
     "function [r, t] = main()\n"
     "  r = [];\n"
     "  for c = [1 2 3; 4 5 6]\n"
     "    r = [r, c(1) * 10 + c(2)];\n"
     "  end\n"
     "  t = 0;\n"
     "  for i = 1:3\n"
     "    for j = 3:-1:1\n"
     "      if j == 2, continue; end\n"
     "      t = t + i * j;\n"
     "    end\n"
     "  end\n",
     {"[14 25 36]", "24"}},
    {"ForOverList",
     "function r = main()\n"
     "  r = 0;\n"
     "  for v = {1, 2, 3}\n"
     "    r = r + v;\n"
     "  end\n",
     {"6"}},
    {"RepeatUntilWithContinuesAndBreak",
     "function [r, k] = main()\n"
     "  r = 0; k = 0;\n"
     "  repeat\n"
     "    k = k + 1;\n"
     "    if k == 2, continue; end\n"
     "    if k == 3, continue; end\n"
     "    if k == 6, break; end\n"
     "    r = r + k;\n"
     "  until k >= 10\n",
     {"10", "6"}},
    {"TryCatchWithVariable",
     "function [m, ok] = main()\n"
     "  ok = 0;\n"
     "  try\n"
     "    error('boom');\n"
     "    ok = 1;\n"
     "  catch e\n"
     "    m = e.message;\n"
     "  end\n",
     {"'boom'", "0"}},
    {"TryWithoutCatchGoesOnAfterEnd",
     "function r = main()\n"
     "  r = 1;\n"
     "  try\n    r = 2;\n    error('x');\n    r = 3;\n  end\n"
     "  r = r * 10;\n",
     {"20"}},
    {"ErrorInCatchPartGoesToOuterHandler",
     "function r = main()\n"
     "  r = 0;\n"
     "  try\n"
     "    try\n      error('inner');\n    catch\n      r = r + 1;\n      error('again');\n"
     "    end\n"
     "    r = 100;\n"
     "  catch e2\n"
     "    r = r + 10;\n"
     "  end\n",
     {"11"}},
    {"ErrorOfACalleeIsCaught",
     "function r = main()\n"
     "  try\n    r = fail();\n  catch e\n    r = e.message;\n  end\n"
     "function y = fail()\n"
     "  error('deep');\n",
     {"'deep'"}},
    {"HandlersKeepLoopAndSwitchValues",
     "function r = main()\n"
     "  r = 0;\n"
     "  for k = 1:4\n"
     "    switch k\n"
     "      case 2\n"
     "        try\n          error('y');\n        catch\n          r = r + 100;\n        end\n"
     "      otherwise\n"
     "        try\n          r = r + k;\n        end\n"
     "    end\n"
     "  end\n",
     {"108"}},
    {"BreakInSwitchInFor",
     "function r = main()\n"
     "  r = 0;\n"
     "  for k = 1:10\n"
     "    switch k\n"
     "      case 4\n        break;\n"
     "      otherwise\n        r = r + k;\n"
     "    end\n"
     "  end\n"
     "  r = [r, k];\n",
     {"[6 4]"}},
    {"BreakInTryRestoresTheHandlerBeyondTheLoop",
     "function r = main()\n"
     "  r = 0; k = 0;\n"
     "  try\n"
     "    while k < 100\n"
     "      k = k + 1;\n"
     "      try\n"
     "        if k == 3, break; end\n"
     "        r = r + k;\n"
     "      catch\n"
     "        r = -1000;\n"
     "      end\n"
     "    end\n"
     "    error('outer');\n"
     "  catch\n"
     "    r = r + 100;\n"
     "  end\n",
     {"103"}},
    {"ContinueInTryInsideFor",
     "function r = main()\n"
     "  r = 0;\n"
     "  for k = 1:3\n"
     "    try\n      if k == 2, continue; end\n      r = r + k;\n    end\n"
     "  end\n"
     "  try\n    error('z');\n  catch\n    r = r + 100;\n  end\n",
     {"104"}},
    {"ReturnInsideForAndSwitch",
     "function r = main()\n"
     "  r = 0;\n"
     "  for k = 1:10\n"
     "    switch k\n"
     "      case 5\n        r = k;\n        return;\n"
     "    end\n"
     "  end\n"
     "  r = -1;\n",
     {"5"}},
    {"GlobalSharedBetweenFunctions",
     "function r = main()\n"
     "  global G\n"
     "  G = 5;\n"
     "  bump();\n"
     "  bump();\n"
     "  r = G;\n"
     "function bump()\n"
     "  global G\n"
     "  G = G + 1;\n",
     {"7"}},
    {"PersistentCounter",
     "function r = main()\n"
     "  counter();\n"
     "  counter();\n"
     "  r = counter();\n"
     "function n = counter()\n"
     "  persistent c\n"
     "  if isempty(c), c = 0; end\n"
     "  c = c + 1;\n"
     "  n = c;\n",
     {"3"}},
    {"DefaultInputValues",
     "function r = main()\n"
     "  r = [f(), f(5)];\n"
     "function y = f(x = 2)\n"
     "  y = x * 10;\n",
     {"[20 50]"}},
    {"SeveralOutputsAndIgnoredOnes",
     "function r = main()\n"
     "  [a, b] = two();\n"
     "  [~, c] = two();\n"
     "  r = [a, b, c];\n"
     "function [p, q] = two()\n"
     "  p = 1; q = 2;\n",
     {"[1 2 2]"}},
    {"EmptyLoopsLeaveWhatTheLoopLeaves",
     "function [k, m, n, s] = main()\n"
     "  k = 7;\n"
     "  for k = 1:0\n  end\n"
     "  for m = int8(1):int8(5)\n  end\n"
     "  for n = 0:0.25:1\n  end\n"
     "  for s = single(3):single(-1):single(1)\n  end\n",
     {"7", "int8(5)", "1", "single(1)"}},
    {"DroppedValuesThatFailStillFail",
     "function r = main(x)\n"
     "  r = 0;\n"
     "  try\n    x;\n    r = r + 1;\n  catch\n    r = r + 10;\n  end\n"
     "  v = [1 2 3];\n"
     "  try\n    v(100);\n    r = r + 1;\n  catch\n    r = r + 100;\n  end\n"
     "  1 + 2;\n",
     {"110"}},
    {"ALocalNeverStartsACommand",
     "function r = main()\n"
     "  x = 5;\n"
     "  x -1\n"
     "  r = x -1;\n",
     {"4"},
     "         4\n"},
    {"ShownResults",
     "function main()\n"
     "  x = 3\n"
     "  y = [1 2];\n"
     "  y\n"
     "  disp hello\n"
     "  x + 1\n",
     {},
     "x =\n         3\ny =\n         1         2\nhello\n         4\n"},
};

// Each kPrograms entry becomes its own test instance; the fixture holds no state of its own and
// only carries the Program.
class ProgramRun : public ::testing::TestWithParam<Program> {};

// Both levels run the same entry and must meet the same expectations, so a difference between
// optimisation levels shows up as a failure naming the level.
TEST_P(ProgramRun, SameResultsAtLevelsOneAndFour) {
    const Program& p = GetParam();
    for (int level : {1, 4}) {
        // A new runner for each level, so definitions and anything the runner holds from the level
        // 1 run, such as the persistent counter or global G, cannot change the level 4 results.
        SourceRunner r(level);
        // ASSERT rather than EXPECT: if the source fails to compile there is no `main` to call, so
        // the test stops here with the compiler's first error text in the message.
        ASSERT_EQ(r.define_all(p.source), 0) << "level " << level << ": " << r.error_text(0);
        std::vector<std::string> out;
        // Asking for exactly results.size() outputs lets entries such as
        // SeveralOutputsAndIgnoredOnes check every declared output, and lets ShownResults call a
        // `main` that declares none.
        const int st = r.call("main", {}, int(p.results.size()), &out);
        // A failed call leaves out incomplete, so the test stops before comparing it and reports
        // what the run showed on its error descriptor.
        ASSERT_EQ(st, 0) << "level " << level << ": " << r.shown_errors();
        EXPECT_EQ(out, p.results) << "level " << level;
        // Compared after the outputs so that a run whose values are right but which prints
        // differently, e.g. a missing "x =" header, still fails at that level.
        EXPECT_EQ(r.shown(), p.shown) << "level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProgramRun, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             // Only the label is used, so two entries with the same label would
                             // give clashing test names.
                             return std::string(info.param.label);
                         });

} // namespace
