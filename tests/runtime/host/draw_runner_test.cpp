// The draw runner through the runtime's host: lists that outgrow the
// block, a block that cannot grow, and a draw handler that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/runtime.h"

namespace {

struct Printed : RuntimeHost {
    std::string text;
    void print(const char* bytes, size_t length) override { text.append(bytes, length); }
};

// An application of one figure whose draw handler is `draw`, compiled from
// a file of the test's own.
std::string vk_file(const std::string& draw, const std::string& functions = "") {
    // One file per test name, so tests in this file never share or overwrite a file.
    const std::string path = ::testing::TempDir() + "draw_runner_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".vk";
    // The file holds a title, one figure, its draw line and then any function text.
    std::ofstream(path) << "title \"Draw\"\nfigure \"Lines\"\ndraw " << draw << "\n" << functions;
    return path;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // Only text that ends in '\n' forms a line; a trailing piece without one is dropped.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The 64 KiB block cannot hold the polyline's 400009 doubles, so the list overflows, the moving
// block grows and the handler runs again. Exactly two lines show that the list was written afresh
// rather than appended to the first attempt.
TEST(DrawRunner, ListOutgrowingAMovingBlockGrowsIt) {
    Printed host;
    AppRuntime::Options options;
    options.host = &host;
    options.bytes = 65536;
    options.always_move = true;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    ASSERT_EQ(app.load_vk(vk_file("plot(1:2e5)")), 0);
    ASSERT_EQ(app.list(), 0);
    const std::vector<std::string> lines = lines_of(host.text);
    ASSERT_EQ(lines.size(), 2u) << "the start record and one line, once";
    EXPECT_EQ(lines[0], "0: 77 -1 -1 1 | 0");
    // The polyline record starts at slot 5, right after the five values of the start record.
    EXPECT_EQ(lines[1].rfind("5: 1 -1 1 400009 | ", 0), 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 13), " 199999 2e+05");
}

// A break asked for when the list ran out stops the run there: the block
// is not grown (copied) and the handler not run again.
AppRuntime* g_app = nullptr;
// Break test given to the runtime. It gets only a uintptr_t, so it reaches the app through g_app,
// and it asks to stop once the block records that the list ran out.
int stop_once_the_list_ran_out(uintptr_t) {
    return g_app != nullptr && g_app->block()->list_overflowed != 0;
}

TEST(DrawRunner, ABreakStopsTheGrowthForAFullList) {
    Printed host;
    AppRuntime::Options options;
    options.host = &host;
    options.bytes = 65536;
    options.break_test = stop_once_the_list_ran_out;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    // g_app is set only around load_vk, the call whose draw handler overflows.
    g_app = &app;
    const int st = app.load_vk(vk_file("plot(1:2e5)"));
    g_app = nullptr;
    EXPECT_EQ(st, ST_HALTED);
    // The line's 400 009 doubles never found room.
    EXPECT_LT(block_size_sum(app.block()), 8 * 400009);
}

// With blocks capped at 16 MiB, this list can never fit. Loading fails with ST_VK_PLOT_OVERFLOW
// and the list keeps only its start record.
TEST(DrawRunner, ListBeyondTheLargestBlockWritesNothing) {
    Printed host;
    AppRuntime::Options options;
    options.host = &host;
    options.max_bytes = 16777216;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    EXPECT_EQ(app.load_vk(vk_file("plot(1:1e5, (1:1e5)')")), ST_VK_PLOT_OVERFLOW);
    ASSERT_EQ(app.list(), 0);
    EXPECT_EQ(host.text, "0: 77 -1 -1 1 | 0\n");
}

// plot(7) succeeds before undefined_thing fails, so load_vk reports the failure and the list keeps
// the polyline already written.
TEST(DrawRunner, FailingHandlerKeepsWhatItWrote) {
    Printed host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    EXPECT_NE(app.load_vk(vk_file("failing()", "functions {@\nfunction failing()\n"
                                               "  plot(7);\n  plot(undefined_thing);\n@}\n")),
              0);
    InstanceBlockHeader* block = app.block();
    ASSERT_EQ(block->instance_count, 1);
    const int32_t id = instance_record_at(block, 0)->id;
    ASSERT_EQ(app.select_instance(id), 0);
    // The flags are then set to REDRAW alone, so the run's effect on each flag shows afterward.
    uint32_t* flags = instance_flags(block, id);
    ASSERT_NE(flags, nullptr);
    *flags = REDRAW;
    EXPECT_NE(run_draw_handlers(&block, id), 0);
    ASSERT_EQ(block, app.block()) << "a block of 8 MiB needs no growth here";
    flags = instance_flags(block, id);
    // After the failure, REDRAW is cleared and both change flags are set.
    EXPECT_EQ(*flags & (REDRAW | DISPLAY_CHANGED | VARS_CHANGED), DISPLAY_CHANGED | VARS_CHANGED);
    EXPECT_EQ(block->list_instance, -1) << "the list is closed";
    ASSERT_EQ(app.list(), 0);
    const std::vector<std::string> lines = lines_of(host.text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0: 77 -1 -1 1 | 0");
    EXPECT_EQ(lines[1].rfind("5: 1 -1 1 11 | ", 0), 0u);
    // The record written by plot(7) in the failed run has a count of 11 and ends in 1 and 7.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), " 1 7");
}

// A record whose count claims more than its payload holds is listed with
// the reason the painters skip it.
TEST(DrawRunner, ListingMarksARecordThatDoesNotFit) {
    Printed host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    ASSERT_EQ(app.load_vk(vk_file("plot(1:3)")), 0);
    InstanceBlockHeader* block = app.block();
    const int32_t id = instance_record_at(block, 0)->id;
    // The list sits in heap region 1 and is found by instance id.
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0, used = 0;
    ASSERT_TRUE(graphics_heap_find_list(heap, id, &position, &used));
    double* list = graphics_heap_slots(heap, position);
    ASSERT_EQ(list[5], 1.0) << "a polyline after the start record";
    ASSERT_EQ(app.list(), 0);
    EXPECT_EQ(host.text.find("does not fit"), std::string::npos);
    // A count of 1000 claims far more than plot(1:3) stored, so only the polyline's line gets
    // marked while the start record stays plain.
    list[5 + 4 + 8] = 1000; // its count
    host.text.clear();
    ASSERT_EQ(app.list(), 0);
    const std::vector<std::string> lines = lines_of(host.text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find("does not fit"), std::string::npos);
    EXPECT_NE(lines[1].find(" (does not fit its layout)"), std::string::npos) << lines[1];
}

} // namespace
