// Zoom, pan, synchronisation and the overview drag on subplots whose plot
// rectangle is 1000 x 600 and whose limits are shown exactly.
#include "graphics/render/input/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/model/scales.h"

namespace {

SubplotRecord plot(double x0, double x1, double y0, double y1, uint32_t flags = 0) {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    scale_set_rect(&s, 0, 1000, 0, 600);
    s.scale_flags = flags;
    scale_set_limits(&s, x0, x1, y0, y1);
    return s;
}

// The drawing x of data x.
double drawing_x(const SubplotRecord& s, double x) {
    double X = 0;
    transform_points(&s, &x, nullptr, nullptr, 1, &X, nullptr, nullptr);
    return X;
}

TEST(Zoom, FirstZoomRecordsTheRangeAndLaterZoomsStayInIt) {
    SubplotRecord s = plot(0, 10, 0, 10);
    EXPECT_TRUE(zoom_allowed(&s, true));
    EXPECT_EQ(s.zoom_range_set_x, 1);
    EXPECT_DOUBLE_EQ(s.zoom_min_span_x, 0.5);
    EXPECT_DOUBLE_EQ(s.zoom_max_span_x, 200);
    EXPECT_DOUBLE_EQ(s.zoom_min_span_y, 0.5);
    struct Case {
        double span;
        bool zoom_in, allowed;
    } cases[] = {{0.51, true, true}, {0.505, true, false},  {0.5, true, false},
                 {198, false, true}, {198.1, false, false}, {0.505, false, true}};
    for (const Case& c : cases) {
        scale_set_limits(&s, 0, c.span, 0, c.span);
        EXPECT_EQ(zoom_allowed(&s, c.zoom_in), c.allowed) << c.span << c.zoom_in;
        EXPECT_EQ(zoom_x_allowed(&s, c.zoom_in), c.allowed) << c.span << c.zoom_in;
        // A refused zoom leaves the limits.
        if (c.zoom_in) zoom_to_rect(&s, 500, 500, 300, 300);
        if (!c.zoom_in) zoom_out(&s, 500, 300);
        EXPECT_EQ(s.limit_max[0] == c.span, !c.allowed) << c.span << c.zoom_in;
    }
    // Limits from the scale builtin start a new range at the next zoom.
    scale_lock_all(&s);
    scale_set_auto_limits(&s, 0, 100, 0, 100, 0, 0);
    EXPECT_TRUE(zoom_allowed(&s, true));
    EXPECT_DOUBLE_EQ(s.zoom_min_span_x, 5);
}

TEST(Zoom, EmptyLimitsRecordNoRange) {
    SubplotRecord s = plot(0, 10, 0, 10);
    s.limit_state[1] = kLimitEmpty;
    EXPECT_TRUE(zoom_allowed(&s, true));
    EXPECT_EQ(s.zoom_range_set_x, 1);
    EXPECT_EQ(s.zoom_range_set_y, 0);
}

// 50 x 10 = 500 < 600 makes a click; 30 x 13 is a box.
TEST(Zoom, SmallBoxesAreClicks) {
    struct Case {
        double X0, X1, Y0, Y1;
        double x0, x1, y0, y1;
    } cases[] = {
        {485, 515, 295, 305, 2.5, 7.5, 2.5, 7.5},
        {100, 130, 100, 113, 1, 1.3, (600 - 113) / 60.0, (600 - 100) / 60.0},
        {130, 100, 113, 100, 1, 1.3, (600 - 113) / 60.0, (600 - 100) / 60.0},
    };
    for (const Case& c : cases) {
        SubplotRecord s = plot(0, 10, 0, 10);
        zoom_to_rect(&s, c.X0, c.X1, c.Y0, c.Y1);
        const double got[4] = {s.limit_min[0], s.limit_max[0], s.limit_min[1], s.limit_max[1]};
        const double want[4] = {c.x0, c.x1, c.y0, c.y1};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-12) << c.X0 << " " << c.Y1 << " " << k;
        EXPECT_EQ(s.limit_state[0], kLimitFixed);
        EXPECT_EQ(s.limit_state[1], kLimitFixed);
        // The mapping shows the new limits exactly.
        EXPECT_NEAR(drawing_x(s, c.x0), 0, 1e-9);
    }
}

