// Calls in programs compiled from source and run by the interpreter at
// optimisation levels 1 and 4: several outputs, varargin, varargout and
// named arguments, recursion, function references and inline functions with
// bound values, feval and builtin with shadowing, deal, str2fun, fun2str,
// isfun, and apply (also as the pass-through body of an anonymous function).
//
// Inline function values are built here as `inline` builds them from an
// anonymous function: the generated source compiled as inline code, then
// the bound value.
#include "engine/compiler/compile_unit.h"
#include "engine/core/calls.h"
#include "tests/engine/compiler/source_runner.h"

namespace {

// An inline function value from generated source and the value bound to
// its first parameter (none when bound is null).
ValuePusher inline_value(const std::string& source, ValuePusher bound = nullptr) {
    // The lambda captures the source and the bound pusher by value because it runs later, when
    // main's arguments are pushed.
    return [source, bound](EngineContext* ctx) {
        // The inline source is compiled into a 4096-word buffer with forward references allowed,
        // and a compile status is returned unchanged.
        std::vector<CodeWord> code(4096);
        int64_t written = 0;
        if (int st = compile_unit(code.data(), ctx, 0, source.data(), int64_t(source.size()),
                                  int64_t(code.size()), &written, COMPILE_INLINE,
                                  {.forward_refs = true}))
            return st;
        // The block head is laid out as follows: a 2-byte count of code words, the code, a 2-byte
        // source length, then the source text, padded to a multiple of 8. For example, 10 code
        // words and 25 characters give text_at = 22 and head = (22 + 2 + 25 + 7) & ~7 = 56.
        const size_t text_at = 2 + 2 * size_t(written);
        const size_t head = (text_at + 2 + source.size() + 7) & ~size_t(7);
        std::vector<uint8_t> bytes(head);
        // Both counts are stored as int16_t, so the code length and the source length must each
        // fit in 16 signed bits.
        const int16_t m = int16_t(written), t = int16_t(source.size());
        std::memcpy(bytes.data(), &m, 2);
        std::memcpy(bytes.data() + 2, code.data(), size_t(written) * 2);
        std::memcpy(bytes.data() + text_at, &t, 2);
        std::memcpy(bytes.data() + text_at + 2, source.data(), source.size());
        // The bound value is pushed first and copied behind the source.
        int32_t units = 0;
        // The bound value is pushed before the block. Its record size, in units that are 8 bytes
        // each, adds to the block size.
        if (bound) {
            if (int st = bound(ctx)) return st;
            value_record_size(ctx, 0, &units);
        }
        // Once the block is pushed, the bound value sits one below it. It is written as a record
        // right after the head and then dropped from under the block.
        void* data;
        if (int st =
                push_block(ctx, int64_t(head) + 8 * int64_t(units), BLOCK_INLINE_FUNCTION, &data))
            return st;
        auto* p = static_cast<uint8_t*>(data);
        std::memcpy(p, bytes.data(), head);
        if (bound) {
            value_to_record(ctx, 1, p + head);
            stack_drop_below(ctx, 1, 1);
        }
        return 0;
    };
}

// results holds the text of each of main's outputs in order, and their count is the number of
// outputs requested. Each entry of args pushes one argument of main.
struct Program {
    const char* label;
    const char* source; // functions; `main` is called with the arguments
    std::vector<std::string> results;
    std::vector<ValuePusher> args = {};
};

// A few traced results: head_rest(5, 6, 7) gives h = 5 and varargout = {2}, so s is [5 2].
// pick(b=5, a=1) binds by name, giving 1 - 5 = -4. opts(1, tol=4, n=2) gives 1 + 4 * 2 = 9. Under
// shadowing only builtin('sum') reaches the core sum, giving 3. deal(4, 5, 6) into two outputs
// gives 4 and 5. apply with an output count of 0 gives {}.
const Program kPrograms[] = {
    {"SeveralOutputs",
     "function r = main()\n"
     "  [a, b, c] = three(2);\n"
     "  [d, e] = three(3);\n"
     "  f = three(4);\n"
     "  r = [a, b, c, d, e, f];\n"
     "function [x, y, z] = three(n)\n"
     "  x = n; y = 10 * n; z = 100 * n;\n",
     {"[2 20 200 3 30 4]"}},
    {"VararginAndVarargout",
     "function [r, s] = main()\n"
     "  [a, b, c] = spread(1, 2, 3);\n"
     "  r = [count(), count(7), count(7, 8, 9), a + b + c];\n"
     "  [p, q] = head_rest(5, 6, 7);\n"
     "  s = [p, q];\n"
     "function n = count(varargin)\n"
     "  n = length(varargin);\n"
     "function varargout = spread(varargin)\n"
     "  varargout = varargin;\n"
     "function [h, varargout] = head_rest(x, varargin)\n"
     "  h = x;\n"
     "  varargout = {length(varargin)};\n",
     {"[0 1 3 6]", "[5 2]"}},
    {"NamedArguments",
     "function r = main()\n"
     "  r = [scale(2, factor=3), scale(2), pick(b=5, a=1), opts(1, tol=4, n=2)];\n"
     "function y = scale(x, factor = 10)\n"
     "  y = x * factor;\n"
     "function d = pick(a, b)\n"
     "  d = a - b;\n"
     "function y = opts(x, namedargin)\n"
     "  y = x + namedargin.tol * namedargin.n;\n",
     {"[6 20 -4 9]"}},
    {"Recursion",
     "function r = main()\n"
     "  r = [fact(5), fib(10), even(7)];\n"
     "function y = fact(n)\n"
     "  if n <= 1\n    y = 1;\n  else\n    y = n * fact(n - 1);\n  end\n"
     "function y = fib(n)\n"
     "  if n < 2\n    y = n;\n  else\n    y = fib(n - 1) + fib(n - 2);\n  end\n"
     "function e = even(n)\n"
     "  if n == 0\n    e = 1;\n  else\n    e = odd(n - 1);\n  end\n"
     "function o = odd(n)\n"
     "  if n == 0\n    o = 0;\n  else\n    o = even(n - 1);\n  end\n",
     {"[120 55 0]"}},
    {"FunctionReferences",
     "function r = main()\n"
     "  f = @sq;\n"
     "  g = str2fun('sq');\n"
     "  c = {7};\n"
     "  r = [f(3), feval(f, 4), g(5), feval('sq', 6), twice(@sq, 2), feval(f, c{:}), f(c{:})];\n"
     "function y = sq(x)\n"
     "  y = x * x;\n"
     "function y = twice(h, x)\n"
     "  y = h(h(x));\n",
     {"[9 16 25 36 16 49 49]"}},
    {"ReferencesToCoreFunctionsAndBuiltins",
     "function r = main()\n"
     "  f = @abs;\n"
     "  s = @sum;\n"
     "  [m, i] = feval(@max, [3 9 4]);\n"
     "  parts = feval(@split, 'a b c', ' ');\n"
     "  r = [f(-2), s([1 2 3]), m, i, length(parts)];\n",
     {"[2 6 9 2 3]"}},
    {"FevalAndBuiltinWithShadowing",
     // The user's sum comes first, so that main compiles calls of it.
     "function y = sum(x)\n"
     "  y = 42;\n"
     "function r = main()\n"
     "  r = [sum([1 2]), feval('sum', [1 2]), builtin('sum', [1 2]), feval(@sum, [1 2])];\n",
     {"[42 42 3 42]"}},
    {"Deal",
     "function r = main()\n"
     "  [a, b] = deal(1, 2);\n"
     "  [c, d] = deal(7);\n"
     "  [e, f] = deal(4, 5, 6);\n"
     "  r = [a, b, c, d, e, f];\n",
     {"[1 2 7 7 4 5]"}},
    {"FunctionValuesAsText",
     "function [r, t, u] = main()\n"
     "  f = str2fun('sq');\n"
     "  r = [isfun(f), isfun('sq'), isfun(3), isfun(@sin)];\n"
     "  t = fun2str(f);\n"
     "  u = fun2str(@sin);\n"
     "function y = sq(x)\n"
     "  y = x * x;\n",
     {"logical([true false false true])", "'sq'", "'sin'"}},
    {"ApplyCollectsTheOutputs",
     "function [a, b, c, d] = main()\n"
     "  a = apply(@two, {3});\n"
     "  b = apply(@two, {3}, 1);\n"
     "  c = apply(@two, {3}, 0);\n"
     "  d = apply('plus', {1, 2});\n"
     "function [p, q] = two(x)\n"
     "  p = x; q = -x;\n",
     {"{3, -3}", "{3}", "{}", "{3}"}},
    {"ApplyWithNamedArguments",
     "function r = main()\n"
     "  s.factor = 4;\n"
     "  r = apply(@scale, {2}, s);\n"
     "function y = scale(x, factor = 10)\n"
     "  y = x * factor;\n",
     {"{8}"}},
    {"InlineFunctionWithBoundValue",
     "function r = main(f)\n"
     "  r = [f(1), feval(f, 2), apply(f, {3}){1}];\n",
     {"[11 12 13]"},
     {inline_value("function y=f(k,x);y=x+k;", real(10))}},
    {"InlineFunctionCapturingThroughIsdefined",
     "function r = main(f)\n"
     "  r = f();\n",
     {"true"},
     {inline_value("function y=f(k);y=isdefined(k);", real(10))}},
    {"AnonymousFunctionEndingInACall",
     // @(x) pair(x, 2): its outputs pass through apply and nargout.
     "function y = pair(x, k)\n"
     "  y = x * k;\n"
     "function [r, s] = main(f, g)\n"
     "  r = f(5);\n"
     "  [a, b] = g(6);\n"
     "  s = [a, b];\n"
     "function [p, q] = both(x, k)\n"
     "  p = x + k; q = x - k;\n",
     {"10", "[8 4]"},
     {inline_value("function varargout=f(x);varargout=apply(@pair,{x,2},nargout);"),
      inline_value("function varargout=f(x);varargout=apply(@both,{x,2},nargout);")}},
};

// Each Program runs once at each of the two levels.
class CallPrograms : public ::testing::TestWithParam<Program> {};

TEST_P(CallPrograms, SameResultsAtLevelsOneAndFour) {
    const Program& p = GetParam();
    // A fresh SourceRunner for each level keeps code compiled at one level from reaching the
    // other.
    for (int level : {1, 4}) {
        SourceRunner r(level);
        // define_all compiles every function in the source, and error_text(0) is shown if it
        // fails.
        ASSERT_EQ(r.define_all(p.source), 0) << "level " << level << ": " << r.error_text(0);
        std::vector<std::string> out;
        // The number of expected results sets the number of outputs requested, and out receives
        // one text per output.
        const int st = r.call("main", p.args, int(p.results.size()), &out);
        ASSERT_EQ(st, 0) << "level " << level << ": " << r.shown_errors();
        EXPECT_EQ(out, p.results) << "level " << level;
    }
}

// The label becomes the test name, so labels must be unique and form valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(Corpus, CallPrograms, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.label);
                         });

