// The presentation options of the target subplots.
#include "runtime/figure/selection_options.h"

#include <gtest/gtest.h>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/figure/figure_layout.h"
#include "tests/runtime/instance_fixture.h"
#include "tests/runtime/subplot_grid.h"

namespace {

// Fixture over one instance whose variable store is reset before each test, so undo levels start
// from a known state.
struct Options : ::testing::Test, InstanceFixture {
    void SetUp() override {
        setup();
        ASSERT_EQ(var_store_reset(id, store()), 0);
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    SubplotRecord& sub(int k) { return rec()->subplots[k]; }

    // A grid with the given subplots selected; every subplot of it shows a
    // draw handler, has a valid scale and lets the user change every flag.
    void grid(int32_t rows, int32_t columns, uint32_t selection) {
        reset_grid(rec(), rows, columns, selection);
        for (int k = 0; k < rows * columns; ++k) {
            sub(k).handler_pos[0] = 2;
            sub(k).scale_valid = 1;
            sub(k).scale_kind = 0x13;
        }
    }

    // The current level of the store, read before and after an option to count the undo steps it
    // opened.
    int32_t level() {
        int32_t levels = 0, current = -1;
        var_store_levels(store(), id, &levels, &current);
        return current;
    }
};

// With selection 0 in a 1x1 grid the lone subplot is still the target; flipping bit 0x10 in the
// common flags clears 0x2, and flipping 0x2 back clears 0x10.
TEST_F(Options, LogAndDbOfOneAxisExcludeEachOther) {
    grid(1, 1, 0);
    sub(0).scale_flags = 0x2;
    uint32_t common = selected_scale_flags(block, id, nullptr, nullptr);
    set_selected_scale_flags(block, id, common ^ 0x10);
    EXPECT_EQ(sub(0).scale_flags, 0x10u);
    common = selected_scale_flags(block, id, nullptr, nullptr);
    set_selected_scale_flags(block, id, common ^ 0x2);
    EXPECT_EQ(sub(0).scale_flags, 0x2u);
    EXPECT_EQ(rec()->flags, uint32_t(REPAINT | REDRAW));
}

// scale_kind 0x12 lacks bit 0x1, so subplot 0's set 0x1 lies outside what the user may change and
// survives the write: 0x1 plus 0x2 gives 0x3.
TEST_F(Options, ScaleFlagsOutsideTheUserMaskStay) {
    grid(1, 2, 0x3);
    sub(0).scale_kind = 0x12; // log x is the application's
    sub(0).scale_flags = 0x1;
    set_selected_scale_flags(block, id, 0x2);
    EXPECT_EQ(sub(0).scale_flags, 0x3u);
    EXPECT_EQ(sub(1).scale_flags, 0x2u);
    uint32_t available = 0, mixed = 0;
    // The common value is the flags shared by all targets (0x2), available is the union of their
    // kinds (0x12 | 0x13 = 0x13), and mixed marks bits set on only some (0x1).
    EXPECT_EQ(selected_scale_flags(block, id, &available, &mixed), 0x2u);
    EXPECT_EQ(available, 0x13u);
    EXPECT_EQ(mixed, 0x1u);
}

// In a 2x2 grid an empty selection names no target, unlike the 1x1 grid above, so nothing changes:
// no flags, no undo level.
TEST_F(Options, NoTargetNoChange) {
    grid(2, 2, 0);
    set_selected_scale_flags(block, id, 0x1);
    EXPECT_EQ(sub(0).scale_flags, 0u);
    EXPECT_EQ(rec()->flags, 0u);
    EXPECT_EQ(level(), 0);
}

TEST_F(Options, LockingAMixedPairLocksBoth) {
    grid(1, 2, 0x3);
    for (int32_t& s : sub(0).limit_state)
        s = 3;
    bool mixed = false;
    // Subplot 0 is fully locked (state 3) and subplot 1 not, so the pair reads as unlocked and
    // mixed.
    EXPECT_FALSE(scale_locked(block, id, &mixed));
    EXPECT_TRUE(mixed);
    toggle_scale_lock(block, id);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(sub(k).limit_state[1], 3) << k;
    EXPECT_TRUE(scale_locked(block, id, &mixed));
    EXPECT_FALSE(mixed);
    // Unlocking sets subplot 1's x state to 2 and sets camera flag 0x8.
    toggle_scale_lock(block, id);
    EXPECT_EQ(sub(1).limit_state[0], 2);
    EXPECT_NE(sub(1).camera_flags & 0x8, 0u);
}

TEST_F(Options, SyncModeOneOnlyEndsTheGroups) {
    grid(1, 2, 0x3);
    // Mode 2 puts both targets into a new group, numbered 1 here since no group exists yet.
    set_scale_sync_mode(block, id, 2);
    EXPECT_EQ(sub(0).sync_group, 1);
    EXPECT_EQ(sub(1).sync_mode, 2);
    scale_set_limits(&sub(0), 0, 10, 0, 10);
    rec()->flags = 0;
    // Mode 1 ends the groups, setting group 0 on both, and copies no limits, so subplot 1 keeps
    // state 0 and no repaint is requested.
    set_scale_sync_mode(block, id, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(sub(k).sync_mode, 1) << k;
        EXPECT_EQ(sub(k).sync_group, 0) << k;
    }
    EXPECT_EQ(sub(1).limit_state[0], 0);
    EXPECT_EQ(rec()->flags, 0u);
}

// Mode 4 copies y alone, from the first target's shown range.
TEST_F(Options, NewGroupAlignsLaterTargetsToTheFirst) {
    // Selection 0xd targets subplots 0, 2 and 3; unselected subplot 1 already holds group 4, so
    // the new group is 5.
    grid(2, 2, 0xd);
    sub(1).sync_group = 4;
    sub(1).sync_mode = 2;
    scale_set_limits(&sub(0), 0, 10, 2, 5);
    set_scale_sync_mode(block, id, 4);
    EXPECT_EQ(sub(0).sync_group, 5);
    // Only y is copied from subplot 0's 2..5, fixed as state 3; x and the unselected subplot 1
    // keep state 0.
    for (int k : {2, 3}) {
        EXPECT_NEAR(sub(k).limit_min[1], 2, 1e-12) << k;
        EXPECT_NEAR(sub(k).limit_max[1], 5, 1e-12) << k;
        EXPECT_EQ(sub(k).limit_state[1], 3) << k;
        EXPECT_EQ(sub(k).limit_state[0], 0) << k;
    }
    EXPECT_EQ(sub(1).limit_state[1], 0);
}

TEST_F(Options, SelectSyncedTakesTheFirstSynchronisedTarget) {
    grid(2, 2, 0x4);
    for (int k : {0, 2}) {
        sub(k).sync_group = 1;
        sub(k).sync_mode = 2;
    }
    // Starting from subplot 2 alone leaves the selection 0x4, while starting from subplot 0 adds
    // its partner, subplot 2, giving 0x5.
    select_synced_subplots(block, id);
    EXPECT_EQ(rec()->selection, 0x4);
    rec()->selection = 0x1;
    select_synced_subplots(block, id);
    EXPECT_EQ(rec()->selection, 0x5);
}

TEST_F(Options, ZoomAlongXCopiesToTheSynchronisedPartner) {
    grid(1, 2, 0x2);
    for (int k = 0; k < 2; ++k) {
        sub(k).sync_group = 1;
        sub(k).sync_mode = 2;
    }
    const double rect[4] = {100, 300, 50, 90};
    std::copy(rect, rect + 4, sub(1).plot_rect);
    scale_set_limits(&sub(1), 0, 10, 0, 1);
    // Factor 2 on x about the centre 5 halves the half-width 5 to 2.5, giving 2.5..7.5; y factor 1
    // keeps y, and the mode 2 partner receives only the x range.
    zoom_selected(block, id, 2, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(sub(k).limit_min[0], 2.5) << k;
        EXPECT_DOUBLE_EQ(sub(k).limit_max[0], 7.5) << k;
        EXPECT_EQ(sub(k).limit_state[0], 3) << k;
    }
    EXPECT_EQ(sub(1).limit_max[1], 1);
    EXPECT_EQ(sub(0).limit_state[1], 0);
}

// Zooms about the plot's centre: in, out, and out along x alone.
TEST_F(Options, ZoomKindsByFactor) {
    struct Case {
        double factor, y_factor;
        double x0, x1, y0, y1;
    } cases[] = {{2, 2, 2.5, 7.5, 2.5, 7.5}, {0.5, 0.5, -5, 15, -5, 15}, {0.5, 1, -5, 15, 0, 10}};
    for (const Case& c : cases) {
        grid(1, 1, 0);
        scale_set_limits(&sub(0), 0, 10, 0, 10);
        zoom_selected(block, id, c.factor, c.y_factor);
        const double got[4] = {sub(0).limit_min[0], sub(0).limit_max[0], sub(0).limit_min[1],
                               sub(0).limit_max[1]};
        const double want[4] = {c.x0, c.x1, c.y0, c.y1};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-12) << c.factor << c.y_factor << k;
    }
}

// Each change opens one undo step, in 3-D too.
TEST_F(Options, ChangesOfThe3dViewOpenOneStep) {
    grid(1, 1, 0);
    sub(0).is_3d = 1;
    scale_set_fixed_limits(&sub(0), 0, 1, 0, 1, 0, 1);
    int32_t before = level();
    // In 3-D the zoom scales the view, view_scale 2, rather than the limits, and still opens
    // exactly one step.
    zoom_selected(block, id, 2, 2);
    EXPECT_EQ(sub(0).view_scale, 2);
    EXPECT_EQ(level(), before + 1);
    before = level();
    set_3d_perspective(block, id, true);
    EXPECT_EQ(sub(0).orthographic, 0);
    EXPECT_GT(cam_view_angle(&sub(0)), 0);
    EXPECT_EQ(level(), before + 1);
}

// The options open their step first and write the layout variables of the
// new level themselves; turning the margins off lays the plot rectangle
// out over the whole subplot.
TEST_F(Options, OptionsOpenOneStepAndLayOutAgain) {
    grid(1, 1, 0);
    // A left margin of 5 places the plot rectangle at 60, 12 pixels per margin unit.
    subplot_set_margins(&sub(0), 5, 0, 0, 0, 0, 0);
    ASSERT_EQ(sub(0).plot_rect[0], 60);
    const int32_t before = level();
    // Mask 0x1000000 with value 0 clears that option, and the layout is redone at once, putting
    // the plot's left edge at 0.
    set_selected_subplot_options(block, id, 0x1000000, 0);
    EXPECT_EQ(sub(0).options & 0x1000000, 0u);
    EXPECT_EQ(sub(0).plot_rect[0], 0);
    EXPECT_EQ(level(), before + 1);
}

TEST_F(Options, OptionsCommonApplicableAndMixed) {
    grid(1, 2, 0x3);
    sub(0).options = 0x80084 | 0x100000;
    sub(1).options = 0x80004;
    sub(1).scale_valid = 0;
    std::strcpy(sub(0).title, "t");
    uint32_t applicable = 0, mixed = 0;
    // The common options are 0x4, the only bit both subplots report alike; mixed and applicable
    // cover the bits that differ or that any target can take.
    EXPECT_EQ(selected_subplot_options(block, id, &applicable, &mixed), 0x4u);
    EXPECT_EQ(mixed, 0x80080u | 0x100000u);
    EXPECT_EQ(applicable, 0x1080084u);
    // Mask and value 0x80 set that one bit on every target, so subplot 1 goes from 0x80004 to
    // 0x80084.
    set_selected_subplot_options(block, id, 0x80, 0x80);
    EXPECT_EQ(sub(1).options, 0x80084u);
    EXPECT_EQ(rec()->flags, uint32_t(DISPLAY_CHANGED | VARS_CHANGED));
}

TEST_F(Options, SelectAllHonoursNoSelectAll) {
    grid(2, 3, 0);
    // Selecting all in a 2x3 grid sets the six low bits, 0x3f.
    select_all_subplots(block, id, true);
    EXPECT_EQ(rec()->selection, 0x3f);
    // With ui_options bit 0x8 set, the call with false leaves the full selection in place.
    rec()->ui_options = 0x8;
    select_all_subplots(block, id, false);
    EXPECT_EQ(rec()->selection, 0x3f);
}

TEST_F(Options, CameraFlagsAndPerspective) {
    grid(1, 2, 0x1);
    sub(0).is_3d = 1;
    // Only subplot 0 is selected, so only its camera flags change, from 15 to 13.
    set_3d_auto_view_point(block, id, false);
    set_3d_perspective(block, id, true);
    bool options[4] = {}, mixed[4] = {};
    EXPECT_TRUE(selected_3d_options(block, id, options, mixed));
    EXPECT_EQ(sub(0).camera_flags, 15u - 2u);
    EXPECT_TRUE(options[kAutoTarget]);
    EXPECT_FALSE(options[kAutoViewPoint]);
    EXPECT_TRUE(options[kPerspective]);
    // Subplot 1 is not 3-D and keeps its defaults, so it differs in auto view point and
    // perspective but agrees on auto target.
    rec()->selection = 0x3;
    selected_3d_options(block, id, options, mixed);
    EXPECT_TRUE(mixed[kAutoViewPoint] && mixed[kPerspective]);
    EXPECT_FALSE(mixed[kAutoTarget]);
}

TEST_F(Options, IdleProcessingTurnsOnOnlyFromOff) {
    // Turning idle processing on from state 1 keeps 1; only from state 0 does it go to 2, clearing
    // idle_mode.
    rec()->idle_state = 1;
    set_idle_processing(block, id, true);
    EXPECT_EQ(rec()->idle_state, 1);
    set_idle_processing(block, id, false);
    EXPECT_EQ(rec()->idle_state, 0);
    rec()->idle_mode = 1;
    set_idle_processing(block, id, true);
    EXPECT_EQ(rec()->idle_state, 2);
    EXPECT_EQ(rec()->idle_mode, 0);
    // The query is false until an idle record, kind 46, exists in the block.
    EXPECT_FALSE(idle_processing_enabled(block, id)); // no idle record
    put_record(block, 46, {0});
    EXPECT_TRUE(idle_processing_enabled(block, id));
}

TEST_F(Options, CenteredLabelsApplyToEveryGridSubplot) {
    grid(1, 3, 0);
    // Subplot 3 is reset and lies outside the 1x3 grid, so it must get no centered label sizes.
    subplot_reset(&sub(3)); // outside the grid
    for (int k = 0; k < 4; ++k) {
        sub(k).margin_left = 3;
        sub(k).margin_bottom = 2;
    }
    // The label width and height are taken from each grid subplot's left and bottom margins, 3 and
    // 2.
    set_centered_labels(block, id, true);
    EXPECT_TRUE(centered_labels(block, id));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sub(k).centered_label_width, 3) << k;
        EXPECT_EQ(sub(k).centered_label_height, 2) << k;
        // 3 label widths and 3 tick widths of 12.
        EXPECT_EQ(sub(k).plot_rect[0], 72) << k;
    }
    EXPECT_EQ(sub(3).centered_label_width, 0);
    set_centered_labels(block, id, false);
    EXPECT_EQ(sub(2).centered_label_height, 0);
    // Switching off clears the sizes and leaves the three tick widths, 3 × 12 = 36.
    EXPECT_EQ(sub(2).plot_rect[0], 36);
}

