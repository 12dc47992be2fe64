// The hit test of a figure for the runtime: the instance's list and the
// scratch borrowed from the graphics heap handed to the renderer's hit
// test, its result written into the header's event, and what a press on a
// control asks done to the instance.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/block/instance_block.h"

// The hit test of subplot k of the instance at (x, y) in drawing units
// with the pick distance `pick`, into *event (the header's or a scratch
// one); with press set a control takes its pressed state, a text field
// starts editing and the instance is marked changed. False when the
// instance, its closed list or section k does not exist, or a control of
// the section has not been laid out yet.
bool figure_hit_test(InstanceBlockHeader* block, int32_t id, int32_t k, bool modifier, bool press,
                     double x, double y, double pick, CurrentEvent* event);

// One drag step of the element picked at the press: the header's event
// follows the mouse at (x, y) in subplot k (the dragged point in
// drag_draw_x, drag_draw_y and z1); *moved_out, when given, tells whether
// the mouse had to be moved onto the plot rectangle. A control whose look
// changed marks the instance changed.
void figure_track_drag(InstanceBlockHeader* block, int32_t id, int32_t k, bool modifier, double x,
                       double y, bool* moved_out);

// The payload of the pop-up menu `element` in subplot k's section of the
// instance's closed list, null when there is none. Valid until the heap
// moves (a hit test, a redraw, a handler).
double* figure_popup_record(InstanceBlockHeader* block, int32_t id, int32_t k, int32_t element);

// The subplot of the instance's grid under (x, y): its plot rectangle (the
// outer one when `outer`), the last subplot first; -1 none.
int32_t figure_subplot_at(InstanceBlockHeader* block, int32_t id, double x, double y, bool outer);

// An event as one line: "subplot K", each field whose bits are valid under
// its handler variable's name (_id _nb _ix _x _y _x0 _y0 _z0 _x1 _y1 _q
// _m), "valid 0xHEX"; numbers as drawing transcripts write them.
std::string hit_event_text(const CurrentEvent& e);
