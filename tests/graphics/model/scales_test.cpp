// The subplot's limits, mappings, layout and transforms, on a freshly reset
// record whose plot and outer rectangles are 0..1000 in x and y.
#include "graphics/model/scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Zeroes the record before subplot_reset, so any field the reset leaves alone starts at 0;
// SetLimitsFixesExactly relies on this when it expects limit_state 0 on y.
SubplotRecord fresh() {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    return s;
}

// Writes the limits and state straight into the record without remapping, so a later
// scale_autorange or transform sees them as given.
void set_limits(SubplotRecord* s, int axis, double lo, double hi, int32_t state) {
    s->limit_min[axis] = lo;
    s->limit_max[axis] = hi;
    s->limit_state[axis] = state;
}

// Relative closeness, for values of any size.
void expect_close(double actual, double expected, const char* what) {
    // The tolerance is 1e-12 of the expected value plus 1e-12, so an expected 0 still allows 1e-12
    // and an expected 1e23 allows about 1e11.
    EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected) + 1e-12) << what;
}

// Maps one x alone: y and z are null, so only the x mapping runs.
double drawing_x(const SubplotRecord& s, double x) {
    double out = 0;
    transform_points(&s, &x, nullptr, nullptr, 1, &out, nullptr, nullptr);
    return out;
}

// The same for y, through whichever y mapping alt_current picks.
double drawing_y(const SubplotRecord& s, double y) {
    double out = 0;
    transform_points(&s, nullptr, &y, nullptr, 1, nullptr, &out, nullptr);
    return out;
}

TEST(Scales, AutorangeCases) {
    // Six decades: the [-3,100] case starts at 1e-4, and ln(100 / 1e-4) = ln(1e6).
    const double ln = std::log(1e6);
    // The expected values come from a plot 1000 wide with the margin fraction m split over both
    // ends: m 0.04 leaves 960, with 20 on each side. For [0,10] on x this gives scale 960 / 10 =
    // 96 and offset 20, so 0 maps to 20 and 10 to 980; on y the sign flips and the offset becomes
    // 980. A single 5 widens to [4,6], giving scale 480. Log axes use natural logs: scale 960 /
    // ln(hi / lo), offset 20 minus ln(lo) times the scale.
    struct Case {
        const char* what;
        int axis; // 0 x, 1 y, 3 alternate y
        uint32_t flags;
        double lo, hi, m;
        bool loose;
        double scale, offset;
        // Written to limit_state. The explicit case passes 2, and its narrow span stands even when
        // loose, where the same span at 1 widens to a width of 1, giving scale 1000 and offset
        // -1e10 * 1000.
        int32_t state = 1;
    } cases[] = {
        {"[0,10] on x", 0, 0, 0, 10, 0.04, true, 96, 20},
        {"[0,10] on y runs up", 1, 0, 0, 10, 0.04, true, -96, 980},
        {"[0,10] on the alternate y", 3, 0, 0, 10, 0.04, true, -96, 980},
        {"a single value spans [4,6]", 0, 0, 5, 5, 0.04, true, 480, 20 - 4 * 480.0},
        {"log [-3,100] starts at 1e-4", 0, 0x1, -3, 100, 0.04, true, 960 / ln,
         20 - std::log(1e-4) * 960 / ln},
        {"log [1e-5,1e5] keeps all ten decades of positive data", 0, 0x1, 1e-5, 1e5, 0.04, true,
         960 / std::log(1e10), 20 - std::log(1e-5) * 960 / std::log(1e10)},
        {"log [100,100] spans one part in a million", 0, 0x8, 100, 100, 0.04, true,
         960 / std::log(1.000001), 20 - std::log(100) * 960 / std::log(1.000001)},
        // Narrow spans map as they are, whatever their units; only one
        // below a ten-billionth of the limits' magnitude is widened.
        {"tight 0..1e-20 stands", 0, 0, 0, 1e-20, 0, false, 1e23, 0},
        {"loose 0..1e-20 stands", 0, 0, 0, 1e-20, 0, true, 1e23, 0},
        {"loose 0.1..0.1+1e-9 stands", 0, 0, 0.1, 0.1 + 1e-9, 0, true, 1000 / (0.1 + 1e-9 - 0.1),
         -0.1 * 1000 / (0.1 + 1e-9 - 0.1)},
        {"loose 1e10..1e10+0.1 widens to 1", 0, 0, 1e10, 1e10 + 0.1, 0, true, 1000, -1e13},
        {"tight 1e10..1e10+0.1 stands", 0, 0, 1e10, 1e10 + 0.1, 0, false,
         1000 / (1e10 + 0.1 - 1e10), -1e10 * 1000 / (1e10 + 0.1 - 1e10)},
        {"explicit 1e10..1e10+0.1 stands", 0, 0, 1e10, 1e10 + 0.1, 0, true,
         1000 / (1e10 + 0.1 - 1e10), -1e10 * 1000 / (1e10 + 0.1 - 1e10), 2},
        {"0..0 keeps a finite scale", 0, 0, 0, 0, 0, true, 500, 500},
        {"an infinite limit leaves the near-zero scale", 0, 0, -INFINITY, 0, 0.04, true, 1e-30, 20},
    };
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        s.scale_flags = c.flags;
        set_limits(&s, 0, 0, 1, 1); // x must not be empty for y to map
        set_limits(&s, c.axis, c.lo, c.hi, c.state);
        scale_autorange(&s, c.m, c.loose);
        // got[1] is read as the scale, so in SubplotRecord each offset field must be directly
        // followed by its scale; axis 3 reads the alternate pair.
        const double* got = c.axis == 0 ? &s.offset_x : c.axis == 1 ? &s.offset_y : &s.offset_alt;
        expect_close(got[1], c.scale, c.what);
        expect_close(got[0], c.offset, c.what);
        // Every case, the infinite one included, leaves scale_valid at 1.
        EXPECT_EQ(s.scale_valid, 1) << c.what;
    }
}

