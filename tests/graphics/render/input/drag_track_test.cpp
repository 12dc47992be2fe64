// Drag tracking: controls that follow the mouse, 3-D sensor points held to
// their plane or sphere, and the root-locus gain ratio.
#include "graphics/render/input/drag_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "tests/graphics/laid_out_subplot.h"
#include "tests/graphics/list_fixture.h"

namespace {

// laid_out_subplot's plot rectangle, left and right.
constexpr double kLeft = 38.4, kRight = 630.4;

// The id and number have to equal the second and third arguments of the f.add call, or of the
// hand-written header, for track_drag to find the record the test means.
HitEvent picked(int32_t id, int32_t number) {
    HitEvent e;
    hit_event_reset(&e, 0, 0, 0);
    e.element_id = id;
    e.element_number = number;
    return e;
}

// Zeroing the output means any DragFields member that track_drag leaves alone reads as 0 or false
// in the expectations.
DragFields drag(ListFixture& f, SubplotRecord* s, bool shift, HitEvent* e, double x, double y) {
    DragFields out;
    std::memset(&out, 0, sizeof out);
    track_drag(f.data.data(), f.used(), 0, s, shift, e, x, y, &out);
    return out;
}

// The drawing position of a data point.
void to_drawing(const SubplotRecord& s, const double* p, double* X, double* Y) {
    // The depth output is not needed, so it is passed as null.
    transform_points(&s, &p[0], &p[1], &p[2], 1, X, Y, nullptr);
}

// --- Controls -------------------------------------------------------------

// A check box row of the label and three items over the plot's width:
// columns 148 wide (592 / 4), item c centred at kLeft + 148 (c + 0.5).
double item_x(int32_t c) {
    // The plot is 630.4 − 38.4 = 592 wide, and column 0 is the label; for example, item 2 is
    // centred at 38.4 + 148 × 2.5 = 408.4.
    return kLeft + 148 * (c + 0.5);
}

TEST(DragTrack, CheckBoxLooksPressedOnlyOverThePressedItem) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    ListFixture f;
    f.subplot(0);
    const int32_t box = f.add(69, 7, 3, {1, 0, 4, 100, 120});
    // The record header is 4 doubles, so box + 4 is the first payload double, and +1 is the slot
    // the tracker uses to mark the pressed item.
    double* pressed = &f.data[box + 4 + 1];

    // The press on item 2 with the value 1 (item 1 ticked).
    HitEvent e;
    hit_event_reset(&e, 0, item_x(2), 110);
    ASSERT_TRUE(
        button_hit(7, 3, 'c', item_x(2), 110, kLeft, kRight, 100, 120, 1, nullptr, 0, 4, &e));
    ASSERT_EQ(e.x, 3);
    // The tracker takes the row's top and bottom from the event, so they are copied in as the
    // press would leave them.
    e.control_rect[0] = 100;
    e.control_rect[1] = 120;
    *pressed = 2;

    // Moving 20 right stays inside column 2, so nothing changes and display_changed stays false.
    DragFields out = drag(f, &s, false, &e, item_x(2) + 20, 115);
    EXPECT_EQ(e.x1, 3);
    EXPECT_EQ(*pressed, 2);
    EXPECT_EQ(e.valid & 0x1807, 0x1807u);
    EXPECT_TRUE(e.valid & kHitValidControlDrag);
    EXPECT_FALSE(out.display_changed);

    // Over item 3, x1 follows the item under the mouse (5), but the pressed mark and the valid
    // bits drop; moving back to item 2 restores x1 = 3 and them, and off the row x1 reverts to the
    // old value 1.
    out = drag(f, &s, false, &e, item_x(3), 110);
    EXPECT_EQ(e.valid & 0x1807, 0u);
    EXPECT_EQ(e.x1, 5);
    EXPECT_EQ(*pressed, 0);
    EXPECT_FALSE(e.valid & kHitValidControlDrag);
    EXPECT_TRUE(out.display_changed);

