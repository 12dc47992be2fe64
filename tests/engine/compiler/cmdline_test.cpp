// Command lines and evaluated text: a scripted session in the base
// workspace, eval's rules on new variables, texts compiled for data and the
// check that their code only builds data.
#include "engine/compiler/cmdline.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/frame.h"
#include "engine/core/funtab.h"
#include "system/libraries.h"
#include "tests/engine/compiler/source_hooks.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_text.h"

namespace {

// prefix followed by the decimal digits of k.
std::string numbered(const char* prefix, int k) {
    std::string s = prefix;
    s += std::to_string(k);
    return s;
}

// A "+readfn" hook that takes a named block from the data stack's region
// while a function source is read, as a host's hook may.
int named_block_reader(EngineContext* ctx, const char*, const char*, const char*, char*, int, int*,
                       int, int*, uint8_t*, uintptr_t) {
    void* data = nullptr;
    engine_named_block(ctx, "taken by a hook", 400, &data);
    return ST_NOT_HERE;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { start(nullptr); }

    // Registers the console, the source hooks and an extra table.
    void start(const BuiltinRecord* extra) {
        const BuiltinRecord* tables[] = {console_.table(), errors_.table(), hooks_.table(), extra};
        ASSERT_EQ(register_system_libraries(ctx(), tables, extra ? 4 : 3), 0);
        ctx()->lang_extensions = 1;
        ctx()->optimization = 4;
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    // Runs a command line to its end; its status.
    int run(const std::string& text) {
        int st = run_command_line(ctx(), text.data(), int64_t(text.size()));
        if (st != ST_SUSPENDED) return st;
        while ((st = engine_run(ctx(), 0)) == ST_SUSPENDED) {
        }
        if (st) leave_frames(ctx(), 0);
        return st;
    }
    // What the session showed since the last call, blanks squeezed.
    std::string shown() {
        std::string out;
        for (char c : console_.written)
            if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n')) out += c;
        console_.written.clear();
        return out;
    }
    std::string errors() {
        std::string e = errors_.written;
        errors_.written.clear();
        return e;
    }

    TestEngine eng_{1 << 20};
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1}, 1, 1, &log_};
    MockBackend errors_{"errors", {2}, 1, 1, &log_};
    SourceHooks hooks_;
};

TEST_F(CommandLine, ASessionInTheBaseWorkspace) {
    ASSERT_EQ(run("x = 3"), 0);
    EXPECT_EQ(shown(), "x =\n3\n");
    ASSERT_EQ(run("x"), 0);
    EXPECT_EQ(shown(), "x =\n3\n");
    ASSERT_EQ(run("3 + 4"), 0);
    EXPECT_EQ(shown(), "ans =\n7\n");
    ASSERT_EQ(run("ans * 2;"), 0);
    ASSERT_EQ(run("disp(ans)"), 0);
    EXPECT_EQ(shown(), "14\n");
    // A line that defines a function can call it.
    ASSERT_EQ(run("disp(twice(x))\nfunction y = twice(v)\n  y = 2 * v;\nendfunction\n"), 0);
    EXPECT_EQ(shown(), "6\n");
    ASSERT_EQ(run("disp(twice(5))"), 0);
    EXPECT_EQ(shown(), "10\n");
    EXPECT_EQ(errors(), "");
}

TEST_F(CommandLine, ManyNewVariablesOnOneLine) {
    std::string text;
    for (int k = 0; k < 60; ++k)
        text += numbered("v", k) + numbered(" = ", k) + ";\n";
    text += "assert(v59 == 59 && v0 == 0)\n";
    ASSERT_EQ(run(text), 0);
    EXPECT_EQ(errors(), "");
    // Undefined locals are dropped before the next line: the names stay few.
    ASSERT_EQ(run("clear v1"), 0);
    ASSERT_EQ(run("assert(v2 == 2)"), 0);
    EXPECT_EQ(ctx()->desc_base[FRAME_LOCAL_COUNT], 60); // ans and 59 variables
}