TEST(Scales, AutorangeEndpointsLandOnTheMargins) {
    SubplotRecord s = fresh();
    set_limits(&s, 0, 0, 10, 1);
    set_limits(&s, 1, 4, 4, 1); // one y value shows [3, 5]
    // kAutoMargin gives the same 20-unit ends as m 0.04 here: x 0 lands at 20 and 10 at 980.
    scale_autorange(&s, kAutoMargin, true);
    EXPECT_DOUBLE_EQ(drawing_x(s, 0), 20);
    EXPECT_DOUBLE_EQ(drawing_x(s, 10), 980);
    // y runs up, so the low end 3 of the widened [3,5] lands at the bottom margin, 980.
    EXPECT_DOUBLE_EQ(drawing_y(s, 3), 980);
    EXPECT_DOUBLE_EQ(drawing_y(s, 5), 20);
}

TEST(Scales, EmptyLimitsGiveTheTinyScales) {
    SubplotRecord s = fresh();
    // Preset to 7, so the test shows that the empty case clears the alternate mapping to 0 instead
    // of leaving it.
    s.offset_alt = 7;
    s.scale_alt = 7;
    // No limits were set, so every axis is empty: x and y get the 1e-9 scale and offset 0, and
    // scale_valid drops to 0.
    scale_autorange(&s, kAutoMargin, true);
    EXPECT_EQ(s.scale_x, 1e-9);
    EXPECT_EQ(s.scale_y, 1e-9);
    EXPECT_EQ(s.offset_x, 0);
    EXPECT_EQ(s.scale_alt, 0);
    EXPECT_EQ(s.offset_alt, 0);
    EXPECT_EQ(s.scale_valid, 0);
    // An empty y beside data in x shows [-1, 1].
    set_limits(&s, 0, 0, 10, 1);
    scale_autorange(&s, kAutoMargin, true);
    EXPECT_DOUBLE_EQ(drawing_y(s, -1), 980);
    EXPECT_DOUBLE_EQ(drawing_y(s, 1), 20);
}

TEST(Scales, ExtendCountsPointsInsideTheOtherAxisLimits) {
    SubplotRecord s = fresh();
    scale_reset_limits(&s, true);
    scale_set_auto_limits(&s, 1, 0, 0, 1, 1, 0); // y explicit [0, 1]
    const double x[2] = {5, 7}, y[2] = {2, 0.5};
    // (5, 2) has its y outside the explicit [0, 1] and is left out of x, so only (7, 0.5) counts
    // and x becomes 7..7; y is explicit, so neither point moves it.
    scale_extend(&s, x, y, nullptr, 2);
    EXPECT_EQ(s.limit_min[0], 7);
    EXPECT_EQ(s.limit_max[0], 7);
    EXPECT_EQ(s.limit_min[1], 0);
    EXPECT_EQ(s.limit_max[1], 1);
    EXPECT_EQ(s.limit_state[0], kLimitAuto);
    EXPECT_EQ(s.limit_state[1], kLimitExplicit);
    // Without z the z limits take in 0.
    EXPECT_EQ(s.limit_min[2], 0);
    EXPECT_EQ(s.limit_max[2], 0);
}