    out = drag(f, &s, false, &e, item_x(2), 110);
    EXPECT_EQ(e.x1, 3);
    EXPECT_EQ(*pressed, 2);
    EXPECT_EQ(e.valid & 0x1807, 0x1807u);
    EXPECT_TRUE(e.valid & kHitValidControlDrag);
    EXPECT_TRUE(out.display_changed);

    // Off the row the box shows its old value.
    drag(f, &s, false, &e, item_x(2), 130);
    EXPECT_EQ(e.x1, 1);
    EXPECT_EQ(*pressed, 0);
}

TEST(DragTrack, PushAndRadioButtons) {
    struct Case {
        const char* name;
        char kind;
        double x, y;
        bool result;
        double x_after, x1_after;
        uint32_t bits_set, bits_clear;
    } cases[] = {
        // Pressed on column 1; the current value of the radio row is 2.
        {"push on the pressed item", 'b', item_x(1), 110, true, 1, -9, 0x3800, 0},
        {"push on another item", 'b', item_x(2), 110, true, 0, -9, 0, 0x3800},
        {"push off the row", 'b', item_x(1), 130, false, 0, -9, 0, 0x3800},
        {"radio on the pressed item", 'r', item_x(1), 110, true, 1, 1, 0x1807, 0},
        {"radio on another item", 'r', item_x(2), 110, false, 1, 2, 0, 0x1807},
        {"radio on the label", 'r', item_x(0), 110, false, 1, 2, 0, 0x1807},
    };
    for (const Case& c : cases) {
        HitEvent e = picked(5, 1);
        // x = 1 and x0 = 2 stand for the press state and the row's current value, and x1 = −9
        // shows whether the tracker writes x1 at all.
        e.point_index = 1;
        e.x = 1;
        e.x0 = 2;
        e.x1 = -9;
        // Each kind starts with the mask bits it sets at press time, so the cases can check which
        // bits survive the move.
        e.valid = c.kind == 'b' ? 0x3800 : 0x1803;
        // A push button only toggles x between 1 and 0 and never writes x1; a radio row keeps x
        // and puts the pressed item (1) in x1 only over that item, and the old value 2 anywhere
        // else, including the label column.
        const bool result =
            button_track(c.kind, c.x, c.y, kLeft, kRight, 100, 120, 4, nullptr, 0, &e);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(e.x, c.x_after) << c.name;
        EXPECT_EQ(e.x1, c.x1_after) << c.name;
        EXPECT_EQ(e.valid & c.bits_set, c.bits_set) << c.name;
        EXPECT_EQ(e.valid & c.bits_clear, 0u) << c.name;
    }
}

TEST(DragTrack, SliderValues) {
    struct Case {
        const char* name;
        double u, a0, a1, vmin, vmax;
        bool logarithmic;
        double expected;
    } cases[] = {
        {"on the track", 150, 100, 300, 0, 10, false, 2.5},
        {"past its end", 350, 100, 300, 0, 10, false, 10},
        {"before its start", 50, 100, 300, 0, 10, false, 0},
        {"track running left", 150, 300, 100, 0, 10, false, 7.5},
        {"logarithmic at mid-track", 200, 100, 300, 1, 100, true, 10},
        {"logarithmic past its end", 400, 100, 300, 1, 100, true, 100},
        {"reversed range", 150, 100, 300, 10, 0, false, 7.5},
        {"reversed range past its end", 350, 100, 300, 10, 0, false, 0},
        {"reversed range before its start", 50, 100, 300, 10, 0, false, 10},
        // Ranges that map no value keep the knob's value of the press (3).
        {"equal bounds", 150, 100, 300, 5, 5, false, 3},
        {"logarithmic from 0", 150, 100, 300, 0, 100, true, 3},
        {"logarithmic from below 0", 150, 100, 300, -1, 100, true, 3},
        {"track of no length", 100, 100, 100, 0, 10, false, 3},
    };
    // Linear cases map u to vmin + (u − a0)/(a1 − a0) × (vmax − vmin) clamped to the track: 150 on
    // 100..300 gives 0.25, that is 2.5 of 0..10, or 7.5 when the track or range runs backwards;
    // log cases use vmin × (vmax/vmin)^t, so mid-track gives 1 × 100^0.5 = 10.
    for (const Case& c : cases) {
        HitEvent e = picked(4, 2);
        e.x0 = 3;
        EXPECT_TRUE(slider_value_at(4, 2, nullptr, 0, 0, c.u, 0, c.a0, c.a1, 0, 8, c.vmin, c.vmax,
                                    c.logarithmic, &e))
            << c.name;
        EXPECT_NEAR(e.x1, c.expected, 1e-12) << c.name;
        EXPECT_TRUE(e.valid & kHitValidX1) << c.name;
    }
}

