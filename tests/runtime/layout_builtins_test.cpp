// The layout builtins a figure script lays a figure out with: subplot's
// forms and the records it writes, clf, redraw, and their contexts.
#include "runtime/layout_builtins.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "tests/runtime/block_host.h"

namespace {

// Runs figure scripts through the BlockHost runner and checks how subplot, clf and redraw change
// the current figure's instance record and the display list in heap region 1. Each test reads the
// list back through written(), which copies the slots from the list base up to write_index, so a
// comparison covers exactly what has been written so far. A change of grid drops the list and
// leaves a five-value start record, while a subplot in the same grid appends one. A refused call
// must leave both the grid and the list as they were.
struct Layout : BlockHost, ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(start(4 << 20, kFigureLibraryTable, kGraphicsLibraryTable), 0);
        block->single_instance = 1;
    }
    InstanceRecord* figure() { return find_instance_record(block, block->current_figure); }
    double* list() { return graphics_heap_slots(block_region(block, 1), block->list_base); }
    std::vector<double> written() {
        return std::vector<double>(list(), list() + block->write_index);
    }
};

// Start record of subplot 0 in a fresh list; only its last value follows the subplot's zero-based
// index, as the records for index 2 and 1 in later tests show.
const std::vector<double> kStart0 = {77, -1, -1, 1, 0};

TEST_F(Layout, SubplotForms) {
    struct Case {
        const char* call;
        int st;
    };
    const Case cases[] = {
        {"subplot(221)", 0},
        {"subplot('221')", 0},
        {"subplot(2, 2, 1)", 0},
        {"subplot(221.9)", 0},
        {"subplot(110)", ST_BAD_ARGUMENT},
        {"subplot(152)", ST_BAD_ARGUMENT},
        {"subplot(1000)", ST_BAD_ARGUMENT},
        {"subplot('2x1')", ST_BAD_ARGUMENT},
        {"subplot('2210')", ST_BAD_ARGUMENT},
        {"subplot(2, 2, 5)", ST_BAD_ARGUMENT},
        {"subplot(5, 1, 1)", ST_BAD_ARGUMENT},
        {"subplot(0, 1, 1)", ST_BAD_ARGUMENT},
        {"subplot(NaN)", ST_BAD_ARGUMENT},
        {"subplot(Inf)", ST_BAD_ARGUMENT},
        {"subplot(2, NaN, 1)", ST_BAD_ARGUMENT},
        {"subplot(2, 2, -Inf)", ST_BAD_ARGUMENT},
        {"subplot(1e300, 1, 1)", ST_BAD_ARGUMENT},
        {"subplot(2, 2)", ST_TOO_MANY_INPUTS},
    };
    for (const Case& c : cases) {
        // Each in a new figure: a 1 x 1 grid and an empty list.
        ASSERT_EQ(run(block, "figure(); plot(1)"), 0);
        const std::vector<double> before = written();
        EXPECT_EQ(run(block, c.call), c.st) << c.call;
        const InstanceRecord* r = figure();
        if (c.st == 0) {
            // Packs the grid into one number: 2 rows and 2 columns give 22, the untouched 1 x 1
            // grid gives 11. Both 221 and 221.9 land here, so the fraction is dropped; a 0 index,
            // a 5 in either dimension, NaN, Inf and huge values are refused.
            EXPECT_EQ(r->grid_rows * 10 + r->grid_columns, 22) << c.call;
            EXPECT_EQ(block->current_subplot, 0) << c.call;
            EXPECT_EQ(block->selected_subplot, 0) << c.call;
            // A new grid drops what was written.
            EXPECT_EQ(written(), kStart0) << c.call;
        } else {
            EXPECT_EQ(r->grid_rows * 10 + r->grid_columns, 11) << c.call;
            EXPECT_EQ(written(), before) << c.call;
        }
    }
}

