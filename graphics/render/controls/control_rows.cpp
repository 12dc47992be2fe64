// The layout of text boxes and control rows, and the tab stops.
#include "graphics/render/controls/control_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/record_payload.h"
#include "graphics/render/controls/control_painters.h"
#include "graphics/render/text/text_draw.h"

namespace {

// Used for tab fields only. Popup items fall back to the subplot's tick character width instead.
constexpr double kUnmeasuredChar = 10.0; // a character's width without measure_text
constexpr double kWideFieldEms = 30.0;   // a tab field that starts with a backspace
constexpr double kUnmeasuredLine = 10.0; // the line height of "M" without measure_text
constexpr double kLabelGap = 8.0;        // bitmap pixels between a label and its track

// The length without one trailing `end` byte: a text that ends a line or
// a field opens no empty one after it.
int32_t without_trailing(const char* text, int32_t length, char end) {
    // A text "a\nb\n" of length 4 gives 3, so the box has two lines and not three.
    return length > 0 && text[length - 1] == end ? length - 1 : length;
}

// The end of the segment that starts at `from`: the next `stop` byte before
// `to`, or `to`.
int32_t segment_end(const char* text, int32_t from, int32_t to, char stop) {
    // A range with from == to searches no bytes and returns `to`.
    const void* at = std::memchr(text + from, stop, size_t(to - from));
    return at == nullptr ? to : int32_t(static_cast<const char*>(at) - text);
}

// The lines of a text box and the most tabs in one of them.
struct TextBoxShape {
    int32_t lines;
    int32_t most_tabs;
};

TextBoxShape text_box_shape(const char* text, int32_t length) {
    // A text with no newline is still one line. Each newline adds a line and starts the tab count
    // again.
    TextBoxShape shape{1, 0};
    int32_t tabs = 0;
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] == '\n') {
            ++shape.lines;
            tabs = 0;
        } else if (text[k] == '\t') {
            // The count of tabs in the current line. One more than the largest count gives the
            // columns the box needs: "a\tb\nc" gives 2 lines and 1 tab.
            shape.most_tabs = std::max(shape.most_tabs, ++tabs);
        }
    }
    return shape;
}

// The text of a text box within its record, less one trailing newline.
bool text_box_text(const ListRecord& r, const char** text, int32_t* length) {
    // The record is checked before its length and text are read.
    if (!payload_fits(r)) return false;
    *text = payload_text(r, dl::TextBox::fixed);
    *length = without_trailing(*text, payload_i32(r.payload[dl::TextBox::length]), '\n');
    return true;
}

void ensure_measured(ControlRows* rows) {
    // Measuring happens at most once per rows object, and only when a record needs it. It relies
    // on em and line_height set by control_rows_begin.
    if (rows->measured) return;
    rows->scale = control_bitmap_scale(rows->ops, rows->context, rows->em);
    // The row metrics differ depending on whether the host can draw images, matching the choice
    // the painters make.
    rows->metrics = compute_control_metrics(rows->line_height, rows->scale, rows->em,
                                            rows->ops->draw_rgb_image != nullptr);
    rows->measured = true;
}

double text_line_height(const ControlRows& rows) {
    const RowMetrics& m = rows.metrics.row[kTextLineRow];
    return m.ascent + m.descent;
}

// The running position starts at the first row drawn.
void start_stack(ControlRows* rows) {
    // Only the first row drawn computes the starting position. Every later row continues from
    // where the last one left `position`.
    if (rows->started) return;
    rows->started = true;
    rows->position = control_stack_start(fixed_control_position(*rows->settings), rows->height,
                                         rows->s, rows->vertical);
}

// Code points: every byte that does not continue a UTF-8 sequence.
int32_t code_points(const char* text, int32_t length) {
    int32_t n = 0;
    for (int32_t k = 0; k < length; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xc0) != 0x80) ++n;
    return n;
}

double measured_width(const ControlRows& rows, const char* text, int32_t length) {
    double width = 0.0;
    rows.ops->measure_text(text, length, &width, nullptr, nullptr, nullptr, rows.context);
    return width;
}

// The width a tab field takes.
double field_width(const ControlRows& rows, const char* field, int32_t length) {
    // Without measure_text each code point counts 10, the leading backspace included.
    if (rows.ops->measure_text == nullptr) return kUnmeasuredChar * code_points(field, length);
    // A field starting with a backspace reserves 30 em plus the measured width of the rest.
    if (length > 0 && field[0] == '\b')
        return kWideFieldEms * rows.em + measured_width(rows, field + 1, length - 1);
    return measured_width(rows, field, length);
}

// Label columns beyond this are taken as this: a restored record cannot
// make a column count overflow.
constexpr int32_t kMostColumns = 1 << 16;
// At most this many thumbs of one slider are drawn, the size of draw_slider_row's arrays.
constexpr int32_t kMostThumbs = 10;

int32_t label_column(double v) {
    // A column of -1 marks a slider whose track runs to the right edge. Anything below that is
    // raised to -1.
    return std::clamp(payload_i32(v), -1, kMostColumns);
}