TEST_F(Options, SyncGroupsAndCopies) {
    grid(2, 2, 0);
    sub(1).sync_group = 9;
    sub(1).sync_mode = 0;
    sub(2).sync_group = 3;
    sub(2).sync_mode = 4;
    // Subplot 1's group 9 has mode 0 and is not counted, so the next group follows subplot 2's
    // group 3.
    EXPECT_EQ(next_sync_group(block, id), 4);
    // Mode 0 leaves subplot 3 ungrouped even though group 7 is given; mode 8 keeps the group.
    set_subplot_sync(block, id, 3, 7, 0);
    EXPECT_EQ(sub(3).sync_group, 0);
    set_subplot_sync(block, id, 3, 7, 8);
    EXPECT_EQ(sub(3).sync_group, 7);
    scale_set_limits(&sub(2), 0, 10, 2, 5);
    // Neither mode 1 nor a source index of -1 copies anything or raises a flag.
    sync_subplot_scales(block, id, 2, 3, 1);
    sync_subplot_scales(block, id, -1, 3, 8);
    EXPECT_EQ(sub(3).limit_state[0], 0);
    EXPECT_EQ(rec()->flags, 0u);
    // Mode 8 copies both axes.
    sync_subplot_scales(block, id, 2, 3, 8);
    EXPECT_NEAR(sub(3).limit_max[0], 10, 1e-12);
    EXPECT_NEAR(sub(3).limit_min[1], 2, 1e-12);
    EXPECT_EQ(rec()->flags, uint32_t(REPAINT | REDRAW));
}

TEST_F(Options, UnknownInstanceQueriesAreEmpty) {
    uint32_t available = 7, mixed = 7;
    // For an unknown instance every query clears its outputs: no flags, sync mode 1 with summary
    // 0, and zoom disabled.
    EXPECT_EQ(selected_scale_flags(block, 99, &available, &mixed), 0u);
    EXPECT_EQ(available, 0u);
    EXPECT_EQ(mixed, 0u);
    int32_t summary = 7;
    EXPECT_EQ(scale_sync_mode(block, 99, &summary, nullptr), 1);
    EXPECT_EQ(summary, 0);
    EXPECT_FALSE(zoom_enabled(block, 99));
}

} // namespace
