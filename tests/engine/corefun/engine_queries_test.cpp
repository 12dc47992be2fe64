// What the builtins that query the engine write: byte counts with their units at the
// limits of each unit, and listings sent to the descriptor that the named
// argument fd chooses, inside one output block.
#include <string>

#include "engine/corefun/engine_queries.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

class EngineQueries : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {out_.table()};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 1), 0);
    }
    EngineContext* ctx() { return engine_.ctx(); }

    TestEngine engine_{1 << 18};
    std::vector<HookCall> log_;
    MockBackend out_{"out", {1, 2}, 1, 1, &log_};
};

TEST_F(EngineQueries, ByteSizesChangeUnitAtTheirLimits) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {65535, "65535 bytes"},        {65536, "64 KB"},
        {67108863, "65535 KB"},        {67108864, "64 MB"},
        {int64_t(3) << 31, "6144 MB"}, // beyond 32 bits
    };
    for (const auto& c : cases) {
        out_.written.clear();
        print_byte_size(ctx(), 1, c.bytes);
        EXPECT_EQ(out_.written, c.text) << c.bytes;
    }
}

TEST_F(EngineQueries, TheNamedArgumentFdChoosesTheDescriptor) {
    for (int fd : {1, 2}) {
        log_.clear();
        out_.written.clear();
        int nargin = 0;
        if (fd == 2) {
            int32_t name;
            ASSERT_EQ(sym_intern(ctx(), "fd", 2, 32, &name), 0);
            ASSERT_EQ(push_named_arg_marker(ctx(), name), 0);
            ASSERT_EQ(push_real(ctx(), 2), 0);
            nargin = 2;
        }
        const int32_t depth = ctx()->desc_top - 3 * nargin;
        ASSERT_EQ(builtin_info(ctx(), nargin, 0, 'i'), 0);
        EXPECT_EQ(ctx()->desc_top, depth); // nothing left for a statement
        EXPECT_EQ(out_.written, "OZM 7.0\n");
        std::vector<std::string> calls;
        for (const HookCall& h : log_) {
            EXPECT_EQ(h.fd, fd) << h.hook;
            calls.push_back(h.hook + (h.hook == "iocbuffering" ? std::to_string(h.mode) : ""));
        }
        const std::vector<std::string> expected = {"iocbuffering1", "write", "write",
                                                   "iocbuffering0"};
        EXPECT_EQ(calls, expected) << fd;
    }
}

} // namespace