TEST(Zoom, ClickHalvesAboutThePoint) {
    struct Case {
        uint32_t flags;
        double lo, hi, at, want_lo, want_hi;
    } cases[] = {
        {0, 0, 10, 8, 4, 9},
        {0x1, 1, 100, 10, std::sqrt(10.0), std::sqrt(1000.0)},
    };
    for (const Case& c : cases) {
        SubplotRecord s = plot(c.lo, c.hi, 0, 10, c.flags);
        const double X = drawing_x(s, c.at);
        zoom_to_rect(&s, X, X, 300, 300);
        EXPECT_NEAR(s.limit_min[0], c.want_lo, 1e-9) << c.flags;
        EXPECT_NEAR(s.limit_max[0], c.want_hi, 1e-9) << c.flags;
        SubplotRecord t = plot(c.lo, c.hi, 0, 10, c.flags);
        zoom_x_to_interval(&t, X, X);
        EXPECT_NEAR(t.limit_min[0], c.want_lo, 1e-9) << c.flags;
        EXPECT_NEAR(t.limit_max[0], c.want_hi, 1e-9) << c.flags;
        EXPECT_EQ(t.limit_max[1], 10);
    }
}

TEST(Zoom, OutDoublesAboutThePoint) {
    SubplotRecord s = plot(0, 10, 0, 10);
    zoom_out(&s, 500, 300);
    EXPECT_NEAR(s.limit_min[0], -5, 1e-12);
    EXPECT_NEAR(s.limit_max[0], 15, 1e-12);
    EXPECT_NEAR(s.limit_min[1], -5, 1e-12);
    EXPECT_NEAR(s.limit_max[1], 15, 1e-12);
    SubplotRecord t = plot(0, 10, 0, 10);
    zoom_x_out(&t, 800);
    EXPECT_NEAR(t.limit_min[0], -8, 1e-12);
    EXPECT_NEAR(t.limit_max[0], 12, 1e-12);
    EXPECT_EQ(t.limit_max[1], 10);
    // A logarithmic axis squares its ratios to the point.
    SubplotRecord u = plot(1, 100, 0, 10, 0x1);
    zoom_x_out(&u, drawing_x(u, 10));
    EXPECT_NEAR(u.limit_min[0], 0.1, 1e-12);
    EXPECT_NEAR(u.limit_max[0], 1000, 1e-9);
}

// A logarithmic axis may keep a limit <= 0; the zooms start from what is
// shown there instead of pinning NaN or 0.
TEST(Zoom, LogarithmicLimitsBelowZeroZoomFromTheShownRange) {
    const struct Case {
        const char* what;
        void (*zoom)(SubplotRecord*);
        bool y_too;
        double power; // of the shown x ratio that the new limits span
    } cases[] = {
        {"click", [](SubplotRecord* s) { zoom_to_rect(s, 500, 500, 300, 300); }, true, 0.5},
        {"x click", [](SubplotRecord* s) { zoom_x_to_interval(s, 500, 500); }, false, 0.5},
        {"out", [](SubplotRecord* s) { zoom_out(s, 500, 300); }, true, 2},
        {"x out", [](SubplotRecord* s) { zoom_x_out(s, 500); }, false, 2},
    };
    for (const Case& c : cases) {
        SubplotRecord s = plot(-3, 100, -1, 10, 0x3);
        double shown_lo = 0, shown_hi = 0;
        scale_visible_x(&s, &shown_lo, &shown_hi);
        c.zoom(&s);
        for (int axis = 0; axis < (c.y_too ? 2 : 1); ++axis) {
            const double lo = s.limit_min[axis], hi = s.limit_max[axis];
            EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << c.what << axis;
            EXPECT_GT(lo, 0) << c.what << axis;
            EXPECT_LT(lo, hi) << c.what << axis;
        }
        const double ratio = s.limit_max[0] / s.limit_min[0];
        EXPECT_NEAR(std::log(ratio) / std::log(shown_hi / shown_lo), c.power, 1e-9) << c.what;
    }
}

