// The zoom, synchronisation and camera operations of subplots that the
// runtime's presentation commands call, until the renderer's zoom and
// camera come: they change nothing and tell an observer which subplot they
// were asked about, so that tests can see the calls in order.
#pragma once

#include <cstdint>

#include "graphics/render/camera.h"
#include "graphics/render/subplot_record.h"
#include "graphics/render/zoom.h"

struct InstanceBlockHeader;

enum class ScaleCall {
    ZoomToRect,      // args: x0, x1, y0, y1
    ZoomXToInterval, // args: x0, x1
    ZoomOut,         // args: x, y
    ZoomXOut,        // args: x
    ComputeScale,
    SyncCopy, // other = the target; args: copy x, copy y
};

// (context, call, subplot, other subplot or null, arguments, their count).
using ScaleObserverFn = void (*)(void* context, ScaleCall call, SubplotRecord* subplot,
                                 SubplotRecord* other, const double* args, int n);
// One observer at a time; null removes it.
void set_scale_observer(ScaleObserverFn fn, void* context);

// The editing of a figure's text field by key: 1000 until the renderer's
// text fields exist.
int on_key_manipulate(InstanceBlockHeader** block_ref, int32_t id, uint16_t key);
