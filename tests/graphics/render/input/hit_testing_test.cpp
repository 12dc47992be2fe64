// The hit test: the walk over a subplot's records with its priorities,
// each kind of record, the list-state records, and the control helpers.
#include "graphics/render/input/hit_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/graphics/list_fixture.h"

namespace {

TEST(HitTest, SubplotSections) {
    ListFixture f;
    // Sections are counted by the order of their start records. A start record built with 5 is
    // still section 0.
    const int32_t s0 = f.subplot(5); // the stored k is not read
    f.add(1, 0, 1, {0});
    const int32_t s1 = f.subplot(0);
    const int32_t s2 = f.subplot(1);
    f.add(3, -1, -1, {});
    const int32_t end = f.used();
    int32_t at = -1;
    // Each lookup rescans from the list's start. Sections 0, 1 and 2 land on the three start
    // records in order, whatever k each was built with.
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 0, &at));
    EXPECT_EQ(at, s0);
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 1, &at));
    EXPECT_EQ(at, s1);
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 2, &at));
    EXPECT_EQ(at, s2);
    // Only three start records exist, so section 3 is not found and the call reports false.
    EXPECT_FALSE(find_subplot_section(f.data.data(), f.used(), 3, &at));
    // With -1 the test expects the position five entries past the last start record, which still
    // lies inside the list, before the trailing record.
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), -1, &at));
    EXPECT_EQ(at, s2 + 5);
    EXPECT_LT(at, end);

    // A list without a leading start record: its beginning is section 0.
    ListFixture g;
    g.add(1, 0, 1, {0});
    const int32_t g1 = g.subplot(0);
    ASSERT_TRUE(find_subplot_section(g.data.data(), g.used(), 0, &at));
    EXPECT_EQ(at, 0);
    ASSERT_TRUE(find_subplot_section(g.data.data(), g.used(), 1, &at));
    EXPECT_EQ(at, g1);
    // An empty list holds no section 0, yet section -1 is still found, at position 0.
    EXPECT_FALSE(find_subplot_section(g.data.data(), 0, 0, &at));
    ASSERT_TRUE(find_subplot_section(g.data.data(), 0, -1, &at));
    EXPECT_EQ(at, 0);

    // A record whose n runs past the list ends the search.
    g.data[g1 + 3] = 1000;
    EXPECT_FALSE(find_subplot_section(g.data.data(), g.used(), 1, &at));
}

// One row of control_column_at: a count of equal columns between left and right, the coordinate u,
// up to three tab stops, and the expected column (0-based) or -1 for a miss.
struct ColumnCase {
    const char* name;
    int32_t columns;
    double left, right, u;
    int32_t tab_count;
    double tabs[3];
    int32_t expected;
};

// Worked rows: 4 columns over 0 .. 200 are 50 wide, so 149 gives floor(2.98) = 2 and 150 gives 3.
// With stops {30, 50}, 65 lies 15 past the last stop and steps by the gap of 20, giving column 2.
// With {30, 50, 60}, 75 lies 15 past 60 with a gap of 10, giving 3 + 1 = 4. With INT32_MAX columns
// over 200, u = 100 gives floor(INT32_MAX / 2) = 1073741823.
TEST(HitTest, ControlColumns) {
    const ColumnCase cases[] = {
        {"four share 200: 50 wide", 4, 0, 200, 149, 0, {}, 2},
        {"four share 200: 50 wide, next", 4, 0, 200, 150, 0, {}, 3},
        {"100 wide over 400", 4, 0, 400, 399, 0, {}, 3},
        {"100 wide over 400, edge", 4, 0, 400, 100, 0, {}, 1},
        {"one stop repeats", 4, 10, 400, 10 + 2.5 * 30, 1, {30}, 2},
        {"two stops", 4, 0, 400, 45, 2, {30, 50}, 1},
        {"past two stops steps by the last gap", 4, 0, 400, 65, 2, {30, 50}, 2},
        {"three stops", 5, 0, 400, 55, 3, {30, 50, 60}, 2},
        {"past three stops", 5, 0, 400, 75, 3, {30, 50, 60}, 4},
        {"past the last column", 4, 0, 200, 330, 0, {}, -1},
        {"left of the left edge", 4, 0, 200, -0.5, 0, {}, -1},
        {"NaN", 4, 0, 200, NAN, 0, {}, -1},
        {"a huge count is found without a walk", INT32_MAX, 0, 200, 100, 0, {}, 1073741823},
        {"past a huge count", 100, 0, 200, 1e9, 0, {}, -1},
    };
    // Tab stops are passed only when the row has some; otherwise the pointer is null with count 0.
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(control_column_at(c.columns, c.left, c.right, c.u,
                                    c.tab_count > 0 ? c.tabs : nullptr, c.tab_count),
                  c.expected)
            << c.name;
    }
}

