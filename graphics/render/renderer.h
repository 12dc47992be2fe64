// The display-list renderer: one subplot's part of an instance's list
// turned into calls of the drawing table, in fixed passes (background and
// axes under the data, the records, axes, labels and title over them). It
// keeps no state between calls and allocates nothing: temporary arrays live
// in the scratch the caller lends.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/drawing/paint_break.h"

// The instance's text-field editing state.
struct EditState {
    int32_t active; // >= 0 while a field is edited
    int32_t position;
    int32_t caret;
    int32_t selection_end;
};

struct RenderInput {
    double* list; // written back only by records that store measured geometry
    int32_t length;
    double* scratch;
    int32_t scratch_length; // doubles
    SubplotRecord* subplot;
    const FigureSettings* settings; // null: the defaults
    bool highlight;
    EditState edit;
    const DrawingOps* ops;
    void* context;
    bool labels_fitted; // the margins already hold the labels (fit_display_list)
    // Polled between records and within long runs of primitives; null
    // never stops.
    PaintBreak* halt = nullptr;
};

// Draws the subplot whose start record lies at *position and sets
// *position to where its part ends. True when the list goes on after it.
// *status is 0, or 10001 when a record needed more scratch than was lent:
// that record is left out, the others are drawn, and the caller grows the
// scratch (display_list_scratch_need tells how far) and paints again.
// When halt says stop, nothing more is drawn (what was drawn stays, the
// clips are undone) and *status is kPaintHalted.
bool render_display_list(const RenderInput& in, int32_t* position, int* status);

// The layout half of render_display_list: the margins (unless fitted), the
// control rows, tab stops, legend and open pop-up measured through in.ops
// and their geometry written back as a paint writes it, so that the hit
// test and the drag tracker find it; nothing is drawn, and the records
// that only draw are stepped over. *status as there.
bool lay_out_display_list(const RenderInput& in, int32_t* position, int* status);

// Lays the subplot whose start record lies at *position out with margins
// that hold its tick and axis labels (label_room.h), drawing nothing, and
// sets *position to where its part ends. True when the list goes on after
// it. A painter that fits every subplot first can line their axes up
// (align_label_room) and then render them with labels_fitted set.
bool fit_display_list(const RenderInput& in, int32_t* position);

// Measures the title, tick and label fonts, stores the text metrics and
// lays the plot rectangle out again from the settings' margins.
void relayout_subplot(SubplotRecord* s, const FigureSettings* settings, const DrawingOps* ops,
                      void* context);

// Clips to the rectangle, draws its closed outline with the style (a
// filled style fills it), unclips. Nothing without draw_polyline.
void draw_rect_outline(double x0, double x1, double y0, double y1, const DrawingOps* ops,
                       const PlotStyle& style, void* context);

// The box (or interval) of a zoom in progress from corner (x0, y0) to
// (x1, y1): the table's draw_rectangle, else a dashed black outline;
// never clipped.
void draw_zoom_box(double x0, double y0, double x1, double y1, const DrawingOps* ops,
                   void* context);

// The most scratch, in doubles, that any record of the list needs, so
// that a painter can lend enough before it paints.
int64_t display_list_scratch_need(const double* list, int32_t length);
// What the section of a 3-D subplot starting at `start` needs: its records
// work in the first half, its scene (every primitive its records add,
// before splits) in the second. math_text: the subplot typesets its texts.
int64_t scene_scratch_need(const double* list, int32_t length, int32_t start, bool math_text);
// What a subplot with the mathematical-text option needs besides: the work
// area of its typeset title, labels, legend and text boxes.
int64_t math_option_scratch_need(const double* list, int32_t length);
