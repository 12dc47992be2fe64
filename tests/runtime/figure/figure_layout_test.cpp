// The figure layout: the spring rescaling of a free layout on both kinds
// of surface, the grid's bounds and the reordering of selected subplots.
#include "runtime/figure/figure_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/block/app_status.h"
#include "runtime/handlers/handler_runners.h"
#include "tests/runtime/instance_fixture.h"

namespace {

TEST(SpringRescale, EachPartTakesItsShareOfTheChange) {
    struct Case {
        const char* what;
        double a, b, extent, new_extent;
        double springs[3];
        double near_edge, far_edge;
    } cases[] = {
        {"free: everything scales", 100, 200, 400, 600, {0.5, 0.5, 0.5}, 150, 300},
        {"fixed: the far gap takes it all", 100, 200, 400, 600, {1, 1, 0}, 100, 200},
        {"a compliant near gap moves the subplot", 100, 200, 400, 600, {0, 0.5, 0.5}, 300, 400},
        {"a rigid far gap is kept", 100, 200, 400, 600, {0.5, 0.5, 1}, 200, 400},
        {"shrinking", 100, 200, 400, 200, {0.5, 0.5, 0.5}, 50, 100},
        // Nothing of finite compliance has a length: the edges stay.
        {"a rigid size over the whole extent", 0, 400, 400, 600, {0.5, 1, 0.5}, 0, 400},
        {"at the reference edge with a compliant gap", 0, 100, 400, 600, {0, 0.5, 0.5}, 200, 300},
    };
    for (const Case& c : cases) {
        const SpringEdges e = spring_rescale(c.a, c.b, c.extent, c.new_extent, c.springs);
        EXPECT_TRUE(std::isfinite(e.near_edge) && std::isfinite(e.far_edge)) << c.what;
        EXPECT_DOUBLE_EQ(e.near_edge, c.near_edge) << c.what;
        EXPECT_DOUBLE_EQ(e.far_edge, c.far_edge) << c.what;
    }
}

struct Layout : ::testing::Test, InstanceFixture {
    DrawingOps ops = kNullDrawingOps;

    void SetUp() override {
        setup();
        block->callbacks.drawing_ops = &ops;
    }
    InstanceRecord* rec() { return find_instance_record(block, id); }

    void extent(double x0, double x1, double y0, double y1) {
        rec()->figure_x0 = x0;
        rec()->figure_x1 = x1;
        rec()->figure_y0 = y0;
        rec()->figure_y1 = y1;
    }
    // A free layout of n subplots, subplot k showing entry k.
    void free_layout(int32_t n) {
        InstanceRecord* r = rec();
        r->free_layout = 1;
        r->grid_rows = n;
        r->grid_columns = 1;
        for (int32_t k = 0; k < n; ++k)
            r->subplots[k].figure_entry_pos = k;
    }
    std::vector<double> rect(int32_t k) {
        const double* o = rec()->subplots[k].outer_rect;
        return {o[0], o[1], o[2], o[3]};
    }
    std::vector<int32_t> entries() {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < rec()->grid_rows * rec()->grid_columns; ++k)
            out.push_back(rec()->subplots[k].figure_entry_pos);
        return out;
    }
};