// A row of 4 columns over 0 .. 400 (100 wide), y from 10 to 30.
bool press_button(char kind, double x, double value, HitEvent* e) {
    // The event is reset to the press point before each call, so a miss leaves the values set by
    // the reset.
    hit_event_reset(e, 0, x, 20);
    // Element id 7, number 3, no tab stops and 4 columns of 100. y = 20 sits inside the 10 .. 30
    // band.
    return button_hit(7, 3, kind, x, 20, 0, 400, 10, 30, value, nullptr, 0, 4, e);
}

TEST(HitTest, Buttons) {
    HitEvent e;
    // Items 1 and 3 ticked; item 2 (column 2) pressed.
    ASSERT_TRUE(press_button('c', 250, 5, &e));
    EXPECT_EQ(e.x, 7);
    EXPECT_EQ(e.x0, 5);
    EXPECT_EQ(e.valid, 0x1803u);
    EXPECT_EQ(e.element_id, 7);
    EXPECT_EQ(e.element_number, 3);
    // A radio row reports the pressed column itself (350 is column 3), not a bit pattern. The old
    // value 1 is again in x0.
    ASSERT_TRUE(press_button('r', 350, 1, &e));
    EXPECT_EQ(e.x, 3);
    EXPECT_EQ(e.x0, 1);
    // A plain button row reports the column in point_index (150 is column 1).
    ASSERT_TRUE(press_button('b', 150, 0, &e));
    EXPECT_EQ(e.point_index, 1);
    EXPECT_EQ(e.valid, 0x3800u);
    // The label column and the space past the row pick nothing.
    EXPECT_FALSE(press_button('b', 50, 0, &e));
    EXPECT_FALSE(press_button('b', 450, 0, &e));
    hit_event_reset(&e, 0, 150, 31);
    // y = 31 lies above the band 10 .. 30, so the column is never reached.
    EXPECT_FALSE(button_hit(7, 3, 'b', 150, 31, 0, 400, 10, 30, 0, nullptr, 0, 4, &e));
    // A stored value that is no integer toggles from 0.
    ASSERT_TRUE(press_button('c', 150, NAN, &e));
    EXPECT_EQ(e.x, 1);
}

TEST(HitTest, CheckBoxBitsPast52ToggleNothing) {
    HitEvent e;
    hit_event_reset(&e, 0, 0, 0);
    // 60 columns of 10 units each (tab stop 10): column c is bit c - 1.
    const double stop = 10;
    // 545 is column 54, so bit 53. It lies past 52 and leaves the value 4 untouched, while the
    // call still reports a hit.
    ASSERT_TRUE(button_hit(1, 0, 'c', 545, 20, 0, 600, 10, 30, 4, &stop, 1, 60, &e));
    EXPECT_EQ(e.x, 4);
    // 535 is column 53, so bit 52. Toggled on 0 it gives 2^52.
    ASSERT_TRUE(button_hit(1, 0, 'c', 535, 20, 0, 600, 10, 30, 0, &stop, 1, 60, &e));
    EXPECT_EQ(e.x, std::ldexp(1.0, 52));
}

// One row of slider_value_at: mouse (u, v), track ends a0 .. a1, value range and scale, then the
// expected outcome, 1-based knob index and reported value.
struct SliderCase {
    const char* name;
    double u, v, a0, a1, vmin, vmax;
    bool logarithmic;
    bool hit;
    int32_t index;
    double x;
};

// Over the linear cases the knobs sit at 120, 150 and 180. 135 is 15 from both 120 and 150, and
// the first is kept. On the reversed track 8 sits at 120, so 118 picks knob 3. 205 is 5 past the
// end, within the half thickness 6; 207 is 7 past. v = 57 is 7 off the centre. In the log case the
// knobs sit near 115, 135 and 145. u = 150 is halfway along log 1 .. 100, so the value is 10 and
// knob 3 is nearest.
TEST(HitTest, Sliders) {
    // Knobs at the values 2, 5, 8 of a range 0 .. 10 over 100 .. 200
    // (centre 50, half thickness 6); the log cases over 1 .. 100.
    const SliderCase cases[] = {
        {"nearest knob", 148, 52, 100, 200, 0, 10, false, true, 2, 5},
        {"tie keeps the first", 135, 50, 100, 200, 0, 10, false, true, 1, 2},
        {"reversed track", 118, 50, 200, 100, 0, 10, false, true, 3, 8},
        {"within a half thickness past the end", 205, 50, 100, 200, 0, 10, false, true, 3, 8},
        {"beyond it", 207, 50, 100, 200, 0, 10, false, false, 0, 0},
        {"across the track", 150, 57, 100, 200, 0, 10, false, false, 0, 0},
        {"equal ends", 100, 50, 100, 100, 0, 10, false, false, 0, 0},
        {"equal range takes knob 1", 190, 50, 100, 200, 3, 3, false, true, 1, 2},
        {"log value under the mouse", 150, 50, 100, 200, 1, 100, true, true, 3, 10},
        {"log from 0 takes knob 1", 190, 50, 100, 200, 0, 100, true, true, 1, 2},
    };
    const double values[] = {2, 5, 8};
    for (const SliderCase& c : cases) {
        HitEvent e;
        hit_event_reset(&e, 0, c.u, c.v);
        const bool hit = slider_value_at(9, 4, values, 3, 1, c.u, c.v, c.a0, c.a1, 50, 6, c.vmin,
                                         c.vmax, c.logarithmic, &e);
        ASSERT_EQ(hit, c.hit) << c.name;
        // A miss leaves the event as reset, with no element picked.
        if (!hit) {
            EXPECT_EQ(e.element_id, -1) << c.name;
            continue;
        }
        EXPECT_EQ(e.point_index, c.index) << c.name;
        EXPECT_NEAR(e.x, c.x, 1e-12) << c.name;
        // x0 carries the picked knob's stored value, whatever value x reports.
        EXPECT_EQ(e.x0, values[c.index - 1]) << c.name;
        EXPECT_EQ(e.valid, 0x3803u) << c.name;
        EXPECT_EQ(e.element_number, 4) << c.name;
    }
}

