// The built-in manipulations on an instance whose subplots show a figure
// entry with a draw handler that logs its runs: the limits and camera they
// leave, the undo levels they open, and the overview, legend and scroll
// steps.
#include "runtime/figure/input/manipulations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_render.h"
#include "runtime/handlers/handler_runners.h"
#include "tests/runtime/handler_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Manipulations : ::testing::Test, Handlers {
    DrawingOps ops = kNullDrawingOps;

    void SetUp() override {
        begin();
        ASSERT_EQ(compile("figure \"A\"\ndraw note(1, 0)\n"), 0) << errors;
        ASSERT_EQ(run_init_handlers(&block, id), 0) << errors;
        ops.pick_distance = 20;
        block->callbacks.drawing_ops = &ops;
        block->zoom_mask = 0;
        grid(1);
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    SubplotRecord& sub(int k) { return rec()->subplots[k]; }

    // One row of n subplots in a 600 x 400 figure, each showing the entry of
    // subplot 0 with x and y fixed to 0 .. 10, unsynchronised and never
    // zoomed.
    void grid(int n) {
        InstanceRecord* r = rec();
        r->grid_rows = 1;
        r->grid_columns = n;
        r->figure_x0 = r->figure_y0 = 0;
        r->figure_x1 = 600;
        r->figure_y1 = 400;
        subplot_reset(&sub(0));
        sub(0).zoom_range_set_x = sub(0).zoom_range_set_y = 0;
        for (int k = 1; k < n; ++k)
            std::memcpy(&r->subplots[k], &r->subplots[0], sizeof(SubplotRecord));
        layout_subplot_rects(r);
        for (int k = 0; k < n; ++k) {
            scale_set_limits(&sub(k), 0, 10, 0, 10);
            sub(k).sync_mode = 1;
            sub(k).sync_group = 0;
        }
        r->selection = 0;
        r->flags = 0;
        // Laid out as after any draw (and as a paint through the same table
        // would): a press maps through the geometry on screen, which the
        // redraws of a drag keep.
        lay_out_figure(&block, id);
        g_log.clear();
    }

    // Subplot k becomes 3-D with a perspective eye at (3, 0, 0) looking at
    // the origin, z up.
    void make_3d(int k) {
        SubplotRecord& s = sub(k);
        s.is_3d = 1;
        camera_defaults(&s);
        scale_set_fixed_limits(&s, -1, 1, -1, 1, -1, 1);
        s.orthographic = 0;
        s.camera_flags = kCameraViewScaleAuto;
        const double eye[3] = {3, 0, 0}, up[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            s.camera_position[i] = eye[i];
            s.camera_target[i] = 0;
            s.camera_up[i] = up[i];
        }
        compute_subplot_scale(&s);
    }

    double centre_x(int k) { return (sub(k).plot_rect[0] + sub(k).plot_rect[1]) / 2; }
    double centre_y(int k) { return (sub(k).plot_rect[2] + sub(k).plot_rect[3]) / 2; }
    double half_larger_side(int k) {
        const double* p = sub(k).plot_rect;
        return std::fmax(std::fabs(p[1] - p[0]), std::fabs(p[3] - p[2])) / 2;
    }

    // Data to drawing units of subplot k and back.
    void drawing(int k, double x, double y, double* X, double* Y) {
        transform_points(&sub(k), &x, &y, nullptr, 1, X, Y, nullptr);
    }
    void data(int k, double X, double Y, double* x, double* y) {
        drawing_to_data(&sub(k), X, Y, x, y);
    }

    // The runner's part: the press in progress and the three steps.
    int press(int k, int kind, bool shift, double X, double Y) {
        block->drag_subplot = k;
        block->drag_kind = kind;
        return manipulation_press(&block, id, k, kind, shift, X, Y);
    }
    int drag(int k, int kind, bool shift, double X, double Y) {
        return manipulation_drag(&block, id, k, kind, shift, X, Y);
    }
    int release(int k, int kind, bool shift) {
        return manipulation_release(&block, id, k, kind, shift);
    }
    // A press, one move and the release in data units of subplot k.
    void box(int k, int kind, bool shift, double x0, double y0, double x1, double y1) {
        double X0, Y0, X1, Y1;
        drawing(k, x0, y0, &X0, &Y0);
        drawing(k, x1, y1, &X1, &Y1);
        ASSERT_EQ(press(k, kind, shift, X0, Y0), 0);
        ASSERT_EQ(drag(k, kind, shift, X1, Y1), 0);
        ASSERT_EQ(release(k, kind, shift), 0);
    }

    int32_t level() {
        int32_t levels = 0, current = -1;
        var_store_levels(block_region(block, 4), id, &levels, &current);
        return current;
    }
};

