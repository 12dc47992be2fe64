// The orientation and in-circle tests give exact signs where the rounded
// determinant cannot tell: points a few ulps off a line or a circle, with
// differences that doubles hold exactly and ones they do not.
#include "numlib/geometry/predicates.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A point i, j ulps of 0.5 from (0.5, 0.5) against the line y = x through
// (12, 12) and (24, 24): counterclockwise exactly when it lies above.
TEST(Orient2d, SignOfPointsUlpsOffALine) {
    const double ulp = std::ldexp(1.0, -53);
    const double b[2] = {12, 12}, c[2] = {24, 24};
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            const double a[2] = {0.5 + i * ulp, 0.5 + j * ulp};
            const int expected = j > i ? 1 : (j < i ? -1 : 0);
            EXPECT_EQ(geom::orient2d(a, b, c), expected) << i << ", " << j;
        }
}

struct CircleCase {
    double d[2];
    int expected;
};

// The corners of a rectangle lie on one circle; a fourth corner moved one
// ulp toward the centre or away from it. 0.7 - 0.1 is not a double, and
// 2^30 + 1 leaves no room for the ulps of the squares.
TEST(Incircle, SignOfPointsUlpsOffACircle) {
    {
        const double a[2] = {0.1, 0.3}, b[2] = {0.7, 0.3}, c[2] = {0.7, 0.9};
        const CircleCase cases[] = {
            {{0.1, 0.9}, 0},
            {{std::nextafter(0.1, 1.0), 0.9}, 1},
            {{std::nextafter(0.1, 0.0), 0.9}, -1},
            {{0.1, std::nextafter(0.9, 0.0)}, 1},
        };
        for (const CircleCase& k : cases)
            EXPECT_EQ(geom::incircle(a, b, c, k.d), k.expected) << k.d[0] << ", " << k.d[1];
        EXPECT_EQ(geom::orient2d(a, b, b), 0);
        const double on_side[2] = {0.3, 0.3};
        EXPECT_EQ(geom::orient2d(a, b, on_side), 0);
    }
    const double o = std::ldexp(1.0, 30);
    const double a[2] = {o + 1, o}, b[2] = {o, o + 1}, c[2] = {o - 1, o};
    const double ulp = std::ldexp(1.0, -22);
    const CircleCase cases[] = {
        {{o, o - 1}, 0},
        {{o, o - 1 + ulp}, 1},
        {{o, o - 1 - ulp}, -1},
    };
    for (const CircleCase& k : cases)
        EXPECT_EQ(geom::incircle(a, b, c, k.d), k.expected) << k.d[0] << ", " << k.d[1];
}

TEST(PlaneScale, BringsTheLargestMagnitudeBelow2To200) {
    const double xy[4] = {3, -0.5, 1e-300, 0};
    const double s = geom::plane_scale(xy, 4);
    EXPECT_EQ(s, std::ldexp(1.0, 198));
    const double zeros[2] = {0, 0};
    EXPECT_EQ(geom::plane_scale(zeros, 2), 1);
}

} // namespace