TEST(Scales, LogAutorangeStartsAtTheLeastPositiveValue) {
    // x = 0:10 against x .^ 2 on log-log axes: the zero is left out, and
    // the positive values fill the plot from 1 to 10 (and 1 to 100).
    SubplotRecord s = fresh();
    // Log on both x and y; the zero in each is left out of the limits, so the lower ends are the
    // least positive values, 1 and 1.
    s.scale_flags = 0x3;
    scale_reset_limits(&s, false);
    double x[11], y[11];
    for (int i = 0; i <= 10; ++i) {
        x[i] = i;
        y[i] = i * i;
    }
    scale_extend(&s, x, y, nullptr, 11);
    EXPECT_NEAR(drawing_x(s, 1), 20, 1e-3);
    EXPECT_NEAR(drawing_x(s, 10), 980, 1e-3);
    EXPECT_NEAR(drawing_y(s, 1), 980, 1e-3);
    EXPECT_NEAR(drawing_y(s, 100), 20, 1e-3);
    // New limits forget the old least value.
    scale_reset_limits(&s, false);
    // 0 in x and -1 in y are not positive, so the least positive values are now 5 and 2, not the 1
    // from the first pass.
    const double x2[3] = {5, 0, 50}, y2[3] = {-1, 2, 20};
    scale_extend(&s, x2, y2, nullptr, 3);
    EXPECT_NEAR(drawing_x(s, 5), 20, 1e-3);
    EXPECT_NEAR(drawing_y(s, 2), 980, 1e-3);
}

TEST(Scales, ExtendSkipsNaNAndInfinities) {
    SubplotRecord s = fresh();
    scale_reset_limits(&s, false);
    // Each coordinate is filtered on its own: x's 1 counts although its y is NaN, and y's 3 counts
    // although its x is infinite.
    const double x[4] = {NAN, 1, INFINITY, 4};
    const double y[4] = {2, NAN, 3, -INFINITY};
    const double z[4] = {-INFINITY, 5, INFINITY, 6};
    scale_extend(&s, x, y, z, 4);
    EXPECT_EQ(s.limit_min[0], 1);
    EXPECT_EQ(s.limit_max[0], 4);
    EXPECT_EQ(s.limit_min[1], 2);
    EXPECT_EQ(s.limit_max[1], 3);
    EXPECT_EQ(s.limit_min[2], 5);
    EXPECT_EQ(s.limit_max[2], 6);
    // The rest still shows: a real mapping, not the near-zero scale.
    EXPECT_NEAR(s.scale_x, 960.0 / 3, 1e-9);
    EXPECT_NEAR(s.scale_y, -960.0, 1e-9);
}

TEST(Scales, ExtendGrowsTheSelectedAlternateAxis) {
    SubplotRecord s = fresh();
    scale_reset_limits(&s, false);
    // With alt_selected set, y data goes to limit 3, and limit 1 stays at the empty 1e30 left by
    // the reset.
    s.alt_selected = 1;
    const double x[2] = {0, 1}, y[2] = {-5, 5};
    scale_extend(&s, x, y, nullptr, 2);
    EXPECT_EQ(s.limit_min[3], -5);
    EXPECT_EQ(s.limit_state[1], kLimitAuto);
    EXPECT_EQ(s.limit_min[1], 1e30);
    // -960 over the span of 10 from -5 to 5.
    EXPECT_DOUBLE_EQ(s.scale_alt, -96);
}

TEST(Scales, IncludeZeroUsesTheAxisBase) {
    SubplotRecord s = fresh();
    s.scale_flags = 0x2; // log y
    scale_reset_limits(&s, false);
    const double x[2] = {2, 5}, y[2] = {10, 100};
    scale_extend(&s, x, y, nullptr, 2);
    // On the log y axis the base is 1 rather than 0, so y's lower limit becomes 1; x, which is
    // linear, takes in 0.
    scale_include_zero(&s, true, true, false);
    EXPECT_EQ(s.limit_min[0], 0);
    EXPECT_EQ(s.limit_max[0], 5);
    EXPECT_EQ(s.limit_min[1], 1);
    EXPECT_EQ(s.limit_max[1], 100);
    // A fixed axis stays.
    scale_set_limits(&s, 3, 4, 0, 0);
    scale_include_zero(&s, true, false, false);
    EXPECT_EQ(s.limit_min[0], 3);
}

