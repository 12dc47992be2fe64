// Drag tracking: what a picked element becomes while the mouse drags it.
// A slider reports its value under the mouse, a button or check box looks
// pressed only while the mouse stays over the pressed item, an open pop-up
// list highlights the item under the mouse, a 3-D sensor point is held to
// its plane or sphere, and a root locus reports the gain ratio between the
// mouse and the picked point. Pure geometry over one subplot's section of
// a display list; the runtime copies the results into the instance header.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "graphics/render/input/hit_testing.h"

// The event fields of a drag that HitEvent does not hold, and what the
// caller owes the drag. draw_x, draw_y and z1 are written only together
// with the event's x1 (draw point) and its bit 0x80 (z1); the caller
// passes in the values it holds.
struct DragFields {
    double draw_x, draw_y; // the mouse in drawing units, moved into the plot
    double z1;             // the dragged 3-D point's z
    bool moved_out;        // the mouse was moved onto the plot's edge
    bool display_changed;  // a control's pressed look changed: redraw
};

// One drag step of the element picked at the press (the event as the hit
// test left it) with the mouse at (x, y) in drawing units. `list` holds
// the instance's display list of `used` doubles, null when it has none;
// the pressed state of controls is written into their records. The
// subplot's alt_current is switched around the inverse transform and left
// at 0.
void track_drag(double* list, int32_t used, int32_t k, SubplotRecord* subplot, bool modifier,
                HitEvent* e, double x, double y, DragFields* out);

// The value of a slider at u along the track a0 .. a1, kept inside the
// range vmin .. vmax, into x1; a track of zero length or a range that maps
// no value (vmin = vmax, a logarithmic one not above 0) keeps the value of
// the press. The drag mode of slider_value_at.
bool slider_track_value(double u, double a0, double a1, double vmin, double vmax, bool logarithmic,
                        HitEvent* e);

// A push button ('b'), check box ('c') or radio button ('r') row between
// left and right, y_top .. y_bottom, while the mouse drags: true when the
// mouse is over the item pressed at the press.
bool button_track(char kind, double x, double y, double left, double right, double y_top,
                  double y_bottom, int32_t columns, const double* tabs, int32_t tab_count,
                  HitEvent* e);

// The item of an open pop-up list of `count` items spanning y_top ..
// y_bottom under y, into x1; a list of no height keeps the current item.
void popup_track(int32_t count, double y, double y_top, double y_bottom, HitEvent* e);

// The payload of the pop-up menu record `id` in subplot k's section of
// `list`, null when there is none (or it is too short to hold its open
// list's rectangle).
double* find_popup_record(double* list, int32_t used, int32_t k, int32_t id);

// The picked point (x0, y0, z0) moved within its plane through the
// vectors U and V to where the mouse (x, y) points: q = (alpha, beta) and
// x1, y1, z1. A plane seen edge-on holds the point where it was picked.
void plane_drag(const double U[3], const double V[3], double x, double y,
                const SubplotRecord* subplot, HitEvent* e, DragFields* out);

// The picked point moved on its sphere about C to where the mouse points
// (the nearest point of the sphere when the mouse ray misses it): q =
// (azimuth, elevation) and x1, y1, z1.
void sphere_drag(double x, double y, HitEvent* e, const SubplotRecord* subplot, const double C[3],
                 DragFields* out);

// Solves m x = b for the 3 x 3 m given row by row; x replaces b. False,
// b unchanged, when m is singular or nearly so.
bool solve3(const double m[9], double b[3]);

// The azimuth and elevation, seen from the sphere's centre, of where the
// ray origin + t direction first meets the sphere of the radius about the
// origin's reference point, or of its closest approach when it misses.
void ray_sphere_angles(const double origin[3], const double direction[3], double radius,
                       double* azimuth, double* elevation);

// The gain ratio of a root locus of numerator num (degree p) and
// denominator den (degree q), highest power first: K(mouse) / K(picked)
// with K(z) = Re(D(z) / N(z)). False when it has no finite value.
bool root_locus_gain_ratio(const double* num, int32_t p, const double* den, int32_t q, double x0,
                           double y0, double x1, double y1, double* ratio);
