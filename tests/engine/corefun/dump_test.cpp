// The dump on descriptors: the listing of a frame's variables on descriptor
// 2, a break between the elements of a container, and the compact form.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/corefun/dump.h"
#include "engine/engine.h"
#include "system/host_kit.h"

namespace {

// Indexed by descriptor number. Only slots 1 and 2 are ever filled, and slot 0 stays empty.
std::string g_written[3];

// Takes descriptors 1 and 2 before the host's own hooks.
int capture_write(EngineContext*, int fd, const char* bytes, int length, uintptr_t) {
    // Any other descriptor is declined with ST_NOT_MY_DESCRIPTOR rather than written.
    if (fd != 1 && fd != 2) return ST_NOT_MY_DESCRIPTOR;
    g_written[fd].append(bytes, size_t(length));
    return 0;
}

// Registers capture_write under "+write". The value-initialised record ends the table.
const BuiltinRecord kCapture[] = {
    {handler_address(capture_write), 0, 0, "+write", NEWLINE_LF, 0, 0, 0},
    BuiltinRecord{},
};

int g_polls = 0;
// Answers true only on the second poll, so g_polls must be reset before each use.
int break_at_second_poll(uintptr_t) {
    return ++g_polls == 2;
}

class Dump : public ::testing::Test {
protected:
    // Resets the engine and registers the capture hook before clearing both buffers, so each test
    // sees only its own output.
    void SetUp() override {
        ASSERT_EQ(kit_.start(1 << 20), 0);
        engine_reset(kit_.ctx());
        const BuiltinRecord* tables[] = {kCapture};
        ASSERT_EQ(kit_.register_libraries(tables, 1), 0);
        g_written[1].clear();
        g_written[2].clear();
    }
    int run(const std::string& text) { return kit_.run_text(text.data(), text.size()); }
    EngineContext* ctx() { return kit_.ctx(); }

    HostKit kit_;
};

TEST_F(Dump, FrameVariablesGoToDescriptorTwo) {
    ASSERT_EQ(run("a = [1 2]; global g; g = 'x'; b = {0.1 + 0.2}; global h;"), 0);
    // Running the script may already have written to descriptor 2; clearing it leaves only the
    // listing.
    g_written[2].clear();
    const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
    ASSERT_EQ(dump_frame_variables(ctx(), kDumpRoundTrip), 0);
    // A global is listed as a declaration followed by its value, and h, never assigned, shows as
    // []. The sum 0.1 + 0.2 is printed with enough digits to read back the same double.
    EXPECT_EQ(g_written[2], "a = [1,2];\nglobal g\ng = 'x';\nb = {0.30000000000000004};\n"
                            "global h\nh = [];\n");
    // The dump must restore both stack tops, with nothing left on either.
    EXPECT_EQ(ctx()->desc_top, desc);
    EXPECT_EQ(ctx()->data_top, data);
}

TEST_F(Dump, VariableKinds) {
    ASSERT_EQ(dump_variables('p', ctx(), -1, "count", 5, kDumpRoundTrip), 0);
    ASSERT_EQ(dump_variables('g', ctx(), -1, "total", 5, kDumpRoundTrip), 0);
    // Both calls write to descriptor 2, each as one declaration line with no value.
    EXPECT_EQ(g_written[2], "persistant count\nglobal total\n");
}

// A three-element list is dumped while the break hook fires on its second poll. The dump stops
// with ST_HALTED after writing two elements.
TEST_F(Dump, ABreakStopsTheDumpWithTheTextSoFar) {
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_real(ctx(), 2), 0);
    ASSERT_EQ(push_real(ctx(), 3), 0);
    ASSERT_EQ(push_list_or_struct(ctx(), 3, false, nullptr, 0), 0);
    const int32_t desc = ctx()->desc_top;
    g_polls = 0;
    ctx()->break_fn = break_at_second_poll;
    EXPECT_EQ(dump_value_text(ctx(), 0, nullptr, nullptr, 1, "c", 1, false, kDumpRoundTrip),
              ST_HALTED);
    ctx()->break_fn = nullptr;
    // The text so far holds the opening and the first two elements, each followed by a comma and a
    // newline.
    EXPECT_EQ(g_written[1], "c = {1,\n2,\n");
    EXPECT_EQ(ctx()->desc_top, desc) << "the value stays on a failure";
    pop_top(ctx());
}

TEST_F(Dump, CompactFormAndBufferRoom) {
    uint16_t buffer[200];
    int32_t pos = 0;
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_real(ctx(), 2), 0);
    ASSERT_EQ(push_list_or_struct(ctx(), 2, false, nullptr, 0), 0);
    // Compact mode keeps elements on one line separated by ", ". The room is 200 units and pos
    // returns the count written.
    ASSERT_EQ(dump_value_text(ctx(), 200, &pos, buffer, -1, "v", 1, true, kDumpRoundTrip), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), size_t(pos)), u"v = {1, 2};\n");
    // Too little room: 3, and the value stays.
    ASSERT_EQ(push_real(ctx(), 0.5), 0);
    const int32_t desc = ctx()->desc_top;
    pos = 0;
    // Two units cannot hold the text "0.5", so the dump refuses with ST_DATA_OVERFLOW.
    EXPECT_EQ(dump_value_text(ctx(), 2, &pos, buffer, -1, nullptr, 0, true, kDumpRoundTrip),
              ST_DATA_OVERFLOW);
    EXPECT_EQ(ctx()->desc_top, desc);
    pop_top(ctx());
}

TEST_F(Dump, CompactMatrixAndStruct) {
    double* re;
    ASSERT_EQ(push_matrix(ctx(), 2, 2, &re, nullptr), 0);
    re[0] = 1, re[1] = 2, re[2] = 3, re[3] = 4;
    uint16_t buffer[200];
    int32_t pos = 0;
    ASSERT_EQ(dump_value_text(ctx(), 200, &pos, buffer, -1, nullptr, 0, true, kDumpRoundTrip), 0);
    // In compact mode columns are separated by a comma and rows by "; ".
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), size_t(pos)), u"[1,2; 3,4]");

    int32_t a = 0, b = 0;
    // Field names become symbol ids. Each struct_set_field stores the value on top into the struct
    // below under that id.
    ASSERT_EQ(sym_intern(ctx(), "a", 1, 32, &a), 0);
    ASSERT_EQ(sym_intern(ctx(), "b", 1, 32, &b), 0);
    ASSERT_EQ(push_empty_struct(ctx()), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(struct_set_field(ctx(), a), 0);
    ASSERT_EQ(push_string_bytes(ctx(), 1, "x"), 0);
    ASSERT_EQ(struct_set_field(ctx(), b), 0);
    pos = 0;
    ASSERT_EQ(dump_value_text(ctx(), 200, &pos, buffer, -1, "s", 1, true, kDumpRoundTrip), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), size_t(pos)),
              u"s = struct('a',1, 'b','x');\n");
}

TEST(DumpText, Helpers) {
    uint16_t buffer[8] = {};
    int32_t pos = 1;
    // Starting at pos 1 with capacity 4, only "abc" fits; the rest is dropped and pos stops at 4.
    text16_append_ascii(buffer, 4, &pos, "abcdef");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer) + 1, 3), u"abc");
    pos = 1;
    std::memcpy(buffer + 1, "xyz", 3);
    // The three bytes copied at the start of unit 1 become three 16-bit units in place, and pos
    // advances by 3.
    text16_widen_in_place(buffer, &pos, 3);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer) + 1, 3), u"xyz");
}

} // namespace
