// The runtime's hit test of a figure: the event it writes and what a
// press on a control does to the instance.
#include "runtime/figure/input/hit_event.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/instance_view.h"
#include "tests/runtime/block_host.h"

namespace {

// Sets up one instance on a 1 MiB block with a 400 x 300 figure. Subplot 0 gets a valid scale of 1
// and offset 0, so the drawing coordinates passed to the hit test equal the subplot's data
// coordinates. idle_state starts at 2, so the drop to 1 that a press causes shows in the tests.
struct HitFixture : BlockHost {
    int32_t id = -1;
    int32_t list_at = 0;

    void setup() {
        ASSERT_EQ(start(1 << 20), 0);
        ASSERT_EQ(create_instance_record(block, &id), 0);
        reset_instance_view(block, id, true);
        InstanceRecord* r = record();
        r->figure_x1 = 400;
        r->figure_y1 = 300;
        layout_subplot_rects(r);
        r->subplots[0].scale_valid = 1;
        r->subplots[0].scale_x = r->subplots[0].scale_y = 1;
        r->subplots[0].offset_x = r->subplots[0].offset_y = 0;
        r->idle_state = 2;
    }
    InstanceRecord* record() { return find_instance_record(block, id); }

    // A section with a text field over 50 .. 150 x 90 .. 110 and a check-box
    // row valued 1 over the plot rectangle's width, y 200 .. 220.
    void put_controls() {
        // The first record after the five leading slots starts at slot 5, which is the edit_record
        // the text-field test expects. The check-box record starts at slot 13, the base of the 13
        // + 4 + 1 index read in the check-box test.
        const std::vector<double> list = {77, -1,  -1, 1, 0, 72, 3, 1, 4, 50,  150,
                                          90, 110, 69, 2, 4, 5,  1, 0, 4, 200, 220};
        uint8_t* heap = block_region(block, 1);
        int32_t used = 0, capacity = 0;
        // list_at receives the list's slot position. Closing the list with its length lets list()
        // find the same list again by instance id.
        ASSERT_EQ(graphics_heap_open_list(heap, id, &list_at, &used, &capacity), 0);
        std::copy(list.begin(), list.end(), graphics_heap_slots(heap, list_at));
        graphics_heap_close_list(heap, list_at, id, int32_t(list.size()));
    }
    // Returns nullptr when the instance has no closed list, and callers index the result directly,
    // so it is only used after put_controls.
    double* list() {
        int32_t position = 0, length = 0;
        uint8_t* heap = block_region(block, 1);
        if (!graphics_heap_find_list(heap, id, &position, &length)) return nullptr;
        return graphics_heap_slots(heap, position);
    }
};

TEST(FigureHitTest, PressOnATextFieldStartsEditing) {
    HitFixture f;
    f.setup();
    f.put_controls();
    CurrentEvent e{};
    // Preset to a kind the hit test would not write, so the later check shows that figure_hit_test
    // leaves event_kind alone.
    e.event_kind = 31;
    ASSERT_TRUE(figure_hit_test(f.block, f.id, 0, true, true, 100, 100, 20, &e));
    EXPECT_EQ(e.element_id, 3);
    EXPECT_EQ(e.element_number, 1);
    EXPECT_EQ(e.valid & 0x1c00u, 0x1c00u); // id, number, Shift
    EXPECT_EQ(e.draw_x, 100);
    EXPECT_EQ(e.event_kind, 31); // not the hit test's
    const InstanceRecord* r = f.record();
    EXPECT_EQ(r->edit_subplot, 0);
    EXPECT_EQ(r->edit_record, 5);
    EXPECT_EQ(r->edit_end, 32000);
    EXPECT_EQ(r->edit_field_id, 3);
    EXPECT_EQ(r->edit_field_index, 1);
    EXPECT_EQ(r->idle_state, 1);
}

TEST(FigureHitTest, PressOnACheckBoxShowsItPressed) {
    HitFixture f;
    f.setup();
    f.put_controls();
    const double right = f.record()->subplots[0].plot_rect[1];
    const double left = f.record()->subplots[0].plot_rect[0];
    // Column 3 of 4 (equal columns, or 80 units wide): box 3, bit 2 toggled.
    const double width = right - left > 320 ? (right - left) / 4 : 80;
    // Lands in the middle of the fourth column (index 3). With left 40 and width 80, x is 40 + 280
    // = 320.
    const double x = left + 3.5 * width;
    CurrentEvent e{};
    ASSERT_TRUE(figure_hit_test(f.block, f.id, 0, false, true, x, 210, 20, &e));
    EXPECT_EQ(e.element_id, 2);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.control_rect[0], 200);
    // Before the press this slot holds 1. After the press it holds 4, which is bit 2 alone.
    EXPECT_EQ(f.list()[13 + 4 + 1], 4); // the pressed box alone
    EXPECT_TRUE(*instance_flags(f.block, f.id) & DISPLAY_CHANGED);
    EXPECT_EQ(f.record()->idle_state, 1);
    EXPECT_EQ(f.record()->subplots[0].hit_control_id, 2);

    // Without the press nothing changes.
    f.list()[13 + 4 + 1] = 0;
    *instance_flags(f.block, f.id) = 0;
    // The slot and the flags were reset first, so any write by a hit test without the press would
    // show.
    ASSERT_TRUE(figure_hit_test(f.block, f.id, 0, false, false, x, 210, 20, &e));
    EXPECT_EQ(f.list()[13 + 4 + 1], 0);
    EXPECT_EQ(*instance_flags(f.block, f.id) & DISPLAY_CHANGED, 0u);
}

TEST(FigureHitTest, NothingToSearch) {
    HitFixture f;
    f.setup();
    CurrentEvent e{};
    e.element_id = 7;
    // With no list the hit test returns false but still resets the event: element_id preset to 7
    // comes back as -1, and event_subplot as 0.
    EXPECT_FALSE(figure_hit_test(f.block, f.id, 0, false, false, 10, 10, 20, &e));
    EXPECT_EQ(e.element_id, -1);
    EXPECT_EQ(e.event_subplot, 0);
    f.put_controls();
    // Even with the list in place, subplot 1 and an unknown instance id both find nothing.
    EXPECT_FALSE(figure_hit_test(f.block, f.id, 1, false, false, 10, 10, 20, &e));
    EXPECT_FALSE(figure_hit_test(f.block, f.id + 1, 0, false, false, 10, 10, 20, &e));
    // A point outside every subplot gives -1. The centre of subplot 0's plot rectangle gives 0.
    EXPECT_EQ(figure_subplot_at(f.block, f.id, -5, -5, false), -1);
    const double* p = f.record()->subplots[0].plot_rect;
    EXPECT_EQ(figure_subplot_at(f.block, f.id, (p[0] + p[1]) / 2, (p[2] + p[3]) / 2, false), 0);
}

} // namespace
