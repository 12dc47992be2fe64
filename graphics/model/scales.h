// The subplot's scales: limits grown from data or set by builtins, the
// mapping from data to drawing coordinates computed from them, the layout
// of the plot rectangle inside the outer rectangle, and the transforms.
// All state lives in the SubplotRecord; nothing here allocates or fails.
//
// Axis order of the limit arrays: x, y, z, alternate y. A mapping is
// drawing = offset + scale * u, u the value or its natural logarithm on a
// logarithmic axis. Any optional array or output may be null.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"

// The states of an axis' limits.
enum LimitState : int32_t {
    kLimitEmpty = 0,
    kLimitAuto = 1,
    kLimitExplicit = 2,
    kLimitFixed = 3,
};
// Added to a state while the mouse handlers of a press run.
constexpr int32_t kLimitPressBit = 0x40;

// The share of the plot rectangle an autorange leaves free when limits
// grow from data or come from the scale builtin.
constexpr double kAutoMargin = 0.04;

// --- Limits ---------------------------------------------------------------

// Every axis below state 3 gets its default limits and state 1; with
// clear_alt the three alternate-axis bytes become 0.
SubplotRecord* scale_reset_limits(SubplotRecord* s, bool clear_alt);
// Grows the automatic limits by n points, then autoranges (0.04, loose).
// Only finite values count: NaN and the infinities are gaps.
void scale_extend(SubplotRecord* s, const double* x, const double* y, const double* z, int64_t n);
// The chosen axes' automatic limits include the base value (1 on a
// logarithmic axis, else 0), then autorange (0.04, loose).
void scale_include_zero(SubplotRecord* s, bool on_x, bool on_y, bool on_z);
// The explicit limits of the scale builtin (an empty pair leaves its axis;
// so does a pair with a value that is not finite, here and below).
void scale_set_auto_limits(SubplotRecord* s, double x0, double x1, double y0, double y1, double z0,
                           double z1);
// Fixes x and y (or the alternate y when selected) to exactly these limits.
void scale_set_limits(SubplotRecord* s, double x0, double x1, double y0, double y1);
// The same for x, y and z, never the alternate axis.
void scale_set_fixed_limits(SubplotRecord* s, double x0, double x1, double y0, double y1, double z0,
                            double z1);
void scale_get_limits(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1,
                      double* z0, double* z1);
void scale_set_flags(SubplotRecord* s, uint32_t flags, int32_t keep);
// The mapping from the limits; m the relative margin. loose (limits grown
// from data) floors a linear span at 1e-10 of the limits' magnitude and a
// logarithmic range without positive values at 6 decades; tight (limits
// set exactly, and explicit limits' span) at 1e-12 and 24 decades. A
// logarithmic range reaching 0 or below starts at the least positive value
// the data brought.
void scale_autorange(SubplotRecord* s, double m, bool loose);

// --- Rectangles -----------------------------------------------------------

// Lays the plot rectangle out inside the outer rectangle (x0, x1, y0, y1)
// and stores the outer one; fixed axes keep showing the same data.
void scale_set_rect(SubplotRecord* s, double x0, double x1, double y0, double y1);
void scale_get_rect(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1);
// The outer rectangle's y1 >= y0.
bool scale_y_down(const SubplotRecord* s);
// Moves the point into the plot rectangle; true when a coordinate changed.
bool clamp_to_plot_rect(const SubplotRecord* s, double* x, double* y);
void subplot_translate_point(const SubplotRecord* from, const SubplotRecord* to, double* x,
                             double* y);
bool scale_same_mapping(const SubplotRecord* a, const SubplotRecord* b, bool x_only);

// --- Transforms -----------------------------------------------------------

// Data to drawing coordinates; the outputs may be the input arrays.
void transform_points(const SubplotRecord* s, const double* x, const double* y, const double* z,
                      int64_t n, double* out_x, double* out_y, double* out_depth);
void transform_lengths(const SubplotRecord* s, int64_t n, const double* x, const double* y,
                       double* out_x, double* out_y);
// The line a x + b y = c as p X + q Y = r in drawing coordinates.
void transform_line(const SubplotRecord* s, double a, double b, double c, double* p, double* q,
                    double* r);
void drawing_to_data(const SubplotRecord* s, double X, double Y, double* x, double* y);
void drawing_delta_to_data(const SubplotRecord* s, double dX, double dY, double* dx, double* dy);
// The data values at the plot rectangle's edges: x left and right, y bottom
// and top.
void scale_visible_x(const SubplotRecord* s, double* lo, double* hi);
void scale_visible_y(const SubplotRecord* s, double* lo, double* hi);
// The same for the y axis the list's records are on at this point of a
// paint (alt_current), whichever axis is selected.
void scale_visible_y_current(const SubplotRecord* s, double* lo, double* hi);