void expect_limits(const SubplotRecord& s, double x0, double x1, double y0, double y1,
                   const char* what) {
    EXPECT_NEAR(s.limit_min[0], x0, 1e-9) << what;
    EXPECT_NEAR(s.limit_max[0], x1, 1e-9) << what;
    EXPECT_NEAR(s.limit_min[1], y0, 1e-9) << what;
    EXPECT_NEAR(s.limit_max[1], y1, 1e-9) << what;
}

double angle_between(const double* a, const double* b) {
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::fmax(-1.0, std::fmin(1.0, d / (na * nb))));
}

TEST_F(Manipulations, ZoomBoxIsCutAtThePlotEdge) {
    // The move's point in data units; beyond 0 .. 10 it leaves the plot.
    struct Case {
        double x0, y0, x1, y1;
        double lx0, lx1, ly0, ly1;
    } cases[] = {
        {2, 8, 40, -30, 2, 10, 0, 8}, // right and below
        {5, 5, -20, 25, 0, 5, 5, 10}, // left and above
        {2, 3, 6, 7, 2, 6, 3, 7},     // inside
    };
    for (const Case& c : cases) {
        grid(1);
        double X0, Y0, X1, Y1;
        drawing(0, c.x0, c.y0, &X0, &Y0);
        drawing(0, c.x1, c.y1, &X1, &Y1);
        ASSERT_EQ(press(0, 2, false, X0, Y0), 0);
        ASSERT_EQ(drag(0, 2, false, X1, Y1), 0);
        EXPECT_EQ(block->zoom_box_shown, 1);
        double cx = X1, cy = Y1;
        clamp_to_plot_rect(&sub(0), &cx, &cy);
        EXPECT_EQ(block->drag_current[0], cx);
        EXPECT_EQ(block->drag_current[1], cy);
        EXPECT_TRUE(rec()->flags & DISPLAY_CHANGED);
        EXPECT_TRUE(g_log.empty()); // the box alone is painted, nothing drawn
        ASSERT_EQ(release(0, 2, false), 0);
        expect_limits(sub(0), c.lx0, c.lx1, c.ly0, c.ly1, "box");
        EXPECT_EQ(block->zoom_box_shown, 0);
        EXPECT_EQ(rec()->flags & (DISPLAY_CHANGED | REPAINT), DISPLAY_CHANGED | REPAINT);
    }
}

TEST_F(Manipulations, ZoomOutDoublesAroundTheLastPoint) {
    struct Case {
        int kind;
        bool shift, moved;
        double lx0, lx1, ly0, ly1;
    } cases[] = {
        // Around (4, 6): 2 x 0 - 4 .. 2 x 10 - 4, and the same along y.
        {2, true, true, -4, 16, -6, 14},
        {6, false, true, -4, 16, -6, 14},
        // Unmoved: around the press point (2, 2).
        {2, true, false, -2, 18, -2, 18},
    };
    for (const Case& c : cases) {
        grid(1);
        double X0, Y0, X1, Y1;
        drawing(0, 2, 2, &X0, &Y0);
        drawing(0, 4, 6, &X1, &Y1);
        ASSERT_EQ(press(0, c.kind, c.shift, X0, Y0), 0);
        if (c.moved) {
            ASSERT_EQ(drag(0, c.kind, c.shift, X1, Y1), 0);
        }
        EXPECT_EQ(block->zoom_box_shown, 0) << "no box for a zoom out";
        ASSERT_EQ(release(0, c.kind, c.shift), 0);
        expect_limits(sub(0), c.lx0, c.lx1, c.ly0, c.ly1, c.moved ? "moved" : "unmoved");
    }
}

