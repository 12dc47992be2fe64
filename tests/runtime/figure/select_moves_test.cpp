// Select mode through the mouse runners: the selection, grid moves that
// swap or copy subplots, the free layout's corner resize, and the corner
// geometry.
#include "runtime/figure/input/select_moves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/render/input/subplot_corners.h"
#include "runtime/figure/input/mouse_runners.h"
#include "tests/runtime/figure/layout_fixture.h"

namespace {

// Fixture that drives the mouse runners on a grid layout; each helper forwards to the runner with
// the fixture's block and instance id, so a test reads as a sequence of presses, drags and
// releases.
struct Select : Layout {
    void load_grid(int32_t rows, int32_t columns, std::vector<int> shows) {
        load();
        grid(rows, columns, shows);
        // ASSERT inside a void helper only leaves the helper, so a failed draw still lets the
        // calling test go on and report further failures.
        ASSERT_EQ(run_draw_handlers(&block, id), 0) << errors;
        block->mouse_action_mode = 5;
    }
    // outer_rect holds x0, x1, y0, y1, so the centre is the midpoint of indices 0 and 1 for x and
    // 2 and 3 for y.
    double cx(int32_t k) { return (sub(k).outer_rect[0] + sub(k).outer_rect[1]) / 2; }
    double cy(int32_t k) { return (sub(k).outer_rect[2] + sub(k).outer_rect[3]) / 2; }
    int down(double x, double y, bool shift = false) {
        return on_mouse_down(&block, id, shift, x, y);
    }
    int drag(double x, double y, bool shift = false) {
        return on_mouse_drag(&block, id, shift, x, y);
    }
    int up() { return on_mouse_up(&block, id, false); }
    // The release is sent only after a press that returned 0; a press answered with
    // kMouseNothingToDo, such as a Shift-click, starts no drag to end.
    int click(int32_t k, bool shift = false) {
        const int st = down(cx(k), cy(k), shift);
        if (st == 0) up();
        return st;
    }
    // Reads the current undo level of the variable store in block region 4; the level count is
    // fetched but not returned.
    int32_t level() {
        int32_t count = 0, current = -1;
        var_store_levels(block_region(block, 4), id, &count, &current);
        return current;
    }
};

// The selection is a bit mask with bit k for subplot k, so clicking subplot 1 gives 0x2 and adding
// subplot 2 gives 0x6.
TEST(SelectMode, ClicksAndShiftClicksEditTheSelection) {
    Select t;
    t.load_grid(2, 2, {0, 1, 2, 0});
    const int32_t before = t.level();
    EXPECT_EQ(t.click(1), 0);
    EXPECT_EQ(t.rec()->selection, 0x2);
    EXPECT_EQ(t.level(), before) << "a click without movement leaves no undo level";
    EXPECT_EQ(t.click(2, true), kMouseNothingToDo);
    EXPECT_EQ(t.rec()->selection, 0x6);
    EXPECT_EQ(t.click(1), 0);
    EXPECT_EQ(t.rec()->selection, 0x6) << "a click on a selected subplot keeps the selection";
    EXPECT_EQ(t.click(1, true), kMouseNothingToDo);
    EXPECT_EQ(t.rec()->selection, 0x4) << "a Shift-click removes a selected subplot";
    // Index 7 lies outside the four subplots of the 2x2 grid, so the toggle must leave the mask
    // alone.
    toggle_selection(t.block, t.id, 7, false);
    EXPECT_EQ(t.rec()->selection, 0x4) << "nothing outside the grid";
    EXPECT_EQ(t.down(5000, 5000), kMouseNothingToDo);
    EXPECT_EQ(t.rec()->selection, 0) << "a press outside every subplot clears it";
}

// Subplot 2 (bottom left, the 3-D figure with fixed limits, x sync and its
// camera) is dragged one cell right onto subplot 3.
TEST(SelectMode, AGridDragSwapsOrCopies) {
    // The same drag runs twice: without Shift it swaps the two entries, with Shift it copies the
    // source onto the target and the source keeps its own.
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "copy" : "swap");
        Select t;
        t.load_grid(2, 2, {0, 1, 2, 0});
        scale_set_limits(&t.sub(2), 1, 2, 3, 4);
        set_subplot_sync(t.block, t.id, 2, 3, 2);
        t.sub(2).camera_flags = 0;
        t.sub(2).camera_position[0] = 7;
        const int32_t level = t.level();
        ASSERT_EQ(t.down(t.cx(2), t.cy(2)), 0);
        // The move takes effect as soon as the mouse enters the target cell, before any release;
        // the selection moves with it to 0x8, and the sync group, fixed limits and camera travel
        // with the entry.
        ASSERT_EQ(t.drag(t.cx(3) + 5, t.cy(3), shift), 0);
        EXPECT_EQ(t.sub(3).figure_entry_pos, t.entries[2]);
        EXPECT_EQ(t.sub(2).figure_entry_pos, t.entries[shift ? 2 : 0]);
        EXPECT_EQ(t.rec()->selection, 0x8);
        EXPECT_EQ(t.sub(3).sync_group, 3);
        EXPECT_EQ(t.sub(3).limit_state[0], kLimitFixed);
        EXPECT_EQ(t.sub(3).camera_position[0], 7);
        EXPECT_EQ(t.sub(2).sync_group, shift ? 3 : 0);
        EXPECT_EQ(t.sub(2).limit_state[0] == kLimitFixed, shift);
        // Within the target cell only the outline follows the mouse.
        ASSERT_EQ(t.drag(t.cx(3) + 25, t.cy(3) + 10, shift), 0);
        EXPECT_TRUE(t.block->move_shown);
        // The outline offset is measured from the target's centre, so a drag to centre plus (25,
        // 10) gives an offset of exactly 25 and 10.
        EXPECT_EQ(t.block->move_offset[0], 25);
        EXPECT_EQ(t.block->move_offset[1], 10);
        ASSERT_EQ(t.up(), 0);
        EXPECT_FALSE(t.block->move_shown);
        EXPECT_EQ(t.level(), level + 1) << "the move is one undo level";
        // In both the swap and the copy case one undo brings back entry 2 in subplot 2, along with
        // its sync group and fixed limits.
        ASSERT_EQ(undo_step(&t.block, t.id), 0);
        EXPECT_EQ(t.sub(2).figure_entry_pos, t.entries[2]);
        EXPECT_EQ(t.sub(3).figure_entry_pos, t.entries[0]);
        EXPECT_EQ(t.sub(2).sync_group, 3);
        EXPECT_EQ(t.sub(2).limit_state[0], kLimitFixed);
        EXPECT_EQ(t.sub(3).sync_mode, 1);
    }
}

