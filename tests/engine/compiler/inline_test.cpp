// inline and anonymous functions from source text: the source each one
// generates, the values they run with at optimisation levels 1 and 4, and
// the refusals; exist over every kind of name; compile_inline_function.
#include <cstring>

#include "engine/compiler/compile_hook.h"
#include "engine/compiler/inline_fun.h"
#include "tests/engine/compiler/source_runner.h"

namespace {

// Every table below runs once at each of these levels, and each case gets a fresh runner, so no
// definition or variable carries over from one case to the next.
constexpr int kLevels[] = {1, 4};

// Runs `main` and returns the generated source of the inline function it
// gives, or the status as text.
std::string generated_source(SourceRunner& r, const std::string& source) {
    // Failures come back as text instead of aborting, so the EXPECT_EQ in the test shows which
    // step failed next to the expected source.
    if (int st = r.define_all(source)) return "define " + std::to_string(st) + r.error_text(0);
    if (int st = run_by_name(r.ctx(), "main", 0, 0, 1, false))
        return "run " + std::to_string(st) + ": " + r.shown_errors();
    const char* text = nullptr;
    int len = 0;
    // Slot 0 holds main's single result. A nonzero status means the value is not an inline
    // function. The bound values are not asked for.
    const int st = arg_get_inline_function(r.ctx(), 0, &text, &len, nullptr);
    std::string result = st ? "no inline function" : std::string(text, size_t(len));
    // The result is dropped on every path that reached this point, whether or not it was an inline
    // function.
    stack_drop_below(r.ctx(), 0, 1);
    return result;
}

// The body is spliced into `function f = main()` and must assign f. The generated text is compared
// exactly, spacing included.
struct SourceCase {
    const char* body; // of main, which gives the value
    const char* generated;
};

// For example, with one captured value, as in `k = 2; f = @(x) x + k;`, the value becomes a
// leading parameter: f(k,x). With two or more, as with a and b, they travel in one list parameter
// that deal unpacks. That parameter is named `_`, or `_1` or `_3` when the user's parameters
// already take those names.
const SourceCase kSources[] = {
    {"f = inline('sin(t)+1');", "function y=f(t);y=sin(t)+1;"},
    {"f = inline('a*b', 'a', 'b');", "function y=f(a,b);y=a*b;"},
    {"f = inline('x^2');", "function y=f(x);y=x^2;"},
    {"f = inline('t^2+1');", "function y=f(t);y=t^2+1;"},
    {"f = inline('2+3');", "function y=f(x);y=2+3;"},
    {"f = inline('pi*r');", "function y=f(r);y=pi*r;"},
    {"f = inline('a*b');", "function y=f(b);y=a*b;"},
    {"f = inline('w+y');", "function y=f(w);y=w+y;"},
    {"f = inline('function z=g(a) z=a+1;');", "function z=g(a) z=a+1;"},
    {"k = 2; f = @(x) x + k;", "function y=f(k,x);y=x+k;"},
    {"a = 1; b = 2; f = @(x) x + a + b;", "function y=f(_,x);(a,b)=deal(_{:});y=x+a+b;"},
    {"f = @(x) g(x, 2);", "function varargout=f(x);varargout=apply(@g,{x,2},nargout);"},
    // Parentheses that only group the call, and a call without arguments.
    {"f = @(x) (g(x));", "function varargout=f(x);varargout=apply(@g,{x},nargout);"},
    {"f = @() g;", "function varargout=f(x);varargout=apply(@g,{},nargout);"},
    // The list of captured values never takes the name of a parameter.
    {"a = 1; b = 2; f = @(_, x) _ + x + a + b;",
     "function y=f(_1,_,x);(a,b)=deal(_1{:});y=_+x+a+b;"},
    {"a = 1; b = 2; f = @(_2, _1) _2 - _1 + a + b;",
     "function y=f(_3,_2,_1);(a,b)=deal(_3{:});y=_2-_1+a+b;"},
    // A parameter found in the text is no captured name and no function.
    {"k = 5; f = @() k + 1;", "function y=f(k,x);y=k+1;"},
    {"x = 5; f = @() x + 1;", "function y=f(x,w);y=x+1;"},
    {"f = @() g + 1;", "function y=f(x);y=g+1;"},
};

// g and a for the texts above.
const char kHelpers[] = "function y = g(x, k)\n"
                        "  y = 10 * x;\n"
                        "function y = a()\n"
                        "  y = 7;\n";

TEST(Inline, GeneratedSource) {
    for (int level : kLevels) {
        for (const SourceCase& c : kSources) {
            SourceRunner r(level);
            // The helpers are defined first so that g and a exist as functions when each text is
            // examined.
            ASSERT_EQ(r.define_all(kHelpers), 0);
            const std::string source = std::string("function f = main()\n  ") + c.body + "\n";
            EXPECT_EQ(generated_source(r, source), c.generated)
                << "level " << level << ": " << c.body;
        }
    }
}

struct RunCase {
    const char* body; // of main, which gives r
    const char* result;
};

// Worked values: `k = 10; f = @(x) x + k; k = 0; r = f(1)` gives 11 because k is captured when f
// is made, not when it is called. Likewise 3 + 10*1 + 100*2 gives 213.
const RunCase kRuns[] = {
    {"f = inline('abs(t)+1'); r = f(-2);", "3"},
    {"h = inline('a*b', 'a', 'b'); r = h(3, 4);", "12"},
    {"k = 10; f = @(x) x + k; k = 0; r = f(1);", "11"},
    {"a = 1; b = 2; f = @(x) x + 10*a + 100*b; r = f(3);", "213"},
    {"a = 1; b = 2; f = @(_, x) _ + x + a + b; r = f(10, 20);", "33"},
    {"a = 1; b = 2; f = @(_2, _1) _2 - _1 + a + b; r = f(10, 1);", "12"},
    {"f = inline('function z=h(c, a) z=c*a;', 3); r = f(2);", "6"},
    {"f = @(x) @(y) x + y; h = f(1); r = h(2);", "3"},
    {"f = @(x) exist('x', 'v'); r = f(1);", "true"},
    // Calls whose outputs pass on, through apply.
    {"f = @(x) g(x, 2); r = f(3);", "30"},
    {"f = @(x) (g(x)); r = f(4);", "40"},
    {"f = @(x) size(x); [m, n] = f(ones(2, 3)); r = [m n];", "[2 3]"},
    {"k = 5; f = @() k + 1; r = f();", "6"},
    {"f = @() a + 1; r = f();", "8"},
};

TEST(Inline, RunsAlikeAtLevelsOneAndFour) {
    for (int level : kLevels) {
        for (const RunCase& c : kRuns) {
            SourceRunner r(level);
            ASSERT_EQ(r.define_all(kHelpers), 0);
            ASSERT_EQ(r.define(std::string("function r = main()\n  ") + c.body + "\n"), 0)
                << c.body << ": " << r.error_text(0);
            std::vector<std::string> out;
            // main takes no arguments and gives one output, compared as shown text such as "[2
            // 3]".
            EXPECT_EQ(r.call("main", {}, 1, &out), 0) << c.body << ": " << r.shown_errors();
            EXPECT_EQ(out, std::vector<std::string>{c.result})
                << "level " << level << ": " << c.body;
        }
    }
}

struct RefusalCase {
    const char* body;
    int status;
};

// Each body is compiled into main without error. The status is expected only when main runs.
const RefusalCase kRefusals[] = {
    {"f = inline(3);", ST_WRONG_ARG_TYPE},
    {"f = inline('x+1', 5);", ST_WRONG_ARG_TYPE},
    {"f = inline('  % nothing');", ST_BAD_ARGUMENT},
    {"f = inline('x+1', 'x y');", ST_BAD_ARGUMENT},
    {"f = inline('function z=g(a) z=a+1;', 'a');", ST_TOO_MANY_INPUTS},
    {"f = inline('function z=g(a) z=a+1;', 1, 2);", ST_TOO_MANY_INPUTS},
    {"f = inline('x+');", ST_INCOMPLETE_EXPR},
    {"f = inline('g(1+)', 'x', true);", ST_INLINE_ERROR},
};

TEST(Inline, Refusals) {
    for (int level : kLevels) {
        for (const RefusalCase& c : kRefusals) {
            SourceRunner r(level);
            ASSERT_EQ(r.define(std::string("function f = main()\n  ") + c.body + "\n"), 0);
            EXPECT_EQ(r.call("main", {}, 1), c.status) << "level " << level << ": " << c.body;
            // Only this status is also checked for the message that appears among the shown
            // errors.
            if (c.status == ST_INLINE_ERROR) {
                EXPECT_NE(r.shown_errors().find("Inline function error"), std::string::npos)
                    << r.shown_errors();
            }
        }
    }
}

// w is assigned only inside `if false`, yet the table expects exist('w', 'v') to be true. g calls
// `later`, which has no source.
const char kExistProgram[] = "function r = main(name, kind)\n"
                             "  v = 1;\n"
                             "  if false\n"
                             "    w = 1;\n"
                             "  end\n"
                             "  if isempty(kind)\n"
                             "    r = exist(name);\n"
                             "  else\n"
                             "    r = exist(name, kind);\n"
                             "  end\n"
                             "function y = g(x)\n"
                             "  y = later(x);\n";

struct ExistCase {
    const char* name;
    // An empty kind makes main take the one-argument branch.
    const char* kind; // empty: exist with one argument
    bool found;
};

const ExistCase kExist[] = {
    {"v", "", true},
    {"v", "v", true},
    {"v", "f", false},
    {"v", "b", false},
    {"w", "v", true},
    {"name", "v", true},
    {"g", "", true},
    {"g", "f", true},
    {"g", "v", false},
    {"g", "b", false},
    {"main", "function", true},
    {"later", "f", false},
    {"abs", "", true},
    {"abs", "b", true},
    {"abs", "v", false},
    {"split", "b", true},
    {"tic", "x", true},
    {"!OZM", "", false},
    {"+errmsgtable", "", false},
    {"nosuch", "", false},
    {"", "", false},
    {"averyveryveryverylongnamethatisover32", "", false},
};

// Unlike the other tests, one runner per level serves every case, so main and g are compiled once
// per level.
TEST(Exist, VariablesFunctionsBuiltinsAndUnknownNames) {
    for (int level : kLevels) {
        SourceRunner r(level);
        ASSERT_EQ(r.define_all(kExistProgram), 0) << r.error_text(0);
        for (const ExistCase& c : kExist) {
            std::vector<std::string> out;
            ASSERT_EQ(r.call("main", {text_value(c.name), text_value(c.kind)}, 1, &out), 0)
                << c.name << ": " << r.shown_errors();
            EXPECT_EQ(out, std::vector<std::string>{c.found ? "true" : "false"})
                << "level " << level << ": exist('" << c.name << "', '" << c.kind << "')";
        }
        // A name or kind that is not text is refused with ST_WRONG_TYPE.
        EXPECT_EQ(r.call("main", {real(3), text_value("")}, 1), ST_WRONG_TYPE);
        EXPECT_EQ(r.call("main", {text_value("v"), real(3)}, 1), ST_WRONG_TYPE);
    }
}

// A hook that writes down what it is told, one line per notification, and
// refuses the one named by `refuse` (kind and text) with 777.
struct HookLog {
    std::vector<std::string> lines;
    // This is compared with a whole formatted line, such as "c 1 1 abs".
    std::string refuse;
};

// Formats each notification as the kind character, the consumed and produced counts, and then a
// value. Kinds '1' and '2' carry `length` raw bytes of an integer, kinds '6' to '9' an 8-byte
// double shown with six decimals, and the rest text. A literal 1 therefore gives "8 0 1 1.000000".
// A nonzero return ends the compilation.
int record_notification(EngineContext*, int kind, int consumed, int produced, const char* text,
                        int length, uintptr_t arg) {
    // arg is the HookLog address that the test stored in compile_hook_arg.
    auto* log = reinterpret_cast<HookLog*>(arg);
    std::string line = std::string(1, char(kind)) + " " + std::to_string(consumed) + " " +
                       std::to_string(produced);
    if (kind == '1' || kind == '2') {
        int64_t i = 0;
        // The bytes go into a zeroed int64, so a length of at most 8 is required.
        std::memcpy(&i, text, size_t(length));
        line += " " + std::to_string(i);
    } else if (kind >= '6' && kind <= '9') {
        double x = 0;
        std::memcpy(&x, text, 8);
        line += " " + std::to_string(x);
    } else if (length > 0) {
        line += " " + std::string(text, size_t(length));
    }
    log->lines.push_back(line);
    return line == log->refuse ? 777 : 0;
}

// main is only compiled here, never run, so the notifications come from compilation alone.
const char kHooked[] = "function r = main(a)\n"
                       "  k = 1;\n"
                       "  r.x = a(2) + abs(-3) * 'q';\n"
                       "  f = @(x) g(x, k);\n";

// The code words of the function compiled last.
std::vector<CodeWord> last_code(SourceRunner& r, int32_t index) {
    const CodeWord* origin = code_origin(r.ctx());
    // The entry's code is a one-based position from the code origin. The slice runs to the end of
    // the used code, so it is right only for the function compiled last.
    const CodeWord* first = origin + funtab_entry(r.ctx(), index)->code - 1;
    const CodeWord* end = r.ctx()->code_base + r.ctx()->code_used;
    return std::vector<CodeWord>(first, end);
}

TEST(CompileHook, NotificationsOfSmallExpressions) {
    // The order follows evaluation: in `r.x = a(2) + ...` every operand and call is reported
    // before the target r and its field x. The anonymous function ends with a four-input call that
    // makes it, then the store to f.
    const std::vector<std::string> expected = {
        "8 0 1 1.000000", "V 0 1 k",
        // r.x = a(2) + abs(-3) * 'q': the value first, then the target.
        "V 0 1 a", "g 0 0", "8 0 1 2.000000", "a 2 1", "G 0 0", "8 0 1 3.000000", "c 1 1 uminus",
        "c 1 1 abs", "3 0 1 q", "c 2 1 mtimes", "c 2 1 plus", "V 0 1 r", "F 1 1 x",
        // f = @(x) g(x, k)
        "@ 0 0", "v 0 1 x", "v 0 1 k", "c 2 1 g", "k 0 1 x", "! 0 0", "k 0 1 k", "0 0 1 \1",
        "c 4 1 $makeAnonFun", "V 0 1 f"};
    for (int level : kLevels) {
        // The two runners compile the same text at the same level, one with the hook and one
        // without, so their code words can be compared.
        SourceRunner plain(level), hooked(level);
        HookLog log;
        hooked.ctx()->compile_hook = record_notification;
        hooked.ctx()->compile_hook_arg = reinterpret_cast<uintptr_t>(&log);
        int32_t plain_index, hooked_index;
        ASSERT_EQ(plain.define(kHooked, 1, &plain_index), 0);
        ASSERT_EQ(hooked.define(kHooked, 1, &hooked_index), 0);
        EXPECT_EQ(log.lines, expected) << "level " << level;
        // Telling the hook changes nothing in the code.
        EXPECT_EQ(last_code(hooked, hooked_index), last_code(plain, plain_index));
    }
}

TEST(CompileHook, RefusalEndsTheCompilation) {
    SourceRunner r(1);
    HookLog log;
    log.refuse = "c 1 1 abs";
    r.ctx()->compile_hook = record_notification;
    r.ctx()->compile_hook_arg = reinterpret_cast<uintptr_t>(&log);
    // The hook's 777 becomes the status of the definition, and the refused line is the last one
    // recorded.
    EXPECT_EQ(r.define(kHooked), 777);
    EXPECT_EQ(log.lines.back(), log.refuse);
    // With a null context, or with no hook set, notify returns 0.
    EXPECT_EQ(compile_hook_notify(nullptr, "x", -1, 'v', 0, 1), 0);
    r.ctx()->compile_hook = nullptr;
    EXPECT_EQ(compile_hook_notify(r.ctx(), "x", -1, 'v', 0, 1), 0);
}

// A refusal for lack of room leaves the arguments as they were, so that the
// instruction can run again once the host has grown the stack.
TEST(Inline, LackOfRoomLeavesTheArguments) {
    SourceRunner r(1);
    EngineContext* ctx = r.ctx();
    // A 40000-character text is refused as too large before anything is pushed, so both stack tops
    // stay as they were.
    const std::string text(40000, 'x');
    ASSERT_EQ(push_string_bytes(ctx, int32_t(text.size()), text.data()), 0);
    int32_t desc = ctx->desc_top, data = ctx->data_top;
    EXPECT_EQ(core_inline(ctx, 0, 1), ST_TOO_LARGE);
    EXPECT_EQ(ctx->desc_top, desc);
    EXPECT_EQ(ctx->data_top, data);
    // The long text is dropped so that the second case starts from a lighter stack.
    stack_drop_below(ctx, 0, 1);

    // A text that nearly fills the data stack: no room for its source.
    const int64_t filler = int64_t(ctx->data_cap) - ctx->data_top - 5000;
    ASSERT_EQ(push_matrix(ctx, 1, int32_t(filler), nullptr, nullptr), 0);
    const std::string big(4 * (5000 - 40), 'x');
    ASSERT_EQ(push_string_bytes(ctx, int32_t(big.size()), big.data()), 0);
    desc = ctx->desc_top;
    data = ctx->data_top;
    EXPECT_EQ(core_inline(ctx, 0, 1), ST_DATA_OVERFLOW);
    EXPECT_EQ(ctx->desc_top, desc);
    EXPECT_EQ(ctx->data_top, data);
    uint16_t* units;
    int32_t n;
    // The argument at slot 0 is still the pushed text, with its full length and its first
    // character unchanged.
    ASSERT_EQ(arg_get_string16(ctx, 0, &units, &n), 0);
    EXPECT_EQ(n, int32_t(big.size()));
    EXPECT_EQ(units[0], 'x');
}

TEST(CompileInlineFunction, ExpressionWithoutSource) {
    SourceRunner r(1);
    EngineContext* ctx = r.ctx();
    const int32_t depth = ctx->desc_top;
    // The arguments are the text "1 + 2", its length 5, then 0 and 1. The stack grows by three
    // descriptors.
    ASSERT_EQ(compile_inline_function(ctx, "1 + 2", 5, 0, 1), 0);
    EXPECT_EQ(ctx->desc_top, depth + 3);
    const char* text = nullptr;
    int len = -1;
    const ValueRecord* bound = nullptr;
    ASSERT_EQ(arg_get_inline_function(ctx, 0, &text, &len, &bound), 0);
    // A value compiled from a bare expression keeps no source text and no bound values.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(bound, nullptr);
    // The payload begins with a 16-bit word count, followed by the function header.
    const auto* p = reinterpret_cast<const uint8_t*>(value_payload(ctx, 0));
    int16_t words;
    std::memcpy(&words, p, 2);
    CodeWord header[kFunctionHeaderWords];
    std::memcpy(header, p + 2, sizeof header);
    EXPECT_EQ((std::vector<CodeWord>(header, header + kFunctionHeaderWords)),
              (std::vector<CodeWord>{FB_NO_NAMES, 0, 0, 1, 1}));
    // The block keeps the code, the empty source and its padding only.
    EXPECT_EQ(value_descriptor(ctx, 0)->size, (2 + 2 * words + 2 + 7) / 8);
    stack_drop_below(ctx, 0, 1);

    // The value runs as a function of no inputs, at both levels.
    for (int level : kLevels) {
        SourceRunner run(level);
        ASSERT_EQ(run.define("function [p, q] = main(f)\n  [p, q] = f();\n"), 0);
        // The value is compiled inside the running context as an argument. With 0 inputs and 2
        // outputs, f() gives the two sizes, 2 and 3.
        const ValuePusher value = [](EngineContext* c) {
            return compile_inline_function(c, "size(ones(2, 3))", 16, 0, 2);
        };
        std::vector<std::string> out;
        ASSERT_EQ(run.call("main", {value}, 2, &out), 0) << run.shown_errors();
        EXPECT_EQ(out, (std::vector<std::string>{"2", "3"})) << "level " << level;
    }

    // A text that does not compile leaves its block for the caller.
    EXPECT_EQ(compile_inline_function(ctx, "1 +", 3, 0, 1), ST_INCOMPLETE_EXPR);
    EXPECT_EQ(ctx->desc_top, depth + 3);
    EXPECT_EQ(value_descriptor(ctx, 0)->kind, BLOCK_INLINE_FUNCTION);
}

} // namespace