TEST(DragTrack, SliderOfTheEventOnlyAlongVerticalControls) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    s.hit_control_min = 0;
    s.hit_control_max = 10;
    ListFixture f;
    f.subplot(0);
    f.add(74, -1, -1, {1});
    f.add(66, 4, 2, {0, 10, 0, 100, 300, 50, 8, 1, 5});
    // Same id, another index: a log slider from 0 would keep the press value.
    f.add(67, 4, 3, {0, 10, 0, 100, 300, 50, 8, 1, 5});
    // picked(4, 2) matches only the first slider record, whose opcode 66 is the one this test
    // treats as vertical.
    HitEvent e = picked(4, 2);
    e.x0 = 5;
    const double rect[4] = {100, 300, 50, 8};
    std::memcpy(e.control_rect, rect, sizeof rect);
    drag(f, &s, false, &e, 60, 150);
    // Mouse y 150 on the 100..300 track is a quarter of the way, giving 2.5 of 0..10; mouse x 60
    // plays no part.
    EXPECT_DOUBLE_EQ(e.x1, 2.5);
}

TEST(DragTrack, PopupItems) {
    struct Case {
        const char* name;
        double y, top, bottom;
        double expected;
    } cases[] = {
        {"middle item", 150, 100, 200, 3},          {"first item at the top", 100, 100, 200, 1},
        {"last item", 199.9, 100, 200, 5},          {"below the list", 250, 100, 200, 5},
        {"above the list", 50, 100, 200, 1},        {"equal bounds", 150, 100, 100, 2},
        {"list growing upwards", 110, 200, 100, 5},
    };
    // Five items share top..bottom equally and are numbered from 1: y 150 on 100..200 falls in the
    // third 20-unit band, giving 3; positions past either end clamp to 1 or 5, and equal bounds
    // keep x0.
    for (const Case& c : cases) {
        HitEvent e = picked(3, -1);
        e.x0 = 2;
        popup_track(5, c.y, c.top, c.bottom, &e);
        EXPECT_EQ(e.x1, c.expected) << c.name;
        EXPECT_TRUE(e.valid & kHitValidX1) << c.name;
    }

    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    ListFixture f;
    f.subplot(0);
    const int32_t menu = f.add(71, 3, 1, {2, 2, 5, 0, 0, 100, 300, 100, 120, 0, 0, 130, 230});
    HitEvent e = picked(3, -1);
    e.x0 = 2;
    // The chosen item is written both to x1 and into the menu record's second payload double,
    // which is why display_changed is set.
    const DragFields out = drag(f, &s, false, &e, 200, 220);
    EXPECT_EQ(e.x1, 5);
    EXPECT_EQ(f.data[menu + 4 + 1], 5);
    EXPECT_TRUE(e.valid & kHitValidControlDrag);
    EXPECT_TRUE(out.display_changed);
}

// --- The walk -------------------------------------------------------------

