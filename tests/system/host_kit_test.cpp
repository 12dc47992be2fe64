// Runs that exhaust the block: with a small block limit, a text that needs
// more room than the limit gives fails with its error message, which try
// catches; uncaught, it ends the text with its code and the next text runs
// in the base workspace.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

class Exhaustion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kit_.start(1 << 20), 0);
        kit_.ctx()->grow_in_run = 1;
        engine_reset(kit_.ctx());
        ASSERT_EQ(kit_.register_libraries(nullptr, 0), 0);
        kit_.set_block_limit(size_t(48) << 20);
    }
    int run(const std::string& text) { return kit_.run_text(text.data(), text.size()); }

    HostKit kit_;
};

const char kRecursion[] = "function r = deeper(n)\n  r = deeper(n + 1);\nendfunction\n";

TEST_F(Exhaustion, CaughtByTryWithItsMessage) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"recursion", std::string(kRecursion) + "deeper(1);", "Stack overflow"},
        {"a long range", "x = (1:3e8)';", "Data stack overflow"},
        {"a long range stored into a variable", "x = 1:3e8;",
         "Not enough memory for variable ''x''"},
        {"an index beyond the room", "x = []; x(2^28) = 1;", "Data stack overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run("v = 5;"), 0);
        EXPECT_EQ(run("m = '';\ntry\n" + c.text + "\ncatch e\n  m = e.message;\nend\n"), 0);
        EXPECT_EQ(run(std::string("assert(strcmp(m, '") + c.message + "'))"), 0);
    }
}

TEST_F(Exhaustion, UncaughtEndsTheTextAndTheNextRunsInTheBaseWorkspace) {
    const std::string texts[] = {std::string(kRecursion) + "deeper(1);", "x = 1:3e8;",
                                 "x = []; x(2^28) = 1;"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        HostKit kit;
        ASSERT_EQ(kit.start(1 << 20), 0);
        kit.ctx()->grow_in_run = 1;
        engine_reset(kit.ctx());
        kit.set_block_limit(size_t(48) << 20);
        auto run = [&](const std::string& t) { return kit.run_text(t.data(), t.size()); };
        ASSERT_EQ(run("v = 5;"), 0);
        EXPECT_NE(run(text), 0);
        EXPECT_EQ(run("assert(v == 5); w = 1;"), 0);
    }
}

// Counts the blocks an allocator hands out, resized ones included.
class CountingBlocks : public BlockAllocator {
public:
    explicit CountingBlocks(BlockAllocator& under) : under_(under) {}
    void* allocate(size_t bytes) override {
        ++blocks;
        return under_.allocate(bytes);
    }
    void release(void* block) override { under_.release(block); }
    void* resize(void* block, size_t old_bytes, size_t bytes) override {
        void* p = under_.resize(block, old_bytes, bytes);
        if (p != nullptr) ++blocks;
        return p;
    }
    int blocks = 0;

private:
    BlockAllocator& under_;
};

// A large value asks for its room once: one growth for the data stack and
// one for the variable, the block stays within a small multiple of the
// values, and the values survive moves and resizes alike.
TEST(Growth, OneRoundPerRequestWithTheSizeItNeeds) {
    PatternBlocks pattern;
    for (BlockAllocator* under : {static_cast<BlockAllocator*>(&pattern), &heap_blocks()}) {
        CountingBlocks memory(*under);
        HostKit kit(memory);
        ASSERT_EQ(kit.start(1 << 20), 0);
        kit.ctx()->grow_in_run = 1;
        engine_reset(kit.ctx());
        ASSERT_EQ(kit.register_libraries(nullptr, 0), 0);
        ASSERT_EQ(kit.run_text("v = 1;", 6), 0); // the room every text starts with
        const std::string text =
            "x = 1:4e6; assert(x(end) == 4e6 && x(2) == 2 && numel(x) == 4e6);";
        const int before = memory.blocks;
        ASSERT_EQ(kit.run_text(text.data(), text.size()), 0);
        EXPECT_LE(memory.blocks - before, 2);
        EXPECT_LE(kit.size(), size_t(3 * 32) << 20);
    }
}