TEST(Scales, AutoLimitsWithAnEmptyPairKeepThatMapping) {
    SubplotRecord s = fresh();
    scale_reset_limits(&s, false);
    const double x[2] = {0, 1}, y[2] = {0, 50};
    scale_extend(&s, x, y, nullptr, 2);
    const double offset_y = s.offset_y, scale_y = s.scale_y;
    s.limit_max[1] = 70; // grown since, not yet mapped
    // The y pair (1, 0) has its low above its high and is empty, so y keeps the mapping from the
    // data and ignores the grown 70; x becomes explicit [0, 10], with scale 96 as in the autorange
    // cases.
    scale_set_auto_limits(&s, 0, 10, 1, 0, 1, 0);
    EXPECT_EQ(s.offset_y, offset_y);
    EXPECT_EQ(s.scale_y, scale_y);
    EXPECT_EQ(s.limit_state[1], kLimitAuto);
    EXPECT_EQ(s.limit_state[0], kLimitExplicit);
    EXPECT_DOUBLE_EQ(s.scale_x, 96);
}

TEST(Scales, APairWithAnInfinityIsNoLimit) {
    SubplotRecord s = fresh();
    scale_reset_limits(&s, false);
    const double x[2] = {0, 10}, y[2] = {0, 50};
    scale_extend(&s, x, y, nullptr, 2);
    const double scale_x = s.scale_x, scale_y = s.scale_y;
    // A pair with an infinite end sets nothing, so both scales stay as they were mapped from the
    // data.
    scale_set_auto_limits(&s, 0, INFINITY, -INFINITY, 1, 0, 0);
    EXPECT_EQ(s.scale_x, scale_x);
    EXPECT_EQ(s.scale_y, scale_y);
    // NaN and infinite ends in the fixed-limit calls are refused too, so every axis stays auto and
    // keeps the data's limits.
    scale_set_limits(&s, NAN, 1, 0, INFINITY);
    scale_set_fixed_limits(&s, -INFINITY, INFINITY, 0, INFINITY, 0, INFINITY);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(s.limit_state[axis], kLimitAuto) << axis;
    EXPECT_EQ(s.limit_max[0], 10);
    EXPECT_EQ(s.limit_max[1], 50);
    EXPECT_GT(s.scale_x, 0);
}

TEST(Scales, SetLimitsFixesExactly) {
    SubplotRecord s = fresh();
    scale_set_limits(&s, 2, 5, 1, 0); // y pair empty: y stays
    EXPECT_EQ(s.limit_state[0], kLimitFixed);
    EXPECT_EQ(s.limit_state[1], 0);
    // Fixed limits fill the plot rectangle 0..1000 exactly, with no margin.
    EXPECT_DOUBLE_EQ(drawing_x(s, 2), 0);
    EXPECT_DOUBLE_EQ(drawing_x(s, 5), 1000);
    s.alt_selected = 1;
    // With alt_selected set, the y pair goes to the alternate axis: -1..1 over 1000 gives -500.
    scale_set_limits(&s, 1, 0, -1, 1);
    EXPECT_EQ(s.limit_state[3], kLimitFixed);
    EXPECT_DOUBLE_EQ(s.scale_alt, -500);
    // The x pair (1, 0) is empty; y is fixed at 10..20 and z at 0..1.
    scale_set_fixed_limits(&s, 1, 0, 10, 20, 0, 1);
    EXPECT_EQ(s.limit_state[1], kLimitFixed);
    EXPECT_EQ(s.limit_max[2], 1);
    double lo = 0, hi = 0;
    // Null pointers skip the x and z outputs.
    scale_get_limits(&s, nullptr, nullptr, &lo, &hi, nullptr, nullptr);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
}

TEST(Scales, FlagsKeepTheirNamedBitsAfterTheFirstCall) {
    SubplotRecord s = fresh();
    set_limits(&s, 0, 1, 100, 1);
    // The first call sets the flags outright; x 1..100 on a log axis maps two decades over 960,
    // and ln(100) = 2 ln(10), hence 480 / ln(10).
    scale_set_flags(&s, 0x1, 0x13);
    EXPECT_EQ(s.scale_flags, 0x1u);
    EXPECT_EQ(s.scale_flags_set, 1);
    EXPECT_DOUBLE_EQ(s.scale_x, 480 / std::log(10.0)); // the first call maps
    // Later calls keep from the old flags only the bits named in the second argument: 0x1 kept
    // plus 0x202 gives 0x203, and then 0x3 of 0x203 plus 0x10 gives 0x13, dropping 0x200.
    scale_set_flags(&s, 0x2 | 0x200, 0x1);
    EXPECT_EQ(s.scale_flags, 0x203u);
    scale_set_flags(&s, 0x10, 0x3);
    EXPECT_EQ(s.scale_flags, 0x13u);
    EXPECT_EQ(s.scale_kind, 0x3);
}