TEST(DragTrack, MouseMovedIntoThePlot) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    ListFixture f;
    f.subplot(0);
    HitEvent e = picked(1, 1);
    // (700, 10) lies outside the plot, so the drawing position is clamped to the plot_rect[1],
    // plot_rect[2] corner, and x1, y1 are that corner's data coordinates.
    DragFields out = drag(f, &s, true, &e, 700, 10);
    EXPECT_TRUE(out.moved_out);
    EXPECT_EQ(out.draw_x, s.plot_rect[1]);
    EXPECT_EQ(out.draw_y, s.plot_rect[2]);
    double x = 0, y = 0;
    drawing_to_data(&s, s.plot_rect[1], s.plot_rect[2], &x, &y);
    EXPECT_EQ(e.x1, x);
    EXPECT_EQ(e.y1, y);
    EXPECT_EQ(e.valid, 0x424u);

    out = drag(f, &s, false, &e, 300, 200);
    EXPECT_FALSE(out.moved_out);
    EXPECT_EQ(out.draw_x, 300);
    // Without Shift, the mask lacks only 0x400 compared with 0x424 above.
    EXPECT_EQ(e.valid, 0x24u);

    // Without a list only the Shift bit follows.
    HitEvent g = picked(1, 1);
    g.x1 = 42;
    // Without a list, x1 keeps its 42 and only the Shift bit is set.
    track_drag(nullptr, 0, 0, &s, true, &g, 700, 10, &out);
    EXPECT_EQ(g.valid, 0x400u);
    EXPECT_EQ(g.x1, 42);
    EXPECT_FALSE(out.moved_out);
}

TEST(DragTrack, ElementOfTheAlternateScale) {
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    s.offset_alt = 400;
    s.scale_alt = -2;
    ListFixture f;
    f.subplot(0);
    HitEvent e = picked(1, 1);
    e.alt_hit = 1;
    drag(f, &s, false, &e, 300, 200);
    // The alternate scale reads y as (200 − 400) / −2 = 100, and alt_current is left at 0.
    EXPECT_DOUBLE_EQ(e.y1, 100);
    EXPECT_EQ(s.alt_current, 0);
}

TEST(DragTrack, SensorDragFlagsAndShift) {
    struct Case {
        double flags;
        bool shift, moves;
    } cases[] = {
        {1, false, true}, {1, true, false}, {2, false, false},
        {2, true, true},  {3, false, true}, {3, true, true},
    };
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    s.is_3d = 1;
    scale_set_auto_limits(&s, 0, 1, 0, 1, 0, 1);
    for (const Case& c : cases) {
        ListFixture f;
        f.subplot(0);
        // Flags 1 drag without Shift, flags 2 only with it, and flags 3 either way, as the cases
        // expect.
        f.add(20, 6, 1, {'p', c.flags, 1, 0, 0, 0, 1, 0});
        HitEvent e = picked(6, 1);
        e.x0 = e.y0 = e.z0 = 0.5;
        drag(f, &s, c.shift, &e, 400, 300);
        EXPECT_EQ((e.valid & kHitValidZ1) != 0, c.moves) << c.flags << c.shift;
    }
}

TEST(DragTrack, ShortRecordsReadNothingPastTheirEnd) {
    // Each record ends the list, in an array of exactly its size, and has
    // fewer doubles than its kind reads, or counts that run past its end.
    struct Case {
        const char* name;
        int32_t opcode;
        std::vector<double> payload;
    } cases[] = {
        {"plane sensor", 20, {'p', 3, 1, 0, 0, 0, 1}},
        {"sphere sensor", 20, {'s', 3, 0, 0}},
        {"sensor without flags", 20, {'s'}},
        {"root locus without degrees", 47, {0}},
        {"root locus degrees past its end", 47, {1, 2, 1, 1, 1, 2}},
        {"root locus degree NaN", 47, {NAN, 0, 1, 1}},
        {"check box", 69, {1, 0}},
        {"pop-up", 71, {2, 2, 5, 0, 0, 100, 300, 100, 120, 0, 0, 130}},
    };
    SubplotRecord s = laid_out_subplot(0, 10, 0, 10);
    for (const Case& c : cases) {
        ListFixture f;
        f.subplot(0);
        f.data.push_back(c.opcode);
        f.data.push_back(8);
        f.data.push_back(1);
        f.data.push_back(static_cast<double>(c.payload.size()));
        f.data.insert(f.data.end(), c.payload.begin(), c.payload.end());
        // The list is copied into a heap array of exactly its size, so a read past the last record
        // runs off the allocation, where a memory checker can see it.
        std::unique_ptr<double[]> list(new double[f.data.size()]);
        std::copy(f.data.begin(), f.data.end(), list.get());
        HitEvent e = picked(8, 1);
        e.x0 = e.y0 = e.z0 = 0.5;
        e.control_rect[1] = 500;
        DragFields out{};
        track_drag(list.get(), f.used(), 0, &s, true, &e, 300, 200, &out);
        // The copy must come back unchanged: records this short are neither read nor written.
        EXPECT_EQ(std::memcmp(f.data.data(), list.get(), f.data.size() * sizeof(double)), 0)
            << c.name;
        EXPECT_EQ(e.valid & (kHitValidZ1 | kHitValidQ), 0u) << c.name;
    }
}