// Element-wise operators on variables read where they lie build results
// larger than the room left: each asks for its room once and runs again,
// whether the block moves or is resized, and a whole statement needs one
// round per result, not one per copy of an operand.
TEST(Growth, BorrowedOperandsAskForTheirResultsRoom) {
    PatternBlocks pattern;
    for (BlockAllocator* under : {static_cast<BlockAllocator*>(&pattern), &heap_blocks()}) {
        CountingBlocks memory(*under);
        HostKit kit(memory);
        ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
        const std::string make = "x = (1:2e6) * 0.5; k = 3;";
        ASSERT_EQ(kit.run_text(make.data(), make.size()), 0);
        const int before = memory.blocks;
        const std::string text = "y = x .* x + 2 * x - k; s = sum(y); z = x ./ x;";
        ASSERT_EQ(kit.run_text(text.data(), text.size()), 0);
        EXPECT_LE(memory.blocks - before, 3);
        const std::string check =
            "assert(y(1) == 0.25 + 1 - 3 && y(end) == 1e12 + 2e6 - 3 && all(z == 1));\n"
            "assert(s == sum(x(:, :) .* x(:, :) + 2 * x(:, :) - k));";
        ASSERT_EQ(kit.run_text(check.data(), check.size()), 0);
    }
}

// Appends to cells, struct arrays and a cell inside a struct keep growing
// their variables' blocks while the whole block moves or is resized under
// them: every element lands once, at its place, and the spare room stays
// within a small multiple of the values.
TEST(Growth, ContainerAppendsSurviveMovesOfTheBlock) {
    PatternBlocks pattern;
    for (BlockAllocator* under : {static_cast<BlockAllocator*>(&pattern), &heap_blocks()}) {
        CountingBlocks memory(*under);
        HostKit kit(memory);
        ASSERT_EQ(kit.start(1 << 16), 0);
        kit.ctx()->grow_in_run = 1;
        engine_reset(kit.ctx());
        ASSERT_EQ(kit.register_libraries(nullptr, 0), 0);
        const std::string text =
            "c = {}; s = struct('f', 0); n.a = {}; n.b = 1;\n"
            "for i = 1:20000\n"
            "  c{end + 1} = i; s(end + 1).f = -i; n.a{end + 1} = [i i];\n"
            "end\n"
            "t = 0; for k = 1:20000, t = t + c{k} - s(k + 1).f + n.a{k}(2); end\n"
            "assert(numel(c) == 20000 && numel(s) == 20001 && numel(n.a) == 20000);\n"
            "assert(t == 3 * 200010000 && n.b == 1 && isequal(n.a{7}, [7 7]));";
        ASSERT_EQ(kit.run_text(text.data(), text.size()), 0);
        EXPECT_LE(kit.size(), size_t(16) << 20);
    }
}

} // namespace

namespace {

int g_polls = 0;
int break_after_polls(uintptr_t) {
    return ++g_polls > 3;
}

// A break reaches every loop, one made of short nested runs included, and
// the next text runs normally.
TEST(BreakRequest, StopsLoopsOfNestedRuns) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
    kit.ctx()->break_fn = break_after_polls;
    for (const std::string text :
         {"while true, x = str2obj('1'); end", "while true, end",
          "function f()\n  while true\n    y = 1;\n  end\nendfunction\nf()"}) {
        SCOPED_TRACE(text);
        g_polls = 0;
        EXPECT_EQ(kit.run_text(text.data(), text.size()), ST_HALTED);
        kit.ctx()->break_fn = nullptr;
        const std::string next = "z = 2; assert(z == 2)";
        EXPECT_EQ(kit.run_text(next.data(), next.size()), 0);
        kit.ctx()->break_fn = break_after_polls;
    }
}

// A long text answers a break while it compiles, and runs none of itself.
TEST(BreakRequest, ReachesTheCompiler) {
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 20), 0);
    std::string text = "ran = 1;\n";
    for (int k = 0; k < 5000; ++k)
        text += "a = 1;\n";
    kit.ctx()->break_fn = break_after_polls;
    g_polls = 0;
    EXPECT_EQ(kit.run_text(text.data(), text.size()), ST_HALTED);
    kit.ctx()->break_fn = nullptr;
    const std::string unset = "disp(ran)";
    EXPECT_NE(kit.run_text(unset.data(), unset.size()), 0);
    const std::string next = "x = 2; assert(x == 2)";
    EXPECT_EQ(kit.run_text(next.data(), next.size()), 0);
}

} // namespace
