// Legend layout and painting.
#include "graphics/render/axes/legend.h"

#include <cmath>
#include <cstring>

#include "graphics/model/display_list.h"
#include "graphics/render/drawing/markers.h"
#include "graphics/render/text/text_draw.h"

namespace {

// Without settings the ghost of a moved legend is this grey.
constexpr ColorWord kGhostWithoutSettings = 0xff636363u;

// The lines of a text one after the other; past the end, empty ones.
struct LineCursor {
    const char* text;
    int32_t length;
    int32_t at = 0;

    // Returns the length of the next line and points *line at its start, searching only within
    // length, so the text needs no terminator. For "ab\ncd" (length 5) the first call gives 2 and
    // sets at to 3, the second gives 2 and sets at to 6, and every later call gives 0. An empty
    // line such as the first of "\nx" also gives 0.
    int32_t next(const char** line) {
        if (at >= length) {
            *line = text;
            return 0;
        }
        *line = text + at;
        const void* end = std::memchr(text + at, '\n', size_t(length - at));
        const int32_t stop = end ? int32_t(static_cast<const char*>(end) - text) : length;
        const int32_t n = stop - at;
        // Steps past the newline, so at can end one beyond length, which the test at the top still
        // treats as the end.
        at = stop + 1;
        return n;
    }
};

// Three parts fill and one part line, channel by channel, opaque.
ColorWord ghost_colour(const PlotStyle& legend) {
    ColorWord out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t fill = (legend.fill_color >> shift) & 0xff;
        const uint32_t line = (legend.line_color >> shift) & 0xff;
        out |= ((3 * fill + line) / 4) << shift;
    }
    return out;
}

void draw_box(const LegendLayout& l, const PlotStyle& style, const DrawingOps* ops, void* context) {
    // Box, symbol and markers all go through draw_polyline, so without it nothing is drawn.
    if (ops->draw_polyline == nullptr) return;
    const double left = l.centre_x - l.half_width, right = l.centre_x + l.half_width;
    const double low = l.centre_y - l.half_height, high = l.centre_y + l.half_height;
    // Five points return to the first corner to close the outline.
    const double x[5] = {left, left, right, right, left};
    const double y[5] = {low, high, high, low, low};
    ops->draw_polyline(x, y, 5, &style, context);
}

// The symbol of one entry at (x, y): a filled square, a line segment and a
// marker, as far as the style has each.
void draw_symbol(const PlotStyle& style, double x, double y, double size, const DrawingOps* ops,
                 void* context) {
    if (ops->draw_polyline == nullptr) return;
    const double h = size / 2;
    // Line style is cleared for the filled square, so only the segment below draws the entry's
    // line.
    if (style.flags & kStyleFill) {
        PlotStyle square = style;
        square.line_style = 0;
        const double sx[4] = {x - h, x + h, x + h, x - h};
        const double sy[4] = {y - h, y - h, y + h, y + h};
        ops->draw_polyline(sx, sy, 4, &square, context);
    }
    // Line-style codes at or below a space, 0 included, mean no line.
    if (style.line_style > ' ') {
        PlotStyle line = style;
        // Fill is cleared so the two-point segment is not drawn as a filled shape.
        line.flags &= uint8_t(~kStyleFill);
        const double lx[2] = {x - h, x + h}, ly[2] = {y, y};
        ops->draw_polyline(lx, ly, 2, &line, context);
    }
    if (style.marker != 0 && style.marker != ' ') {
        // The one-point line under the marker draws nothing.
        PlotStyle mark = style;
        mark.line_style = 0;
        mark.flags &= uint8_t(~kStyleFill);
        draw_markers(&x, &y, 1, mark, ops, context);
    }
}

void store_box(double* payload, const LegendLayout* l) {
    // A null layout stores a zero box.
    payload[dl::Legend::centre_x] = l ? l->centre_x : 0;
    payload[dl::Legend::centre_y] = l ? l->centre_y : 0;
    payload[dl::Legend::half_width] = l ? l->half_width : 0;
    payload[dl::Legend::half_height] = l ? l->half_height : 0;
}

} // namespace

