// The reset and init states of a subplot record, over a record filled
// with a pattern so that every field the two leave alone shows.
#include "graphics/render/subplot_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every byte becomes 0x5A, so a field that reset or init leaves alone still holds this pattern and
// can be compared with a second patterned record.
SubplotRecord patterned() {
    SubplotRecord s;
    std::memset(&s, 0x5A, sizeof s);
    return s;
}

TEST(SubplotRecord, ResetGivesTheInitialState) {
    SubplotRecord s = patterned();
    subplot_reset(&s);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.limit_state[k], 0);
        EXPECT_EQ(s.limit_min[k], 1e30);
        EXPECT_EQ(s.limit_max[k], -1e30);
        EXPECT_EQ(s.default_min[k], 1e30);
    }
    EXPECT_EQ(s.options, 0x1382d6bu);
    // Compared with memcmp rather than ==, so the bits must match: a -0.0 where 0.0 is expected,
    // which == would accept, fails here.
    const double rect[4] = {0, 1000, 0, 1000};
    EXPECT_EQ(std::memcmp(s.plot_rect, rect, sizeof rect), 0);
    EXPECT_EQ(std::memcmp(s.outer_rect, rect, sizeof rect), 0);
    EXPECT_EQ(s.relayout, 1);
    EXPECT_EQ(s.camera_flags, 15u);
    EXPECT_EQ(s.camera_position[0], -3.0);
    EXPECT_EQ(s.view_row3[3], 1.0);
    EXPECT_EQ(s.legend_pos[1], -1e9);
    EXPECT_EQ(s.title[0], 0);
    EXPECT_EQ(s.labels[2], 0);
    EXPECT_EQ(s.tick_line_height, 20.0);
    // Left as found: the runtime's words and the hit control.
    const SubplotRecord p = patterned();
    EXPECT_EQ(s.figure_entry_pos, p.figure_entry_pos);
    EXPECT_EQ(std::memcmp(s.handler_pos, p.handler_pos, sizeof s.handler_pos), 0);
    EXPECT_EQ(s.sync_group, p.sync_group);
    EXPECT_EQ(s.hit_control_id, p.hit_control_id);
    EXPECT_EQ(std::memcmp(s.reserved, p.reserved, sizeof s.reserved), 0);
}

// Resetting first gives a known record. The changes then split the fields into two groups: those
// init keeps (the two rectangles, the left margin, tick_char_width and relayout) and those it
// clears again (the title and limit_state).
TEST(SubplotRecord, InitKeepsThePlace) {
    SubplotRecord s = patterned();
    subplot_reset(&s);
    s.outer_rect[1] = 500;
    s.plot_rect[2] = 30;
    s.margin_left = 4;
    s.tick_char_width = 7;
    s.relayout = 0;
    std::memcpy(s.title, "old", 4);
    s.limit_state[0] = 3;
    subplot_init(&s);
    EXPECT_EQ(s.outer_rect[1], 500);
    EXPECT_EQ(s.plot_rect[2], 30);
    EXPECT_EQ(s.margin_left, 4);
    EXPECT_EQ(s.tick_char_width, 7);
    EXPECT_EQ(s.relayout, 0);
    EXPECT_EQ(s.title[0], 0);
    EXPECT_EQ(s.limit_state[0], 0);
}

} // namespace