double row_height_of(const RowMetrics& m) {
    return m.ascent + m.descent;
}

void raise_columns(ControlRows* rows, int32_t columns) {
    // The column count only grows, and is capped at kMostColumns.
    rows->row_columns = std::max(rows->row_columns, std::min(columns, kMostColumns));
}

int32_t count_bytes(const char* text, int32_t length, char byte) {
    int32_t n = 0;
    for (int32_t k = 0; k < length; ++k)
        n += text[k] == byte;
    return n;
}

ControlKind button_kind(int32_t opcode) {
    return opcode == kOpPushButton ? kPushButtonRow
           : opcode == kOpCheckBox ? kCheckBoxRow
                                   : kRadioButtonRow;
}

// Sliders: the label column, the values, their colours and the label.
struct SliderRecord {
    int32_t column;
    int32_t count;
    const double* values;
    const double* colours;
    const char* label;
    int32_t length;
};

// The layout is the fixed fields, m values, m colours, the label length, then the label. With m =
// 2, the colours start at fixed + 2, the length is at fixed + 4 and the text at fixed + 5.
bool read_slider(const ListRecord& r, SliderRecord* out) {
    if (!payload_fits(r)) return false;
    const int32_t m = payload_i32(r.payload[dl::Slider::count]);
    out->column = label_column(r.payload[dl::Slider::column]);
    out->count = m;
    out->values = r.payload + dl::Slider::fixed;
    out->colours = out->values + m;
    const int32_t at_length = dl::Slider::fixed + 2 * m;
    out->length = payload_i32(r.payload[at_length]);
    out->label = payload_text(r, at_length + 1);
    return true;
}

// Buttons: k colours, the text.
struct ButtonRecord {
    int32_t colour_count;
    const double* colours;
    const char* text;
    int32_t length;
};

bool read_buttons(const ListRecord& r, ButtonRecord* out) {
    if (!payload_fits(r)) return false;
    // The layout is the fixed fields, k colours, the text length, then the text, whose
    // tab-separated fields are the label and the buttons.
    const int32_t k = payload_i32(r.payload[dl::Button::colours]);
    out->colour_count = k;
    out->colours = r.payload + dl::Button::fixed;
    const int32_t at_length = dl::Button::fixed + k;
    out->length = payload_i32(r.payload[at_length]);
    out->text = payload_text(r, at_length + 1);
    return true;
}

// Pop-up menus: the label, then the items.
struct PopupRecord {
    const char* label;
    int32_t label_length;
    const char* items;
    int32_t items_length;
};

bool read_popup(const ListRecord& r, PopupRecord* out) {
    namespace menu = dl::PopupMenu;
    if (!menu::fits(r)) return false;
    out->label = payload_text(r, menu::fixed);
    out->label_length = payload_i32(r.payload[menu::label_length]);
    // The items follow the label's bytes directly, with no separator between them.
    out->items = out->label + out->label_length;
    out->items_length = payload_i32(r.payload[menu::items_length]);
    return true;
}

// Text fields: the label column, then the label and the formatted value,
// each ended by a NUL.
struct FieldRecord {
    int32_t column;
    const char* label;
    int32_t label_length;
    const char* text;
    int32_t length;
};

bool read_field(const ListRecord& r, FieldRecord* out) {
    if (!payload_fits(r)) return false;
    const int32_t total = payload_i32(r.payload[dl::TextField::length]);
    // A column of -1 is raised to 0, so a field always has a label column.
    out->column = std::max(label_column(r.payload[dl::TextField::column]), 0);
    out->label = payload_text(r, dl::TextField::fixed);
    // The label runs to the first NUL within the total length. For "Gain\0" "3.5\0" with total 9,
    // label_length is 4.
    out->label_length = segment_end(out->label, 0, total, '\0');
    // The value starts after that NUL (byte 5 in the example) and runs to the next NUL, giving
    // length 3. A label filling the whole total leaves an empty value.
    const int32_t from = std::min(out->label_length + 1, total);
    out->text = out->label + from;
    out->length = segment_end(out->label, from, total, '\0') - from;
    return true;
}

// A stored ColorWord, or the default (1) for anything else.
ColorWord colour_word(double v) {
    uint32_t c = 1;
    // A stored value that is not an exact unsigned 32-bit word becomes the default 1.
    return double_is_u32(v, &c) ? c : 1;
}

// Bit k of a stored bit set; bits past a double's integers are clear.
bool bit_set(double mask, int32_t k) {
    // The mask must be a non-negative double below 2^53, so it holds an exact integer; NaN fails
    // mask >= 0. The bit index must lie in 0 to 52.
    if (!(mask >= 0) || k < 0 || k > 52 || mask >= 9007199254740992.0) return false;
    return (uint64_t(mask) >> k) & 1;
}

ControlCanvas canvas_of(const ControlRows& rows) {
    // The canvas points into rows and settings, so it is valid only while they are. The scratch is
    // counted in bytes, 8 per double, and a negative length gives 0.
    return {rows.ops,
            rows.context,
            rows.em,
            reinterpret_cast<uint8_t*>(rows.scratch),
            8 * int64_t(std::max(rows.scratch_length, 0)),
            &rows.background,
            &rows.settings->fonts[kControlFont]};
}

