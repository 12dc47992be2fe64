// The figure-control theme: the scale at which its bitmaps are drawn and
// the metrics of every kind of control row, which the row layout and the
// painters share so that a widget is drawn exactly as high as its row.
#pragma once

#include <cstdint>

#include "graphics/render/drawing_ops.h"

// A device pixel in drawing units (sx, sy) and the divisor d that reduces
// the theme's bitmaps to the surface: 1 on fine surfaces, 2, 4 on coarse
// ones. A theme size of k pixels is k sx / d drawing units.
struct ControlScale {
    double sx;
    double sy;
    int32_t divisor;
};

// From the host's query_scale (1 and 1 without it, or when it answers no
// positive size) and the em unit.
ControlScale control_bitmap_scale(const DrawingOps* ops, void* context, double em);

// The kinds of control rows, in the order of ControlMetrics.
enum ControlKind : int32_t {
    kTextLineRow,
    kCheckBoxRow,
    kRadioButtonRow,
    kPushButtonRow,
    kTextFieldRow,
    kPopupRow,
    kSliderRow,
    kControlKinds
};

// A row is ascent + descent high; its centre line lies one ascent below
// its top. The width term is what the kind adds to its content's width.
struct RowMetrics {
    double width;
    double ascent;
    double descent;
};

struct ControlMetrics {
    RowMetrics row[kControlKinds];
};

// The metrics from the line height of "M" in the control font (10 without
// measure_text) and the bitmap scale. Only the text line is measured so
// far; the widget rows are zero.
ControlMetrics compute_control_metrics(double line_height, const ControlScale& scale);