TEST(Scales, EqualAspectNewlySetAppliesOverFixedAxes) {
    SubplotRecord s = fresh();
    // Called once beforehand, so the 0x40 below arrives through a later call.
    scale_set_flags(&s, 0, 0);
    scale_set_limits(&s, 0, 10, 0, 100);
    // Both axes take the smaller scale, 10, from y's 100 over 1000, so x's 10 units span 100 and
    // sit centred, with 5 at 500.
    scale_set_flags(&s, 0x40, 0);
    EXPECT_DOUBLE_EQ(s.scale_x, 10);
    EXPECT_DOUBLE_EQ(s.scale_y, -10);
    EXPECT_DOUBLE_EQ(drawing_x(s, 5), 500); // re-centred
    EXPECT_EQ(s.limit_state[0], kLimitFixed);
    EXPECT_EQ(s.limit_state[1], kLimitFixed);
}

TEST(Scales, LogTransformRepeatsThePreviousPointForNonPositiveValues) {
    SubplotRecord s = fresh();
    // Log x maps x to offset plus scale times ln(x), here 5 + 2 ln(x).
    s.scale_flags = 0x1;
    s.offset_x = 5;
    s.scale_x = 2;
    double x[3] = {10, -1, 100};
    // The output may alias the input.
    transform_points(&s, x, nullptr, nullptr, 3, x, nullptr, nullptr); // in place
    EXPECT_DOUBLE_EQ(x[0], 5 + 2 * std::log(10.0));
    // -1 has no log, so it repeats the previous output instead of breaking the line.
    EXPECT_DOUBLE_EQ(x[1], x[0]);
    EXPECT_DOUBLE_EQ(x[2], 5 + 2 * std::log(100.0));
    const double first_negative[2] = {-1, 10};
    double out[2], depth[2] = {7, 7};
    // A non-positive first value has no previous output and becomes NaN.
    transform_points(&s, first_negative, nullptr, nullptr, 2, out, nullptr, depth);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_DOUBLE_EQ(out[1], 5 + 2 * std::log(10.0));
    // With no z given, depth is written as 0 over its preset 7.
    EXPECT_EQ(depth[1], 0);
}

TEST(Scales, DrawingToDataInvertsTheTransform) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool alt;
    } cases[] = {{"linear", 0, false},
                 {"log", 0x3, false},
                 {"dB y", 0x18, false},
                 {"linear alternate", 0, true},
                 {"log alternate", 0x100, true}};
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        s.scale_flags = c.flags;
        set_limits(&s, 0, 0.5, 70, 1);
        set_limits(&s, 1, 0.25, 40, 1);
        set_limits(&s, 3, 0.125, 900, 1);
        scale_autorange(&s, kAutoMargin, true);
        // alt_current picks the alternate y mapping for both the transform and its inverse; every
        // limit starts above 0, so the log cases have finite ends.
        s.alt_current = c.alt ? 1 : 0;
        const double x[3] = {0.5, 3, 70}, y[3] = {0.25, 3, 40};
        const double ya[3] = {0.125, 3, 900};
        const double* yin = c.alt ? ya : y;
        double X[3], Y[3];
        transform_points(&s, x, yin, nullptr, 3, X, Y, nullptr);
        for (int i = 0; i < 3; ++i) {
            double bx = 0, by = 0;
            drawing_to_data(&s, X[i], Y[i], &bx, &by);
            expect_close(bx, x[i], c.what);
            expect_close(by, yin[i], c.what);
        }
    }
}

TEST(Scales, LengthsLinesAndDeltas) {
    SubplotRecord s = fresh();
    s.offset_x = 10;
    s.scale_x = 4;
    s.offset_y = 500;
    s.scale_y = -2;
    const double v[2] = {3, -1};
    double lx[2], ly[2];
    // transform_lengths applies only the scales and no offsets: 3 * 4 = 12 and -1 * -2 = 2.
    transform_lengths(&s, 2, v, v, lx, ly);
    EXPECT_EQ(lx[0], 12);
    EXPECT_EQ(ly[1], 2);
    // x + y = 3 through (1, 2) and (3, 0), mapped.
    double p = 0, q = 0, r = 0;
    // The line a x + b y = c in data becomes p X + q Y = r in drawing units: (1, 2) maps to (14,
    // 496) and (3, 0) maps to (22, 500), and both lie on it.
    transform_line(&s, 1, 1, 3, &p, &q, &r);
    EXPECT_DOUBLE_EQ(p * (10 + 4 * 1.0) + q * (500 - 2 * 2.0), r);
    EXPECT_DOUBLE_EQ(p * (10 + 4 * 3.0) + q * 500, r);
    // 2 y = 6 is the level line y = 3, which maps to 500 - 2 * 3 = 494.
    transform_line(&s, 0, 2, 6, &p, &q, &r); // y = 3
    EXPECT_EQ(p, 0);
    EXPECT_EQ(r, 494);
    double dx = 0, dy = 0;
    // Deltas divide by the scales: 8 / 4 = 2 and 4 / -2 = -2.
    drawing_delta_to_data(&s, 8, 4, &dx, &dy);
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, -2);
    s.scale_flags = 0x1;
    drawing_delta_to_data(&s, 8, 0, &dx, nullptr);
    EXPECT_DOUBLE_EQ(dx, std::exp(-2.0));
}