// Subplots 0 and 1 fill the top row, and subplot 1 is in the rightmost column, so dragging the
// pair one cell right must move nothing and keep the selection 0x3.
TEST(SelectMode, TheRightmostColumnStaysPut) {
    Select t;
    t.load_grid(2, 2, {0, 1, 2, 0});
    EXPECT_EQ(t.click(0), 0);
    EXPECT_EQ(t.click(1, true), kMouseNothingToDo);
    ASSERT_EQ(t.down(t.cx(0), t.cy(0)), 0);
    ASSERT_EQ(t.drag(t.cx(1), t.cy(1)), 0);
    EXPECT_EQ(t.sub(0).figure_entry_pos, t.entries[0]);
    EXPECT_EQ(t.sub(1).figure_entry_pos, t.entries[1]);
    EXPECT_EQ(t.rec()->selection, 0x3);
    ASSERT_EQ(t.up(), 0);
}

TEST(SelectMode, AShortLayoutVariableLeavesTheGrid) {
    Select t;
    t.load_grid(2, 2, {0, 1, 2, 0});
    ASSERT_EQ(t.down(t.cx(0), t.cy(0)), 0);
    // Writing a 1x2 "_pl" between press and drag leaves a layout variable too short for the 2x2
    // grid, so the drag must not move subplot 0 and the selection stays as the press left it.
    t.put("_pl", 1, 2, {2, 2});
    ASSERT_EQ(t.drag(t.cx(1), t.cy(1)), 0);
    EXPECT_EQ(t.sub(0).figure_entry_pos, t.entries[0]);
    EXPECT_EQ(t.sub(1).figure_entry_pos, t.entries[1]);
    EXPECT_EQ(t.rec()->selection, 0x1);
    ASSERT_EQ(t.up(), 0);
}

