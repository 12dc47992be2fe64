// The GUI command table: names and codes, what runs, and the enabled and
// checked states.
#include "runtime/gui_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/selection_options.h"
#include "tests/runtime/instance_fixture.h"
#include "tests/runtime/subplot_grid.h"

namespace {

// Record kinds passed to put_record. With a kFigureKind record, command 47 runs and returns
// ST_NOT_SUPPORTED. With a kIdleKind record, command 40 becomes available.
constexpr int32_t kFigureKind = 29, kIdleKind = 46;

TEST(GuiCommandCode, EveryNameToItsCodeAndBack) {
    int named = 0;
    for (int k = 0; k < kGuiCommandCount; ++k) {
        const GuiCommand& c = kGuiCommands[k];
        // Entries with an empty name are skipped. The named ones must have strictly increasing
        // codes, and each name must look up its own code.
        if (c.name[0] == 0) continue;
        ++named;
        EXPECT_EQ(gui_command_code(int(std::strlen(c.name)), c.name), c.code) << c.name;
        if (k > 0) {
            EXPECT_GT(c.code, kGuiCommands[k - 1].code) << c.name;
        }
    }
    // 56 of the table's 59 entries have names.
    EXPECT_EQ(named, 56);
    EXPECT_EQ(kGuiCommandCount, 59);
}

TEST(GuiCommandCode, NameForms) {
    struct Case {
        const char* name;
        int length; // -2: NUL-terminated
        // Matching ignores case but needs the whole name within the given length. "scale/log-xy"
        // with length 11 reads "scale/log-x" and gets 17. "scale/log" with length 9 matches
        // nothing. "layout/2X3", 5x3 and 2x0 all get 0.
        int32_t code;
    } cases[] = {
        {"Layout/2x3", 10, 55},
        {"LAYOUT/4x4", 10, 66},
        {"layout/1x1", 10, 48},
        {"layout/2X3", 10, 0},
        {"Layout/2x3", -2, 0},
        {"layout/5x3", 10, 0},
        {"layout/2x0", 10, 0},
        {"SCALE/LOG-X", -2, 17},
        {"scale/log-x", 11, 17},
        {"scale/log-xy", 11, 17},
        {"scale/log", 9, 0},
        {"Layout/Free", -2, 68},
        {"figure-style/centered-labels", -1, 39},
        {"", 0, 0},
        {"nothing", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui_command_code(c.length, c.name), c.code) << c.name << " " << c.length;
}

struct Gui : ::testing::Test, InstanceFixture {
    void SetUp() override {
        setup();
        // Each test starts from an emptied variable store for this instance.
        ASSERT_EQ(var_store_reset(id, store()), 0);
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    SubplotRecord& sub(int k) { return rec()->subplots[k]; }

    void grid(int32_t rows, int32_t columns, uint32_t selection) {
        reset_grid(rec(), rows, columns, selection);
    }

    // A length of -1 reads the name up to its NUL, as the "figure-style/centered-labels" case
    // shows.
    int32_t code(const char* name) { return gui_command_code(-1, name); }
};

TEST_F(Gui, ZoomWithoutADrawHandlerDoesNothing) {
    grid(1, 1, 0);
    scale_set_limits(&sub(0), 0, 10, 0, 10);
    // Command 13 does nothing until handler_pos[0] is set. With it set, limits of 0 to 10 become
    // 2.5 to 7.5: the middle half around 5 on both axes.
    EXPECT_EQ(run_gui_command(13, block, id), 0);
    EXPECT_EQ(sub(0).limit_max[0], 10);
    EXPECT_EQ(sub(0).zoom_range_set_x, 0);
    EXPECT_EQ(rec()->flags, 0u);
    sub(0).handler_pos[0] = 4;
    EXPECT_EQ(run_gui_command(13, block, id), 0);
    EXPECT_EQ(sub(0).limit_min[0], 2.5);
    EXPECT_EQ(sub(0).limit_max[0], 7.5);
    EXPECT_EQ(sub(0).limit_min[1], 2.5);
    EXPECT_EQ(sub(0).limit_max[1], 7.5);
    EXPECT_EQ(rec()->flags, uint32_t(VARS_CHANGED | REPAINT | REDRAW));
}

TEST_F(Gui, GridNoSwitchesBetweenNoneAndBasic) {
    grid(1, 1, 0);
    sub(0).applicable_options = 0x70000;
    // Only the grid bits in 0x70000 change, here set to 0x10000, which grid/no reports as checked.
    sub(0).options = (sub(0).options & ~0x70000u) | 0x10000;
    EXPECT_TRUE(gui_command_checked(nullptr, block, code("grid/no"), id));
    run_gui_command(code("grid/no"), block, id);
    // grid/no moves from 0x10000 to 0x20000, which grid/basic reports as checked, and back again.
    // grid/full run twice also ends at 0x20000.
    EXPECT_EQ(sub(0).options & 0x70000, 0x20000u);
    EXPECT_TRUE(gui_command_checked(nullptr, block, code("grid/basic"), id));
    run_gui_command(code("grid/no"), block, id);
    EXPECT_EQ(sub(0).options & 0x70000, 0x10000u);
    run_gui_command(code("grid/full"), block, id);
    run_gui_command(code("grid/full"), block, id);
    EXPECT_EQ(sub(0).options & 0x70000, 0x20000u);
}

TEST_F(Gui, CenteredLabelsAreNeverChecked) {
    grid(1, 1, 0);
    EXPECT_FALSE(gui_command_checked(nullptr, block, 39, id));
    // Running command 39 turns centered labels on, yet the command never reports itself as
    // checked.
    run_gui_command(39, block, id);
    EXPECT_TRUE(centered_labels(block, id));
    EXPECT_FALSE(gui_command_checked(nullptr, block, 39, id));
}

TEST_F(Gui, SyncCommandsEnabledBySelection) {
    grid(1, 3, 0);
    sub(1).sync_group = 1;
    sub(1).sync_mode = 2;
    struct Case {
        uint32_t selection;
        // The selection is a bitmask of subplots. Only subplot 1 has a sync group, so 0x1 enables
        // nothing, 0x2 enables command 20 only, and 0x5 enables 20 to 23.
        bool enabled[4]; // 20 to 23
    } cases[] = {
        {0x1, {false, false, false, false}},
        {0x2, {true, false, false, false}},
        {0x5, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        rec()->selection = int32_t(c.selection);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(gui_command_enabled(20 + k, block, id), c.enabled[k]) << c.selection << k;
    }
    rec()->selection = 0x3;
    uint8_t mixed = 0;
    // With subplots 0 and 1 selected, commands 21 and 20 report checked and mixed, while 22
    // reports unchecked and not mixed.
    EXPECT_TRUE(gui_command_checked(&mixed, block, 21, id));
    EXPECT_EQ(mixed, 1);
    EXPECT_TRUE(gui_command_checked(&mixed, block, 20, id));
    EXPECT_EQ(mixed, 1);
    EXPECT_FALSE(gui_command_checked(&mixed, block, 22, id));
    EXPECT_EQ(mixed, 0);
    // Command 23 sets subplot 0's mode to 8 and puts it in subplot 1's group, after which 23
    // reports checked and not mixed.
    run_gui_command(23, block, id);
    EXPECT_EQ(sub(0).sync_mode, 8);
    EXPECT_EQ(sub(0).sync_group, sub(1).sync_group);
    EXPECT_TRUE(gui_command_checked(&mixed, block, 23, id));
    EXPECT_EQ(mixed, 0);
}

TEST_F(Gui, CodesOutsideTheTable) {
    grid(1, 1, 0);
    for (int32_t c : {0, 67, 70, -3}) {
        rec()->flags = 0;
        EXPECT_EQ(run_gui_command(c, block, id), ST_NOT_SUPPORTED) << c;
        // An unknown code still sets VARS_CHANGED, and it is never reported as checked.
        EXPECT_EQ(rec()->flags, uint32_t(VARS_CHANGED)) << c;
        EXPECT_FALSE(gui_command_checked(nullptr, block, c, id)) << c;
    }
    rec()->flags = 0;
    EXPECT_FALSE(gui_command_enabled(47, block, id));
    EXPECT_EQ(run_gui_command(47, block, id), 0);
    EXPECT_EQ(rec()->flags, 0u);
    put_record(block, kFigureKind, {0});
    EXPECT_EQ(run_gui_command(47, block, id), ST_NOT_SUPPORTED);
    EXPECT_EQ(rec()->flags, uint32_t(VARS_CHANGED));
    // With ui_options 0x2, command 55 (layout/2x3 in NameForms) is disabled.
    rec()->ui_options = 0x2;
    EXPECT_FALSE(gui_command_enabled(55, block, id));
}

TEST_F(Gui, LayoutCommandsGoToTheLayout) {
    grid(2, 3, 0);
    put_record(block, kFigureKind, {0});
    // A 2 by 3 grid checks 55, the code of layout/2x3.
    EXPECT_TRUE(gui_command_checked(nullptr, block, 55, id));
    EXPECT_FALSE(gui_command_checked(nullptr, block, 54, id));
    // Command 64 gives 4 rows and 2 columns. Command 69 then sets a free layout with 8 rows.
    run_gui_command(64, block, id);
    EXPECT_EQ(rec()->grid_rows, 4);
    EXPECT_EQ(rec()->grid_columns, 2);
    EXPECT_TRUE(gui_command_checked(nullptr, block, 64, id));
    run_gui_command(69, block, id);
    EXPECT_EQ(rec()->free_layout, 1);
    EXPECT_EQ(rec()->grid_rows, 8);
    EXPECT_TRUE(gui_command_checked(nullptr, block, 69, id));
    rec()->free_layout = 1;
    rec()->grid_rows = 6;
    rec()->grid_columns = 1;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j)
            rec()->layout_springs[k][j] = 0.5;
    // A free 6 by 1 layout with every spring at 0.5 reports 68 (Layout/Free) as checked, and
    // neither 69 nor 66.
    EXPECT_TRUE(gui_command_checked(nullptr, block, 68, id));
    EXPECT_FALSE(gui_command_checked(nullptr, block, 69, id));
    EXPECT_FALSE(gui_command_checked(nullptr, block, 66, id));
}

TEST_F(Gui, IdleProcessingTogglesBetweenOffAndOn) {
    EXPECT_FALSE(gui_command_enabled(40, block, id));
    put_record(block, kIdleKind, {0});
    // idle_state 2 reports as checked. Command 40 toggles it to 0 and then back to 2.
    rec()->idle_state = 2;
    EXPECT_TRUE(gui_command_checked(nullptr, block, 40, id));
    run_gui_command(40, block, id);
    EXPECT_EQ(rec()->idle_state, 0);
    EXPECT_FALSE(gui_command_checked(nullptr, block, 40, id));
    run_gui_command(40, block, id);
    EXPECT_EQ(rec()->idle_state, 2);
}

TEST_F(Gui, MouseModesAndInstanceCommands) {
    struct Case {
        int32_t code, mode;
    } cases[] = {{2, 1}, {3, 2}, {4, 6}, {5, 3}, {6, 7}, {7, 4}, {8, 8}, {9, 5}};
    for (const Case& c : cases) {
        rec()->flags = 0;
        run_gui_command(c.code, block, id);
        EXPECT_EQ(block->mouse_action_mode, c.mode) << c.code;
        EXPECT_TRUE(gui_command_checked(nullptr, block, c.code, id)) << c.code;
        // Each mouse mode command sets VARS_CHANGED and REPAINT, and nothing else.
        EXPECT_EQ(rec()->flags, uint32_t(VARS_CHANGED | REPAINT)) << c.code;
    }
    EXPECT_TRUE(instance_has_header(block, id));
    EXPECT_FALSE(instance_has_header(block, id + 1));
    run_gui_command(1, block, id);
    // Command 1 sets the RESET flag.
    EXPECT_NE(rec()->flags & RESET, 0u);
    run_gui_command(41, block, id);
    EXPECT_TRUE(gui_command_checked(nullptr, block, 41, id));
}

TEST_F(Gui, ScaleFlagCommandsFlipTheCommonFlag) {
    grid(1, 2, 0x3);
    for (int k = 0; k < 2; ++k)
        sub(k).scale_kind = 0x13;
    // Only subplot 1 has flag 0x1, so command 17 reports unchecked and mixed until scale/log-x
    // sets the same flag on subplot 0.
    sub(1).scale_flags = 0x1;
    uint8_t mixed = 0;
    EXPECT_FALSE(gui_command_checked(&mixed, block, 17, id));
    EXPECT_EQ(mixed, 1);
    run_gui_command(code("scale/log-x"), block, id);
    EXPECT_EQ(sub(0).scale_flags, 0x1u);
    EXPECT_TRUE(gui_command_checked(&mixed, block, 17, id));
    EXPECT_EQ(mixed, 0);
    // With scale_kind 0x12, command 17 is disabled.
    sub(0).scale_kind = sub(1).scale_kind = 0x12;
    EXPECT_FALSE(gui_command_enabled(17, block, id));
}

} // namespace