TEST(Scales, PerspectivePointsAtTheEyeBreakTheLine) {
    SubplotRecord s = fresh();
    s.is_3d = 1;
    s.orthographic = 0;
    s.inv_aspect[0] = s.inv_aspect[1] = s.inv_aspect[2] = 1;
    const double rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::memcpy(s.view_row0, rows[0], sizeof rows[0]);
    std::memcpy(s.view_row1, rows[1], sizeof rows[1]);
    std::memcpy(s.view_row2, rows[2], sizeof rows[2]);
    s.offset_x = 500;
    s.scale_x = 100;
    s.offset_y = 500;
    s.scale_y = -100;
    const double x[2] = {1, 1}, y[2] = {1, 1}, z[2] = {-2, 0};
    double X[2], Y[2], d[2];
    transform_points(&s, x, y, z, 2, X, Y, d);
    // The first point, at depth -2, lands at half its x and y: 500 + 100 * 0.5 and 500 - 100 *
    // 0.5.
    EXPECT_DOUBLE_EQ(X[0], 550);
    EXPECT_DOUBLE_EQ(Y[0], 450);
    EXPECT_EQ(d[0], -2);
    // At z 0 the point sits at the eye, so all three outputs are NaN and the line breaks there.
    EXPECT_TRUE(std::isnan(X[1]) && std::isnan(Y[1]) && std::isnan(d[1]));
    // Orthographic divides by the fixed w of the third row.
    s.orthographic = 1;
    s.view_row2[3] = -1;
    transform_points(&s, x, y, nullptr, 2, X, Y, d);
    // With no z, the fixed w of -1 leaves x at full size, 500 + 100 * 1, and the depth is -1.
    EXPECT_DOUBLE_EQ(X[1], 600);
    EXPECT_EQ(d[1], -1);
}

TEST(Scales, VisibleRanges) {
    SubplotRecord s = fresh();
    set_limits(&s, 0, 0, 10, 1);
    set_limits(&s, 1, 0, 10, 1);
    set_limits(&s, 3, 100, 200, 1);
    scale_autorange(&s, kAutoMargin, true);
    double lo = 0, hi = 0;
    // The visible range maps the plot rectangle's 0..1000 back to data: (0 - 20) / 96 and (1000 -
    // 20) / 96.
    scale_visible_x(&s, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, -20 / 96.0);
    EXPECT_DOUBLE_EQ(hi, 980 / 96.0);
    scale_visible_y(&s, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, -20 / 96.0);
    EXPECT_DOUBLE_EQ(hi, 980 / 96.0);
    s.alt_selected = 1;
    scale_visible_y(&s, &lo, &hi);
    // The alternate 100..200 has scale 9.6, so the left edge is 100 - 20 / 9.6.
    EXPECT_DOUBLE_EQ(lo, 100 - 100 * 20 / 960.0);
    // A huge scale or an edge that maps to NaN gives the limits.
    s.scale_x = 1e10;
    scale_visible_x(&s, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    s.scale_x = 96;
    s.offset_x = NAN;
    scale_visible_x(&s, nullptr, &hi);
    EXPECT_EQ(hi, 10);
}

// Margins of 5 and 2 character widths of 12 (left, right), 1.5 title lines
// of 20 and 2 label lines of 20 (top, bottom).
SubplotRecord with_margins() {
    SubplotRecord s = fresh();
    s.margin_left = 5;
    s.margin_right = 2;
    s.margin_top = 1.5;
    s.margin_bottom = 2;
    return s;
}

TEST(Scales, LayoutInsideTheMargins) {
    // The margins are multiples of the character width 12 and the line height 20: left 5 * 12 =
    // 60, right 1000 - 2 * 12 = 976, top 1.5 * 20 = 30, bottom 1000 - 2 * 20 = 960. With y running
    // up, the top and bottom come from the other ends, 970 and 40. A centred label 2 wide moves
    // the left edge to 84, the alternate axis moves the right edge in to 940, and the last case's
    // options leave no margins.
    struct Case {
        const char* what;
        double outer[4];
        double centered_w;
        bool alt_axis;
        uint32_t options;
        double plot[4];
    } cases[] = {
        {"screen", {0, 1000, 0, 1000}, 0, false, kSubplotDefaultOptions, {60, 976, 30, 960}},
        {"y up", {0, 1000, 1000, 0}, 0, false, kSubplotDefaultOptions, {60, 976, 970, 40}},
        {"centred y label",
         {0, 1000, 0, 1000},
         2,
         false,
         kSubplotDefaultOptions,
         {84, 976, 30, 960}},
        {"alternate axis", {0, 1000, 0, 1000}, 0, true, kSubplotDefaultOptions, {60, 940, 30, 960}},
        {"no margins", {10, 500, 0, 300}, 0, false, 0x382d6b, {10, 500, 0, 300}},
    };
    for (const Case& c : cases) {
        SubplotRecord s = with_margins();
        s.centered_label_width = c.centered_w;
        s.alt_axis_shown = c.alt_axis ? 1 : 0;
        s.options = c.options;
        scale_set_rect(&s, c.outer[0], c.outer[1], c.outer[2], c.outer[3]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.plot_rect[k], c.plot[k]) << c.what << " " << k;
            EXPECT_EQ(s.outer_rect[k], c.outer[k]) << c.what << " " << k;
        }
        // A rectangle with room clears every layout flag.
        EXPECT_EQ(s.layout_flags, 0u) << c.what;
        EXPECT_EQ(s.tick_line_height<0, c.outer[2]> c.outer[3]) << c.what;
        double x0 = 0, y1 = 0;
        // scale_get_rect returns the outer rectangle, not the plot rectangle.
        scale_get_rect(&s, &x0, nullptr, nullptr, &y1);
        EXPECT_EQ(x0, c.outer[0]) << c.what;
        EXPECT_EQ(y1, c.outer[3]) << c.what;
    }
}