double direction(const ControlRows& rows) {
    // With the y axis pointing up, rows advance toward smaller y, so each new row lies below the
    // previous one on screen.
    return rows.ops->y_axis_up ? -1.0 : 1.0;
}

// The row's two y edges in increasing order, into its top and bottom.
void write_edges(double* top, double* bottom, double a, double b) {
    *top = std::min(a, b);
    *bottom = std::max(a, b);
}

void keep_status(int* status, int st) {
    // A later status of 0 does not clear an earlier failure. Of several non-zero statuses, the
    // last one is kept.
    if (st != 0) *status = st;
}

// Text drawn by the widgets leaves the control font selected.
void restore_font(const ControlRows& rows) {
    if (rows.ops->select_font != nullptr)
        select_figure_font(rows.ops, rows.settings->fonts[kFigFont], rows.context);
}

double column_at(const ControlRows& rows, int32_t k, double left, double right) {
    return column_x(rows.columns, k, left, right, rows.stop_count, rows.stops);
}

// How far right of its x a control's label ends, as draw_control_text
// draws it.
double label_extent(const ControlRows& rows, const char* text, int32_t length) {
    const FontSpec& font = rows.settings->fonts[kControlFont];
    // With math text, labels are measured by the rich-text code in the scratch, as
    // draw_control_text draws them.
    if (rows.s->options & kOptionMathText)
        return measure_label(rows.scratch, rows.scratch_length, text, length, &font, true, true,
                             rows.s, rows.ops, rows.context);
    return control_label_extent(rows.ops, rows.context, rows.scale, text, length, font);
}

// A slider with vertical controls runs along y: its track a line from a0
// to a1 across x = centre, its thumbs short lines across it.
void draw_vertical_slider(const ControlRows& rows, const double* fractions,
                          const ColorWord* colours, int32_t count, double a0, double a1,
                          double centre) {
    // Without draw_polyline neither the track nor the thumbs are drawn.
    if (rows.ops->draw_polyline == nullptr) return;
    PlotStyle style;
    init_plot_style(&style);
    const double e = rows.em;
    // The track is a rectangle 6 em across, centred on `centre`, from a0 to a1 along y.
    const double tx[5] = {centre - 3 * e, centre + 3 * e, centre + 3 * e, centre - 3 * e,
                          centre - 3 * e};
    const double ty[5] = {a0, a0, a1, a1, a0};
    rows.ops->draw_polyline(tx, ty, 5, &style, rows.context);
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(fractions[i])) continue;
        PlotStyle thumb = style;
        // Thumbs with the default colour keep the initial style. Any other colour clears the flags
        // and sets the line colour.
        if (colours[i] != 1) {
            thumb.flags = 0;
            thumb.line_color = colours[i];
        }
        // 3 em wide: the host widens a style's width by the line unit, and
        // an em has it already.
        const double width = std::fmax(3 * e, 1.0) / drawing_line_unit(rows.ops);
        thumb.line_width = int32_t(std::fmin(width, 1e3) * 1e6);
        // A fraction of 0 lies at a0 and 1 at a1. Values outside that range fall beyond the track.
        const double y = a0 + fractions[i] * (a1 - a0);
        const double x[2] = {centre - 6 * e, centre + 6 * e}, yy[2] = {y, y};
        rows.ops->draw_polyline(x, yy, 2, &thumb, rows.context);
    }
}
} // namespace

double column_x(int32_t columns, int32_t k, double left, double right, int32_t stop_count,
                const double* stops) {
    // Columns share the width out even when they are narrower than 80
    // units: columns of 80 would run past the right edge, and the controls
    // there would be cut or not shown at all.
    const double sign = right > left ? 1.0 : -1.0;
    // Without stops the width is shared evenly: 4 columns over 0 to 400 put column 2 at 200.
    if (stop_count <= 0 || stops == nullptr) {
        const double c = std::max(columns, 1);
        return left + k * (right - left) / c;
    }
    if (k <= 0) return left;
    // A single stop repeats at equal steps: a stop of 50 puts column 3 at 150.
    if (stop_count == 1) return left + sign * stops[0] * k;
    // Columns 1 to stop_count sit at their stop. Column 0 always sits at the edge.
    if (k <= stop_count) return left + sign * stops[k - 1];
    // Beyond the stops, columns continue at the last gap. With stops {50, 120}, column 4 lies at
    // 120 + 70 × 2 = 260.
    const double last = stops[stop_count - 1];
    const double step = last - stops[stop_count - 2];
    return left + sign * (last + step * (k - stop_count));
}

bool fixed_control_position(const FigureSettings& settings) {
    // The byte after the six margins.
    uint8_t fixed = 0;
    std::memcpy(&fixed, &settings.plot_margins[6], 1);
    return fixed != 0;
}

