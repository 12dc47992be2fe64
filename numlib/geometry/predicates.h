// Exact orientation and in-circle tests for points in the plane. Each
// answers the sign of its determinant as if computed with real numbers: a
// rounded estimate decides when its error bound allows, and sums of exact
// products (floating-point expansions) decide the rest. Exact as long as no
// product overflows or falls below the normal range, which holds for
// coordinates scaled by `plane_scale`.
#pragma once

#include <cstdint>

namespace geom {

// Positive when a, b, c turn counterclockwise, negative when clockwise, 0
// when they are collinear.
int orient2d(const double* a, const double* b, const double* c);

// For a, b, c counterclockwise: positive when d lies inside their
// circumcircle, negative outside, 0 on it.
int incircle(const double* a, const double* b, const double* c, const double* d);

// The power of two by which `n` coordinates are multiplied so that the
// largest magnitude is near 2^200: every product the two tests form then
// stays within the normal range unless the coordinates span more than
// about 450 binary orders of magnitude. 1 for all zeros.
double plane_scale(const double* xy, int64_t n);

} // namespace geom
