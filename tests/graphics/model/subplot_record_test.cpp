// The reset and init states of a subplot record, over a record filled
// with a pattern so that every field the two leave alone shows; the text,
// layout, option and overview setters.
#include "graphics/model/subplot_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fills every byte of the record with 0x5A, so a field that reset or init does not write still
// holds the pattern and can be compared against a second patterned record.
SubplotRecord patterned() {
    SubplotRecord s;
    std::memset(&s, 0x5A, sizeof s);
    return s;
}

// Reset writes each axis's minimum as 1e30 and its maximum as -1e30, a range with its minimum
// above its maximum. The comparisons below cover only a sample of the fields it sets.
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
    // The second patterned record is the reference: these fields must still hold the 0x5A bytes,
    // byte for byte.
    EXPECT_EQ(s.figure_entry_pos, p.figure_entry_pos);
    EXPECT_EQ(std::memcmp(s.handler_pos, p.handler_pos, sizeof s.handler_pos), 0);
    EXPECT_EQ(s.sync_group, p.sync_group);
    EXPECT_EQ(s.hit_control_id, p.hit_control_id);
    EXPECT_EQ(std::memcmp(s.reserved, p.reserved, sizeof s.reserved), 0);
}

// Init starts from a reset record, so every field holds a known value, and then changes a few.
// Init must keep the rectangles, margin, character width and relayout flag, but clear the title
// and the limit state.
TEST(SubplotRecord, InitKeepsThePlace) {
    SubplotRecord s = patterned();
    subplot_reset(&s);
    s.outer_rect[1] = 500;
    s.plot_rect[2] = 30;
    s.margin_left = 4;
    s.tick_char_width = 7;
    s.relayout = 0;
    // Copies the three letters and their NUL, four bytes in all.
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

// Starting from the pattern means a field that reset skips keeps its 0x5A bytes in every test that
// uses this record.
SubplotRecord fresh() {
    SubplotRecord s = patterned();
    subplot_reset(&s);
    return s;
}

// In each case, given is the text's length, length is the argument passed, and stored is the
// number of bytes expected. Take {5, 3, 3}: five 't's are passed with length 3, so three are kept
// and the remaining 125 bytes become zero, not the 'x' fill.
TEST(SubplotRecord, TitleFillsAtMost128Bytes) {
    struct Case {
        size_t given;
        int64_t length; // -1: up to the NUL
        size_t stored;
    } cases[] = {{128, 128, 128}, {127, 127, 127}, {200, 200, 128},
                 {200, -1, 128},  {5, -1, 5},      {5, 3, 3}};
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        const std::string text(c.given, 't');
        std::memset(s.title, 'x', sizeof s.title);
        subplot_set_title(&s, text.c_str(), c.length);
        for (size_t k = 0; k < sizeof s.title; ++k)
            ASSERT_EQ(s.title[k], k < c.stored ? 't' : 0) << c.given << " " << k;
        EXPECT_EQ(s.labels[0], 0) << c.given; // the next field stays
    }
}

// All three labels share one 128-byte field, and each label needs its NUL. A 200-byte label
// therefore gets 125 bytes: 125 plus three NULs is 128. That leaves the second and third labels
// empty.
TEST(SubplotRecord, LabelsShareTheField) {
    SubplotRecord s = fresh();
    const std::string long_label(200, 'a');
    std::memset(s.labels, 'x', sizeof s.labels);
    subplot_set_labels(&s, long_label.c_str(), 200, long_label.c_str(), 200, long_label.c_str(),
                       -1);
    for (int k = 0; k < 125; ++k)
        ASSERT_EQ(s.labels[k], 'a') << k;
    EXPECT_EQ(s.labels[125], 0);
    EXPECT_EQ(s.labels[126], 0);
    EXPECT_EQ(s.labels[127], 0);
    SubplotLabels got = subplot_get_labels(&s);
    EXPECT_EQ(got.length[0], 125);
    EXPECT_EQ(got.length[1], 0);
    EXPECT_EQ(got.length[2], 0);
    EXPECT_EQ(got.used, 128);

    // "time" with -1 stops at its NUL and takes 4 + 1 bytes. "v\0olt" with length 2 stops at the
    // inner NUL and takes 1 + 1 bytes. A null text with length 5 is empty and takes 1 byte. The
    // total used is 8, and every byte after that must be zero.
    subplot_set_labels(&s, "time", -1, "v\0olt", 2, nullptr, 5);
    got = subplot_get_labels(&s);
    EXPECT_EQ(std::string(got.text[0], size_t(got.length[0])), "time");
    EXPECT_EQ(std::string(got.text[1], size_t(got.length[1])), "v"); // ends at its NUL
    EXPECT_EQ(got.length[2], 0);
    EXPECT_EQ(got.used, 5 + 2 + 1);
    for (int k = got.used; k < 128; ++k)
        ASSERT_EQ(s.labels[k], 0) << k;
}

