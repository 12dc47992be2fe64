// The layout of text boxes and control rows, and the tab stops.
#include "graphics/render/control_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/render/control_painters.h"
#include "graphics/render/record_payload.h"
#include "graphics/render/text_draw.h"

namespace {

constexpr double kNarrowColumn = 80.0;   // columns narrower than this are not shared out
constexpr double kUnmeasuredChar = 10.0; // a character's width without measure_text
constexpr double kWideFieldEms = 30.0;   // a tab field that starts with a backspace
constexpr double kUnmeasuredLine = 10.0; // the line height of "M" without measure_text

// The length without one trailing `end` byte: a text that ends a line or
// a field opens no empty one after it.
int32_t without_trailing(const char* text, int32_t length, char end) {
    return length > 0 && text[length - 1] == end ? length - 1 : length;
}

// The end of the segment that starts at `from`: the next `stop` byte before
// `to`, or `to`.
int32_t segment_end(const char* text, int32_t from, int32_t to, char stop) {
    const void* at = std::memchr(text + from, stop, size_t(to - from));
    return at == nullptr ? to : int32_t(static_cast<const char*>(at) - text);
}

// The lines of a text box and the most tabs in one of them.
struct TextBoxShape {
    int32_t lines;
    int32_t most_tabs;
};

TextBoxShape text_box_shape(const char* text, int32_t length) {
    TextBoxShape shape{1, 0};
    int32_t tabs = 0;
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] == '\n') {
            ++shape.lines;
            tabs = 0;
        } else if (text[k] == '\t') {
            shape.most_tabs = std::max(shape.most_tabs, ++tabs);
        }
    }
    return shape;
}

// The text of a text box within its record: the length at position 0,
// the bytes after it, less one trailing newline.
bool text_box_text(const ListRecord& r, const char** text, int32_t* length) {
    if (!payload_text_length(r, 0, length)) return false;
    *text = payload_text(r, 1);
    *length = without_trailing(*text, *length, '\n');
    return true;
}

void ensure_measured(ControlRows* rows) {
    if (rows->measured) return;
    rows->scale = control_bitmap_scale(rows->ops, rows->context, rows->em);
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
    if (rows.ops->measure_text == nullptr) return kUnmeasuredChar * code_points(field, length);
    if (length > 0 && field[0] == '\b')
        return kWideFieldEms * rows.em + measured_width(rows, field + 1, length - 1);
    return measured_width(rows, field, length);
}

} // namespace

double column_x(int32_t columns, int32_t k, double left, double right, int32_t stop_count,
                const double* stops) {
    const double sign = right > left ? 1.0 : -1.0;
    if (stop_count <= 0 || stops == nullptr) {
        const double c = std::max(columns, 1);
        if (std::fabs(right - left) > kNarrowColumn * c) return left + k * (right - left) / c;
        return left + sign * kNarrowColumn * k;
    }
    if (k <= 0) return left;
    if (stop_count == 1) return left + sign * stops[0] * k;
    if (k <= stop_count) return left + sign * stops[k - 1];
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
    if (fixed) return vertical ? r[0] : r[2];
    // The stack runs from `edge` in direction b; `hidden` is how much of it
    // the rectangle cannot show.
    double edge, b, start, hidden;
    if (vertical) {
        edge = r[0];
        b = 1.0;
        start = edge + ((r[1] - edge) - height) / 2;
        hidden = 2 * std::fabs(edge - start);
    } else {
        edge = r[2];
        b = r[3] < edge ? -1.0 : 1.0;
        start = (edge + r[3]) / 2 - b * height / 2;
        hidden = height - std::fabs(edge - r[3]);
    }
    // Scrolling borrows the limit and mapping fields: only a subplot
    // without a plot may lend them.
    if (s->scale_valid != 0) return start;
    const int32_t axis = vertical ? 0 : 1;
    const bool overflows = b > 0 ? start < edge : start > edge;
    if (!overflows) {
        s->limit_state[axis] = 0;
        return start;
    }
    double& offset = vertical ? s->offset_x : s->offset_y;
    if (s->limit_state[axis] == 0) {
        s->limit_state[axis] = 2;
        offset = 0;
    }
    s->limit_max[axis] = hidden;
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
    rows->em = 1.0;
    rows->line_height = kUnmeasuredLine;
    if (ops->measure_text == nullptr) return;
    select_font_spec(ops, settings->fonts[kControlFont], context);
    double height = 0.0;
    ops->measure_text("M", 1, nullptr, &height, nullptr, nullptr, context);
    rows->em = height / 10.0;
    rows->line_height = height;
    select_figure_font(ops, settings->fonts[kFigFont], context);
}

