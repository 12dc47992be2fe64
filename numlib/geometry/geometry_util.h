// What the geometry builtins share. Each step reads its inputs at given
// positions, pushes its results on top and leaves the inputs in place; on
// any failure it leaves the stacks as it found them, so that a growth code
// lets the instruction run again. Points are rows of a row-major matrix.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

namespace geom {

// Doubles of scratch `circumsphere` needs in dimension d; -1 when no block
// could hold them.
int64_t circumsphere_scratch(int64_t d);

// The centre of the sphere through the d+1 points of `pts` numbered by
// `verts` (least squares over the pairwise bisector equations, so a flat
// simplex gets the minimum-norm centre), and the squared distance from it
// to the first vertex when r2 is given. False when the SVD fails.
bool circumsphere(const double* pts, int64_t d, const int32_t* verts, double* centre, double* r2,
                  double* scratch);

// Pushes the triangulation of the points at p_pos: the hull flags (when
// asked) and then T, so that T is on top.
int triangulate(EngineContext* ctx, int p_pos, bool flags);

// The same for points in the plane (xy: m rows of two coordinates), with
// exact predicates.
int triangulate_plane(EngineContext* ctx, const double* xy, int64_t m, bool flags);

// Pushes the hull flags (when given) and T, k rows of n 0-based point
// numbers, from a work area in the free data stack; a growth code when a
// result would reach a part still to be read.
int push_triangulation(EngineContext* ctx, int64_t m, const uint8_t* flags, const int32_t* verts,
                       int64_t k, int64_t n);

// Pushes the location of the points at x_pos in the simplices T (at t_pos)
// of the points at p_pos: with two outputs B and then the int32 idx, else
// the double idx.
int locate(EngineContext* ctx, int p_pos, int t_pos, int x_pos, bool two);

// Pushes the n-by-2 matrix whose row k is (x(k), y(k)).
int push_xy_points(EngineContext* ctx, int x_pos, int y_pos);

// Drops `n` values pushed above the inputs, passing the status on.
int drop_pushed(EngineContext* ctx, int n, int st);

// The 0-based number of a point named by a checked entry of T (or of a
// cell, or a sort index).
inline int32_t point_index(double x) {
    int64_t v = 0;
    double_to_i64(x, &v);
    return int32_t(v - 1);
}

// Bytes beyond which no block can hold a work area.
constexpr int64_t kMaxWorkBytes = int64_t(1) << 31;

} // namespace geom