TEST(Scales, NoRoomGivesZeroScales) {
    struct Case {
        const char* what;
        double margin_top;
        double outer[4];
        uint32_t flags;
    } cases[] = {
        {"title row taller than the subplot", 60, {0, 1000, 0, 1000}, 3},
        {"no width", 0, {0, 60, 0, 1000}, 2},
        {"no height", 0, {0, 1000, 500, 500}, 2},
    };
    for (const Case& c : cases) {
        SubplotRecord s = with_margins();
        s.margin_top = c.margin_top;
        set_limits(&s, 0, 0, 10, 1);
        // Preset to 3, so the test shows the alternate scale is left as it was.
        s.scale_alt = 3;
        scale_set_rect(&s, c.outer[0], c.outer[1], c.outer[2], c.outer[3]);
        EXPECT_EQ(s.layout_flags, c.flags) << c.what;
        EXPECT_EQ(s.scale_x, 0) << c.what;
        EXPECT_EQ(s.offset_y, 0) << c.what;
        EXPECT_EQ(s.scale_alt, 3) << c.what;
        // The plot rectangle collapses to zero width and zero height.
        EXPECT_EQ(s.plot_rect[0], s.plot_rect[1]) << c.what;
        EXPECT_EQ(s.plot_rect[2], s.plot_rect[3]) << c.what;
    }
}

TEST(Scales, FixedAxesFollowTheRectangle) {
    SubplotRecord s = fresh();
    scale_set_limits(&s, 0, 10, 0, 10);
    // Fixed limits are remapped to the new rectangle: x 0..10 spans 0..500, and y 10 sits at the
    // top.
    scale_set_rect(&s, 0, 500, 0, 1000);
    EXPECT_DOUBLE_EQ(drawing_x(s, 0), 0);
    EXPECT_DOUBLE_EQ(drawing_x(s, 10), 500);
    EXPECT_DOUBLE_EQ(drawing_y(s, 10), 0);
}

// The drawing coordinates of x 2 and 5, y -1 and 1, alternate y 0 and 4.
struct Shown {
    // In order: x 2, x 5, y -1, y 1, alternate y 0 and alternate y 4.
    double v[6];
};

// Takes the record by value, so switching alt_current here leaves the caller's record unchanged.
Shown shown(SubplotRecord s) {
    Shown out;
    out.v[0] = drawing_x(s, 2);
    out.v[1] = drawing_x(s, 5);
    s.alt_current = 0;
    out.v[2] = drawing_y(s, -1);
    out.v[3] = drawing_y(s, 1);
    s.alt_current = 1;
    out.v[4] = drawing_y(s, 0);
    out.v[5] = drawing_y(s, 4);
    return out;
}