// Zoomed in as far as the zoom range allows, the view still zooms out.
TEST_F(Manipulations, ZoomOutAtTheZoomInLimitWorks) {
    for (int kind : {2, 3}) {
        grid(1);
        int refused = 0;
        for (int n = 0; n < 30 && refused == 0; ++n) {
            const int before = level();
            refused = press(0, kind, false, centre_x(0), centre_y(0));
            if (refused == 0) {
                ASSERT_EQ(release(0, kind, false), 0);
            } else {
                EXPECT_EQ(level(), before) << "a refused press opens no undo step";
            }
        }
        ASSERT_EQ(refused, 10200) << kind;
        const double span = sub(0).limit_max[0] - sub(0).limit_min[0];
        ASSERT_EQ(press(0, kind, true, centre_x(0), centre_y(0)), 0) << kind;
        ASSERT_EQ(release(0, kind, true), 0);
        EXPECT_NEAR(sub(0).limit_max[0] - sub(0).limit_min[0], 2 * span, 1e-9 * span) << kind;
    }
}

TEST_F(Manipulations, ZoomAlongXKeepsY) {
    double X0, Y0, X1, Y1;
    drawing(0, 2, 3, &X0, &Y0);
    drawing(0, 6, 7, &X1, &Y1);
    ASSERT_EQ(press(0, 3, false, X0, Y0), 0);
    ASSERT_EQ(drag(0, 3, false, X1, Y1), 0);
    EXPECT_EQ(block->drag_start[1], 0);
    EXPECT_EQ(block->drag_current[1], 0);
    EXPECT_EQ(block->drag_current[0], X1);
    ASSERT_EQ(release(0, 3, false), 0);
    expect_limits(sub(0), 2, 6, 0, 10, "along x");

    // Equal aspect or one-to-one: no zoom along x at the press, the move or
    // the release.
    for (uint32_t flag : {0x40u, 0x200u}) {
        grid(1);
        const int before = level();
        sub(0).scale_flags |= flag;
        EXPECT_EQ(press(0, 3, false, X0, Y0), 10200);
        EXPECT_EQ(level(), before);
        sub(0).scale_flags &= ~flag;
        ASSERT_EQ(press(0, 7, true, X0, Y0), 0);
        sub(0).scale_flags |= flag;
        EXPECT_EQ(drag(0, 7, true, X1, Y1), 10200);
        EXPECT_EQ(block->drag_subplot, -1);
        block->drag_kind = 7;
        EXPECT_EQ(release(0, 7, true), 10200);
        EXPECT_EQ(block->drag_kind, 0);
        expect_limits(sub(0), 0, 10, 0, 10, "refused");
    }
}

// The point taken at the press stays under the mouse.
TEST_F(Manipulations, DragPansByTheDisplacement) {
    struct Case {
        int kind;
        bool shift, along_x;
    } cases[] = {{4, false, false}, {4, true, true}, {8, false, true}, {8, true, false}};
    for (const Case& c : cases) {
        grid(1);
        const double X0 = centre_x(0), Y0 = centre_y(0);
        const double X1 = X0 + 30, Y1 = Y0 - 20;
        double x0, y0;
        data(0, X0, Y0, &x0, &y0);
        ASSERT_EQ(press(0, c.kind, c.shift, X0, Y0), 0);
        ASSERT_EQ(drag(0, c.kind, c.shift, X0 + 10, Y0 - 5), 0);
        ASSERT_EQ(drag(0, c.kind, c.shift, X1, Y1), 0);
        EXPECT_EQ(block->drag_start[0], X1);
        EXPECT_EQ(g_log.size(), 2u) << "a redraw a move";
        double x1, y1;
        data(0, X1, Y1, &x1, &y1);
        EXPECT_NEAR(x1, x0, 1e-9) << c.kind << c.shift;
        if (c.along_x)
            expect_limits(sub(0), sub(0).limit_min[0], sub(0).limit_max[0], 0, 10, "along x");
        else
            EXPECT_NEAR(y1, y0, 1e-9) << c.kind << c.shift;
        ASSERT_EQ(release(0, c.kind, c.shift), 0);
        EXPECT_EQ(rec()->flags & (DISPLAY_CHANGED | REPAINT), DISPLAY_CHANGED | REPAINT);
    }
}