TEST(HitTest, PopUp) {
    HitEvent e;
    hit_event_reset(&e, 0, 0, 0);
    // Three items; the menu box spans 120 .. 300 and 10 .. 30.
    ASSERT_TRUE(popup_hit(5, 2, 3, 210, 20, 120, 300, 10, 30, &e));
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.x0, 2);
    EXPECT_EQ(e.valid, 0x803u);
    // The box is half-open in x: 119 lies left of it and 300, its right edge, is already outside.
    EXPECT_FALSE(popup_hit(5, 2, 3, 119, 20, 120, 300, 10, 30, &e));
    EXPECT_FALSE(popup_hit(5, 2, 3, 300, 20, 120, 300, 10, 30, &e));
    EXPECT_FALSE(popup_hit(5, 2, 3, 210, 40, 120, 300, 10, 30, &e));
    // A menu without items opens nothing.
    EXPECT_FALSE(popup_hit(5, 2, 0, 210, 20, 120, 300, 10, 30, &e));
}

TEST(HitTest, EvenOdd) {
    // A square 0 .. 10 with a bow-tie's crossing and a degenerate edge.
    const double sx[] = {0, 10, 10, 0};
    const double sy[] = {0, 0, 10, 10};
    // Checks the plain square first: centre inside, top edge out, beyond the right edge out.
    EXPECT_TRUE(even_odd_inside(sx, sy, 4, 5, 5));
    EXPECT_TRUE(even_odd_inside(sx, sy, 4, 5, 0)); // lower edge is half-open in y
    EXPECT_FALSE(even_odd_inside(sx, sy, 4, 5, 10));
    EXPECT_FALSE(even_odd_inside(sx, sy, 4, 11, 5));
    // A star drawn in one stroke: its centre is covered twice, so outside.
    double px[5], py[5];
    for (int i = 0; i < 5; ++i) {
        // Each vertex is 144 degrees on from the last, so every edge skips a vertex and the one
        // stroke crosses itself into a pentagram.
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        px[i] = std::cos(a);
        py[i] = std::sin(a);
    }
    // Just above the centre the inner pentagon is crossed twice, so the even-odd rule calls it
    // outside. At y = 0.8 the top spike is covered once and counts as inside.
    EXPECT_FALSE(even_odd_inside(px, py, 5, 0, 0.01));
    EXPECT_TRUE(even_odd_inside(px, py, 5, 0, 0.8));
}

// A subplot whose drawing units are its data units (y up the same way),
// plot rectangle 0 .. 400 by 0 .. 300, legend shown.
SubplotRecord plain_subplot() {
    SubplotRecord s;
    // Zeroing first leaves every field not set below at 0, including offset_alt and alt_current,
    // which the walk tests rely on.
    std::memset(&s, 0, sizeof s);
    s.scale_valid = 1;
    s.scale_x = s.scale_y = s.scale_alt = 1;
    s.plot_rect[1] = 400;
    s.plot_rect[3] = 300;
    s.options = 0x200000;
    return s;
}

// Builds one subplot's records; gives the position of the record whose
// payload the case checks (or -1).
using Build = int32_t (*)(ListFixture& f, SubplotRecord* s);

// One walk scenario. id, nb and ix are the expected element_id, element_number and point_index.
// bits must all be set in valid, and other bits may be set too. payload_at indexes the built
// record's payload (record + 4 + payload_at), which must then hold payload_value.
struct WalkCase {
    const char* name;
    Build build;
    double x, y;
    bool press;
    bool result;
    int32_t id, nb, ix;
    double x0, y0;      // NaN: not checked
    uint32_t bits;      // set in valid
    double event_x;     // NaN: not checked
    int32_t payload_at; // of the built record, -1 none
    double payload_value;
};

