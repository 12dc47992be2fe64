// The display through the stream layer: line ends in the style of the
// owning back-end, each value bracketed by buffering requests, the header
// named after a local, and descriptors no back-end owns.
#include <memory>

#include "engine/core/stream.h"
#include "engine/textio/display.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

class DisplayStream : public ::testing::Test {
protected:
    MockBackend& add(const std::string& name, std::set<int> fds, uint8_t style) {
        backends_.push_back(std::make_unique<MockBackend>(name, std::move(fds), style, 0, &log_));
        EXPECT_EQ(register_builtin_table(ctx(), backends_.back()->table()), 0);
        return *backends_.back();
    }
    // The buffering modes the back-end saw for a descriptor, in order.
    std::vector<int> buffering(int fd) const {
        std::vector<int> modes;
        for (const HookCall& c : log_)
            if (c.hook == "iocbuffering" && c.fd == fd) modes.push_back(c.mode);
        return modes;
    }
    EngineContext* ctx() { return e_.ctx(); }
    TestEngine e_;
    std::vector<HookCall> log_;
    std::vector<std::unique_ptr<MockBackend>> backends_;
};

TEST_F(DisplayStream, DispWritesLinesInTheBackEndsStyle) {
    MockBackend& console = add("console", {1, 2}, NEWLINE_CRLF);
    double* re;
    ASSERT_EQ(push_matrix(ctx(), 2, 2, &re, nullptr), 0);
    re[0] = 1, re[1] = 2, re[2] = 3, re[3] = 4;
    ASSERT_EQ(core_disp(ctx(), 1), 0);
    EXPECT_EQ(console.written, "         1         2\r\n         3         4\r\n");
    EXPECT_EQ(buffering(1), (std::vector<int>{1, 0}));
}

TEST_F(DisplayStream, HeaderTakesTheLocalsName) {
    MockBackend& console = add("console", {1, 2}, NEWLINE_LF);
    name_base_local(ctx(), 0, "total");
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(display_name_header(ctx(), 0), 0);
    EXPECT_EQ(console.written, "total =\n         5\n");
    // The header and the value each bracket their output.
    EXPECT_EQ(buffering(1), (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(DisplayStream, UnownedDescriptorWritesNothing) {
    MockBackend& console = add("console", {1, 2}, NEWLINE_LF);
    ASSERT_EQ(push_real(ctx(), 5), 0);
    int depth = ctx()->desc_top;
    EXPECT_EQ(display_value(ctx(), 5), ST_NOT_MY_DESCRIPTOR);
    EXPECT_EQ(ctx()->desc_top, depth);
    EXPECT_EQ(console.written, "");
}

} // namespace