// Unsynchronised, the subplots of zoom_mask zoom with k; synchronised, the
// group follows along its axes and the mask is not used.
TEST_F(Manipulations, FollowingSubplots) {
    struct Case {
        int32_t mode0, mode1;
        uint32_t mask;
        bool zoomed[3];
    } cases[] = {
        {1, 1, 0x0, {true, false, false}},
        {1, 1, 0x3, {true, true, false}},
        {1, 1, 0x7, {true, true, true}},
        {0xa, 0xa, 0x5, {true, true, false}},
    };
    for (const Case& c : cases) {
        grid(3);
        sub(0).sync_mode = c.mode0;
        sub(1).sync_mode = c.mode1;
        sub(0).sync_group = sub(1).sync_group = c.mode0 == 1 ? 0 : 1;
        block->zoom_mask = c.mask;
        box(0, 2, false, 2, 3, 6, 7);
        for (int j = 0; j < 3; ++j) {
            const double x1 = c.zoomed[j] ? 6 : 10;
            EXPECT_NEAR(sub(j).limit_max[0], x1, 1e-9) << c.mask << " subplot " << j;
        }
        EXPECT_EQ(uint32_t(rec()->selection), c.mask);
    }
}

TEST_F(Manipulations, OneUndoLevelPerPress) {
    struct Case {
        int kind;
        bool three_d;
    } cases[] = {{2, false}, {3, false}, {4, false}, {6, false}, {7, false}, {8, false},
                 {11, true}, {12, true}, {13, true}, {14, true}, {15, true}};
    for (const Case& c : cases) {
        grid(1);
        if (c.three_d) make_3d(0);
        const int before = level();
        const double X = centre_x(0) + 30, Y = centre_y(0) + 20;
        ASSERT_EQ(press(0, c.kind, false, X, Y), 0) << c.kind;
        EXPECT_EQ(level(), before + 1) << c.kind;
        ASSERT_EQ(drag(0, c.kind, false, X + 20, Y - 10), 0) << c.kind;
        ASSERT_EQ(drag(0, c.kind, false, X + 40, Y - 30), 0) << c.kind;
        ASSERT_EQ(release(0, c.kind, false), 0) << c.kind;
        EXPECT_EQ(level(), before + 1) << c.kind;
    }
    // A 2-D subplot has no camera to move.
    grid(1);
    EXPECT_EQ(press(0, 11, false, centre_x(0), centre_y(0)), 10200);
}

