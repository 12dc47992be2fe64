// Subplot options and the stand-ins of the scale operations.
#include "graphics/render/scale_seams.h"

#include "engine/engine.h"

namespace {

constexpr uint32_t kLayoutOptions = 0x1080000; // frame, margins
constexpr uint32_t kMarginOption = 0x1000000;
constexpr uint32_t kTitleOption = 0x100000;
constexpr uint32_t kContentOptions = 0xe70000;
constexpr int32_t kFixed = 3;
constexpr int32_t kExplicit = 2;
constexpr uint32_t kLimitsUnlocked = 0x8;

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

void subplot_set_options(SubplotRecord* s, uint32_t value, uint32_t mask) {
    const double args[2] = {double(value), double(mask)};
    tell(ScaleCall::SetOptions, s, nullptr, args, 2);
    const uint32_t before = s->options;
    s->options = (before & ~mask) | (value & mask);
    // The renderer lays the plot rectangle out again while relayout is set.
    if (((before ^ s->options) & kLayoutOptions) != 0) s->relayout = 1;
}

uint32_t scale_options_summary(const SubplotRecord* s) {
    uint32_t mask = kMarginOption;
    if (s->scale_valid) mask |= s->is_3d ? 0x81084 : 0x80084;
    if (s->title[0] != 0 && (s->options & kMarginOption) != 0) mask |= kTitleOption;
    return mask | (s->applicable_options & kContentOptions);
}

void scale_lock_all(SubplotRecord* s) {
    for (int32_t& state : s->limit_state)
        if (state == kFixed) state = kExplicit;
    s->camera_flags |= kLimitsUnlocked;
}

void scale_toggle_zoom_backup(SubplotRecord* s, bool flag) {
    const double arg = flag ? 1.0 : 0.0;
    tell(ScaleCall::ToggleZoomBackup, s, nullptr, &arg, 1);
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

int on_key_manipulate(InstanceBlockHeader**, int32_t, uint16_t) {
    return ST_NOT_SUPPORTED;
}