// A fixed subplot shrunk to nothing and given its room back shows its
// limits as before, rather than a mapping divided by the empty rectangle.
TEST(Scales, DegenerateLayoutThenRecover) {
    struct Case {
        const char* what;
        uint32_t flags;
        double margin_top;
        double outer[4];
    } cases[] = {
        {"no width", 0, 0, {0, 0, 0, 1000}},
        {"title row too tall", 0, 60, {0, 1000, 0, 1000}},
        {"no width, equal aspect", 0x40, 0, {0, 0, 0, 1000}},
        {"no height", 0, 0, {0, 1000, 500, 500}},
    };
    for (const Case& c : cases) {
        SubplotRecord s = fresh();
        s.scale_flags = c.flags;
        // x is fixed at 2..5 and y at -1..1; alt_selected then routes the second y pair, 0..4, to
        // the alternate axis.
        scale_set_limits(&s, 2, 5, -1, 1);
        s.alt_selected = 1;
        scale_set_limits(&s, 1, 0, 0, 4);
        const Shown before = shown(s);
        s.margin_top = c.margin_top;
        scale_set_rect(&s, c.outer[0], c.outer[1], c.outer[2], c.outer[3]);
        // Each squeeze sets layout bit 2.
        ASSERT_NE(s.layout_flags & 2, 0u) << c.what;
        s.margin_top = 0;
        // Gives back the full room of a fresh record.
        scale_set_rect(&s, 0, 1000, 0, 1000);
        EXPECT_EQ(s.layout_flags, 0u) << c.what;
        const Shown after = shown(s);
        for (int k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(after.v[k], before.v[k]) << c.what << " " << k;
        EXPECT_EQ(s.limit_state[0], kLimitFixed) << c.what;
        EXPECT_EQ(s.limit_state[3], kLimitFixed) << c.what;
    }
    // Without the equal aspect the limits fill the rectangle exactly.
    SubplotRecord s = fresh();
    scale_set_limits(&s, 2, 5, -1, 1);
    const Shown exact = shown(s);
    // 2 and 5 land at 0 and 1000; y -1 lands at 1000 and 1 at 0.
    EXPECT_DOUBLE_EQ(exact.v[0], 0);
    EXPECT_DOUBLE_EQ(exact.v[1], 1000);
    EXPECT_DOUBLE_EQ(exact.v[2], 1000);
    EXPECT_DOUBLE_EQ(exact.v[3], 0);
}

TEST(Scales, ClampTranslateAndCompare) {
    SubplotRecord a = fresh(), b = fresh();
    const double rect[4] = {100, 300, 400, 50}; // y runs up
    std::memcpy(a.plot_rect, rect, sizeof rect);
    double x = 300, y = 500;
    // (300, 500) lies beyond the rectangle's y range 50..400 and is pulled to 400; true reports
    // that it moved.
    EXPECT_TRUE(clamp_to_plot_rect(&a, &x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    x = 150;
    y = 60;
    // (150, 60) is inside, so nothing moves and the result is false.
    EXPECT_FALSE(clamp_to_plot_rect(&a, &x, &y));
    // Carries the point from a's rectangle into b's fresh 0..1000 rectangle, keeping its distance
    // from the first x and first y edges: 150 - 100 = 50 and 60 - 400 = -340.
    subplot_translate_point(&a, &b, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, -340);
    a.scale_x = b.scale_x = 2;
    a.scale_y = b.scale_y = -3;
    a.offset_x = 120; // 20 from its left edge, as b's
    b.offset_x = 20;
    a.offset_y = 400;
    b.offset_y = 5;
    // With true, equal scales whose offsets differ by the rectangles' left edges pass; with false
    // the same pair fails.
    EXPECT_TRUE(scale_same_mapping(&a, &b, true));
    EXPECT_FALSE(scale_same_mapping(&a, &b, false));
    b.scale_flags = 0x8;
    // A differing flag bit makes the check fail.
    EXPECT_FALSE(scale_same_mapping(&a, &b, true));
    EXPECT_TRUE(scale_y_down(&a));
}

TEST(Scales, ResetLimitsLeavesFixedAndPressedAxes) {
    SubplotRecord s = fresh();
    set_limits(&s, 0, 1, 2, kLimitFixed);
    set_limits(&s, 1, 1, 2, kLimitAuto | kLimitPressBit);
    set_limits(&s, 2, 1, 2, kLimitExplicit);
    s.alt_axis_shown = 1;
    // x is fixed and y is pressed, so both keep 1. Explicit z goes back to the empty 1e30 as auto,
    // the alternate axis becomes auto, and alt_axis_shown is cleared.
    scale_reset_limits(&s, true);
    EXPECT_EQ(s.limit_min[0], 1);
    EXPECT_EQ(s.limit_min[1], 1);
    EXPECT_EQ(s.limit_min[2], 1e30);
    EXPECT_EQ(s.limit_state[2], kLimitAuto);
    EXPECT_EQ(s.limit_state[3], kLimitAuto);
    EXPECT_EQ(s.alt_axis_shown, 0);
}

} // namespace