// A move across half the larger side of the plot rectangle is a quarter
// turn: the eye about the target (orbit), the target about the eye (pan
// and tilt, slowed by 0.06 / view_scale), the up vector about the line of
// sight (roll, measured around the plot centre).
TEST_F(Manipulations, CameraTurnsWithTheMouse) {
    enum Turned { kEye, kTarget, kUp };
    struct Case {
        int kind;
        double from_x, from_y, to_x, to_y; // from the plot centre, in half sides
        Turned turned;
        double angle;  // radians
        bool per_view; // pan and tilt: angle x 0.06 / view_scale
    } cases[] = {
        {11, 0, 0, 1, 0, kEye, kPi / 2, false},        {11, 0, 0, 0.5, 0, kEye, kPi / 4, false},
        {11, 0, 0, 0, -1.0 / 3, kEye, kPi / 6, false}, {12, 0, 0, 1, 0, kTarget, kPi / 2, true},
        {13, 0.5, 0, 0, 0.5, kUp, kPi / 2, false},     {13, 0.5, 0, -0.5, 0, kUp, kPi, false},
    };
    for (const Case& c : cases) {
        grid(1);
        make_3d(0);
        const double h = half_larger_side(0), cx = centre_x(0), cy = centre_y(0);
        const SubplotRecord before = sub(0);
        ASSERT_EQ(press(0, c.kind, false, cx + c.from_x * h, cy + c.from_y * h), 0);
        ASSERT_EQ(drag(0, c.kind, false, cx + c.to_x * h, cy + c.to_y * h), 0);
        const SubplotRecord& after = sub(0);
        double v0[3], v1[3];
        for (int i = 0; i < 3; ++i) {
            if (c.turned == kEye) {
                v0[i] = before.camera_position[i] - before.camera_target[i];
                v1[i] = after.camera_position[i] - after.camera_target[i];
            } else if (c.turned == kTarget) {
                v0[i] = before.camera_target[i] - before.camera_position[i];
                v1[i] = after.camera_target[i] - after.camera_position[i];
            } else {
                v0[i] = before.camera_up[i];
                v1[i] = after.camera_up[i];
            }
        }
        const double expected = c.per_view ? c.angle * 0.06 / before.view_scale : c.angle;
        EXPECT_NEAR(angle_between(v0, v1), expected, 1e-9) << c.kind << " " << c.to_x;
    }

    // The quarter turn of the roll is +pi/2, as cam_roll counts it.
    grid(1);
    make_3d(0);
    SubplotRecord rolled = sub(0);
    cam_roll(&rolled, kPi / 2);
    const double h = half_larger_side(0) / 2, cx = centre_x(0), cy = centre_y(0);
    ASSERT_EQ(press(0, 13, false, cx + h, cy), 0);
    ASSERT_EQ(drag(0, 13, false, cx, cy + h), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sub(0).camera_up[i], rolled.camera_up[i], 1e-12) << i;
}

// Dolly forward: moving away from the plot centre by a quarter of the
// diagonal moves the eye back by half the press's eye distance; with Shift
// the target stays, without it the target goes along.
TEST_F(Manipulations, DollyForwardAndLaterally) {
    for (bool shift : {true, false}) {
        grid(1);
        make_3d(0);
        const double* p = sub(0).plot_rect;
        const double g = std::hypot(p[1] - p[0], p[3] - p[2]);
        const double d0 = cam_distance(&sub(0));
        const double cx = centre_x(0), cy = centre_y(0);
        ASSERT_EQ(press(0, 15, shift, cx + g / 8, cy), 0);
        EXPECT_EQ(block->drag_start[0], d0);
        ASSERT_EQ(drag(0, 15, shift, cx + g / 8 + g / 4, cy), 0);
        EXPECT_NEAR(block->drag_start[1], 3 * g / 8, 1e-9);
        const double* t = sub(0).camera_target;
        const double moved = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (shift) {
            EXPECT_NEAR(cam_distance(&sub(0)), 1.5 * d0, 1e-9);
            EXPECT_EQ(moved, 0);
        } else {
            EXPECT_NEAR(cam_distance(&sub(0)), d0, 1e-9);
            EXPECT_NEAR(moved, d0 / 2, 1e-9);
        }
    }

    // Laterally: the target and the eye move together by the mouse's step
    // in the units of the target's distance.
    grid(1);
    make_3d(0);
    const double d0 = cam_distance(&sub(0)), scale = sub(0).scale_x;
    ASSERT_EQ(press(0, 14, false, centre_x(0), centre_y(0)), 0);
    ASSERT_EQ(drag(0, 14, false, centre_x(0) - 10, centre_y(0)), 0);
    const double* t = sub(0).camera_target;
    EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 10 * d0 / scale, 1e-9);
    EXPECT_NEAR(cam_distance(&sub(0)), d0, 1e-9);
}