double control_stack_start(bool fixed, double height, SubplotRecord* s, bool vertical) {
    const double* r = s->plot_rect;
    // A fixed position starts the stack at the rectangle's edge, with no centring and no
    // scrolling.
    if (fixed) return vertical ? r[0] : r[2];
    // The stack runs from `edge` in direction b; `hidden` is how much of it
    // the rectangle cannot show.
    double edge, b, start, hidden;
    if (vertical) {
        edge = r[0];
        b = 1.0;
        // Vertical stacks run along x from r[0] and are centred in the rectangle's width.
        start = edge + ((r[1] - edge) - height) / 2;
        // hidden is twice the distance from the edge to the centred start, one overhang on each
        // side.
        hidden = 2 * std::fabs(edge - start);
    } else {
        edge = r[2];
        b = r[3] < edge ? -1.0 : 1.0;
        // Horizontal stacks are centred between r[2] and r[3], running from r[2] towards r[3] in
        // whichever direction that is.
        start = (edge + r[3]) / 2 - b * height / 2;
        hidden = height - std::fabs(edge - r[3]);
    }
    // Scrolling borrows the limit and mapping fields: only a subplot
    // without a plot may lend them.
    if (s->scale_valid != 0) return start;
    const int32_t axis = vertical ? 0 : 1;
    // The stack overflows when its centred start lies before the edge in the direction of the
    // stack.
    const bool overflows = b > 0 ? start < edge : start > edge;
    if (!overflows) {
        // Once the stack fits, the scrolling state is reset, and a later overflow starts scrolling
        // again from offset 0.
        s->limit_state[axis] = 0;
        return start;
    }
    double& offset = vertical ? s->offset_x : s->offset_y;
    if (s->limit_state[axis] == 0) {
        // On the first overflow the scroll offset starts at 0, so the stack's start sits at the
        // edge.
        s->limit_state[axis] = 2;
        offset = 0;
    }
    s->limit_max[axis] = hidden;
    // Clamping keeps the last controls from scrolling past the far side. With r[2] = 0, r[3] = 100
    // and height 150, hidden is 50, and an offset of 50 starts the stack at -50.
    offset = std::min(offset, hidden);
    return edge - b * offset;
}

void control_rows_begin(ControlRows* rows, const DrawingOps* ops, void* context, SubplotRecord* s,
                        const FigureSettings* settings, double* scratch, int32_t scratch_length) {
    *rows = ControlRows{};
    rows->ops = ops;
    rows->context = context;
    rows->s = s;
    rows->settings = settings;
    rows->scratch = scratch;
    rows->scratch_length = scratch_length;
    rows->columns = 1;
    // -1 means no text field is being edited.
    rows->edit_record = -1;
    rows->em = 1.0;
    rows->line_height = kUnmeasuredLine;
    // Without measure_text, em stays 1 and the line stays 10 units high.
    if (ops->measure_text == nullptr) return;
    select_font_spec(ops, settings->fonts[kControlFont], context);
    double height = 0.0;
    // The height of "M" in the control font sets the em: a height of 14 gives an em of 1.4.
    ops->measure_text("M", 1, nullptr, &height, nullptr, nullptr, context);
    rows->em = height / 10.0;
    rows->line_height = height;
    // The figure font is selected again, so records drawn after this keep their font.
    select_figure_font(ops, settings->fonts[kFigFont], context);
}

// Each record is passed here in order before control_rows_end_prescan. Only the height and column
// counts accumulate; nothing is drawn.
void control_rows_prescan(ControlRows* rows, const ListRecord& r) {
    switch (r.opcode) {
    case kOpVertControls:
        // The last vertical-controls record decides which stack, slider or row, end_prescan uses.
        if (payload_fits(r)) rows->vertical = r.payload[dl::VertControls::vertical] != 0;
        break;
    case kOpTextBox: {
        const char* text = nullptr;
        int32_t length = 0;
        if (!text_box_text(r, &text, &length)) break;
        ensure_measured(rows);
        const TextBoxShape shape = text_box_shape(text, length);
        rows->row_height += shape.lines * text_line_height(*rows);
        rows->row_columns = std::max(rows->row_columns, shape.most_tabs + 1);
        break;
    }
    case kOpSlider:
    case kOpLogSlider: {
        SliderRecord slider;
        if (!read_slider(r, &slider)) break;
        ensure_measured(rows);
        const double h = row_height_of(rows->metrics.row[kSliderRow]);
        // A slider with column 0 or -1 takes a row of its own. One with a column of at least 1
        // shares the row before it, as draw_slider_row does.
        if (slider.column < 1) {
            const double row = std::max(text_line_height(*rows), h);
            rows->row_height += row;
            rows->slider_height += row;
        }
        // A slider at label column c uses columns c to c + 2: the label, then the track across the
        // next two. At least 2 columns are always counted.
        raise_columns(rows, std::max(2, slider.column + 2));
        rows->slider_columns = std::max(rows->slider_columns, std::max(2, slider.column + 2));
        break;
    }
    case kOpPushButton:
    case kOpCheckBox:
    case kOpRadioButton: {
        ButtonRecord buttons;
        if (!read_buttons(r, &buttons)) break;
        ensure_measured(rows);
        const double h = row_height_of(rows->metrics.row[button_kind(r.opcode)]);
        // Push buttons use their own height. Check boxes and radio buttons are at least as tall as
        // a text line, for their labels.
        rows->row_height += r.opcode == kOpPushButton ? h : std::max(text_line_height(*rows), h);
        // The first tab field is the label and each further one a button, so the columns are one
        // more than the tab count.
        raise_columns(rows, 1 + count_bytes(buttons.text, buttons.length, '\t'));
        break;
    }
    case kOpPopupMenu: {
        PopupRecord popup;
        if (!read_popup(r, &popup)) break;
        ensure_measured(rows);
        rows->row_height +=
            std::max(text_line_height(*rows), row_height_of(rows->metrics.row[kPopupRow]));
        // A popup uses two columns: the label, then the box at column 1.
        raise_columns(rows, 2);
        break;
    }
    case kOpTextField: {
        FieldRecord field;
        if (!read_field(r, &field)) break;
        ensure_measured(rows);
        // A field at column 0 takes its own row. One at column 1 or more shares the row before it,
        // as draw_text_field_row steps back.
        if (field.column < 1) rows->row_height += row_height_of(rows->metrics.row[kTextFieldRow]);
        raise_columns(rows, std::max(2, field.column + 2));
        break;
    }
    default:
        break;
    }
}

