// The link line of imported texts and the two "+read" hooks: the input text
// read in pieces and by lines, in a block that moves between reads, and
// standard input.
#include "runtime/import_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/block/app_status.h"
#include "runtime/runtime_library.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Each case gives a text, whether read_link_line reports the line as read, and the two numbers it
// should leave; a second line that is missing or cut short yields -1 for each missing number.
TEST(ImportExport, LinkLine) {
    struct Case {
        const char* text;
        bool written;
        int32_t first, second;
    };
    // Leading zeros and CRLF line ends are accepted, and characters after the second number are
    // ignored. A second line that is not a link line, a non-digit number, or a number too large
    // for int32_t makes the call return false with both outputs still 0.
    const Case cases[] = {
        {"%VK xdata \"m\"\n%VK link 03 12\n[1 2]", true, 3, 12},
        {"%VK xdata \"m\"\r\n%VK link 123 4\r\n1", true, 123, 4},
        {"%VK xdata \"m\"", true, -1, -1},
        {"%VK xdata \"m\"\r\n\n", true, -1, -1},
        {"%VK xdata \"m\"\n%VK link 07", true, 7, -1},
        {"%VK xdata \"m\"\n%VK li", true, -1, -1},
        {"%VK xdata \"m\"\n[1 2; 3 4]", false, 0, 0},
        {"%VK xdata \"m\"\n%VK link ab 12", false, 0, 0},
        {"%VK xdata \"m\"\n%VK link 03 12x", true, 3, 12},
        {"%VK xdata \"m\"\n%VK link 99999999999 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 0 so that the false cases, which expect 0, show the outputs were not
        // written.
        int32_t first = 0, second = 0;
        EXPECT_EQ(read_link_line(c.text, int64_t(std::strlen(c.text)), &first, &second), c.written)
            << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

// Stores the text's place as a byte offset into region 2, not as a pointer, so the hook still
// finds it after grow_instance_block moves the block.
struct Input : InstanceFixture {
    // Places the text behind the records and hands it to the input
    // descriptor.
    void give(const std::string& text) {
        // record_fill counts 32-bit words, so times 4 gives the byte just past the last record.
        const int32_t at = block->record_fill * 4;
        std::memcpy(block_region(block, 2) + at, text.data(), text.size());
        block->input_text = at;
        block->input_remaining = int32_t(text.size());
        block->input_position = 0;
    }
    // The environment's address is taken from the current block on each call, because growing the
    // block changes it.
    int read(char* buffer, int length, int* count) {
        return input_text_hook(ctx(), block->input_fd, buffer, length, count,
                               reinterpret_cast<uintptr_t>(&block->environment));
    }
};

TEST(ImportExport, InputTextInPieces) {
    Input t;
    t.setup();
    t.give("abcdefg");
    char buffer[8] = {};
    int count = -1;
    // Reads 3 of the 7 bytes.
    ASSERT_EQ(t.read(buffer, 3, &count), 0);
    EXPECT_EQ(std::string(buffer, size_t(count)), "abc");
    t.sizes.push_back(int64_t(4) << 20);
    ASSERT_TRUE(grow_instance_block(&t.block, ST_VK_EXHAUSTED));
    // Only the 4 bytes left come back, though the buffer holds 8.
    ASSERT_EQ(t.read(buffer, 8, &count), 0);
    EXPECT_EQ(std::string(buffer, size_t(count)), "defg") << "read after the block moved";
    EXPECT_EQ(t.read(buffer, 8, &count), ST_END_OF_FILE);
    // Setting the position back to 0 is enough to read the text from its start again.
    t.block->input_position = 0;
    ASSERT_EQ(t.read(buffer, 2, &count), 0);
    EXPECT_EQ(std::string(buffer, size_t(count)), "ab") << "a run again starts over";
    // Descriptor 1 is not the block's input descriptor, so the hook declines it.
    EXPECT_EQ(input_text_hook(t.ctx(), 1, buffer, 8, &count,
                              reinterpret_cast<uintptr_t>(&t.block->environment)),
              ST_NOT_MY_DESCRIPTOR);
}

TEST(ImportExport, InputTextByLines) {
    Input t;
    t.setup();
    t.give("first\nsecond\nlast");
    const std::string fd = std::to_string(t.block->input_fd);
    // The last line needs no line end; at the end fgetl gives ''.
    // The last line needs no line end; at the end fgetl gives ''.
    for (const char* line : {"'first'", "'second'", "'last'", "''"}) {
        // Builds, for example, "assert(isequal(fgetl(<fd>), 'first'))" with the block's input
        // descriptor number, so each run reads the next line.
        const std::string check = "assert(isequal(fgetl(" + fd + "), " + line + "))";
        EXPECT_EQ(run(t.block, check.c_str()), 0) << line << t.errors;
    }
}

// The standard input hook handles only descriptor 0, refuses it while figure_flag is 0, and with
// the flag set reports end of file.
TEST(ImportExport, StandardInput) {
    Input t;
    t.setup();
    char buffer[4];
    int count = 0;
    const auto host = reinterpret_cast<uintptr_t>(&t.block->environment);
    EXPECT_EQ(standard_input_hook(t.ctx(), 1, buffer, 4, &count, host), ST_NOT_MY_DESCRIPTOR);
    EXPECT_EQ(standard_input_hook(t.ctx(), 0, buffer, 4, &count, host), ST_BAD_CONTEXT);
    t.block->environment.figure_flag = 1;
    EXPECT_EQ(standard_input_hook(t.ctx(), 0, buffer, 4, &count, host), ST_END_OF_FILE);
}

} // namespace