TEST(Zoom, PanMovesTheLimitsWithTheMapping) {
    SubplotRecord s = plot(1, 100, 0, 10, 0x1);
    s.limit_state[2] = kLimitAuto;
    const double decade = s.scale_x * std::log(10.0);
    scale_drag(&s, decade, 60);
    EXPECT_NEAR(s.limit_min[0], 0.1, 1e-12);
    EXPECT_NEAR(s.limit_max[0], 10, 1e-12);
    double lo = 0, hi = 0;
    scale_visible_x(&s, &lo, &hi);
    EXPECT_NEAR(lo, 0.1, 1e-12);
    // Drawing y grows downwards: a drag down by 60 shows one unit higher.
    EXPECT_NEAR(s.limit_min[1], 1, 1e-12);
    EXPECT_EQ(s.limit_state[0], kLimitFixed);
    EXPECT_EQ(s.limit_state[1], kLimitFixed);
    EXPECT_EQ(s.limit_state[2], kLimitAuto);
    // Along x alone the y axis stays as it is.
    SubplotRecord t = plot(0, 10, 0, 10);
    t.limit_state[1] = kLimitAuto;
    scale_drag_x(&t, 100);
    EXPECT_NEAR(t.limit_min[0], -1, 1e-12);
    EXPECT_EQ(t.limit_min[1], 0);
    EXPECT_EQ(t.limit_state[1], kLimitAuto);
}

// The alternate axis has no limits yet: it keeps its state, so it still
// grows from the data of the next draw.
TEST(Zoom, PanLeavesAnAxisWithoutLimits) {
    SubplotRecord s = plot(0, 10, 0, 10);
    s.limit_state[3] = kLimitAuto;
    scale_drag(&s, 10, 10);
    EXPECT_EQ(s.limit_state[3], kLimitAuto);
    EXPECT_EQ(s.limit_min[3], 1e30);
}

TEST(Zoom, NothingWithoutAMapping) {
    SubplotRecord s = plot(0, 10, 0, 10);
    s.scale_valid = 0;
    zoom_to_rect(&s, 500, 500, 300, 300);
    zoom_out(&s, 500, 300);
    scale_drag(&s, 10, 10);
    EXPECT_EQ(s.limit_max[0], 10);
    EXPECT_EQ(s.zoom_range_set_x, 0);
}

TEST(Sync, AutomaticSourceCopiesNothing) {
    SubplotRecord from = plot(0, 10, 0, 10);
    from.limit_state[0] = kLimitAuto;
    SubplotRecord to = plot(5, 6, 5, 6);
    scale_sync_copy(&from, &to, true, false);
    EXPECT_EQ(to.limit_min[0], 5);
    // y is explicit (fixed) and goes across.
    scale_sync_copy(&from, &to, true, true);
    EXPECT_EQ(to.limit_min[0], 5);
    EXPECT_NEAR(to.limit_max[1], 10, 1e-12);
}

TEST(Sync, OverviewsGiveAndTakeTheInterval) {
    SubplotRecord from = plot(2, 5, 0, 10);
    SubplotRecord to = plot(0, 1, 0, 1);
    scale_set_overview(&to, 0, 1, 0, 1, false);
    scale_sync_copy(&from, &to, true, false);
    EXPECT_NEAR(to.overview_x[0], 2, 1e-12);
    EXPECT_NEAR(to.overview_x[1], 5, 1e-12);
    EXPECT_EQ(to.overview_state, kLimitFixed);
    EXPECT_EQ(to.limit_max[0], 1);
    // A source's own overview is the range it gives.
    SubplotRecord mark = plot(0, 10, 0, 10);
    scale_set_overview(&mark, 3, 4, 0, 0, false);
    mark.overview_state = kLimitFixed;
    SubplotRecord follower = plot(0, 1, 0, 1);
    scale_sync_copy(&mark, &follower, true, true);
    EXPECT_EQ(follower.limit_min[0], 3);
    EXPECT_EQ(follower.limit_max[0], 4);
    EXPECT_NEAR(follower.limit_max[1], 10, 1e-12);
    SubplotRecord flat = plot(0, 10, 0, 10);
    flat.is_3d = 1;
    scale_sync_copy(&flat, &follower, true, true);
    EXPECT_EQ(follower.limit_min[0], 3);
}

