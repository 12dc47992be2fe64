#include "runtime/figure/input/manipulations.h"

#include "engine/engine.h"

// Stand-ins until the manipulations exist.
int manipulation_press(InstanceBlockHeader**, int32_t, int32_t, int32_t, bool, double, double) {
    return 10200;
}
int manipulation_drag(InstanceBlockHeader**, int32_t, int32_t, int32_t, bool, double, double) {
    return 10200;
}
int manipulation_release(InstanceBlockHeader**, int32_t, int32_t, int32_t, bool) {
    return 0;
}
bool overview_part_at(const InstanceBlockHeader*, const SubplotRecord*, double, double,
                      int32_t* part) {
    if (part != nullptr) *part = 0;
    return false;
}
int scroll_press(InstanceBlockHeader*, int32_t, SubplotRecord*, double) {
    return 0;
}
int scroll_drag(InstanceBlockHeader*, int32_t, SubplotRecord*, double) {
    return 0;
}
int scroll_wheel(InstanceBlockHeader*, int32_t, SubplotRecord*, double) {
    return 0;
}
int legend_drag(InstanceBlockHeader*, int32_t, SubplotRecord*, double, double) {
    return 0;
}
int wheel_pan(InstanceBlockHeader**, int32_t, int32_t, double, double) {
    return 0;
}
