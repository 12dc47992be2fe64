// The built-in manipulations of the mouse runners: the zoom box, the zoom
// along x, the drag of the scale, the 3-D camera moves, the legend drag,
// the scale-overview rectangle, the scroll of a subplot without scale and
// the wheel pan. The runners keep the press in the header's runner state;
// these steps read and write it.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "runtime/block/instance_block.h"

// The press of the zooms, the drags and the camera moves (kActionZoom to
// kActionDragReversed but kActionSelect, kActionOrbit to
// kActionDollyForward) in subplot k: 0 when the manipulation started (one
// undo step open), kMouseNothingToDo when it cannot.
int manipulation_press(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift,
                       double x, double y);
// A processed move of those kinds and of kActionOverview: 0 to go on,
// kMouseNothingToDo or a failure to end the press.
int manipulation_drag(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift,
                      double x, double y);
// The release of the zooms, the drags, the camera moves and
// kActionOverview: the result of the press.
int manipulation_release(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind,
                         bool shift);

// Which part of subplot s's scale-overview rectangle lies under (x, y):
// false without one (or in select mode); else *part is 0 (not on it), 1, 2,
// 4, 8 an edge, 5, 6, 9, 10 a corner, 15 the inside, 3 or 12 the inside of
// a flat one.
bool overview_part_at(const InstanceBlockHeader* block, const SubplotRecord* s, double x, double y,
                      int32_t* part);

// The scroll of a subplot without scale: the press keeps the grip in the
// event's draw_y, a move and a wheel step shift offset_y within 0 and the
// y upper limit. DISPLAY_CHANGED; 0.
int scroll_press(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double y);
int scroll_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double y);
int scroll_wheel(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double dy);
// A move of the picked legend: its corner and side follow the mouse. 0.
int legend_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double x, double y);
// The wheel in modes 4 and 8: subplot k panned by a character cell a notch,
// its synchronised subplots following, the draw handlers run: their result.
int wheel_pan(InstanceBlockHeader** block, int32_t id, int32_t k, double dx, double dy);
