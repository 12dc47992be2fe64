// The camera computation, its manipulations and the 3-D zoom, on 3-D
// subplots with a 1000 x 1000 plot rectangle and no margins.
#include "graphics/model/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/model/scales.h"
#include "graphics/render/input/zoom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 3-D subplot whose automatic limits run from 0 to x1, y1 and z1, every other setting as
// subplot_reset leaves it.
SubplotRecord box(double x1, double y1, double z1) {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    s.is_3d = 1;
    scale_set_auto_limits(&s, 0, x1, 0, y1, 0, z1);
    return s;
}

// A perspective camera placed by hand.
SubplotRecord eye_at(double x, double y, double z) {
    // Clearing the automatic target and position bits makes compute_subplot_scale keep the
    // position given here and the origin as target.
    SubplotRecord s = box(1, 1, 1);
    s.orthographic = 0;
    s.camera_flags &= ~(kCameraTargetAuto | kCameraPositionAuto);
    const double position[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        s.camera_position[k] = position[k];
        s.camera_target[k] = 0;
    }
    compute_subplot_scale(&s);
    return s;
}

double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void expect_orthonormal(const SubplotRecord& s, const char* what) {
    // Each view row must dot to 1 with itself and 0 with the others, to within 1e-12.
    const double* rows[3] = {s.view_row0, s.view_row1, s.view_row2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(dot3(rows[i], rows[j]), i == j ? 1 : 0, 1e-12) << what << i << j;
}

// The aspect is each range over the smallest (12, 10, 10 gives 1.2, 1, 1), with some ratios
// snapped: 3.02 gives 3, 52.4 gives 52, 2.7 stays; an empty z range or flag 0x40 makes all three
// 1.
TEST(Camera, DataAspectFromTheLimits) {
    struct Case {
        double x1, y1, z1;
        bool z_empty;
        uint32_t flags;
        double aspect[3];
    } cases[] = {
        {10, 10, 1, false, 0, {10, 10, 1}},    {12, 10, 10, false, 0, {1.2, 1, 1}},
        {10, 10, 1, true, 0, {1, 1, 1}},       {10, 10, 1, false, 0x40, {1, 1, 1}},
        {1, 3.02, 52.4, false, 0, {1, 3, 52}}, {1, 2.7, 1, false, 0, {1, 2.7, 1}},
    };
    for (const Case& c : cases) {
        SubplotRecord s = box(c.x1, c.y1, c.z1);
        if (c.z_empty) s.limit_state[2] = kLimitEmpty;
        s.scale_flags = c.flags;
        compute_subplot_scale(&s);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(s.data_aspect[k], c.aspect[k]) << c.x1 << c.y1 << c.z1 << " " << k;
            EXPECT_DOUBLE_EQ(s.inv_aspect[k], 1 / c.aspect[k]);
        }
    }
}

TEST(Camera, DefaultViewLooksAtTheCentreOfTheBox) {
    SubplotRecord s = box(10, 10, 1);
    expect_orthonormal(s, "default");
    // The target (the scaled box centre) projects to the plot centre.
    const double centre[3] = {5, 5, 0.5};
    double X = 0, Y = 0;
    transform_points(&s, &centre[0], &centre[1], &centre[2], 1, &X, &Y, nullptr);
    EXPECT_NEAR(X, 500, 1e-9);
    EXPECT_NEAR(Y, 500, 1e-9);
    // z goes up the screen.
    const double top = 1;
    transform_points(&s, &centre[0], &centre[1], &top, 1, &X, &Y, nullptr);
    // Screen Y grows downward, so a point above the centre gets a smaller Y.
    EXPECT_LT(Y, 500);
}

