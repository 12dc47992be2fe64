// Room for the labels: the margins of a framed subplot widen, beyond those
// of the figure settings, until the ink of its tick labels and axis labels
// lies inside its outer rectangle (inside the plot rectangle in 3-D, whose
// labels are clipped to it), so that no label is cut at an edge. They
// narrow again, down to the settings, when the labels need less.
#pragma once

#include "graphics/model/subplot_record.h"
#include "graphics/render/axes/axes.h"

// Measures what the painters would draw with the subplot as it is laid out
// now: their measuring pass (the ink argument of draw_axes, draw_custom_ticks
// and draw_3d_box).
using LabelMeasure = void (*)(void* data, AxisInk* ink);

// Lays the subplot out again inside its outer rectangle with margins that
// hold the labels `measure` finds, a few times over while the labels move
// with the plot rectangle. base: the margins of the settings (left, right,
// top, bottom, centred label width and height, in character units), the
// least they narrow to (a centred label room of 0 there: the subplot's own).
// The plot rectangle keeps at least 30% of the outer one whatever the
// labels.
void fit_label_room(SubplotRecord* s, const double base[6], LabelMeasure measure, void* data);

// Subplots of one grid column take the widest left and right margins of
// the column, those of a row the highest top and bottom margins, so that
// their axes line up (framed 2-D subplots with margins; a column shares
// the outer rectangle's left and right edges, a row its top and bottom).
void align_label_room(SubplotRecord* subplots, int32_t count);
