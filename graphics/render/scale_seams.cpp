// The stand-ins of the zoom, synchronisation and camera operations.
#include "graphics/render/scale_seams.h"

#include "engine/engine.h"

namespace {

ScaleObserverFn g_observer = nullptr;
void* g_observer_context = nullptr;

void tell(ScaleCall call, SubplotRecord* s, SubplotRecord* other = nullptr,
          const double* args = nullptr, int n = 0) {
    if (g_observer) g_observer(g_observer_context, call, s, other, args, n);
}

} // namespace

void set_scale_observer(ScaleObserverFn fn, void* context) {
    g_observer = fn;
    g_observer_context = context;
}

void zoom_to_rect(SubplotRecord* s, double x0, double x1, double y0, double y1) {
    const double args[4] = {x0, x1, y0, y1};
    tell(ScaleCall::ZoomToRect, s, nullptr, args, 4);
}

void zoom_x_to_interval(SubplotRecord* s, double x0, double x1) {
    const double args[2] = {x0, x1};
    tell(ScaleCall::ZoomXToInterval, s, nullptr, args, 2);
}

void zoom_out(SubplotRecord* s, double x, double y) {
    const double args[2] = {x, y};
    tell(ScaleCall::ZoomOut, s, nullptr, args, 2);
}

void zoom_x_out(SubplotRecord* s, double x) {
    tell(ScaleCall::ZoomXOut, s, nullptr, &x, 1);
}

void compute_subplot_scale(SubplotRecord* s) {
    tell(ScaleCall::ComputeScale, s);
}

void scale_sync_copy(SubplotRecord* from, SubplotRecord* to, bool copy_x, bool copy_y) {
    const double args[2] = {copy_x ? 1.0 : 0.0, copy_y ? 1.0 : 0.0};
    tell(ScaleCall::SyncCopy, from, to, args, 2);
}

bool zoom_allowed(SubplotRecord*, bool) {
    return false;
}
bool zoom_x_allowed(SubplotRecord*, bool) {
    return false;
}
void scale_drag(SubplotRecord*, double, double) {}
void scale_drag_x(SubplotRecord*, double) {}
void overview_drag(SubplotRecord*, double*, double*, int, double, double, double) {}

void camera_defaults(SubplotRecord*) {}
double snap_aspect_ratio(double q) {
    return q;
}
void rotation_about_axis(double, const double*, double* matrix) {
    for (int i = 0; i < 9; ++i)
        matrix[i] = i % 4 == 0 ? 1 : 0;
}
void cam_dolly(SubplotRecord*, const double*, bool) {}
void cam_move_view(SubplotRecord*, bool, double, double, double) {}
void cam_pan(SubplotRecord*, double, double) {}
void cam_orbit(SubplotRecord*, double, double) {}
void cam_roll(SubplotRecord*, double) {}
double cam_distance(const SubplotRecord*) {
    return 0;
}
double cam_view_angle(const SubplotRecord*) {
    return 0;
}
void cam_set_view_angle(SubplotRecord*, double) {}

int on_key_manipulate(InstanceBlockHeader**, int32_t, uint16_t) {
    return ST_NOT_SUPPORTED;
}