// Up along the view direction still gives an orthonormal frame.
TEST(Camera, UpAlongTheViewStillGivesAFrame) {
    const struct Case {
        double position[3], up[3];
    } cases[] = {
        {{0, 0, 5}, {0, 0, 1}},
        {{0, 0, -5}, {0, 0, 1}},
        {{3, 0, 0}, {1, 0, 0}},
        {{0, 2, 2}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SubplotRecord s = box(1, 1, 1);
        // Only position and up are fixed by hand; the target stays automatic and is recomputed by
        // compute_subplot_scale.
        s.camera_flags &= ~(kCameraPositionAuto | kCameraUpAuto);
        for (int k = 0; k < 3; ++k) {
            s.camera_position[k] = c.position[k];
            s.camera_up[k] = c.up[k];
        }
        compute_subplot_scale(&s);
        expect_orthonormal(s, "up along the view");
    }
}

// R v for each case: right-handed turns about the axes and a diagonal.
TEST(Camera, RotationAboutAxis) {
    const struct Case {
        double axis[3], angle, v[3], want[3];
    } cases[] = {
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 2}, -kPi / 2, {1, 0, 0}, {0, -1, 0}},
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},
        {{-1, -1, 0}, kPi, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1e-16}, kPi / 2, {1, 0, 0}, {0, 1, 0}}, // no axis: about z
    };
    for (const Case& c : cases) {
        double m[9];
        // m is row major: row i dotted with v is component i of R v; the axis need not be unit
        // length, as {0, 0, 2} shows.
        rotation_about_axis(c.angle, c.axis, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dot3(m + 3 * i, c.v), c.want[i], 1e-12)
                << c.axis[0] << c.axis[1] << c.axis[2] << " row " << i;
    }
}

TEST(Camera, OrbitTurnsTheEyeAboutTheTarget) {
    SubplotRecord s = eye_at(1, 0, 0);
    // A quarter turn takes the eye from (1, 0, 0) to (0, 1, 0) around the target at the origin and
    // clears the automatic-position bit, so a recompute keeps it.
    cam_orbit(&s, kPi / 2, 0);
    EXPECT_NEAR(s.camera_position[0], 0, 1e-12);
    EXPECT_NEAR(s.camera_position[1], 1, 1e-12);
    EXPECT_NEAR(s.camera_position[2], 0, 1e-12);
    EXPECT_EQ(s.camera_flags & kCameraPositionAuto, 0u);
    // Then up about the right vector: the eye rises over the target.
    cam_orbit(&s, 0, kPi / 2);
    // Only the height is checked, so either sign passes.
    EXPECT_NEAR(std::fabs(s.camera_position[2]), 1, 1e-12);
    expect_orthonormal(s, "orbit");
}

TEST(Camera, PanTurnsTheTargetAboutTheEye) {
    SubplotRecord s = eye_at(1, 0, 0);
    // The eye stays at (1, 0, 0) while the target at the origin swings a quarter turn about it to
    // (1, -1, 0).
    cam_pan(&s, kPi / 2, 0);
    EXPECT_NEAR(s.camera_target[0], 1, 1e-12);
    EXPECT_NEAR(s.camera_target[1], -1, 1e-12);
    EXPECT_EQ(s.camera_position[0], 1);
    EXPECT_EQ(s.camera_flags & kCameraTargetAuto, 0u);
}

// A roll turns the picture about the line of sight, also with an
// orthographic camera whose target is not the origin.
TEST(Camera, RollTurnsAboutTheLineOfSight) {
    for (int ortho = 0; ortho < 2; ++ortho) {
        SubplotRecord s = box(10, 10, 10);
        s.orthographic = uint8_t(ortho);
        compute_subplot_scale(&s);
        double right[3], sight[3];
        for (int k = 0; k < 3; ++k) {
            right[k] = s.view_row0[k];
            sight[k] = s.view_row2[k];
        }
        cam_roll(&s, kPi / 2);
        // After a quarter roll the new up row lies along the old right row, either sign, while the
        // sight row is unchanged.
        EXPECT_NEAR(std::fabs(dot3(s.view_row1, right)), 1, 1e-12) << ortho;
        EXPECT_NEAR(dot3(s.view_row2, sight), 1, 1e-12) << ortho;
        EXPECT_EQ(s.camera_flags & kCameraUpAuto, 0u);
    }
}

