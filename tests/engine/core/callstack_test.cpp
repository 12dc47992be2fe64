// The display of an uncaught error with its calling functions (exact texts
// for plain calls, recursion, hidden, private, inline and method frames) and
// the local names of the nearest frame with locals.
#include <memory>
#include <string>

#include "engine/core/callstack.h"
#include "engine/core/errors.h"
#include "system/engine_library.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

constexpr int kCmd = 3; // caller kind of a frame called from a command line

class CallStack : public ::testing::Test {
protected:
    explicit CallStack(size_t bytes = 1 << 16) : e_(bytes) {}
    void SetUp() override {
        ASSERT_EQ(register_builtin_table(ctx(), kEngineLibraryTable), 0);
        console_ = std::make_unique<MockBackend>("console", std::set<int>{1, 2}, 1, 0, &log_);
        ASSERT_EQ(register_builtin_table(ctx(), console_->table()), 0);
        set_test_function(ctx(), 1, "f");
        set_test_function(ctx(), 2, "g");
        set_test_function(ctx(), 3, "h");
    }
    // The error 29 raised at `line` of the function of the current frame.
    std::string shown(int32_t line) {
        ctx()->err_function = ctx()->desc_base[ctx()->frame + FRAME_CUR_FUNCTION];
        ctx()->err_line = line;
        print_call_stack(ctx(), 29);
        return console_->written;
    }
    EngineContext* ctx() { return e_.ctx(); }
    TestEngine e_;
    std::vector<HookCall> log_;
    std::unique_ptr<MockBackend> console_;
};

TEST_F(CallStack, AtTheCommandLevelOnlyTheMessage) {
    ctx()->err_function = -1;
    ctx()->err_line = 0;
    print_call_stack(ctx(), 29);
    EXPECT_EQ(console_->written, "Index out of range\n");
}

TEST_F(CallStack, OneLinePerCaller) {
    push_test_frame(ctx(), kCmd, 1, 12); // f, calling g at line 12
    push_test_frame(ctx(), 1, 2, 3);     // g
    EXPECT_EQ(shown(3), "Index out of range (g;3)\n-> f;12\n");
}

TEST_F(CallStack, TheOutermostFrameOfARunShowsOnlyTheMessage) {
    push_test_frame(ctx(), 0, 2, 3); // g, entered by the host
    EXPECT_EQ(shown(3), "Index out of range (g;3)\n");
}

TEST_F(CallStack, RecursionIsFolded) {
    push_test_frame(ctx(), kCmd, 3, 2); // h calls f at line 2
    for (int i = 0; i < 5; ++i)
        push_test_frame(ctx(), 1, 1, 7); // f calls itself at line 7, then f at 7
    push_test_frame(ctx(), 1, 1, 9);     // f calls g at line 9
    push_test_frame(ctx(), 1, 2, 4);     // g fails
    EXPECT_EQ(shown(4), "Index out of range (g;4)\n"
                        "-> f;9\n"
                        "-> f;7\n"
                        "5 recursive calls\n"
                        "-> h;2\n");
}

TEST_F(CallStack, AsCallerStartsOneFrameFurtherOut) {
    push_test_frame(ctx(), kCmd, 1, 12);
    push_test_frame(ctx(), 1, 3, 6); // h calls g at 6
    push_test_frame(ctx(), 1, 2, 3);
    ctx()->err_as_caller = 1;
    ctx()->err_function = 3;
    ctx()->err_line = 6;
    print_call_stack(ctx(), 29);
    EXPECT_EQ(console_->written, "Index out of range (h;6)\n-> f;12\n");
}

TEST_F(CallStack, HiddenFunctionsDoNotAppear) {
    set_test_function(ctx(), 4, "secret", 0, kFunctionHidden);
    push_test_frame(ctx(), kCmd, 1, 5); // f calls secret at line 5
    push_test_frame(ctx(), 1, 4, 8);    // secret calls g at line 8
    push_test_frame(ctx(), 1, 2, 3);    // g fails
    EXPECT_EQ(shown(3), "Index out of range (f;5) 'secret'\n-> f;5\n");
    EXPECT_EQ(ctx()->err_function, 1);
    EXPECT_EQ(ctx()->err_line, 5);

    // Unless private code is shown.
    console_->written.clear();
    ctx()->ignore_private = 1;
    ctx()->err_where[0] = 0;
    EXPECT_EQ(shown(3), "Index out of range (g;3)\n-> secret;8\n-> f;5\n");
}

TEST_F(CallStack, LibraryPrivateInlineAndMethodFrames) {
    set_test_entry(ctx(), 5, 0, test_symbol(ctx(), "mylib"), 0, 0);
    set_test_function(ctx(), 6, "helper", 5, kFunctionPrivate);
    set_test_function(ctx(), 7, "norm", 5, 0, "Vec");
    push_test_frame(ctx(), kCmd, 7, 1);
    push_test_frame(ctx(), 1, 6, 2);
    push_test_frame(ctx(), 1, -2, 3); // an inline function
    push_test_frame(ctx(), 1, -1, 4); // a fragment: not listed
    push_test_frame(ctx(), 1, 2, 5);
    EXPECT_EQ(shown(5), "Index out of range (g;5)\n"
                        "-> (inline);3\n"
                        "-> mylib/.helper;2\n"
                        "-> mylib/Vec::norm;1\n");
}

class DeepCallStack : public CallStack {
protected:
    DeepCallStack() : CallStack(16 << 20) {}
};

TEST_F(DeepCallStack, LargeRecursionCountsAreExact) {
    for (int i = 0; i < 12345; ++i)
        push_test_frame(ctx(), 1, 1, 7);
    push_test_frame(ctx(), 1, 2, 3);
    EXPECT_EQ(shown(3), "Index out of range (g;3)\n-> f;7\n12345 recursive calls\n");
}

// ---------------------------------------------------------------------------
// Local names.

TEST(FrameLocalNames, NearestFrameWithLocals) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    name_base_local(ctx, 2, "x");
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    ASSERT_EQ(count, kBaseFrameLocals);
    EXPECT_STREQ(names + 2 * kName32, "x");

    // A fragment without locals sees the names of the frame below it.
    push_test_frame(ctx, 1, -1, 1);
    frame_local_names(ctx, &count, &names);
    EXPECT_EQ(count, kBaseFrameLocals);

    // A function's names in the code area.
    char* code = reinterpret_cast<char*>(code_origin(ctx) + 10);
    std::memset(code, 0, 64);
    std::memcpy(code, "a", 1);
    std::memcpy(code + 32, "b", 1);
    ctx->code_used = ctx->fun_max * 8 + 10 + 32;
    push_test_frame(ctx, 1, 1, 1, 2, 10);
    frame_local_names(ctx, &count, &names);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names + kName32, "b");

    // Names that do not lie wholly inside the code give none.
    ctx->code_used -= 1;
    frame_local_names(ctx, &count, &names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
}

} // namespace