// Marks an expected coordinate the walk test skips.
const double kNo = NAN;

// Sliders: values 2, 5, 8 over 0 .. 10 on a track 50 .. 150.
int32_t slider(ListFixture& f, double id, double a0, double a1, double centre, double half) {
    // The payload carries the knob count 3 at slot 7, followed by the values 2, 5 and 8.
    // CountsPastTheRecord raises that slot to 4.
    return f.add(66, id, 1, {0, 10, 0, a0, a1, centre, half, 3, 2, 5, 8});
}
int32_t vertical(ListFixture& f) {
    // Placed ahead of a control, this record makes the walk treat that control as vertical, as the
    // vertical cases below show.
    return f.add(74, -1, -1, {1});
}
// A check-box row valued 5 (boxes 1 and 3 ticked), 4 columns, y 90 .. 110.
int32_t check_boxes(ListFixture& f) {
    return f.add(69, 4, 2, {5, 0, 4, 90, 110});
}

// Every case is walked with the mouse at (x, y) and a pick radius of 20.
const WalkCase kWalkCases[] = {
    {"a point at 19.9 is picked", [](ListFixture& f, SubplotRecord*) {
         // 119.9 lies 19.9 from the mouse, inside the radius.
         return f.line(1, 1, 1, {119.9}, {100});
     }, 100, 100, false, true, 1, 1, 1, 119.9, 100, 0x3812, kNo, -1, 0},
    {"at 20 it is not", [](ListFixture& f, SubplotRecord*) {
         // At exactly 20 the point falls outside, so the radius is exclusive. The walk still
         // returns true with nothing picked.
         return f.line(1, 1, 1, {120}, {100});
     }, 100, 100, false, true, -1, -1, -1, kNo, kNo, 0x2d, kNo, -1, 0},
    {"a later point at 15 beats a line at 5", [](ListFixture& f, SubplotRecord*) {
         // The line lies 5 from the mouse and the point 15, yet the point wins: points outrank
         // lines whatever the distance.
         f.add(5, 1, 1, {0, 0, 0, 0, 1, 0, 105});
         return f.line(1, 2, 1, {115}, {100});
     }, 100, 100, false, true, 2, 1, 1, 115, 100, 0x3812, kNo, -1, 0},
    {"a later line at 1 does not beat a point at 5", [](ListFixture& f, SubplotRecord*) {
         f.line(1, 1, 1, {105}, {100});
         return f.add(5, 2, 1, {0, 0, 0, 0, 1, 0, 101});
     }, 100, 100, false, true, 1, 1, 1, 105, 100, 0x3812, kNo, -1, 0},
    {"a line reports the foot of the perpendicular", [](ListFixture& f, SubplotRecord*) {
         // The expected foot (105, 105) lies about 7.07 from the mouse. ix stays -1 because no
         // stored point is picked.
         return f.add(5, 3, 2, {0, 0, 0, 0, 1, 1, 210});
     }, 100, 100, false, true, 3, 2, -1, 105, 105, 0x1812, kNo, -1, 0},
    {"equal points keep the earlier", [](ListFixture& f, SubplotRecord*) {
         f.line(1, 1, 1, {110}, {100});
         // Both points are 10 from the mouse; the tie keeps the first record.
         return f.line(1, 2, 1, {100}, {110});
     }, 100, 100, false, true, 1, 1, 1, 110, 100, 0x3812, kNo, -1, 0},
    {"the nearest point of a line and its third value", [](ListFixture& f, SubplotRecord*) {
         // (103, 101) is about 3.16 from the mouse, nearer than 90 or 140, so index 2 is picked.
         return f.line(2, 1, 3, {90, 103, 140}, {100, 101, 100}, {7, 8, 9});
     }, 100, 100, false, true, 1, 3, 2, 103, 101, 0x3912, kNo, -1, 0},
    {"opcode 4 never picks its last two points", [](ListFixture& f, SubplotRecord*) {
         // The last two points lie on the mouse but are skipped. The first is 50 away, beyond the
         // radius, so nothing is picked.
         return f.line(4, 1, 1, {150, 100, 101}, {100, 100, 100});
     }, 100, 100, false, true, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"the legend returns at once, before a point", [](ListFixture& f, SubplotRecord*) {
         // The expected x0 and y0, 70 and 80, are the mouse position less 30 and 20.
         f.add(62, -1, -1, {0, 0, 100, 100, 30, 20});
         return f.line(1, 1, 1, {100}, {100});
     }, 100, 100, false, true, -1, -1, -1, 70, 80, 0x10012, kNo, -1, 0},
    {"a legend the options hide is passed over", [](ListFixture& f, SubplotRecord* s) {
         s->options = 0;
         f.add(62, -1, -1, {0, 0, 100, 100, 30, 20});
         return f.line(1, 1, 1, {100}, {100});
     }, 100, 100, false, true, 1, 1, 1, 100, 100, 0x3812, kNo, -1, 0},
    {"ids -1 and NaN never picked; an alternate scale with id -1 acts",
     [](ListFixture& f, SubplotRecord* s) {
         // With offset_alt 50 the point stored at y = 50 meets the mouse at y = 100. The expected
         // y0 stays the stored 50.
         s->offset_alt = 50;
         f.add(65, -1, -1, {1});
         f.line(1, -1, 1, {100}, {50});
         f.line(1, NAN, 1, {100}, {50});
         return f.line(1, 3, 1, {100}, {50});
     }, 100, 100, false, true, 3, 1, 1, 100, 50, 0x3812, kNo, -1, 0},
    {"vertical controls hide a button row", [](ListFixture& f, SubplotRecord*) {
         // At (250, 100) a horizontal row would hit column 2, yet once the row follows the
         // vertical record nothing is picked.
         vertical(f);
         return check_boxes(f);
     }, 250, 100, false, true, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"a vertical slider runs along y", [](ListFixture& f, SubplotRecord*) {
         vertical(f);
         // The track now runs 50 .. 150 in y. Mouse y 101 maps to 5.1, nearest knob 2 at y 100,
         // and x 103 is 3 off the centre.
         return slider(f, 5, 50, 150, 100, 6);
     }, 103, 101, false, true, 5, 1, 2, 5, kNo, 0x3803, 5, -1, 0},
    {"a vertical slider whose centre equals its half thickness", [](ListFixture& f, SubplotRecord*) {
         vertical(f);
         // Mouse y 128 maps to 7.8, nearest knob 3 at y 130. x 6 sits on the centre.
         return slider(f, 5, 50, 150, 6, 6);
     }, 6, 128, false, true, 5, 1, 3, 8, kNo, 0x3803, 8, -1, 0},
    {"a control replaces a point picked before it", [](ListFixture& f, SubplotRecord*) {
         f.line(1, 1, 1, {100}, {100});
         // The point lies exactly under the mouse, yet the later slider takes the pick.
         return slider(f, 5, 50, 150, 100, 6);
     }, 100, 100, false, true, 5, 1, 2, 5, kNo, 0x3803, 5, -1, 0},
    {"equal slider ends end the walk", [](ListFixture& f, SubplotRecord*) {
         // A slider whose ends coincide makes the whole walk return false, not just skip the
         // record.
         return slider(f, 5, 100, 100, 100, 6);
     }, 100, 100, false, false, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"equal ends of a vertical slider too", [](ListFixture& f, SubplotRecord*) {
         vertical(f);
         return slider(f, 5, 100, 100, 100, 6);
     }, 100, 100, false, false, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"check box 2 pressed", [](ListFixture&f, SubplotRecord*) { return check_boxes(f); },
     250, 100, true, true, 4, 2, -1, 5, kNo, 0x1803, 7, 1, 2},
    {"a button row of no height ends the walk", [](ListFixture& f, SubplotRecord*) {
         return f.add(68, 4, 1, {0, 0, 4, 100, 100});
     }, 250, 100, false, false, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"a pop-up press opens its list", [](ListFixture& f, SubplotRecord*) {
         // After the press the case expects x0 2, event x 1, and payload slot 1 changed from -1 to
         // 2.
         return f.add(71, 6, 0, {2, -1, 3, 0, 0, 120, 300, 90, 110, 5, 5, 5, 5, 1});
     }, 200, 100, true, true, 6, -1, -1, 2, kNo, 0x803, 1, 1, 2},
    {"a pop-up box of no width ends the walk", [](ListFixture& f, SubplotRecord*) {
         return f.add(71, 6, 0, {2, -1, 3, 0, 0, 120, 120, 90, 110, 0, 0, 0, 0, 1});
     }, 200, 100, false, false, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"interval bars: the value end is nearer", [](ListFixture& f, SubplotRecord*) {
         // From (100, 100) the end at 110 is 10 away and the end at 60 is 40, so element number 4
         // is reported.
         return f.add(8, 7, 3, {0, 0, 0, 0, 2, 20, 1, 100, 110, 60});
     }, 100, 100, false, true, 7, 4, 1, 100, 110, 0x3812, kNo, -1, 0},
    {"interval bars: the second end is nearer", [](ListFixture& f, SubplotRecord*) {
         // At y 65 the end at 60 is 5 away and the end at 110 is 45, so number 3 wins.
         return f.add(8, 7, 3, {0, 0, 0, 0, 2, 20, 1, 100, 110, 60});
     }, 100, 65, false, true, 7, 3, 1, 100, 60, 0x3812, kNo, -1, 0},
    {"outside a bar's thickness", [](ListFixture& f, SubplotRecord*) {
         // The mouse is 10 right of the bar at x 100, and nothing is picked.
         return f.add(8, 7, 3, {0, 0, 0, 0, 2, 20, 1, 100, 110, 60});
     }, 110, 100, false, true, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"horizontal bars", [](ListFixture& f, SubplotRecord*) {
         // The expected end (95, 100) lies 5 from the mouse.
         return f.add(8, 7, 3, {0, 0, 0, 0, 1, 20, 2, 50, 100, 300, 95});
     }, 100, 100, false, true, 7, 3, 2, 95, 100, 0x3812, kNo, -1, 0},
    {"a bar of width 1 on a logarithmic x axis", [](ListFixture& f, SubplotRecord* s) {
         s->scale_flags = 0x1;
         s->scale_x = 100; // x = 2 +- 0.5 spans 40.5 .. 91.6
         // Mouse x 70 falls inside the span given in the comment above, so the bar at data x 2 is
         // picked.
         return f.add(8, 7, 3, {0, 0, 0, 0, 0, 1, 1, 2, 105});
     }, 70, 100, false, true, 7, 3, 1, 2, 105, 0x3812, kNo, -1, 0},
    {"cells from vectors", [](ListFixture& f, SubplotRecord*) {
         return f.add(12, 8, 1, {0, 0, 0, 0, 5, 3, 3, 0, 100, 200, 0, 100, 200, 1, 2, 3, 4, 5, 6, 7, 8, 9});
     }, 150, 50, false, true, 8, -1, 2, kNo, kNo, 0x2800, kNo, -1, 0},
    {"cells from vectors: an edge belongs to the first interval", [](ListFixture& f, SubplotRecord*) {
         // x = 100 sits on the edge shared by two intervals. The expected index is 4 here against
         // 2 at (150, 50).
         return f.add(12, 8, 1, {0, 0, 0, 0, 5, 3, 3, 0, 100, 200, 0, 100, 200, 1, 2, 3, 4, 5, 6, 7, 8, 9});
     }, 100, 150, false, true, 8, -1, 4, kNo, kNo, 0x2800, kNo, -1, 0},
    {"cells from matrices", [](ListFixture& f, SubplotRecord*) {
         return f.add(12, 8, 1, {0, 0, 0, 0, 10, 2, 2, 0, 100, 50, 150, 0, 0, 100, 100, 1, 2, 3, 4});
     }, 120, 50, false, true, 8, -1, 1, kNo, kNo, 0x2800, kNo, -1, 0},
    {"beside a skewed cell", [](ListFixture& f, SubplotRecord*) {
         // x = 10 lies outside the skewed cell, so nothing is picked.
         return f.add(12, 8, 1, {0, 0, 0, 0, 10, 2, 2, 0, 100, 50, 150, 0, 0, 100, 100, 1, 2, 3, 4});
     }, 10, 50, false, true, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"a polygon by the even-odd rule", [](ListFixture& f, SubplotRecord*) {
         return f.add(14, 9, 1, {4, 50, 150, 150, 50, 50, 50, 150, 150});
     }, 100, 100, false, true, 9, -1, -1, kNo, kNo, 0x800, kNo, -1, 0},
    {"a point beats an area picked before it", [](ListFixture& f, SubplotRecord*) {
         f.add(14, 9, 1, {4, 50, 150, 150, 50, 50, 50, 150, 150});
         // The area covers the mouse first, yet the later point 10 away replaces it.
         return f.line(1, 1, 1, {110}, {100});
     }, 100, 100, false, true, 1, 1, 1, 110, 100, 0x3812, kNo, -1, 0},
    {"a circle with the mouse at its centre", [](ListFixture& f, SubplotRecord*) {
         // The outline lies 30 from the mouse, beyond the radius, and the inside of the circle
         // does not count.
         return f.add(6, 10, 1, {0, 0, 0, 0, 1, 100, 100, 30});
     }, 100, 100, false, true, -1, -1, -1, kNo, kNo, 0, kNo, -1, 0},
    {"a circle near its outline", [](ListFixture& f, SubplotRecord*) {
         // The outline point (130, 100) lies 5 from mouse x 125.
         return f.add(6, 10, 1, {0, 0, 0, 0, 2, 0, 100, 0, 100, 5, 30});
     }, 125, 100, false, true, 10, 2, -1, 130, 100, 0x1812, kNo, -1, 0},
    {"a response curve at the mouse's frequency", [](ListFixture& f, SubplotRecord*) {
         // At mouse frequency 100 the curve sits at 100, which is 10 below mouse y 110.
         return f.add(21, 11, 1, {1, 0, 1, 0, 1}); // G(s) = s: |G(j x)| = x
     }, 100, 110, false, true, 11, 1, -1, 100, 100, 0x1812, kNo, -1, 0},
    {"an image holds the mouse", [](ListFixture& f, SubplotRecord*) {
         // An image reports the mouse position itself as x0 and y0.
         return f.add(10, 12, 1, {0, 0, 0, 50, 50, 100, 100});
     }, 100, 120, false, true, 12, 1, -1, 100, 120, 0x1812, kNo, -1, 0},
    {"a text field press starts editing", [](ListFixture& f, SubplotRecord*) {
         return f.add(72, 13, 1, {50, 150, 90, 110});
     }, 100, 100, true, true, 13, 1, -1, kNo, kNo, 0x1800, kNo, -1, 0},
};