TEST(Camera, DollyMovesTargetAndEye) {
    SubplotRecord s = eye_at(2, 0, 0);
    const double step[3] = {0, 1, 0};
    // In perspective the step moves target and eye alike, from y = 0 to 1.
    cam_dolly(&s, step, false);
    EXPECT_EQ(s.camera_target[1], 1);
    EXPECT_EQ(s.camera_position[1], 1);
    // An orthographic position is a direction: only the target moves.
    SubplotRecord o = box(1, 1, 1);
    cam_dolly(&o, step, false);
    EXPECT_EQ(o.camera_position[1], -2);
    EXPECT_NEAR(o.camera_target[1], 1.5, 1e-12);
    EXPECT_EQ(o.camera_flags & kCameraTargetAuto, 0u);
    EXPECT_NE(o.camera_flags & kCameraPositionAuto, 0u);
}

// The eye on the target gives no view direction: the view stays as it was
// instead of turning NaN.
TEST(Camera, EyeOnTheTargetKeepsThePreviousView) {
    SubplotRecord s = eye_at(2, 0, 0);
    double rows[12];
    // The 12 doubles from view_row0 on and scale_x are saved to prove the dolly leaves them as
    // they were.
    std::memcpy(rows, s.view_row0, sizeof rows);
    const double scale = s.scale_x;
    const double onto[3] = {-2, 0, 0};
    cam_dolly(&s, onto, true);
    EXPECT_EQ(s.camera_position[0], 0);
    EXPECT_EQ(std::memcmp(rows, s.view_row0, sizeof rows), 0);
    EXPECT_EQ(s.scale_x, scale);
}

TEST(Camera, ViewAngleSwitchesTheProjection) {
    SubplotRecord s = box(1, 1, 1);
    // The default box is orthographic: no view angle and an infinite distance.
    EXPECT_EQ(cam_view_angle(&s), 0);
    EXPECT_EQ(cam_distance(&s), INFINITY);
    cam_set_view_angle(&s, 30);
    EXPECT_EQ(s.orthographic, 0);
    EXPECT_NEAR(cam_view_angle(&s), 30, 1e-9);
    // Setting an angle switches to perspective and clears the automatic view-scale bit.
    EXPECT_EQ(s.camera_flags & kCameraViewScaleAuto, 0u);
    EXPECT_GT(cam_distance(&s), 0);
    cam_set_view_angle(&s, 10);
    EXPECT_NEAR(cam_view_angle(&s), 10, 1e-9);
    // An angle this small switches back to orthographic, and the angle reads 0.
    cam_set_view_angle(&s, 1e-9);
    EXPECT_EQ(s.orthographic, 1);
    EXPECT_EQ(cam_view_angle(&s), 0);
}

// A plot rectangle smaller than the label margins has no view angle; the
// view scale then stays as it is rather than becoming 0.
TEST(Camera, NoRoomForAnAngleKeepsTheViewScale) {
    SubplotRecord s = box(1, 1, 1);
    // With the frame off, a 10-wide rectangle and margins of 1 are used; perspective is still
    // switched on.
    s.options &= ~kOptionFrame;
    const double rect[4] = {0, 10, 0, 10};
    std::memcpy(s.plot_rect, rect, sizeof rect);
    s.margin_left = s.margin_bottom = 1;
    cam_set_view_angle(&s, 30);
    ASSERT_EQ(s.orthographic, 0);
    EXPECT_EQ(cam_view_angle(&s), 0);
    EXPECT_EQ(s.view_scale, 1);
    EXPECT_GT(s.scale_x, 0);
}

