// What lies under the mouse: the walk over one subplot's part of a display
// list that finds the element under the mouse, the helpers that find a
// control's column, a slider's knob, a button or a pop-up item, the subplot
// under the mouse, and the result they fill. Pure geometry in drawing
// units that allocates nothing; the runtime copies the result into the
// instance header and acts on a press.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"

// Validity bits of an event: a handler variable is reported only while
// its bits are set. The runners and the handler variables use the same.
enum : uint32_t {
    kHitValidX = 0x1,
    kHitValidX0 = 0x2,
    kHitValidX1 = 0x4,
    kHitValidY = 0x8,
    kHitValidY0 = 0x10,
    kHitValidY1 = 0x20,
    kHitValidZ0 = 0x40,
    kHitValidZ1 = 0x80,
    kHitValidQ = 0x100,
    kHitValidQPair = 0x200,
    kHitValidModifier = 0x400,
    kHitValidId = 0x800,
    kHitValidNumber = 0x1000,
    kHitValidIndex = 0x2000,
    kHitValidOffset = 0x4000,
    kHitValidControlDrag = 0x8000,
    kHitValidLegend = 0x10000,
    kHitValidOverview = 0x20000,
};

// The result of a hit test.
struct HitEvent {
    int32_t subplot;
    double draw_x, draw_y;
    double x, y;
    double x0, y0, z0;
    double x1, y1;
    double dx, dy;
    double q0, q1;
    int32_t element_id;     // -1 when nothing was picked
    int32_t element_number; // -1 by default
    int32_t point_index;    // 1-based, -1 by default
    uint8_t alt_hit;
    double control_rect[4];
    uint32_t valid;
};

// One hit test: subplot k's part of an instance's closed list, the scratch
// borrowed for transformed coordinates, and the mouse.
struct HitInput {
    double* list; // null: the instance has no closed list
    int32_t length;
    // Records whose coordinates need more doubles than this are skipped.
    double* scratch;
    int32_t scratch_length;
    // Its alternate-scale byte follows the list during the walk and ends
    // 0; a control hit stores the control in its last-control fields.
    SubplotRecord* subplot;
    int32_t k;
    bool modifier; // Shift (or the middle button)
    bool press;    // controls take their pressed state, a text field starts editing
    double x, y;   // drawing units
    double pick;   // largest distance that picks
};

// What a press on a control asks of the runtime; the pressed state itself
// is written into the control's record.
struct HitPress {
    bool display_changed; // the instance is to be drawn again
    bool pause_idle;      // an idle state of 2 (on) becomes 1
    // A text field starts editing: its record position (the edit subplot
    // is k, the selection 0 .. 32000); -1 none.
    int32_t edit_record;
};

// The element of subplot k under the mouse, in *e (reset in any case):
// false when there is no list, no section k, or the walk met a control
// that has not been laid out (a zero-length slider track, a button row or
// pop-up box of no extent); true otherwise, also when nothing was picked.
bool hit_test_display_list(const HitInput& in, HitEvent* e, HitPress* press);

// The subplot under (x, y), the last of the `count` first: whose plot
// rectangle (outer rectangle when `outer`) holds it, each edge pair taken
// half-open from its first edge whichever way it points; -1 none.
int32_t subplot_at(const SubplotRecord* subplots, int32_t count, double x, double y, bool outer);

// Where section k of a list of `used` doubles starts: the position of its
// subplot-start record, sections counted in list order (the k stored in
// them is not read); a list that does not begin with one has its
// beginning as section 0. For k < 0 the position just past the last
// subplot-start record (0 without one), always found. False when section
// k does not lie inside the list.
bool find_subplot_section(const double* data, int32_t used, int32_t k, int32_t* position);

// Clears the result for subplot k at drawing position (x, y).
void hit_event_reset(HitEvent* e, int32_t k, double x, double y);

// The 0-based column of a control row between left and right under u, or
// -1 (left of the row or past its last column).
int32_t control_column_at(int32_t columns, double left, double right, double u, const double* tabs,
                          int32_t tab_count);

// A slider's knob under the mouse (u along the track, v across it); hit
// is nonzero for the hit test. A track of zero length is never hit.
bool slider_value_at(int32_t id, int32_t index, const double* values, int32_t count, int hit,
                     double u, double v, double a0, double a1, double centre, double half,
                     double vmin, double vmax, bool logarithmic, HitEvent* e);

// A push button ('b'), check box ('c') or radio button ('r') of a row
// whose column 0 holds the label.
bool button_hit(int32_t id, int32_t index, char kind, double x, double y, double left, double right,
                double y_top, double y_bottom, double value, const double* tabs, int32_t tab_count,
                int32_t columns, HitEvent* e);

// A closed pop-up menu of `count` items: a press inside its box (x from
// x_from up to x_to, y from y_top to y_bottom) opens it. The box alone
// decides, because the row's columns are laid out with the whole stack's
// column count, which the record does not hold.
bool popup_hit(int32_t id, double current, int32_t count, double x, double y, double x_from,
               double x_to, double y_top, double y_bottom, HitEvent* e);

// The even-odd rule: whether (x, y) lies inside the polygon of n corners.
bool even_odd_inside(const double* xs, const double* ys, int32_t n, double x, double y);
