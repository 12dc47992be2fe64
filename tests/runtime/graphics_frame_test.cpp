// The graphics frame: figures made and refused, the open list across a new
// figure, and a handler that runs with no list open for it.
#include <gtest/gtest.h>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_frame.h"
#include "runtime/graphics_library.h"
#include "tests/runtime/block_host.h"

namespace {

struct Frame : BlockHost, ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(start(4 << 20, kFigureLibraryTable, kGraphicsLibraryTable), 0);
    }
    uint8_t* heap() { return block_region(block, 1); }
};

TEST_F(Frame, NoWindowsAndSeveralInstancesMakeNoFigure) {
    EXPECT_EQ(run(block, "plot(1:3)"), ST_VK_NEW_FIGURE_UNSUPPORTED);
    EXPECT_EQ(block->instance_count, 0);
    EXPECT_EQ(block->current_figure, -1);
}

TEST_F(Frame, RefusedWindowLeavesNoInstance) {
    const int32_t capacity = graphics_heap_capacity(heap());
    block->callbacks.create_window = [](InstanceBlockHeader*, int32_t, int32_t*, void*) {
        return false;
    };
    EXPECT_EQ(run(block, "figure()"), ST_VK_CANNOT_CREATE_FIGURE);
    EXPECT_EQ(block->instance_count, 0);
    EXPECT_EQ(graphics_heap_capacity(heap()), capacity);
}

TEST_F(Frame, NewFigureKeepsTheOpenList) {
    block->single_instance = 1;
    ASSERT_EQ(run(block, "figure(); plot(1:3); figure(); plot(4:5); figure(0); plot(6)"), 0);
    EXPECT_EQ(block->instance_count, 2);
    close_display_list(block);
    int32_t at = 0, n = 0;
    // Figure 0: start record, a line of 3 points and one of 1 point.
    ASSERT_TRUE(graphics_heap_find_list(heap(), 0, &at, &n));
    EXPECT_EQ(n, 5 + (4 + 8 + 1 + 6) + (4 + 8 + 1 + 2));
    const double* list = graphics_heap_slots(heap(), at);
    EXPECT_EQ(list[5 + 4 + 8 + 1 + 3], 1.0);
    EXPECT_EQ(list[5 + 19 + 4 + 8 + 2], 6.0);
    ASSERT_TRUE(graphics_heap_find_list(heap(), 1, &at, &n));
    EXPECT_EQ(n, 5 + (4 + 8 + 1 + 4));
    // The heap's blocks cover it: the two lists and free room.
    int32_t free_total = 0;
    graphics_heap_walk(heap(), false, nullptr, nullptr, &free_total);
    EXPECT_EQ(free_total + (39 + 2) + (22 + 2), graphics_heap_capacity(heap()));
}

TEST_F(Frame, ListClosedForTheRunningInstanceIsRefused) {
    block->single_instance = 1;
    ASSERT_EQ(run(block, "figure()"), 0);
    // As call_handler leaves it for a menu handler: a subplot named, no
    // list open.
    close_display_list(block);
    block->current_subplot = 0;
    const int32_t capacity = graphics_heap_capacity(heap());
    EXPECT_EQ(run(block, "plot(1:3)"), ST_BAD_CONTEXT);
    EXPECT_FALSE(graphics_heap_find_list(heap(), 0, nullptr, nullptr));
    EXPECT_EQ(graphics_heap_capacity(heap()), capacity);
}

} // namespace