bool legend_layout(const SubplotRecord* s, int32_t n, const char* text, int32_t text_length,
                   bool framed, const FontSpec* font, double* scratch, int32_t scratch_size,
                   const DrawingOps* ops, void* context, LegendLayout* out) {
    if (ops == nullptr || ops->measure_text == nullptr || n <= 0) return false;
    double line_height = 0;
    // The height of "M" is the base line height, and the symbol is half of it.
    ops->measure_text("M", 1, nullptr, &line_height, nullptr, nullptr, context);
    const double symbol = line_height / 2;
    const bool math = (s->options & kOptionMathText) != 0;
    double widest = 0, tallest = line_height;
    LineCursor lines{text, text != nullptr ? text_length : 0};
    // Empty lines are skipped here but still count as entries, so entry i keeps line i.
    for (int32_t i = 0; i < n && lines.at < lines.length; ++i) {
        const char* line = nullptr;
        const int32_t length = lines.next(&line);
        if (length == 0) continue;
        widest = std::fmax(widest, measure_label(scratch, scratch_size, line, length, font, math,
                                                 true, s, ops, context));
        tallest = std::fmax(tallest, measure_label(scratch, scratch_size, line, length, font, math,
                                                   false, s, ops, context));
    }
    const double cw = ops->char_width, ch = ops->char_height;
    // With cw 8, a line height of 16 (symbol 8) and a widest line of 100, the width is 12 + 8 +
    // 100 = 120. With ch 16 and tallest 16, the step is 24, so three entries are 72 high.
    const double width = 1.5 * cw + symbol + widest;
    const double step = 0.5 * ch + tallest;
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1];
    const double y0 = s->plot_rect[2], y1 = s->plot_rect[3];
    const double height = n * step;
    // The negated >= also rejects NaN sizes. A framed box keeps one character from each edge,
    // otherwise 2 units, and the height needs one more character.
    if (!(x1 - x0 - (framed ? 2 * cw : 2) >= width) ||
        !(std::fabs(y0 - y1) - (framed ? 2 * ch : 2) >= height + ch))
        return false;

    const double gap_x = framed ? cw : 1, gap_y = framed ? ch : 1;
    const uint32_t o = s->options;
    out->centre_x = (o & kOptionLegendLeft) ? x0 + gap_x + width / 2 : x1 - gap_x - width / 2;
    out->half_width = width / 2;
    const double left = out->centre_x - width / 2;
    // The symbol is centred half a character in from the left edge. The text starts one character
    // plus the symbol width in. With the numbers above, the symbol centre is at left+8 and the
    // text at left+16.
    out->symbol_x = left + cw / 2 + symbol / 2;
    out->text_x = left + cw + symbol;
    out->half_height = height / 2;
    const bool bottom = (o & kOptionLegendBottom) != 0;
    // On a y-down rectangle a bottom legend leaves ch plus the gap above y1, and entries step
    // downward from the top.
    if (y1 > y0) {
        const double top = bottom ? y1 - ch - gap_y - height : y0 + gap_y;
        out->centre_y = top + height / 2;
        out->first_y = top + step / 2;
        out->line_step = step;
    } else {
        // On a y-up rectangle the first entry is the highest, so the step is negative.
        out->centre_y = bottom ? y1 + ch + gap_y + height / 2 : y0 - gap_y - height / 2;
        out->first_y = out->centre_y + height / 2 - step / 2;
        out->line_step = -step;
    }
    out->symbol_size = symbol;
    return true;
}

void draw_legend(const SubplotRecord* s, double* payload, int32_t n, const char* text,
                 int32_t text_length, bool framed, const FigureSettings* settings, double* scratch,
                 int32_t scratch_size, const DrawingOps* ops, void* context) {
    if (ops == nullptr) return;
    const FontSpec* font = settings != nullptr ? &settings->fonts[kLegendFont] : nullptr;
    if (font != nullptr)
        select_figure_font(ops, *font, context);
    else
        restore_default_font(ops, context);

    LegendLayout l;
    if (!legend_layout(s, n, text, text_length, framed, font, scratch, scratch_size, ops, context,
                       &l)) {
        store_box(payload, nullptr);
    } else {
        store_box(payload, &l);
        PlotStyle box, base;
        init_plot_style(&box);
        init_plot_style(&base);
        if (settings != nullptr) {
            box = settings->styles[kLegendStyle];
            base = settings->styles[kDrawStyle];
        }
        const double* moved = s->legend_pos;
        // The legend counts as moved only when the x position differs from the sentinel and both
        // coordinates are finite.
        if (moved[0] != kLegendNotMoved && std::isfinite(moved[0]) && std::isfinite(moved[1])) {
            // The place it would take stays marked while the box is away.
            PlotStyle ghost = box;
            ghost.line_style = 0;
            ghost.flags |= kStyleFill;
            ghost.fill_color = settings != nullptr ? ghost_colour(box) : kGhostWithoutSettings;
            draw_box(l, ghost, ops, context);
            // The top is the smaller y on a y-down rectangle and the larger one otherwise. The
            // shift moves that top-left corner onto the dragged position.
            const bool y_down = s->plot_rect[3] > s->plot_rect[2];
            const double top = y_down ? l.centre_y - l.half_height : l.centre_y + l.half_height;
            const double dx = moved[0] - (l.centre_x - l.half_width), dy = moved[1] - top;
            l.centre_x += dx;
            l.symbol_x += dx;
            l.text_x += dx;
            l.centre_y += dy;
            l.first_y += dy;
        }
        draw_box(l, box, ops, context);

        const bool math = (s->options & kOptionMathText) != 0;
        LineCursor lines{text, text != nullptr ? text_length : 0};
        // Every entry gets a symbol even after the text runs out, because next then returns 0 and
        // no text is drawn.
        for (int32_t i = 0; i < n; ++i) {
            const double y = l.first_y + i * l.line_step;
            PlotStyle style;
            // Entry i's packed style sits kLongStyleSize doubles after the fixed fields.
            plot_style_unpack(&base, payload + dl::Legend::fixed + int64_t(kLongStyleSize) * i,
                              false, &style);
            draw_symbol(style, l.symbol_x, y, l.symbol_size, ops, context);
            const char* line = nullptr;
            const int32_t length = lines.next(&line);
            if (length > 0)
                draw_rich_text(scratch, scratch_size, line, length, kAlignStart, font, math, ops,
                               context, l.text_x, y);
        }
    }
    // With settings the figure font is selected again afterwards; without them the default font
    // set above stays.
    if (settings != nullptr) select_figure_font(ops, settings->fonts[kFigFont], context);
}
