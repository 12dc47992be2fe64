// Line reads that meet "no data yet" (502): fgetl, fgets and fscanf keep
// what they read before it on the stacks and finish the line when the
// instruction runs again.
#include <memory>

#include "engine/textio/files.h"
#include "engine/textio/scanf.h"
#include "tests/engine/test_values.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_text.h"

namespace {

// Each test gets a mock back-end named "input" owning descriptor 5 with "\n" line ends; feed
// replaces its queue of read steps.
class LineInput : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = std::make_unique<MockBackend>("input", std::set<int>{5}, NEWLINE_LF, 0, &log_);
        ASSERT_EQ(register_builtin_table(ctx(), input_->table()), 0);
    }
    void feed(std::initializer_list<ReadStep> steps) { input_->reads.assign(steps); }
    EngineContext* ctx() { return e_.ctx(); }

    TestEngine e_;
    std::vector<HookCall> log_;
    std::unique_ptr<MockBackend> input_;
};

// "ab" arrives before no data: the first call returns ST_INPUT_NOT_READY, and running again on the
// same stack finishes the line as 'abc', without the line end.
TEST_F(LineInput, FgetlKeepsTheBytesReadBeforeNoData) {
    feed({{ReadStep::BYTES, "ab"}, {ReadStep::NO_DATA, ""}, {ReadStep::BYTES, "c\nrest"}});
    const int32_t depth = ctx()->desc_top;
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(core_fgetl(ctx(), 1), ST_INPUT_NOT_READY);
    ASSERT_EQ(core_fgetl(ctx(), 1), 0); // the instruction again
    EXPECT_EQ(value_text(ctx()), "'abc'");
    pop_top(ctx());
    // Back at the starting depth after the pop, so the descriptor argument was consumed along with
    // the finished line.
    EXPECT_EQ(ctx()->desc_top, depth);
}

// The first call, limited to 10, keeps the line end ('xy\n'); the second, limited to 3, takes
// 'zzz' from the "zzzz" left over.
TEST_F(LineInput, FgetsKeepsTheLineEndAndHonoursItsLimit) {
    feed({{ReadStep::BYTES, "x"}, {ReadStep::NO_DATA, ""}, {ReadStep::BYTES, "y\nzzzz"}});
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(push_real(ctx(), 10), 0);
    ASSERT_EQ(core_fgets(ctx(), 2), ST_INPUT_NOT_READY);
    ASSERT_EQ(core_fgets(ctx(), 2), 0);
    EXPECT_EQ(value_text(ctx()), "'xy\n'");
    pop_top(ctx());
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(push_real(ctx(), 3), 0);
    ASSERT_EQ(core_fgets(ctx(), 2), 0);
    EXPECT_EQ(value_text(ctx()), "'zzz'");
}

// The number split around no data still reads as 3: the result shows a count of 3 and the column
// [1; 2; 3].
TEST_F(LineInput, FscanfKeepsThePartOfTheLineBeforeNoData) {
    feed({{ReadStep::BYTES, "1 2"}, {ReadStep::NO_DATA, ""}, {ReadStep::BYTES, " 3\n"}});
    const int32_t depth = ctx()->desc_top;
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(push_text(ctx(), "%d"), 0);
    ASSERT_EQ(core_fscanf(ctx(), 2, 2), ST_INPUT_NOT_READY);
    ASSERT_EQ(core_fscanf(ctx(), 2, 2), 0);
    EXPECT_EQ(stack_text(ctx(), 2), "3 | [1; 2; 3]");
    stack_drop_below(ctx(), 0, 2);
    EXPECT_EQ(ctx()->desc_top, depth);
}

// End of input gives an empty line with status 0.
TEST_F(LineInput, EndOfInputGivesAnEmptyLineAndFailuresPassOn) {
    feed({{ReadStep::END, ""}});
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(core_fgetl(ctx(), 1), 0);
    EXPECT_EQ(value_text(ctx()), "''");
    pop_top(ctx());
    feed({{ReadStep::FAIL, ""}});
    const int32_t depth = ctx()->desc_top;
    ASSERT_EQ(push_real(ctx(), 5), 0);
    // A failed read passes ST_IO_ERROR on, and only the descriptor argument stays on the stack.
    EXPECT_EQ(core_fgetl(ctx(), 1), ST_IO_ERROR);
    EXPECT_EQ(ctx()->desc_top, depth + 3); // the input stays, nothing else
}

} // namespace