// The near side of y is y0 on a surface whose y axis points down and y1 on
// one whose y axis points up; the springs stay with their edges.
TEST_F(Layout, SubplotSizesOnBothSurfaces) {
    struct Case {
        const char* what;
        bool up;
        double fy0, fy1;     // the figure's new extent along y
        double rect[4];      // the rectangle made for 400 x 200
        double y_springs[3]; // y0 side, height, y1 side
        double expected[4];
    } cases[] = {
        {"down, y0 gap rigid", false, 0, 300, {100, 200, 50, 100}, {1, 1, 0}, {300, 400, 50, 100}},
        {"down, y0 gap compliant",
         false,
         0,
         300,
         {100, 200, 50, 100},
         {0, 1, 1},
         {300, 400, 150, 200}},
        {"up, y0 gap rigid", true, 300, 0, {100, 200, 150, 100}, {1, 1, 0}, {300, 400, 150, 100}},
        {"up, y0 gap compliant", true, 300, 0, {100, 200, 150, 100}, {0, 1, 1}, {300, 400, 50, 0}},
        {"down, nothing compliant has a length",
         false,
         0,
         300,
         {100, 200, 0, 200},
         {0.5, 1, 0.5},
         {300, 400, 0, 200}},
        {"up, nothing compliant has a length",
         true,
         300,
         0,
         {100, 200, 300, 100},
         {0.5, 1, 0.5},
         {300, 400, 200, 0}},
    };
    for (const Case& c : cases) {
        ops.y_axis_up = c.up ? 1 : 0;
        free_layout(1);
        extent(0, 600, c.fy0, c.fy1);
        std::copy(c.rect, c.rect + 4, rec()->subplots[0].outer_rect);
        // x: a compliant x0 gap moves the subplot by the whole change.
        const double springs[6] = {0, 0.5, 0.5, c.y_springs[0], c.y_springs[1], c.y_springs[2]};
        std::copy(springs, springs + 6, rec()->layout_springs[0]);
        set_subplot_sizes(block, id, 400, 200);
        EXPECT_EQ(rect(0), std::vector<double>(c.expected, c.expected + 4)) << c.what;
        EXPECT_EQ(rec()->layout_width, 400) << c.what;
        EXPECT_EQ(rec()->layout_height, 200) << c.what;
    }
    // A layout made for the figure's size, or a grid, keeps its rectangles.
    const std::vector<double> before = rect(0);
    set_subplot_sizes(block, id, 600, 300);
    EXPECT_EQ(rect(0), before);
    rec()->free_layout = 0;
    set_subplot_sizes(block, id, 10, 10);
    EXPECT_EQ(rect(0), before);
    EXPECT_EQ(rec()->layout_width, 10);
}

TEST_F(Layout, ResizeRescalesFromTheOldExtent) {
    struct Case {
        bool up;
        double from[4], to[4], rect[4], expected[4];
    } cases[] = {
        {false, {0, 400, 0, 200}, {0, 600, 0, 300}, {100, 200, 50, 100}, {150, 300, 75, 150}},
        {true, {0, 400, 200, 0}, {0, 600, 300, 0}, {100, 200, 150, 100}, {150, 300, 225, 150}},
    };
    for (const Case& c : cases) {
        ops.y_axis_up = c.up ? 1 : 0;
        free_layout(1);
        extent(c.from[0], c.from[1], c.from[2], c.from[3]);
        std::copy(c.rect, c.rect + 4, rec()->subplots[0].outer_rect);
        std::fill(rec()->layout_springs[0], rec()->layout_springs[0] + 6, 0.5);
        run_resize_handler(&block, id, c.to[0], c.to[1], c.to[2], c.to[3]);
        EXPECT_EQ(rect(0), std::vector<double>(c.expected, c.expected + 4)) << c.up;
        EXPECT_EQ(rec()->figure_y0, c.to[2]) << c.up;
    }
}

// The first size of a figure that had none. A grid folded into a free
// layout before it holds fractions of the unit extent and fills the figure
// in proportion; rectangles given in drawing units stay where they were
// put, or follow their springs from the size the layout was made for.
TEST_F(Layout, TheFirstSizePlacesAFreeLayoutByHowItWasMade) {
    struct Case {
        const char* what;
        bool given;         // the rectangle given in drawing units, else the grid's
        bool fixed;         // the fixed springs, else every spring 0.5
        double made_for[2]; // the layout's size given before the first size
        double expected[4];
    } cases[] = {
        {"a folded grid, fixed", false, true, {0, 0}, {0, 640, 0, 480}},
        {"a folded grid, free", false, false, {0, 0}, {0, 640, 0, 480}},
        {"a folded grid made for a size", false, true, {320, 240}, {0, 640, 0, 480}},
        {"given, fixed", true, true, {0, 0}, {16, 624, 16, 464}},
        {"given, free", true, false, {0, 0}, {16, 624, 16, 464}},
        {"given, fixed, made for half the size", true, true, {320, 240}, {16, 624, 16, 464}},
        {"given, free, made for half the size", true, false, {320, 240}, {32, 1248, 32, 928}},
    };
    for (const Case& c : cases) {
        extent(0, 1, 0, 1);
        rec()->layout_width = rec()->layout_height = 0;
        ASSERT_EQ(set_subplot_grid(block, id, 1, 1), 0);
        ASSERT_EQ(reset_layout(block, id, c.fixed), 0);
        if (c.given) place_free_subplot(rec(), 0, 16, 624, 16, 464);
        const std::vector<double> before = rect(0);
        if (c.made_for[0] > 0) {
            set_subplot_sizes(block, id, c.made_for[0], c.made_for[1]);
            EXPECT_EQ(rect(0), before) << c.what << ": no size to fit to yet";
        }
        run_resize_handler(&block, id, 0, 640, 0, 480);
        EXPECT_EQ(rect(0), std::vector<double>(c.expected, c.expected + 4)) << c.what;
        // Sized, the layout follows its springs from the extent it has.
        run_resize_handler(&block, id, 0, 1280, 0, 960);
        const double scale = c.fixed ? 1 : 2;
        EXPECT_EQ(rect(0), (std::vector<double>{c.expected[0] * scale, c.expected[1] * scale,
                                                c.expected[2] * scale, c.expected[3] * scale}))
            << c.what;
    }
}