// Corner 4 of a free-layout subplot: its edges land on multiples of the
// character cell (8), and it never gets narrower or lower than one cell.
TEST(SelectMode, AFreeCornerResizeSnapsAndKeepsOneCell) {
    Select t;
    t.load_grid(1, 2, {0, 1});
    // Switches to the free layout, then draws again so the subplot rectangles are laid out for it
    // before one is resized.
    ASSERT_EQ(reset_layout(t.block, t.id, false), 0);
    ASSERT_EQ(run_draw_handlers(&t.block, t.id), 0);
    // The x range 401..603 and y range 37..301 are deliberately off the 8-pixel cell, to show that
    // only the dragged corner snaps.
    scale_set_rect(&t.sub(1), 401, 603, 37, 301);
    EXPECT_EQ(t.click(1), 0);
    ASSERT_EQ(t.rec()->selection, 0x2);
    const double x1 = t.sub(1).outer_rect[1], y1 = t.sub(1).outer_rect[3];
    // A press 2 pixels from the x1, y1 corner of the selected subplot grabs corner 4.
    ASSERT_EQ(t.down(x1 - 2, y1 + 2), 0);
    EXPECT_EQ(t.block->resize_corner, 4);
    ASSERT_EQ(t.drag(x1 + 13, y1 + 21), 0);
    const auto o = [&t](int j) { return t.sub(1).outer_rect[j]; };
    EXPECT_EQ(std::fmod(o(1), 8), 0) << o(1);
    EXPECT_EQ(std::fmod(o(3), 8), 0) << o(3);
    EXPECT_EQ(o(0), 401) << "the other corner stays";
    EXPECT_EQ(o(2), 37);
    // Dragging to the origin would invert the rectangle; the resize clamps it to one cell past the
    // fixed corner, 401 + 8 = 409 and 37 + 8 = 45.
    ASSERT_EQ(t.drag(0, 0), 0);
    EXPECT_EQ(o(1), 401 + 8);
    EXPECT_EQ(o(3), 37 + 8);
    ASSERT_EQ(t.up(), 0);
    // The description after the release is kept so the redo can be checked to reproduce the resize
    // exactly, not just its one edge.
    const std::string resized = t.describe();
    ASSERT_EQ(undo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.sub(1).outer_rect[1], 603);
    ASSERT_EQ(redo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.describe(), resized);
}

// selected_corner_at looks only at selected subplots, returns the corner near the point and writes
// the subplot index, or kCornerNone and -1; k starts at 7 so a miss that wrote nothing would fail.
TEST(SelectMode, TheCornerUnderTheMouse) {
    SubplotRecord s[3] = {};
    const double rects[3][4] = {{0, 100, 0, 50}, {90, 200, 40, 120}, {300, 302, 0, 50}};
    for (int k = 0; k < 3; ++k)
        std::copy(rects[k], rects[k] + 4, s[k].outer_rect);
    struct Case {
        double x, y;
        uint32_t selection;
        SubplotCorner corner;
        int32_t subplot;
    } const cases[] = {
        {1, 2, 0x1, kCornerX0Y0, 0},     {98, -3, 0x1, kCornerX1Y0, 0},
        {3, 47, 0x1, kCornerX0Y1, 0},    {103, 53, 0x1, kCornerX1Y1, 0},
        {104, 50, 0x1, kCornerNone, -1}, {50, 25, 0x1, kCornerNone, -1},
        {1, 2, 0x2, kCornerNone, -1},    {92, 42, 0x3, kCornerX0Y0, 1},
        {301, 0, 0x4, kCornerX0Y0, 2},
    };
    for (const Case& c : cases) {
        // The cases show a tolerance of 3 pixels: (98, -3) and (103, 53) hit, (104, 50) misses by
        // 4, an interior point hits no corner, and with both subplots 0 and 1 selected (92, 42)
        // reports subplot 1; on the 2-pixel-wide subplot a point 1 pixel from both x edges gets
        // X0Y0.
        int32_t k = 7;
        EXPECT_EQ(selected_corner_at(c.x, c.y, s, 3, c.selection, &k), c.corner)
            << c.x << " " << c.y;
        EXPECT_EQ(k, c.subplot) << c.x << " " << c.y;
    }
}

} // namespace
