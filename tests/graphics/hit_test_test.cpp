// The control and polygon pieces of the hit test.
#include "graphics/render/hit_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphics/list_fixture.h"

namespace {

TEST(HitTest, SubplotSections) {
    ListFixture f;
    const int32_t s0 = f.subplot(5); // the stored k is not read
    f.add(1, 0, 1, {0});
    const int32_t s1 = f.subplot(0);
    const int32_t s2 = f.subplot(1);
    f.add(3, -1, -1, {});
    const int32_t end = f.used();
    int32_t at = -1;
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 0, &at));
    EXPECT_EQ(at, s0);
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 1, &at));
    EXPECT_EQ(at, s1);
    ASSERT_TRUE(find_subplot_section(f.data.data(), f.used(), 2, &at));
    EXPECT_EQ(at, s2);
    EXPECT_FALSE(find_subplot_section(f.data.data(), f.used(), 3, &at));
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
    EXPECT_FALSE(find_subplot_section(g.data.data(), 0, 0, &at));
    ASSERT_TRUE(find_subplot_section(g.data.data(), 0, -1, &at));
    EXPECT_EQ(at, 0);

    // A record whose n runs past the list ends the search.
    g.data[g1 + 3] = 1000;
    EXPECT_FALSE(find_subplot_section(g.data.data(), g.used(), 1, &at));
}

struct ColumnCase {
    const char* name;
    int32_t columns;
    double left, right, u;
    int32_t tab_count;
    double tabs[3];
    int32_t expected;
};

TEST(HitTest, ControlColumns) {
    const ColumnCase cases[] = {
        {"80 wide over 200", 4, 0, 200, 159, 0, {}, 1},
        {"80 wide over 200, next", 4, 0, 200, 160, 0, {}, 2},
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
    };
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(control_column_at(c.columns, c.left, c.right, c.u,
                                    c.tab_count > 0 ? c.tabs : nullptr, c.tab_count),
                  c.expected)
            << c.name;
    }
}

// A row of 4 columns over 0 .. 400 (100 wide), y from 10 to 30.
bool press_button(char kind, double x, double value, HitEvent* e) {
    hit_event_reset(e, 0, x, 20);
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
    ASSERT_TRUE(press_button('r', 350, 1, &e));
    EXPECT_EQ(e.x, 3);
    EXPECT_EQ(e.x0, 1);
    ASSERT_TRUE(press_button('b', 150, 0, &e));
    EXPECT_EQ(e.point_index, 1);
    EXPECT_EQ(e.valid, 0x3800u);
    // The label column and the space past the row pick nothing.
    EXPECT_FALSE(press_button('b', 50, 0, &e));
    EXPECT_FALSE(press_button('b', 450, 0, &e));
    hit_event_reset(&e, 0, 150, 31);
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
    ASSERT_TRUE(button_hit(1, 0, 'c', 545, 20, 0, 600, 10, 30, 4, &stop, 1, 60, &e));
    EXPECT_EQ(e.x, 4);
    ASSERT_TRUE(button_hit(1, 0, 'c', 535, 20, 0, 600, 10, 30, 0, &stop, 1, 60, &e));
    EXPECT_EQ(e.x, std::ldexp(1.0, 52));
}

struct SliderCase {
    const char* name;
    double u, v, a0, a1, vmin, vmax;
    bool logarithmic;
    bool hit;
    int32_t index;
    double x;
};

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
        if (!hit) {
            EXPECT_EQ(e.element_id, -1) << c.name;
            continue;
        }
        EXPECT_EQ(e.point_index, c.index) << c.name;
        EXPECT_NEAR(e.x, c.x, 1e-12) << c.name;
        EXPECT_EQ(e.x0, values[c.index - 1]) << c.name;
        EXPECT_EQ(e.valid, 0x3803u) << c.name;
        EXPECT_EQ(e.element_number, 4) << c.name;
    }
}

TEST(HitTest, PopUp) {
    HitEvent e;
    hit_event_reset(&e, 0, 0, 0);
    // Three columns 100 wide; the menu box spans 120 .. 300.
    ASSERT_TRUE(popup_hit(5, 2, 210, 20, 0, 300, 120, 300, 10, 30, nullptr, 0, 3, &e));
    EXPECT_EQ(e.x, 2);
    EXPECT_EQ(e.x0, 2);
    EXPECT_EQ(e.valid, 0x803u);
    // Over the label column but inside the box: the first item.
    ASSERT_TRUE(popup_hit(5, 2, 50, 20, 0, 300, 40, 300, 10, 30, nullptr, 0, 3, &e));
    EXPECT_EQ(e.x, 1);
    EXPECT_FALSE(popup_hit(5, 2, 50, 20, 0, 300, 120, 300, 10, 30, nullptr, 0, 3, &e));
    EXPECT_FALSE(popup_hit(5, 2, 210, 40, 0, 300, 120, 300, 10, 30, nullptr, 0, 3, &e));
}

TEST(HitTest, EvenOdd) {
    // A square 0 .. 10 with a bow-tie's crossing and a degenerate edge.
    const double sx[] = {0, 10, 10, 0};
    const double sy[] = {0, 0, 10, 10};
    EXPECT_TRUE(even_odd_inside(sx, sy, 4, 5, 5));
    EXPECT_TRUE(even_odd_inside(sx, sy, 4, 5, 0)); // lower edge is half-open in y
    EXPECT_FALSE(even_odd_inside(sx, sy, 4, 5, 10));
    EXPECT_FALSE(even_odd_inside(sx, sy, 4, 11, 5));
    // A star drawn in one stroke: its centre is covered twice, so outside.
    double px[5], py[5];
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        px[i] = std::cos(a);
        py[i] = std::sin(a);
    }
    EXPECT_FALSE(even_odd_inside(px, py, 5, 0, 0.01));
    EXPECT_TRUE(even_odd_inside(px, py, 5, 0, 0.8));
}

} // namespace