TEST_F(Layout, GridBounds) {
    extent(0, 600, 0, 300);
    struct Case {
        int32_t rows, columns, new_rows, new_columns;
    } cases[] = {{6, 6, 5, 5}, {0, 3, 1, 3},   {-2, 0, 1, 1}, {5, 6, 5, 5},
                 {7, 4, 6, 4}, {1, 30, 1, 25}, {30, 1, 25, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(set_subplot_grid(block, id, c.rows, c.columns), 0);
        int32_t rows = 0, columns = 0;
        subplot_grid_size(block, id, &rows, &columns);
        EXPECT_EQ(rows, c.new_rows) << c.rows << "x" << c.columns;
        EXPECT_EQ(columns, c.new_columns) << c.rows << "x" << c.columns;
        const std::vector<double> first = rect(0);
        EXPECT_EQ(first[1], 600.0 / c.new_columns) << c.rows << "x" << c.columns;
        EXPECT_EQ(first[3], 300.0 / c.new_rows) << c.rows << "x" << c.columns;
    }
    EXPECT_EQ(set_subplot_grid(block, id + 1, 2, 2), ST_VK_NO_INSTANCE);
}

TEST_F(Layout, ReorderBringsTheSelectionLastInItsOrder) {
    struct Case {
        int32_t index, new_index;
    } cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}};
    for (const Case& c : cases) {
        free_layout(5);
        rec()->selection = 0xa; // 1 and 3
        int32_t index = c.index;
        reorder_free_layout(block, id, &index);
        EXPECT_EQ(entries(), (std::vector<int32_t>{0, 2, 4, 1, 3}));
        EXPECT_EQ(rec()->selection, 0x18);
        EXPECT_EQ(index, c.new_index) << c.index;
    }
    // A grid keeps its order.
    set_subplot_grid(block, id, 2, 2);
    for (int32_t k = 0; k < 4; ++k)
        rec()->subplots[k].figure_entry_pos = k;
    rec()->selection = 0x1;
    reorder_free_layout(block, id, nullptr);
    EXPECT_EQ(entries(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Layout, DeleteKeepsTheLastWhenAllAreSelected) {
    struct Case {
        int32_t selection;
        std::vector<int32_t> left;
    } cases[] = {{0x5, {1, 3}}, {0xf, {-3}}, {0x7, {3}}, {0x8, {0, 1, 2}}};
    for (const Case& c : cases) {
        free_layout(4);
        rec()->selection = c.selection;
        delete_selected_subplots(block, id);
        EXPECT_EQ(entries(), c.left) << c.selection;
        EXPECT_EQ(rec()->selection, 0);
    }
}

// A new subplot takes 0.5 on an axis where every subplot has it, and the
// fixed springs on the other.
TEST_F(Layout, AddedSubplotTakesTheOthersSprings) {
    ops.char_width = 8;
    ops.char_height = 8;
    free_layout(2);
    extent(0, 600, 0, 300);
    rec()->subplots[0].outer_rect[0] = 10;
    rec()->subplots[0].outer_rect[1] = 110;
    rec()->subplots[0].outer_rect[2] = 20;
    rec()->subplots[0].outer_rect[3] = 70;
    const double springs[2][6] = {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 1, 1, 0}};
    for (int k = 0; k < 2; ++k)
        std::copy(springs[k], springs[k] + 6, rec()->layout_springs[k]);
    rec()->selection = 1;
    EXPECT_FALSE(add_free_subplot(block, id));
    rec()->selection = 0;
    ASSERT_TRUE(add_free_subplot(block, id));
    EXPECT_EQ(rec()->grid_rows, 3);
    EXPECT_EQ(rec()->selection, 0x4);
    EXPECT_EQ(rect(2), (std::vector<double>{18, 118, 28, 78}));
    EXPECT_EQ(std::vector<double>(rec()->layout_springs[2], rec()->layout_springs[2] + 6),
              (std::vector<double>{0.5, 0.5, 0.5, 1, 1, 0}));
}

} // namespace