// The legend's corner follows the mouse; its centre's quarter of the plot
// chooses the corner it settles in.
TEST_F(Manipulations, LegendFollowsTheMouse) {
    SubplotRecord& s = sub(0);
    const double cx = centre_x(0), cy = centre_y(0);
    CurrentEvent& e = block->event;
    e.valid = 0x10000;
    e.draw_x = cx + 100; // the press, over a legend at the upper right
    e.draw_y = cy - 100;
    e.x0 = cx + 60;
    e.y0 = cy - 120;
    e.dx = -30; // the legend's centre from the mouse
    e.dy = 10;
    struct Case {
        double x, y; // the mouse from the plot centre
        uint32_t bits;
    } cases[] = {
        {-80, 60, 0xc00000}, // lower left
        {20, 60, 0xc00000},  // the mouse right of the centre, the legend left
        {80, -60, 0x000000}, // upper right
        {80, 60, 0x800000},  // lower right
        {-80, -60, 0x400000} // upper left
    };
    for (const Case& c : cases) {
        rec()->flags = 0;
        ASSERT_EQ(legend_drag(block, id, &s, cx + c.x, cy + c.y), 0);
        EXPECT_EQ(s.options & 0xc00000, c.bits) << c.x << " " << c.y;
        EXPECT_EQ(s.legend_pos[0], e.x0 + cx + c.x - e.draw_x);
        EXPECT_EQ(s.legend_pos[1], e.y0 + cy + c.y - e.draw_y);
        EXPECT_TRUE(rec()->flags & DISPLAY_CHANGED);
    }
    // The same place again changes nothing.
    rec()->flags = 0;
    ASSERT_EQ(legend_drag(block, id, &s, cx - 80, cy - 60), 0);
    EXPECT_EQ(rec()->flags, 0u);
}

// A subplot without scale scrolls by offset_y within 0 and its y upper
// limit.
TEST_F(Manipulations, ScrollStaysWithinTheContent) {
    struct Case {
        bool y_down;
        double offset, press_y, move_y; // move_y NaN: a wheel step of dy = press_y
        double expected;
    } cases[] = {
        {true, 0, 100, 150, 0},   // above its top
        {true, 0, 100, 60, 40},   // the content follows the mouse up
        {true, 10, 100, 130, 0},  // back to the top and beyond
        {true, 0, 100, -300, 50}, // past its end
        {false, 0, 100, 140, 40}, // y growing upward
        {false, 20, 100, 50, 0},  {true, 0, 1, NAN, 19.2},
        {true, 0, -1, NAN, 0},    {true, 40, 3, NAN, 50},
    };
    for (const Case& c : cases) {
        SubplotRecord& s = sub(0);
        s.scale_valid = 0;
        s.limit_max[1] = 50;
        s.outer_rect[2] = c.y_down ? 0 : 400;
        s.outer_rect[3] = c.y_down ? 400 : 0;
        s.tick_line_height = c.y_down ? 19.2 : -19.2;
        s.offset_y = c.offset;
        rec()->flags = 0;
        if (std::isnan(c.move_y)) {
            ASSERT_EQ(scroll_wheel(block, id, &s, c.press_y), 0);
        } else {
            ASSERT_EQ(scroll_press(block, id, &s, c.press_y), 0);
            ASSERT_EQ(scroll_drag(block, id, &s, c.move_y), 0);
        }
        EXPECT_NEAR(s.offset_y, c.expected, 1e-12)
            << c.offset << " " << c.press_y << " " << c.move_y << " " << c.y_down;
        EXPECT_TRUE(rec()->flags & DISPLAY_CHANGED);
    }
}

