// Functions compiled into the code area from source texts: on their first
// call, when a command line defines the temporary function, when pending
// functions are loaded, and while the table has to grow under a running
// program.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compiler/funtab_compile.h"
#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/interp.h"
#include "system/libraries.h"
#include "tests/engine/compiler/source_hooks.h"
#include "tests/engine/test_values.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

class FunCompile : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {console_.table(), hooks_.table()};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    // Each function of the text is found as its own file.
    void serve(const char* text) { hooks_.add_functions(text); }

    // The entry of a function of no library, declared as reading a library
    // declares it: known, not compiled.
    int32_t declare(const std::string& name) {
        int32_t index = -1;
        EXPECT_EQ(
            declare_function(ctx(), name.data(), int(name.size()), nullptr, 0, 0, {}, 0, &index),
            0);
        funtab_entry(ctx(), index)->code = kFunDeclared;
        return index;
    }

    int32_t index_of(const std::string& name) {
        return find_function(nullptr, name.data(), int(name.size()), ctx(), 0, 0, false, nullptr);
    }

    bool compiled(const std::string& name) {
        const int32_t i = index_of(name);
        return i >= 0 && funtab_entry(ctx(), i)->code > 0;
    }

    // Calls a function of one argument and one result; the status.
    int call(const std::string& name, double x, double* y) {
        if (int st = push_real(ctx(), x)) return st;
        const int st = run_by_name(ctx(), name.c_str(), 0, 1, 1, false);
        if (st == 0) {
            *y = top_real(ctx());
            stack_drop_below(ctx(), 0, 1);
        }
        return st;
    }

    // Runs the temporary function with no argument and one result.
    double run_temporary() {
        EXPECT_EQ(run_by_name(ctx(), kTemporaryFunction, 0, 0, 1, false), 0);
        const double y = top_real(ctx());
        stack_drop_below(ctx(), 0, 1);
        return y;
    }

    // The message of the error being raised, which becomes the last one.
    std::string error_text(int status) {
        char text[200];
        int len = 0;
        err_get_text(ctx(), status, text, true, sizeof text, &len);
        return std::string(text, size_t(len));
    }

    void fill_table() {
        for (int k = 0; ctx()->fun_count < ctx()->fun_max; ++k)
            declare("filler" + std::to_string(k));
    }

    TestEngine eng_{1 << 20};
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
    SourceHooks hooks_;
};

const char kText[] = "function y = main(x)\n"
                     "y = twice(x) + 1;\n"
                     "function y = twice(x)\n"
                     "y = 2 * x;\n"
                     "function y = unused(x)\n"
                     "y = x;\n";

TEST_F(FunCompile, FunctionsOfOneTextCompileOnTheirFirstCall) {
    serve(kText);
    declare("main");
    declare("twice");
    declare("unused");
    double y = 0;
    ASSERT_EQ(call("main", 5, &y), 0);
    EXPECT_EQ(y, 11.0);
    EXPECT_TRUE(compiled("main"));
    EXPECT_TRUE(compiled("twice"));
    EXPECT_FALSE(compiled("unused"));
    // A second call runs the same code.
    const int32_t used = ctx()->code_used;
    ASSERT_EQ(call("main", 1, &y), 0);
    EXPECT_EQ(y, 3.0);
    EXPECT_EQ(ctx()->code_used, used);
}

TEST_F(FunCompile, RedefinitionAndMissingSources) {
    serve(kText);
    const int32_t main_index = declare("main");
    ASSERT_EQ(compile_function(ctx(), main_index, nullptr, 0, false, 1), 0);
    EXPECT_EQ(compile_function(ctx(), main_index, nullptr, 0, false, 1), ST_FUNCTION_REDEFINED);
    EXPECT_EQ(error_text(ST_FUNCTION_REDEFINED), "Attempt to redefine function 'main'");

    const int32_t ghost = declare("ghost");
    EXPECT_EQ(compile_function(ctx(), ghost, nullptr, 0, false, 1), ST_UNDEFINED_NAME);
    EXPECT_EQ(error_text(ST_UNDEFINED_NAME), "Undefined function or variable 'ghost'");
    EXPECT_EQ(funtab_entry(ctx(), ghost)->code, kFunDeclared);
    double y;
    EXPECT_EQ(call("ghost", 1, &y), ST_UNDEFINED_NAME);
}

TEST_F(FunCompile, AFailedCompilationLeavesTheEntryDeclared) {
    const char bad[] = "function y = bad(x)\ny = (x;\n";
    const int32_t index = declare("bad");
    ctx()->code_used += 1; // not a multiple of 4
    const int32_t rounded = (ctx()->code_used + 3) & ~3;
    EXPECT_NE(compile_function(ctx(), index, bad, int64_t(std::strlen(bad)), false, 1), 0);
    EXPECT_EQ(funtab_entry(ctx(), index)->code, kFunDeclared);
    EXPECT_EQ(ctx()->code_used, rounded);
}

