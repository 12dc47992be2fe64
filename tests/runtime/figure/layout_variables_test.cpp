// The layout variables: what store_layout_variables writes, that undo and
// redo give the layout back through apply_layout_variables, and that
// hostile values (a handler's outputs, saved data) are skipped.
#include "runtime/figure/layout_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/runtime/figure/layout_fixture.h"

namespace {

// A layout with a bit of everything: a 2 x 2 grid with fixed limits,
// log y with dB y, an empty title, a selection, an overview, x
// synchronisation of 0 and 3 and a camera.
void dress(Layout& t) {
    // Subplot 3 shows entry 0 again, so one entry may back two subplots.
    t.grid(2, 2, {0, 1, 2, 0});
    // x 1 .. 2, y 3 .. 4; the stored group below reads x min 1 at offset 2 and y max 4 at offset
    // 5.
    scale_set_limits(&t.sub(0), 1, 2, 3, 4);
    // Both flags are set here; the word stores both, and after undo only 0x2 is left.
    t.sub(1).scale_flags |= 0x2 | 0x10;
    // The title row option is set below, yet with an empty title the stored word carries
    // kPropNoTitleRow.
    t.sub(2).title[0] = 0;
    subplot_set_options(&t.sub(2), kOptionTitleRow, kOptionTitleRow);
    scale_set_overview(&t.sub(3), 1.5, 2.5, 1, 2, true);
    // Bits 1 and 2 select subplots 1 and 2, and word(1) is checked for kPropSelected.
    t.rec()->selection = 0x6;
    set_subplot_sync(t.block, t.id, 0, 1, 2);
    set_subplot_sync(t.block, t.id, 3, 1, 2);
    // The stored _3d value begins with this subplot's index 2 and its flags 5, and later holds the
    // position 7 -3 11.
    t.sub(2).is_3d = 1;
    t.sub(2).camera_flags = 0x5;
    t.sub(2).camera_position[0] = 7;
    t.sub(2).camera_position[1] = -3;
    t.sub(2).camera_position[2] = 11;
}

TEST(LayoutVariables, OneSubplotWithoutOptions) {
    Layout t;
    t.load();
    // Clears every option bit. Together with the zero scale flags this still stores the word
    // 622592, the same value as the hostile cases' w.
    subplot_set_options(&t.sub(0), 0, ~0u);
    t.sub(0).scale_flags = 0;
    store_layout_variables(&t.block, t.id);
    // The grid's rows and columns, then one group of six: the entry, the word and four zero
    // limits.
    EXPECT_EQ(t.value("_pl"), "1 1 " + std::to_string(t.entries[0]) + " 622592 0 0 0 0");
    // With no synchronisation and no 3-D subplot, both variables are empty matrices.
    EXPECT_EQ(t.value("_ssync"), "[]");
    EXPECT_EQ(t.value("_3d"), "[]") << "all 2-D";
}

TEST(LayoutVariables, TheWordsAndValuesStored) {
    Layout t;
    t.load();
    dress(t);
    store_layout_variables(&t.block, t.id);
    EXPECT_EQ(t.value("_ssync"), "1 1 0 0 0 0 1 1");
    const std::string cameras = t.value("_3d");
    EXPECT_EQ(cameras.substr(0, 4), "2 5 ");
    EXPECT_NE(cameras.find(" 7 -3 11 "), std::string::npos) << cameras;
    // 2 x 2 groups of 10 (an overview, no free layout).
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    // Reads the raw layout value stored at level 0 and pushes it, so the matrix can be inspected
    // element by element.
    ASSERT_EQ(var_store_get(t.id, block_region(t.block, 4), 0, kLayoutVariable, &cells, &data), 0);
    ASSERT_EQ(push_value_record(block_engine(t.block), data), 0);
    int32_t m = 0, n = 0;
    const double* v = nullptr;
    ASSERT_TRUE(layout_matrix_at(block_engine(t.block), 0, &m, &n, &v));
    // Two grid values plus four groups of ten. Without an overview a group holds six values, as in
    // the one-subplot case (2 + 6 = 8).
    ASSERT_EQ(int64_t(m) * n, 2 + 4 * 10);
    // Group k starts at 2 + 10k, and its second value is the word.
    const auto word = [&](int k) { return uint32_t(v[2 + 10 * k + 1]); };
    EXPECT_EQ(v[2 + 2], 1);
    EXPECT_EQ(v[2 + 5], 4);
    EXPECT_EQ(word(1) & (kPropLogY | kPropDbY), kPropLogY | kPropDbY);
    EXPECT_TRUE(word(2) & kPropNoTitleRow) << "an empty title shows no title row";
    EXPECT_EQ(word(1) & kPropSelected, kPropSelected);
    EXPECT_EQ(word(3) & kPropOverview, kPropOverview);
    // Offset 6 of group 3 is the overview's x start, set to 1.5 in dress.
    EXPECT_EQ(v[2 + 30 + 6], 1.5);
    // Pops the record pushed above so the engine stack is left as it was.
    pop_top(block_engine(t.block));
}

// Undo gives each earlier layout back, redo the later one; in a block that
// grows and moves whenever the store or the stack lacks room.
TEST(LayoutVariables, UndoAndRedoGiveTheLayoutsBack) {
    // Two sizes; in the 64 KiB block the test requires the block to have grown.
    for (size_t bytes : {size_t(4) << 20, size_t(64) << 10}) {
        SCOPED_TRACE(bytes);
        Layout t;
        t.load(bytes);
        t.grid(1, 2, {0, 1});
        t.step();
        const std::string first = t.describe();
        dress(t);
        t.step();
        const std::string dressed = t.describe();
        // The free 3 x 1 layout is stored directly at the current level, with no new level opened
        // after it.
        ASSERT_EQ(set_subplot_grid(t.block, t.id, 3, 1), 0);
        ASSERT_EQ(reset_layout(t.block, t.id, false), 0);
        scale_set_rect(&t.sub(1), 100, 300, 40, 200);
        store_layout_variables(&t.block, t.id);
        const std::string free = t.describe();
        EXPECT_NE(free.find("3x1 free"), std::string::npos) << free;

        ASSERT_EQ(undo_step(&t.block, t.id), 0);
        EXPECT_EQ(t.describe(), dressed);
        // Restoring drops dB y whenever log y is also set.
        EXPECT_EQ(t.sub(1).scale_flags & 0x12, 0x2u) << "log y wins over dB y";
        // The kPropNoTitleRow stored for the empty title comes back as the title row option
        // cleared.
        EXPECT_EQ(t.sub(2).options & kOptionTitleRow, 0u);
        // Three undos in all reach the first layout, and three redos return to the free one.
        ASSERT_EQ(undo_step(&t.block, t.id), 0);
        ASSERT_EQ(undo_step(&t.block, t.id), 0);
        EXPECT_EQ(t.describe(), first);
        ASSERT_EQ(redo_step(&t.block, t.id), 0);
        ASSERT_EQ(redo_step(&t.block, t.id), 0);
        ASSERT_EQ(redo_step(&t.block, t.id), 0);
        EXPECT_EQ(t.describe(), free);
        if (bytes < (size_t(1) << 20)) {
            EXPECT_GT(t.calls, 0) << "the block had to grow";
        }
    }
}

// Restored before the figure has a size (a new window), a free layout's
// rectangles are in drawing units: the first size leaves them where they
// were stored.
TEST(LayoutVariables, AFreeLayoutRestoredBeforeTheFirstSizeStaysPut) {
    Layout t;
    t.load();
    t.grid(1, 2, {0, 1});
    ASSERT_EQ(reset_layout(t.block, t.id, false), 0);
    scale_set_rect(&t.sub(0), 16, 304, 16, 464);
    scale_set_rect(&t.sub(1), 336, 624, 40, 200);
    store_layout_variables(&t.block, t.id);
    const std::string stored = t.describe();
    ASSERT_EQ(set_subplot_grid(t.block, t.id, 1, 1), 0);
    InstanceRecord* r = t.rec();
    // A 0 .. 1 figure stands for one not yet sized; the rectangles applied now stay as stored
    // through the first resize to 640 x 480.
    r->figure_x0 = r->figure_y0 = 0;
    r->figure_x1 = r->figure_y1 = 1;
    apply_layout_variables(&t.block, t.id);
    run_resize_handler(&t.block, t.id, 0, 640, 0, 480);
    EXPECT_EQ(t.describe(), stored);
}

TEST(LayoutVariables, AFiveByFiveGridComesBack) {
    Layout t;
    t.load();
    // This step stores the one-subplot layout, which the undo below returns to.
    t.step();
    t.grid(5, 5, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 2});
    // Drawing stores the 5 x 5 layout of 25 subplots at the current level.
    ASSERT_EQ(run_draw_handlers(&t.block, t.id), 0);
    const std::string five = t.describe();
    ASSERT_EQ(undo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.rec()->grid_rows, 1);
    ASSERT_EQ(redo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.describe(), five);
}