void control_rows_prescan(ControlRows* rows, const ListRecord& r) {
    switch (r.opcode) {
    case kOpVertControls:
        if (r.n >= 1) rows->vertical = r.payload[0] != 0;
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
    default:
        break;
    }
}

void control_rows_end_prescan(ControlRows* rows) {
    rows->height = rows->vertical ? 0.0 : rows->row_height;
    rows->columns = rows->vertical ? 1 : std::max(rows->row_columns, 1);
}

void draw_control_text(const ControlRows& rows, double x, double y, const char* text,
                       int32_t length, int32_t font_style, ColorWord font_colour) {
    const FontSpec& font = rows.settings->fonts[kControlFont];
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
    if (rows->vertical || !text_box_text(r, &text, &length)) return;
    ensure_measured(rows);
    start_stack(rows);
    const RowMetrics& line = rows->metrics.row[kTextLineRow];
    const double sign = rows->ops->y_axis_up ? -1.0 : 1.0;
    const double left = rows->s->plot_rect[0], right = rows->s->plot_rect[1];
    bool labelled = false;
    for (int32_t from = 0;;) {
        const int32_t line_end = segment_end(text, from, length, '\n');
        const double y = rows->position + sign * line.ascent;
        for (int32_t cell = from, column = 0;; ++column) {
            const int32_t cell_end = segment_end(text, cell, line_end, '\t');
            const double x =
                column_x(rows->columns, column, left, right, rows->stop_count, rows->stops);
            if (cell_end > cell && std::isfinite(x) && std::isfinite(y)) {
                draw_control_text(*rows, x, y, text + cell, cell_end - cell, font_style,
                                  font_colour);
                labelled = true;
            }
            if (cell_end == line_end) break;
            cell = cell_end + 1;
        }
        rows->position += sign * (line.ascent + line.descent);
        if (line_end == length) break;
        from = line_end + 1;
    }
    // Text records after the box are drawn in the figure font again.
    if (labelled && !(rows->s->options & kOptionMathText))
        select_figure_font(rows->ops, rows->settings->fonts[kFigFont], rows->context);
}

void read_tab_stops(ControlRows* rows, const ListRecord& r, double* payload) {
    int32_t count = 0, length = 0;
    if (!payload_count(r, 0, &count) || count > doubles_after(r, 0) ||
        !payload_text_length(r, 1 + count, &length))
        return;
    double* stops = payload + 1;
    const char* text = payload_text(r, 2 + count);
    length = without_trailing(text, length, '\t');
    const bool measuring = rows->ops->measure_text != nullptr;
    if (measuring) select_font_spec(rows->ops, rows->settings->fonts[kControlFont], rows->context);
    double sum = 0.0;
    for (int32_t k = 0, from = 0; k < count; ++k) {
        const int32_t end = segment_end(text, from, length, '\t');
        sum += field_width(*rows, text + from, end - from);
        stops[k] = sum;
        if (end == length) break;
        from = end + 1;
    }
    if (measuring) select_figure_font(rows->ops, rows->settings->fonts[kFigFont], rows->context);
    rows->stop_count = count;
    rows->stops = stops;
}
