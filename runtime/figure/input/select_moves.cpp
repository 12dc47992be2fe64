#include "runtime/figure/input/select_moves.h"

#include "runtime/figure/input/mouse_runners.h"

// Stand-ins until select mode exists: a select press has nothing to do.
int32_t selected_corner_at(InstanceBlockHeader*, int32_t, double, double, int32_t* k) {
    if (k != nullptr) *k = -1;
    return 0;
}
int select_press(InstanceBlockHeader**, int32_t, int32_t, bool, double, double) {
    return kMouseNothingToDo;
}
int select_drag(InstanceBlockHeader**, int32_t, int32_t, bool, double, double) {
    return kMouseNothingToDo;
}
int select_release(InstanceBlockHeader**, int32_t, int32_t, bool) {
    return 0;
}