// Each case gets its own list: section 0 holds the built records. Section 1 holds a point with id
// 99 right at the mouse, which would be picked if the walk strayed past section 0.
TEST(HitTest, Walk) {
    for (const WalkCase& c : kWalkCases) {
        ListFixture f;
        f.subplot(0);
        SubplotRecord s = plain_subplot();
        const int32_t record = c.build(f, &s);
        f.subplot(1);
        f.line(1, 99, 1, {c.x}, {c.y}); // section 1 is never read
        std::vector<double> scratch(64);
        HitInput in{f.data.data(), f.used(), scratch.data(), 64, &s, 0, false, c.press, c.x,
                    c.y,           20};
        HitEvent e;
        HitPress press;
        EXPECT_EQ(hit_test_display_list(in, &e, &press), c.result) << c.name;
        EXPECT_EQ(e.element_id, c.id) << c.name;
        EXPECT_EQ(e.element_number, c.nb) << c.name;
        EXPECT_EQ(e.point_index, c.ix) << c.name;
        if (!std::isnan(c.x0)) {
            EXPECT_NEAR(e.x0, c.x0, 1e-9) << c.name;
        }
        if (!std::isnan(c.y0)) {
            EXPECT_NEAR(e.y0, c.y0, 1e-9) << c.name;
        }
        if (!std::isnan(c.event_x)) {
            EXPECT_NEAR(e.x, c.event_x, 1e-9) << c.name;
        }
        EXPECT_EQ(e.valid & c.bits, c.bits) << c.name << std::hex << " valid " << e.valid;
        // Even a walk that switched to the alternate scale must leave alt_current at 0.
        EXPECT_EQ(s.alt_current, 0) << c.name;
        if (c.payload_at >= 0) {
            EXPECT_EQ(f.data[record + 4 + c.payload_at], c.payload_value) << c.name;
        }
        // Only a press that picks an element must pause idle work. edit_record names the record
        // only for kind 72, the text field, and is -1 otherwise.
        if (c.press && c.result && c.id >= 0) {
            EXPECT_TRUE(press.pause_idle) << c.name;
            EXPECT_EQ(press.edit_record, f.data[record] == 72 ? record : -1) << c.name;
        }
    }
}

