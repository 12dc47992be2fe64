// Data instructions run by the interpreter on hand-assembled functions:
// wide literals at every word alignment, an assignment shown without
// semicolon, operators and constructors reached through the dispatch, and
// the call-stack display of an uncaught error.
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/interp.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_readers.h"

namespace {

// Fixture that registers the system libraries with a mock console, so that displayed values and
// error reports can be checked as text in console_.written.
class InterpData : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {console_.table()};
        // Only the console's table is registered, so tables has exactly one entry.
        ASSERT_EQ(register_system_libraries(ctx(), tables, 1), 0);
    }
    EngineContext* ctx() const { return eng_.ctx(); }
    // Runs the code as a fragment that leaves one value.
    int run_fragment(const std::vector<int16_t>& code) {
        // A nonzero status from entering the fragment is returned at once, and engine_run runs
        // only after a successful entry.
        const int st = enter_code_fragment(0, 1, ctx(), code.data(), int32_t(code.size()), 0, 0);
        return st ? st : engine_run(ctx(), 0);
    }

    TestEngine eng_;
    std::vector<HookCall> log_;
    // Declared after log_ because it keeps &log_, and members are initialized in declaration
    // order.
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
};

TEST_F(InterpData, WideLiteralsAtEveryWordAlignment) {
    // Zero to three NOPs put in front of the opcode place the literal's payload at each 16-bit
    // offset within a 64-bit word.
    for (int nops = 0; nops < 4; ++nops) {
        SCOPED_TRACE(nops);
        auto literal = [&](int opcode, auto x) {
            std::vector<int16_t> w(static_cast<size_t>(nops), int16_t{OP_NOP});
            w.push_back(int16_t(opcode));
            const size_t at = w.size();
            // The payload takes sizeof x / 2 code words: four for a double or int64_t, two for an
            // int32_t.
            w.resize(at + sizeof x / 2);
            std::memcpy(&w[at], &x, sizeof x);
            return w;
        };
        ASSERT_EQ(run_fragment(literal(OP_PUSHREAL, -2.5)), 0);
        EXPECT_EQ(top_real(ctx()), -2.5);
        ASSERT_EQ(run_fragment(literal(OP_PUSHINT64LONG, int64_t(-5000000000))), 0);
        EXPECT_EQ(read_values(ctx(), 0), std::vector<long double>{-5000000000.0L});
        // The bits of int32_t(-1) read back as an unsigned 32-bit value give 4294967295.
        ASSERT_EQ(run_fragment(literal(OP_PUSHUINT32LONG, int32_t(-1))), 0);
        EXPECT_EQ(read_values(ctx(), 0), std::vector<long double>{4294967295.0L});
        ASSERT_EQ(run_fragment(literal(OP_PUSHSINGLEREAL, 1e300)), 0);
        EXPECT_EQ(read_values(ctx(), 0), std::vector<long double>{INFINITY});
        // Each pass leaves four values, one per fragment, and they are dropped before the next
        // alignment.
        stack_drop_below(ctx(), 0, 4);
    }
}

TEST_F(InterpData, BytesLiteralIsARow) {
    // The bytes are packed two to a word, low byte first: 0x0201 gives 1 then 2, and 0x03 gives 3.
    ASSERT_EQ(run_fragment({OP_PUSHBYTES, 3, 0, 0x0201, 0x03}), 0);
    ArrayView v;
    ASSERT_TRUE(array_view(ctx(), 0, &v));
    EXPECT_EQ(v.code, uint32_t(ELEM_UINT8));
    EXPECT_EQ(std::vector<int32_t>(v.dims, v.dims + 2), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(read_values(ctx(), 0), (std::vector<long double>{1, 2, 3}));
}

TEST_F(InterpData, AssignmentShownWithoutSemicolon) {
    // main computes 1 + [2 3] = [3 4], and OP_SETSHOWVAR stores it in local 0 and shows it under
    // the name total.
    install_function(ctx(), {"main",
                             0,
                             {"total"},
                             {},
                             0,
                             Asm()
                                 .op(OP_PUSH1)
                                 .op(OP_PUSHREALINT, {2})
                                 .op(OP_PUSHREALINT, {3})
                                 .op(OP_HORZCAT, {2})
                                 .op(OP_PLUS)
                                 .op(OP_SETSHOWVAR, {0})
                                 .op(OP_RET)
                                 .words()});
    ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), 0);
    EXPECT_EQ(console_.written, "total =\n         3         4\n");
}

TEST_F(InterpData, UncaughtErrorShowsTheCallers) {
    // main calls f, f calls g at line 12, g adds rows of different lengths
    // at line 3.
    const int32_t f_index = ctx()->fun_count + 1, g_index = ctx()->fun_count + 2;
    // Functions are installed in order, so main, f and g take fun_count, fun_count + 1 and
    // fun_count + 2, which are the indexes that f and g give to OP_STMTINFO.
    install_function(
        ctx(),
        {"main", 0, {}, {}, 0, Asm().op(OP_CALL, {intern(ctx(), "f"), 0, 0}).op(OP_RET).words()});
    install_function(ctx(), {"f",
                             0,
                             {},
                             {},
                             0,
                             Asm()
                                 .op(OP_STMTINFO, {f_index, 12})
                                 .op(OP_CALL, {intern(ctx(), "g"), 0, 0})
                                 .op(OP_RET)
                                 .words()});
    // [1 1] + 0 gives [1 1]; adding the three-element row [1 1 1] then fails for incompatible
    // size.
    install_function(ctx(), {"g",
                             0,
                             {},
                             {},
                             0,
                             Asm()
                                 .op(OP_STMTINFO, {g_index, 3})
                                 .op(OP_PUSH1)
                                 .op(OP_PUSH1)
                                 .op(OP_HORZCAT, {2})
                                 .op(OP_PUSH0)
                                 .op(OP_PLUS)
                                 .op(OP_PUSH1)
                                 .op(OP_PUSH1)
                                 .op(OP_PUSH1)
                                 .op(OP_HORZCAT, {3})
                                 .op(OP_PLUS)
                                 .op(OP_RET)
                                 .words()});
    EXPECT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), ST_INCOMPATIBLE_SIZE);
    // The failing function and its line come first, then "-> f;12" for the caller; main sets no
    // statement info and adds no line.
    EXPECT_EQ(console_.written, "Incompatible size (g;3) '+'\n-> f;12\n");
}

} // namespace