// --- 3-D constraints ------------------------------------------------------

SubplotRecord camera_box(double x1, double y1, double z1, bool perspective) {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    s.is_3d = 1;
    // The data box runs 0..x1, 0..y1, 0..z1; with z1 = 0.1 a unit step in z is ten times longer on
    // screen than in the data.
    scale_set_auto_limits(&s, 0, x1, 0, y1, 0, z1);
    if (perspective) {
        s.orthographic = 0;
        // The scale is computed again after orthographic is cleared, so the camera switches to
        // perspective.
        compute_subplot_scale(&s);
    }
    return s;
}

TEST(DragTrack, PlaneDragRoundTrips) {
    const double U[3] = {1, 0.5, 0}, V[3] = {0, 0.3, 1};
    const double pairs[][2] = {{0, 0}, {0.25, -0.1}, {-0.4, 0.3}, {0.1, 0.45}};
    for (bool perspective : {false, true}) {
        for (double z1 : {1.0, 0.1}) {
            const SubplotRecord s = camera_box(1, 1, z1, perspective);
            const double p0[3] = {0.3, 0.4, 0.5 * z1};
            for (const auto& ab : pairs) {
                double p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = p0[k] + ab[0] * U[k] + ab[1] * V[k];
                double X = 0, Y = 0;
                to_drawing(s, p, &X, &Y);
                HitEvent e = picked(1, 1);
                e.x0 = p0[0];
                e.y0 = p0[1];
                e.z0 = p0[2];
                DragFields out{};
                plane_drag(U, V, X, Y, &s, &e, &out);
                const char* what = perspective ? "perspective" : "orthographic";
                EXPECT_NEAR(e.q0, ab[0], 1e-9) << what << " z1 " << z1;
                EXPECT_NEAR(e.q1, ab[1], 1e-9) << what << " z1 " << z1;
                EXPECT_NEAR(e.x1, p[0], 1e-9) << what;
                EXPECT_NEAR(e.y1, p[1], 1e-9) << what;
                EXPECT_NEAR(out.z1, p[2], 1e-9) << what;
                EXPECT_EQ(e.valid & 0x3a4, 0x3a4u) << what;
            }
        }
    }
}