// message is compared only as a prefix of the error output.
struct Failure {
    const char* label;
    const char* body; // of main, which may call sq
    int status;
    const char* message; // the start of what is shown on descriptor 2
};

// A name longer than any function fails in feval with ST_FUNCTION_NOT_FOUND but in str2fun with
// ST_NAME_TOO_LONG. builtin does not reach the user's sq. The last case has an empty message, so
// only its status is checked.
const Failure kFailures[] = {
    {"DealWithTooFewInputs", "[a, b, c] = deal(1, 2);", ST_TOO_MANY_OUTPUTS,
     "Too many output arguments"},
    {"FevalOfANameLongerThanAnyFunction", "feval('sqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq', 2);",
     ST_FUNCTION_NOT_FOUND, "Can't find function definition"},
    {"Str2funOfANameLongerThanAnyFunction", "f = str2fun('sqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq');",
     ST_NAME_TOO_LONG, "Name too long"},
    {"AnEmptyReferenceFailsWhenCalled", "f = str2fun('');\n  f(2);", ST_NULL_NAME, "Null name"},
    {"FevalOfANumber", "feval(3, 2);", ST_WRONG_ARG_TYPE, "Wrong type"},
    {"BuiltinOfAUserFunction", "builtin('sq', 2);", ST_UNDEFINED_FUNCTION,
     "Undefined function 'sq'"},
    {"FevalOfAnUnknownName", "feval('nosuch', 2);", ST_UNDEFINED_FUNCTION,
     "Undefined function 'nosuch'"},
    {"FevalWithTooManyInputs", "feval('abs', 1, 2);", ST_WRONG_NARGIN,
     "Wrong number of input arguments (2) for function 'abs'"},
    {"ApplyWithoutAList", "apply(@sq, 3);", ST_WRONG_ARG_TYPE, "Wrong type"},
    {"ApplyWithANegativeOutputCount", "apply(@sq, {3}, -1);", ST_OUT_OF_RANGE, ""},
};

class CallFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(CallFailures, SameErrorAtLevelsOneAndFour) {
    const Failure& f = GetParam();
    for (int level : {1, 4}) {
        SourceRunner r(level);
        // sq is defined after main so that any body may call it.
        const std::string source =
            std::string("function main()\n  ") + f.body + "\nfunction y = sq(x)\n  y = x * x;\n";
        ASSERT_EQ(r.define_all(source), 0) << "level " << level << ": " << r.error_text(0);
        // main is called for no outputs, and its status must match.
        EXPECT_EQ(r.call("main", {}, 0), f.status) << "level " << level;
        // Only as many characters as the expected message are compared, so an empty message
        // matches whatever is shown.
        EXPECT_EQ(r.shown_errors().substr(0, std::strlen(f.message)), f.message)
            << "level " << level << ": " << r.shown_errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CallFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return std::string(info.param.label);
                         });

// Calls made as statements leave nothing behind, whatever they return.
TEST(CallStatements, LeaveTheStacksAsTheyWere) {
    // desc_top and data_top are taken after compiling and again after the call. The loop body runs
    // three times, so a value left behind on each pass would show as a difference.
    for (int level : {1, 4}) {
        SourceRunner r(level);
        ASSERT_EQ(r.define_all("function main()\n"
                               "  for k = 1:3\n"
                               "    feval(@sq, 2);\n"
                               "    feval('nothing');\n"
                               "    builtin('sum', [1 2]);\n"
                               "    builtin('clc');\n"
                               "    deal();\n"
                               "    deal(1, 2);\n"
                               "    apply(@sq, {2});\n"
                               "    apply(@nothing, {});\n"
                               "    f = @sq;\n"
                               "    f(3);\n"
                               "  end\n"
                               "function y = sq(x)\n"
                               "  y = x * x;\n"
                               "function nothing()\n"),
                  0);
        const int32_t desc = r.ctx()->desc_top, data = r.ctx()->data_top;
        ASSERT_EQ(r.call("main", {}, 0), 0) << "level " << level << ": " << r.shown_errors();
        EXPECT_EQ(r.ctx()->desc_top, desc) << "level " << level;
        EXPECT_EQ(r.ctx()->data_top, data) << "level " << level;
    }
}

} // namespace