TEST(HitTest, WalkState) {
    ListFixture f;
    f.subplot(0);
    f.add(65, -1, -1, {1});
    f.line(1, 1, 1, {100}, {50});
    SubplotRecord s = plain_subplot();
    s.offset_alt = 50;
    std::vector<double> scratch(8);
    // The seventh field, true here, is what sets bit 0x400 in the event.
    HitInput in{f.data.data(), f.used(), scratch.data(), 8, &s, 0, true, false, 100, 100, 20};
    HitEvent e;
    HitPress press;
    ASSERT_TRUE(hit_test_display_list(in, &e, &press));
    // The point is reached through the alternate scale, so the event marks alt_hit.
    EXPECT_EQ(e.alt_hit, 1);
    EXPECT_EQ(e.valid & 0x400u, 0x400u); // the modifier
    EXPECT_EQ(e.x, 100);
    EXPECT_EQ(e.y1, 100);
    EXPECT_EQ(e.draw_x, 100);
    EXPECT_EQ(e.subplot, 0);
    EXPECT_FALSE(press.display_changed);
    EXPECT_EQ(press.edit_record, -1);

    // No list, no section: false with the event reset.
    in.list = nullptr;
    EXPECT_FALSE(hit_test_display_list(in, &e, &press));
    EXPECT_EQ(e.element_id, -1);
    EXPECT_EQ(e.valid, 0u);
    in.list = f.data.data();
    // Only section 0 exists, so section 1 is not found.
    in.k = 1;
    EXPECT_FALSE(hit_test_display_list(in, &e, &press));
}

