// The camera of a 3-D subplot, kept in its SubplotRecord: data scaled by
// the data aspect, seen from an eye point towards a target, projected
// orthographically or in perspective and fitted into the plot rectangle.
// Angles are in radians, view angles in degrees. Nothing here allocates or
// fails.
#pragma once

#include "graphics/model/subplot_record.h"

// camera_flags: what follows the data until a manipulation moves it.
constexpr uint32_t kCameraTargetAuto = 1;
constexpr uint32_t kCameraPositionAuto = 2;
constexpr uint32_t kCameraUpAuto = 4;
constexpr uint32_t kCameraViewScaleAuto = 8;
constexpr uint32_t kCameraFitBox = 0x10;

void camera_defaults(SubplotRecord* s);
// Derives the view rows, offsets and scales from limits, rectangle and
// camera; run after every change of one of them.
void compute_subplot_scale(SubplotRecord* s);
double snap_aspect_ratio(double q);
// The 3 x 3 rotation by angle about axis (right-hand rule), row by row.
void rotation_about_axis(double angle, const double axis[3], double matrix[9]);
void cam_dolly(SubplotRecord* s, const double vector[3], bool keep_target);
void cam_move_view(SubplotRecord* s, bool keep_target, double a, double b, double c);
void cam_pan(SubplotRecord* s, double a, double b);
void cam_orbit(SubplotRecord* s, double a, double b);
void cam_roll(SubplotRecord* s, double angle);
// +infinity for a 2-D subplot or orthographic projection.
double cam_distance(const SubplotRecord* s);
// 0 for a 2-D subplot or orthographic projection.
double cam_view_angle(const SubplotRecord* s);
void cam_set_view_angle(SubplotRecord* s, double degrees);