TEST(DragTrack, PlaneSeenEdgeOnHoldsThePoint) {
    const SubplotRecord s = camera_box(1, 1, 1, false);
    // The plane holds the line of sight.
    const double U[3] = {s.view_row2[0], s.view_row2[1], s.view_row2[2]}, V[3] = {0, 0, 1};
    HitEvent e = picked(1, 1);
    e.x0 = 0.2;
    e.y0 = 0.3;
    e.z0 = 0.4;
    DragFields out{};
    plane_drag(U, V, 500, 400, &s, &e, &out);
    EXPECT_EQ(e.q0, 0);
    EXPECT_EQ(e.q1, 0);
    EXPECT_EQ(e.x1, 0.2);
    EXPECT_EQ(e.y1, 0.3);
    EXPECT_EQ(out.z1, 0.4);

    // The second row is twice the first, so solve3 returns false and b is left as it was.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double b[3] = {1, 2, 3};
    EXPECT_FALSE(solve3(singular, b));
    EXPECT_EQ(b[0], 1);
    // The matrix is row-major: 2x = 1, 4y = 2 and x + z = 3, giving 0.5, 0.5 and 2.5.
    const double regular[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
    EXPECT_TRUE(solve3(regular, b));
    EXPECT_DOUBLE_EQ(b[0], 0.5);
    EXPECT_DOUBLE_EQ(b[1], 0.5);
    EXPECT_DOUBLE_EQ(b[2], 2.5);
}

// The sphere about C through P0 = C + (0.3, 0, 0), dragged with the mouse
// at the drawing position of `target`.
void sphere_to(const SubplotRecord& s, const double* C, const double* target, HitEvent* e,
               DragFields* out) {
    *e = picked(1, 1);
    // P0 lies 0.3 from C along x, so the radius of the sphere is 0.3.
    e->x0 = C[0] + 0.3;
    e->y0 = C[1];
    e->z0 = C[2];
    double X = 0, Y = 0;
    to_drawing(s, target, &X, &Y);
    sphere_drag(X, Y, e, &s, C, out);
}

// A unit vector across the line of sight, in data units of an aspect-1 box.
void across_sight(const SubplotRecord& s, double* w) {
    // The first view row is taken as a direction across the line of sight; this is a unit vector
    // only while the box has aspect 1.
    for (int k = 0; k < 3; ++k)
        w[k] = s.view_row0[k];
}

TEST(DragTrack, SphereDragFindsTheFacingPoint) {
    const double C[3] = {0.5, 0.5, 0.5};
    for (bool perspective : {false, true}) {
        // The second box has the data aspect 10:10:1, so the sphere of the
        // data is an ellipsoid in the camera's space.
        for (double z1 : {1.0, 0.1}) {
            const SubplotRecord s = camera_box(1, 1, z1, perspective);
            const double c[3] = {C[0], C[1], C[2] * z1};
            // Points of the sphere turned towards the eye.
            const double eye[3] = {-3, -2, 1};
            const double len = std::sqrt(14.0);
            // Each direction is a unit vector: √14 normalises (−3, −2, 1), and 0.6² + 0.8² = 0.48²
            // + 0.6² + 0.64² = 1.
            const double dirs[][3] = {
                {eye[0] / len, eye[1] / len, eye[2] / len}, {-0.6, -0.8, 0}, {-0.48, -0.6, 0.64}};
            for (const auto& d : dirs) {
                const double target[3] = {c[0] + 0.3 * d[0], c[1] + 0.3 * d[1], c[2] + 0.3 * d[2]};
                HitEvent e;
                DragFields out{};
                sphere_to(s, c, target, &e, &out);
                const char* what = perspective ? "perspective" : "orthographic";
                EXPECT_NEAR(e.x1, target[0], 1e-9) << what << " z1 " << z1;
                EXPECT_NEAR(e.y1, target[1], 1e-9) << what << " z1 " << z1;
                EXPECT_NEAR(out.z1, target[2], 1e-9) << what << " z1 " << z1;
                EXPECT_EQ(e.valid & 0x3a4, 0x3a4u);
            }
        }
    }
}

TEST(DragTrack, SphereDragOnTheSilhouette) {
    const double C[3] = {0.5, 0.5, 0.5}, R = 0.3;
    for (bool perspective : {false, true}) {
        const SubplotRecord s = camera_box(1, 1, 1, perspective);
        double w[3];
        across_sight(s, w);
        double t[3];
        if (!perspective) {
            for (int k = 0; k < 3; ++k)
                t[k] = C[k] + R * w[k];
        } else {
            // Where the lines from the eye touch the sphere.
            double e[3], len = 0;
            for (int k = 0; k < 3; ++k) {
                e[k] = s.camera_position[k] - C[k];
                len += e[k] * e[k];
            }
            len = std::sqrt(len);
            // along is the cosine and across the sine of the angle at C between the eye direction
            // and the point where a line from the eye touches the sphere.
            const double along = R / len, across = std::sqrt(1 - along * along);
            for (int k = 0; k < 3; ++k)
                t[k] = C[k] + R * (along * e[k] / len + across * w[k]);
        }
        HitEvent e;
        DragFields out{};
        sphere_to(s, C, t, &e, &out);
        const double d[3] = {e.x1 - C[0], e.y1 - C[1], out.z1 - C[2]};
        const char* what = perspective ? "perspective" : "orthographic";
        // The distance from C is held to 1e-12, while the position gets only 1e-6, since on the
        // silhouette a small change of the mouse moves the point a long way.
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), R, 1e-12) << what;
        EXPECT_NEAR(e.x1, t[0], 1e-6) << what;
        EXPECT_NEAR(e.y1, t[1], 1e-6) << what;
        EXPECT_NEAR(out.z1, t[2], 1e-6) << what;
    }
}