void control_rows_end_prescan(ControlRows* rows) {
    // Vertical controls draw only sliders, so only the sliders' height and columns count for them.
    rows->height = rows->vertical ? rows->slider_height : rows->row_height;
    rows->columns = std::max(rows->vertical ? rows->slider_columns : rows->row_columns, 1);
}

void draw_control_text(const ControlRows& rows, double x, double y, const char* text,
                       int32_t length, int32_t font_style, ColorWord font_colour) {
    const FontSpec& font = rows.settings->fonts[kControlFont];
    // With the math-text option, labels go through the rich-text drawer and the font style and
    // colour arguments are not used.
    if (rows.s->options & kOptionMathText)
        draw_rich_text(rows.scratch, rows.scratch_length, text, length, kAlignStart, &font, true,
                       rows.ops, rows.context, x, y);
    else
        draw_control_label(rows.ops, rows.context, rows.scale, text, length, font, font_style,
                           &font_colour, x, y);
}

void draw_text_box(ControlRows* rows, const ListRecord& r, int32_t font_style,
                   ColorWord font_colour) {
    const char* text = nullptr;
    int32_t length = 0;
    // Text boxes are not drawn in a vertical stack, and they do not advance the stack there.
    if (rows->vertical || !text_box_text(r, &text, &length)) return;
    ensure_measured(rows);
    start_stack(rows);
    const RowMetrics& line = rows->metrics.row[kTextLineRow];
    // The sign flips when the y axis points up, so lines still run down the screen.
    const double sign = rows->ops->y_axis_up ? -1.0 : 1.0;
    const double left = rows->s->plot_rect[0], right = rows->s->plot_rect[1];
    bool labelled = false;
    for (int32_t from = 0;;) {
        const int32_t line_end = segment_end(text, from, length, '\n');
        // The text is placed at the line's ascent below its top, the same rule as the other rows.
        const double y = rows->position + sign * line.ascent;
        for (int32_t cell = from, column = 0;; ++column) {
            const int32_t cell_end = segment_end(text, cell, line_end, '\t');
            const double x =
                column_x(rows->columns, column, left, right, rows->stop_count, rows->stops);
            // Empty cells and non-finite positions are skipped, but their columns still count, so
            // later cells keep their columns.
            if (cell_end > cell && std::isfinite(x) && std::isfinite(y)) {
                draw_control_text(*rows, x, y, text + cell, cell_end - cell, font_style,
                                  font_colour);
                labelled = true;
            }
            if (cell_end == line_end) break;
            cell = cell_end + 1;
        }
        // Every line advances the stack, even when it draws nothing.
        rows->position += sign * (line.ascent + line.descent);
        if (line_end == length) break;
        from = line_end + 1;
    }
    // Text records after the box are drawn in the figure font again.
    if (labelled && !(rows->s->options & kOptionMathText))
        select_figure_font(rows->ops, rows->settings->fonts[kFigFont], rows->context);
}

void read_tab_stops(ControlRows* rows, const ListRecord& r, double* payload) {
    if (!payload_fits(r)) return;
    const int32_t count = payload_i32(r.payload[dl::Tabs::count]);
    // Stops are written into the given payload. rows keeps a pointer to them, so they must stay
    // valid while the rows are drawn.
    double* stops = payload + dl::Tabs::fixed;
    const int32_t at_length = dl::Tabs::fixed + count;
    const char* text = payload_text(r, at_length + 1);
    // One trailing tab is dropped, so it does not add an empty field.
    const int32_t length = without_trailing(text, payload_i32(r.payload[at_length]), '\t');
    const bool measuring = rows->ops->measure_text != nullptr;
    // Fields are measured in the control font, the font the controls draw in.
    if (measuring) select_font_spec(rows->ops, rows->settings->fonts[kControlFont], rows->context);
    double sum = 0.0;
    for (int32_t k = 0, from = 0; k < count; ++k) {
        const int32_t end = segment_end(text, from, length, '\t');
        sum += field_width(*rows, text + from, end - from);
        // Stops are running sums of field widths: fields 40 and 30 wide give stops 40 and 70.
        stops[k] = sum;
        // The loop stops at the last field even when count asks for more stops than there are
        // fields.
        if (end == length) break;
        from = end + 1;
    }
    if (measuring) select_figure_font(rows->ops, rows->settings->fonts[kFigFont], rows->context);
    rows->stop_count = count;
    rows->stops = stops;
}