TEST(Camera, PointInTheEyePlaneProjectsToNaN) {
    SubplotRecord s = eye_at(1, 0, 0);
    const double x[2] = {1, 0}, y[2] = {0.5, 0}, z[2] = {0, 0};
    double X[2], Y[2], depth[2];
    // The eye at (1, 0, 0) looks at the origin, so (1, 0.5, 0) lies in the plane through the eye
    // across the sight line and gives NaN for X, Y and depth; the origin, one unit ahead, gives X
    // 500 and depth -1.
    transform_points(&s, x, y, z, 2, X, Y, depth);
    EXPECT_TRUE(std::isnan(X[0]) && std::isnan(Y[0]) && std::isnan(depth[0]));
    EXPECT_NEAR(X[1], 500, 1e-9);
    EXPECT_NEAR(depth[1], -1, 1e-12);
}

TEST(Camera, FlatSubplotHasNoAngleAndNoDistance) {
    SubplotRecord s = box(1, 1, 1);
    // Not 3-D: no angle and an infinite distance, even with orthographic cleared.
    s.is_3d = 0;
    s.orthographic = 0;
    EXPECT_EQ(cam_view_angle(&s), 0);
    EXPECT_EQ(cam_distance(&s), INFINITY);
}

TEST(Camera, FitPutsTheBoxIntoTheRectangle) {
    SubplotRecord s = box(10, 10, 1);
    s.camera_flags |= kCameraFitBox;
    compute_subplot_scale(&s);
    double largest = 0;
    // Bits 0, 1 and 2 of k pick each corner's x, y and z; the corner farthest from 500, 500 along
    // X or Y must lie exactly on the rectangle's edge.
    for (int k = 0; k < 8; ++k) {
        const double x = k & 1 ? 10 : 0, y = k & 2 ? 10 : 0, z = k & 4 ? 1 : 0;
        double X = 0, Y = 0;
        transform_points(&s, &x, &y, &z, 1, &X, &Y, nullptr);
        largest = std::fmax(largest, std::fmax(std::fabs(X - 500), std::fabs(Y - 500)));
    }
    EXPECT_NEAR(largest, 500, 1e-9);
}

TEST(Camera, ClickZoomNarrowsTheView) {
    SubplotRecord s = box(1, 1, 1);
    const double scale = s.scale_x;
    // A real drag on a 3-D subplot changes nothing: view scale 1, scale_x as before, the automatic
    // bit kept.
    zoom_to_rect(&s, 100, 900, 100, 900);
    EXPECT_EQ(s.view_scale, 1);
    EXPECT_EQ(s.scale_x, scale);
    EXPECT_NE(s.camera_flags & kCameraViewScaleAuto, 0u);
    // A zero-size rectangle is a click: it doubles view_scale and scale_x and clears the automatic
    // view-scale bit.
    zoom_to_rect(&s, 500, 500, 500, 500);
    EXPECT_EQ(s.view_scale, 2);
    EXPECT_DOUBLE_EQ(s.scale_x, 2 * scale);
    EXPECT_EQ(s.camera_flags & kCameraViewScaleAuto, 0u);
    zoom_out(&s, 500, 500);
    EXPECT_EQ(s.view_scale, 1);
    // Nothing to zoom along x alone.
    zoom_x_to_interval(&s, 500, 500);
    zoom_x_out(&s, 500);
    EXPECT_EQ(s.limit_max[0], 1);
    EXPECT_EQ(s.view_scale, 1);
    // A redraw keeps the view: the scale is no longer automatic.
    scale_autorange(&s, kAutoMargin, true);
    zoom_to_rect(&s, 500, 500, 500, 500);
    // The click cleared the automatic bit, so this autorange leaves view_scale at 2.
    scale_autorange(&s, kAutoMargin, true);
    EXPECT_EQ(s.view_scale, 2);
}

TEST(Camera, SnapAspectRatio) {
    // Values near 1, 1.2 and 4/3 snap to them and 7.4 snaps to 7, while 2.7, 4.96, 5 and 0.5 pass
    // unchanged.
    const double cases[][2] = {{1.02, 1},    {1.22, 1.2}, {1.3, 4.0 / 3}, {2.7, 2.7},
                               {4.96, 4.96}, {5, 5},      {7.4, 7},       {0.5, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(snap_aspect_ratio(c[0]), c[1]) << c[0];
}

} // namespace