TEST_F(Layout, SameGridAppendsAndNewGridDrops) {
    ASSERT_EQ(run(block, "figure(); subplot(2, 2, 1); plot(1:3); subplot(2, 2, 3)"), 0);
    std::vector<double> list = written();
    // The start record of subplot 0, the 19 values plot(1:3) writes, and the start record of
    // subplot(2, 2, 3), whose one-based index 3 is stored as 2.
    ASSERT_EQ(list.size(), 5u + 19u + 5u);
    EXPECT_EQ(std::vector<double>(list.end() - 5, list.end()),
              (std::vector<double>{77, -1, -1, 1, 2}));
    EXPECT_EQ(block->current_subplot, 2);
    // Kept so that, after the grid changes, the heap can be searched for any list left under this
    // figure's id.
    const int32_t id = block->current_figure;
    ASSERT_EQ(run(block, "subplot(1, 2, 1)"), 0);
    EXPECT_EQ(written(), kStart0);
    EXPECT_EQ(figure()->grid_columns, 2);
    // Nothing of the figure is left in the heap besides the open list.
    EXPECT_FALSE(graphics_heap_find_list(block_region(block, 1), id, nullptr, nullptr));
}

TEST_F(Layout, StartRecordNeedsItsRoom) {
    ASSERT_EQ(run(block, "figure(); subplot(2, 2, 1); plot(1:3)"), 0);
    for (int32_t room : {4, 5}) {
        // Leaves exactly room slots between write_index and the capacity; a start record needs 5,
        // so room 4 must overflow and room 5 must just fit.
        block->list_capacity = block->write_index + room;
        // Cells past the capacity are set to -7 so that any write beyond the limit, even on the
        // refused call, shows up.
        double* guard = list() + block->list_capacity;
        for (int k = 0; k < 8; ++k)
            guard[k] = -7;
        const int32_t before = block->write_index;
        EXPECT_EQ(run(block, "subplot(2, 2, 4)"), room == 5 ? 0 : ST_VK_PLOT_OVERFLOW);
        EXPECT_EQ(block->write_index, before + (room == 5 ? 5 : 0));
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(guard[k], -7) << room;
    }
    // The last value is subplot(2, 2, 4)'s zero-based index, written on the room 5 pass.
    EXPECT_EQ(list()[block->write_index - 1], 3);
}

TEST_F(Layout, ClfLeavesTheStartToTheNextWriter) {
    ASSERT_EQ(run(block, "figure(); subplot(2, 2, 2); plot(1:3); clf"), 0);
    // clf empties the list and goes back to a 1 x 1 grid without writing a start record itself.
    EXPECT_EQ(block->write_index, 0);
    EXPECT_EQ(figure()->grid_rows * figure()->grid_columns, 1);
    EXPECT_EQ(block->current_subplot, 0);
    ASSERT_EQ(run(block, "plot(1:2)"), 0);
    const std::vector<double> list = written();
    // The next plot writes the start record of subplot 0 before its own 17 values.
    ASSERT_EQ(list.size(), 5u + 17u);
    EXPECT_EQ(std::vector<double>(list.begin(), list.begin() + 5), kStart0);
}

TEST_F(Layout, NeedAFigureTheCodeLaysOut) {
    ASSERT_EQ(run(block, "figure()"), 0);
    figure()->flags = 0;
    ASSERT_EQ(run(block, "redraw"), 0);
    EXPECT_EQ(figure()->flags, uint32_t(REDRAW));
    // Code of an instance that did not make its figure (a handler).
    block->environment.figure_flag = 0;
    for (const char* call : {"subplot(221)", "clf", "redraw"})
        EXPECT_EQ(run(block, call), ST_BAD_CONTEXT) << call;
    // A list not open for the instance takes no start record.
    block->environment.figure_flag = 1;
    // With figure_flag back at 1, only the closed list makes subplot refuse.
    close_display_list(block);
    block->current_subplot = 0;
    EXPECT_EQ(run(block, "subplot(221)"), ST_BAD_CONTEXT);
}

TEST_F(Layout, SubplotOutsideAnyFigureMakesOne) {
    // No figure exists yet, so subplot makes the first instance and writes the start record of
    // index 1 of the 1 x 2 grid.
    ASSERT_EQ(run(block, "subplot(1, 2, 2)"), 0);
    EXPECT_EQ(block->instance_count, 1);
    EXPECT_EQ(written(), (std::vector<double>{77, -1, -1, 1, 1}));
}

} // namespace