// A restored record may carry no NUL at all: the reader stops at the
// field's end although the bytes after it are not zero.
TEST(SubplotRecord, LabelsWithoutTerminatorsStayInTheField) {
    // With no NUL anywhere, the first label runs to the field's end at 128 bytes. The other two
    // labels come back empty, with a zero first byte.
    SubplotRecord s = fresh();
    std::memset(s.labels, 'q', sizeof s.labels);
    s.overview_on = 1;
    s.overview_state = -1;
    const SubplotLabels got = subplot_get_labels(&s);
    EXPECT_EQ(got.length[0], 128);
    EXPECT_EQ(got.length[1], 0);
    EXPECT_EQ(got.length[2], 0);
    EXPECT_EQ(got.used, 128);
    EXPECT_EQ(got.text[2][0], 0);
}

// Options are merged as (default & ~mask) | (value & mask). With margin_left 5 and the outer
// rectangle from 100 to 900, turning the frame off lays the plot out again with its left edge at
// 160. Turning margins off puts the left edge at the outer edge, 100. Every other case, including
// one that sets a bit to its current value, leaves the reset's 0.
TEST(SubplotRecord, OptionsLayOutAgainOnlyForFrameAndMargins) {
    struct Case {
        const char* what;
        uint32_t value, mask;
        double left; // the plot rectangle's left edge afterwards
    } cases[] = {
        {"grid on", 0x4, 0x4, 0},
        {"frame off", 0, 0x80000, 160},
        {"margins off", 0, 0x1000000, 100},
        {"margins already on", 0x1000000, 0x1000000, 0},
        {"frame bit under the mask, unchanged", 0x80000, 0x80004, 0},
    };
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        s.margin_left = 5; // not laid out yet: the rectangle is stale
        const double outer[4] = {100, 900, 0, 1000};
        std::memcpy(s.outer_rect, outer, sizeof outer);
        subplot_set_options(&s, c.value, c.mask);
        EXPECT_EQ(s.options, (kSubplotDefaultOptions & ~c.mask) | (c.value & c.mask)) << c.what;
        EXPECT_EQ(s.plot_rect[0], c.left) << c.what;
    }
}

// Each case sets the four inputs that scale_options_summary reads: validity, 3-D, title and
// options with the applicable mask. The whole word is then compared, so any bit added or dropped
// fails the case.
TEST(SubplotRecord, OptionsSummary) {
    struct Case {
        const char* what;
        uint8_t valid, is_3d;
        const char* title;
        uint32_t options, applicable, summary;
    } cases[] = {
        {"nothing yet", 0, 0, "", kSubplotDefaultOptions, 0, 0x1000000},
        {"valid", 1, 0, "", kSubplotDefaultOptions, 0x70001, 0x10f0084},
        {"3-D with a title", 1, 1, "t", kSubplotDefaultOptions, 0, 0x1181084},
        {"a title without margins", 0, 0, "t", 0x382d6b, 0x200000, 0x1200000},
    };
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        s.scale_valid = c.valid;
        s.is_3d = c.is_3d;
        subplot_set_title(&s, c.title, -1);
        s.options = c.options;
        s.applicable_options = c.applicable;
        EXPECT_EQ(scale_options_summary(&s), c.summary) << c.what;
    }
}