// The command line's definitions: the temporary function calls a helper
// compiled while it runs; removing it keeps the helper, and the next
// definition replaces it.
TEST_F(FunCompile, TemporaryFunctionDefinedRunAndRemoved) {
    serve("function y = helper(x)\ny = x * 10;\n");
    const char first[] = "function r = _d_()\nr = helper(3);\n";
    ASSERT_EQ(define_cli_function(ctx(), first, int64_t(std::strlen(first))), 0);
    EXPECT_EQ(run_temporary(), 30.0);
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
    EXPECT_TRUE(compiled("helper"));
    double y;
    ASSERT_EQ(call("helper", 2, &y), 0);
    EXPECT_EQ(y, 20.0);

    const char bad[] = "function r = _d_()\nr = (1;\n";
    EXPECT_NE(define_cli_function(ctx(), bad, int64_t(std::strlen(bad))), 0);
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);

    const char second[] = "function r = _d_()\nr = 7;\n";
    ASSERT_EQ(define_cli_function(ctx(), second, int64_t(std::strlen(second))), 0);
    EXPECT_EQ(run_temporary(), 7.0);
    // Not removed: a new definition replaces it all the same.
    ASSERT_EQ(define_cli_function(ctx(), first, int64_t(std::strlen(first))), 0);
    EXPECT_EQ(run_temporary(), 30.0);
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
}

TEST_F(FunCompile, PendingFunctionsLoadAndAMissingOneIsNamed) {
    serve("function y = a(x)\ny = c(x) + 1;\n"
          "function y = b(x)\ny = 2;\n"
          "function y = c(x)\ny = 3;\n");
    int32_t index;
    for (const char* name : {"a", "ghost", "b"})
        ASSERT_EQ(
            declare_function(ctx(), name, int(std::strlen(name)), nullptr, 0, 0, {}, 0, &index), 0);
    EXPECT_EQ(load_pending_functions(ctx()), ST_FUNCTION_NOT_FOUND);
    EXPECT_EQ(error_text(ST_FUNCTION_NOT_FOUND), "Can't find function definition 'ghost'");
    EXPECT_TRUE(compiled("a"));
    EXPECT_TRUE(compiled("b"));
    EXPECT_TRUE(compiled("c")); // made pending by a's compilation
    EXPECT_EQ(funtab_entry(ctx(), index_of("ghost"))->code, kFunDeclared);
    double y;
    ASSERT_EQ(call("a", 0, &y), 0);
    EXPECT_EQ(y, 4.0);
    EXPECT_EQ(load_pending_functions(ctx()), 0);
}

// The functions a compilation refers to need entries of a full table: it
// grows after the attempt and the compilation starts again.
TEST_F(FunCompile, AFullTableGrowsForTheFunctionsACompilationNames) {
    const char text[] = "function y = user(x)\ny = newone(x) + newtwo(x);\n";
    const int32_t index = declare("user");
    fill_table();
    const int32_t max = ctx()->fun_max;
    ASSERT_EQ(compile_function(ctx(), index, text, int64_t(std::strlen(text)), false, 1), 0);
    EXPECT_GT(ctx()->fun_max, max);
    EXPECT_TRUE(compiled("user"));
    EXPECT_EQ(funtab_entry(ctx(), index_of("newone"))->code, kFunPending);
}

// Compiling on the first call grows the table while the caller's frame, its
// return location and its try location lie in the code.
TEST_F(FunCompile, TableGrowsUnderARunningCaller) {
    serve("function y = main(x)\n"
          "try\n"
          "  y = helper(x) + 1;\n"
          "catch\n"
          "  y = -1;\n"
          "end\n"
          "function y = helper(x)\n"
          "if x > 0\n"
          "  y = x;\n"
          "else\n"
          "  y = absent1(x) + absent2(x);\n"
          "end\n");
    ASSERT_EQ(compile_function(ctx(), declare("main"), nullptr, 0, false, 1), 0);
    fill_table();
    const int32_t max = ctx()->fun_max;
    double y = 0;
    ASSERT_EQ(call("main", 2, &y), 0);
    EXPECT_EQ(y, 3.0);
    EXPECT_GT(ctx()->fun_max, max);
    // absent1 has no source: the error is caught by main.
    ASSERT_EQ(call("main", -1, &y), 0);
    EXPECT_EQ(y, -1.0);
    EXPECT_EQ(ctx()->frame, 0);
}

TEST_F(FunCompile, ArgumentCountsCompileTheFunction) {
    serve("function [a, b] = pair(x, y, z)\na = x; b = y;\n");
    declare("pair");
    ASSERT_EQ(push_text(ctx(), "pair"), 0);
    int in = -1, out = -1;
    ASSERT_EQ(function_arg_counts(&out, 0, ctx(), 0, 0, &in), 0);
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(compiled("pair"));
}

} // namespace