int draw_slider_row(ControlRows* rows, const ListRecord& r, double* payload, bool draw,
                    int32_t font_style, ColorWord font_colour) {
    SliderRecord slider;
    if (!read_slider(r, &slider)) return 0;
    ensure_measured(rows);
    start_stack(rows);
    SubplotRecord* s = rows->s;
    const bool vertical = rows->vertical;
    double low = r.payload[dl::Slider::low], high = r.payload[dl::Slider::high];
    // While the mouse drags this slider its range is the one it took: the
    // press marks the axis along the slider.
    const int32_t axis = vertical ? 1 : 0;
    // Bit 0x40 on the axis along the slider, together with a matching id and index, marks this
    // slider as the one being dragged.
    if ((s->limit_state[axis] & 0x40) && s->hit_control_id == payload_i32(r.id) &&
        s->hit_control_index == payload_i32(r.index)) {
        low = s->hit_control_min;
        high = s->hit_control_max;
    }
    const int32_t c = slider.column;
    // A slider beside a label column returns to the row the last full-width slider started, and
    // each full-width slider records its own start.
    if (c >= 1)
        rows->position = rows->row_position;
    else
        rows->row_position = rows->position;
    const double* pr = s->plot_rect;
    const double left = vertical ? pr[2] : pr[0], right = vertical ? pr[3] : pr[1];
    // Column 0 and -1 start the track at column 1. A column c of 1 or more starts it at c + 1,
    // after its label at c.
    const double start = column_at(*rows, c < 1 ? 1 : c + 1, left, right);
    // Column -1 runs the track to the right edge. Otherwise it ends at column c + 2.
    const double end = c < 0 ? right : column_at(*rows, c + 2, left, right);
    const RowMetrics& text = rows->metrics.row[kTextLineRow];
    const RowMetrics& kind = rows->metrics.row[kSliderRow];
    const double ascent = std::max(text.ascent, kind.ascent);
    const double descent = std::max(text.descent, kind.descent);
    // In a vertical stack, the position runs along x, which grows the same way on every host.
    const double sign = vertical ? 1.0 : direction(*rows);
    const double centre = rows->position + sign * ascent;
    // The track starts 12 bitmap pixels into its column, and its end leaves room for the row
    // kind's width.
    double a0 = start + 12 * rows->scale.sx / rows->scale.divisor;
    const double a1 = a0 + (end - start) - kind.width;
    // A label wider than its column would run under the track: the track
    // then starts a little after the label, keeping its end, and at least
    // as long as a thumb is wide.
    const double label_x = c >= 1 ? column_at(*rows, c, left, right) : left;
    double shift = 0;
    if (!vertical && slider.length > 0) {
        const double clear = label_x + label_extent(*rows, slider.label, slider.length) +
                             kLabelGap * rows->scale.sx / rows->scale.divisor;
        // The shift is clamped between 0 and the room that leaves one thumb width of track. With
        // clear 130, start 100 and room 200, the track moves 30.
        shift = std::clamp(clear - start, 0.0, std::max(a1 - a0 - kind.width, 0.0));
        // Measuring the label selected the control font, so the figure font is selected again
        // here.
        restore_font(*rows);
    }
    const double track = start + shift;
    // Only the start moves; a1 keeps the track's end in place.
    a0 += shift;
    // The track's ends, centre and half height are written before the draw flag is tested, so a
    // layout-only pass also fills them in.
    payload[dl::Slider::track_start] = a0;
    payload[dl::Slider::track_end] = a1;
    payload[dl::Slider::centre] = centre;
    payload[dl::Slider::half_height] = std::max(ascent, descent);
    rows->position += sign * (ascent + descent);
    if (!draw) return 0;

    double fractions[kMostThumbs];
    ColorWord colours[kMostThumbs];
    // Thumbs beyond the tenth are dropped.
    const int32_t count = std::min(slider.count, kMostThumbs);
    const bool log = r.opcode == kOpLogSlider;
    for (int32_t i = 0; i < count; ++i) {
        const double v = slider.values[i];
        // A log slider places values by ratio: with low 1 and high 100, the value 10 lies at 0.5.
        fractions[i] = log ? std::log(v / low) / std::log(high / low) : (v - low) / (high - low);
        colours[i] = colour_word(slider.colours[i]);
    }
    if (vertical) {
        draw_vertical_slider(*rows, fractions, colours, count, a0, a1, centre);
        return 0;
    }
    if (slider.length > 0 && std::isfinite(centre)) {
        draw_control_text(*rows, label_x, centre, slider.label, slider.length, font_style,
                          font_colour);
        restore_font(*rows);
    }
    // draw_slider takes colours as doubles, so the words are widened here.
    double thumb_colours[kMostThumbs];
    for (int32_t i = 0; i < count; ++i)
        thumb_colours[i] = colours[i];
    // The track drawn starts at the shifted column start, and its length is that of a0 to a1.
    return draw_slider(canvas_of(*rows), fractions, thumb_colours, count, a1 - a0, track, centre);
}