TEST(DragTrack, RayMissingTheSphereTakesItsNearestPoint) {
    const double C[3] = {0.5, 0.5, 0.5}, R = 0.3;
    const SubplotRecord s = camera_box(1, 1, 1, false);
    double w[3];
    across_sight(s, w);
    // Twice the radius across the line of sight: the nearest point of the
    // sphere lies on the silhouette towards the mouse.
    const double beside[3] = {C[0] + 2 * R * w[0], C[1] + 2 * R * w[1], C[2] + 2 * R * w[2]};
    HitEvent e;
    DragFields out{};
    sphere_to(s, C, beside, &e, &out);
    EXPECT_TRUE(std::isfinite(e.q0) && std::isfinite(e.q1));
    EXPECT_NEAR(e.x1, C[0] + R * w[0], 1e-9);
    EXPECT_NEAR(e.y1, C[1] + R * w[1], 1e-9);
    EXPECT_NEAR(out.z1, C[2] + R * w[2], 1e-9);

    // Directly: a ray passing 2 above a sphere of radius 1.
    const double origin[3] = {-5, 0, 2}, direction[3] = {1, 0, 0};
    double azimuth = NAN, elevation = NAN;
    // The ray runs along x at height 2 above a unit sphere centred at the origin, so its nearest
    // point is the top of the sphere: azimuth 0, elevation π/2.
    ray_sphere_angles(origin, direction, 1, &azimuth, &elevation);
    EXPECT_NEAR(azimuth, 0, 1e-15);
    EXPECT_NEAR(elevation, M_PI / 2, 1e-15);
}

// --- Root locus -----------------------------------------------------------

TEST(DragTrack, RootLocusGainRatio) {
    SubplotRecord s = laid_out_subplot(-3, 1, -2, 2);
    ListFixture f;
    f.subplot(0);
    // picked(9, 1) matches this first record with the same id, not the locus record numbered 2.
    f.add(1, 9, 1, {0});
    // N(s) = 1, D(s) = s^2 + 2 s.
    f.add(47, 9, 2, {0, 2, 1, 1, 2, 0});
    struct Case {
        const char* name;
        double x0, y0, mouse_x, mouse_y;
        bool valid;
        double ratio;
    } cases[] = {
        {"at the picked point", -1, 0.5, -1, 0.5, true, 1},
        {"along the real axis", -1, 0, -0.5, 0, true, 0.75},
        {"picked where the gain is 0", 0, 0, -1, 0, false, 0},
    };
    // q0 is |D/N| at the mouse over |D/N| at the pick: at −1 that is |1 − 2| = 1, and at −0.5 it
    // is |0.25 − 1| = 0.75, which gives 0.75; a pick at 0, where the gain is 0, leaves kHitValidQ
    // clear.
    for (const Case& c : cases) {
        HitEvent e = picked(9, 1);
        e.x0 = c.x0;
        e.y0 = c.y0;
        const double p[3] = {c.mouse_x, c.mouse_y, 0};
        double X = 0, Y = 0;
        to_drawing(s, p, &X, &Y);
        drag(f, &s, false, &e, X, Y);
        EXPECT_EQ((e.valid & kHitValidQ) != 0, c.valid) << c.name;
        if (c.valid) {
            EXPECT_NEAR(e.q0, c.ratio, 1e-12) << c.name;
        }
    }
}

} // namespace
