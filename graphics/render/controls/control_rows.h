// Text boxes and control rows: a stack of rows in a subplot, measured by
// the renderer's pre-scan and laid out in list order from a running
// position that starts at the first row, in columns that tab stops may set.
// A stack taller than the plot rectangle scrolls in a subplot without a
// plot: its scroll state lives in fields that otherwise hold the plot's
// limits and mapping, so a plotted subplot's stack is centred and those
// fields are left alone.
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/controls/control_theme.h"
#include "graphics/render/drawing/drawing_ops.h"

// The x of column k of C between the plot's left and right edges: equal
// columns (also when they are narrower than 80 units, so that no column
// runs past the right edge); with T tab stops the stops' positions, the
// last step repeated beyond them.
double column_x(int32_t columns, int32_t k, double left, double right, int32_t stop_count,
                const double* stops);

// The setting that keeps the stack at the top of the plot rectangle
// instead of centring it.
bool fixed_control_position(const FigureSettings& settings);

// The first row position of a stack `height` high: at the top edge when
// fixed; else centred, and, when the subplot has no plot (scale_valid 0)
// and the stack is taller, scrolled by the offset the mouse runners move
// between 0 and limit_max (limit state 2 while it scrolls, 0 when it fits).
// Vertical controls stack along x.
double control_stack_start(bool fixed, double height, SubplotRecord* s, bool vertical);

// What one renderer call keeps of the stack.
struct ControlRows {
    const DrawingOps* ops;
    void* context;
    SubplotRecord* s;
    const FigureSettings* settings;
    double* scratch;
    int32_t scratch_length;
    double em;          // a tenth of the line height of "M" in the control font
    double line_height; // of "M" in the control font; 10 without measure_text
    bool measured;      // scale and metrics, taken at the first row
    ControlScale scale;
    ControlMetrics metrics;
    // From the pre-scan: the stack's height H and column count C; rows
    // along y count only without vertical controls.
    bool vertical;
    double row_height;
    int32_t row_columns;
    double height;
    int32_t columns;
    double slider_height;   // the stack's along x with vertical controls,
    int32_t slider_columns; // and its columns along y
    // The running position P and the tab stops of the last tabs record.
    bool started;
    double position;
    double row_position; // where the last row that others may continue began
    int32_t stop_count;
    const double* stops;
    ColorWord background; // under the widgets
    // The field being edited (its record's list position, -1 for none),
    // its caret and the end of its selection.
    int32_t edit_record;
    int32_t caret;
    int32_t selection_end;
    // The pop-up drawn open after everything else: its payload and the
    // centre line of its row.
    double* open_popup;
    int32_t open_popup_length;
    double open_popup_y;
};

// Starts a call: measures the em unit in the control font, then selects
// the figure font again so that text before any font record is drawn in
// it.
void control_rows_begin(ControlRows* rows, const DrawingOps* ops, void* context, SubplotRecord* s,
                        const FigureSettings* settings, double* scratch, int32_t scratch_length);
// The pre-scan: the size of one record's rows, then the stack's H and C.
void control_rows_prescan(ControlRows* rows, const ListRecord& r);
void control_rows_end_prescan(ControlRows* rows);

// A text box (57): its lines one row each, cut into cells at tabs, drawn
// at the running position, which advances past them. font_style and
// font_colour are those of the last font record.
void draw_text_box(ControlRows* rows, const ListRecord& r, int32_t font_style,
                   ColorWord font_colour);
// One cell of text at (x, y): typeset under the subplot's mathematical-text
// option, else a control label.
void draw_control_text(const ControlRows& rows, double x, double y, const char* text,
                       int32_t length, int32_t font_style, ColorWord font_colour);
// A tabs record (73) at `payload`: its T stops become the cumulative
// widths of the text's fields, written back, and serve the rows after it.
void read_tab_stops(ControlRows* rows, const ListRecord& r, double* payload);

// The control rows. Each lays its row out at the running position,
// advances it, writes the geometry the hit test reads into the record's
// payload and, when `draw` (not in title-only mode), draws the row. They
// answer 0, or 10001 when a widget found no room in the scratch.
int draw_slider_row(ControlRows* rows, const ListRecord& r, double* payload, bool draw,
                    int32_t font_style, ColorWord font_colour);
int draw_button_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                    ColorWord font_colour);
int draw_popup_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                   ColorWord font_colour);
int draw_text_field_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                        ColorWord font_colour);
// After everything else of the subplot: the pop-up menu whose list is
// open, over the rows, its rectangle written back.
int draw_open_popup(ControlRows* rows);