int draw_button_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                    ColorWord font_colour) {
    ButtonRecord buttons;
    if (rows->vertical || !read_buttons(r, &buttons)) return 0;
    ensure_measured(rows);
    start_stack(rows);
    const ControlKind kind_row = button_kind(r.opcode);
    const RowMetrics& text = rows->metrics.row[kTextLineRow];
    const RowMetrics& kind = rows->metrics.row[kind_row];
    const double ascent = std::max(text.ascent, kind.ascent);
    const double descent = std::max(text.descent, kind.descent);
    const double sign = direction(*rows);
    const double top = rows->position;
    const double y = top + sign * ascent;
    rows->position += sign * (ascent + descent);
    // The column count and row edges are stored whether or not anything is drawn.
    payload[dl::Button::columns] = rows->columns;
    write_edges(&payload[dl::Button::top], &payload[dl::Button::bottom], top, rows->position);

    const double value = r.payload[dl::Button::value], pressed = r.payload[dl::Button::look];
    const int32_t value_k = payload_i32(value), pressed_k = payload_i32(pressed);
    // Labels follow the box or button: 36 bitmap pixels with images, else 22 em, the square's
    // right edge.
    const double box = rows->ops->draw_rgb_image != nullptr
                           ? 36 * rows->scale.sx / rows->scale.divisor
                           : 22 * rows->em;
    const double left = rows->s->plot_rect[0], right = rows->s->plot_rect[1];
    const ControlCanvas canvas = canvas_of(*rows);
    int status = 0;
    bool drawn = false;
    // Field 0 is the row's label. Each field after it is a button in column k.
    for (int32_t from = 0, k = 0;; ++k) {
        const int32_t end = segment_end(buttons.text, from, buttons.length, '\t');
        const char* field = buttons.text + from;
        const int32_t length = end - from;
        const double x = column_at(*rows, k, left, right);
        if (std::isfinite(x) && std::isfinite(y)) {
            drawn = true;
            ColorWord colour = 1;
            if (k >= 1 && buttons.colour_count > 0)
                colour = colour_word(buttons.colours[(k - 1) % buttons.colour_count]);
            if (k == 0) {
                if (length > 0)
                    draw_control_text(*rows, x, y, field, length, font_style, font_colour);
            } else if (r.opcode == kOpPushButton) {
                // A push button is drawn down when its index is the value or the pressed look.
                const bool down = k == value_k || k == pressed_k;
                keep_status(&status, draw_push_button(canvas, &colour, down, field, length, x, y));
            } else {
                int32_t state = 0;
                if (r.opcode == kOpRadioButton)
                    state = k == pressed_k ? 2 : k == value_k ? 1 : 0;
                else
                    state = bit_set(pressed, k - 1) ? 2 : bit_set(value, k - 1) ? 1 : 0;
                const int st = r.opcode == kOpRadioButton
                                   ? draw_radio_button(canvas, &colour, state, x, y)
                                   : draw_check_box(canvas, &colour, state, x, y);
                keep_status(&status, st);
                if (length > 0)
                    draw_control_text(*rows, x + box, y, field, length, font_style, font_colour);
            }
        }
        if (end == buttons.length) break;
        from = end + 1;
    }
    // The figure font is selected again only if something was drawn.
    if (drawn) restore_font(*rows);
    return status;
}