// Because y runs up here (plot_rect[2] 1000 over plot_rect[3] 0), every line height is stored
// negative whatever sign is passed in. For example, 10 becomes -10 and -14 stays -14. The
// character width stays 7.
TEST(SubplotRecord, MetricsMarginsAndCentredLabels) {
    SubplotRecord s = fresh();
    s.plot_rect[2] = 1000;
    s.plot_rect[3] = 0; // y runs up
    subplot_set_text_metrics(&s, 7, 10, 9, -14, 16);
    EXPECT_EQ(s.tick_char_width, 7);
    EXPECT_EQ(s.tick_line_height, -10);
    EXPECT_EQ(s.label_line_height, -14);
    EXPECT_EQ(s.title_line_height, -16);
    subplot_set_text_metrics(&s, 12, 20, 12, 20, 20);
    // Margins are laid out at once, which clears relayout. The left edge is 5 characters of width
    // 12, which is 60.
    subplot_set_margins(&s, 5, 2, 1, 2, 0, 0);
    EXPECT_EQ(s.relayout, 0);
    EXPECT_EQ(s.plot_rect[0], 60);
    EXPECT_EQ(s.plot_rect[2], 20);
    s.relayout = 1;
    // Centred labels take the first two margins, 5 and 2, and add 5 × 12 more on the left, giving
    // 120. Turning them off brings the left edge back to 60.
    subplot_set_centered_labels(&s, true);
    EXPECT_EQ(s.centered_label_width, 5);
    EXPECT_EQ(s.centered_label_height, 2);
    EXPECT_EQ(s.plot_rect[0], 120);
    EXPECT_EQ(s.relayout, 0);
    s.relayout = 1;
    subplot_set_centered_labels(&s, true); // no change, no layout
    EXPECT_EQ(s.relayout, 1);
    subplot_set_centered_labels(&s, false);
    EXPECT_EQ(s.centered_label_width, 0);
    EXPECT_EQ(s.plot_rect[0], 60);
}

// Before any overview is set, get returns false and zeroes each output it is given, so 9 becomes
// 0. Once overview_state is 3, an unforced set is ignored and only a forced one replaces the box.
// Null outputs are skipped. A box with each maximum below its minimum makes get return false.
TEST(SubplotRecord, OverviewAspectAndLocks) {
    SubplotRecord s = fresh();
    double v[4] = {9, 9, 9, 9};
    EXPECT_FALSE(scale_get_overview(&s, &v[0], &v[1], &v[2], &v[3]));
    EXPECT_EQ(v[0], 0);
    scale_set_overview(&s, 1, 2, 3, 4, false);
    s.overview_state = 3; // the user moved it
    scale_set_overview(&s, 5, 6, 7, 8, false);
    EXPECT_TRUE(scale_get_overview(&s, &v[0], nullptr, nullptr, &v[3]));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 4);
    scale_set_overview(&s, 5, 6, 7, 8, true);
    scale_get_overview(&s, &v[0], nullptr, nullptr, nullptr);
    EXPECT_EQ(v[0], 5);
    scale_set_overview(&s, 2, 2, 1, 1, false);
    EXPECT_FALSE(scale_get_overview(&s, nullptr, nullptr, nullptr, &v[3]));
    EXPECT_EQ(s.overview_y[1], 0);

    const double aspect[3] = {1, 2, 4};
    // Given aspect values clear aspect_auto and are copied in. A null pointer sets aspect_auto
    // back to 1.
    subplot_set_daspect(&s, aspect);
    EXPECT_EQ(s.aspect_auto, 0);
    EXPECT_EQ(s.data_aspect[2], 4);
    subplot_set_daspect(&s, nullptr);
    EXPECT_EQ(s.aspect_auto, 1);

    // Both must hold state 3 before scale_both_fixed is true. Lock-all then sets the first state
    // to 2, leaves the third at 0 and turns camera_flags from 0 into 8.
    s.limit_state[0] = 3;
    EXPECT_FALSE(scale_both_fixed(&s));
    s.limit_state[1] = 3;
    EXPECT_TRUE(scale_both_fixed(&s));
    s.camera_flags = 0;
    scale_lock_all(&s);
    EXPECT_EQ(s.limit_state[0], 2);
    EXPECT_EQ(s.limit_state[2], 0);
    EXPECT_EQ(s.camera_flags, 8u);
}

} // namespace