TEST(HitTest, SliderPressKeepsItsRange) {
    ListFixture f;
    f.subplot(0);
    slider(f, 5, 50, 150, 100, 6);
    SubplotRecord s = plain_subplot();
    // No scratch is lent; a slider needs none and is still picked. Mouse x 128 maps to 7.8,
    // nearest knob 3 at 130.
    HitInput in{f.data.data(), f.used(), nullptr, 0, &s, 0, false, true, 128, 100, 20};
    HitEvent e;
    HitPress press;
    ASSERT_TRUE(hit_test_display_list(in, &e, &press));
    EXPECT_EQ(e.point_index, 3);
    // The press stores the control's id, index and range maximum 10 in the subplot, and the event
    // keeps the track start 50 and half thickness 6.
    EXPECT_EQ(s.hit_control_id, 5);
    EXPECT_EQ(s.hit_control_index, 1);
    EXPECT_EQ(s.hit_control_max, 10);
    EXPECT_EQ(e.control_rect[0], 50);
    EXPECT_EQ(e.control_rect[3], 6);
}

// A record whose coordinates need more scratch than was lent is skipped,
// and nothing is written past the scratch.
TEST(HitTest, ScratchTooShort) {
    ListFixture f;
    f.subplot(0);
    // Three points need more than 4 scratch entries, so this line is skipped although its first
    // point lies on the mouse.
    f.line(1, 1, 1, {100, 300, 300}, {100, 300, 300});
    // Two points fit in 4 entries, so this line is picked, 2 from the mouse.
    f.line(1, 2, 1, {102, 300}, {100, 300});
    SubplotRecord s = plain_subplot();
    // Eight sentinel entries past the lent length catch any write beyond it.
    std::vector<double> scratch(4 + 8, 12345.0);
    HitInput in{f.data.data(), f.used(), scratch.data(), 4, &s, 0, false, false, 100, 100, 20};
    HitEvent e;
    HitPress press;
    ASSERT_TRUE(hit_test_display_list(in, &e, &press));
    EXPECT_EQ(e.element_id, 2);
    for (size_t i = 4; i < scratch.size(); ++i)
        EXPECT_EQ(scratch[i], 12345.0) << i;
    // Without any scratch nothing that needs it is picked.
    in.scratch = nullptr;
    in.scratch_length = 0;
    ASSERT_TRUE(hit_test_display_list(in, &e, &press));
    EXPECT_EQ(e.element_id, -1);
}