// An overview rectangle of 100 x 100 drawing units at (100 .. 200) x
// (100 .. 200), pick distance 20.
TEST_F(Manipulations, OverviewPartUnderTheMouse) {
    SubplotRecord& s = sub(0);
    s.offset_x = s.offset_y = 0;
    s.scale_x = s.scale_y = 1;
    s.overview_on = 1;
    struct Case {
        double x0, x1, y0, y1; // the rectangle
        double x, y;
        int32_t part;
    } cases[] = {
        {100, 200, 100, 200, 110, 150, 1},  // 10 right of the left edge
        {100, 200, 100, 200, 150, 150, 15}, // the centre
        {100, 200, 100, 200, 150, 122, 0},  // 22 below the top edge
        {100, 200, 100, 200, 195, 150, 2},  {100, 200, 100, 200, 150, 190, 8},
        {100, 200, 100, 200, 100, 100, 5},                                     // corners
        {100, 200, 100, 200, 205, 195, 10}, {100, 200, 100, 200, 300, 150, 0}, // off it
        {100, 200, 150, 150, 150, 150, 3},                                     // flat in y
        {150, 150, 100, 200, 150, 150, 12},                                    // flat in x
    };
    for (const Case& c : cases) {
        s.overview_x[0] = c.x0;
        s.overview_x[1] = c.x1;
        s.overview_y[0] = c.y0;
        s.overview_y[1] = c.y1;
        int32_t part = -1;
        EXPECT_TRUE(overview_part_at(block, &s, c.x, c.y, &part));
        EXPECT_EQ(part, c.part) << c.x << " " << c.y << " in " << c.x0 << ".." << c.x1 << " x "
                                << c.y0 << ".." << c.y1;
    }
    int32_t part = -1;
    block->mouse_action_mode = 5;
    EXPECT_FALSE(overview_part_at(block, &s, 150, 150, &part));
    EXPECT_EQ(part, 0);
    block->mouse_action_mode = 1;
    s.overview_on = 0;
    EXPECT_FALSE(overview_part_at(block, &s, 150, 150, &part));
}

// Kind 17 moves the rectangle only while the press's event says so.
TEST_F(Manipulations, OverviewDragMovesTheRectangle) {
    SubplotRecord& s = sub(0);
    scale_set_overview(&s, 2, 4, 2, 4, true);
    double X, Y;
    drawing(0, 3, 3, &X, &Y);
    for (uint32_t valid : {0x20001u, 0x20000u}) {
        block->event.valid = valid;
        block->event.point_index = 15;
        block->drag_start[0] = X;
        block->drag_start[1] = Y;
        ASSERT_EQ(drag(0, 17, false, X + 2 * s.scale_x, Y), 0);
        EXPECT_NEAR(s.overview_x[0], valid == 0x20000 ? 4 : 2, 1e-9) << valid;
        EXPECT_NEAR(s.overview_y[0], 2, 1e-9);
    }
    EXPECT_EQ(block->drag_start[0], X + 2 * s.scale_x);
    block->drag_kind = 17;
    EXPECT_EQ(release(0, 17, false), 0);
    EXPECT_EQ(block->drag_kind, 0);
}

// A wheel notch pans by a character cell; a synchronised subplot follows.
TEST_F(Manipulations, WheelPansByACharacterCell) {
    grid(2);
    sub(0).sync_mode = sub(1).sync_mode = 0xa;
    sub(0).sync_group = sub(1).sync_group = 1;
    sub(0).tick_char_width = 9.6;
    sub(0).tick_line_height = 19.2;
    const double X = centre_x(0), Y = centre_y(0);
    double x0, y0;
    data(0, X, Y, &x0, &y0);
    ASSERT_EQ(wheel_pan(&block, id, 0, 1, -2), 0);
    double x1, y1;
    data(0, X - 9.6, Y + 2 * 19.2, &x1, &y1);
    EXPECT_NEAR(x1, x0, 1e-9);
    EXPECT_NEAR(y1, y0, 1e-9);
    EXPECT_DOUBLE_EQ(sub(1).limit_min[0], sub(0).limit_min[0]);
    EXPECT_EQ(g_log.size(), 2u) << "both subplots drawn again";
}

} // namespace