TEST_F(CommandLine, FailuresAreShownWithTheirLineAndLeaveNothingToRun) {
    EXPECT_EQ(run("x = 1;\ny = (2 + ;\n"), ST_UNRECOGNIZED_TOKEN);
    EXPECT_EQ(errors(), "Unrecognized token ';' (2)\n");
    EXPECT_EQ(ctx()->location.kind, 0u);
    EXPECT_EQ(ctx()->frame, 0);
    EXPECT_EQ(run("a = 1;\nb = nothere + 1;\n"), ST_UNDEFINED_NAME);
    EXPECT_EQ(errors(), "Undefined function or variable 'nothere' (2)\n");
    EXPECT_EQ(ctx()->frame, 0);
    // A definition's error names the function.
    EXPECT_EQ(run("\nfunction y = f(x)\n  y = x +* 2;\nendfunction\n"), ST_UNRECOGNIZED_TOKEN);
    EXPECT_EQ(errors(), "Unrecognized token '*' (f;3)\n");
}

TEST_F(CommandLine, AUseOnTheCommandLineReloadsTheLibrary) {
    hooks_.add("lib.lml", "function y = f\n  y = 1;\n");
    ASSERT_EQ(run("use lib\ndisp(f())"), 0);
    EXPECT_EQ(shown(), "1\n");
    ASSERT_EQ(run("disp(f())"), 0);
    EXPECT_EQ(shown(), "1\n");
    hooks_.add("lib.lml", "function y = f\n  y = 2;\n");
    ASSERT_EQ(run("disp(f())"), 0); // still the compiled code
    EXPECT_EQ(shown(), "1\n");
    ASSERT_EQ(run("use lib\ndisp(f())"), 0);
    EXPECT_EQ(shown(), "2\n");
}