// Counts that run past their record (a damaged list restored from a file)
// leave the record out.
TEST(HitTest, CountsPastTheRecord) {
    ListFixture f;
    f.subplot(0);
    const int32_t line = f.line(1, 1, 1, {100}, {100});
    // Slot 8 of the payload is raised to 2 while only one point follows it.
    f.data[line + 4 + 8] = 2;
    // The cells record declares a 3 by 3 grid but carries no cell values.
    const int32_t cells = f.add(12, 8, 1, {0, 0, 0, 0, 5, 3, 3, 0, 100, 200, 0, 100, 200});
    const int32_t slider_at = slider(f, 5, 50, 150, 100, 6);
    f.data[slider_at + 4 + 7] = 4;
    const int32_t region = f.add(14, 9, 1, {4, 50, 150, 150, 50, 50, 50, 150, 150});
    f.data[region + 4] = 1e300;
    (void)cells;
    SubplotRecord s = plain_subplot();
    std::vector<double> scratch(64);
    HitInput in{f.data.data(), f.used(), scratch.data(), 64, &s, 0, false, false, 100, 100, 20};
    HitEvent e;
    HitPress press;
    ASSERT_TRUE(hit_test_display_list(in, &e, &press));
    EXPECT_EQ(e.element_id, -1);
}

// Rectangles are x0, x1, y0, y1. Each range includes its smaller end and excludes its larger,
// whichever way it runs: subplot 1's y runs 100 down to 0, so y 0 is inside and y 100 is out.
// Later subplots win where rectangles overlap. The last argument true tests the outer rectangles
// instead, which all contain (1050, 50), so the last, 2, wins.
TEST(HitTest, SubplotUnderTheMouse) {
    SubplotRecord s[3];
    std::memset(s, 0, sizeof s);
    const double plots[3][4] = {{0, 100, 0, 100}, {100, 200, 100, 0}, {50, 150, 50, 150}};
    for (int k = 0; k < 3; ++k) {
        std::memcpy(s[k].plot_rect, plots[k], sizeof plots[k]);
        s[k].outer_rect[0] = 1000; // the outer rectangles lie elsewhere
        s[k].outer_rect[1] = 1100;
        s[k].outer_rect[2] = 0;
        s[k].outer_rect[3] = 100;
    }
    EXPECT_EQ(subplot_at(s, 3, 10, 10, false), 0);
    EXPECT_EQ(subplot_at(s, 3, 60, 60, false), 2); // the last wins
    EXPECT_EQ(subplot_at(s, 2, 60, 60, false), 0);
    EXPECT_EQ(subplot_at(s, 3, 100, 10, false), 1);   // half-open edges
    EXPECT_EQ(subplot_at(s, 3, 150, 100, false), -1); // reversed: from 100 down to 0
    EXPECT_EQ(subplot_at(s, 3, 150, 0, false), 1);
    EXPECT_EQ(subplot_at(s, 3, 300, 10, false), -1);
    EXPECT_EQ(subplot_at(s, 3, 1050, 50, true), 2);
}

} // namespace