int draw_popup_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                   ColorWord font_colour) {
    PopupRecord popup;
    if (rows->vertical || !read_popup(r, &popup)) return 0;
    ensure_measured(rows);
    start_stack(rows);
    const ControlCanvas canvas = canvas_of(*rows);
    // The box is as wide as the widest item.
    const bool measuring = rows->ops->measure_text != nullptr;
    if (measuring) select_font_spec(rows->ops, rows->settings->fonts[kControlFont], rows->context);
    // Items are walked in the control font, whose widths size the box.
    const int32_t selected = payload_index(r.payload[dl::PopupMenu::selected]);
    const char* shown = nullptr;
    int32_t shown_length = 0;
    double widest = 0.0;
    // Only items with a NUL before the end are walked, so a trailing NUL opens no empty item. A
    // selected index past the last item shows no text.
    for (int32_t from = 0, i = 0; from < popup.items_length; ++i) {
        const int32_t end = segment_end(popup.items, from, popup.items_length, '\0');
        const double w =
            measuring ? measured_width(*rows, popup.items + from, end - from)
                      : code_points(popup.items + from, end - from) * rows->s->tick_char_width;
        widest = std::max(widest, w);
        if (i == selected) {
            shown = popup.items + from;
            shown_length = end - from;
        }
        from = end + 1;
    }
    const RowMetrics& kind = rows->metrics.row[kPopupRow];
    const double height = kind.ascent + kind.descent;
    const double sign = direction(*rows);
    const double top = rows->position;
    const double y = top + sign * kind.ascent;
    const double left = rows->s->plot_rect[0], right = rows->s->plot_rect[1];
    const double box = column_at(*rows, 1, left, right);
    rows->position += sign * height;
    namespace menu = dl::PopupMenu;
    payload[menu::box_left] = box;
    // The box is as wide as the widest item plus the popup row's width. The list uses these stored
    // edges.
    payload[menu::box_right] = box + widest + kind.width;
    write_edges(&payload[menu::top], &payload[menu::bottom], top, rows->position);
    // An open index of 0 or more records this payload and row for draw_open_popup. The payload
    // must stay valid until that call.
    if (payload_i32(r.payload[menu::open]) >= 0) {
        rows->open_popup = payload;
        rows->open_popup_length = r.n;
        rows->open_popup_y = y;
    }
    int status = 0;
    if (std::isfinite(y) && std::isfinite(box)) {
        if (popup.label_length > 0)
            draw_control_text(*rows, left, y, popup.label, popup.label_length, font_style,
                              font_colour);
        const ColorWord colour = colour_word(r.payload[menu::colour]);
        status =
            draw_popup_box(canvas, &colour, shown, shown ? shown_length : 0, widest + 1, box, y);
    }
    restore_font(*rows);
    return status;
}

int draw_open_popup(ControlRows* rows) {
    namespace menu = dl::PopupMenu;
    double* payload = rows->open_popup;
    // Only an open index of 1 or more draws a list, even though the row records any index from 0.
    if (payload == nullptr || payload_i32(payload[menu::open]) < 1) return 0;
    // The record as it lies in the list, read through its own n.
    ListRecord r{};
    r.opcode = kOpPopupMenu;
    r.n = rows->open_popup_length;
    r.payload = payload;
    PopupRecord popup;
    if (!read_popup(r, &popup)) return 0;
    if (rows->ops->measure_text != nullptr)
        select_font_spec(rows->ops, rows->settings->fonts[kControlFont], rows->context);
    double rect[4] = {0, 0, 0, 0};
    // The list is drawn at the box's left edge and on the row's centre line, with the open index
    // as the highlighted item.
    const int st = draw_popup_list(
        canvas_of(*rows), popup.items, popup.items_length, payload_index(payload[menu::selected]),
        payload_index(payload[menu::open]), payload[menu::box_left], rows->open_popup_y, rect);
    // The list's rectangle is written back into the payload next to the box's edges.
    payload[menu::list_left] = rect[0];
    payload[menu::list_right] = rect[1];
    payload[menu::list_top] = rect[2];
    payload[menu::list_bottom] = rect[3];
    restore_font(*rows);
    return st;
}

int draw_text_field_row(ControlRows* rows, const ListRecord& r, double* payload, int32_t font_style,
                        ColorWord font_colour) {
    FieldRecord field;
    if (rows->vertical || !read_field(r, &field)) return 0;
    ensure_measured(rows);
    start_stack(rows);
    const RowMetrics& kind = rows->metrics.row[kTextFieldRow];
    const double height = kind.ascent + kind.descent;
    const double sign = direction(*rows);
    const int32_t c = field.column;
    // A field at column 1 or more steps back one row, so it shares the row before it. The position
    // then advances past that row again.
    if (c >= 1) rows->position -= sign * height;
    const double top = rows->position;
    const double y = top + sign * kind.ascent;
    rows->position += sign * height;
    const double left = rows->s->plot_rect[0], right = rows->s->plot_rect[1];
    // The field lies between columns c + 1 and c + 2, after its label at column c.
    const double x1 = column_at(*rows, c + 1, left, right);
    const double x2 = column_at(*rows, c + 2, left, right);
    payload[dl::TextField::left] = x1;
    payload[dl::TextField::right] = x2;
    write_edges(&payload[dl::TextField::top], &payload[dl::TextField::bottom], top, rows->position);
    // Without draw_text, or with a non-finite y, the edges are still stored but nothing is drawn.
    if (rows->ops->draw_text == nullptr || !std::isfinite(y)) return 0;
    if (field.label_length > 0)
        draw_control_text(*rows, column_at(*rows, c, left, right), y, field.label,
                          field.label_length, font_style, font_colour);
    int32_t p1 = -1, p2 = -1;
    // Only the record being edited shows a caret or selection, and both are clamped to -1 up to
    // the field's length.
    if (rows->edit_record >= 0 && rows->edit_record == r.position) {
        p1 = std::clamp(rows->caret, -1, field.length);
        p2 = std::clamp(rows->selection_end, -1, field.length);
    }
    // The text area leaves the row kind's width for the frame, and is never narrower than 10.
    const double width = std::max(x2 - x1 - kind.width, 10.0);
    const int st =
        draw_text_field(canvas_of(*rows), field.text, field.length, p1, p2, width, x1, y);
    restore_font(*rows);
    return st;
}