TEST_F(CommandLine, EvalRunsTextInTheCallersFrame) {
    ASSERT_EQ(run("y = eval('1 + 1');\nassert(y == 2)\n"
                  "eval('z = 3;')\n"),
              0);
    ASSERT_EQ(run("assert(z == 3)"), 0); // a later line sees the new variable
    // Inside a function, eval assigns the function's locals and makes none.
    ASSERT_EQ(run("function r = f\n  r = 0;\n  eval('r = 5;');\nendfunction\nassert(f() == 5)"), 0);
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(run("function g\n  eval('fresh = 1;');\nendfunction\ng()"), ST_VAR_NOT_FOUND);
    EXPECT_NE(errors().find("Variable not found 'fresh'"), std::string::npos);
    EXPECT_EQ(run("eval(5)"), ST_WRONG_ARG_TYPE);
    errors();
    // An error inside try is caught where eval was called.
    ASSERT_EQ(run("c = 0;\ntry\n  eval('1 +* 2');\ncatch\n  c = 1;\nend\nassert(c == 1)"), 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(CommandLine, EvalKeepsTheDataStackCapacityOfTheLayoutItEndsIn) {
    const BuiltinRecord reader[] = {
        {handler_address(named_block_reader), 0, 0, "+readfn", 0, 0, 0, 0}, BuiltinRecord{}};
    TestEngine other(1 << 20);
    const BuiltinRecord* tables[] = {console_.table(), reader};
    ASSERT_EQ(register_system_libraries(other.ctx(), tables, 2), 0);
    EngineContext* c = other.ctx();
    const int32_t cap = c->data_cap;
    // The unknown name is looked for through the hook, which takes a named
    // block out of the data stack's region meanwhile.
    const std::string text = "r = 0;\ntry\n  eval('q = unknown_fn(1);');\ncatch\n  r = 1;\nend";
    int st = run_command_line(c, text.data(), int64_t(text.size()));
    ASSERT_EQ(st, ST_SUSPENDED);
    while ((st = engine_run(c, 0)) == ST_SUSPENDED) {
    }
    EXPECT_EQ(st, 0);
    EXPECT_GT(c->named_units, 0);
    EXPECT_EQ(c->data_cap, cap - c->named_units);
}

TEST_F(CommandLine, ANewFrameGivesTheStructOfItsVariables) {
    // As sandbox runs its text: a frame of its own, "ans" first, the
    // variables as the result; the base workspace does not see them.
    ASSERT_EQ(run("outer = 1;\nfunction y = outer_fn(x)\n  y = 2 * x;\nendfunction"), 0);
    const int32_t depth = ctx()->desc_top;
    const std::string text = "a = 1; b = outer_fn(2); 3;";
    ASSERT_EQ(eval_command_line(ctx(), text.data(), int64_t(text.size()), 0, 0,
                                {.new_frame = true,
                                 .variables_struct = true,
                                 .forward_refs = true,
                                 .ans = true,
                                 .skip_definitions = true}),
              0);
    int st;
    while ((st = engine_run(ctx(), 0)) == ST_SUSPENDED) {
    }
    ASSERT_EQ(st, 0);
    EXPECT_EQ(value_text(ctx()), "struct(ans=3, a=1, b=4)");
    stack_drop_below(ctx(), 0, 1);
    EXPECT_EQ(ctx()->desc_top, depth);
    EXPECT_EQ(ctx()->frame, 0);
    EXPECT_EQ(run("assert(outer == 1)"), 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(CommandLine, TextsForDataAndTheDataOnlyCheck) {
    struct Case {
        const char* text;
        bool data_only;
    };
    const Case cases[] = {
        {"[1 2; 3 4]", true},        {"{1, 'a'}", true},  {"struct('a', 1)", true},
        {"int8(3)", true},           {"-2.5, 1:3", true}, {"true", true},
        {"rand(2)", false},          {"f(1)", false},     {"70000int32", false},
        {"sprintf('%d', 1)", false}, {"qq(1)", false}, // a constructor outside the allow-list
        {"quaternion(1)", false}                       // allowed only when the system registers it
    };
    static const BuiltinRecord kTable[] = {
        {nullptr, 0, 0, "!xmlish", 0, 0, 0, 0},
        {handler_address(named_block_reader), 0, -1, "qq", 1, 1, 1, 1},
        {handler_address(named_block_reader), 0, -2, "quaternion", 1, 1, 1, 1},
        BuiltinRecord{}};
    TestEngine other(1 << 20);
    const BuiltinRecord* tables[] = {console_.table(), kTable};
    ASSERT_EQ(register_system_libraries(other.ctx(), tables, 2), 0);
    EngineContext* c = other.ctx();
    c->lang_extensions = 1;
    int32_t f = 0; // a user function the texts may name
    ASSERT_EQ(declare_function(c, "f", 1, nullptr, 0, 0, {}, 0, &f), 0);
    for (const Case& k : cases) {
        const int32_t depth = c->desc_top, data = c->data_top;
        int32_t count = 0;
        ASSERT_EQ(compile_text_to_stack(c, k.text, -1, &count), 0) << k.text;
        EXPECT_EQ(code_is_data_only(c), k.data_only) << k.text;
        if (!k.data_only) {
            EXPECT_EQ(abandon_text_code(c), 0);
            EXPECT_EQ(c->desc_top, depth) << k.text;
            EXPECT_EQ(c->data_top, data) << k.text;
            continue;
        }
        // The check marks the run nested; it leaves one value per expression.
        EXPECT_EQ(c->location.flag, 1) << k.text;
        EXPECT_EQ(engine_run(c, 0), 0) << k.text;
        EXPECT_EQ(c->desc_top, depth + 3 * count) << k.text;
        stack_drop_below(c, 0, count);
        c->running = 0;
    }
    // A text that does not compile leaves no frame.
    const int32_t depth = c->desc_top;
    int32_t count = 0;
    EXPECT_NE(compile_text_to_stack(c, "1 +", -1, &count), 0);
    EXPECT_EQ(c->desc_top, depth);
    EXPECT_EQ(c->location.kind, 0u);
}

} // namespace