TEST(LayoutVariables, TheParametersFollowTheLevel) {
    Layout t;
    t.load();
    t.grid(1, 2, {0, 1});
    t.step();
    ASSERT_EQ(push_real(block_engine(t.block), 42), 0);
    // The parameter is stored at the level opened by step, so undoing to the level before shows it
    // unset.
    ASSERT_EQ(store_subplot_param(t.block, 1, t.id), 0);
    ASSERT_EQ(undo_step(&t.block, t.id), 0);
    ASSERT_EQ(push_subplot_param(t.block, 1, t.id, false), 0);
    EXPECT_EQ(t.top_text(), "[]");
    ASSERT_EQ(redo_step(&t.block, t.id), 0);
    ASSERT_EQ(push_subplot_param(t.block, 1, t.id, false), 0);
    EXPECT_EQ(t.top_text(), "42");
}

// A value that does not describe a layout the instance can show is
// skipped; the other variables still apply.
TEST(LayoutVariables, HostileValuesAreSkipped) {
    Layout probe;
    probe.load();
    // entries[0] comes from the probe but is used with each case's fresh Layout, so every load
    // must give the same entry offsets.
    const double e = probe.entries[0], w = 0x98000;
    const std::vector<double> good_sync = {1, 4, 1, 4};
    struct Case {
        const char* what;
        const char* name;
        int32_t rows, columns;
        std::vector<double> values;
    } const cases[] = {
        {"no rows", "_pl", 1, 8, {0, 5, e, w, 0, 0, 0, 0}},
        {"negative grid", "_pl", 1, 8, {-1, -1, e, w, 0, 0, 0, 0}},
        {"too short", "_pl", 1, 3, {1, 1, e}},
        {"two elements", "_pl", 1, 2, {1, 1}},
        {"a bogus entry", "_pl", 1, 8, {1, 1, 12345, w, 0, 0, 0, 0}},
        {"a group past the end", "_pl", 1, 9, {1, 2, e, w, 0, 0, 0, 0, e}},
        {"NaN rows", "_pl", 1, 8, {NAN, 1, e, w, 0, 0, 0, 0}},
        {"a fractional word", "_pl", 1, 8, {1, 1, e, 0.5, 0, 0, 0, 0}},
        {"26 subplots", "_pl", 1, 2 + 6 * 26, {2, 13}},
        {"overview without room", "_pl", 1, 8, {1, 1, e, w + kPropOverview, 0, 0, 0, 0}},
        {"a string", "_pl", 0, 0, {}},
        {"NaN camera flags", "_3d", 1, 17, {0, NAN, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {"a camera index past the grid",
         "_3d",
         1,
         17,
         {7, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout t;
        t.load();
        t.grid(1, 2, {0, 1});
        // The first step stores the valid 1 x 2 layout; the second opens the level that receives
        // the hostile value.
        t.step();
        const std::string before = t.describe();
        const uint32_t camera_flags = t.sub(0).camera_flags;
        t.step();
        // A row count of zero marks the case that stores text instead of a matrix.
        if (c.rows == 0)
            t.put_text(c.name, "layout");
        else
            t.put(c.name, c.rows, c.columns, c.values);
        // A valid sync value goes into the same level, so the test can show that the other
        // variables still apply.
        t.put("_ssync", 2, 2, good_sync);
        ASSERT_EQ(undo_step(&t.block, t.id), 0);
        // Undo and then redo reapply this level's variables, running the hostile value through
        // apply.
        ASSERT_EQ(redo_step(&t.block, t.id), 0);
        EXPECT_EQ(t.rec()->grid_rows, 1);
        EXPECT_EQ(t.rec()->grid_columns, 2);
        EXPECT_EQ(t.sub(0).figure_entry_pos, t.entries[0]);
        EXPECT_EQ(t.sub(1).figure_entry_pos, t.entries[1]);
        EXPECT_EQ(t.sub(0).camera_flags, camera_flags);
        EXPECT_EQ(t.sub(1).sync_group, 4) << "the sync still applies";
        // The applied sync alone makes the description differ, which shows the redo did apply
        // something.
        EXPECT_NE(t.describe(), before);
    }
}

TEST(LayoutVariables, SyncRowsPastTheGridAreIgnored) {
    Layout t;
    t.load();
    t.grid(1, 2, {0, 1});
    t.step();
    t.step();
    // Forty rows, each (1, 9), for a grid of only two subplots.
    std::vector<double> rows;
    for (int k = 0; k < 40; ++k) {
        rows.push_back(1);
        rows.push_back(9);
    }
    t.put("_ssync", 40, 2, rows);
    // Copies the springs of subplots 0 through 24, so the test can check that the extra rows touch
    // none of them.
    const std::vector<double> springs(std::begin(t.rec()->layout_springs[0]),
                                      std::end(t.rec()->layout_springs[24]));
    // Masks out the repaint and redraw bits, which applying variables may set; every other flag
    // must come through unchanged.
    const uint32_t flags =
        t.rec()->flags & ~uint32_t(REPAINT | REDRAW | DISPLAY_CHANGED | VARS_CHANGED);
    ASSERT_EQ(undo_step(&t.block, t.id), 0);
    ASSERT_EQ(redo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.sub(1).sync_group, 9);
    EXPECT_EQ(t.sub(2).sync_mode, 1) << "no subplot past the grid takes a row";
    EXPECT_EQ(std::vector<double>(std::begin(t.rec()->layout_springs[0]),
                                  std::end(t.rec()->layout_springs[24])),
              springs);
    EXPECT_EQ(t.rec()->flags & ~uint32_t(REPAINT | REDRAW | DISPLAY_CHANGED | VARS_CHANGED), flags);
}

} // namespace