// x 0..10 over 1000 units, y 0..10 over 600: overview x [2, 6] spans
// drawing 200 .. 600.
TEST(Overview, EdgeStopsShortOfTheOtherAndDoesNotDrift) {
    SubplotRecord s = plot(0, 10, 0, 10);
    scale_set_overview(&s, 2, 6, 2, 6, false);
    double px = 200, py = 300;
    overview_drag(&s, &px, &py, 1, 900, 300, 10);
    EXPECT_NEAR(s.overview_x[0], 5.9, 1e-12);
    EXPECT_EQ(px, 590);
    overview_drag(&s, &px, &py, 1, 900, 300, 10);
    EXPECT_NEAR(s.overview_x[0], 5.9, 1e-12);
    EXPECT_EQ(px, 590);
    overview_drag(&s, &px, &py, 1, 500, 300, 10);
    EXPECT_NEAR(s.overview_x[0], 5, 1e-12);
    EXPECT_EQ(s.overview_state, kLimitFixed);
    // The y1 edge (top, drawing 240) dragged below y0 (480) stops short.
    py = 240;
    overview_drag(&s, &px, &py, 8, 500, 590, 12);
    EXPECT_NEAR(s.overview_y[1], 2.2, 1e-12);
    EXPECT_EQ(py, 468);
    // The point is kept in the plot; the whole rectangle follows it.
    overview_drag(&s, &px, &py, 15, 2000, 468, 12);
    EXPECT_NEAR(s.overview_x[0], 10, 1e-12);
    EXPECT_EQ(px, 1000);
}

TEST(Overview, EqualAspectDragsKeepTheAspect) {
    const int parts[] = {1, 2, 4, 8, 5, 6, 9, 10};
    for (int part : parts) {
        // Equal scales: 100 drawing units per unit on both axes.
        SubplotRecord s = plot(0, 10, 0, 6, 0x40);
        ASSERT_NEAR(-s.scale_y, s.scale_x, 1e-9);
        scale_set_overview(&s, 2, 6, 1, 3, false);
        double px = 100, py = 100;
        overview_drag(&s, &px, &py, part, 130, 80, 10);
        const double w = s.overview_x[1] - s.overview_x[0], h = s.overview_y[1] - s.overview_y[0];
        EXPECT_NEAR(h / w, 0.5, 1e-12) << part;
        EXPECT_NE(w, 4) << part;
        // Dragging one edge keeps the centre line across it.
        if (part == 1 || part == 2) {
            EXPECT_NEAR(s.overview_y[0] + s.overview_y[1], 4, 1e-12) << part;
        }
        if (part == 4 || part == 8) {
            EXPECT_NEAR(s.overview_x[0] + s.overview_x[1], 8, 1e-12) << part;
        }
        // A corner moves along the diagonal: the opposite one stays.
        if (part == 10) {
            EXPECT_EQ(s.overview_x[0], 2);
            EXPECT_EQ(s.overview_y[0], 1);
        }
    }
}

TEST(Overview, EqualAspectKeepsTheSmallerSideAtLeastMinSize) {
    SubplotRecord s = plot(0, 10, 0, 6, 0x40);
    scale_set_overview(&s, 2, 6, 1, 3, false);
    double px = 200, py = 0;
    overview_drag(&s, &px, &py, 1, 900, 0, 50);
    // Width 100 keeps the height at 50.
    EXPECT_NEAR(s.overview_x[0], 5, 1e-12);
    EXPECT_NEAR(s.overview_y[1] - s.overview_y[0], 0.5, 1e-12);
    EXPECT_EQ(px, 500);
}

} // namespace
